// Scenarios, critical values and the risk simulation: the figures of a
// scenario are those of the changed project, a critical value brings its
// figure to 0, and the simulation is the deterministic figure where nothing
// varies, the closed form of a triangular case within its sampling error,
// and the same for a seed whatever the number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "economics/Scenarios.h"
#include "HandProjects.h"

namespace kalmeto {
namespace {

Currency P(Extended percent) { return RoundMoney(percent); }

EconomicInputs Project(Extended q, Extended price, Extended perUnit, Extended perYear, Extended investments) {
    return test::YearlyProject(q, price, perUnit, perYear, investments);
}

// 1000 units at 10, 4 a unit and 2000 a year: 4000 a year on 5000 invested.
EconomicInputs Standard() { return Project(1000, 10, 4, 2000, 5000); }

PlanSettings Years(int n, Extended discount) {
    PlanSettings s = WithHorizon(PlanSettings(), n);
    s.DiscountRate = P(discount);
    return s;
}

// Thirty years by months with a ramp-up, growth of every kind, seasons,
// investments over three years and a residual value.
PlanSettings Busy() {
    PlanSettings s = WithHorizon(PlanSettings(), 30);
    s.Step = PlanStep::Month;
    s.DiscountRate = P(12.5L);
    s.Volume[0] = P(40);
    s.Volume[1] = P(80);
    for (auto& g : s.PriceGrowth) g = P(4);
    for (auto& g : s.UnitCostGrowth) g = P(5);
    for (auto& g : s.FixedCostGrowth) g = P(3);
    for (int m = 0; m < 12; ++m) s.Seasonality[static_cast<std::size_t>(m)] = P(m % 2 ? 120 : 80);
    s.Schedule[0] = P(40);
    s.Schedule[1] = P(30);
    s.Schedule[2] = P(30);
    s.ResidualPercent = P(10);
    return s;
}

// A project with every page that matters to the plan, per month.
EconomicInputs Bakery() {
    EconomicInputs in;
    in.DaysPerPeriod = {365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250 / 2, 365.0L / 250 / 2 / 8};
    in.Batch = ReadMoney("1000");
    in.BatchPeriod = 1;
    in.Price = ReadMoney("250");
    in.AuxPerUnit = 12.5L;
    in.PageTotal = {600000, 40, 120000, 30000, 2000, 300, 500, 400, 50, 5, 20};
    return in;
}

Scenario Named(const char* name, std::array<Extended, 5> changes) {
    Scenario s;
    s.Name = name;
    for (std::size_t f = 0; f < 5; ++f) s.Changes[f] = P(changes[f]);
    return s;
}

std::string Text(const PlanFigure& f) { return PlanFigureText(f); }

class ScenariosTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator("."); }
};

