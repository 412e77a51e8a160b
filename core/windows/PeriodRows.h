#pragma once
// The period row writers every per-period table is filled with.
#include "base/Numbers.h"

namespace kalmeto {

class TMathSG;
struct TCalcState;

// For k = 1..8: cell (firstCol + k - 1, row) := x * UnitsPerPeriod[k] as money,
// or empty when that period has no units or empty is set.
void WritePeriodCells(TMathSG& grid, int firstCol, int row, bool empty, Extended x,
                      const TCalcState& calc);
// Cell (col, row) := x as a percentage of the revenue per unit followed by "%",
// then the eight period cells; all nine empty while the revenue is 0.
void WritePeriodRow(TMathSG& grid, int col, int row, Extended x, const TCalcState& calc);

}  // namespace kalmeto
