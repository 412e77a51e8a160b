#pragma once
// The cash-flow plan in words, for its window, the reports and the workbook:
// the names of the settings and the indicators, their meanings, why a figure
// or the whole plan is missing, and the periods' labels.
#include <string>
#include <vector>

#include "economics/Plan.h"

namespace kalmeto {

// "year", "month".
const char* PlanStepKey(PlanStep step);
// The setting named by its report key, as the window names it ("Ставка дисконтирования, % в год").
std::string PlanSettingName(const std::string& key);
// Why the plan is not there, one line ("" while it is).
std::string PlanReason(const PlanPicture& plan);
// Why a figure is empty, for its tool tip.
std::string PlanGapText(PlanGap gap);
// Under more than one rate of return.
extern const char* const kPlanSeveralRates;

// "начало" for period 0; then the calendar years from the project's year
// ("2024") or the months ("01.2024").
std::string PlanPeriodLabel(const PlanPeriod& period, PlanStep step, int firstYear);

// The indicators in the order they are shown, with the report's keys.
enum class PlanIndicator { NetCash, Npv, Irr, Mirr, Pi, Payback, DiscountedPayback };
struct PlanIndicatorText {
    PlanIndicator Indicator;
    const char* Key;      // "net_cash" ...
    const char* Name;     // "ЧД — чистый доход"
    const char* Meaning;  // one line in plain words
};
const std::vector<PlanIndicatorText>& PlanIndicatorTexts();
// The indicator's value as shown ("" when missing; the rates joined by "; ").
std::string PlanIndicatorValue(const PlanPicture& plan, PlanIndicator indicator);
// Why it is missing ("" when it is there).
std::string PlanIndicatorGap(const PlanPicture& plan, PlanIndicator indicator);

// The period columns of the cash-flow table, with the report's keys.
struct PlanColumn {
    const char* Key;   // "units" ...
    const char* Name;  // "Продукции, ед."
    Extended PlanPeriod::*Field;
};
const std::vector<PlanColumn>& PlanColumns();

}  // namespace kalmeto
