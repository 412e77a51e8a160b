// The row completion of a cost table: price, quantity and cost kept in step.
#include "windows/CostRow.h"

#include "base/Numbers.h"
#include "components/MathSG.h"

namespace kalmeto {

namespace {

constexpr int kPrice = 1, kQuantity = 2, kCost = 3;

Extended Money(const TMathSG& grid, int col, int row) {
    return grid.GetCellCurr(col, row).ToExtended();
}

}  // namespace

bool CompleteCostRow(TMathSG& grid, int col, int row) {
    if (col < kPrice || col > kCost) return true;
    if (row < grid.FixedRows() || row >= grid.RowCount()) return true;
    try {
        if (col == kCost) {
            const Extended price = Money(grid, kPrice, row);
            if (price != 0)
                grid.SetCellCurr(kQuantity, row, RoundMoney(Money(grid, kCost, row) / price));
            return true;
        }
        const int other = col == kPrice ? kQuantity : kPrice;
        // Everything is computed before anything is written, so that a number
        // beyond the money range leaves the row exactly as typed.
        if (grid.Cells(col, row).empty()) {
            grid.SetCells(other, row, "");
        } else if (!grid.Cells(other, row).empty()) {
            grid.SetCellCurr(kCost, row,
                             RoundMoney(Money(grid, kPrice, row) * Money(grid, kQuantity, row)));
        } else {
            const Extended value = Money(grid, col, row);
            if (grid.Cells(kCost, row).empty() || value == 0) {
                const Currency cost = RoundMoney(value * 1);
                grid.SetCellCurr(other, row, Currency::FromUnits(10000));
                grid.SetCellCurr(kCost, row, cost);
            } else {
                grid.SetCellCurr(other, row, RoundMoney(Money(grid, kCost, row) / value));
            }
        }
        return true;
    } catch (const ArithmeticError&) {
        // Numbers beyond the money range: the row stays as typed; the
        // recalculation that follows shows the error indicator.
        return false;
    }
}

}  // namespace kalmeto
