// The hints over the main window's tables, rebuilt for the cell under the mouse.
#include "base/StringConstant.h"
#include "mainwindow/MainUnit.h"

namespace kalmeto {

namespace {
constexpr const char* kLineBreak = "\r\n";
}

// The column is ignored: both cells of a row give the same title and value. A row outside the
// table, such as -1, gives an empty hint.
std::string TMainForm::DanoHintAt(int /*col*/, int row) const {
    if (row < 0 || row >= SGDano.RowCount()) return {};
    return SGDano.Cells(0, row) + " —" + kLineBreak + SGDano.Cells(1, row);
}

void TMainForm::DanoHint(int x, int y) {
    // Starting at -1 means a position that sets no cell counts as outside the table.
    int col = -1, row = -1;
    SGDano.MouseToCell(x, y, col, row);
    SGDano.SetHint(DanoHintAt(col, row));
}

// The hint grows with the cell: the heading row gives the page title alone, column 0 of an item
// adds its name, and a figure cell adds the column heading and value. A CurrentPage out of range
// uses the title of page 0.
std::string TMainForm::CostTableHintAt(int col, int row) const {
    const int page = CurrentPage >= 0 && CurrentPage < kPageCount ? CurrentPage : 0;
    std::string hint = "Таблица \"" + PageTitles()[page] + "\"";
    if (row >= 1 && row < SG.RowCount()) {
        hint += kLineBreak;
        hint += "Пункт " + SG.Cells(0, row);
        if (col >= 1 && col < SG.ColCount())
            hint += kLineBreak + SG.Cells(col, 0) + " = " + SG.Cells(col, row);
    }
    return hint;
}

void TMainForm::CostTableHint(int x, int y) {
    int col = -1, row = -1;
    SG.MouseToCell(x, y, col, row);
    SG.SetHint(CostTableHintAt(col, row));
}

// The percentage is shown only while the box is checked; Label1's caption follows the number
// directly, with no blank added.
std::string TMainForm::UnforeseenHintText() const {
    if (CBNRash.Checked())
        return GBSum.Caption + " (включено) " + kLineBreak + ERash.Text() + Label1.Caption();
    return GBSum.Caption + " (выключено)";
}

void TMainForm::UnforeseenHint() { GBSum.SetHint(UnforeseenHintText()); }

// Heading cells and positions outside the table give just the table name; the row title, column
// heading and figure need both indexes to be at least 1.
std::string TMainForm::ProfitTableHintAt(int col, int row) const {
    std::string hint = texts::ProfitTableName;
    if (col >= 1 && row >= 1 && col < SGPribyl.ColCount() && row < SGPribyl.RowCount())
        hint += ".  " + SGPribyl.Cells(0, row) + kLineBreak + "(" + SGPribyl.Cells(col, 0) +
                ") = " + SGPribyl.Cells(col, row);
    return hint;
}

void TMainForm::ProfitTableHint(int x, int y) {
    int col = -1, row = -1;
    SGPribyl.MouseToCell(x, y, col, row);
    SGPribyl.SetHint(ProfitTableHintAt(col, row));
}

}  // namespace kalmeto
