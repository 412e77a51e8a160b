#pragma once
// Scenarios, critical values and the risk simulation in words, for the
// scenarios window, the reports and the workbook: the figures of a scenario
// as texts, the rows the scenarios are compared by, the critical values as
// the margin of safety of each factor.
#include <array>
#include <string>
#include <vector>

#include "economics/Scenarios.h"

namespace kalmeto {

// A scenario's figures as shown ("" for what does not exist); the payback as
// the three texts of the main window's payback table.
struct ScenarioTexts {
    std::string AnnualProfit, BreakEven;
    std::array<std::string, 3> Payback;
    std::string Npv;
    std::vector<std::string> Irr;
    std::string DiscountedPayback;
    // With loans: the smallest DSCR, and the number of the first period with
    // a cash gap ("" without one); Financing: these two are known.
    bool Financing = false;
    std::string MinDscr, FirstCashGap;
};
ScenarioTexts TextsOf(const ScenarioFigures& figures);

// The rows the scenarios are compared by, in order, and which way is better.
enum class ScenarioRow { AnnualProfit, BreakEven, Payback, Npv, Irr, DiscountedPayback, MinDscr, FirstCashGap };
struct ScenarioRowText {
    ScenarioRow Row;
    const char* Name;
    bool PlanOnly;      // shown only with a plan
    bool HigherBetter;  // else the lower
    bool LoansOnly = false;  // shown only with loans
};
const std::vector<ScenarioRowText>& ScenarioRows();
// Whether a row is shown: with a plan, with loans.
bool ScenarioRowShown(const ScenarioRowText& row, bool plan, bool loans);
// The row's text for a scenario (the rates joined by "; "; the first cash
// gap "нет" where the financing has none).
std::string ScenarioRowValue(const ScenarioTexts& texts, ScenarioRow row);
// The column of the best figure of the row, -1 when none is better than the
// others (no two figures to compare, or all equal).
int BestScenario(const std::vector<ScenarioFigures>& figures, ScenarioRow row);

// The base scenario: "Базовый", nothing changed.
Scenario BaseScenario();
// The change as a text with its sign ("+10 %", "−5,5 %", "0 %").
std::string ChangePercentText(Currency percent);

// A critical value as a money text, "" when there is none (JSON), or "нет".
std::string CriticalText(const CriticalValue& value);
extern const char* const kNoCriticalValue;  // "нет"
// The margin of safety the value leaves: "может снизиться на 12,5 %",
// "может вырасти на 40 %", "уже убыток: нужно +12 %" ...; "нет" without one.
std::string SafetyText(SensitivityFactor factor, const CriticalValue& value, bool profitNow);

// The histogram of a simulation: the figure the loss is judged by (ЧДД with
// a plan, else the annual net profit) in bins of equal width from the
// smallest run to the largest, and its three quantiles.
struct RiskHistogram {
    std::string Axis;             // the figure's name
    std::vector<Extended> Edges;  // bins + 1, ascending
    std::vector<int> Counts;
    Extended P10 = 0, P50 = 0, P90 = 0;
    bool Empty() const { return Counts.empty(); }
};
// None for a result without figures; one bin when every run gave the same.
RiskHistogram HistogramOf(const RiskResult& result, int bins = 30);

// Why the simulation has no figures, one line ("" when it has).
std::string RiskReason(const RiskResult& result);

}  // namespace kalmeto