// Each scenario against the project written with its changes by hand.
TEST_F(ScenariosTest, FiguresAreThoseOfTheChangedProject) {
    struct Case {
        const char* name;
        std::array<Extended, 5> changes;  // price, batch, unit costs, fixed costs, investments
        EconomicInputs changed;
        const char* annual;  // worked out by hand
    };
    const Case cases[] = {
        {"nothing changed", {0, 0, 0, 0, 0}, Standard(), "4000"},
        {"price", {-10, 0, 0, 0, 0}, Project(1000, 9, 4, 2000, 5000), "3000"},
        {"batch", {0, 20, 0, 0, 0}, Project(1200, 10, 4, 2000, 5000), "5200"},
        {"unit costs", {0, 0, 50, 0, 0}, Project(1000, 10, 6, 2000, 5000), "2000"},
        {"fixed costs", {0, 0, 0, -25, 0}, Project(1000, 10, 4, 1500, 5000), "4500"},
        {"investments", {0, 0, 0, 0, 100}, Project(1000, 10, 4, 2000, 10000), "4000"},
        // 1200 × (9 − 4.2) − 1500
        {"all at once", {-10, 20, 5, -25, 10}, Project(1200, 9, 4.2L, 1500, 5500), "4260"},
        // 1000 × (5 − 4) − 2000: a loss, with no payback and no break-even text lost
        {"a loss", {-50, 0, 0, 0, 0}, Project(1000, 5, 4, 2000, 5000), "-1000"},
    };
    const PlanSettings plan = Years(3, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScenarioFigures f = EvaluateScenario(Standard(), &plan, Named(c.name, c.changes));
        const EconomicPicture direct = Evaluate(c.changed);
        const PlanPicture directPlan = Plan(c.changed, plan);
        ASSERT_FALSE(f.CalculationError);
        EXPECT_EQ(FigureText(f.NetPerYear), c.annual);
        EXPECT_EQ(f.HasBreakEven, direct.HasBreakEven);
        EXPECT_EQ(FormatMoney(f.BreakEven), FormatMoney(direct.BreakEvenShown));
        EXPECT_EQ(f.HasPayback, direct.HasPayback);
        EXPECT_EQ(f.PaybackYears, direct.PaybackYears);
        EXPECT_EQ(f.PaybackMonths, direct.PaybackMonths);
        EXPECT_EQ(FormatMoney(f.PaybackDays), FormatMoney(direct.PaybackDaysShown));
        ASSERT_TRUE(f.HasPlan);
        EXPECT_EQ(Text(f.Npv), Text(directPlan.Npv));
        EXPECT_EQ(Text(f.DiscountedPayback), Text(directPlan.DiscountedPayback));
        ASSERT_EQ(f.Irr.size(), directPlan.Irr.size());
        for (std::size_t i = 0; i < f.Irr.size(); ++i) EXPECT_EQ(PlanMoneyText(f.Irr[i]), PlanMoneyText(directPlan.Irr[i]));
    }
    // −5000 + 4000 (1/1.1 + 1/1.21 + 1/1.331), and at 0 % the plain sum.
    Scenario own = Named("own rate", {0, 0, 0, 0, 0});
    EXPECT_EQ(Text(EvaluateScenario(Standard(), &plan, own).Npv), "4947.408");
    own.OwnDiscountRate = true;
    own.DiscountRate = P(0);
    EXPECT_EQ(Text(EvaluateScenario(Standard(), &plan, own).Npv), "7000");
    // Without a plan there is nothing of it.
    EXPECT_FALSE(EvaluateScenario(Standard(), nullptr, own).HasPlan);
}

// With a loan of 3000 at 0 % repaid 1000 a year, the smallest DSCR is the
// year's net profit over 1000, and the cash runs out in the first year
// where the net profit does not cover the 1000 (own funds: 5000 − 3000
// paid at the start).
TEST_F(ScenariosTest, LoansGiveEachScenarioItsDscrAndCashGap) {
    FinancingSettings loans;
    Loan loan;
    loan.Amount = P(3000);
    loan.Rate = P(0);
    loan.TermMonths = 36;
    loan.PaymentsPerYear = 1;
    loans.Loans = {loan};
    struct Case {
        const char* name;
        std::array<Extended, 5> changes;
        const char* minDscr;
        int firstGap;
    };
    const Case cases[] = {
        {"base", {0, 0, 0, 0, 0}, "4", -1},
        {"price", {-10, 0, 0, 0, 0}, "3", -1},
        // 3000 − 1000 a year: the cash at the start is 0, never below
        {"fixed costs up", {0, 0, 0, 100, 0}, "2", -1},
        // −1000 a year: below 0 after the first year's payment
        {"a loss", {-50, 0, 0, 0, 0}, "-1", 1},
    };
    const PlanSettings plan = Years(3, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScenarioFigures f = EvaluateScenario(Standard(), &plan, Named(c.name, c.changes), &loans);
        ASSERT_TRUE(f.HasFinancing);
        EXPECT_EQ(Text(f.MinDscr), c.minDscr);
        EXPECT_EQ(f.FirstCashGap, c.firstGap);
    }
    // Without the plan or without loans there are none.
    EXPECT_FALSE(EvaluateScenario(Standard(), nullptr, Named("base", {0, 0, 0, 0, 0}), &loans).HasFinancing);
    EXPECT_FALSE(EvaluateScenario(Standard(), &plan, Named("base", {0, 0, 0, 0, 0}), nullptr).HasLoans);
    // A loan the plan's horizon cannot take: loans, but no financing.
    loans.Loans[0].StartYear = 5;
    const ScenarioFigures late = EvaluateScenario(Standard(), &plan, Named("base", {0, 0, 0, 0, 0}), &loans);
    EXPECT_TRUE(late.HasLoans);
    EXPECT_FALSE(late.HasFinancing);
}

