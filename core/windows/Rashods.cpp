/*
 * Sets up a read-only table of costs by page and period. The constructor fixes the geometry, the
 * headings and the label of the total row; it fills in no figures. The create and destroy handlers
 * restore and save the window's placement when they are given settings, and hiding the window
 * switches its toggle off.
 */
#include "windows/Rashods.h"

#include <string>
#include <vector>

#include "base/StringConstant.h"
#include "base/IniFile.h"
#include "components/Placement.h"

namespace kalmeto {

TFormRashod::TFormRashod() : SG("SG") {
    Name = "FormRashod";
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
    SG.SetColWidths(0, 129);
    for (int c = 1; c < 10; ++c) SG.SetColWidths(c, 54);
    SG.SetScrollBars(TScrollStyle::ssNone);
    SG.SetOption(goEditing, false);

    std::vector<std::string> header{"Затраты на страницах"};
    const auto& titles = PeriodColumnHeaders();
    // The first title is skipped because this table puts its own heading over column 0.
    header.insert(header.end(), titles.begin() + 1, titles.end());
    SG.ToLine(0, false, header);
    // Twelve rows are numbered 0 to 11, so the total takes the last one.
    SG.SetCells(0, 11, "Всего");
}

void TFormRashod::FormCreate(TIniFile* settings) {
    if (settings) RestorePlacement(*this, *settings, false);
}

void TFormRashod::FormHide() {
    if (FToggle) FToggle->SetActive(false);
}

void TFormRashod::FormDestroy(TIniFile* settings) {
    if (settings) SavePlacement(*this, *settings);
}

}  // namespace kalmeto
