// The economics engine: inputs in, exact figures out, one row per rule. The
// figures are worked out by hand from a small project: year of 365 days,
// 250 working days, 1 shift of 8 hours, 1000 units a month (12000 a year,
// 48 a working day, 6 an hour), price 10, no costs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "economics/Economics.h"

namespace kalmeto {
namespace {

EconomicInputs Base() {
    EconomicInputs in;
    in.DaysPerPeriod = PeriodLengths(365, 250, 1, 8);
    in.Batch = ReadMoney("1000");
    in.BatchPeriod = 1;
    in.Price = ReadMoney("10");
    return in;
}

std::string Text(const MoneyCell& cell) { return cell.Shown ? FormatMoney(cell.Value) : std::string(); }

// The nine cells of a row joined by "|".
std::string RowText(const PeriodRow& row) {
    std::string text;
    for (int i = 0; i < 9; ++i) text += (i ? "|" : "") + Text(row.Cells[static_cast<std::size_t>(i)]);
    return text;
}

std::string Payback(const EconomicPicture& e) {
    if (!e.HasPayback) return "—";
    return FormatWholeNumber(e.PaybackYears) + " " + FormatWholeNumber(e.PaybackMonths) + " " +
           FormatMoney(e.PaybackDaysShown);
}

struct Rule {
    const char* name;
    std::function<void(EconomicInputs&)> change;
    EconomicStep error;
    const char* net;        // net profit per unit as money ("" unchecked)
    const char* annual;     // annual profit, "нет" without a profit
    const char* breakEven;  // "" without a break-even point
    const char* payback;    // years months days, "—" without a payback
    int page;               // a cost row to check (0: none) ...
    const char* yearAndUnit;  // ... its year and unit cells
};

class EconomicsTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator(","); }
};