TEST_F(ScenariosTest, RulesOfTheList) {
    std::vector<Scenario> list = {Named("Пессимистичный", {-10, -20, 10, 10, 20}),
                                  Named("Оптимистичный", {5, 10, -5, 0, 0})};
    EXPECT_FALSE(CheckScenarios(list).Exists());
    struct Case {
        const char* what;
        void (*breakIt)(std::vector<Scenario>&);
        const char* key;
    };
    const Case cases[] = {
        {"no name", [](std::vector<Scenario>& l) { l[1].Name.clear(); }, "scenarios[1].name"},
        {"the base's name", [](std::vector<Scenario>& l) { l[0].Name = "Базовый"; }, "scenarios[0].name"},
        {"twice the same name", [](std::vector<Scenario>& l) { l[1].Name = l[0].Name; }, "scenarios[1].name"},
        {"below −99 %", [](std::vector<Scenario>& l) { l[0].Changes[2] = P(-99.0001L); }, "scenarios[0].changes.unit_costs"},
        {"above 1000 %", [](std::vector<Scenario>& l) { l[1].Changes[4] = P(1000.0001L); }, "scenarios[1].changes.investments"},
        {"a discount rate below 0",
         [](std::vector<Scenario>& l) {
             l[1].OwnDiscountRate = true;
             l[1].DiscountRate = P(-1);
         },
         "scenarios[1].discount_rate"},
        {"eleven", [](std::vector<Scenario>& l) { l.resize(11, l[0]); }, "scenarios"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Scenario> broken = list;
        c.breakIt(broken);
        EXPECT_EQ(CheckScenarios(broken).Key, c.key);
    }
    list[0].Changes[0] = P(-99);
    list[0].Changes[1] = P(1000);
    EXPECT_FALSE(CheckScenarios(list).Exists()) << "the ends of the range belong to it";
}

// The critical changes of the standard project worked out by hand; each,
// applied, brings its figure to 0, and a change of 0.0001 % either way
// gives the figure both signs.
TEST_F(ScenariosTest, CriticalValuesBringTheFigureToZero) {
    const PlanSettings plan = Years(3, 10);
    const CriticalValues v = FindCriticalValues(Standard(), &plan);
    ASSERT_TRUE(v.Available);
    ASSERT_TRUE(v.HasPlan);
    // Profit: 1000 (10 (1 + x) − 4) − 2000 = 0 at x = −40 %; the batch at
    // −66.6667 %, the unit costs at +100 %, the fixed costs at +200 %; the
    // investments do not touch it.
    const char* profitZero[] = {"-40", "-66.6667", "100", "200", nullptr};
    // ЧДД: the annual profit 5000 / 2.48685199 = 2010.5740 keeps it at 0;
    // the investments may grow to 9947.408, by 98.9482 %.
    const char* npvZero[] = {"-19.8943", "-33.1571", "49.7356", "99.4713", "98.9482"};
    for (std::size_t i = 0; i < kSensitivityFactors.size(); ++i) {
        const SensitivityFactor factor = kSensitivityFactors[i];
        SCOPED_TRACE(FactorKey(factor));
        const CriticalValue profit = v.ProfitZero[i], npv = v.NpvZero[i];
        if (!profitZero[i]) {
            EXPECT_FALSE(profit.Exists);
        } else {
            ASSERT_TRUE(profit.Exists);
            EXPECT_EQ(PlanMoneyText(profit.Percent), profitZero[i]);
            Extended at = 1, below = 0, above = 0;
            ASSERT_TRUE(ChangedNetPerYear(Standard(), factor, profit.Percent, at));
            ChangedNetPerYear(Standard(), factor, profit.Percent - 0.0001L, below);
            ChangedNetPerYear(Standard(), factor, profit.Percent + 0.0001L, above);
            // The batch is held to 1/10000 of a unit: the profit at its
            // critical value is that of one such step at most (6 × 0.0001).
            EXPECT_LT(std::fabs(at), factor == SensitivityFactor::Batch ? 0.0006L : 1e-9L);
            EXPECT_LT(below * above, 0);
        }
        ASSERT_TRUE(npv.Exists);
        EXPECT_EQ(PlanMoneyText(npv.Percent), npvZero[i]);
        Extended at = 1, below = 0, above = 0;
        ASSERT_TRUE(ChangedNpv(Standard(), plan, factor, npv.Percent, at));
        ChangedNpv(Standard(), plan, factor, npv.Percent - 0.0001L, below);
        ChangedNpv(Standard(), plan, factor, npv.Percent + 0.0001L, above);
        EXPECT_LT(std::fabs(at), factor == SensitivityFactor::Batch ? 0.0006L * 2.5L : 1e-9L);
        EXPECT_LT(below * above, 0);
    }
    // The batch changes its units only to 1/10000: its critical value is
    // where the profit changes sign, within that step.
    const CriticalValues busy = FindCriticalValues(Bakery(), nullptr);
    for (std::size_t i = 0; i < kSensitivityFactors.size(); ++i) {
        if (!busy.ProfitZero[i].Exists) continue;
        Extended below = 0, above = 0;
        ChangedNetPerYear(Bakery(), kSensitivityFactors[i], busy.ProfitZero[i].Percent - 0.0001L, below);
        ChangedNetPerYear(Bakery(), kSensitivityFactors[i], busy.ProfitZero[i].Percent + 0.0001L, above);
        EXPECT_LT(below * above, 0) << FactorKey(kSensitivityFactors[i]);
    }
    // A project far from a loss: halving every cost keeps a profit, and so
    // does no change of the fixed costs within the range.
    const CriticalValues safe = FindCriticalValues(Project(1000, 10, 1, 10, 0), nullptr);
    EXPECT_FALSE(safe.ProfitZero[3].Exists);
    EXPECT_FALSE(safe.HasPlan);
    EXPECT_FALSE(FindCriticalValues(Project(1000, 10, 1, 10, 0), nullptr).NpvZero[0].Exists);
}

TEST_F(ScenariosTest, GeneratorAndTransforms) {
    // SplitMix64's published first outputs for the seed 0 and 1.
    EXPECT_EQ(SplitMix64(0, 0), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(SplitMix64(0, 1), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(SplitMix64(1, 0), 0x910A2DEC89025CC1ULL);
    EXPECT_EQ(UnitUniform(0), 0.0);
    EXPECT_EQ(UnitUniform(~std::uint64_t{0}), 1.0 - 0x1.0p-53);
    // The inverse of the triangle: its ends, its peak at the share below it.
    EXPECT_EQ(Triangular(0, -20, 0, 30), -20);
    EXPECT_EQ(Triangular(0.4, -20, 0, 30), 0);
    EXPECT_EQ(Triangular(0.1, -20, 0, 30), -10);  // −20 + √(0.1 · 50 · 20)
    EXPECT_EQ(Triangular(0.5, 5, 5, 5), 5);
    EXPECT_EQ(Triangular(0.75, 0, 0, 10), 5);     // 10 − √(0.25 · 10 · 10)
    // A run's changes are fixed by the seed and the run alone.
    RiskSettings s;
    s.Ranges[0] = {P(-20), P(0), P(30)};
    s.Ranges[3] = {P(7), P(7), P(7)};
    s.Seed = 42;
    const auto run = RunChanges(s, 1234);
    EXPECT_EQ(run[0], Triangular(UnitUniform(SplitMix64(42, 1234 * 5 + 0)), -20, 0, 30));
    EXPECT_EQ(run[1], 0);
    EXPECT_EQ(run[3], 7);
    // The quantile rule: h = (n − 1) q between the sorted values.
    const std::vector<Extended> sorted = {1, 2, 4, 8, 16};
    EXPECT_EQ(Quantile(sorted, 0), 1);
    EXPECT_EQ(Quantile(sorted, 0.5L), 4);
    EXPECT_EQ(Quantile(sorted, 0.625L), 6);  // h = 2.5
    EXPECT_EQ(Quantile(sorted, 0.9375L), 14);  // h = 3.75
    EXPECT_EQ(Quantile(sorted, 1), 16);
}

TEST_F(ScenariosTest, RulesOfTheRanges) {
    RiskSettings s;
    s.Ranges[2] = {P(-10), P(0), P(25)};
    EXPECT_FALSE(CheckRiskSettings(s).Exists());
    const struct {
        const char* what;
        void (*breakIt)(RiskSettings&);
        const char* key;
    } cases[] = {
        {"too few runs", [](RiskSettings& r) { r.Runs = 999; }, "risk.runs"},
        {"too many runs", [](RiskSettings& r) { r.Runs = 100001; }, "risk.runs"},
        {"a seed beyond 2^53", [](RiskSettings& r) { r.Seed = kMaxSeed + 1; }, "risk.seed"},
        {"likely below min", [](RiskSettings& r) { r.Ranges[1] = {P(0), P(-1), P(5)}; }, "risk.ranges.batch"},
        {"max below likely", [](RiskSettings& r) { r.Ranges[4] = {P(0), P(6), P(5)}; }, "risk.ranges.investments"},
        {"out of range", [](RiskSettings& r) { r.Ranges[0] = {P(-100), P(0), P(5)}; }, "risk.ranges.price"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RiskSettings broken = s;
        c.breakIt(broken);
        EXPECT_EQ(CheckRiskSettings(broken).Key, c.key);
    }
}

// Every factor held at one value: every run is the project with those
// changes, exactly as the plan and the main window give it.
TEST_F(ScenariosTest, FactorsThatDoNotVaryGiveTheDeterministicFigure) {
    const PlanSettings plan = Busy();
    RiskSettings s;
    s.Runs = kMinRuns;
    const std::array<Extended, 5> held = {-7.5L, 12, 3, -4, 25};
    for (std::size_t f = 0; f < 5; ++f) s.Ranges[f] = {P(held[f]), P(held[f]), P(held[f])};
    const RiskResult r = Simulate(Bakery(), &plan, s);
    ASSERT_TRUE(r.Available());
    ASSERT_TRUE(r.HasNpv);
    const EconomicInputs changed = ScenarioInputs(Bakery(), held);
    const PlanPicture direct = Plan(changed, plan);
    const EconomicPicture p = Evaluate(changed);
    const Extended annual = p.NetProfitPerUnit * p.UnitsPerPeriod[1];
    ASSERT_TRUE(direct.Npv.Exists());
    // The simulation follows the plan's own operations: not a bit apart.
    EXPECT_EQ(r.Npv.P10, direct.Npv.Value);
    EXPECT_EQ(r.Npv.P50, direct.Npv.Value);
    EXPECT_EQ(r.Npv.P90, direct.Npv.Value);
    EXPECT_EQ(PlanMoneyText(r.Npv.Mean), PlanFigureText(direct.Npv));
    EXPECT_EQ(r.AnnualProfit.P50, annual);
    EXPECT_EQ(PlanMoneyText(r.AnnualProfit.Mean), PlanMoneyText(annual));
    EXPECT_EQ(r.LossPercent, direct.Npv.Value < 0 ? 100 : 0);
    EXPECT_TRUE(r.Ranks.empty());
    // A plan by years with a single share at the start, for good measure.
    const PlanSettings years = Years(7, 9);
    const RiskResult y = Simulate(Bakery(), &years, s);
    EXPECT_EQ(y.Npv.P50, Plan(changed, years).Npv.Value);
}

// With loans every run's smallest DSCR is the financing's of that run's
// project, to the bit; a loan without payments in the horizon gives none.
TEST_F(ScenariosTest, HeldFactorsGiveTheFinancingsDscr) {
    const PlanSettings plan = Busy();
    FinancingSettings loans;
    Loan annuity;
    annuity.Amount = P(400000);
    annuity.Rate = P(14.5L);
    annuity.TermMonths = 84;
    annuity.GraceMonths = 6;
    Loan equal;
    equal.Amount = P(150000);
    equal.Rate = P(11);
    equal.TermMonths = 48;
    equal.Kind = LoanKind::EqualPrincipal;
    equal.PaymentsPerYear = 4;
    equal.StartYear = 2;
    loans.Loans = {annuity, equal};
    RiskSettings s;
    s.Runs = kMinRuns;
    const std::array<Extended, 5> held = {-7.5L, 12, 3, -4, 25};
    for (std::size_t f = 0; f < 5; ++f) s.Ranges[f] = {P(held[f]), P(held[f]), P(held[f])};
    const RiskResult r = Simulate(Bakery(), &plan, s, {}, &loans);
    ASSERT_TRUE(r.Available());
    ASSERT_TRUE(r.HasMinDscr);
    const FinancingPicture direct = Financing(Plan(ScenarioInputs(Bakery(), held), plan), plan, loans, {});
    ASSERT_TRUE(direct.MinDscr.Exists());
    EXPECT_EQ(r.MinDscr.P10, direct.MinDscr.Value);
    EXPECT_EQ(r.MinDscr.P90, direct.MinDscr.Value);
    // The loans change neither ЧДД nor the loss.
    const RiskResult without = Simulate(Bakery(), &plan, s);
    EXPECT_EQ(r.Npv.P50, without.Npv.P50);
    EXPECT_FALSE(without.HasMinDscr);
    // A loan received after the plan's one year is refused: no DSCR.
    FinancingSettings late;
    late.Loans = {annuity};
    late.Loans[0].StartYear = 2;
    const PlanSettings oneYear = Years(1, 9);
    EXPECT_FALSE(Simulate(Bakery(), &oneYear, s, {}, &late).HasMinDscr);
}

// The annual profit 1000 (10 (1 + x) − 4) − 2000 = 4000 + 100 x with the price
// change x triangular on (−60, 0, 30): its quantiles and mean are those of
// x, its loss the chance of x ≤ −40 %, within four standard errors of
// 100 000 runs.
TEST_F(ScenariosTest, TriangularCaseMatchesItsClosedForm) {
    RiskSettings s;
    s.Runs = kMaxRuns;
    s.Ranges[0] = {P(-60), P(0), P(30)};
    const RiskResult r = Simulate(Standard(), nullptr, s);
    ASSERT_TRUE(r.Available());
    EXPECT_FALSE(r.HasNpv);
    const double a = -60, c = 0, b = 30, n = kMaxRuns;
    const auto inverse = [&](double q) { return Triangular(q, a, c, b); };
    const auto density = [&](double x) { return x < c ? 2 * (x - a) / ((b - a) * (c - a)) : 2 * (b - x) / ((b - a) * (b - c)); };
    const auto profit = [](double x) { return 4000 + 100 * x; };
    const struct {
        double q;
        Extended value;
    } quantiles[] = {{0.1, r.AnnualProfit.P10}, {0.5, r.AnnualProfit.P50}, {0.9, r.AnnualProfit.P90}};
    for (const auto& q : quantiles) {
        const double x = inverse(q.q);
        const double error = std::sqrt(q.q * (1 - q.q) / n) / density(x) * 100;
        EXPECT_NEAR(static_cast<double>(q.value), profit(x), 4 * error) << "P" << q.q * 100;
    }
    const double mean = (a + b + c) / 3;
    const double sd = std::sqrt((a * a + b * b + c * c - a * b - a * c - b * c) / 18);
    EXPECT_NEAR(static_cast<double>(r.AnnualProfit.Mean), profit(mean), 4 * sd / std::sqrt(n) * 100);
    const double loss = (-40 - a) * (-40 - a) / ((b - a) * (c - a));  // 7.41 %
    EXPECT_NEAR(static_cast<double>(r.LossPercent), loss * 100, 4 * std::sqrt(loss * (1 - loss) / n) * 100);
    ASSERT_EQ(r.Ranks.size(), 1u);
    EXPECT_EQ(r.Ranks[0].Factor, SensitivityFactor::Price);
    EXPECT_EQ(r.Ranks[0].RankCorrelation, 1) << "the profit rises with the price alone";
    EXPECT_EQ(r.Outcomes.size(), static_cast<std::size_t>(kMaxRuns));
}

TEST_F(ScenariosTest, SameSeedSameFiguresWithAnyThreads) {
    const PlanSettings plan = Busy();
    RiskSettings s;
    s.Runs = 5000;
    s.Seed = 20240101;
    s.Ranges[0] = {P(-15), P(0), P(10)};
    s.Ranges[1] = {P(-30), P(-5), P(10)};
    s.Ranges[3] = {P(-5), P(0), P(40)};
    s.Ranges[4] = {P(0), P(10), P(60)};
    RiskControl one, many;
    one.Threads = 1;
    many.Threads = 5;
    const RiskResult a = Simulate(Bakery(), &plan, s, one);
    const RiskResult b = Simulate(Bakery(), &plan, s, many);
    ASSERT_TRUE(a.Available());
    const auto same = [](const RiskFigures& x, const RiskFigures& y) {
        return x.Mean == y.Mean && x.P10 == y.P10 && x.P50 == y.P50 && x.P90 == y.P90;
    };
    EXPECT_TRUE(same(a.AnnualProfit, b.AnnualProfit));
    EXPECT_TRUE(same(a.Npv, b.Npv));
    EXPECT_EQ(a.LossPercent, b.LossPercent);
    EXPECT_EQ(a.Outcomes, b.Outcomes);
    ASSERT_EQ(a.Ranks.size(), 4u);
    ASSERT_EQ(b.Ranks.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a.Ranks[i].Factor, b.Ranks[i].Factor);
        EXPECT_EQ(a.Ranks[i].RankCorrelation, b.Ranks[i].RankCorrelation);
        if (i) {
            EXPECT_GE(std::fabs(a.Ranks[i - 1].RankCorrelation), std::fabs(a.Ranks[i].RankCorrelation));
        }
    }
    // The price and the batch raise ЧДД, the fixed costs and the
    // investments lower it.
    for (const FactorRank& k : a.Ranks) {
        const bool raises = k.Factor == SensitivityFactor::Price || k.Factor == SensitivityFactor::Batch;
        EXPECT_EQ(k.RankCorrelation > 0, raises) << FactorKey(k.Factor);
    }
    // Another seed, other figures.
    s.Seed = 2;
    EXPECT_NE(Simulate(Bakery(), &plan, s, one).Npv.Mean, a.Npv.Mean);
}

TEST_F(ScenariosTest, CancelledOrNotPossible) {
    RiskSettings s;
    s.Ranges[0] = {P(-10), P(0), P(10)};
    std::atomic<bool> cancel{true};
    std::atomic<int> done{0};
    RiskControl control;
    control.Cancel = &cancel;
    control.Done = &done;
    EXPECT_EQ(Simulate(Standard(), nullptr, s, control).Unavailable, RiskUnavailable::Cancelled);
    cancel = false;
    EXPECT_TRUE(Simulate(Standard(), nullptr, s, control).Available());
    EXPECT_EQ(done.load(), kDefaultRuns);
    // A project whose calculation fails has no simulation.
    EconomicInputs broken = Standard();
    broken.BatchPeriod = 9;
    EXPECT_EQ(Simulate(broken, nullptr, s).Unavailable, RiskUnavailable::CalculationError);
    // Nor does a plan without batch give a ЧДД.
    const PlanSettings plan = Years(3, 10);
    EXPECT_FALSE(Simulate(Project(0, 10, 4, 2000, 5000), &plan, s).HasNpv);
}

}  // namespace
}  // namespace kalmeto
