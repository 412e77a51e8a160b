// The product window and the cost summary window as the user works them:
// finished edits of the auxiliary products, the row commands with their
// questions answered both ways, the hints, loading the table from a project.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FakeDialogs.h"
#include "windows/CalcState.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "base/VMathStream.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"

namespace kalmeto {
namespace {

using test::BoxKind;
using test::FakeDialogs;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FakeLink : public TMainLink {
public:
    TCalcState& CalcState() override { return calc; }
    void SetModified(bool value) override { modified += value ? 1 : 0; }
    void Recalculate(TReread what) override {
        EXPECT_EQ(what, TReread::Product);
        ++recalcs;
    }
    void CategoryChosen() override {}
    const std::array<std::string, kPageCount>& PageNames() const override { return PageTabNames(); }

    TCalcState calc;
    int modified = 0;
    int recalcs = 0;
};

class ProductTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(",");
        form.SetMainLink(&link);
        form.SG.SetCells(1, 2, "(руб.)");  // the main window's currency cell
        form.FormCreate(nullptr);
    }

    // A finished edit of a cell, as the grid commits it.
    void Type(int col, int row, const std::string& text) { form.SG2.CommitEditText(col, row, text); }

    std::vector<std::string> Row(int row) const {
        std::vector<std::string> out;
        for (int c = 0; c < 4; ++c) out.push_back(form.SG2.Cells(c, row));
        return out;
    }

    // Rows with name and cost, typed as the user types them.
    void Products(const std::vector<std::pair<std::string, std::string>>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (form.SG2.RowCount() < static_cast<int>(i) + 2) form.bbAdd.Click();
            Type(0, static_cast<int>(i) + 1, rows[i].first);
            Type(3, static_cast<int>(i) + 1, rows[i].second);
        }
    }

    FakeDialogs dialogs;
    FakeLink link;
    TProductWindow form{&dialogs};
};

TEST_F(ProductTest, AuxiliarySumGoesIntoTheStatusBarAndTheCalculation) {
    Products({{"Опилки", "3"}, {"Стружка", "4,5"}});
    EXPECT_DOUBLE_EQ(static_cast<double>(form.AuxSum), 7.5);
    EXPECT_EQ(form.AuxCount, 2);
    EXPECT_EQ(form.SB.PanelText(0), "Наименований дополнительной продукции — 2");
    EXPECT_EQ(form.SB.PanelText(1), "На сумму (руб.) = 7,5");
    EXPECT_EQ(link.recalcs, 2);  // each cost changed the sum

    // A name alone counts but starts nothing; the same cost again neither.
    form.bbAdd.Click();
    Type(0, 3, "Кора");
    Type(3, 2, "4,50");
    EXPECT_EQ(form.AuxCount, 3);
    EXPECT_EQ(link.recalcs, 2);
    // The currency cell changes: the main window refreshes the status.
    form.SG.SetCells(1, 2, "(грн)");
    form.RefreshStatus();
    EXPECT_EQ(form.SB.PanelText(1), "На сумму (грн) = 7,5");
}

TEST_F(ProductTest, RowCompletionOfPriceQuantityAndCost) {
    struct Step {
        int col;
        std::string text;
        std::vector<std::string> row;  // name, price, quantity, cost afterwards
    };
    const std::vector<Step> steps = {
        {1, "10", {"", "10", "1", "10"}},
        {2, "3", {"", "10", "3", "30"}},
        {3, "45", {"", "10", "4,5", "45"}},
        {1, "", {"", "", "", "45"}},
        {2, "9", {"", "5", "9", "45"}},     // quantity into a row with a cost: price from the cost
        {3, "", {"", "5", "0", ""}},
        {1, "0", {"", "0", "0", "0"}},
        {3, "100", {"", "0", "0", "100"}},  // price 0: nothing derived
        {0, "Шлак", {"Шлак", "0", "0", "100"}},
    };
    for (const auto& s : steps) {
        Type(s.col, 1, s.text);
        EXPECT_EQ(Row(1), s.row) << s.col << " := " << s.text;
    }
}

