// The cost summary and the product window as the recalculation fills them,
// with the main window driven as the user drives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainWindowFixture.h"

namespace kalmeto {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

class SecondaryWindowsTest : public test::MainWindowModelTest {
protected:
    using Cells = std::vector<std::string>;

    void AuxProducts(const std::vector<std::string>& auxCosts) {
        for (std::size_t i = 0; i < auxCosts.size(); ++i) {
            if (product.SG2.RowCount() < static_cast<int>(i) + 2) product.bbAdd.Click();
            Edit(product.SG2, 0, static_cast<int>(i) + 1, "Вид " + std::to_string(i + 1));
            Edit(product.SG2, 3, static_cast<int>(i) + 1, auxCosts[i]);
        }
    }
};

TEST_F(SecondaryWindowsTest, CostSummaryOfTheWorkedExample) {
    WorkedExampleProject();
    EXPECT_THAT(Column(costs.SG, 0), ElementsAre("\"На единицу\"", "\"Год\"", "\"Месяц\"", "\"Неделя\"", "\"Сутки\"",
                                                 "\"День\"", "\"Смена\"", "\"Час\"", "\"Оборот\"", "\"Прибыль\"",
                                                 "Всего"));
    EXPECT_EQ(Row(costs.SG, 1, 1, 9), (Cells{"20%", "24000", "2000", "460,274", "65,7534", "96", "96", "12", "2"}));
    EXPECT_EQ(costs.SG.Cells(3, 3), "3000");  // 3 per unit, 1000 units a month
    EXPECT_EQ(costs.SG.Cells(9, 3), "3");
    EXPECT_EQ(Row(costs.SG, 10, 1, 1), (Cells{"5%"}));
    EXPECT_EQ(Row(costs.SG, 11, 1, 2), (Cells{"55%", "66000"}));
    EXPECT_EQ(costs.SG.Cells(9, 11), "5,5");
    // The total line reappears unchanged in the main window's profit table.
    EXPECT_EQ(Row(form.profitTable, 2, 1, 9), Row(costs.SG, 11, 1, 9));

    // The product window's main product per period.
    EXPECT_EQ(Row(product.SG, 1, 2, 3), (Cells{"12000", "1000"}));
    EXPECT_EQ(Row(product.SG, 2, 2, 3), (Cells{"120000", "10000"}));
    EXPECT_EQ(product.SG.Cells(9, 1), "1");
}

TEST_F(SecondaryWindowsTest, AuxiliaryProductsRaiseTheRevenue) {
    WorkedExampleProject();
    AuxProducts({"3", "4,5"});
    EXPECT_EQ(product.SB.PanelText(1), "На сумму " + product.SG.Cells(1, 2) + " = 7,5");
    EXPECT_EQ(product.SG.Cells(1, 2), "(" + form.calendarTable.Cells(1, 4) + ")");
    // Revenue 17,5 per unit: 17500 a month.
    EXPECT_EQ(product.SG.Cells(3, 2), "17500");
    EXPECT_EQ(form.profitTable.Cells(9, 1), "17,5");
    // Costs 2 + 3 + 10 % of 12,5 = 6,25 per unit.
    EXPECT_EQ(Row(costs.SG, 11, 1, 1), (Cells{"35,7143%"}));
    EXPECT_EQ(costs.SG.Cells(9, 11), "6,25");
    EXPECT_EQ(form.profitTable.Cells(9, 3), "11,25");

    // Clearing the table with the confirmation takes it all back.
    dialogs.AnswerOkCancel(true);
    product.bbClear.Click();
    EXPECT_EQ(form.profitTable.Cells(9, 1), "10");
    EXPECT_EQ(Row(costs.SG, 11, 1, 1), (Cells{"55%"}));
    EXPECT_TRUE(form.Modified);
}

TEST_F(SecondaryWindowsTest, AnAuxiliaryCostBeyondMoneyShowsTheErrorIndicator) {
    WorkedExampleProject();
    ASSERT_FALSE(form.errorBlinkTimer.Enabled());
    AuxProducts({"99999999999999999999"});
    EXPECT_EQ(product.AuxCount, 1);
    EXPECT_TRUE(form.errorBlinkTimer.Enabled());  // "партия" blinks
    // Corrected, everything follows again.
    Edit(product.SG2, 3, 1, "3");
    EXPECT_FALSE(form.errorBlinkTimer.Enabled());
    EXPECT_EQ(form.profitTable.Cells(9, 1), "13");
}

TEST_F(SecondaryWindowsTest, PeriodsWithoutUnitsAndNoRevenue) {
    WorkedExampleProject();
    Calendar(3, "0");  // no working hours
    EXPECT_THAT(Row(costs.SG, 8, 1, 9), Each(""));
    for (int row = 1; row <= 11; ++row) {
        if (row != 8) { EXPECT_EQ(costs.SG.Cells(8, row), "") << row; }
    }
    EXPECT_EQ(product.SG.Cells(8, 1), "");
    EXPECT_EQ(product.SG.Cells(8, 2), "");
    EXPECT_EQ(costs.SG.Cells(7, 1), "96");  // the shift still exists

    form.priceField.SetText("0");
    for (int row = 1; row <= 11; ++row) EXPECT_THAT(Row(costs.SG, row, 1, 9), Each("")) << row;
    // The units per period are still shown.
    EXPECT_EQ(product.SG.Cells(3, 1), "1000");
}

TEST_F(SecondaryWindowsTest, NewProjectEmptiesTheAuxiliaryProducts) {
    AuxProducts({"3"});
    form.MFNew.Click();
    EXPECT_EQ(product.SG2.RowCount(), 2);
    EXPECT_EQ(product.SG2.Cells(0, 1), "");
    EXPECT_EQ(product.AuxSum, 0);
    EXPECT_EQ(product.SB.PanelText(0), "Наименований дополнительной продукции — 0");
}

}  // namespace
}  // namespace kalmeto
