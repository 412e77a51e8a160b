// The period row writers every per-period table is filled with.
#include "windows/PeriodRows.h"

#include <string>

#include "components/MathSG.h"
#include "windows/CalcState.h"

namespace kalmeto {

void WritePeriodCells(TMathSG& grid, int firstCol, int row, bool empty, Extended x,
                      const TCalcState& calc) {
    for (int k = 1; k <= 8; ++k) {
        const int col = firstCol + k - 1;
        if (empty || calc.UnitsPerPeriod[k] == 0)
            grid.SetCells(col, row, std::string());
        else
            grid.SetCellCurr(col, row, RoundMoney(x * calc.UnitsPerPeriod[k]));
    }
}

void WritePeriodRow(TMathSG& grid, int col, int row, Extended x, const TCalcState& calc) {
    if (calc.RevenuePerUnit != 0) {
        grid.SetCells(col, row, FormatMoney(RoundMoney(x / calc.RevenuePerUnit * 100)) + "%");
        WritePeriodCells(grid, col + 1, row, false, x, calc);
    } else {
        for (int c = col; c <= col + 8; ++c) grid.SetCells(c, row, std::string());
    }
}

}  // namespace kalmeto
