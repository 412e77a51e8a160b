#pragma once
// Small projects whose figures the tests work out by hand.
#include "economics/Economics.h"

namespace kalmeto::test {

// 1000 units a month (12000 a year) at 5.5, a cost of 2 per unit, 3000 a
// month (36000 a year) and 10 % of the profit, in 2023 with 250 working days
// of one 8-hour shift: margin 3.5, 0.5 a unit after the fixed costs, a net
// profit of 0.45 * 12000 = 5400 a year. A price 10 % lower makes a loss.
EconomicInputs NearBreakEven();

// A batch of q units a year at the price, with the per-unit costs, the
// fixed costs of a year, the investments and the turnover and profit pages
// (percent), in a year of 365 days with 250 working days of one 8-hour shift.
EconomicInputs YearlyProject(Extended q, Extended price, Extended perUnit, Extended perYear, Extended investments,
                             Extended turnover = 0, Extended profit = 0);

}  // namespace kalmeto::test
