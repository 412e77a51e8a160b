#pragma once
// Small projects whose figures the tests work out by hand.
#include "economics/Economics.h"

namespace kalmeto::test {

// 1000 units a month (12000 a year) at 5.5, a cost of 2 per unit, 3000 a
// month (36000 a year) and 10 % of the profit, in 2023 with 250 working days
// of one 8-hour shift: margin 3.5, 0.5 a unit after the fixed costs, a net
// profit of 0.45 * 12000 = 5400 a year. A price 10 % lower makes a loss.
EconomicInputs NearBreakEven();

}  // namespace kalmeto::test
