#pragma once
// A project with every page that matters to the cash-flow plan, and a plan of
// 30 years by months with a ramp-up, growth, seasons and a residual value,
// and loans for it.
#include "economics/Financing.h"
#include "economics/Plan.h"

namespace kalmeto::bench {

EconomicInputs PlanProject();
PlanSettings ThirtyYearsByMonths();
// Five loans of every kind over the thirty years, one of them past the horizon.
FinancingSettings FiveLoans();

}  // namespace kalmeto::bench