TEST_F(EconomicsTest, EveryRuleGivesItsFigures) {
    using S = EconomicStep;
    const auto page = [](int p, Extended total) { return [=](EconomicInputs& in) { in.PageTotal[p] = total; }; };
    const std::vector<Rule> rules = {
        {"no costs", [](EconomicInputs&) {}, S::None, "10", "120000", "", "0 0 0", 0, ""},
        {"per unit", page(1, 2), S::None, "8", "96000", "", "0 0 0", 1, "24000|2"},
        {"per year", page(2, 12000), S::None, "9", "108000", "100", "0 0 0", 2, "12000|1"},
        {"per month", page(3, 3000), S::None, "7", "84000", "300", "0 0 0", 3, "36000|3"},
        {"per week", page(4, 700), S::None, "6,9583", "83500", "304,1667", "0 0 0", 4, "36500|3,0417"},
        {"per calendar day", page(5, 10), S::None, "9,6958", "116350", "30,4167", "0 0 0", 5, "3650|0,3042"},
        {"per working day", page(6, 100), S::None, "7,9167", "95000", "208,3333", "0 0 0", 6, "25000|2,0833"},
        {"per shift, two shifts",
         [](EconomicInputs& in) {
             in.DaysPerPeriod = PeriodLengths(365, 250, 2, 8);
             in.PageTotal[7] = 50;
         },
         S::None, "7,9167", "95000", "208,3333", "0 0 0", 7, "25000|2,0833"},
        {"per working hour", page(8, 10), S::None, "8,3333", "100000", "166,6667", "0 0 0", 8, "20000|1,6667"},
        {"percent of turnover", page(9, 10), S::None, "9", "108000", "", "0 0 0", 9, "12000|1"},
        // Of the revenue, not of what the per-unit costs leave.
        {"percent of turnover after per-unit costs",
         [](EconomicInputs& in) {
             in.PageTotal[1] = 2;
             in.PageTotal[9] = 10;
         },
         S::None, "7", "84000", "", "0 0 0", 9, "12000|1"},
        {"percent of profit", page(10, 10), S::None, "9", "108000", "", "0 0 0", 10, "12000|1"},
        // The break-even point is taken before the profit page.
        {"percent of profit after fixed costs",
         [](EconomicInputs& in) {
             in.PageTotal[3] = 3000;
             in.PageTotal[10] = 10;
         },
         S::None, "6,3", "75600", "300", "0 0 0", 10, "8400|0,7"},
        {"percent of profit on a loss",
         [](EconomicInputs& in) {
             in.PageTotal[1] = 12;
             in.PageTotal[10] = 10;
         },
         S::None, "-2", "нет", "", "—", 10, "0|0"},
        {"unforeseen costs on",
         [](EconomicInputs& in) { in.PageTotal[1] = 2 * UnforeseenMultiplier(ReadMoney("50"), true); }, S::None, "7",
         "84000", "", "0 0 0", 1, "36000|3"},
        {"unforeseen costs off",
         [](EconomicInputs& in) { in.PageTotal[1] = 2 * UnforeseenMultiplier(ReadMoney("50"), false); }, S::None,
         "8", "96000", "", "0 0 0", 1, "24000|2"},
        // 60000 out of 10 * 12000 / 365 a day: 182.5 days, months of 31 days.
        {"investments", page(0, 60000), S::None, "10", "120000", "", "0 5 27,5", 0, ""},
        {"investments over a year", page(0, 400000), S::None, "10", "120000", "", "3 3 28,6667", 0, ""},
        {"negative investments", page(0, -500), S::None, "10", "120000", "", "—", 0, ""},
        // 1.2 a year against 900 billion: beyond any count of days.
        {"payback beyond counting",
         [](EconomicInputs& in) {
             in.PageTotal[0] = 9e14L;
             in.PageTotal[1] = 9.9999L;
         },
         S::None, "0,0001", "1,2", "", "—", 0, ""},
        // A period the calendar does not have bears nothing.
        {"no working days",
         [](EconomicInputs& in) {
             in.DaysPerPeriod = PeriodLengths(365, 0, 1, 8);
             in.PageTotal[6] = 100;
         },
         S::None, "10", "120000", "", "0 0 0", 6, "|"},
        {"no working days, batch per working day",
         [](EconomicInputs& in) {
             in.DaysPerPeriod = PeriodLengths(365, 0, 1, 8);
             in.BatchPeriod = 4;
         },
         S::UnitsPerDay, "", "", "", "", 0, ""},
        {"no shifts", [](EconomicInputs& in) {
             in.DaysPerPeriod = PeriodLengths(365, 250, 0, 8);
             in.PageTotal[7] = 50;
         },
         S::None, "10", "120000", "", "0 0 0", 7, "|"},
        {"no hours", [](EconomicInputs& in) {
             in.DaysPerPeriod = PeriodLengths(365, 250, 1, 0);
             in.PageTotal[8] = 10;
         },
         S::None, "10", "120000", "", "0 0 0", 8, "|"},
        {"price 0", [](EconomicInputs& in) { in.Price = Currency(); }, S::None, "0", "нет", "", "—", 1, "|"},
        {"auxiliary products", [](EconomicInputs& in) {
             in.Price = Currency();
             in.AuxPerUnit = 2.5L;
         },
         S::None, "2,5", "30000", "", "0 0 0", 0, ""},
        // A profit without units: nothing to pay the investments back from.
        {"batch 0", [](EconomicInputs& in) { in.Batch = Currency(); }, S::Payback, "10", "0", "", "", 0, ""},
        {"revenue beyond money", [](EconomicInputs& in) { in.Price = ReadMoney("1000000000000"); },
         S::ProductRows, "", "", "", "", 0, ""},
        {"batch beyond money", [](EconomicInputs& in) { in.BatchBeyondMoney = true; }, S::Batch, "", "", "", "", 0,
         ""},
        {"price beyond money", [](EconomicInputs& in) { in.PriceBeyondMoney = true; }, S::Revenue, "", "", "", "", 0,
         ""},
        {"page beyond money", page(2, 1e15L), S::PageTotals, "", "", "", "", 0, ""},
        {"page figures beyond money", [](EconomicInputs& in) { in.PageBeyondMoney[5] = true; }, S::PageTotals, "",
         "", "", "", 0, ""},
        {"no batch period", [](EconomicInputs& in) { in.BatchPeriod = 7; }, S::BatchPeriod, "", "", "", "", 0, ""},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        EconomicInputs in = Base();
        rule.change(in);
        const EconomicPicture e = Evaluate(in);
        EXPECT_EQ(e.Error, rule.error);
        if (*rule.net) { EXPECT_EQ(FormatMoney(RoundMoney(e.NetProfitPerUnit)), rule.net); }
        if (e.Passed(S::AnnualProfit)) {
            EXPECT_EQ(e.HasAnnualProfit ? FormatMoney(e.AnnualProfitShown) : "нет", rule.annual);
        }
        if (e.Passed(S::BreakEven)) {
            EXPECT_EQ(e.HasBreakEven ? FormatMoney(e.BreakEvenShown) : "", rule.breakEven);
        }
        if (e.Passed(S::Payback)) { EXPECT_EQ(Payback(e), rule.payback); }
        if (rule.page) {
            const PeriodRow& row = e.CostRows[static_cast<std::size_t>(rule.page)];
            EXPECT_EQ(Text(row.Cells[1]) + "|" + Text(row.Cells[8]), rule.yearAndUnit);
        }
    }
}

