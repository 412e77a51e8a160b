// The analysis of a project's economics: hand-computed projects with their
// exact figures, and the identities that must hold on any project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "economics/Analysis.h"

namespace kalmeto {
namespace {

// The calendar of 2023 with 250 working days, 1 shift of 8 hours.
EconomicInputs Calendar2023() {
    EconomicInputs in;
    in.DaysPerPeriod = {365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250, 365.0L / 250 / 8};
    return in;
}

Currency Money(const char* text) { return ReadMoney(text); }

// A batch of 1000 a month with the given price and page totals.
EconomicInputs Project(const char* price, Extended perUnit, Extended perMonth, Extended turnover = 0,
                       Extended profit = 0) {
    EconomicInputs in = Calendar2023();
    in.Batch = Money("1000");
    in.BatchPeriod = 1;
    in.Price = Money(price);
    in.PageTotal[1] = perUnit;
    in.PageTotal[3] = perMonth;
    in.PageTotal[9] = turnover;
    in.PageTotal[10] = profit;
    return in;
}

std::string Text(const AnalysisFigure& f) { return FigureText(f); }

class AnalysisTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator("."); }
};

struct HandCase {
    const char* name;
    EconomicInputs in;
    Extended target;
    // Expected texts; "" where the figure does not exist.
    const char* margin;
    const char* fixed;
    const char* units;
    std::optional<std::array<const char*, 3>> safety;
    const char* leverage;
    const char* minimumPrice;
    const char* targetBatch;
    const char* targetPrice;
    const char* chartEnd;
};

TEST_F(AnalysisTest, HandComputedProjects) {
    // Batch 1000 a month: 12000 units and 12 batches a year. The month's
    // costs of 3000 are 36000 a year.
    const HandCase cases[] = {
        // Profit page 10 %: margin 8, fixed 3 per unit, break-even 375; the
        // target of 108000 needs (108000 / 0.9 + 36000) / 96 = 1625 units or
        // a price of (156000 / 12000 + 2) = 15.
        {"profit page", Project("10", 2, 3000, 0, 10), 108000, "8", "36000", "12000",
         std::array<const char*, 3>{"62.5", "625", "75000"}, "1.6", "5", "1625", "15", "2000"},
        // A loss: margin 2 < fixed 3 per unit; break-even 1500 above the batch.
        {"loss", Project("4", 2, 3000), 12000, "2", "36000", "12000",
         std::array<const char*, 3>{"-50", "-500", "-24000"}, "-2", "5", "2000", "6", "3000"},
        // No fixed costs: no break-even point, no margin of safety.
        {"no fixed costs", Project("10", 2, 0), 48000, "8", "0", "12000", std::nullopt, "1", "2", "500", "6",
         "2000"},
        // Price 0: no margin, so no batch reaches a profit; a price can.
        {"price 0", Project("0", 2, 3000), 12000, "-2", "36000", "12000", std::nullopt, "0.4", "5", "", "6",
         "2000"},
        // The turnover page takes the whole revenue: no price helps.
        {"turnover share 100 %", Project("10", 2, 3000, 100), 12000, "-2", "36000", "12000", std::nullopt, "0.4",
         "", "", "", "2000"},
        // The profit page takes the whole profit: no target can be reached.
        {"profit share 100 %", Project("10", 2, 3000, 0, 100), 12000, "8", "36000", "12000",
         std::array<const char*, 3>{"62.5", "625", "75000"}, "1.6", "5", "", "", "2000"},
        // Margin equal to the fixed costs: break-even at the batch, no leverage.
        {"break-even at the batch", Project("5", 2, 3000), 12000, "3", "36000", "12000",
         std::array<const char*, 3>{"0", "0", "0"}, "", "5", "1333.3333", "6", "2000"},
        // A margin of 0.0001: the batch for a large target lies beyond money.
        {"beyond money", Project("2.0001", 2, 3000), 1e14L, "0.0001", "36000", "12000",
         std::array<const char*, 3>{"-2999900", "-29999000", "-720011998.8"}, "0", "5",
         "", "8333333338.3333", "60000000"},
    };
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EconomicAnalysis a = Analyze(c.in, c.target);
        ASSERT_TRUE(a.Available);
        EXPECT_EQ(Text(a.Margin), c.margin);
        EXPECT_EQ(Text(a.FixedCosts), c.fixed);
        EXPECT_EQ(Text(a.Units), c.units);
        ASSERT_EQ(a.MarginOfSafety.has_value(), c.safety.has_value());
        if (c.safety) {
            EXPECT_EQ(Text(a.MarginOfSafety->Percent), (*c.safety)[0]);
            EXPECT_EQ(Text(a.MarginOfSafety->Units), (*c.safety)[1]);
            EXPECT_EQ(Text(a.MarginOfSafety->RevenuePerYear), (*c.safety)[2]);
        }
        EXPECT_EQ(Text(a.OperatingLeverage), c.leverage);
        EXPECT_EQ(Text(a.MinimumPrice), c.minimumPrice);
        EXPECT_EQ(Text(a.TargetBatch), c.targetBatch);
        EXPECT_EQ(Text(a.TargetPrice), c.targetPrice);
        EXPECT_EQ(FigureText(MoneyFigure(a.ChartEnd)), c.chartEnd);
        EXPECT_EQ(a.Chart.size(), 21u);
        EXPECT_EQ(a.Sensitivity.size(), 20u);
    }
}

