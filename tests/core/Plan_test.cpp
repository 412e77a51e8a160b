// The cash-flow plan: hand-worked plans with their exact figures, the rules
// of the settings, and the identities that must hold on any project.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "economics/Plan.h"

namespace kalmeto {
namespace {

Currency P(Extended percent) { return RoundMoney(percent); }

std::vector<Currency> List(std::initializer_list<Extended> values) {
    std::vector<Currency> out;
    for (Extended v : values) out.push_back(P(v));
    return out;
}

// A batch of q units a year at the price, with the per-unit costs, the
// fixed costs of a year, the turnover and profit pages (percent) and the
// investments.
EconomicInputs Project(Extended q, Extended price, Extended perUnit, Extended perYear, Extended turnover,
                       Extended profit, Extended investments) {
    EconomicInputs in;
    in.DaysPerPeriod = {365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250, 365.0L / 250 / 8};
    in.Batch = RoundMoney(q);
    in.BatchPeriod = 0;
    in.Price = RoundMoney(price);
    in.PageTotal[0] = investments;
    in.PageTotal[1] = perUnit;
    in.PageTotal[2] = perYear;
    in.PageTotal[9] = turnover;
    in.PageTotal[10] = profit;
    return in;
}

// 1000 units at 10, 4 a unit and 2000 a year: 4000 a year on 5000 invested.
EconomicInputs Standard() { return Project(1000, 10, 4, 2000, 0, 0, 5000); }
// 100 units at 10 with 1000 a year of fixed costs and 100 invested: the
// volume alone decides each year's flow (volume 123 % gives 230).
EconomicInputs Tiny() { return Project(100, 10, 0, 1000, 0, 0, 100); }

PlanSettings Years(int n, Extended discount) {
    PlanSettings s = WithHorizon(PlanSettings(), n);
    s.DiscountRate = P(discount);
    return s;
}

std::vector<std::string> Texts(const PlanPicture& plan, Extended PlanPeriod::*field) {
    std::vector<std::string> out;
    for (const PlanPeriod& e : plan.Periods) out.push_back(PlanMoneyText(e.*field));
    return out;
}

std::vector<std::string> RateTexts(const PlanPicture& plan) {
    std::vector<std::string> out;
    for (Extended r : plan.Irr) out.push_back(PlanMoneyText(r));
    return out;
}

using Strings = std::vector<std::string>;

struct HandPlan {
    const char* name;
    EconomicInputs in;
    PlanSettings settings;
    Extended PlanPeriod::*field;  // a row of figures checked period by period
    Strings row;
    Strings cashFlow;
    const char *net, *npv;
    Strings irr;
    const char *mirr, *pi, *payback, *discountedPayback;
};

class PlanTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator("."); }
};

