// The recalculation: from the revenue per unit the per-unit costs of the
// pages are taken in a fixed order; every per-period table follows.
#include "calc/Recalculate.h"

#include "components/MathSG.h"
#include "mainwindow/MainUnit.h"
#include "windows/Product.h"
#include "windows/Rashods.h"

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

void TMainForm::Recalculate(bool calendar, bool product, bool pageSum, bool unforeseen) {
    if (Loading) return;
    TMathSG* costs = FormRashod ? &FormRashod->SG : nullptr;
    auto subtractPageCost = [&](int row, Extended x) {
        Calc.ProfitPerUnit = Calc.ProfitPerUnit - x;
        if (costs) WritePeriodRow(*costs, 1, row, x, Calc);
    };
    try {
        UpdatePageTotals(pageSum, unforeseen, CurrentPage);
        // A page whose totals cannot be shown as money leaves the results
        // beyond the calculation, whichever page is shown.
        for (int p = 0; p < kPageCount; ++p)
            if (!PageFiguresFitMoney(p)) throw ArithmeticError("a page's costs beyond the money range");
        if (calendar) UpdateWorkingLengths();
        if (calendar || product) {
            Calc.Batch = EProductPart.TextCurr();
            const int p = CB.ItemIndex();
            if (p < 0 || p >= kPeriodCount) throw ArithmeticError("no batch period chosen");
            Calc.UnitsPerDay = Divide(Calc.Batch.ToExtended(), Calc.DaysPerPeriod[p]);
            Calc.RevenuePerUnit =
                ECena.TextCurr().ToExtended() + (FormProduct ? FormProduct->FAuxSum : 0);
            UpdateUnitsPerPeriod();
            if (FormProduct) {
                WritePeriodCells(FormProduct->SG, 2, 1, false, 1, Calc);
                WritePeriodCells(FormProduct->SG, 2, 2, false, Calc.RevenuePerUnit, Calc);
            }
            WritePeriodRow(SGPribyl, 1, 1, Calc.RevenuePerUnit, Calc);
        }

        Calc.ProfitPerUnit = Calc.RevenuePerUnit;
        // Variable costs.
        subtractPageCost(1, Calc.PageTotal[1]);
        subtractPageCost(9, FromPercent(Calc.PageTotal[9]) * Calc.RevenuePerUnit);
        const Extended margin = Calc.ProfitPerUnit;
        // Fixed costs, from the working hour up to the year; a period without
        // units bears nothing.
        for (int p = 8; p >= 2; --p) {
            if (Calc.UnitsPerPeriod[p - 1] == 0) {
                if (costs)
                    for (int c = 1; c <= 9; ++c) costs->SetCells(c, p, std::string());
            } else {
                subtractPageCost(p, Calc.PageTotal[p] / Calc.UnitsPerPeriod[p - 1]);
            }
        }
        ShowBreakEven(margin, Calc.ProfitPerUnit);
        // A loss bears no profit-dependent costs.
        Extended onProfit = 0;
        if (Calc.ProfitPerUnit > 0) {
            onProfit = FromPercent(Calc.PageTotal[10]) * Calc.ProfitPerUnit;
            Calc.PerUnitFactor[10] = Calc.RevenuePerUnit != 0 ? Calc.ProfitPerUnit * 0.01L : 0;
        } else {
            Calc.PerUnitFactor[10] = 0;
        }
        subtractPageCost(10, onProfit);
        const Extended net = Calc.ProfitPerUnit;
        Calc.TotalCostPerUnit = Calc.RevenuePerUnit - net;
        if (costs) {
            WritePeriodRow(*costs, 1, 11, Calc.TotalCostPerUnit, Calc);
            for (int c = 1; c <= 9; ++c) SGPribyl.SetCells(c, 2, costs->Cells(c, 11));
        } else {
            WritePeriodRow(SGPribyl, 1, 2, Calc.TotalCostPerUnit, Calc);
        }
        Calc.ProfitPerUnit = net;
        WritePeriodRow(SGPribyl, 1, 3, net, Calc);
        ShowPayback(net);
        SetErrorIndicator(false);
    } catch (const ArithmeticError&) {
        // What was written before the error stays; the rest keeps the
        // previous recalculation's values.
        SetErrorIndicator(true);
    }
    SetModified(!Silent);
    Recalculated.Notify();
}

}  // namespace kalmeto
