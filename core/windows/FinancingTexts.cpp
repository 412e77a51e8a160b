/*
 * Puts the financing and its settings into the Russian wording that the windows show. Setting keys
 * become names, period numbers become labels, and the computed picture becomes indicator rows and
 * warnings. A figure that is missing travels as an empty value with a reason beside it, so the
 * caller chooses which to show. FinancingPeriodLabel names the periods for both the indicators and
 * the warnings, which keeps them alike. The last functions sum the investments by category and put
 * them in order for the financing calculation.
 */
#include "windows/FinancingTexts.h"

#include <algorithm>
#include <map>

#include "windows/PlanTexts.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {

// The extern declaration in the header gives this constant external linkage. Without it a const at
// namespace scope would be local to this source, and the tab could not link to it.
const char* const kDscrColumnName = "DSCR";

// A kind other than EqualPrincipal counts as an annuity, here and in LoanKindName, so a new kind
// has to be added to both.
const char* LoanKindKey(LoanKind kind) { return kind == LoanKind::EqualPrincipal ? "equal_principal" : "annuity"; }

const char* LoanKindName(LoanKind kind) {
    return kind == LoanKind::EqualPrincipal ? "равными долями" : "аннуитетный";
}

// An index past the end is allowed and gives the numbered title, as an unnamed loan does: index 0
// is "Кредит 1".
std::string LoanTitle(const FinancingSettings& settings, std::size_t index) {
    if (index < settings.Loans.size() && !settings.Loans[index].Name.empty()) return settings.Loans[index].Name;
    return "Кредит " + FormatWholeNumber(static_cast<Int64>(index) + 1);
}

// Keys it does not recognise come back unchanged, so a message still names something.
std::string FinancingSettingName(const std::string& key) {
    if (key == "own_funds") return "Собственные средства";
    if (key == "dscr_threshold") return "Порог DSCR";
    if (key == "loans") return "Кредиты";
    const std::size_t close = key.find("].");
    if (key.rfind("loans[", 0) != 0 || close == std::string::npos) return key;
    // In "loans[0].rate" the number starts at 6 and "]." is at 7, so one character, "0", is read
    // and shown as 1: "Кредит 1, ставка, % в год". The brackets must hold a whole number, as the
    // text goes straight to ReadWholeNumber.
    const std::string number = FormatWholeNumber(ReadWholeNumber(key.substr(6, close - 6)) + 1);
    const std::string field = key.substr(close + 2);
    static const std::map<std::string, std::string> names = {
        {"name", "название"},           {"amount", "сумма"},
        {"rate", "ставка, % в год"},    {"term_months", "срок, мес."},
        {"grace_months", "льготный период, мес."}, {"kind", "вид погашения"},
        {"payments_per_year", "платежей в год"},   {"start_year", "год получения"},
    };
    const auto it = names.find(field);
    // A field without a name in the table is shown by its key.
    return "Кредит " + number + ", " + (it == names.end() ? field : it->second);
}

std::string FinancingReason(const FinancingPicture& financing, const PlanPicture& plan) {
    switch (financing.Unavailable) {
        case FinancingUnavailable::None: return {};
        // The plan itself is missing, so the plan's own reason is given instead of one about
        // loans.
        case FinancingUnavailable::Plan: return PlanReason(plan);
        case FinancingUnavailable::Settings:
            return "Финансирование недоступно: " + FinancingSettingName(financing.Problem.Key) + ": " +
                   financing.Problem.Rule + ".";
    }
    return {};
}

// Months count from 1, the first month of firstYear. Taking 1 off before dividing keeps December
// in its own year: with 2025, month 12 gives "12.2025" and month 14 gives 13 % 12 + 1 = 2 and 13 /
// 12 = 1, so "02.2026".
std::string PaymentDate(int month, int firstYear) {
    const int m = (month - 1) % 12 + 1;
    const Int64 year = static_cast<Int64>(firstYear) + (month - 1) / 12;
    return (m < 10 ? "0" : "") + FormatWholeNumber(m) + "." + FormatWholeNumber(year);
}