TEST_F(PlanTest, HandWorkedPlans) {
    PlanSettings months = Years(1, 12);
    months.Step = PlanStep::Month;
    for (int m = 0; m < 12; ++m) months.Seasonality[static_cast<std::size_t>(m)] = P(m < 6 ? 50 : 150);
    PlanSettings ramp = Years(3, 15);
    ramp.Volume = List({50, 100, 120});
    PlanSettings growth = Years(3, 15);
    growth.PriceGrowth = List({10, 10});
    growth.UnitCostGrowth = List({5, 0});
    growth.FixedCostGrowth = List({20, -10});
    PlanSettings schedule = Years(4, 12);
    schedule.Schedule = List({50, 30, 20, 0});
    PlanSettings residual = Years(3, 15);
    residual.ResidualPercent = P(20);
    PlanSettings loss = Years(3, 15);
    loss.Volume = List({100, 200, 300});
    PlanSettings twoRates = Years(2, 15);
    twoRates.Volume = List({123, 86.8L});
    PlanSettings lostAgain = Years(3, 10);
    lostAgain.Volume = List({113, 96, 106});
    PlanSettings monthSchedule = Years(2, 12);
    monthSchedule.Step = PlanStep::Month;
    monthSchedule.Schedule = List({60, 40});

    const Strings flat3 = {"-5000", "4000", "4000", "4000"};
    const HandPlan cases[] = {
        // −5000 + 4000 (1/1.1 + 1/1.21 + 1/1.331) = 4947.408; paid back a
        // quarter into the second year (1000 of 4000 owed).
        {"years", Standard(), Years(3, 10), &PlanPeriod::Units, {"0", "1000", "1000", "1000"}, flat3, "7000",
         "4947.408", {"60.7357"}, "38.3479", "1.9895", "1.25", "1.4125"},
        // 1200 units: 50 a month in the first half, 150 in the second; 200 of
        // fixed costs and 5 % of the revenue a month, 20 % of the profit.
        {"months, seasonal",
         Project(1200, 10, 4, 2400, 5, 20, 6000),
         months,
         &PlanPeriod::ProfitCosts,
         {"0", "15", "15", "15", "15", "15", "15", "125", "125", "125", "125", "125", "125"},
         {"-6000", "60", "60", "60", "60", "60", "60", "500", "500", "500", "500", "500", "500"},
         "-2640", "-2908.7376", {"-53.643"}, "-42.2964", "0.5152", "", ""},
        {"ramp-up", Standard(), ramp, &PlanPeriod::Revenue, {"0", "5000", "10000", "12000"},
         {"-5000", "1000", "4000", "5200"}, "5200", "2313.2243", {"35.5813"}, "30.5402", "1.4626", "2", "2.3234"},
        // Prices +10 % twice, unit costs +5 % once, fixed costs +20 % then −10 %.
        {"growth", Standard(), growth, &PlanPeriod::FixedCosts, {"0", "2000", "2400", "2160"},
         {"-5000", "4000", "4400", "5740"}, "9140", "5579.4362", {"70.8421"}, "47.637", "2.1159", "1.2273",
         "1.4574"},
        {"growth of unit costs", Standard(), growth, &PlanPeriod::UnitCosts, {"0", "4000", "4200", "4200"},
         {"-5000", "4000", "4400", "5740"}, "9140", "5579.4362", {"70.8421"}, "47.637", "2.1159", "1.2273",
         "1.4574"},
        // Half at the start, 30 % and 20 % at the starts of years 2 and 3.
        {"schedule over three years", Standard(), schedule, &PlanPeriod::Investments,
         {"2500", "1500", "1000", "0", "0"}, {"-2500", "2500", "3000", "4000", "4000"}, "11000", "7512.9178",
         {"110.3763"}, "58.443", "2.6204", "1", "1.112"},
        {"residual", Standard(), residual, &PlanPeriod::Residual, {"0", "0", "0", "1000"},
         {"-5000", "4000", "4000", "5000"}, "8000", "4790.4167", {"65.1241"}, "43.8715", "1.9581", "1.25",
         "1.5031"},
        // The loss of the first year bears no costs on the profit.
        {"loss", Project(1000, 10, 8, 3000, 0, 20, 2000), loss, &PlanPeriod::ProfitCosts, {"0", "0", "200", "600"},
         {"-2000", "-1000", "800", "2400"}, "200", "-686.6113", {"2.706"}, "4.9802", "0.6567", "2.9167", ""},
        // Nothing invested: no sign change, no rate, no index, paid back at once.
        {"no sign change", Project(1000, 10, 4, 2000, 0, 0, 0), Years(2, 15), &PlanPeriod::NetProfit,
         {"0", "4000", "4000"}, {"0", "4000", "4000"}, "8000", "6502.8355", {}, "", "", "0", "0"},
        // −100, 230, −132: zero at 10 % and at 20 %; paid back in the first
        // year and lost again in the second.
        {"two rates", Tiny(), twoRates, &PlanPeriod::Cumulative, {"-100", "130", "-2"}, {"-100", "230", "-132"},
         "-2", "0.189", {"10", "20"}, "15.0544", "1.0019", "", "0.5"},
        // Paid back, lost, paid back again: the last crossing counts.
        {"paid back and lost again", Tiny(), lostAgain, &PlanPeriod::Cumulative, {"-100", "30", "-10", "50"},
         {"-100", "130", "-40", "60"}, "50", "30.2029", {"33.6589"}, "17.7623", "1.302", "2.1667", "2.33"},
        {"one year", Standard(), Years(1, 15), &PlanPeriod::Discounted, {"-5000", "3478.2609"}, {"-5000", "4000"},
         "-1000", "-1521.7391", {"-20"}, "-20", "0.6957", "", ""},
        {"discount 0", Standard(), Years(3, 0), &PlanPeriod::DiscountedCumulative, {"-5000", "-1000", "3000", "7000"},
         flat3, "7000", "7000", {"60.7357"}, "33.8866", "2.4", "1.25", "1.25"},
        // By months the second share is paid at the end of month 12.
        {"months, schedule",
         Project(1200, 10, 4, 2400, 0, 0, 6000),
         monthSchedule,
         &PlanPeriod::Investments,
         {"3600", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "2400",
          "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
         {"-3600", "400", "400", "400", "400", "400", "400", "400", "400", "400", "400", "400", "-2000",
          "400", "400", "400", "400", "400", "400", "400", "400", "400", "400", "400", "400"},
         "3600", "2806.4335", {"118.5022"}, "38.1323", "1.4887", "1.25", "1.2924"},
    };
    for (const HandPlan& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanPicture plan = Plan(c.in, c.settings);
        ASSERT_TRUE(plan.Available());
        EXPECT_EQ(Texts(plan, c.field), c.row);
        EXPECT_EQ(Texts(plan, &PlanPeriod::CashFlow), c.cashFlow);
        EXPECT_EQ(PlanFigureText(plan.NetCash), c.net);
        EXPECT_EQ(PlanFigureText(plan.Npv), c.npv);
        EXPECT_EQ(RateTexts(plan), c.irr);
        EXPECT_EQ(PlanFigureText(plan.Mirr), c.mirr);
        EXPECT_EQ(PlanFigureText(plan.Pi), c.pi);
        EXPECT_EQ(PlanFigureText(plan.Payback), c.payback);
        EXPECT_EQ(PlanFigureText(plan.DiscountedPayback), c.discountedPayback);
    }
}

TEST_F(PlanTest, PeriodsAndTheirDiscountFactors) {
    PlanSettings s = Years(1, 12);
    s.Step = PlanStep::Month;
    const PlanPicture plan = Plan(Standard(), s);
    ASSERT_EQ(plan.Periods.size(), 13u);
    EXPECT_EQ(plan.Periods[0].Year, 0);
    EXPECT_EQ(plan.Periods[12].Year, 1);
    EXPECT_EQ(plan.Periods[12].Month, 12);
    // 1.12^(−1/12) and 1.12^(−1) to the last digit shown.
    EXPECT_EQ(PlanMoneyText(plan.Periods[1].DiscountFactor), "0.9906");
    EXPECT_EQ(PlanMoneyText(plan.Periods[12].DiscountFactor * 1.12L), "1");
    EXPECT_EQ(PlanMoneyText(plan.Periods[1].Units), "83.3333");
}

TEST_F(PlanTest, WhyAFigureIsMissing) {
    const PlanPicture none = Plan(Project(1000, 10, 4, 2000, 0, 0, 0), Years(2, 15));
    EXPECT_EQ(none.Mirr.Gap, PlanGap::NoFlows);
    EXPECT_EQ(none.Pi.Gap, PlanGap::NoInvestments);
    EXPECT_TRUE(none.Irr.empty());
    const PlanPicture lost = Plan(Standard(), Years(1, 15));
    EXPECT_EQ(lost.Payback.Gap, PlanGap::NotPaidBack);
    // A price at the top of the money range over 30 years of growth.
    PlanSettings huge = Years(30, 15);
    huge.PriceGrowth.assign(29, P(1000));
    const PlanPicture beyond = Plan(Project(1000, 100000, 4, 2000, 0, 0, 5000), huge);
    EXPECT_EQ(beyond.NetCash.Gap, PlanGap::BeyondMoney);
    EXPECT_EQ(PlanFigureText(beyond.NetCash), "");
    EXPECT_EQ(PlanMoneyText(beyond.Periods.back().Revenue), "");
}

TEST_F(PlanTest, NoPlanWithoutACalculationOrABatch) {
    EconomicInputs failed = Standard();
    failed.BatchPeriod = 9;
    EXPECT_EQ(Plan(failed, PlanSettings()).Unavailable, PlanUnavailable::CalculationError);
    // (With a profit a batch of 0 leaves no days to pay back in: an error.)
    EconomicInputs noBatch = Project(0, 1, 4, 2000, 0, 0, 5000);
    EXPECT_EQ(Plan(noBatch, PlanSettings()).Unavailable, PlanUnavailable::NoBatch);
    PlanSettings broken;
    broken.Schedule[1] = P(10);
    const PlanPicture plan = Plan(Standard(), broken);
    EXPECT_EQ(plan.Unavailable, PlanUnavailable::Settings);
    EXPECT_EQ(plan.Problem.Key, "investment_schedule");
    EXPECT_TRUE(plan.Periods.empty());
}

TEST_F(PlanTest, TheRulesOfTheSettings) {
    struct Case {
        const char* name;
        void (*change)(PlanSettings&);
        const char* key;  // "" when the settings stay valid
        const char* rule;
    };
    const Case cases[] = {
        {"defaults", [](PlanSettings&) {}, "", ""},
        {"horizon 0", [](PlanSettings& s) { s.HorizonYears = 0; }, "horizon_years", "целое число лет от 1 до 30"},
        {"horizon 31", [](PlanSettings& s) { s.HorizonYears = 31; }, "horizon_years", "целое число лет от 1 до 30"},
        {"step", [](PlanSettings& s) { s.Step = static_cast<PlanStep>(2); }, "step", "шаг \"year\" или \"month\""},
        {"discount 1000", [](PlanSettings& s) { s.DiscountRate = P(1000); }, "", ""},
        {"discount above 1000", [](PlanSettings& s) { s.DiscountRate = P(1000.0001L); }, "discount_rate",
         "значение должно быть от 0 до 1000"},
        {"discount below 0", [](PlanSettings& s) { s.DiscountRate = P(-0.0001L); }, "discount_rate",
         "значение должно быть от 0 до 1000"},
        {"volume short", [](PlanSettings& s) { s.Volume.pop_back(); }, "volume", "нужно значений: 5"},
        {"volume above 1000", [](PlanSettings& s) { s.Volume[4] = P(1001); }, "volume",
         "значение должно быть от 0 до 1000"},
        {"growth −99", [](PlanSettings& s) { s.PriceGrowth[0] = P(-99); }, "", ""},
        {"growth below −99", [](PlanSettings& s) { s.UnitCostGrowth[1] = P(-99.5L); }, "unit_cost_growth",
         "значение должно быть от -99 до 1000"},
        {"growth long", [](PlanSettings& s) { s.FixedCostGrowth.push_back(P(0)); }, "fixed_cost_growth",
         "нужно значений: 4"},
        {"season above 1200", [](PlanSettings& s) { s.Seasonality[3] = P(1201); }, "seasonality",
         "значение должно быть от 0 до 1200"},
        {"seasons' mean 100.0001",
         [](PlanSettings& s) { s.Seasonality[0] = Currency::FromUnits(s.Seasonality[0].Units() + 12); }, "", ""},
        {"seasons' mean above 100.0001",
         [](PlanSettings& s) { s.Seasonality[0] = Currency::FromUnits(s.Seasonality[0].Units() + 13); },
         "seasonality", "среднее по месяцам должно быть равно 100"},
        {"shares 99.9999", [](PlanSettings& s) { s.Schedule[0] = P(99.9999L); }, "investment_schedule",
         "доли вложений в сумме должны составлять 100"},
        {"share above 100", [](PlanSettings& s) { s.Schedule = List({101, -1, 0, 0, 0}); }, "investment_schedule",
         "значение должно быть от 0 до 100"},
        {"residual above 100", [](PlanSettings& s) { s.ResidualPercent = P(100.5L); }, "residual_percent",
         "значение должно быть от 0 до 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanSettings s;
        c.change(s);
        const PlanSettingsProblem p = CheckPlanSettings(s);
        EXPECT_EQ(p.Key, c.key);
        EXPECT_EQ(p.Rule, c.rule);
    }
    // The totals alone are left to the plan when only the form is checked.
    PlanSettings shares;
    shares.Schedule[0] = P(50);
    EXPECT_FALSE(CheckPlanSettings(shares, false).Exists());
}

TEST_F(PlanTest, AnotherHorizonKeepsTheSchedulePaid) {
    PlanSettings s = WithHorizon(PlanSettings(), 4);
    s.Volume = List({50, 80, 90, 110});
    s.PriceGrowth = List({1, 2, 3});
    s.Schedule = List({40, 30, 20, 10});
    const PlanSettings shorter = WithHorizon(s, 2);
    EXPECT_EQ(shorter.Volume, List({50, 80}));
    EXPECT_EQ(shorter.PriceGrowth, List({1}));
    EXPECT_EQ(shorter.Schedule, List({40, 60}));
    const PlanSettings longer = WithHorizon(s, 6);
    EXPECT_EQ(longer.Volume, List({50, 80, 90, 110, 110, 110}));
    EXPECT_EQ(longer.PriceGrowth, List({1, 2, 3, 0, 0}));
    EXPECT_EQ(longer.Schedule, List({40, 30, 20, 10, 0, 0}));
    EXPECT_FALSE(CheckPlanSettings(shorter).Exists());
    EXPECT_FALSE(CheckPlanSettings(longer).Exists());
}

TEST_F(PlanTest, RatesOfReturnAtTheEdgesOfTheirRange) {
    // 10 000 % is in the range, −99 % is not.
    EXPECT_EQ(PlanMoneyText(RatesOfReturn({-1, 101}, 1).at(0)), "10000");
    EXPECT_TRUE(RatesOfReturn({-1, 0.005L}, 1).empty());
    EXPECT_TRUE(RatesOfReturn({-1, 102}, 1).empty());
    EXPECT_EQ(PlanMoneyText(RatesOfReturn({-1, 0.0101L}, 1).at(0)), "-98.99");
    // Three sign changes, three rates: (1 + i) = 1.1, 1.5 and 2.
    // −1, 4.6, −6.85, 3.3 are −(x − 1.1)(x − 1.5)(x − 2) over x³, x = 1 + i.
    const std::vector<Extended> rates = RatesOfReturn({-1, 4.6L, -6.85L, 3.3L}, 1);
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_EQ(PlanMoneyText(rates[0]), "10");
    EXPECT_EQ(PlanMoneyText(rates[1]), "50");
    EXPECT_EQ(PlanMoneyText(rates[2]), "100");
    // A double root touches 0 without a change of sign: no rate.
    EXPECT_TRUE(RatesOfReturn({-1, 2.2L, -1.21L}, 1).empty());
}

// Projects drawn at random: what must hold whatever the figures.
TEST_F(PlanTest, IdentitiesOnGeneratedProjects) {
    std::mt19937 random(25);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        const EconomicInputs in = Project(std::round(1 + 5000 * unit(random)), std::round(100 * unit(random)) + 1,
                                          std::round(60 * unit(random)), std::round(50000 * unit(random)),
                                          std::round(30 * unit(random)), std::round(40 * unit(random)),
                                          std::round(100000 * unit(random)));
        const EconomicPicture picture = Evaluate(in);
        ASSERT_FALSE(picture.Failed());

        // One year, discount 0, no residual: the main window's year.
        const PlanPicture one = Plan(in, Years(1, 0));
        ASSERT_TRUE(one.Available());
        const Extended annual = picture.NetProfitPerUnit * picture.UnitsPerPeriod[1];
        EXPECT_NEAR(static_cast<double>(one.Periods[1].NetProfit), static_cast<double>(annual), 1e-6);
        EXPECT_NEAR(static_cast<double>(one.NetCash.Value), static_cast<double>(annual - in.PageTotal[0]), 1e-6);
        if (picture.HasAnnualProfit) {
            EXPECT_EQ(PlanMoneyText(one.Periods[1].NetProfit), FormatMoney(picture.AnnualProfitShown));
        }
        EXPECT_EQ(PlanFigureText(one.Npv), PlanFigureText(one.NetCash));

        PlanSettings s = Years(1 + static_cast<int>(10 * unit(random)), 30 * unit(random));
        if (unit(random) < 0.5) s.Step = PlanStep::Month;
        for (auto& v : s.Volume) v = P(std::round(150 * unit(random)));
        for (auto& g : s.PriceGrowth) g = P(std::round(20 * unit(random)) - 5);
        const PlanPicture plan = Plan(in, s);
        ASSERT_TRUE(plan.Available());
        std::vector<Extended> flows;
        for (const PlanPeriod& e : plan.Periods) flows.push_back(e.CashFlow);
        // The present value at the first rate is 0 within money rounding.
        if (!plan.Irr.empty()) {
            EXPECT_EQ(PlanMoneyText(PresentValue(flows, plan.PeriodYears, plan.Irr[0])), "0");
        }
        EXPECT_EQ(PlanMoneyText(PresentValue(flows, plan.PeriodYears, s.DiscountRate.ToExtended())),
                  PlanFigureText(plan.Npv));
        // The index is above 1 exactly while the present value is above 0.
        if (plan.Pi.Exists()) {
            EXPECT_EQ(plan.Pi.Value > 1, plan.Npv.Value > 0);
        }
        // Discount 0: the present value is the net cash.
        s.DiscountRate = Currency();
        const PlanPicture flat = Plan(in, s);
        EXPECT_EQ(flat.Npv.Value, flat.NetCash.Value);
        EXPECT_EQ(PlanFigureText(flat.DiscountedPayback), PlanFigureText(flat.Payback));
    }
}

}  // namespace
}  // namespace kalmeto
