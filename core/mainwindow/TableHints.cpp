// The hints over the main window's tables, rebuilt for the cell under the mouse.
#include "base/StringConstant.h"
#include "mainwindow/MainWindow.h"

namespace kalmeto {

namespace {
constexpr const char* kLineBreak = "\r\n";
}

// The column is ignored, so a whole row shares one hint. A row outside the table, such as the -1
// that CalendarHint starts with, gives an empty text.
std::string TMainWindow::CalendarHintAt(int /*col*/, int row) const {
    if (row < 0 || row >= calendarTable.RowCount()) return {};
    return calendarTable.Cells(0, row) + " —" + kLineBreak + calendarTable.Cells(1, row);
}

void TMainWindow::CalendarHint(int x, int y) {
    int col = -1, row = -1;
    calendarTable.MouseToCell(x, y, col, row);
    calendarTable.SetHint(CalendarHintAt(col, row));
}

std::string TMainWindow::CostTableHintAt(int col, int row) const {
    // A page number out of range falls back to page 0, which keeps the index into PageTitles
    // valid.
    const int page = CurrentPage >= 0 && CurrentPage < kPageCount ? CurrentPage : 0;
    std::string hint = "Таблица \"" + PageTitles()[page] + "\"";
    // Row 0 and column 0 hold the headings. Column 2 of row 3 gives title, row name and "heading =
    // value", column 0 of row 3 stops after the row name, and row 0 gives the title alone.
    if (row >= 1 && row < SG.RowCount()) {
        hint += kLineBreak;
        hint += "Пункт " + SG.Cells(0, row);
        if (col >= 1 && col < SG.ColCount())
            hint += kLineBreak + SG.Cells(col, 0) + " = " + SG.Cells(col, row);
    }
    return hint;
}

void TMainWindow::CostTableHint(int x, int y) {
    int col = -1, row = -1;
    SG.MouseToCell(x, y, col, row);
    SG.SetHint(CostTableHintAt(col, row));
}

std::string TMainWindow::UnforeseenHintText() const {
    // The percentage appears only while the box is checked.
    if (unforeseenCheck.Checked())
        return unforeseenBox.Caption + " (включено) " + kLineBreak + unforeseenPercentField.Text() + percentLabel.Caption();
    return unforeseenBox.Caption + " (выключено)";
}

void TMainWindow::UnforeseenHint() { unforeseenBox.SetHint(UnforeseenHintText()); }

std::string TMainWindow::ProfitTableHintAt(int col, int row) const {
    std::string hint = texts::ProfitTableName;
    // Row name and value come together or not at all: a heading cell shows just the table's name.
    if (col >= 1 && row >= 1 && col < profitTable.ColCount() && row < profitTable.RowCount())
        hint += ".  " + profitTable.Cells(0, row) + kLineBreak + "(" + profitTable.Cells(col, 0) +
                ") = " + profitTable.Cells(col, row);
    return hint;
}

void TMainWindow::ProfitTableHint(int x, int y) {
    int col = -1, row = -1;
    profitTable.MouseToCell(x, y, col, row);
    profitTable.SetHint(ProfitTableHintAt(col, row));
}

}  // namespace kalmeto
