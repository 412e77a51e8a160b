#pragma once
// The plan's settings as a headless command takes them from a JSON file: an
// object with the keys of the report's plan settings, numbers as JSON numbers
// (a scalar stands for every year or month) and "step" a string. Only
// "discount_rate" is required; a key left out takes its default.
#include <string>
#include <string_view>
#include <vector>

#include "economics/Financing.h"
#include "economics/Plan.h"
#include "economics/Scenarios.h"

namespace kalmeto {

// False with error naming the key and the rule it breaks (or where the text
// stops being JSON); settings are left alone then.
bool ReadPlanJson(std::string_view text, PlanSettings& settings, std::string& error);

// The same with the plan's financing: "own_funds" and "dscr_threshold" as
// numbers and "loans" an array of objects with "amount", "rate" and
// "term_months" (required) and "name", "grace_months", "kind" ("annuity" or
// "equal_principal"), "payments_per_year" and "start_year".
bool ReadPlanJson(std::string_view text, PlanSettings& settings, FinancingSettings& financing, std::string& error);
// The scenarios and the risk simulation the same file may give: "scenarios"
// a list of {"name", "changes" {factor: percent}, optional "discount_rate"},
// "risk" {"runs", "seed", "ranges" {factor: [minimum, most likely, maximum]}}
// (a factor left out has no change, or does not vary).
struct PlanFileExtras {
    bool ScenariosGiven = false;
    std::vector<Scenario> Scenarios;
    bool RiskGiven = false;
    RiskSettings Risk;
};
bool ReadPlanJson(std::string_view text, PlanSettings& settings, PlanFileExtras& extras, std::string& error);

}  // namespace kalmeto