TEST_F(ProductTest, DeletingRowsAsksFirst) {
    Products({{"Опилки", "3"}, {"Стружка", "4"}, {"Кора", "5"}});
    link.recalcs = 0;
    form.SG2.FocusCell(0, 2);

    dialogs.AnswerOkCancel(false);
    form.bbDel.Click();
    EXPECT_THAT(dialogs.Texts(BoxKind::OkCancel), ElementsAre("Удалить строку \"Стружка\" ?"));
    EXPECT_EQ(form.SG2.RowCount(), 4);
    EXPECT_EQ(link.recalcs, 0);

    dialogs.AnswerOkCancel(true);
    form.N2.Click();  // the context menu does the same
    EXPECT_EQ(form.SG2.RowCount(), 3);
    EXPECT_EQ(Row(2), (std::vector<std::string>{"Кора", "", "", "5"}));
    EXPECT_DOUBLE_EQ(static_cast<double>(form.AuxSum), 8);
    EXPECT_EQ(link.recalcs, 1);

    // The only data row is emptied and kept.
    form.SG2.SetRowCount(2);
    form.SG2.FocusCell(0, 1);
    dialogs.AnswerOkCancel(true);
    form.bbDel.Click();
    EXPECT_EQ(form.SG2.RowCount(), 2);
    EXPECT_EQ(Row(1), (std::vector<std::string>(4, "")));
    EXPECT_EQ(form.AuxCount, 0);
    EXPECT_EQ(form.AuxSum, 0);
    EXPECT_EQ(link.recalcs, 2);
}

TEST_F(ProductTest, ClearingAsksAndAlwaysRecalculates) {
    Products({{"Опилки", "3"}, {"Стружка", "4"}});
    link.recalcs = 0;

    dialogs.AnswerOkCancel(false);
    form.bbClear.Click();
    EXPECT_THAT(dialogs.Texts(BoxKind::OkCancel), ElementsAre("Очистить таблицу?"));
    EXPECT_EQ(form.SG2.RowCount(), 3);
    EXPECT_EQ(link.recalcs, 0);

    dialogs.AnswerOkCancel(true);
    form.bbClear.Click();
    EXPECT_EQ(form.SG2.RowCount(), 2);
    EXPECT_EQ(Row(1), (std::vector<std::string>(4, "")));
    EXPECT_EQ(form.AuxSum, 0);
    EXPECT_EQ(link.recalcs, 1);

    // Already empty: the recalculation still runs.
    dialogs.AnswerOkCancel(true);
    form.N3.Click();
    EXPECT_EQ(link.recalcs, 2);

    // A new project clears without a question and without a recalculation of its own.
    Products({{"Опилки", "3"}});
    link.recalcs = 0;
    dialogs.ClearBoxes();
    form.bbClearClick(false);
    EXPECT_THAT(dialogs.Boxes(), IsEmpty());
    EXPECT_EQ(link.recalcs, 0);
    EXPECT_EQ(form.AuxSum, 0);
    EXPECT_EQ(form.SB.PanelText(1), "На сумму (руб.) = 0");
}

TEST_F(ProductTest, AddingAndMovingRowsMarkTheProjectOnly) {
    Products({{"A", "1"}, {"B", "2"}});
    link.recalcs = 0;
    link.modified = 0;

    form.SG2.FocusCell(0, 1);
    form.bbUp.Click();  // the first data row cannot go up
    EXPECT_EQ(form.SG2.Cells(0, 1), "A");
    EXPECT_EQ(link.modified, 1);

    form.bbDown.Click();
    EXPECT_EQ(form.SG2.Cells(0, 1), "B");
    EXPECT_EQ(form.SG2.Cells(0, 2), "A");
    EXPECT_EQ(form.SG2.Row(), 2);
    form.N5.Click();  // the last row cannot go down
    EXPECT_EQ(form.SG2.Cells(0, 2), "A");
    form.N4.Click();
    EXPECT_EQ(form.SG2.Cells(0, 1), "A");

    form.SG2.ClientWidth = 500;
    form.N1.Click();
    EXPECT_EQ(form.SG2.RowCount(), 4);
    EXPECT_EQ(Row(3), (std::vector<std::string>(4, "")));
    EXPECT_EQ(form.SG2.ColWidths(0), 222);
    EXPECT_EQ(link.modified, 5);
    EXPECT_EQ(link.recalcs, 0);
}

