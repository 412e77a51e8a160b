/*
 * Recalculates the main window's figures in one straight pass, writing into its state, grids and
 * fields. Old figures are blanked first, then page totals and units per period are brought up to
 * date, and Calc.ProfitPerUnit starts as the revenue of one unit and shrinks as each page's cost
 * is taken off. Break-even and payback are read from that remainder at fixed points, so the order
 * of deductions matters. An ArithmeticError ends the pass, leaving what was written, the rest
 * blank and the error indicator on.
 */
#include "RecalculateAsBefore.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/StringConstant.h"
#include "components/MathSG.h"
#include "mainwindow/MainWindow.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"

namespace kalmeto {
namespace {

// Fills eight cells with the per-unit amount x scaled to each period. A period with no units gets
// a blank, not a zero. UnitsPerPeriod[8] is read here but not set by the functions around it.
void WriteCellsAsBefore(TMathSG& grid, int firstCol, int row, Extended x, const TCalcState& calc) {
    for (int k = 1; k <= 8; ++k) {
        const int col = firstCol + k - 1;
        if (calc.UnitsPerPeriod[k] == 0)
            grid.SetCells(col, row, std::string());
        else
            grid.SetCellCurr(col, row, RoundMoney(x * calc.UnitsPerPeriod[k]));
    }
}

// Writes nine cells: x as a share of revenue, then the eight period amounts. With x = 2 and
// revenue 5.5 the share is about 36.36 %. Zero revenue has no share, so the whole row is blanked.
void WriteRowAsBefore(TMathSG& grid, int col, int row, Extended x, const TCalcState& calc) {
    if (calc.RevenuePerUnit != 0) {
        grid.SetCells(col, row, FormatMoney(RoundMoney(x / calc.RevenuePerUnit * 100)) + "%");
        WriteCellsAsBefore(grid, col + 1, row, x, calc);
    } else {
        for (int c = col; c <= col + 8; ++c) grid.SetCells(c, row, std::string());
    }
}

// DaysPerPeriod counts from 0 and UnitsPerPeriod from 1, hence k - 1. A batch of 1000 per 365/12
// days gives 12000 for a 365-day first period. PerUnitFactor[k + 1] is the reciprocal, numbered
// like the cost page it belongs to, or 0 when there are no units.
void UnitsPerPeriodAsBefore(TMainWindow& f) {
    TCalcState& calc = f.Calc;
    const int p = f.CB.ItemIndex();
    if (p < 0 || p >= kPeriodCount) throw ArithmeticError("no batch period chosen");
    calc.UnitsPerDay = Divide(calc.Batch.ToExtended(), calc.DaysPerPeriod[p]);
    for (int k = 7; k >= 1; --k) {
        calc.UnitsPerPeriod[k] = calc.UnitsPerDay * calc.DaysPerPeriod[k - 1];
        calc.PerUnitFactor[k + 1] = calc.UnitsPerPeriod[k] != 0 ? 1 / calc.UnitsPerPeriod[k] : 0;
    }
}

// The margin less the profit after fixed costs is the fixed cost per unit; times the batch and
// divided by the margin it gives the break-even batch. Margin 3.5 and profit 0.5 at 1000 units: 3
// * 1000 / 3.5 = 857.14. Without a positive margin and fixed cost there is no figure to take over,
// so the button is disabled.
void BreakEvenAsBefore(TMainWindow& f, Extended margin, Extended profitAfterFixed) {
    const Extended a = margin;
    const Extended fixedPerUnit = a - profitAfterFixed;
    if (a > 0 && fixedPerUnit > 0) {
        f.breakEvenField.SetTextCurr(RoundMoney(fixedPerUnit * f.Calc.Batch.ToExtended() / a));
        f.takeBreakEvenButton.SetEnabled(true);
    } else {
        f.breakEvenField.SetText(std::string());
        f.takeBreakEvenButton.SetEnabled(false);
    }
}

void PaybackAsBefore(TMainWindow& f, Extended net) {
    const TCalcState& calc = f.Calc;
    if (net > 0)
        f.annualProfitField.SetTextCurr(RoundMoney(net * calc.UnitsPerPeriod[1]));
    else
        f.annualProfitField.SetText(texts::NoProfit);
    if (net > 0 && calc.PageTotal[0] >= 0) {
        const Extended c = Divide(calc.PageTotal[0], net * calc.UnitsPerPeriod[4]);
        const Extended whole = std::trunc(c);
        // Checked before the cast, which is undefined for values outside the integer range. The
        // negated form also sends NaN to the no-payback texts.
        if (!(whole >= static_cast<Extended>(std::numeric_limits<std::int32_t>::min()) &&
              whole <= static_cast<Extended>(std::numeric_limits<std::int32_t>::max()))) {
            for (int r = 0; r < 3; ++r) f.paybackTable.SetCells(1, r, texts::NoPayback);
            return;
        }
        const auto d = static_cast<std::int32_t>(whole);
        // Years count 365 days and months 31. For c = 800.25 this gives 2 years, 70 days left, so
        // 2 months and 8.25 days.
        const std::int32_t years = d / 365;
        const std::int32_t rest = d % 365;
        const std::int32_t months = rest / 31;
        const Extended days = static_cast<Extended>(rest % 31) + (c - whole);
        const Currency dayText = RoundMoney(days);
        f.paybackTable.SetCells(1, 0, FormatWholeNumber(years));
        f.paybackTable.SetCells(1, 1, FormatWholeNumber(months));
        f.paybackTable.SetCells(1, 2, FormatMoney(dayText));
    } else {
        for (int r = 0; r < 3; ++r) f.paybackTable.SetCells(1, r, texts::NoPayback);
    }
}

// Every figure a recalculation shows, and the state it computes, as before
// any calculation.
void ClearFigures(TMainWindow& f) {
    TCalcState& calc = f.Calc;
    const TCalcState fresh;
    calc.Batch = fresh.Batch;
    calc.UnitsPerDay = fresh.UnitsPerDay;
    calc.RevenuePerUnit = fresh.RevenuePerUnit;
    calc.ProfitPerUnit = fresh.ProfitPerUnit;
    calc.TotalCostPerUnit = fresh.TotalCostPerUnit;
    // The bounds match what UnitsPerPeriodAsBefore fills, so UnitsPerPeriod[8] keeps its value.
    // DaysPerPeriod and PageTotal are not reset here either, and the rest of the run reads them.
    for (int k = 1; k <= 7; ++k) calc.UnitsPerPeriod[k] = 0;
    for (int p = 2; p <= 8; ++p) calc.PerUnitFactor[p] = 0;
    calc.PerUnitFactor[10] = 0;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 9; ++c) f.profitTable.SetCells(c, r, std::string());
    if (f.costWindow)
        for (int r = 1; r <= 11; ++r)
            for (int c = 1; c <= 9; ++c) f.costWindow->SG.SetCells(c, r, std::string());
    if (f.productWindow)
        for (int r = 1; r <= 2; ++r)
            for (int c = 2; c <= 9; ++c) f.productWindow->SG.SetCells(c, r, std::string());
    f.breakEvenField.SetText(std::string());
    f.takeBreakEvenButton.SetEnabled(false);
    f.annualProfitField.SetText(std::string());
    for (int r = 0; r < 3; ++r) f.paybackTable.SetCells(1, r, std::string());
}

}  // namespace

