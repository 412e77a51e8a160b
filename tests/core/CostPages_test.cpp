// The cost pages: row completion, row commands with their questions, the page
// store, the category cell, the totals line, the title and the table hints.
#include <algorithm>
#include <stdexcept>

#include "MainWindowFixture.h"
#include "windows/CostRow.h"

namespace kalmeto::test {
namespace {

using Cells = std::vector<std::string>;

// Drives the main window's cost pages through grid edits, menu and button clicks and page
// switches, then checks the cells, the totals line, the stored page records and the diagram's
// index. An edited cell completes its row and, when it bears on the cost, renews the page sum, the
// totals and the investment field. Leaving a page writes the table into that page's record, and
// showing a page fills the same table from its own record, so the tests go back and forth to prove
// nothing is lost or mixed up. Answers to questions are set before the click that asks them.
class CostPagesTest : public MainWindowModelTest {
protected:
    // Rows of columns 1 to 5.
    std::vector<Cells> Rows() const {
        // Row 0 holds the headings and column 0 the row numbers, so both are left out. An empty
        // page therefore gives one row of five empty strings, not an empty list.
        std::vector<Cells> rows;
        for (int r = 1; r < form.SG.RowCount(); ++r) rows.push_back(Row(form.SG, r, 1, 5));
        return rows;
    }
    // Costs of 100, 20 and 3 sum to 123 with every digit traceable to its row: 103 means that row
    // 2 went, 120 that row 3 did. Only cost cells are filled, leaving price and quantity empty,
    // and the text in column 5 of row 3 shows whether a whole row moves together.
    void ThreeRows() {
        AddRows(2);
        Cost(3, 1, "100");
        Cost(3, 2, "20");
        Cost(3, 3, "3");
        Cost(4 + 1, 3, "третья");
    }
};

TEST_F(CostPagesTest, RowCompletionFollowsTheTypedColumn) {
    struct Step { int col; std::string text; Cells row; };
    // The steps build on one another in the same row, so their order matters. Columns 1 to 3 are
    // price, quantity and cost. A typed price takes quantity 1 if there is none and gives the
    // cost; a typed cost gives the quantity, as 45 / 10 = 4,5; emptying the price empties the
    // quantity too but keeps the cost. In the last step the cell keeps the typed 1,23456 while the
    // cost is worked out from four decimals: 1,2346 * 2,5 = 3,0865.
    const std::vector<Step> steps = {
        {1, "10", {"10", "1", "10"}},
        {2, "3", {"10", "3", "30"}},
        {3, "45", {"10", "4,5", "45"}},
        {1, "", {"", "", "45"}},
        {2, "9", {"5", "9", "45"}},    // the price follows from the cost
        {1, "", {"", "", "45"}},
        {1, "0", {"0", "1", "0"}},     // a typed 0 gives quantity 1 and cost 0
        {3, "100", {"0", "1", "100"}}, // price 0: no quantity from the cost
        {1, "40", {"40", "1", "40"}},
        {3, "100", {"40", "2,5", "100"}},
        {1, "1,23456", {"1,23456", "2,5", "3,0865"}},  // read as 1.2346
    };
    for (const Step& s : steps) {
        Cost(s.col, 1, s.text);
        EXPECT_EQ(Row(form.SG, 1, 1, 3), s.row) << s.col << " := " << s.text;
    }
    EXPECT_EQ(form.Calc.PageSum[0], 3.0865L);
}

TEST_F(CostPagesTest, SharedCompletionLeavesOtherGridsAlike) {
    // A bare grid without the main window shows that the completion needs nothing but the cells.
    // Price 4 without a quantity gives 1 and 4 and returns true.
    TMathSG grid;
    grid.SetColCount(4);
    grid.SetRowCount(2);
    grid.SetCells(1, 1, "4");
    EXPECT_TRUE(CompleteCostRow(grid, 1, 1));
    EXPECT_EQ(Row(grid, 1, 1, 3), (Cells{"4", "1", "4"}));
    // Twenty nines do not read as money: the function returns false and the cost worked out before
    // stays in its cell.
    grid.SetCells(2, 1, "99999999999999999999");
    EXPECT_FALSE(CompleteCostRow(grid, 2, 1));
    EXPECT_EQ(grid.Cells(3, 1), "4");
}

TEST_F(CostPagesTest, DeletingTheMiddleRowMovesTheRestUp) {
    ThreeRows();
    Select(2);
    dialogs.AnswerOkCancel(false);
    form.MDelRow.Click();
    EXPECT_EQ(dialogs.Texts(BoxKind::OkCancel).back(), "Удалить строку \"2\" ?");
    // Four rows are the headings and the three data rows: a refused question changes neither the
    // rows nor the total.
    EXPECT_EQ(form.SG.RowCount(), 4);
    EXPECT_EQ(form.pageTotalsTable.Cells(0, 1), "123");

    Select(2);
    dialogs.AnswerOkCancel(true);
    form.PDelRow.Click();
    // The former row 3 moves up with its column 5 text, while the numbers in column 0 are given
    // out again as 1 and 2. The sum becomes 100 + 3 = 103, and the investment field follows
    // because page 0 holds the one-time investments.
    EXPECT_EQ(Rows(), (std::vector<Cells>{{"", "", "100", "", ""}, {"", "", "3", "", "третья"}}));
    EXPECT_EQ(Column(form.SG, 0), (Cells{"1", "2"}));
    EXPECT_EQ(form.pageTotalsTable.Cells(0, 1), "103");
    EXPECT_EQ(form.investmentField.Text(), "103");
}

TEST_F(CostPagesTest, DeletingTheOnlyRowEmptiesIt) {
    Cost(3, 1, "50");
    dialogs.AnswerOkCancel(true);
    form.ToolButton6.Click();
    // The table never goes below the headings and one data row: deleting the last remaining row
    // empties its cells and keeps its number, so the row commands still have a row to work on.
    EXPECT_EQ(form.SG.RowCount(), 2);
    EXPECT_EQ(Row(form.SG, 1, 0, 5), (Cells{"1", "", "", "", "", ""}));
    EXPECT_EQ(form.Calc.PageSum[0], 0);
}

TEST_F(CostPagesTest, ClearTableAsksAndCancelLeavesThePage) {
    ThreeRows();
    const auto before = Rows();
    dialogs.AnswerOkCancel(false);
    form.MClearTable.Click();
    EXPECT_EQ(dialogs.Texts(BoxKind::OkCancel).back(), "Очистить таблицу?");
    EXPECT_EQ(Rows(), before);

    dialogs.AnswerOkCancel(true);
    form.PClearTable.Click();
    // A cleared page is one empty row with a total of 0. That differs from the empty total text
    // shown when a sum cannot be expressed as money.
    EXPECT_EQ(Rows(), (std::vector<Cells>{Cells(5, "")}));
    EXPECT_EQ(form.pageTotalsTable.Cells(2, 1), "0");
    EXPECT_TRUE(diagram.Index().Entries(0).empty());
}

TEST_F(CostPagesTest, RowMovesSwapDataAndAlwaysMarkModified) {
    ThreeRows();
    form.SetModified(false);
    Select(1);
    form.MRowUp.Click();  // the first row stays
    EXPECT_EQ(Column(form.SG, 3), (Cells{"100", "20", "3"}));
    EXPECT_TRUE(form.Modified);
    form.MRowDown.Click();
    // The data of the two rows change places, but the numbers in column 0 stay in order. The
    // selection goes with the moved row, from 1 to 2, so a repeated command would carry the same
    // row further.
    EXPECT_EQ(Column(form.SG, 3), (Cells{"20", "100", "3"}));
    EXPECT_EQ(Column(form.SG, 0), (Cells{"1", "2", "3"}));
    EXPECT_EQ(form.SG.Row(), 2);
    Select(3);
    form.SetModified(false);
    form.ToolButton14.Click();  // the last row stays
    EXPECT_EQ(Column(form.SG, 3), (Cells{"20", "100", "3"}));
    EXPECT_TRUE(form.Modified);
}

TEST_F(CostPagesTest, AddRowNumbersTheNewRowWithoutRecalculating) {
    form.SetModified(false);
    form.PAddRow.Click();
    EXPECT_EQ(Column(form.SG, 0), (Cells{"1", "2"}));
    // The new row is empty, so it adds nothing to any total; the project still counts as modified
    // because the table has grown.
    EXPECT_EQ(Row(form.SG, 2, 1, 5), Cells(5, ""));
    EXPECT_TRUE(form.Modified);
}

TEST_F(CostPagesTest, PagesKeepTheirRowsAcrossSwitches) {
    Page(3);
    ThreeRows();
    form.unforeseenCheck.SetChecked(true);
    form.unforeseenPercentField.SetText("5");
    const auto rows = Rows();
    Page(5);
    // Page 5 has not been visited before, so it shows the state of a fresh page: one empty row,
    // the box off and 20 percent. Anything else here would have leaked over from page 3.
    EXPECT_EQ(Rows(), (std::vector<Cells>{Cells(5, "")}));
    EXPECT_FALSE(form.unforeseenCheck.Checked());
    EXPECT_EQ(form.unforeseenPercentField.Text(), "20");
    Page(3);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Column(form.SG, 0), (Cells{"1", "2", "3"}));
    EXPECT_TRUE(form.unforeseenCheck.Checked());
    EXPECT_TRUE(form.unforeseenPercentField.Enabled());
    EXPECT_EQ(form.unforeseenPercentField.Text(), "5");
    // 5 percent of 123 is 6,15, which makes 129,15: the totals are right again after the return
    // without any cell being edited.
    EXPECT_EQ(Row(form.pageTotalsTable, 1, 0, 2), (Cells{"123", "6,15", "129,15"}));
    // The record holds exactly the page: percent, check box, cell block.
    form.SwitchPage();
    // The percentage takes bytes 0 to 7, so the check box is byte 8 and the cell block starts at
    // byte 9. The size is asserted first because reading byte 8 of a shorter record would run past
    // its end.
    const TMathStream& record = form.PageStore[3];
    ASSERT_GE(record.Size(), 9u);
    EXPECT_EQ(record.Bytes()[8], 1);
    // Refresh renumbers the shown page.
    form.SG.SetCells(0, 2, "x");
    form.MRefresh.Click();
    EXPECT_EQ(Column(form.SG, 0), (Cells{"1", "2", "3"}));
}

TEST_F(CostPagesTest, LeavingAPageStoresExactlyWhatItShows) {
    Page(3);
    ThreeRows();
    Page(5);
    // A copy, not a reference, because the next switches may write the record again and the
    // comparison needs the bytes as they were.
    const std::vector<std::uint8_t> stored = form.PageStore[3].Bytes();
    Page(3);
    Page(5);
    EXPECT_EQ(form.PageStore[3].Bytes(), stored);
    // Only the unforeseen box changed: the header follows, the rows stay.
    Page(3);
    form.unforeseenCheck.SetChecked(true);
    form.unforeseenPercentField.SetText("7");
    Page(5);
    const std::vector<std::uint8_t>& now = form.PageStore[3].Bytes();
    ASSERT_EQ(now.size(), stored.size());
    // Past the nine header bytes the cell block must match byte for byte, since no cell was
    // touched.
    EXPECT_TRUE(std::equal(now.begin() + 9, now.end(), stored.begin() + 9));
    EXPECT_EQ(now[8], 1);
    EXPECT_EQ(now[0], 0x70);  // 7 as money: 70000 = 0x11170
    // A record replaced from outside while its page is shown is written anew.
    Page(3);
    form.PageStore[3] = form.PageStore[5];
    form.StorePage(3);
    form.ShowPage(3);
    EXPECT_EQ(Column(form.SG, 3), (Cells{"100", "20", "3"}));
    // A first-version shift page is reset even when it was the page last shown.
    Page(7);
    Cost(3, 1, "70");
    Page(7);
    form.FormatVersion = 1;
    form.ShowPage(7);
    // The version goes back to 3 before page 7 is shown again, so the rows staying away proves
    // that the reset lasted and was not just a matter of how the page was displayed.
    form.FormatVersion = 3;
    form.ShowPage(0);
    form.ShowPage(7);
    EXPECT_EQ(Rows(), (std::vector<Cells>{Cells(5, "")}));
}

TEST_F(CostPagesTest, DamagedRecordShowsAnEmptyPageNotTheLastOne) {
    ThreeRows();
    TMathStream& record = form.PageStore[4];
    record.Clear();
    record.WriteMoney(Currency::FromUnits(30000));
    // The header is sound and only the block length, 1073741824 bytes, is impossible. The
    // percentage is still taken over, 30000 units at 10000 to the whole being 3, while the table
    // must come out empty and not keep the three rows of page 0.
    record.WriteBool(true);
    record.WriteInt32(1 << 30);  // a block longer than the record
    Page(4);
    EXPECT_EQ(Rows(), (std::vector<Cells>{Cells(5, "")}));
    EXPECT_EQ(form.unforeseenPercentField.Text(), "3");
}

TEST_F(CostPagesTest, FirstVersionFileHasAnEmptyShiftPage) {
    Page(7);
    Cost(3, 1, "70");
    form.unforeseenCheck.SetChecked(true);
    Page(0);
    form.FormatVersion = 1;
    form.ShowPage(7);
    form.FormatVersion = 3;
    EXPECT_EQ(Rows(), (std::vector<Cells>{Cells(5, "")}));
    EXPECT_FALSE(form.unforeseenCheck.Checked());
    // The reset shift page has 0 percent, unlike a fresh page, which starts with 20.
    EXPECT_EQ(form.unforeseenPercentField.Text(), "0");
    form.ShowPage(0);
    form.ShowPage(7);
    EXPECT_EQ(Rows(), (std::vector<Cells>{Cells(5, "")}));
}

TEST_F(CostPagesTest, UnforeseenTenPercentOfThousand) {
    Cost(3, 1, "1000");
    form.unforeseenCheck.SetChecked(true);
    EXPECT_TRUE(form.unforeseenPercentField.Enabled());
    form.unforeseenPercentField.SetText("10");
    // 10 percent of 1000 is 100. The investment field takes the total with the unforeseen share,
    // 1100, not the bare sum.
    EXPECT_EQ(Row(form.pageTotalsTable, 1, 0, 2), (Cells{"1000", "100", "1100"}));
    EXPECT_EQ(form.investmentField.Text(), "1100");
    // Any number is accepted, a negative one too.
    form.unforeseenPercentField.SetText("-10");
    EXPECT_EQ(Row(form.pageTotalsTable, 1, 0, 2), (Cells{"1000", "-100", "900"}));
}

// The total is made once from the new sum and the new share together: a
// share left by an earlier project takes no part (it once overflowed an open).
TEST_F(CostPagesTest, TotalsComeFromTheNewSumAndShareTogether) {
    Cost(3, 1, "1000");
    form.unforeseenCheck.SetChecked(true);
    form.unforeseenPercentField.SetText("10");
    // Plants a stale share. Added to the sum of 1000 it would leave the money range, so the update
    // passes only if it works out the new share, 100, before it makes the total.
    form.Calc.UnforeseenMultiplier[0] = 1e18L;
    ASSERT_NO_THROW(form.UpdatePageTotals(true, true, 0));
    EXPECT_EQ(Row(form.pageTotalsTable, 1, 0, 2), (Cells{"1000", "100", "1100"}));
    EXPECT_EQ(form.investmentField.Text(), "1100");
}

// Costs whose totals leave the money range: the page shows and switches like
// any other, the figures that cannot be money stay empty under the error
// indicator, and no page ever receives another page's rows.
TEST_F(CostPagesTest, PagesBeyondMoneyShowEmptyTotalsAndKeepTheirRows) {
    // Money is kept in eight bytes with four decimals, so it ends near 922 337 203 685 477. One
    // cost of 500000000000000 fits but two do not; 900000000000000 fits, and so does its 20
    // percent, 180000000000000, but not the two together. This text is too large even by itself.
    const std::string absurd = "99999999999999999999";
    struct Case {
        const char* what;
        int page;
        Cells costs;
        std::string percent;  // empty: unforeseen costs off
        Cells totals;         // the totals line as typed and as shown again
        Cells totalsBack;
        bool indicatorElsewhere;  // after a recalculation on another page
    };
    const std::vector<Case> cases = {
        {"two costs whose sum is beyond", 3, {"500000000000000", "500000000000000"}, "",
         {"", "0", ""}, {"", "0", ""}, true},
        {"the unforeseen share takes the total beyond", 3, {"900000000000000"}, "20",
         {"900000000000000", "180000000000000", ""}, {"900000000000000", "180000000000000", ""}, true},
        {"a cost that does not read as money", 3, {absurd}, "", {"", "", ""}, {"", "", ""}, true},
        {"one-time investments beyond", 0, {"500000000000000", "500000000000000"}, "",
         {"", "0", ""}, {"", "0", ""}, true},
        // The page record keeps such a percentage as 0.
        {"a percentage that does not read as money", 3, {"1000"}, absurd,
         {"1000", "", ""}, {"1000", "0", "1000"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new project, so neither the rows nor the error of the case
        // before can reach this one.
        form.MFNew.Click();
        WorkedExampleProject();
        Page(4);
        // Page 4 serves as the neighbour: its 77 must survive the visit to the page with the
        // impossible figures.
        Cost(3, 1, "77");
        Page(c.page);
        for (std::size_t i = 0; i < c.costs.size(); ++i) {
            // Row 1 is there already; each further cost needs a row of its own.
            if (i > 0) AddRows(1);
            Cost(3, static_cast<int>(i) + 1, c.costs[i]);
        }
        if (!c.percent.empty()) {
            form.unforeseenCheck.SetChecked(true);
            form.unforeseenPercentField.SetText(c.percent);
        }
        EXPECT_TRUE(form.ErrorIndicatorOn());
        EXPECT_EQ(Row(form.pageTotalsTable, 1, 0, 2), c.totals);
        if (c.page == 0) { EXPECT_EQ(form.investmentField.Text(), ""); }
        const auto rows = Rows();

        ASSERT_NO_THROW(Page(4));
        EXPECT_EQ(Column(form.SG, 3), (Cells{"77"}));
        // An edit here recalculates the whole project, so the indicator stays on for as long as
        // another page's stored costs are beyond money. The unreadable percentage was stored as 0,
        // so in that case the error is gone.
        Cost(3, 1, "78");
        EXPECT_EQ(form.ErrorIndicatorOn(), c.indicatorElsewhere);
        ASSERT_NO_THROW(Page(c.page));
        EXPECT_EQ(form.pageTabs.TabIndex(), c.page);
        EXPECT_EQ(form.CurrentPage, c.page);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Row(form.pageTotalsTable, 1, 0, 2), c.totalsBack);
        ASSERT_NO_THROW(Page(4));
        EXPECT_EQ(Column(form.SG, 3), (Cells{"78"}));  // the page left keeps its own rows
        Page(1);
        // The cost of 2 on page 1 comes from the worked example and shows that a page not edited
        // here kept its rows too.
        EXPECT_EQ(Column(form.SG, 3), (Cells{"2"}));

        // Mended, the page counts again.
        Page(c.page);
        dialogs.AnswerOkCancel(true);
        form.MClearTable.Click();
        EXPECT_FALSE(form.ErrorIndicatorOn());
        EXPECT_NE(form.pageTotalsTable.Cells(2, 1), "");
        EXPECT_NE(form.investmentField.Text(), "");
    }
}

// Whatever breaks off the showing of a page, the tab goes back to the page the
// table still holds, so the next switch stores that page into its own record.
TEST_F(CostPagesTest, ABrokenPageShowLeavesTabAndTableOnThePageLeft) {
    Page(3);
    Cost(3, 1, "3000");
    Page(4);
    Cost(3, 1, "77");
    Page(3);
    Cost(3, 1, "3001");  // the record of page 3 is out of date now
    bool fail = true;
    // Throws once, at the first grid change made while a page is being loaded. The flag is cleared
    // before the throw, so putting the old page back into the table, which changes the grid as
    // well, is not broken off in turn.
    form.SG.GridChanged.Connect([&](const TGridChange&) {
        if (fail && form.Loading) {
            fail = false;
            throw std::runtime_error("no memory");
        }
    });
    EXPECT_THROW(Page(4), std::runtime_error);
    EXPECT_EQ(form.pageTabs.TabIndex(), 3);
    EXPECT_EQ(form.CurrentPage, 3);
    // The table shows 3001, the last edit, not the 3000 of the earlier record: the page left was
    // stored before the loading of page 4 began.
    EXPECT_EQ(Column(form.SG, 3), (Cells{"3001"}));
    EXPECT_FALSE(form.Loading);
    Page(4);
    // Had the tab stayed on 4 while the table held page 3, this switch would have put 3001 into
    // the record of page 4.
    EXPECT_EQ(Column(form.SG, 3), (Cells{"77"}));
    Page(3);
    EXPECT_EQ(Column(form.SG, 3), (Cells{"3001"}));
}

TEST_F(CostPagesTest, TitleLineNamesThePageAndItsUnit) {
    Calendar(4, "руб.");
    Page(3);
    EXPECT_EQ(form.pageTitlePanel.Caption,
              "   Ежемесячные затраты.    Единица измерения — денежная единица \"руб.\"");
    Page(9);
    EXPECT_EQ(form.pageTitlePanel.Caption, "   Затраты на оборот.    Единица измерения — \"%\"");
    Page(2);
    // The currency is changed while page 2 is shown, so the title must follow the calendar table
    // at once and not only at the next switch. Page 9 names percent whatever the currency is.
    Calendar(4, "$");
    EXPECT_EQ(form.pageTitlePanel.Caption,
              "   Ежегодные затраты.    Единица измерения — денежная единица \"$\"");
}

TEST_F(CostPagesTest, CategoryCellIsChosenNotTyped) {
    AddRows(1);
    Cost(3, 1, "50");
    form.SG.UserSelectCell(4, 2);
    form.SG.SetEditorMode(true);
    // The category column refuses the cell editor; Enter or a double click opens the chooser
    // instead.
    EXPECT_FALSE(form.SG.EditorMode());
    char32_t enter = U'\r';
    form.SG.KeyPress(enter);
    EXPECT_TRUE(chooser.Visible());
    EXPECT_EQ(chooser.Row, 2);
    EXPECT_EQ(chooser.Width, 134 + 96 + 5);
    chooser.CB.Text = "аренда  ";
    char key = 13;
    chooser.CBKeyPress(key);
    EXPECT_EQ(form.SG.Cells(4, 2), "Аренда");
    EXPECT_EQ(form.SG.Cells(3, 2), "0");  // a category makes the row count
    EXPECT_EQ(chooser.KnownCategories(), (Cells{UntitledCategoryName(), "Аренда"}));

    // Moving to another column gives the grid its editing back; without this the price could no
    // longer be typed after a visit to the category column.
    form.SG.UserSelectCell(1, 1);
    EXPECT_TRUE(form.SG.HasOption(goEditing));
    form.SG.UserSelectCell(4, 1);
    form.SG.DblClick();
    chooser.CB.Text = UntitledCategoryName();
    chooser.CBClick();
    // The untitled entry stands for no category, so its text is not written and the cell is
    // emptied.
    EXPECT_EQ(form.SG.Cells(4, 1), "");
    // Escape leaves the cell.
    form.SG.UserSelectCell(4, 2);
    form.SG.DblClick();
    key = 27;
    chooser.CB.Text = "другое";
    chooser.CBKeyPress(key);
    EXPECT_EQ(form.SG.Cells(4, 2), "Аренда");
}

TEST_F(CostPagesTest, EmptiedCostOfACategorisedRowBecomesZero) {
    Cost(1, 1, "10");
    form.OpenCategoryChooser(1);
    chooser.CB.Text = "Аренда";
    chooser.TidyAndAccept();
    Cost(3, 1, "");
    // Price 10 first gives quantity 1 and cost 10. With a category in the row the emptied cost
    // turns into 0, and the quantity follows as 0 / 10 = 0. A cost of 0 still counts as a cost, so
    // the row keeps its entry in the index.
    EXPECT_EQ(Row(form.SG, 1, 1, 4), (Cells{"10", "0", "0", "Аренда"}));
    ASSERT_EQ(diagram.Index().Entries(0).size(), 1u);
    EXPECT_EQ(diagram.Index().Entries(0)[0].Category, "Аренда");
}

TEST_F(CostPagesTest, ChooserIsPlacedOverTheCategoryCell) {
    // Two different origins, so that a mix-up of the axes would show. The chooser's place is the
    // grid's origin plus the cell's corner, moved 1 left and 2 up.
    form.SG.ClientOriginX = 300;
    form.SG.ClientOriginY = 200;
    const TGridRect cell = form.SG.CellRect(4, 1);
    form.OpenCategoryChooser(1);
    EXPECT_EQ(chooser.Left, 300 + cell.Left - 1);
    EXPECT_EQ(chooser.Top, 200 + cell.Top - 2);
    EXPECT_EQ(form.SG.Col(), 4);
}

TEST_F(CostPagesTest, SubcategoryEditFeedsTheIndexWithoutRecalculating) {
    ASSERT_FALSE(form.Modified);
    Cost(5, 1, "офис");
    EXPECT_FALSE(form.Modified);
    Cost(3, 1, "7");
    EXPECT_TRUE(form.Modified);
    // The subcategory was typed while the row had no cost; it appears in the index once the cost
    // of 7, or 70000 units, makes the row count.
    ASSERT_EQ(diagram.Index().Entries(0).size(), 1u);
    EXPECT_EQ(diagram.Index().Entries(0)[0].Subcategory, "офис");
    EXPECT_EQ(diagram.Index().Entries(0)[0].Cost.Units(), 70000);
    // Rows are indexed from the last up, and only those with a cost.
    AddRows(2);
    Cost(3, 3, "9");
    // Row 2 has no cost and is passed over, leaving rows 1 and 3. Entry 0 is row 3 with its 9,
    // because the rows are taken from the bottom.
    ASSERT_EQ(diagram.Index().Entries(0).size(), 2u);
    EXPECT_EQ(diagram.Index().Entries(0)[0].Cost.Units(), 90000);
}

TEST_F(CostPagesTest, TableHints) {
    ThreeRows();
    Page(2);
    ThreeRows();
    const std::string title = "Таблица \"Ежегодные затраты\"";
    // The arguments are column, then row. The heading row and places outside the table give the
    // title alone, the number column adds the item, and a data cell adds its heading and value.
    EXPECT_EQ(form.CostTableHintAt(2, 0), title);
    EXPECT_EQ(form.CostTableHintAt(0, 2), title + "\r\nПункт 2");
    EXPECT_EQ(form.CostTableHintAt(3, 3), title + "\r\nПункт 3\r\nСтоимость = 3");
    EXPECT_EQ(form.CostTableHintAt(-1, -1), title);
    Page(9);
    EXPECT_EQ(form.CostTableHintAt(1, 0), "Таблица \"Затраты на оборот\"");

    EXPECT_EQ(form.UnforeseenHintText(), "Непредвиденные расходы (выключено)");
    form.unforeseenCheck.SetChecked(true);
    form.unforeseenPercentField.SetText("2");
    EXPECT_EQ(form.unforeseenBox.Hint(), "Непредвиденные расходы (включено) \r\n2%");

    year = 2024;
    Calendar(0, "2024");
    EXPECT_EQ(form.CalendarHintAt(1, 0), "Год —\r\n2024");
    EXPECT_EQ(form.CalendarHintAt(0, 5), "");

    const std::string profit = "Таблица \"Прибыль\"";
    EXPECT_EQ(form.ProfitTableHintAt(0, 0), profit);
    EXPECT_EQ(form.ProfitTableHintAt(0, 3), profit);
    // The expected amount is read from the table itself, so the test checks the hint's wording and
    // choice of cell, not the profit calculation.
    EXPECT_EQ(form.ProfitTableHintAt(2, 3),
              profit + ".  Чистая прибыль\r\n(за год) = " + form.profitTable.Cells(2, 3));
    EXPECT_EQ(form.ProfitTableHintAt(10, 1), profit);
}

TEST_F(CostPagesTest, MouseMoveHintsUseTheGridsHitTest) {
    int col = -1, row = -1;
    const TGridRect cell = form.SG.CellRect(3, 1);
    // One pixel in from the corner is certain to lie inside the cell. The hit test is checked
    // first, so a wrong hint afterwards points to the hint and not to the coordinates.
    form.SG.MouseToCell(cell.Left + 1, cell.Top + 1, col, row);
    ASSERT_EQ(col, 3);
    ASSERT_EQ(row, 1);
    form.SG.MouseMove(TShiftState{}, cell.Left + 1, cell.Top + 1);
    EXPECT_EQ(form.SG.Hint(), "Таблица \"Разовые вложения\"\r\nПункт 1\r\nСтоимость = ");
}

}  // namespace
}  // namespace kalmeto::test