TEST_F(ProductTest, HintsOverTheTables) {
    form.SG.SetCells(0, 1, "Количество");
    form.SG.SetCells(2, 1, "12000");
    // Over the year cell of the first row.
    form.SG.MouseMove(0, 128 + 54 + 10, 20 + 10);
    EXPECT_EQ(form.SG.Hint(), "Количество (за год) = 12000");
    form.SG.MouseMove(0, 128 + 20, 20 + 10);  // the "(единиц)" column
    EXPECT_EQ(form.SG.Hint(), "");

    Products({{"Опилки", "3"}});
    form.SG2.MouseMove(0, 233 + 20, 5);
    EXPECT_EQ(form.SG2.Hint(), "Таблица вспомогательной продукции\r\nЦена.");
    form.SG2.MouseMove(0, 233 + 71 + 127 + 20, 20 + 10);
    EXPECT_EQ(form.SG2.Hint(), "Строка1\r\nСтоимость = 3");
    // Below the rows: the hint stays as it was.
    form.SG2.MouseMove(0, 10, 200);
    EXPECT_EQ(form.SG2.Hint(), "Строка1\r\nСтоимость = 3");
}

TEST_F(ProductTest, PanelFollowsAndToggleIsReleased) {
    form.auxProductsPanel.SetClientShowing(false);
    EXPECT_EQ(form.SB.Top, form.auxProductsPanel.Top + form.auxProductsPanel.Height);
    EXPECT_LT(form.SB.Top, 360);
    EXPECT_EQ(form.ClientHeight, form.SB.Top + form.SB.Height);
    form.auxProductsPanel.SetClientShowing(true);
    EXPECT_EQ(form.SB.Top, 360);

    TAcBitBtn toggle("AcBitBtn1");
    toggle.SetActive(true);
    form.Toggle = &toggle;
    form.FormHide();
    EXPECT_FALSE(toggle.Active());

    form.FormActivate();
    EXPECT_TRUE(form.Activated);
}

TEST_F(ProductTest, LoadingTheTableFromAProject) {
    TProductWindow saved;
    saved.SG2.SetRowCount(3);
    saved.SG2.SetCells(0, 1, "Опилки");
    saved.SG2.SetCells(1, 1, "1,5");
    saved.SG2.SetCells(2, 1, "2");
    saved.SG2.SetCells(3, 1, "3");
    saved.SG2.SetCells(0, 2, "Кора");
    saved.SG2.SetCells(3, 2, "4,5");
    TMathStream stream;
    ASSERT_TRUE(saved.SG2.SaveToStream(stream));

    link.recalcs = 0;
    stream.SetPosition(0);
    ASSERT_TRUE(form.LoadAuxProducts(stream));
    EXPECT_EQ(form.SG2.RowCount(), 3);
    EXPECT_EQ(Row(1), (std::vector<std::string>{"Опилки", "1,5", "2", "3"}));
    EXPECT_DOUBLE_EQ(static_cast<double>(form.AuxSum), 7.5);
    EXPECT_EQ(form.SB.PanelText(0), "Наименований дополнительной продукции — 2");
    EXPECT_EQ(link.recalcs, 0);  // the loader recalculates once at the end

    // A block with no rows and two columns keeps the table whole.
    TMathSG odd;
    odd.SetColCount(2);
    odd.SetRowCount(1);
    odd.SetFixedRows(0);
    odd.SetFixedCols(0);
    TMathStream small;
    ASSERT_TRUE(odd.WriteCells(small, 0, 0, 2, 0));
    small.SetPosition(0);
    ASSERT_TRUE(form.LoadAuxProducts(small));
    EXPECT_EQ(form.SG2.ColCount(), 4);
    EXPECT_EQ(form.SG2.RowCount(), 2);
    EXPECT_EQ(form.SG2.FixedRows(), 1);
    EXPECT_EQ(form.SG2.Cells(3, 0), "Стоимость");
    EXPECT_EQ(form.AuxSum, 0);

    // A refused block leaves the table as it was.
    Products({{"Опилки", "3"}});
    TMathStream broken;
    const std::uint8_t bytes[] = {200, 0, 0, 0, 1, 0};
    broken.Write(bytes, sizeof bytes);
    broken.SetPosition(0);
    EXPECT_FALSE(form.LoadAuxProducts(broken));
    EXPECT_EQ(form.SG2.Cells(0, 1), "Опилки");
    EXPECT_EQ(form.AuxSum, 3);
}

