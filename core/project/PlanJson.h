#pragma once
// The plan's settings as a headless command takes them from a JSON file: an
// object with the keys of the report's plan settings, numbers as JSON numbers
// (a scalar stands for every year or month) and "step" a string. Only
// "discount_rate" is required; a key left out takes its default.
#include <string>
#include <string_view>

#include "economics/Plan.h"

namespace kalmeto {

// False with error naming the key and the rule it breaks (or where the text
// stops being JSON); settings are left alone then.
bool ReadPlanJson(std::string_view text, PlanSettings& settings, std::string& error);

}  // namespace kalmeto