void RecalculateAsBefore(TMainWindow& f, bool calendar, bool product, bool pageSum, bool unforeseen) {
    // While loading, nothing is touched, not even the modified flag.
    if (f.Loading) return;
    // A lit indicator means an earlier run may have stopped halfway, so partial updates are not
    // relied on and every part is requested again.
    if (f.ErrorIndicatorOn()) calendar = product = pageSum = unforeseen = true;
    ClearFigures(f);
    if (calendar) f.UpdateWorkingLengths();
    TCalcState& Calc = f.Calc;
    TMathSG* costs = f.costWindow ? &f.costWindow->SG : nullptr;
    auto subtractPageCost = [&](int row, Extended x) {
        // The remainder is reduced before the row is written, so it holds even when there is no
        // summary window.
        Calc.ProfitPerUnit = Calc.ProfitPerUnit - x;
        if (costs) WriteRowAsBefore(*costs, 1, row, x, Calc);
    };
    try {
        f.UpdatePageTotals(pageSum, unforeseen, f.CurrentPage);
        // Tested before any new figure is written, so an oversized page leaves the cleared display
        // blank.
        for (int p = 0; p < kPageCount; ++p)
            if (!f.PageFiguresFitMoney(p)) throw ArithmeticError("a page's costs beyond the money range");
        {
            Calc.Batch = f.batchField.TextCurr();
            const int p = f.CB.ItemIndex();
            // An unselected list gives a negative index, which must not reach DaysPerPeriod.
            if (p < 0 || p >= kPeriodCount) throw ArithmeticError("no batch period chosen");
            Calc.UnitsPerDay = Divide(Calc.Batch.ToExtended(), Calc.DaysPerPeriod[p]);
            // By-product income counts as revenue of each unit, so percentages of revenue include
            // it.
            Calc.RevenuePerUnit = f.priceField.TextCurr().ToExtended() + (f.productWindow ? f.productWindow->AuxSum : 0);
            UnitsPerPeriodAsBefore(f);
            if (f.productWindow) {
                WriteCellsAsBefore(f.productWindow->SG, 2, 1, 1, Calc);
                WriteCellsAsBefore(f.productWindow->SG, 2, 2, Calc.RevenuePerUnit, Calc);
            }
            WriteRowAsBefore(f.profitTable, 1, 1, Calc.RevenuePerUnit, Calc);
        }
        Calc.ProfitPerUnit = Calc.RevenuePerUnit;
        // Page 1 is a cost per unit and page 9 a percentage of revenue. Both come off first
        // because neither depends on the number of units, which makes the remainder the margin for
        // break-even.
        subtractPageCost(1, Calc.PageTotal[1]);
        subtractPageCost(9, FromPercent(Calc.PageTotal[9]) * Calc.RevenuePerUnit);
        const Extended margin = Calc.ProfitPerUnit;
        // Page p holds costs of period p - 1, spread over that period's units: 3000 on page 3 with
        // 1000 units takes 3 off each. With no units the row is blanked and nothing is deducted.
        for (int p = 8; p >= 2; --p) {
            if (Calc.UnitsPerPeriod[p - 1] == 0) {
                if (costs)
                    for (int c = 1; c <= 9; ++c) costs->SetCells(c, p, std::string());
            } else {
                subtractPageCost(p, Calc.PageTotal[p] / Calc.UnitsPerPeriod[p - 1]);
            }
        }
        BreakEvenAsBefore(f, margin, Calc.ProfitPerUnit);
        Extended onProfit = 0;
        if (Calc.ProfitPerUnit > 0) {
            // Page 10 is a percentage of the profit left after all other costs: 10 % of 0.5 takes
            // 0.05 and leaves 0.45. A loss bears no such cost.
            onProfit = FromPercent(Calc.PageTotal[10]) * Calc.ProfitPerUnit;
            Calc.PerUnitFactor[10] = Calc.RevenuePerUnit != 0 ? Calc.ProfitPerUnit * 0.01L : 0;
        } else {
            Calc.PerUnitFactor[10] = 0;
        }
        subtractPageCost(10, onProfit);
        const Extended net = Calc.ProfitPerUnit;
        Calc.TotalCostPerUnit = Calc.RevenuePerUnit - net;
        if (costs) {
            // The profit table's costs row shows what the summary's total row does,
            // also as far as an aborted run got.
            const auto copy = [&] {
                for (int c = 1; c <= 9; ++c) f.profitTable.SetCells(c, 2, costs->Cells(c, 11));
            };
            try {
                WriteRowAsBefore(*costs, 1, 11, Calc.TotalCostPerUnit, Calc);
            } catch (const ArithmeticError&) {
                // Cells written before the failure are copied too; rethrowing then lets the outer
                // handler light the indicator.
                copy();
                throw;
            }
            copy();
        } else {
            WriteRowAsBefore(f.profitTable, 1, 2, Calc.TotalCostPerUnit, Calc);
        }
        Calc.ProfitPerUnit = net;
        WriteRowAsBefore(f.profitTable, 1, 3, net, Calc);
        PaybackAsBefore(f, net);
        // Reached only when every step above succeeded.
        f.SetErrorIndicator(false);
    } catch (const ArithmeticError&) {
        f.SetErrorIndicator(true);
    }
    // Runs after success and failure alike; a silent run sets the flag to false.
    f.SetModified(!f.Silent);
}

}  // namespace kalmeto