TEST_F(ProductTest, HugeCostsDoNotBreakTheCounting) {
    // Far beyond money: the sum shows it and the recalculation reports the error.
    Products({{"Золото", "99999999999999999999"}, {"Медь", "1"}});
    EXPECT_GT(form.AuxSum, 1e17L);
    EXPECT_EQ(form.AuxCount, 2);
    EXPECT_EQ(link.recalcs, 2);
}

TEST_F(ProductTest, FixedTexts) {
    EXPECT_EQ(form.Caption(), "Продукция");
    EXPECT_EQ(form.Name, "FormProduct");
    std::vector<std::string> head;
    for (int c = 0; c < 10; ++c) head.push_back(form.SG.Cells(c, 0));
    EXPECT_THAT(head, ElementsAre("", "", "за год", "за месяц", "за неделю", "за сутки", "за р. день", "за смену",
                                  "за р. час", "ед. продукции"));
    EXPECT_EQ(form.SG.Cells(1, 1), "(единиц)");
    EXPECT_EQ(Row(0), (std::vector<std::string>{"Наименование продукции", "Цена", "Количество", "Стоимость"}));
    EXPECT_EQ(form.SG2.GetColKind(1), ckMoney);
    EXPECT_EQ(form.SG2.GetColKind(3), ckText);
    EXPECT_EQ(form.auxProductsPanel.ButtonCaption(), "Вспомогательная продукция на единицу основной продукции");
    EXPECT_EQ(form.bbDel.Caption, "&удалить");
    EXPECT_EQ(form.bbDown.ImageIndex, 9);
    EXPECT_EQ(form.N3.Caption, "Очистить таблицу");
}

TEST(CostSummaryWindow, FixedTextsAndToggle) {
    TCostSummaryWindow form;
    form.FormCreate(nullptr);
    EXPECT_EQ(form.Caption(), "Затраты");
    EXPECT_EQ(form.SG.ColCount(), 10);
    EXPECT_EQ(form.SG.RowCount(), 12);
    std::vector<std::string> head;
    for (int c = 0; c < 10; ++c) head.push_back(form.SG.Cells(c, 0));
    EXPECT_THAT(head, ElementsAre("Затраты на страницах", "%", "за год", "за месяц", "за неделю", "за сутки",
                                  "за р. день", "за смену", "за р. час", "ед. продукции"));
    EXPECT_EQ(form.SG.Cells(0, 11), "Всего");
    EXPECT_FALSE(form.SG.HasOption(goEditing));

    TAcBitBtn toggle("AcBitBtn2");
    toggle.SetActive(true);
    form.Toggle = &toggle;
    form.FormHide();
    EXPECT_FALSE(toggle.Active());
}

TEST_F(ProductTest, PastedRowsAreCompletedAsTypedOnesAndCopyGivesThemBack) {
    form.SG2.UserSelectCell(0, 1);
    // Two rows from a spreadsheet; the table has one: a row is added. A fifth
    // column has no place and is left out.
    form.SG2.Paste("Опилки\t120\t0,3\n\"Обрезки, \"\"вязанка\"\"\"\t90\t0,25\t\tлишнее\n");
    ASSERT_EQ(form.SG2.RowCount(), 3);
    EXPECT_THAT(Row(1), ElementsAre("Опилки", "120", "0,3", "36"));
    EXPECT_THAT(Row(2), ElementsAre("Обрезки, \"вязанка\"", "90", "0,25", "22,5"));
    EXPECT_EQ(form.AuxSum, 58.5L);
    EXPECT_EQ(form.AuxCount, 2);
    EXPECT_GT(link.recalcs, 0);

    form.SG2.UserSelectCell(0, 1);
    form.SG2.SetSelection(0, 1, 3, 2);
    EXPECT_EQ(form.SG2.SelectionText(), "Опилки\t120\t0,3\t36\n\"Обрезки, \"\"вязанка\"\"\"\t90\t0,25\t22,5\n");
    // Delete empties them as typed: the cost goes with its price.
    form.SG2.SetSelection(1, 2, 1, 2);
    form.SG2.UserSelectCell(1, 2);
    form.SG2.DeleteSelection();
    EXPECT_THAT(Row(2), ElementsAre("Обрезки, \"вязанка\"", "", "", "22,5"));
}

}  // namespace
}  // namespace kalmeto
