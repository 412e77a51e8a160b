// The cost table edited as a spreadsheet: rows pasted as tab-separated text
// give what typing them gives, Delete empties the selected cells as typed
// ones, a copy gives the selection as tab-separated lines, a new row becomes
// the current one, Enter after an edit on the last row goes on in a new
// row, no row is added beyond the limit, and the page keys go round the
// eleven pages.
#include "MainWindowFixture.h"

#include <string>
#include <vector>

namespace kalmeto::test {
namespace {

using Cells = std::vector<std::string>;
using Lines = std::vector<std::vector<std::string>>;

TEST(TabText, ReadsAsSpreadsheetsAndTextEditorsWriteIt) {
    struct Case { const char* what; std::string text; Lines lines; };
    const std::vector<Case> cases = {
        {"nothing", "", {}},
        {"one line with its line break", "a\tb\n", {{"a", "b"}}},
        {"Windows line breaks, no final one", "a\r\nb", {{"a"}, {"b"}}},
        {"empty cells kept", "a\t\t\n\tb\n", {{"a", "", ""}, {"", "b"}}},
        {"a quoted cell holds a tab, a line break and a quote", "\"x\ty\nz \"\"q\"\"\"\tw\n",
         {{"x\ty\nz \"q\"", "w"}}},
        {"a quote inside a cell is a character", "5\" disk\t1\n", {{"5\" disk", "1"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseTabText(c.text), c.lines) << c.what;
}

class SpreadsheetEditing : public MainWindowModelTest {
protected:
    // Page 1 of a new project with its table as the user left it.
    std::vector<Cells> Table() const {
        std::vector<Cells> rows;
        for (int r = form.SG.FixedRows(); r < form.SG.RowCount(); ++r) rows.push_back(Row(form.SG, r, 0, 5));
        return rows;
    }
    Cells Totals() const { return Row(form.pageTotalsTable, 1, 0, 2); }
};

TEST_F(SpreadsheetEditing, PastedRowsAreCompletedAndTotalledAsTypedOnes) {
    WorkedExampleProject();
    Page(1);
    form.ClearTable(false);
    // Typed: price and quantity give the cost; a cost alone stays alone.
    Cost(1, 1, "10");
    Cost(2, 1, "2");
    Cost(5, 1, "мука");
    AddRows(2);
    Cost(3, 2, "150");
    Cost(5, 2, "коробки");
    Cost(1, 3, "2,5");
    Cost(2, 3, "4");
    chooser.CB.Text = TCategoryChooser::TidyCategory("сырьё");
    chooser.Row = 1;
    form.CategoryChosen();
    chooser.CB.Text = TCategoryChooser::TidyCategory("УПАКОВКА  ");
    chooser.Row = 2;
    form.CategoryChosen();
    const std::vector<Cells> typed = Table();
    const Cells typedTotals = Totals();
    ASSERT_EQ(typed, (std::vector<Cells>{{"1", "10", "2", "20", "Сырьё", "мука"},
                                         {"2", "", "", "150", "Упаковка", "коробки"},
                                         {"3", "2,5", "4", "10", "", ""}}));
    ASSERT_EQ(typedTotals, (Cells{"180", "0", "180"}));
    const std::vector<std::string> typedCategories = chooser.KnownCategories();

    form.MFNew.Click();
    WorkedExampleProject();
    Page(1);
    form.ClearTable(false);
    Select(1);
    // Three rows from a spreadsheet; the table has one row: two are added.
    form.SG.Paste("10\t2\t\tсырьё\tмука\n\t\t150\tУПАКОВКА  \tкоробки\n2,5\t4\n");
    EXPECT_EQ(Table(), typed);
    EXPECT_EQ(Totals(), typedTotals);
    EXPECT_EQ(chooser.KnownCategories(), typedCategories);
    EXPECT_TRUE(form.Modified);
    EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(SpreadsheetEditing, ColumnsBeyondTheTableAreDroppedAndSaid) {
    std::vector<std::string> status;
    form.Commands.ShowStatus = [&status](const std::string& text) { status.push_back(text); };
    Page(1);
    form.SG.UserSelectCell(5, 1);
    form.SG.Paste("шкаф\tлишнее\tещё\n");
    EXPECT_EQ(Row(form.SG, 1, 1, 5), (Cells{"", "", "", "", "шкаф"}));
    EXPECT_EQ(form.SG.RowCount(), 2);
    EXPECT_EQ(status, std::vector<std::string>{"Вставлено без лишних столбцов: в таблице нет места ещё для 2"});
}

TEST_F(SpreadsheetEditing, DeleteEmptiesTheSelectedCellsAsTypedOnes) {
    Page(1);
    Select(1);
    form.SG.Paste("10\t2\t\tСырьё\tмука\n3\t3\n");
    ASSERT_EQ(Totals(), (Cells{"29", "0", "29"}));
    // The first row's price to its category: the price goes, so does the
    // quantity that came from it; the cost and the subcategory stay.
    form.SG.UserSelectCell(1, 1);
    form.SG.SetSelection(1, 1, 4, 1);
    form.SG.DeleteSelection();
    EXPECT_EQ(Row(form.SG, 1, 1, 5), (Cells{"", "", "", "", "мука"}));
    EXPECT_EQ(Row(form.SG, 2, 1, 3), (Cells{"3", "3", "9"}));
    EXPECT_EQ(Totals(), (Cells{"9", "0", "9"}));
    // Only a subcategory is left: it stands under the untitled category.
    EXPECT_EQ(chooser.KnownCategories(), std::vector<std::string>{UntitledCategoryName()});
}

TEST_F(SpreadsheetEditing, CopyGivesTheSelectionAsTabSeparatedLines) {
    Page(1);
    Select(1);
    form.SG.Paste("10\t2\t\tСырьё\tмука, \"высший\" сорт\n3\t3\n");
    form.SG.UserSelectCell(1, 1);
    form.SG.SetSelection(1, 1, 5, 2);
    EXPECT_EQ(form.SG.SelectionText(),
              "10\t2\t20\tСырьё\t\"мука, \"\"высший\"\" сорт\"\n3\t3\t9\t\t\n");
    EXPECT_EQ(ParseTabText(form.SG.SelectionText()),
              (Lines{{"10", "2", "20", "Сырьё", "мука, \"высший\" сорт"}, {"3", "3", "9", "", ""}}));
    const std::string html = form.SG.SelectionHtml();
    EXPECT_NE(html.find("<tr><td>10</td><td>2</td><td>20</td><td>Сырьё</td><td>мука, &quot;высший&quot; сорт</td></tr>"),
              std::string::npos);
    // A selection that does not hold the current cell is the current cell alone.
    form.SG.SetSelection(2, 2, 3, 2);
    EXPECT_EQ(form.SG.SelectionText(), "10\n");
}

TEST_F(SpreadsheetEditing, ANewRowBecomesTheCurrentOneAndPagesGoRound) {
    Page(1);
    form.SG.UserSelectCell(3, 1);
    form.MAddRow.Click();
    EXPECT_EQ(form.SG.Row(), 2);
    EXPECT_EQ(form.SG.Col(), 3);
    form.MAddRow.Click();
    EXPECT_EQ(form.SG.Row(), 3);

    Page(0);
    form.StepPage(-1);
    EXPECT_EQ(form.pageTabs.TabIndex(), 10);
    EXPECT_EQ(form.CurrentPage, 10);
    form.StepPage(1);
    EXPECT_EQ(form.pageTabs.TabIndex(), 0);
    form.StepPage(1);
    EXPECT_EQ(form.CurrentPage, 1);
    EXPECT_EQ(form.SG.RowCount(), 4);  // the page kept its rows
}

TEST_F(SpreadsheetEditing, TypingOrAltDownOnTheCategoryCellOpensTheChooser) {
    Page(1);
    Select(1);
    form.SG.Paste("\t\t\tСклад\n");
    chooser.CB.SetItems({"Аренда", "Склад"});
    form.SG.UserSelectCell(4, 1);
    // A letter typed over the cell: the chooser with it, the list narrowed.
    char32_t typed = U'а';
    form.SG.KeyPress(typed);
    EXPECT_EQ(typed, 0u);
    EXPECT_FALSE(form.SG.EditorMode());
    ASSERT_TRUE(chooser.Visible());
    EXPECT_EQ(chooser.CB.Text, "а");
    EXPECT_EQ(chooser.ListOnOpen, TCategoryChooser::TListOnOpen::Matching);
    EXPECT_EQ(chooser.Row, 1);
    char escape = 27;
    chooser.CBKeyPress(escape);
    EXPECT_EQ(form.SG.Cells(4, 1), "Склад");

    // Alt+Down: the cell's text and the whole list; Enter: the list stays shut.
    int down = vk::Down;
    form.SG.KeyDown(down, ssAlt);
    EXPECT_EQ(down, 0);
    ASSERT_TRUE(chooser.Visible());
    EXPECT_EQ(chooser.CB.Text, "Склад");
    EXPECT_EQ(chooser.ListOnOpen, TCategoryChooser::TListOnOpen::All);
    chooser.CBKeyPress(escape);
    char32_t enter = U'\r';
    form.SG.KeyPress(enter);
    EXPECT_EQ(chooser.ListOnOpen, TCategoryChooser::TListOnOpen::None);
    chooser.CB.Text = "аренда ";
    char accept = 13;
    chooser.CBKeyPress(accept);
    EXPECT_EQ(form.SG.Cells(4, 1), "Аренда");
    EXPECT_EQ(form.SG.Cells(3, 1), "0");
    // Elsewhere Alt+Down and letters do what they did.
    form.SG.UserSelectCell(5, 1);
    down = vk::Down;
    form.SG.KeyDown(down, ssAlt);
    EXPECT_EQ(down, vk::Down);
    typed = U'а';
    form.SG.KeyPress(typed);
    EXPECT_EQ(typed, U'а');
    EXPECT_FALSE(chooser.Visible());
}

// Typed as the window types: the editor opens on the cell, takes the text,
// and Enter ends the edit.
void TypeAndEnter(TMathSG& grid, const std::string& text) {
    grid.SetEditorMode(true);
    ASSERT_TRUE(grid.EditorMode());
    grid.EditorTextChanged(text);
    char32_t enter = U'\r';
    grid.KeyPress(enter);
    EXPECT_FALSE(grid.EditorMode());
}

TEST_F(SpreadsheetEditing, EnterOnTheLastRowGoesOnInANewRow) {
    Page(0);
    form.SG.UserSelectCell(3, 1);
    // Each entry stays where it was typed; the next one goes below it.
    TypeAndEnter(form.SG, "450000");
    EXPECT_EQ(form.SG.RowCount(), 3);
    EXPECT_EQ(form.SG.Row(), 2);
    EXPECT_EQ(form.SG.Col(), 3);
    TypeAndEnter(form.SG, "120000");
    EXPECT_EQ(Column(form.SG, 3), (Cells{"450000", "120000", ""}));
    EXPECT_EQ(Column(form.SG, 0), (Cells{"1", "2", "3"}));
    EXPECT_EQ(form.SG.Row(), 3);
    EXPECT_EQ(Totals(), (Cells{"570000", "0", "570000"}));
    EXPECT_EQ(form.investmentField.Text(), "570000");
    EXPECT_TRUE(form.Modified);

    // Enter twice on the empty new row adds no second empty row; on a row
    // above the last it goes down as before.
    char32_t enter = U'\r';
    form.SG.KeyPress(enter);
    ASSERT_TRUE(form.SG.EditorMode());
    form.SG.KeyPress(enter);
    EXPECT_EQ(form.SG.RowCount(), 4);
    EXPECT_EQ(form.SG.Row(), 3);
    form.SG.UserSelectCell(3, 1);
    TypeAndEnter(form.SG, "460000");
    EXPECT_EQ(form.SG.Row(), 2);
    EXPECT_EQ(form.SG.RowCount(), 4);
    EXPECT_TRUE(dialogs.Texts().empty());

    // The auxiliary products' table goes on in the same way.
    product.SG2.UserSelectCell(0, 1);
    TypeAndEnter(product.SG2, "отруби");
    EXPECT_EQ(product.SG2.RowCount(), 3);
    EXPECT_EQ(product.SG2.Row(), 2);
    EXPECT_EQ(product.SG2.Cells(0, 1), "отруби");
}

TEST_F(SpreadsheetEditing, NoRowIsAddedBeyondTheLimitAndTheUserIsTold) {
    const std::string limit = "В таблице не более 100000 строк: новая строка не добавлена.";
    EXPECT_EQ(RowLimitWarning(), limit);
    Page(2);
    form.SG.SetRowCount(kMaxTableRows + 1);
    form.SG.UserSelectCell(3, kMaxTableRows);
    form.Modified = false;
    form.MAddRow.Click();
    EXPECT_EQ(form.SG.RowCount(), kMaxTableRows + 1);
    // Enter after an edit on the last row: the edit counts, no row comes.
    TypeAndEnter(form.SG, "5");
    EXPECT_EQ(form.SG.RowCount(), kMaxTableRows + 1);
    EXPECT_EQ(form.SG.Cells(3, kMaxTableRows), "5");
    EXPECT_EQ(form.SG.Row(), kMaxTableRows);
    // A paste fills the rows there are and leaves the rest out.
    form.SG.UserSelectCell(1, kMaxTableRows - 1);
    form.SG.Paste("1\t1\n2\t1\n3\t1\n");
    EXPECT_EQ(form.SG.RowCount(), kMaxTableRows + 1);
    EXPECT_EQ(form.SG.Cells(3, kMaxTableRows - 1), "1");
    EXPECT_EQ(form.SG.Cells(3, kMaxTableRows), "2");
    EXPECT_EQ(dialogs.Texts(test::BoxKind::Warn),
              (std::vector<std::string>{limit, limit,
                                        "В таблице не более 100000 строк: строки сверх этого не вставлены."}));
    // One row fewer: Shift+Ins adds the last one allowed.
    dialogs.ClearBoxes();
    form.SG.SetRowCount(kMaxTableRows);
    form.MAddRow.Click();
    EXPECT_EQ(form.SG.RowCount(), kMaxTableRows + 1);
    EXPECT_TRUE(dialogs.Texts().empty());

    // The auxiliary products keep to the same limit.
    product.SG2.SetRowCount(kMaxTableRows + 1);
    product.bbAddClick();
    product.SG2.UserSelectCell(0, kMaxTableRows);
    TypeAndEnter(product.SG2, "отруби");
    EXPECT_EQ(product.SG2.RowCount(), kMaxTableRows + 1);
    EXPECT_EQ(dialogs.Texts(test::BoxKind::Warn), (std::vector<std::string>{limit, limit}));
}

}  // namespace
}  // namespace kalmeto::test
