// The financing keeps every figure in Extended from the loans' schedules to
// the indicators; only the texts round them as money.
#include "economics/Financing.h"

#include <algorithm>
#include <cmath>

namespace kalmeto {

const char* const kOwnFundsName = "Собственные средства";

// A field missing from this comparison would let two different loans pass as equal, and with them
// the settings that hold them.
bool operator==(const Loan& a, const Loan& b) {
    return a.Name == b.Name && a.Amount == b.Amount && a.Rate == b.Rate && a.TermMonths == b.TermMonths &&
           a.GraceMonths == b.GraceMonths && a.Kind == b.Kind && a.PaymentsPerYear == b.PaymentsPerYear &&
           a.StartYear == b.StartYear;
}

// An own-funds amount that is not marked as given is ignored, so a leftover amount does not make
// settings differ. The order of the loans does count.
bool operator==(const FinancingSettings& a, const FinancingSettings& b) {
    return a.OwnFundsGiven == b.OwnFundsGiven && (!a.OwnFundsGiven || a.OwnFunds == b.OwnFunds) &&
           a.DscrThreshold == b.DscrThreshold && a.Loans == b.Loans;
}

bool FinancingSettings::IsDefault() const { return *this == FinancingSettings(); }

namespace {

FinancingProblem Problem(std::string key, std::string rule) { return {std::move(key), std::move(rule)}; }

std::string Whole(int value) { return FormatWholeNumber(static_cast<Int64>(value)); }

// Characters, as the project file counts them (one byte each).
std::size_t Characters(const std::string& utf8) {
    std::size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a Cyrillic letter of
    // two bytes counts once.
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

}  // namespace

// Returns the first broken rule only, with the key of its field; an empty problem means the
// settings passed. Financing relies on these checks for its indexes into the periods.
FinancingProblem CheckFinancingSettings(const FinancingSettings& s, int horizonYears) {
    if (s.OwnFundsGiven && s.OwnFunds.Units() < 0) return Problem("own_funds", "значение должно быть не меньше 0");
    const Extended threshold = s.DscrThreshold.ToExtended();
    if (!(threshold >= 0 && threshold <= kMaxDscrThreshold))
        return Problem("dscr_threshold", "значение должно быть от 0 до " + Whole(static_cast<int>(kMaxDscrThreshold)));
    if (s.Loans.size() > static_cast<std::size_t>(kMaxLoans))
        return Problem("loans", "не больше " + Whole(kMaxLoans) + " кредитов");
    for (std::size_t i = 0; i < s.Loans.size(); ++i) {
        const Loan& l = s.Loans[i];
        // The index counts from 0: the second loan's rate is reported as "loans[1].rate".
        const std::string key = "loans[" + Whole(static_cast<int>(i)) + "].";
        if (Characters(l.Name) > 255) return Problem(key + "name", "не длиннее 255 знаков");
        if (l.Amount.Units() <= 0) return Problem(key + "amount", "сумма кредита должна быть больше 0");
        const Extended rate = l.Rate.ToExtended();
        if (!(rate >= 0 && rate <= kMaxLoanRate))
            return Problem(key + "rate", "значение должно быть от 0 до " + Whole(static_cast<int>(kMaxLoanRate)));
        if (l.TermMonths < 1 || l.TermMonths > kMaxLoanMonths)
            return Problem(key + "term_months", "целое число месяцев от 1 до " + Whole(kMaxLoanMonths));
        // Grace shorter than the term leaves at least one payment to repay the principal.
        if (l.GraceMonths < 0 || l.GraceMonths >= l.TermMonths)
            return Problem(key + "grace_months", "целое число месяцев от 0 до срока кредита без одного");
        if (l.Kind != LoanKind::Annuity && l.Kind != LoanKind::EqualPrincipal)
            return Problem(key + "kind", "вид \"annuity\" или \"equal_principal\"");
        // Has to come before the division below, which needs a divisor of 12 other than 0.
        if (l.PaymentsPerYear != 12 && l.PaymentsPerYear != 4 && l.PaymentsPerYear != 1)
            return Problem(key + "payments_per_year", "платежей в год: 12, 4 или 1");
        // Quarterly payments are 3 months apart, so a term of 15 months passes and one of 14 does
        // not.
        const int months = 12 / l.PaymentsPerYear;
        if (l.TermMonths % months != 0)
            return Problem(key + "term_months", "срок должен быть кратен " + Whole(months) + " мес. (между платежами)");
        if (l.GraceMonths % months != 0)
            return Problem(key + "grace_months",
                           "льготный период должен быть кратен " + Whole(months) + " мес. (между платежами)");
        // Without a horizon the longest plan is the limit.
        const int lastYear = horizonYears > 0 ? horizonYears : kPlanMaxYears;
        if (l.StartYear < 1 || l.StartYear > lastYear)
            return Problem(key + "start_year", "год получения от 1 до " + Whole(lastYear) +
                                                   (horizonYears > 0 ? " (горизонт плана)" : ""));
    }
    return {};
}

namespace {

// Each payment of the loan in turn, to the last or until the visitor says
// stop (false).
template <class Visit>
void ForEachPayment(const Loan& loan, int horizonYears, PlanStep step, Visit&& visit) {
    // LoanSchedule passes loans on without checking them, so figures that would give a zero gap or
    // a division by zero yield no payments.
    if (loan.PaymentsPerYear <= 0 || loan.PaymentsPerYear > 12) return;
    const int gap = 12 / loan.PaymentsPerYear;  // months between payments
    // A term of 12 months with 3 months of grace, paid quarterly, gives m = 4 and h = 1: one
    // payment of interest only, then three that repay the principal.
    const int m = loan.TermMonths / gap, h = loan.GraceMonths / gap;
    if (m <= 0 || h >= m) return;
    const Extended A = loan.Amount.ToExtended();
    const Extended i = loan.Rate.ToExtended() / 100 / loan.PaymentsPerYear;
    const int repaid = m - h;  // payments that repay the principal
    // The level payment that clears A over the repaying payments. For 1200 at 12 % a year in 12
    // monthly payments, i = 0.01 and it is about 106.62. A rate of 0 would make the formula 0 / 0,
    // hence the plain split.
    const Extended instalment = i == 0 ? A / repaid : A * i / (1 - std::pow(1 + i, -static_cast<Extended>(repaid)));
    const Extended equalPart = A / repaid;
    const int receivedMonth = 12 * (loan.StartYear - 1);  // the months before the receipt
    const int lastMonth = 12 * horizonYears;
    Extended balance = A;
    for (int q = 1; q <= m; ++q) {
        LoanPayment pay;
        pay.Number = q;
        pay.Month = receivedMonth + gap * q;
        // Past the horizon Period keeps its initial value. In yearly steps the month rounds up to
        // its year: month 12 falls in period 1, month 13 in period 2.
        if (pay.Month <= lastMonth) pay.Period = step == PlanStep::Month ? pay.Month : (pay.Month + 11) / 12;
        // Charged on the balance before this payment's principal is taken off.
        pay.Interest = balance * i;
        // The last payment takes whatever is left, so the rounding noise of the earlier ones
        // cannot leave a remainder.
        if (q == m)
            pay.Principal = balance;
        else if (q > h)
            pay.Principal = loan.Kind == LoanKind::Annuity ? instalment - pay.Interest : equalPart;
        balance = q == m ? 0 : balance - pay.Principal;
        pay.Balance = balance;
        if (!visit(pay)) return;
    }
}

}  // namespace

std::vector<LoanPayment> LoanSchedule(const Loan& loan, int horizonYears, PlanStep step) {
    std::vector<LoanPayment> out;
    // An upper bound, as payments are at least a month apart; the max keeps a negative term from
    // turning into a huge size.
    out.reserve(static_cast<std::size_t>(std::max(loan.TermMonths, 0)));
    ForEachPayment(loan, horizonYears, step, [&out](const LoanPayment& pay) {
        out.push_back(pay);
        return true;
    });
    return out;
}

// Lays the loans over the plan's periods first, then walks the periods once to carry the debt and
// the cash forward, and finally compares uses with sources. Period 0 is the start; the later ones
// are months or years, by the plan's step. An unavailable plan or a broken setting returns early
// with the reason.
FinancingPicture Financing(const PlanPicture& plan, const PlanSettings& planSettings,
                           const FinancingSettings& settings, const std::vector<InvestmentCategory>& categories) {
    FinancingPicture f;
    if (!plan.Available()) {
        f.Unavailable = FinancingUnavailable::Plan;
        return f;
    }
    f.Problem = CheckFinancingSettings(settings, planSettings.HorizonYears);
    if (f.Problem.Exists()) {
        f.Unavailable = FinancingUnavailable::Settings;
        return f;
    }
    const std::size_t periods = plan.Periods.size();
    const int perYear = planSettings.Step == PlanStep::Month ? 12 : 1;

    f.Periods.resize(periods);
    for (std::size_t t = 0; t < periods; ++t) f.Periods[t].Period = static_cast<int>(t);
    for (const Loan& loan : settings.Loans) {
        // A loan arrives at the end of the period before its year: for year 2 that is index 12 in
        // months or 1 in years, so its first payment always falls in a later period.
        f.Periods[static_cast<std::size_t>((loan.StartYear - 1) * perYear)].Received += loan.Amount.ToExtended();
        // The payments beyond the horizon are outside the plan.
        ForEachPayment(loan, planSettings.HorizonYears, planSettings.Step, [&f](const LoanPayment& pay) {
            // Payment months only rise, so the first one outside the plan ends the walk.
            if (pay.Period < 0) return false;
            FinancingPeriod& e = f.Periods[static_cast<std::size_t>(pay.Period)];
            e.Interest += pay.Interest;
            e.Principal += pay.Principal;
            return true;
        });
    }

    const PlanPeriod& start = plan.Periods[0];
    // When not given, own funds cover what the loans of period 0 leave open of the starting
    // investments: 1000 less 700 gives 300. Later investments are not counted in.
    f.OwnFunds = settings.OwnFundsGiven ? settings.OwnFunds.ToExtended()
                                        : std::max<Extended>(0, start.Investments - f.Periods[0].Received);

    const Extended threshold = settings.DscrThreshold.ToExtended();
    std::vector<Extended> flows(periods);
    Extended balance = 0, cash = 0, npv = 0, lowest = 0, minDscr = 0;
    for (std::size_t t = 0; t < periods; ++t) {
        const PlanPeriod& p = plan.Periods[t];
        FinancingPeriod& e = f.Periods[t];
        e.DebtService = e.Interest + e.Principal;
        balance += e.Received - e.Principal;
        e.Balance = balance;
        if (t == 0) {
            // Own funds enter the cash balance but not the equity flow, where they would cancel
            // the owner's outlay.
            e.EquityCashFlow = -p.Investments + e.Received;
            cash = f.OwnFunds + e.EquityCashFlow;
        } else {
            // Interest lowers the base of the profit share, so the share is worked out again. With
            // 500 before, interest of 100 and a share of 0.2: 400 - 80 = 320. A loss bears no
            // share.
            e.BeforeProfitCosts = p.BeforeProfitCosts - e.Interest;
            e.ProfitCosts = plan.ProfitShare * std::max<Extended>(0, e.BeforeProfitCosts);
            e.NetProfit = e.BeforeProfitCosts - e.ProfitCosts;
            // Principal is no cost and leaves the profit alone; it reduces only the cash.
            e.EquityCashFlow = e.NetProfit - p.Investments + p.Residual + e.Received - e.Principal;
            cash += e.EquityCashFlow;
        }
        e.CashBalance = cash;
        flows[t] = e.EquityCashFlow;
        npv += e.EquityCashFlow * p.DiscountFactor;
        // Period 0 sets the first value, otherwise a balance that stays positive would report a
        // lowest of 0.
        if (t == 0 || cash < lowest) lowest = cash;
        if (cash < 0 && f.FirstCashGap < 0) f.FirstCashGap = static_cast<int>(t);
        // A period without payments has no ratio, which also keeps the divisor above 0.
        if (e.DebtService > 0) {
            e.HasDscr = true;
            // Net profit already has the interest taken off, so it is added back: (320 + 100) /
            // 300 = 1.4. A ratio equal to the threshold is not below it.
            e.Dscr = (e.NetProfit + e.Interest) / e.DebtService;
            e.BelowThreshold = e.Dscr < threshold;
            if (e.BelowThreshold) f.PeriodsBelowThreshold.push_back(static_cast<int>(t));
            if (f.MinDscrPeriod < 0 || e.Dscr < minDscr) {
                minDscr = e.Dscr;
                f.MinDscrPeriod = static_cast<int>(t);
            }
        }
    }
    f.EquityNpv = PlanMoneyFigure(npv);
    f.EquityIrr = RatesOfReturn(flows, plan.PeriodYears);
    if (f.MinDscrPeriod >= 0) {
        // Periods equal but for the last bits of the arithmetic (a loss
        // before the interest covers the same in every such month): the
        // first of them.
        const Extended close = minDscr + 1e-12L * std::max<Extended>(1, std::fabs(minDscr));
        // Only the period moves to the earlier match; MinDscr still reports the lowest ratio
        // itself.
        for (const FinancingPeriod& e : f.Periods)
            if (e.HasDscr && e.Dscr <= close) {
                f.MinDscrPeriod = e.Period;
                break;
            }
        f.MinDscr = PlanMoneyFigure(minDscr);
    } else {
        f.MinDscr.Gap = PlanGap::NoFlows;
    }
    f.LowestCashBalance = PlanMoneyFigure(lowest);
    f.DebtLeftAtHorizon = PlanMoneyFigure(balance);

    // The uses: each category's share of the investments in every year of
    // the schedule that pays some.
    for (std::size_t k = 0; k < planSettings.Schedule.size(); ++k) {
        // Schedule holds percents by year from index 0: 60 % at index 1 puts 300 of a category of
        // 500 into year 2.
        const Extended share = planSettings.Schedule[k].ToExtended() / 100;
        if (share == 0) continue;
        for (const InvestmentCategory& c : categories) {
            if (c.Amount == 0) continue;
            f.Uses.push_back({c.Name, static_cast<int>(k) + 1, c.Amount * share});
            f.UsesTotal += c.Amount * share;
        }
    }
    f.Sources.push_back({kOwnFundsName, f.OwnFunds});
    f.SourcesTotal = f.OwnFunds;
    // Loans count in full whatever their year, so the shortfall compares totals only; a lack of
    // cash at a given time shows in FirstCashGap.
    for (const Loan& loan : settings.Loans) {
        f.Sources.push_back({loan.Name, loan.Amount.ToExtended()});
        f.SourcesTotal += loan.Amount.ToExtended();
    }
    // A surplus of sources is reported as a shortfall of 0.
    f.Shortfall = PlanMoneyFigure(std::max<Extended>(0, f.UsesTotal - f.SourcesTotal));
    return f;
}

}  // namespace kalmeto
