// The recalculation and the business results, driven through the window.
#include "MainWindowFixture.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "TempFolder.h"
#include "ports/ConsoleDialogs.h"
#include "project/ProgramModels.h"
#include "project/ProjectFile.h"

namespace kalmeto::test {
namespace {

using Cells = std::vector<std::string>;

class RecalculateTest : public MainWindowModelTest {};

TEST_F(RecalculateTest, WorkedExampleGivesTheFiguresExactly) {
    WorkedExampleProject();
    const TCalcState& c = form.Calc;
    EXPECT_EQ(c.UnitsPerDay, 12000.0L / 365);
    EXPECT_EQ(c.RevenuePerUnit, 10);
    EXPECT_EQ(c.ProfitPerUnit, 4.5L);
    EXPECT_EQ(c.TotalCostPerUnit, 5.5L);
    EXPECT_EQ(form.profitTable.Cells(1, 1), "100%");
    EXPECT_EQ(form.profitTable.Cells(2, 1), "120000");
    EXPECT_EQ(form.profitTable.Cells(9, 1), "10");
    EXPECT_EQ(Row(form.profitTable, 2, 1, 3), (Cells{"55%", "66000", "5500"}));
    EXPECT_EQ(form.profitTable.Cells(9, 2), "5,5");
    EXPECT_EQ(Row(form.profitTable, 3, 1, 3), (Cells{"45%", "54000", "4500"}));
    EXPECT_EQ(form.profitTable.Cells(9, 3), "4,5");
    // The week: 4.5 per unit times 7 days of 12000 / 365 units.
    EXPECT_EQ(form.profitTable.Cells(4, 3), "1035,6164");
    // Cost summary rows: per unit 2, 3 (month), 0.5 (profit), total 5.5.
    EXPECT_EQ(Row(costs.SG, 1, 1, 2), (Cells{"20%", "24000"}));
    EXPECT_EQ(Row(costs.SG, 3, 1, 3), (Cells{"30%", "36000", "3000"}));
    EXPECT_EQ(costs.SG.Cells(9, 3), "3");
    EXPECT_EQ(Row(costs.SG, 10, 1, 2), (Cells{"5%", "6000"}));
    EXPECT_EQ(Row(costs.SG, 11, 1, 9), Row(form.profitTable, 2, 1, 9));
    // Product window: units and revenue per period.
    EXPECT_EQ(Row(product.SG, 1, 2, 3), (Cells{"12000", "1000"}));
    EXPECT_EQ(product.SG.Cells(9, 1), "1");
    EXPECT_EQ(Row(product.SG, 2, 2, 3), (Cells{"120000", "10000"}));
    // Business results.
    EXPECT_EQ(form.breakEvenField.Text(), "375");
    EXPECT_TRUE(form.takeBreakEvenButton.Enabled());
    EXPECT_EQ(form.breakEvenPeriodLabel.Caption(), "в месяц");
    EXPECT_EQ(form.annualProfitField.Text(), "54000");
    EXPECT_EQ(Column(form.paybackTable, 1), (Cells{"0", "0", "0"}));
    EXPECT_FALSE(form.ErrorIndicatorOn());
    EXPECT_TRUE(form.Modified);
}

TEST_F(RecalculateTest, PaybackOfOneTimeInvestmentsSplitsIntoYearsMonthsDays) {
    WorkedExampleProject();
    Page(0);
    Cost(3, 1, "60000");
    EXPECT_EQ(form.investmentField.Text(), "60000");
    // c = 60000 / (4.5 * 12000 / 365) = 405.555... days: 1 year, 40 days = 1 month 9 days.
    EXPECT_EQ(Column(form.paybackTable, 1), (Cells{"1", "1", "9,5556"}));
}

TEST_F(RecalculateTest, PaybackSplitUsesOneYearLength) {
    WorkedExampleProject();
    Page(0);
    struct Case { std::string investment; Cells split; };
    // 4.5 * 12000 / 365 per day: 147.945... so an investment of that times d days pays back in d.
    const std::vector<Case> cases = {
        {"0", {"0", "0", "0"}},
        {"108000", {"2", "0", "0"}},      // 730 days exactly
        {"54000", {"1", "0", "0"}},       // 365 days
        {"53926,0274", {"0", "11", "23,5"}},  // 364.5 days: 11 months of 31 and 23.5 days
    };
    for (const Case& c : cases) {
        Cost(3, 1, c.investment);
        EXPECT_EQ(Column(form.paybackTable, 1), c.split) << c.investment;
    }
}

TEST_F(RecalculateTest, TakingTheBreakEvenBatchAsksAndRecalculates) {
    WorkedExampleProject();
    dialogs.AnswerOkCancel(false);
    form.takeBreakEvenButton.Click();
    EXPECT_EQ(form.batchField.Text(), "1000");
    ASSERT_EQ(dialogs.Texts(BoxKind::OkCancel).size(), 1u);
    EXPECT_EQ(dialogs.Texts(BoxKind::OkCancel)[0],
              "Установить партию продукции равной\r\nточке безубыточности (375 ед. в месяц)?");

    dialogs.AnswerOkCancel(true);
    form.takeBreakEvenButton.Click();
    EXPECT_EQ(form.batchField.Text(), "375");
    EXPECT_EQ(form.Calc.Batch.Units(), 375 * 10000);
    EXPECT_EQ(form.breakEvenField.Text(), "375");
    // At the break-even batch the profit before the profit page is about 0.
    EXPECT_EQ(form.profitTable.Cells(9, 3), "0");
}

TEST_F(RecalculateTest, NoFixedCostsOrNoMarginGiveNoBreakEven) {
    WorkedExampleProject();
    Page(3);
    Cost(3, 1, "");
    EXPECT_EQ(form.breakEvenField.Text(), "");
    EXPECT_FALSE(form.takeBreakEvenButton.Enabled());
    Cost(3, 1, "3000");
    Page(1);
    Cost(3, 1, "12");  // the margin turns negative
    EXPECT_EQ(form.breakEvenField.Text(), "");
    EXPECT_FALSE(form.takeBreakEvenButton.Enabled());
}

TEST_F(RecalculateTest, NetLossShowsNoProfitAndBearsNoProfitCosts) {
    WorkedExampleProject();
    Page(3);
    Cost(3, 1, "9000");  // 9 per unit: profit before page 10 is -1
    EXPECT_EQ(form.annualProfitField.Text(), "нет прибыли");
    EXPECT_EQ(Column(form.paybackTable, 1), (Cells{"  —", "  —", "  —"}));
    EXPECT_EQ(costs.SG.Cells(9, 10), "0");
    EXPECT_EQ(form.Calc.PerUnitFactor[10], 0);
    EXPECT_EQ(form.profitTable.Cells(9, 3), "-1");
}

TEST_F(RecalculateTest, ZeroPriceEmptiesRevenueRowsButKeepsUnits) {
    WorkedExampleProject();
    form.priceField.SetText("0");
    for (int r = 1; r <= 11; ++r)
        EXPECT_EQ(Row(costs.SG, r, 1, 9), Cells(9, "")) << "cost summary row " << r;
    EXPECT_EQ(Row(form.profitTable, 1, 1, 9), Cells(9, ""));
    EXPECT_EQ(Row(form.profitTable, 3, 1, 9), Cells(9, ""));
    EXPECT_EQ(Row(product.SG, 1, 2, 3), (Cells{"12000", "1000"}));
}

TEST_F(RecalculateTest, ZeroShiftsLeaveShiftAndHourEmpty) {
    WorkedExampleProject();
    Page(7);
    Cost(3, 1, "100");
    Page(8);
    Cost(3, 1, "100");
    Calendar(2, "0");
    EXPECT_EQ(Row(costs.SG, 7, 1, 9), Cells(9, ""));
    EXPECT_EQ(Row(costs.SG, 8, 1, 9), Cells(9, ""));
    for (int r : {1, 3, 10, 11}) EXPECT_EQ(Row(costs.SG, r, 7, 8), Cells(2, "")) << r;
    for (int r : {1, 2, 3}) EXPECT_EQ(Row(form.profitTable, r, 7, 8), Cells(2, "")) << r;
    EXPECT_EQ(Row(product.SG, 1, 7, 8), Cells(2, ""));
    // Shift and hour costs do not reduce the profit: the worked example's 4.5 stays.
    EXPECT_EQ(form.Calc.ProfitPerUnit, 4.5L);
}

TEST_F(RecalculateTest, ZeroLengthBatchPeriodBlinksAndEmptiesLaterResults) {
    WorkedExampleProject();
    form.CB.UserSelect(4);  // "в р. день"
    const Cells profit(9, "");
    Calendar(1, "0");
    EXPECT_TRUE(form.ErrorIndicatorOn());
    EXPECT_TRUE(form.errorBlinkTimer.Enabled());
    EXPECT_FALSE(form.batchLabel.Visible());
    EXPECT_EQ(form.batchLabel.FontColor(), colors::Red);
    EXPECT_TRUE(form.batchLabel.ShowHint);
    EXPECT_EQ(form.batchLabel.Hint(), "Рабочих дней — 0: партия в р. день не может быть пересчитана");
    EXPECT_EQ(Row(form.profitTable, 3, 1, 9), profit);
    form.errorBlinkTimer.Tick();
    EXPECT_TRUE(form.batchLabel.Visible());
    form.errorBlinkTimer.Tick();
    EXPECT_FALSE(form.batchLabel.Visible());
    // The next complete recalculation stops it.
    Calendar(1, "250");
    EXPECT_FALSE(form.ErrorIndicatorOn());
    EXPECT_FALSE(form.errorBlinkTimer.Enabled());
    EXPECT_TRUE(form.batchLabel.Visible());
    EXPECT_EQ(form.batchLabel.FontColor(), colors::WindowText);
    EXPECT_FALSE(form.batchLabel.ShowHint);
}

TEST_F(RecalculateTest, ProfitWithBatchZeroIsAnErrorAndEmptiesThePayback) {
    WorkedExampleProject();
    // A positive net profit per unit with no production: the payback divides by 0.
    form.batchField.SetText("0");
    EXPECT_TRUE(form.ErrorIndicatorOn());
    EXPECT_EQ(Column(form.paybackTable, 1), (Cells{"", "", ""}));
    EXPECT_EQ(form.annualProfitField.Text(), "0");  // written before the division
}

TEST_F(RecalculateTest, AbsurdNumbersGiveTheIndicatorNeverAnException) {
    WorkedExampleProject();
    const std::string absurd = "99999999999999999999";  // beyond the money range
    Page(2);
    struct Case { int col; bool indicator; };
    // Only the cost enters the calculation; a price or quantity beyond the
    // range just leaves the row as typed.
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
        Cost(c.col, 1, absurd);
        EXPECT_EQ(form.SG.Cells(c.col, 1), absurd) << c.col;
        EXPECT_EQ(form.ErrorIndicatorOn(), c.indicator) << c.col;
        Cost(c.col, 1, "");
        Cost(1, 1, "");
        Cost(3, 1, "");
    }
    Cost(3, 1, absurd);
    // The page keeps the typed text through a page switch.
    Page(3);
    Page(2);
    EXPECT_EQ(form.SG.Cells(3, 1), absurd);
    EXPECT_TRUE(form.ErrorIndicatorOn());
    Cost(3, 1, "");
    EXPECT_FALSE(form.ErrorIndicatorOn());
    form.batchField.SetText(absurd);
    EXPECT_TRUE(form.ErrorIndicatorOn());
}

TEST_F(RecalculateTest, LoadingDropsRecalculationAndSilentKeepsUnmodified) {
    form.Loading = true;
    form.priceField.SetText("50");
    EXPECT_EQ(form.Calc.RevenuePerUnit, 0);
    EXPECT_FALSE(form.Modified);
    // The batch period label follows even while loading.
    form.CB.UserSelect(2);
    EXPECT_EQ(form.breakEvenPeriodLabel.Caption(), "в неделю");
    form.Loading = false;
    form.Silent = true;
    form.Recalculate(TReread::Calendar | TReread::Product);
    form.Silent = false;
    EXPECT_EQ(form.Calc.RevenuePerUnit, 50);
    EXPECT_FALSE(form.Modified);
}

TEST_F(RecalculateTest, AuxiliaryProductsRaiseTheRevenue) {
    WorkedExampleProject();
    Edit(product.SG2, 3, 1, "3");
    product.bbAddClick();
    Edit(product.SG2, 3, 2, "4,5");
    EXPECT_EQ(form.Calc.RevenuePerUnit, 17.5L);
    EXPECT_EQ(form.profitTable.Cells(9, 1), "17,5");
}

TEST_F(RecalculateTest, UnforeseenCostsRaiseThePageTotal) {
    WorkedExampleProject();
    Page(3);
    form.unforeseenCheck.SetChecked(true);
    form.unforeseenPercentField.SetText("10");
    EXPECT_EQ(Row(form.pageTotalsTable, 1, 0, 2), (Cells{"3000", "300", "3300"}));
    EXPECT_EQ(costs.SG.Cells(9, 3), "3,3");
    form.unforeseenCheck.SetChecked(false);
    EXPECT_FALSE(form.unforeseenPercentField.Enabled());
    EXPECT_EQ(Row(form.pageTotalsTable, 1, 0, 2), (Cells{"3000", "0", "3000"}));
}

// Every figure the windows show of a calculation.
std::map<std::string, std::string> Figures(const TMainWindow& form, const TCostSummaryWindow& costs,
                                           const TProductWindow& product) {
    std::map<std::string, std::string> out;
    const auto rows = [&](const std::string& name, const TMathSG& grid, int first, int last, int from) {
        for (int r = first; r <= last; ++r) {
            std::string cells;
            for (int c = from; c < grid.ColCount(); ++c) cells += grid.Cells(c, r) + "|";
            out[name + std::to_string(r)] = cells;
        }
    };
    rows("profit", form.profitTable, 1, 3, 1);
    rows("costs", costs.SG, 1, 11, 1);
    rows("product", product.SG, 1, 2, 2);
    rows("payback", form.paybackTable, 0, 2, 1);
    out["break-even"] = form.breakEvenField.Text() + (form.takeBreakEvenButton.Enabled() ? " button" : "");
    out["annual"] = form.annualProfitField.Text();
    out["error"] = form.ErrorIndicatorOn() ? "on" : "off";
    return out;
}

// What opening the window's project afresh shows, as --report does.
std::map<std::string, std::string> FiguresOfAFreshOpen(TMainWindow& form) {
    TempFolder dir{"recalculate"};
    const std::string path = dir / "project.biz";
    const std::vector<std::uint8_t> bytes = WriteProjectImage(form);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    std::ostringstream warnings;
    ConsoleDialogs dialogs(warnings);
    ProgramModels fresh(dialogs);
    fresh.form.FormActivate({path});
    return Figures(fresh.form, fresh.costs, fresh.product);
}

// An aborted recalculation empties every figure it did not get to: the
// window then shows what the same project shows when opened afresh.
TEST_F(RecalculateTest, AnAbortedRecalculationShowsOnlyWhatItComputed) {
    struct Case {
        const char* name;
        std::function<void()> abort;
    };
    const std::vector<Case> cases = {
        {"batch period without length",
         [this] {
             form.CB.UserSelect(4);  // "в р. день"
             Calendar(1, "0");
         }},
        {"revenue beyond money", [this] { form.priceField.SetText("100000000000"); }},
        {"profit without units", [this] { form.batchField.SetText("0"); }},
        {"a cost beyond money",
         [this] {
             Page(2);
             Cost(3, 1, "99999999999999999999");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkedExampleProject();
        Page(0);
        Cost(3, 1, "60000");
        ASSERT_FALSE(form.ErrorIndicatorOn());
        c.abort();
        EXPECT_TRUE(form.ErrorIndicatorOn());
        const auto shown = Figures(form, costs, product);
        EXPECT_EQ(shown, FiguresOfAFreshOpen(form));
        EXPECT_EQ(shown.at("payback0"), "|");
        // Back to the project as it was, for the next case.
        form.CB.UserSelect(1);
        Calendar(1, "250");
        form.priceField.SetText("10");
        form.batchField.SetText("1000");
        Page(2);
        Cost(3, 1, "");
        ASSERT_FALSE(form.ErrorIndicatorOn());
    }
}

// A payback of millions of years is no payback, not an input error: taking
// over the break-even batch leaves a profit of a fraction of a kopeck.
TEST_F(RecalculateTest, APaybackBeyondCountingIsNoPayback) {
    form.CB.UserSelect(1);
    form.batchField.SetText("1000");
    form.priceField.SetText("5");
    Page(0);
    Cost(3, 1, "60000");
    Page(1);
    Cost(3, 1, "2");
    Page(3);
    Cost(3, 1, "2000");
    EXPECT_EQ(Column(form.paybackTable, 1), (Cells{"5", "0", "0"}));
    dialogs.AnswerOkCancel(true);
    form.takeBreakEvenButton.Click();
    EXPECT_EQ(form.batchField.Text(), "666,6667");
    EXPECT_FALSE(form.ErrorIndicatorOn());
    EXPECT_EQ(form.annualProfitField.Text(), "0,0012");
    EXPECT_EQ(Column(form.paybackTable, 1), (Cells{"  —", "  —", "  —"}));
}

// A recalculation after a failed one runs every step, whatever changed: a
// calendar change made while the calculation failed is not lost.
TEST_F(RecalculateTest, TheRecalculationAfterAFailedOneRunsEveryStep) {
    WorkedExampleProject();
    form.CB.UserSelect(4);  // "в р. день"
    // The calendar fails, then a cost is edited.
    Calendar(1, "0");
    ASSERT_TRUE(form.ErrorIndicatorOn());
    Page(3);
    Cost(3, 1, "2500");
    EXPECT_TRUE(form.ErrorIndicatorOn());
    Calendar(1, "250");
    ASSERT_FALSE(form.ErrorIndicatorOn());
    // A page fails, the calendar changes meanwhile, then the page is mended.
    Page(2);
    Cost(3, 1, "99999999999999999999");
    ASSERT_TRUE(form.ErrorIndicatorOn());
    Calendar(1, "0");
    Cost(3, 1, "");
    EXPECT_TRUE(form.ErrorIndicatorOn());
    EXPECT_EQ(Figures(form, costs, product), FiguresOfAFreshOpen(form));
}

// Shifts per day are kept in the file as a whole number: the calculation uses
// exactly that number, so reopening the file shows the same figures, and the
// cell's text is marked as not being it.
TEST_F(RecalculateTest, ShiftsPerDayCountAsTheWholeNumberTheFileKeeps) {
    WorkedExampleProject();
    Page(7);
    Cost(3, 1, "100");  // per shift
    struct Case {
        const char* text;
        const char* annual;
        const char* mark;
    };
    // 250 working days: each shift a day costs 25000 a year.
    const std::vector<Case> cases = {
        {"1", "31500", ""},
        {"1,5", "31500", "Учтено как 1"},
        {"2", "9000", ""},
        {"2,9", "9000", "Учтено как 2"},
        {"258", "9000", "Учтено как 2"},  // one byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Calendar(2, c.text);
        EXPECT_EQ(form.annualProfitField.Text(), c.annual);
        EXPECT_EQ(FiguresOfAFreshOpen(form), Figures(form, costs, product));
        EXPECT_EQ(form.calendarTable.CellMark(1, 2), c.mark);
    }
}

// The tables are written anew in another decimal separator, although no
// figure changed.
TEST_F(RecalculateTest, AnotherDecimalSeparatorRewritesEveryFigure) {
    WorkedExampleProject();
    EXPECT_EQ(form.profitTable.Cells(4, 3), "1035,6164");
    SetDecimalSeparator(".");
    form.Recalculate(TReread::PageSum);
    EXPECT_EQ(form.profitTable.Cells(4, 3), "1035.6164");
    EXPECT_EQ(costs.SG.Cells(9, 11), "5.5");
    EXPECT_EQ(product.SG.Cells(4, 1), "230.137");
    SetDecimalSeparator(",");
}

}  // namespace
TEST_F(RecalculateTest, TheBlinkingBatchLabelNamesWhatStoppedTheCalculation) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* hint;
    };
    const std::vector<Case> cases = {
        {"no working days for a batch per working day",
         [this] { form.CB.UserSelect(4); Calendar(1, "0"); },
         "Рабочих дней — 0: партия в р. день не может быть пересчитана"},
        {"no shifts for a batch per shift",
         [this] { form.CB.UserSelect(5); Calendar(2, "0"); },
         "Смен в рабочий день — 0: партия в смену не может быть пересчитана"},
        {"a price beyond money", [this] { form.priceField.SetText("99999999999999999999"); },
         "Цена за единицу вне допустимого диапазона"},
        {"a year's costs beyond money",
         [this] {
             Page(2);
             AddRows(1);
             Cost(3, 1, "470000000000000");
             Cost(3, 2, "470000000000000");
         },
         "Затраты на странице \"Год\" вне допустимого диапазона"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.MFNew.Click();
        WorkedExampleProject();
        ASSERT_FALSE(form.ErrorIndicatorOn());
        c.spoil();
        EXPECT_TRUE(form.ErrorIndicatorOn());
        EXPECT_EQ(form.batchLabel.Hint(), c.hint);
        EXPECT_TRUE(form.batchLabel.ShowHint);
    }
    // Mended, the label has its general hint again, not shown.
    form.MFNew.Click();
    WorkedExampleProject();
    EXPECT_FALSE(form.ErrorIndicatorOn());
    EXPECT_EQ(form.batchLabel.Hint(), "Ошибка при вводе данных");
    EXPECT_FALSE(form.batchLabel.ShowHint);
}

}  // namespace kalmeto::test
