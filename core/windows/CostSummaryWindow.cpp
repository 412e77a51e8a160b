/*
 * Sets up a read-only table of costs per page and fits its columns to the window. The constructor
 * writes the headers and the total line's caption; the value cells are filled from outside.
 * Placement is read on creation and written on destruction, both only when there is a settings
 * file.
 */
#include "windows/CostSummaryWindow.h"

#include <string>
#include <vector>

#include "base/StringConstant.h"
#include "base/IniFile.h"
#include "components/Placement.h"
#include "components/SettingsSections.h"
#include "components/VButObjects.h"

namespace kalmeto {

TCostSummaryWindow::TCostSummaryWindow() : SG("SG") {
    Name = settings_section::kCostSummaryWindow;
    SetCaption("Затраты");
    ClientWidth = 631;
    ClientHeight = 258;

    SG.Left = 0;
    SG.Top = 0;
    SG.Width = 630;
    SG.Height = 257;
    SG.SetColCount(10);
    SG.SetRowCount(12);
    SG.SetFixedRows(1);
    SG.SetFixedCols(0);
    SG.SetTopLeft(0, SG.FixedRows());  // no fixed column: column 0 is in view
    SG.SetDefaultRowHeight(20);
    SG.SetColWidths(0, kFirstColWidth);
    for (int c = 1; c < 10; ++c) SG.SetColWidths(c, kPeriodColWidth);
    SG.SetScrollBars(TScrollStyle::ssNone);
    SG.SetOption(goEditing, false);
    SG.OnResize = [this] { FitPeriodColumns(); };

    std::vector<std::string> header{"Затраты на страницах"};
    const auto& titles = PeriodColumnHeaders();
    // The first period title is left out, because column 0 has its own heading here.
    header.insert(header.end(), titles.begin() + 1, titles.end());
    SG.ToLine(0, false, header);
    SG.SetCells(0, 11, "Всего");
}

void TCostSummaryWindow::FitPeriodColumns() {
    // The design widths while the window keeps its design size; a wider
    // window gives the period columns the room it adds.
    const int line = SG.GridLineWidth();
    const int design = kFirstColWidth + 9 * kPeriodColWidth + 10 * line;
    const int extra = SG.ClientWidth - design;
    // The pixels that nine columns cannot share evenly go to column 0. With 1-pixel lines the
    // design width is 129 + 9 * 54 + 10 = 625; a client width of 645 leaves 20, so each period
    // column gets 2 and column 0 gets 2.
    const int each = extra > 0 ? extra / 9 : 0;
    SG.BeginUpdate();
    SG.SetColWidths(0, kFirstColWidth + (extra > 0 ? extra % 9 : 0));
    for (int c = 1; c < 10; ++c) SG.SetColWidths(c, kPeriodColWidth + each);
    SG.EndUpdate();
}

void TCostSummaryWindow::FormCreate(TIniFile* settings) {
    if (settings) RestorePlacement(*this, *settings, false);
}

void TCostSummaryWindow::FormHide() {
    if (Toggle) Toggle->SetActive(false);
}

void TCostSummaryWindow::FormDestroy(TIniFile* settings) {
    if (settings) SavePlacement(*this, *settings);
}

}  // namespace kalmeto
