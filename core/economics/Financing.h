#pragma once
// Financing of the plan: own funds and loans with their schedules, the loans'
// interest as a cost before the profit page, the owner's cash flow and cash
// balance (a balance below 0 is a cash gap), the debt service coverage ratio
// per period, and sources and uses of the investments. Built on the plan's
// periods; everything is computed in Extended and rounded only where shown.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "economics/Plan.h"

namespace kalmeto {

enum class LoanKind : std::uint8_t { Annuity = 0, EqualPrincipal = 1 };

constexpr int kMaxLoans = 20;
constexpr int kMaxLoanMonths = 600;

struct Loan {
    std::string Name;                          // UTF-8
    Currency Amount;                           // A > 0
    Currency Rate;                             // j, % a year, nominal
    int TermMonths = 12;                       // n, 1..600
    int GraceMonths = 0;                       // g, interest only, 0 <= g < n
    LoanKind Kind = LoanKind::Annuity;
    int PaymentsPerYear = 12;                  // p: 12, 4 or 1; 12/p divides n and g
    int StartYear = 1;                         // received at the start of year k, 1..N

    friend bool operator==(const Loan& a, const Loan& b);
    friend bool operator!=(const Loan& a, const Loan& b) { return !(a == b); }
};

// The financing as the project stores it with the plan. Own funds not given
// take their default: the investments paid at the start less the loans
// received then, not below 0.
struct FinancingSettings {
    bool OwnFundsGiven = false;
    Currency OwnFunds;
    Currency DscrThreshold = Currency::FromUnits(12000);  // 1.2
    std::vector<Loan> Loans;

    // Nothing set: a project with such settings has no financing to store.
    bool IsDefault() const;
    friend bool operator==(const FinancingSettings& a, const FinancingSettings& b);
    friend bool operator!=(const FinancingSettings& a, const FinancingSettings& b) { return !(a == b); }
};

constexpr Extended kMaxLoanRate = 1000;   // % a year
constexpr Extended kMaxDscrThreshold = 100;

// One broken rule: the key as the report names it ("loans[0].rate") and the
// rule in words.
struct FinancingProblem {
    std::string Key;
    std::string Rule;
    bool Exists() const { return !Key.empty(); }
};
// The first rule the settings break. With a horizon (years, 1..30) the loans
// must also be received within it; 0 checks the form alone, as a file keeps
// the settings while the plan's horizon changes.
FinancingProblem CheckFinancingSettings(const FinancingSettings& settings, int horizonYears);

// One payment of a loan: its number q (1..m), its month counted from the
// plan's start (1 is the first month of year 1), the plan period it falls in
// (-1 beyond the horizon), and its figures; Balance after the payment.
struct LoanPayment {
    int Number = 0;
    int Month = 0;
    int Period = -1;
    Extended Interest = 0, Principal = 0, Balance = 0;
};
// The loan's payments, the last taking the remaining balance; the periods
// are those of a plan of that horizon and step.
std::vector<LoanPayment> LoanSchedule(const Loan& loan, int horizonYears, PlanStep step);

struct FinancingPeriod {
    int Period = 0;
    Extended Received = 0, Interest = 0, Principal = 0, DebtService = 0, Balance = 0;
    bool HasDscr = false;  // only where there is debt service
    Extended Dscr = 0;
    bool BelowThreshold = false;
    Extended BeforeProfitCosts = 0, ProfitCosts = 0, NetProfit = 0;  // with the interest
    Extended EquityCashFlow = 0, CashBalance = 0;
};

// A cost category of the investments page and its amount (the page's
// unforeseen share as a category of its own).
struct InvestmentCategory {
    std::string Name;
    Extended Amount = 0;
};
struct FundsUse {
    std::string Category;
    int Year = 0;  // the year of the schedule, 1..N, paid at its start
    Extended Amount = 0;
};
struct FundsSource {
    std::string Name;
    Extended Amount = 0;
};

enum class FinancingUnavailable : std::uint8_t {
    None,
    Plan,      // the plan itself is not there (PlanPicture::Unavailable)
    Settings,  // the settings break a rule (FinancingPicture::Problem)
};

struct FinancingPicture {
    FinancingUnavailable Unavailable = FinancingUnavailable::None;
    bool Available() const { return Unavailable == FinancingUnavailable::None; }
    FinancingProblem Problem;

    Extended OwnFunds = 0;                 // as applied
    std::vector<FinancingPeriod> Periods;  // t = 0..T (the loans' schedules: LoanSchedule)

    PlanFigure EquityNpv;
    std::vector<Extended> EquityIrr;  // percent per year, ascending
    PlanFigure MinDscr;               // missing (NoFlows) without any debt service
    int MinDscrPeriod = -1;
    std::vector<int> PeriodsBelowThreshold;
    int FirstCashGap = -1;  // none
    PlanFigure LowestCashBalance, DebtLeftAtHorizon;

    std::vector<FundsUse> Uses;
    std::vector<FundsSource> Sources;  // own funds first, then each loan
    Extended UsesTotal = 0, SourcesTotal = 0;
    PlanFigure Shortfall;  // uses less sources, 0 when the sources cover them
};

// The name of own funds among the sources.
extern const char* const kOwnFundsName;  // "Собственные средства"

// The financing of a plan made with those plan settings; the categories give
// the investments page by category (their amounts add up to the plan's
// investments).
FinancingPicture Financing(const PlanPicture& plan, const PlanSettings& planSettings,
                           const FinancingSettings& settings, const std::vector<InvestmentCategory>& categories);

}  // namespace kalmeto
