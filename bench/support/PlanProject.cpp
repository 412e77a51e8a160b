/*
 * Supplies fixed figures for a cash-flow plan: the project's price and page totals, the settings
 * of the plan, and its loans. The three functions are independent and return new values on each
 * call, so a caller may change its copy without affecting another.
 */
#include "PlanProject.h"

namespace kalmeto::bench {

EconomicInputs PlanProject() {
    EconomicInputs in;
    // The long double literals keep the divisions fractional: 365.0L / 12 is about 30.42, where
    // integers would give 30.
    in.DaysPerPeriod = {365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250 / 2, 365.0L / 250 / 2 / 8};
    in.Batch = ReadMoney("1000");
    in.BatchPeriod = 1;
    in.Price = ReadMoney("250");
    in.AuxPerUnit = 12.5L;
    in.PageTotal = {600000, 40, 120000, 30000, 2000, 300, 500, 400, 50, 5, 20};
    return in;
}

PlanSettings ThirtyYearsByMonths() {
    PlanSettings s = WithHorizon(PlanSettings(), 30);
    s.Step = PlanStep::Month;
    s.Volume[0] = ReadMoney("40");
    s.Volume[1] = ReadMoney("80");
    for (auto& g : s.PriceGrowth) g = ReadMoney("4");
    for (auto& g : s.UnitCostGrowth) g = ReadMoney("5");
    for (auto& g : s.FixedCostGrowth) g = ReadMoney("3");
    // Months alternate 80, 120, 80 and so on, six of each, so the year averages 100.
    for (int m = 0; m < 12; ++m) s.Seasonality[static_cast<std::size_t>(m)] = ReadMoney(m % 2 ? "120" : "80");
    s.ResidualPercent = ReadMoney("10");
    return s;
}

FinancingSettings FiveLoans() {
    FinancingSettings f;
    const struct {
        const char* amount;
        const char* rate;
        int term, grace;
        LoanKind kind;
        int perYear, year;
    } loans[] = {
        {"300000", "14", 120, 12, LoanKind::Annuity, 12, 1},
        {"150000", "12", 60, 0, LoanKind::EqualPrincipal, 4, 1},
        {"100000", "9.5", 600, 24, LoanKind::Annuity, 12, 2},  // past the horizon
        {"50000", "0", 36, 0, LoanKind::Annuity, 1, 5},
        {"80000", "16", 240, 12, LoanKind::EqualPrincipal, 12, 10},
    };
    // The table's order is kept in Loans. The third row's 600 months are 50 years, longer than the
    // 30-year plan.
    for (const auto& l : loans) {
        Loan loan;
        loan.Name = "Кредит";
        loan.Amount = ReadMoney(l.amount);
        loan.Rate = ReadMoney(l.rate);
        loan.TermMonths = l.term;
        loan.GraceMonths = l.grace;
        loan.Kind = l.kind;
        loan.PaymentsPerYear = l.perYear;
        loan.StartYear = l.year;
        f.Loans.push_back(loan);
    }
    return f;
}

}  // namespace kalmeto::bench