// The rows as the tables show them, for the small project with every kind of
// cost once.
TEST_F(EconomicsTest, RowsShowSharesAndEveryPeriod) {
    EconomicInputs in = Base();
    in.PageTotal[1] = 2;
    in.PageTotal[3] = 3000;
    in.PageTotal[10] = 10;
    const EconomicPicture e = Evaluate(in);
    ASSERT_FALSE(e.Failed());
    // Per week 12000 * 7 / 365 units, per calendar day 12000 / 365.
    EXPECT_EQ(RowText(e.Units), "|12000|1000|230,137|32,8767|48|48|6|1");
    EXPECT_EQ(RowText(e.Revenue), "|120000|10000|2301,3699|328,7671|480|480|60|10");
    EXPECT_EQ(RowText(e.RevenueRow), "100|120000|10000|2301,3699|328,7671|480|480|60|10");
    EXPECT_EQ(RowText(e.CostRows[3]), "30|36000|3000|690,411|98,6301|144|144|18|3");
    EXPECT_EQ(RowText(e.TotalCostRow), "55|66000|5500|1265,7534|180,8219|264|264|33|5,5");
    EXPECT_EQ(RowText(e.NetProfitRow), "45|54000|4500|1035,6164|147,9452|216|216|27|4,5");
    EXPECT_EQ(e.Margin, 8);
    EXPECT_EQ(FormatMoney(RoundMoney(e.ProfitAfterFixed)), "5");
    EXPECT_EQ(FormatMoney(RoundMoney(e.TotalCostPerUnit)), "5,5");
    EXPECT_EQ(FormatMoney(e.BreakEvenShown), "375");
    EXPECT_EQ(e.PageCounted, (std::array<bool, kEconomicPages>{false, true, true, true, true, true, true, true, true,
                                                                true, true}));

    // Without revenue no share and no amount can be shown, the units still can.
    in.Price = Currency();
    const EconomicPicture none = Evaluate(in);
    EXPECT_EQ(RowText(none.Units), "|12000|1000|230,137|32,8767|48|48|6|1");
    for (const PeriodRow* row : {&none.RevenueRow, &none.CostRows[1], &none.TotalCostRow, &none.NetProfitRow})
        EXPECT_EQ(RowText(*row), "||||||||");
}

// An aborted calculation keeps what it computed before the error and names
// the step; a row it broke off in shows how far it got.
TEST_F(EconomicsTest, AnAbortedCalculationKeepsWhatItReached) {
    EconomicInputs in = Base();
    // The yearly revenue is beyond money, the monthly one is not.
    in.Price = ReadMoney("100000000000");
    const EconomicPicture e = Evaluate(in);
    EXPECT_EQ(e.Error, EconomicStep::ProductRows);
    EXPECT_TRUE(e.Passed(EconomicStep::Revenue));
    EXPECT_FALSE(e.Passed(EconomicStep::ProductRows));
    EXPECT_EQ(e.RevenuePerUnit, 100000000000.0L);
    EXPECT_TRUE(e.Units.Complete());
    EXPECT_EQ(e.Revenue.Reached, 1);  // broke off at the year
    EXPECT_EQ(e.RevenueRow.Reached, 0);
    EXPECT_EQ(e.NetProfitRow.Reached, 0);
    EXPECT_FALSE(e.HasAnnualProfit);

    EconomicInputs noDays = Base();
    noDays.DaysPerPeriod = PeriodLengths(365, 0, 1, 8);
    noDays.BatchPeriod = 4;
    const EconomicPicture d = Evaluate(noDays);
    EXPECT_EQ(d.Error, EconomicStep::UnitsPerDay);
    EXPECT_EQ(d.Units.Reached, 0);
}

TEST_F(EconomicsTest, CalendarLengths) {
    // 2023 with 250 working days, 2 shifts of 8 hours.
    const auto lengths = PeriodLengths(365, 250, 2, 8);
    EXPECT_EQ(lengths, (std::array<Extended, 7>{365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250 / 2,
                                                365.0L / 250 / 2 / 8}));
    EXPECT_EQ(PeriodLengths(366, 0, 2, 8), (std::array<Extended, 7>{366, 30.5L, 7, 1, 0, 0, 0}));
    EXPECT_EQ(PeriodLengths(365, 250, 0, 8)[5], 0);
    EXPECT_EQ(PeriodLengths(365, 250, 1, 0)[6], 0);
    EXPECT_EQ(PeriodLengths(365, -5, 1, 1)[4], -73);
}

}  // namespace
}  // namespace kalmeto
