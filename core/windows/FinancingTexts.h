#pragma once
// The plan's financing in words, for the plan window, the reports and the
// workbook: the loans' settings, the columns of the periods, the indicators,
// the warnings, why the financing is missing, and the investments by
// category that sources and uses start from.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "economics/Financing.h"
#include "windows/CalcState.h"

namespace kalmeto {

class TCategoryIndex;

// "annuity", "equal_principal".
const char* LoanKindKey(LoanKind kind);
// The kind as the window names it ("аннуитетный", "равными долями").
const char* LoanKindName(LoanKind kind);
// A loan's name as shown: its own, or "Кредит N" (N from 1) when it has none.
std::string LoanTitle(const FinancingSettings& settings, std::size_t index);
// The setting named by its report key ("own_funds", "dscr_threshold" or a
// loan's key such as "loans[0].rate").
std::string FinancingSettingName(const std::string& key);
// Why the financing is not there, one line ("" while it is).
std::string FinancingReason(const FinancingPicture& financing, const PlanPicture& plan);

// The month of a payment ("03.2025"), counted from the plan's start in the
// project's year.
std::string PaymentDate(int month, int firstYear);

// The period columns of the financing table, with the report's keys; DSCR
// is shown apart (empty where there is no debt service).
struct FinancingColumn {
    const char* Key;   // "received" ...
    const char* Name;  // "Получено кредитов"
    Extended FinancingPeriod::*Field;
};
const std::vector<FinancingColumn>& FinancingColumns();
extern const char* const kDscrColumnName;  // "DSCR"
std::string DscrText(const FinancingPeriod& period);

// The indicators in the order they are shown: report key, name, value as
// shown ("" when missing) and why it is missing.
struct FinancingIndicatorRow {
    const char* Key;
    std::string Name, Value, Gap;
};
std::vector<FinancingIndicatorRow> FinancingIndicatorRows(const FinancingPicture& financing,
                                                          const PlanSettings& plan, int firstYear);

// How the warnings write their figures: the amounts of money and the
// coverage threshold (by default as the windows show them).
struct WarningFigures {
    std::function<std::string(const PlanFigure&)> Money = PlanFigureText;
    std::function<std::string(Currency)> Threshold = [](Currency c) { return FormatMoney(c); };
};
// The warnings in plain words: a cash gap (its first period and the lowest
// balance), the periods whose coverage is below the threshold and the
// investments the sources leave uncovered.
std::vector<std::string> FinancingWarnings(const FinancingPicture& financing, const FinancingSettings& settings,
                                           const PlanSettings& plan, int firstYear,
                                           const WarningFigures& figures = {});

// The label of period t as the plan names it.
std::string FinancingPeriodLabel(int period, const PlanSettings& plan, int firstYear);

// The investments page by category, as the diagram groups it: each
// category's costs (those without one as "(Без названия)"), then the page's
// unforeseen share; in the order of the names.
std::vector<InvestmentCategory> InvestmentCategories(const TCategoryIndex& index, const TCalcState& calc);
// The same of the sums by category (the untitled one by its name) and the
// page's unforeseen share, if it has one.
std::vector<InvestmentCategory> InvestmentCategories(const std::map<std::string, Extended>& sums,
                                                     std::optional<Extended> unforeseen);

}  // namespace kalmeto
