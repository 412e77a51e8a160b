#pragma once
// The project and the plan the plan's benchmarks share: a product of 1000
// units a month with costs on every page, and 30 years by months with a
// ramp-up, growth of every kind, seasonality and a residual value.
#include "economics/Plan.h"

namespace kalmeto::bench {

EconomicInputs PlanProject();
PlanSettings ThirtyYearsByMonths();

}  // namespace kalmeto::bench
