// Financing of the plan: loan schedules worked out by hand, the payments in
// the plan's periods, the coverage ratio and the cash gap, sources and uses,
// the rules of the settings, and the identities that hold on any project.
//
// The expected figures follow the definitions step by step: the schedules
// from interest = balance · j/100/p and the annuity A·i/(1 − (1+i)^−(m−h)),
// the periods from the plan's own figures less the interest. The ones that are
// not plain sums (annuities, the owner's NPV and IRR) were worked out in
// 50-digit decimal arithmetic and rounded to the money digit.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "economics/Financing.h"

namespace kalmeto {
namespace {

using Strings = std::vector<std::string>;

Currency M(Extended value) { return RoundMoney(value); }

// q units a year at the price, with the per-unit costs, the fixed costs of a
// year, the profit page (percent) and the investments.
EconomicInputs Project(Extended q, Extended price, Extended perUnit, Extended perYear, Extended profit,
                       Extended investments) {
    EconomicInputs in;
    in.DaysPerPeriod = {365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250, 365.0L / 250 / 8};
    in.Batch = RoundMoney(q);
    in.Price = RoundMoney(price);
    in.PageTotal[0] = investments;
    in.PageTotal[1] = perUnit;
    in.PageTotal[2] = perYear;
    in.PageTotal[10] = profit;
    return in;
}

// 1000 units at 10, 4 a unit and 2000 a year: 4000 a year before the profit
// page, on 5000 invested.
EconomicInputs Standard(Extended profit = 0) { return Project(1000, 10, 4, 2000, profit, 5000); }

PlanSettings Horizon(int years, PlanStep step = PlanStep::Year, Extended discount = 10) {
    PlanSettings s = WithHorizon(PlanSettings(), years);
    s.Step = step;
    s.DiscountRate = M(discount);
    return s;
}

Loan MakeLoan(Extended amount, Extended rate, int term, int grace, LoanKind kind, int perYear, int startYear = 1) {
    Loan l;
    l.Name = "Кредит";
    l.Amount = M(amount);
    l.Rate = M(rate);
    l.TermMonths = term;
    l.GraceMonths = grace;
    l.Kind = kind;
    l.PaymentsPerYear = perYear;
    l.StartYear = startYear;
    return l;
}

template <class Row>
Strings Texts(const std::vector<Row>& rows, Extended Row::*field) {
    Strings out;
    for (const Row& r : rows) out.push_back(PlanMoneyText(r.*field));
    return out;
}

Strings DscrTexts(const FinancingPicture& f) {
    Strings out;
    for (const FinancingPeriod& e : f.Periods) out.push_back(e.HasDscr ? PlanMoneyText(e.Dscr) : "");
    return out;
}

FinancingSettings WithLoans(std::vector<Loan> loans) {
    FinancingSettings s;
    s.Loans = std::move(loans);
    return s;
}

FinancingPicture Finance(const EconomicInputs& in, const PlanSettings& plan, const FinancingSettings& s) {
    return Financing(Plan(in, plan), plan, s, {{"Оборудование", in.PageTotal[0]}});
}

class FinancingTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator("."); }
};

