#pragma once
// A project with every page that matters to the cash-flow plan, and a plan of
// 30 years by months with a ramp-up, growth, seasons and a residual value.
#include "economics/Plan.h"

namespace kalmeto::bench {

EconomicInputs PlanProject();
PlanSettings ThirtyYearsByMonths();

}  // namespace kalmeto::bench