// Built once and returned by reference. The order is the order of the columns on screen. The tab
// looks for the key "net_profit" to place DSCR before it, so renaming that key would drop DSCR
// from the table.
const std::vector<FinancingColumn>& FinancingColumns() {
    static const std::vector<FinancingColumn> columns = {
        {"received", "Получено кредитов", &FinancingPeriod::Received},
        {"interest", "Проценты", &FinancingPeriod::Interest},
        {"principal", "Погашение долга", &FinancingPeriod::Principal},
        {"debt_service", "Обслуживание долга", &FinancingPeriod::DebtService},
        {"balance", "Остаток долга", &FinancingPeriod::Balance},
        {"net_profit", "Чистая прибыль с учётом процентов", &FinancingPeriod::NetProfit},
        {"equity_cash_flow", "Денежный поток собственника", &FinancingPeriod::EquityCashFlow},
        {"cash_balance", "Остаток денежных средств", &FinancingPeriod::CashBalance},
    };
    return columns;
}

std::string DscrText(const FinancingPeriod& period) { return period.HasDscr ? PlanMoneyText(period.Dscr) : ""; }

std::string FinancingPeriodLabel(int period, const PlanSettings& plan, int firstYear) {
    PlanPeriod p;
    p.Period = period;
    // Any step other than a month is counted as a year.
    const int perYear = plan.Step == PlanStep::Month ? 12 : 1;
    // Rounds up to find the year: monthly period 14 gives (14 + 11) / 12 = 2 and month 14 - 12 =
    // 2, while period 12 stays in year 1 as month 12. By years, the year equals the period and the
    // month is 1. Period 0 is the start and keeps the defaults of PlanPeriod.
    if (period > 0) {
        p.Year = (period + perYear - 1) / perYear;
        p.Month = period - perYear * (p.Year - 1);
    }
    return PlanPeriodLabel(p, plan.Step, firstYear);
}

namespace {

std::string Rates(const std::vector<Extended>& rates) {
    std::string text;
    for (Extended rate : rates) text += (text.empty() ? "" : "; ") + PlanMoneyText(rate);
    return text;
}

}  // namespace

std::vector<FinancingIndicatorRow> FinancingIndicatorRows(const FinancingPicture& f, const PlanSettings& plan,
                                                          int firstYear) {
    std::vector<FinancingIndicatorRow> rows;
    // No rows at all without financing; the tab then blanks its table.
    if (!f.Available()) return rows;
    auto figure = [](const PlanFigure& x) { return PlanFigureText(x); };
    // The reason is left empty when the figure exists.
    auto gap = [](const PlanFigure& x) { return x.Exists() ? std::string() : PlanGapText(x.Gap); };
    rows.push_back({"equity_npv", "ЧДД собственника", figure(f.EquityNpv), gap(f.EquityNpv)});
    // There may be several rates of return. They are joined with "; " and the gap text then
    // carries a note on it, so here a value and a gap can come together. An empty list is
    // explained by the flow having no change of sign.
    rows.push_back({"equity_irr", "ВНД собственника, % в год", Rates(f.EquityIrr),
                    f.EquityIrr.empty() ? PlanGapText(PlanGap::NoSignChange)
                                        : (f.EquityIrr.size() > 1 ? kPlanSeveralRates : "")});
    const std::string noService = "Нет платежей по кредитам в горизонте плана.";
    // A negative period means that no period has debt service. Period 0 is a valid one, so the
    // test is < 0.
    rows.push_back({"min_dscr", "Наименьший DSCR", figure(f.MinDscr), f.MinDscrPeriod < 0 ? noService : gap(f.MinDscr)});
    rows.push_back({"min_dscr_period", "Период наименьшего DSCR",
                    f.MinDscrPeriod < 0 ? "" : FinancingPeriodLabel(f.MinDscrPeriod, plan, firstYear),
                    f.MinDscrPeriod < 0 ? noService : ""});
    std::string below;
    for (int t : f.PeriodsBelowThreshold) below += (below.empty() ? "" : "; ") + FinancingPeriodLabel(t, plan, firstYear);
    // "нет" is an answer, not a missing value, so it stands as the value with no reason beside it.
    // The first cash gap does the same.
    rows.push_back({"periods_below_threshold", "Периоды с DSCR ниже порога", below.empty() ? "нет" : below, ""});
    rows.push_back({"first_cash_gap_period", "Первый кассовый разрыв",
                    f.FirstCashGap < 0 ? "нет" : FinancingPeriodLabel(f.FirstCashGap, plan, firstYear), ""});
    rows.push_back({"lowest_cash_balance", "Наименьший остаток денежных средств", figure(f.LowestCashBalance),
                    gap(f.LowestCashBalance)});
    rows.push_back({"debt_left_at_horizon", "Остаток долга на конец горизонта", figure(f.DebtLeftAtHorizon),
                    gap(f.DebtLeftAtHorizon)});
    return rows;
}