TEST_F(FinancingTest, HandWorkedSchedules) {
    struct Case {
        const char* name;
        Loan loan;
        std::vector<int> months;
        Strings interest, principal, balance;
    };
    const Case cases[] = {
        // i = 1 %: an instalment of 12000·0.01/(1 − 1.01^−12) = 1066.1855,
        // of which 120 interest in the first month.
        {"annuity, monthly",
         MakeLoan(12000, 12, 12, 0, LoanKind::Annuity, 12),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {"120", "110.5381", "100.9817", "91.3296", "81.5811", "71.735", "61.7905", "51.7466", "41.6022", "31.3564",
          "21.0081", "10.5563"},
         {"946.1855", "955.6473", "965.2038", "974.8558", "984.6044", "994.4504", "1004.3949", "1014.4389",
          "1024.5833", "1034.8291", "1045.1774", "1055.6292"},
         {"11053.8145", "10098.1672", "9132.9634", "8158.1076", "7173.5032", "6179.0528", "5174.6578", "4160.219",
          "3135.6357", "2100.8066", "1055.6292", "0"}},
        // 2 % a quarter on the balance, 10000/8 repaid each quarter.
        {"equal principal, quarterly",
         MakeLoan(10000, 8, 24, 0, LoanKind::EqualPrincipal, 4),
         {3, 6, 9, 12, 15, 18, 21, 24},
         {"200", "175", "150", "125", "100", "75", "50", "25"},
         Strings(8, "1250"),
         {"8750", "7500", "6250", "5000", "3750", "2500", "1250", "0"}},
        // 10000·0.1/(1 − 1.1^−3) = 4021.148 a year.
        {"annuity, yearly",
         MakeLoan(10000, 10, 36, 0, LoanKind::Annuity, 1),
         {12, 24, 36},
         {"1000", "697.8852", "365.5589"},
         {"3021.148", "3323.2628", "3655.5891"},
         {"6978.852", "3655.5891", "0"}},
        // Two months of interest only, then 6000/4 a month.
        {"equal principal, grace",
         MakeLoan(6000, 12, 6, 2, LoanKind::EqualPrincipal, 12),
         {1, 2, 3, 4, 5, 6},
         {"60", "60", "60", "45", "30", "15"},
         {"0", "0", "1500", "1500", "1500", "1500"},
         {"6000", "6000", "4500", "3000", "1500", "0"}},
        // One quarter of grace, then 10000·0.02/(1 − 1.02^−3) = 3467.5467.
        {"annuity, quarterly with grace",
         MakeLoan(10000, 8, 12, 3, LoanKind::Annuity, 4),
         {3, 6, 9, 12},
         {"200", "200", "134.6491", "67.9911"},
         {"0", "3267.5467", "3332.8977", "3399.5556"},
         {"10000", "6732.4533", "3399.5556", "0"}},
        {"rate 0",
         MakeLoan(1200, 0, 12, 0, LoanKind::Annuity, 12),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         Strings(12, "0"),
         Strings(12, "100"),
         {"1100", "1000", "900", "800", "700", "600", "500", "400", "300", "200", "100", "0"}},
        // Received at the start of year 2: the months count on from there.
        {"received in year 2",
         MakeLoan(10000, 10, 36, 0, LoanKind::Annuity, 1, 2),
         {24, 36, 48},
         {"1000", "697.8852", "365.5589"},
         {"3021.148", "3323.2628", "3655.5891"},
         {"6978.852", "3655.5891", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<LoanPayment> s = LoanSchedule(c.loan, 30, PlanStep::Month);
        std::vector<int> months;
        for (const LoanPayment& p : s) months.push_back(p.Month);
        EXPECT_EQ(months, c.months);
        EXPECT_EQ(s.front().Number, 1);
        EXPECT_EQ(Texts(s, &LoanPayment::Interest), c.interest);
        EXPECT_EQ(Texts(s, &LoanPayment::Principal), c.principal);
        EXPECT_EQ(Texts(s, &LoanPayment::Balance), c.balance);
    }
}

TEST_F(FinancingTest, PaymentsInThePlansPeriods) {
    struct Case {
        const char* name;
        EconomicInputs in;
        PlanSettings plan;
        std::vector<Loan> loans;
        Strings received, interest, principal, balance, equity, cash;
        const char *npv, *debtLeft;
    };
    PlanSettings twoShares = Horizon(3);
    twoShares.Schedule = {M(50), M(50), M(0)};
    const Case cases[] = {
        // The second half of the investments and a loan at the start of
        // year 2 (period 1); its yearly annuity of 1440.4762 in years 2 and 3.
        {"a loan received in year 2",
         Standard(),
         twoShares,
         {MakeLoan(2500, 10, 24, 0, LoanKind::Annuity, 1, 2)},
         {"0", "2500", "0", "0"},
         {"0", "0", "250", "130.9524"},
         {"0", "0", "1190.4762", "1309.5238"},
         {"0", "2500", "1309.5238", "0"},
         {"-2500", "4000", "2559.5238", "2559.5238"},
         {"0", "4000", "6559.5238", "9119.0476"},
         "5174.6807",
         "0"},
        // 24 months at 1 % a month over a plan of 12 months: an annuity of
        // 282.4408, half of the term beyond the horizon.
        {"a term running past the horizon",
         Project(1200, 10, 4, 2400, 0, 6000),
         Horizon(1, PlanStep::Month),
         {MakeLoan(6000, 12, 24, 0, LoanKind::Annuity, 12)},
         {"6000", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
         {"0", "60", "57.7756", "55.5289", "53.2598", "50.968", "48.6533", "46.3154", "43.9542", "41.5693",
          "39.1606", "36.7278", "34.2706"},
         {"0", "222.4408", "224.6652", "226.9119", "229.181", "231.4728", "233.7876", "236.1254", "238.4867",
          "240.8715", "243.2803", "245.7131", "248.1702"},
         {"6000", "5777.5592", "5552.8939", "5325.982", "5096.801", "4865.3282", "4631.5406", "4395.4152",
          "4156.9285", "3916.057", "3672.7767", "3427.0637", "3178.8935"},
         {"0", "117.5592", "117.5592", "117.5592", "117.5592", "117.5592", "117.5592", "117.5592", "117.5592",
          "117.5592", "117.5592", "117.5592", "117.5592"},
         {"0", "117.5592", "235.1183", "352.6775", "470.2367", "587.7958", "705.355", "822.9142", "940.4733",
          "1058.0325", "1175.5917", "1293.1508", "1410.71"},
         "1340.2318",
         "3178.8935"},
        // By years: the quarterly payments of 3000 at 2.5 % a quarter add up
        // to 243.75 and 93.75 of interest; the second loan, at 0 % with a
        // year of grace, repays 500 in years 2 and 3.
        {"two loans",
         Standard(),
         Horizon(3),
         {MakeLoan(3000, 10, 24, 0, LoanKind::EqualPrincipal, 4), MakeLoan(1000, 0, 36, 12, LoanKind::Annuity, 1)},
         {"4000", "0", "0", "0"},
         {"0", "243.75", "93.75", "0"},
         {"0", "1500", "2000", "500"},
         {"4000", "2500", "500", "0"},
         {"-1000", "2256.25", "1906.25", "3500"},
         {"0", "2256.25", "4162.5", "7662.5"},
         "5256.1514",
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FinancingPicture f = Finance(c.in, c.plan, WithLoans(c.loans));
        ASSERT_TRUE(f.Available());
        EXPECT_EQ(Texts(f.Periods, &FinancingPeriod::Received), c.received);
        EXPECT_EQ(Texts(f.Periods, &FinancingPeriod::Interest), c.interest);
        EXPECT_EQ(Texts(f.Periods, &FinancingPeriod::Principal), c.principal);
        EXPECT_EQ(Texts(f.Periods, &FinancingPeriod::Balance), c.balance);
        EXPECT_EQ(Texts(f.Periods, &FinancingPeriod::EquityCashFlow), c.equity);
        EXPECT_EQ(Texts(f.Periods, &FinancingPeriod::CashBalance), c.cash);
        EXPECT_EQ(PlanFigureText(f.EquityNpv), c.npv);
        EXPECT_EQ(PlanFigureText(f.DebtLeftAtHorizon), c.debtLeft);
    }
}

TEST_F(FinancingTest, TheInterestIsACostBeforeTheProfitPage) {
    // 20 % of the profit: 4000 − 400 of interest leaves 3600, 720 for the
    // profit page and 2880 net; DSCR (2880 + 400) / 2400 = 1.3667. The
    // owner puts in 1000 and gets 880, 1040 and 3200: NPV 3063.7115 at 10 %,
    // IRR 110.0447 %.
    const PlanSettings plan = Horizon(3);
    const PlanPicture own = Plan(Standard(20), plan);
    const FinancingPicture f = Financing(own, plan, WithLoans({MakeLoan(4000, 10, 24, 0, LoanKind::EqualPrincipal, 1)}),
                                         {{"Оборудование", 5000}});
    ASSERT_TRUE(f.Available());
    EXPECT_EQ(Texts(f.Periods, &FinancingPeriod::ProfitCosts), Strings({"0", "720", "760", "800"}));
    EXPECT_EQ(Texts(f.Periods, &FinancingPeriod::NetProfit), Strings({"0", "2880", "3040", "3200"}));
    EXPECT_EQ(Texts(f.Periods, &FinancingPeriod::DebtService), Strings({"0", "2400", "2200", "0"}));
    EXPECT_EQ(DscrTexts(f), Strings({"", "1.3667", "1.4727", ""}));
    // The plan without financing keeps its own figures.
    EXPECT_EQ(PlanMoneyText(own.Periods[1].NetProfit), "3200");
    EXPECT_EQ(Texts(f.Periods, &FinancingPeriod::EquityCashFlow), Strings({"-1000", "880", "1040", "3200"}));
    EXPECT_EQ(PlanFigureText(f.EquityNpv), "3063.7115");
    ASSERT_EQ(f.EquityIrr.size(), 1u);
    EXPECT_EQ(PlanMoneyText(f.EquityIrr[0]), "110.0447");
    EXPECT_EQ(PlanFigureText(f.MinDscr), "1.3667");
    EXPECT_EQ(f.MinDscrPeriod, 1);
    EXPECT_TRUE(f.PeriodsBelowThreshold.empty());
    // Own funds by default: 5000 paid at the start less 4000 received.
    EXPECT_EQ(PlanMoneyText(f.OwnFunds), "1000");
    EXPECT_EQ(f.FirstCashGap, -1);
    EXPECT_EQ(PlanFigureText(f.LowestCashBalance), "0");

    // A threshold of 1.4 marks the first year only.
    FinancingSettings strict = WithLoans({MakeLoan(4000, 10, 24, 0, LoanKind::EqualPrincipal, 1)});
    strict.DscrThreshold = M(1.4L);
    EXPECT_EQ(Financing(own, plan, strict, {}).PeriodsBelowThreshold, std::vector<int>({1}));
}

TEST_F(FinancingTest, ACashGapInASeasonalLowMonth) {
    // 100 units a month at 10 (4 a unit, 200 a month fixed) make 400, but
    // February sells nothing (−200) and March twice as much (1000). A loan of
    // 3600 at 0 % pays for the investments, 300 a month; no own funds. The
    // cash runs 100, −400, 300, 400 ... : a gap in February alone.
    PlanSettings plan = Horizon(1, PlanStep::Month);
    plan.Seasonality = {M(100), M(0), M(200), M(100), M(100), M(100), M(100), M(100), M(100), M(100), M(100), M(100)};
    FinancingSettings s = WithLoans({MakeLoan(3600, 0, 12, 0, LoanKind::Annuity, 12)});
    s.OwnFundsGiven = true;
    const FinancingPicture f = Finance(Project(1200, 10, 4, 2400, 0, 3600), plan, s);
    ASSERT_TRUE(f.Available());
    EXPECT_EQ(Texts(f.Periods, &FinancingPeriod::CashBalance),
              Strings({"0", "100", "-400", "300", "400", "500", "600", "700", "800", "900", "1000", "1100", "1200"}));
    EXPECT_EQ(f.FirstCashGap, 2);
    EXPECT_EQ(PlanFigureText(f.LowestCashBalance), "-400");
    EXPECT_EQ(DscrTexts(f), Strings({"", "1.3333", "-0.6667", "3.3333", "1.3333", "1.3333", "1.3333", "1.3333",
                                     "1.3333", "1.3333", "1.3333", "1.3333", "1.3333"}));
    EXPECT_EQ(PlanFigureText(f.MinDscr), "-0.6667");
    EXPECT_EQ(f.MinDscrPeriod, 2);
    EXPECT_EQ(f.PeriodsBelowThreshold, std::vector<int>({2}));
    EXPECT_EQ(PlanFigureText(f.DebtLeftAtHorizon), "0");

    // 500 of own funds close the gap; the lowest balance is then February's 100.
    s.OwnFunds = M(500);
    const FinancingPicture covered = Finance(Project(1200, 10, 4, 2400, 0, 3600), plan, s);
    EXPECT_EQ(covered.FirstCashGap, -1);
    EXPECT_EQ(PlanFigureText(covered.LowestCashBalance), "100");
}

TEST_F(FinancingTest, SourcesAndUses) {
    // 5000 of investments, 40 % at the start and 60 % a year later, in two
    // categories (4000 and 1000); a loan of 2500 and the default own funds,
    // 2000 − 2500 → 0: 2500 is not covered.
    PlanSettings plan = Horizon(2);
    plan.Schedule = {M(40), M(60)};
    const FinancingPicture f =
        Financing(Plan(Standard(), plan), plan, WithLoans({MakeLoan(2500, 10, 12, 0, LoanKind::Annuity, 12)}),
                  {{"Оборудование", 4000}, {"Непредвиденные затраты", 1000}, {"Пусто", 0}});
    ASSERT_TRUE(f.Available());
    ASSERT_EQ(f.Uses.size(), 4u);
    const struct {
        const char* category;
        int year;
        const char* amount;
    } uses[] = {{"Оборудование", 1, "1600"},
                {"Непредвиденные затраты", 1, "400"},
                {"Оборудование", 2, "2400"},
                {"Непредвиденные затраты", 2, "600"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(f.Uses[i].Category, uses[i].category);
        EXPECT_EQ(f.Uses[i].Year, uses[i].year);
        EXPECT_EQ(PlanMoneyText(f.Uses[i].Amount), uses[i].amount);
    }
    ASSERT_EQ(f.Sources.size(), 2u);
    EXPECT_EQ(f.Sources[0].Name, kOwnFundsName);
    EXPECT_EQ(PlanMoneyText(f.Sources[0].Amount), "0");
    EXPECT_EQ(PlanMoneyText(f.Sources[1].Amount), "2500");
    EXPECT_EQ(PlanFigureText(f.Shortfall), "2500");

    FinancingSettings more = WithLoans({MakeLoan(2500, 10, 12, 0, LoanKind::Annuity, 12)});
    more.OwnFundsGiven = true;
    more.OwnFunds = M(3000);
    EXPECT_EQ(PlanFigureText(Financing(Plan(Standard(), plan), plan, more, {{"Оборудование", 5000}}).Shortfall), "0");
}

TEST_F(FinancingTest, WithoutDebtServiceThereIsNoCoverage) {
    // A year of grace on a loan over two years by years: nothing is due in
    // year 1 but the interest; a loan of 0 % with grace has no service at all
    // in its grace year.
    const FinancingPicture f =
        Finance(Standard(), Horizon(2), WithLoans({MakeLoan(1000, 0, 24, 12, LoanKind::Annuity, 1)}));
    ASSERT_TRUE(f.Available());
    EXPECT_EQ(DscrTexts(f), Strings({"", "", "4"}));
    const FinancingPicture none =
        Finance(Standard(), Horizon(1), WithLoans({MakeLoan(1000, 0, 24, 12, LoanKind::Annuity, 1)}));
    EXPECT_EQ(none.MinDscrPeriod, -1);
    EXPECT_FALSE(none.MinDscr.Exists());
    EXPECT_EQ(PlanFigureText(none.DebtLeftAtHorizon), "1000");
}

TEST_F(FinancingTest, TheRulesOfTheSettings) {
    struct Case {
        const char* name;
        void (*change)(FinancingSettings&);
        const char* key;  // "" while the settings stay valid
        const char* rule;
    };
    const Case cases[] = {
        {"a valid loan", [](FinancingSettings&) {}, "", ""},
        {"own funds below 0",
         [](FinancingSettings& s) {
             s.OwnFundsGiven = true;
             s.OwnFunds = M(-1);
         },
         "own_funds", "значение должно быть не меньше 0"},
        {"threshold above 100", [](FinancingSettings& s) { s.DscrThreshold = M(100.0001L); }, "dscr_threshold",
         "значение должно быть от 0 до 100"},
        {"21 loans", [](FinancingSettings& s) { s.Loans.resize(21, s.Loans[0]); }, "loans", "не больше 20 кредитов"},
        {"amount 0", [](FinancingSettings& s) { s.Loans[0].Amount = M(0); }, "loans[0].amount",
         "сумма кредита должна быть больше 0"},
        {"rate 1000", [](FinancingSettings& s) { s.Loans[0].Rate = M(1000); }, "", ""},
        {"rate above 1000", [](FinancingSettings& s) { s.Loans[0].Rate = M(1000.0001L); }, "loans[0].rate",
         "значение должно быть от 0 до 1000"},
        {"term 0", [](FinancingSettings& s) { s.Loans[0].TermMonths = 0; }, "loans[0].term_months",
         "целое число месяцев от 1 до 600"},
        {"term 601", [](FinancingSettings& s) { s.Loans[0].TermMonths = 601; }, "loans[0].term_months",
         "целое число месяцев от 1 до 600"},
        {"grace as long as the term", [](FinancingSettings& s) { s.Loans[0].GraceMonths = 12; },
         "loans[0].grace_months", "целое число месяцев от 0 до срока кредита без одного"},
        {"kind", [](FinancingSettings& s) { s.Loans[0].Kind = static_cast<LoanKind>(2); }, "loans[0].kind",
         "вид \"annuity\" или \"equal_principal\""},
        {"6 payments a year", [](FinancingSettings& s) { s.Loans[0].PaymentsPerYear = 6; },
         "loans[0].payments_per_year", "платежей в год: 12, 4 или 1"},
        {"quarterly over 13 months",
         [](FinancingSettings& s) {
             s.Loans[0].PaymentsPerYear = 4;
             s.Loans[0].TermMonths = 13;
         },
         "loans[0].term_months", "срок должен быть кратен 3 мес. (между платежами)"},
        {"yearly with 6 months of grace",
         [](FinancingSettings& s) {
             s.Loans[0].PaymentsPerYear = 1;
             s.Loans[0].TermMonths = 24;
             s.Loans[0].GraceMonths = 6;
         },
         "loans[0].grace_months", "льготный период должен быть кратен 12 мес. (между платежами)"},
        {"the second loan after the horizon",
         [](FinancingSettings& s) {
             s.Loans.push_back(s.Loans[0]);
             s.Loans[1].StartYear = 6;
         },
         "loans[1].start_year", "год получения от 1 до 5 (горизонт плана)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FinancingSettings s = WithLoans({MakeLoan(1000, 10, 12, 0, LoanKind::Annuity, 12)});
        c.change(s);
        const FinancingProblem p = CheckFinancingSettings(s, 5);
        EXPECT_EQ(p.Key, c.key);
        EXPECT_EQ(p.Rule, c.rule);
    }
    // A loan after the horizon is kept while the horizon alone rules it out.
    FinancingSettings later = WithLoans({MakeLoan(1000, 10, 12, 0, LoanKind::Annuity, 12, 6)});
    EXPECT_FALSE(CheckFinancingSettings(later, 0).Exists());
    const FinancingPicture f = Finance(Standard(), Horizon(5), later);
    EXPECT_EQ(f.Unavailable, FinancingUnavailable::Settings);
    EXPECT_EQ(f.Problem.Key, "loans[0].start_year");
    // No plan, no financing.
    PlanSettings broken = Horizon(5);
    broken.Schedule[0] = M(10);
    EXPECT_EQ(Finance(Standard(), broken, later).Unavailable, FinancingUnavailable::Plan);
    EXPECT_TRUE(FinancingSettings().IsDefault());
    EXPECT_FALSE(later.IsDefault());
}

// Projects and loans drawn at random: what must hold whatever the figures.
TEST_F(FinancingTest, IdentitiesOnGeneratedProjects) {
    std::mt19937 random(26);
    std::uniform_real_distribution<double> unit(0, 1);
    const int kinds[] = {12, 4, 1};
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const EconomicInputs in =
            Project(std::round(1 + 5000 * unit(random)), std::round(100 * unit(random)) + 1,
                    std::round(60 * unit(random)), std::round(50000 * unit(random)), std::round(40 * unit(random)),
                    std::round(100000 * unit(random)));
        PlanSettings plan = Horizon(1 + static_cast<int>(10 * unit(random)),
                                    unit(random) < 0.5 ? PlanStep::Month : PlanStep::Year, 30 * unit(random));
        const PlanPicture own = Plan(in, plan);
        ASSERT_TRUE(own.Available());

        // No loans: the owner's flow is the plan's.
        const FinancingPicture none = Financing(own, plan, FinancingSettings(), {});
        ASSERT_TRUE(none.Available());
        for (std::size_t t = 0; t < own.Periods.size(); ++t)
            ASSERT_EQ(none.Periods[t].EquityCashFlow, own.Periods[t].CashFlow);
        EXPECT_EQ(PlanFigureText(none.EquityNpv), PlanFigureText(own.Npv));

        FinancingSettings s;
        const int count = 1 + static_cast<int>(5 * unit(random));
        for (int k = 0; k < count; ++k) {
            const int perYear = kinds[static_cast<int>(3 * unit(random)) % 3];
            const int gap = 12 / perYear;
            const int payments = 1 + static_cast<int>(std::min(40.0, 600.0 / gap) * unit(random));
            s.Loans.push_back(MakeLoan(std::round(1 + 200000 * unit(random)), std::round(3000 * unit(random)) / 100,
                                       payments * gap, gap * static_cast<int>((payments - 1) * unit(random)),
                                       unit(random) < 0.5 ? LoanKind::Annuity : LoanKind::EqualPrincipal, perYear,
                                       1 + static_cast<int>(plan.HorizonYears * unit(random))));
        }
        const FinancingPicture f = Financing(own, plan, s, {});
        ASSERT_TRUE(f.Available()) << f.Problem.Key << ": " << f.Problem.Rule;
        bool allWithin = true;
        for (std::size_t k = 0; k < s.Loans.size(); ++k) {
            // The principal of each loan sums to its amount.
            Extended principal = 0;
            const std::vector<LoanPayment> schedule = LoanSchedule(s.Loans[k], plan.HorizonYears, plan.Step);
            for (const LoanPayment& p : schedule) principal += p.Principal;
            EXPECT_EQ(RoundMoney(principal), s.Loans[k].Amount);
            EXPECT_EQ(schedule.back().Balance, 0);
            allWithin = allWithin && schedule.back().Period >= 0;
        }
        // Every loan repaid within the horizon leaves no debt.
        if (allWithin) {
            EXPECT_EQ(PlanFigureText(f.DebtLeftAtHorizon), "0");
        }
        // The cash balance is the own funds plus the owner's flows.
        Extended cash = f.OwnFunds;
        for (const FinancingPeriod& e : f.Periods) cash += e.EquityCashFlow;
        EXPECT_EQ(PlanMoneyText(f.Periods.back().CashBalance), PlanMoneyText(cash));
    }
}

}  // namespace
}  // namespace kalmeto
