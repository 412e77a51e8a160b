// The period row writer: the row as the figures give it, into the grid.
#include "windows/PeriodRows.h"

#include <string>

#include "components/MathSG.h"
#include "model/Figures.h"
#include "windows/CalcState.h"

namespace kalmeto {

void WritePeriodRow(TMathSG& grid, int col, int row, Extended x, const TCalcState& calc) {
    const PeriodRow figures = PeriodRowOf(x, calc.RevenuePerUnit, calc.UnitsPerPeriod);
    for (int i = 0; i < 9; ++i) {
        const MoneyCell& cell = figures.Cells[static_cast<std::size_t>(i)];
        if (!cell.Shown)
            grid.SetCells(col + i, row, std::string());
        else if (i == 0)
            grid.SetCells(col, row, FormatMoney(cell.Value) + "%");
        else
            grid.SetCellCurr(col + i, row, cell.Value);
    }
}

}  // namespace kalmeto
