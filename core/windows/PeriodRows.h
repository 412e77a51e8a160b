#pragma once
// The period row writer every per-period table of the diagram is filled with.
#include "base/Numbers.h"

namespace kalmeto {

class TMathSG;
struct TCalcState;

// Cell (col, row) := x as a percentage of the revenue per unit followed by
// "%", then x times the units of each period as money (empty where a period
// has no units); all nine empty while the revenue is 0. Throws
// ArithmeticError, with nothing written, for a figure beyond money.
void WritePeriodRow(TMathSG& grid, int col, int row, Extended x, const TCalcState& calc);

}  // namespace kalmeto