// A target figure taken over into the project is held to 1/10000; the
// analysis of the project then gives back its own batch and price, not the
// figure that would make up for that rounding.
TEST_F(AnalysisTest, ATakenOverTargetGivesBackTheProjectsOwnFigures) {
    struct Case {
        const char* name;
        EconomicInputs in;
        Extended target;
        bool takePrice;  // else the batch
        const char* taken;
        const char* batch;
        const char* price;
    };
    EconomicInputs small = Project("10", 2, 1);
    small.Batch = Money("1");
    const Case cases[] = {
        // 50000 + 36000 a year from 12000 units: a price of 86000 / 12000 + 2
        // = 9.16666..., held as 9.1667; there the batch for the target would
        // be 86000 / (7.1667 * 12) = 999.99535.
        {"price", Project("10", 2, 3000), 50000, true, "9.1667", "1000", "9.1667"},
        // A batch of 1 a month, margin 8, fixed 12 a year: the target of 20
        // needs 32 / 96 = 0.33333 a month, held as 0.3333; at 3.9996 units a
        // year the price for the target would be 32 / 3.9996 + 2 = 10.0008.
        {"batch", small, 20, false, "0.3333", "0.3333", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EconomicAnalysis before = Analyze(c.in, c.target);
        const AnalysisFigure& figure = c.takePrice ? before.TargetPrice : before.TargetBatch;
        ASSERT_EQ(Text(figure), c.taken);
        EconomicInputs taken = c.in;
        (c.takePrice ? taken.Price : taken.Batch) = Money(c.taken);
        const EconomicAnalysis after = Analyze(taken, c.target);
        EXPECT_EQ(Text(after.TargetBatch), c.batch);
        EXPECT_EQ(Text(after.TargetPrice), c.price);
    }
}

TEST_F(AnalysisTest, WhyAFigureIsMissing) {
    const EconomicAnalysis price0 = Analyze(Project("0", 2, 3000), 12000);
    EXPECT_EQ(price0.TargetBatch.Gap, AnalysisGap::NoMargin);
    const EconomicAnalysis turnover = Analyze(Project("10", 2, 3000, 100), 12000);
    EXPECT_EQ(turnover.MinimumPrice.Gap, AnalysisGap::TurnoverShare);
    EXPECT_EQ(turnover.TargetPrice.Gap, AnalysisGap::TurnoverShare);
    const EconomicAnalysis profit = Analyze(Project("10", 2, 3000, 0, 100), 12000);
    EXPECT_EQ(profit.TargetBatch.Gap, AnalysisGap::ProfitShare);
    EXPECT_EQ(profit.TargetPrice.Gap, AnalysisGap::ProfitShare);
    EXPECT_EQ(Analyze(Project("5", 2, 3000)).OperatingLeverage.Gap, AnalysisGap::NoProfitChange);
    EXPECT_EQ(Analyze(Project("2.0001", 2, 3000), 1e14L).TargetBatch.Gap, AnalysisGap::BeyondMoney);
    // Without a target nothing of it is there.
    const EconomicAnalysis none = Analyze(Project("10", 2, 3000));
    EXPECT_FALSE(none.TargetProfit);
    EXPECT_EQ(Text(none.TargetBatch), "");
}

TEST_F(AnalysisTest, TheChartOfTheWorkedExample) {
    const EconomicAnalysis a = Analyze(Project("10", 2, 3000, 0, 10));
    ASSERT_TRUE(a.BreakEven);
    EXPECT_EQ(FigureText(MoneyFigure(*a.BreakEven)), "375");
    // Points every 100 units up to 2000. At the batch: revenue 120000, costs
    // 36000 + 2 * 12000 + 10 % of (96000 - 36000) = 66000, profit 54000.
    const ChartPoint& at = a.Chart[10];
    EXPECT_EQ(FigureText(MoneyFigure(at.Batch)), "1000");
    EXPECT_EQ(FigureText(MoneyFigure(at.Revenue)), "120000");
    EXPECT_EQ(FigureText(MoneyFigure(at.TotalCosts)), "66000");
    EXPECT_EQ(FigureText(MoneyFigure(at.FixedCosts)), "36000");
    EXPECT_EQ(FigureText(MoneyFigure(at.Profit)), "54000");
    // Below the break-even point the profit page takes nothing: at 300 the
    // costs are 36000 + 2 * 3600 = 43200 against a revenue of 36000.
    EXPECT_EQ(FigureText(MoneyFigure(a.Chart[3].TotalCosts)), "43200");
    EXPECT_EQ(FigureText(MoneyFigure(a.Chart[3].Profit)), "-7200");
    EXPECT_EQ(FigureText(MoneyFigure(a.Chart[0].Profit)), "-36000");
}

// The chart as both the window and the printed report draw it: the grid with
// the batch (here a grid point too) and the break-even point joined in order,
// the marks on the revenue and the profit.
TEST_F(AnalysisTest, TheChartsPointsAndMarksOfTheWorkedExample) {
    const EconomicAnalysis a = Analyze(Project("10", 2, 3000, 0, 10));
    const BreakEvenChartPoints chart = BreakEvenPoints(a);
    ASSERT_EQ(chart.Line.size(), 23u);
    EXPECT_TRUE(std::is_sorted(chart.Line.begin(), chart.Line.end(),
                               [](const ChartPoint& x, const ChartPoint& y) { return x.Batch < y.Batch; }));
    EXPECT_EQ(FigureText(MoneyFigure(chart.Line[4].Batch)), "375");
    EXPECT_EQ(FigureText(MoneyFigure(chart.Line[11].Batch)), "1000");
    EXPECT_EQ(FigureText(MoneyFigure(chart.Line[12].Batch)), "1000");
    ASSERT_TRUE(chart.BreakEven);
    EXPECT_EQ(FigureText(MoneyFigure(chart.BreakEven->Revenue)), "45000");
    EXPECT_EQ(FigureText(MoneyFigure(chart.BreakEven->Profit)), "0");
    EXPECT_EQ(FigureText(MoneyFigure(chart.Batch.Profit)), "54000");
    // Without fixed costs there is no break-even point to mark or join.
    const BreakEvenChartPoints free = BreakEvenPoints(Analyze(Project("10", 2, 0)));
    EXPECT_FALSE(free.BreakEven);
    EXPECT_EQ(free.Line.size(), 22u);
}

// The tornado of the worked example with 60000 invested, from a net profit
// of 54000 a year: price ±10 % moves it by 12000 * 1 * 0.9, the batch by
// 1200 * 8 * 0.9, the fixed costs by 3600 * 0.9, the unit costs by
// 12000 * 0.2 * 0.9; the investments not at all (last, though of no swing).
TEST_F(AnalysisTest, TheTornadoOfTheWorkedExample) {
    EconomicInputs in = Project("10", 2, 3000, 0, 10);
    in.PageTotal[0] = 60000;
    const std::vector<TornadoSwing> swings = TornadoSwings(Analyze(in));
    struct Bar {
        SensitivityFactor factor;
        const char* minus;
        const char* plus;
        const char* plusProfit;
    };
    const Bar bars[] = {
        {SensitivityFactor::Price, "-10800", "10800", "64800"},
        {SensitivityFactor::Batch, "-8640", "8640", "62640"},
        {SensitivityFactor::FixedCosts, "3240", "-3240", "50760"},
        {SensitivityFactor::UnitCosts, "2160", "-2160", "51840"},
        {SensitivityFactor::Investments, "0", "0", "54000"},
    };
    ASSERT_EQ(swings.size(), std::size(bars));
    for (std::size_t i = 0; i < swings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(swings[i].Factor, bars[i].factor);
        ASSERT_TRUE(swings[i].Minus && swings[i].Plus && swings[i].PlusProfit);
        EXPECT_EQ(FigureText(MoneyFigure(*swings[i].Minus)), bars[i].minus);
        EXPECT_EQ(FigureText(MoneyFigure(*swings[i].Plus)), bars[i].plus);
        EXPECT_EQ(FigureText(MoneyFigure(*swings[i].PlusProfit)), bars[i].plusProfit);
    }
}

TEST_F(AnalysisTest, SensitivityOfTheWorkedExample) {
    EconomicInputs in = Project("10", 2, 3000, 0, 10);
    in.PageTotal[0] = 60000;
    const EconomicAnalysis a = Analyze(in);
    ASSERT_EQ(a.Sensitivity.size(), 20u);
    struct Row {
        int index;
        SensitivityFactor factor;
        int change;
        bool hasProfit;
        const char* profit;
        const char* breakEven;
    };
    // Price +10 %: margin 9, profit 6 before the profit page, 5.4 after;
    // -20 %: margin 6, profit 3, 2.7 after. Batch -20 %: 9600 units, fixed
    // 3.75 per unit, profit 4.25 * 0.9. Per-unit costs +20 %: margin 7.6;
    // fixed costs -20 %: 2.4 per unit.
    // Investments change only the payback.
    const Row rows[] = {
        {2, SensitivityFactor::Price, 10, true, "64800", "333.3333"},
        {0, SensitivityFactor::Price, -20, true, "32400", "500"},
        {4, SensitivityFactor::Batch, -20, true, "36720", "375"},
        {11, SensitivityFactor::UnitCosts, 20, true, "49680", "394.7368"},
        {12, SensitivityFactor::FixedCosts, -20, true, "60480", "300"},
        {19, SensitivityFactor::Investments, 20, true, "54000", "375"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const SensitivityRow& s = a.Sensitivity[static_cast<std::size_t>(r.index)];
        EXPECT_EQ(s.Factor, r.factor);
        EXPECT_EQ(s.ChangePercent, r.change);
        EXPECT_FALSE(s.CalculationError);
        EXPECT_EQ(s.HasAnnualProfit, r.hasProfit);
        EXPECT_EQ(FormatMoney(s.AnnualProfit), r.profit);
        EXPECT_EQ(FormatMoney(s.BreakEven), r.breakEven);
    }
    // The payback of 60000 out of 54000 a year: 405 whole days, 1 year 1 month
    // and 9.56 days; with 72000 of investments 486.67 days.
    const SensitivityRow& more = a.Sensitivity[19];
    ASSERT_TRUE(more.HasPayback);
    EXPECT_EQ(more.PaybackYears, 1);
    EXPECT_EQ(more.PaybackMonths, 3);
    EXPECT_EQ(FormatMoney(more.PaybackDays), "28.6667");
    // Price -60 % leaves 4 - 2 - 3 = -1: a loss shows no profit and no payback.
    const EconomicPicture loss = Evaluate(ChangedInputs(in, SensitivityFactor::Price, -60));
    EXPECT_FALSE(loss.HasAnnualProfit);
    EXPECT_FALSE(loss.HasPayback);
}

TEST_F(AnalysisTest, ARowWhoseEvaluationFailsIsMarked) {
    // Fixed costs near the money limit: 20 % more lie beyond it.
    EconomicInputs in = Project("1000000", 0, 0);
    in.PageTotal[2] = 800000000000000.0L;
    const EconomicAnalysis a = Analyze(in);
    ASSERT_TRUE(a.Available);
    for (const SensitivityRow& s : a.Sensitivity) {
        const bool beyond = s.Factor == SensitivityFactor::FixedCosts && s.ChangePercent == 20;
        EXPECT_EQ(s.CalculationError, beyond) << FactorKey(s.Factor) << s.ChangePercent;
    }
}

TEST_F(AnalysisTest, NothingWithoutABatchOrAfterAnError) {
    // A loss with a batch of 0 is calculated (a profit would have nothing
    // to pay the investments back from: a calculation error).
    EconomicInputs zero = Project("1", 2, 3000);
    zero.Batch = Money("0");
    EXPECT_FALSE(Analyze(zero).Available);
    EXPECT_FALSE(Analyze(zero).CalculationError);
    EconomicInputs negative = zero;
    negative.Batch = Money("-5");
    EXPECT_FALSE(Analyze(negative).Available);
    EXPECT_FALSE(Analyze(negative).CalculationError);
    // The batch per working day with no working days.
    EconomicInputs noDays = Project("10", 2, 3000);
    noDays.DaysPerPeriod[4] = 0;
    noDays.BatchPeriod = 4;
    const EconomicAnalysis failed = Analyze(noDays, 1000);
    EXPECT_FALSE(failed.Available);
    EXPECT_TRUE(failed.CalculationError);
    EXPECT_TRUE(failed.Sensitivity.empty());
    EXPECT_TRUE(failed.Chart.empty());
}

// ---- identities on generated projects ------------------------------------------

EconomicInputs Generated(std::mt19937& rng) {
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto money = [&](int maxWhole, int decimals) {
        std::string s = std::to_string(uniform(0, maxWhole));
        if (decimals > 0) {
            s += ".";
            for (int i = 0; i < decimals; ++i) s += static_cast<char>('0' + uniform(0, 9));
        }
        return ReadMoney(s);
    };
    EconomicInputs in;
    const Extended year = uniform(0, 1) ? 365 : 366;
    const Extended days = uniform(1, 365), shifts = uniform(1, 3), hours = uniform(1, 12);
    in.DaysPerPeriod = {year, year / 12, 7, 1, year / days, year / days / shifts, year / days / shifts / hours};
    in.BatchPeriod = uniform(0, 6);
    in.Batch = money(5000, uniform(0, 4));
    if (in.Batch.Units() == 0) in.Batch = Currency::FromUnits(1);
    in.Price = money(500, uniform(0, 2));
    in.AuxPerUnit = uniform(0, 3) == 0 ? money(50, 2).ToExtended() : 0;
    for (int p = 0; p <= 8; ++p)
        if (uniform(0, 2) != 0) in.PageTotal[static_cast<std::size_t>(p)] = money(p <= 1 ? 100 : 20000, 2).ToExtended();
    in.PageTotal[9] = uniform(0, 1) ? money(30, 1).ToExtended() : 0;
    in.PageTotal[10] = uniform(0, 1) ? money(60, 1).ToExtended() : 0;
    return in;
}

TEST_F(AnalysisTest, IdentitiesOnGeneratedProjects) {
    std::mt19937 rng(20261222);
    int withBreakEven = 0, withTargets = 0;
    for (int n = 0; n < 400; ++n) {
        const EconomicInputs in = Generated(rng);
        SCOPED_TRACE(n);
        const EconomicPicture project = Evaluate(in);
        if (project.Failed()) continue;
        const Extended target = 1000 + n * 37.5L;
        const EconomicAnalysis a = Analyze(in, target);
        ASSERT_TRUE(a.Available);

        // The chart's profit at the break-even point is 0 within money rounding,
        // and at the batch it is the project's net profit per year.
        if (a.BreakEven) {
            ++withBreakEven;
            EXPECT_EQ(FigureText(MoneyFigure(ChartAt(a, *a.BreakEven).Profit)), "0");
        }
        const Int64 atBatch = RoundMoney(ChartAt(a, a.Batch).Profit).Units();
        EXPECT_LE(std::llabs(atBatch - RoundMoney(project.NetProfitPerUnit * project.UnitsPerPeriod[1]).Units()), 1);

        // Evaluate at the target batch gives the target profit; the batch is
        // taken as money, so the profit may differ by what 1/20000 of a unit
        // brings.
        if (a.TargetBatch.Exists()) {
            ++withTargets;
            EconomicInputs at = in;
            at.Batch = RoundMoney(a.TargetBatch.Value);
            const EconomicPicture p = Evaluate(at);
            ASSERT_FALSE(p.Failed()) << static_cast<int>(p.Error) << " batch " << FormatMoney(at.Batch);
            const Extended slack = (1 - a.ProfitShare) * a.MarginPerUnit * a.BatchesPerYear * 0.00005L + 0.0001L;
            EXPECT_NEAR(static_cast<double>(p.NetProfitPerUnit * p.UnitsPerPeriod[1]), static_cast<double>(target),
                        static_cast<double>(slack));
        }
        // At the target price (unrounded) the net profit is the target, and at
        // the minimum price it is 0, both within money rounding.
        auto atPrice = [&](Extended price) {
            EconomicInputs changed = in;
            changed.Price = Currency();
            changed.AuxPerUnit = price + in.AuxPerUnit;
            // A net profit of almost 0 would take longer than any count of
            // days to pay investments back.
            changed.PageTotal[0] = 0;
            const EconomicPicture p = Evaluate(changed);
            EXPECT_FALSE(p.Failed());
            return p.NetProfitPerUnit * p.UnitsPerPeriod[1];
        };
        if (a.TargetPrice.Exists()) {
            EXPECT_EQ(RoundMoney(atPrice(a.TargetPrice.Value)), RoundMoney(target));
        }
        if (a.MinimumPrice.Exists()) {
            EXPECT_EQ(FigureText(MoneyFigure(atPrice(a.MinimumPrice.Value))), "0");
        }

        // A factor changed by 0 % is the project itself.
        for (SensitivityFactor f : kSensitivityFactors) {
            const EconomicPicture same = Evaluate(ChangedInputs(in, f, 0));
            EXPECT_EQ(same.NetProfitPerUnit, project.NetProfitPerUnit) << FactorKey(f);
            EXPECT_EQ(same.HasBreakEven, project.HasBreakEven);
            EXPECT_EQ(same.BreakEvenBatch, project.BreakEvenBatch);
            EXPECT_EQ(same.HasPayback, project.HasPayback);
            EXPECT_EQ(same.PaybackCalendarDays, project.PaybackCalendarDays);
        }
        // The 21 chart points run from 0 to Q evenly.
        ASSERT_EQ(a.Chart.size(), 21u);
        EXPECT_EQ(a.Chart.front().Batch, 0);
        EXPECT_EQ(RoundMoney(a.Chart.back().Batch), RoundMoney(a.ChartEnd));
        EXPECT_EQ(RoundMoney(a.Chart[10].Batch), RoundMoney(a.ChartEnd / 2));
    }
    // The generator reaches the cases the identities are about.
    EXPECT_GT(withBreakEven, 50);
    EXPECT_GT(withTargets, 50);
}

}  // namespace
}  // namespace kalmeto