std::vector<std::string> FinancingWarnings(const FinancingPicture& f, const FinancingSettings& settings,
                                           const PlanSettings& plan, int firstYear, const WarningFigures& figures) {
    std::vector<std::string> out;
    if (!f.Available()) return out;
    // Period 0 counts as a gap too; a negative number means there is none.
    if (f.FirstCashGap >= 0)
        out.push_back("Кассовый разрыв: остаток денежных средств ниже нуля с периода «" +
                      FinancingPeriodLabel(f.FirstCashGap, plan, firstYear) + "», наименьший остаток " +
                      figures.Money(f.LowestCashBalance) + ".");
    if (!f.PeriodsBelowThreshold.empty()) {
        std::string periods;
        for (int t : f.PeriodsBelowThreshold)
            periods += (periods.empty() ? "" : ", ") + FinancingPeriodLabel(t, plan, firstYear);
        out.push_back("DSCR ниже порога " + figures.Threshold(settings.DscrThreshold) + " в периодах: " + periods + ".");
    }
    // A shortfall of zero or less means that the sources cover the investments, so it gives no
    // warning.
    if (f.Shortfall.Exists() && f.Shortfall.Value > 0)
        out.push_back("Источники не покрывают вложения: не хватает " + figures.Money(f.Shortfall) + ".");
    return out;
}

// Reads page 0 of the index and of the calculation. Entries with the same category are added up,
// and those without one are gathered under the untitled name.
std::vector<InvestmentCategory> InvestmentCategories(const TCategoryIndex& index, const TCalcState& calc) {
    std::map<std::string, Extended> sums;
    for (const TIndexEntry e : index.Entries(0)) {
        const std::string_view name = e.Category.empty() ? std::string_view(UntitledCategoryName()) : e.Category;
        sums[std::string(name)] += e.Cost.ToExtended();
    }
    std::optional<Extended> unforeseen;
    // The share is what the page's total adds to its sum: 1100 against 1000 gives 100. With a
    // multiplier of 1 it stays unset, so no zero row appears.
    if (calc.UnforeseenMultiplier[0] != 1) unforeseen = calc.PageTotal[0] - calc.PageSum[0];
    return InvestmentCategories(sums, unforeseen);
}

// The map is ordered by bytes. A no-break space starts with C2, after the Latin letters but before
// the Cyrillic ones at D0, so a single pass would put the program's own names among the user's.
// Two passes keep them apart.
std::vector<InvestmentCategory> InvestmentCategories(const std::map<std::string, Extended>& sums,
                                                     std::optional<Extended> unforeseen) {
    // Removes the two UTF-8 bytes of each leading no-break space. The passes below test the
    // untrimmed name, since the mark is gone after this.
    auto trimmed = [](std::string name) {
        while (name.rfind("\xC2\xA0", 0) == 0) name.erase(0, 2);
        return name;
    };
    std::vector<InvestmentCategory> out;
    // The names of the program's own (a no-break space first) after the user's.
    for (int own = 0; own < 2; ++own)
        for (const auto& [name, amount] : sums)
            if ((name.rfind("\xC2\xA0", 0) == 0) == (own == 1)) out.push_back({trimmed(name), amount});
    // Added after both passes, so the unforeseen share is last whatever its name.
    if (unforeseen) out.push_back({trimmed(UnforeseenCategoryName()), *unforeseen});
    return out;
}

}  // namespace kalmeto
