// The recalculation: the project's figures are gathered from the window, the
// economics computes the picture, and the picture goes into every per-period
// table, the result fields and the calculation state the windows read.
#include "windows/PeriodRows.h"

#include "components/MathSG.h"
#include "mainwindow/MainUnit.h"
#include "windows/Product.h"
#include "windows/Rashods.h"

namespace kalmeto {

namespace {

// Cells [from, picture row's reached) of a row at (col, row); cell 0 is the
// share of the revenue, written with "%".
void WriteRow(TMathSG& grid, int col, int row, const PeriodRow& figures, int from = 0) {
    for (int i = from; i < figures.Reached; ++i) {
        const MoneyCell& cell = figures.Cells[static_cast<std::size_t>(i)];
        if (!cell.Shown)
            grid.SetCells(col + i, row, std::string());
        else if (i == 0)
            grid.SetCells(col, row, FormatMoney(cell.Value) + "%");
        else
            grid.SetCellCurr(col + i, row, cell.Value);
    }
}

}  // namespace

EconomicInputs TMainForm::GatherEconomicInputs() const {
    EconomicInputs in;
    in.DaysPerPeriod = Calc.DaysPerPeriod;
    try {
        in.Batch = EProductPart.TextCurr();
    } catch (const ArithmeticError&) {
        in.BatchBeyondMoney = true;
    }
    in.BatchPeriod = CB.ItemIndex();
    try {
        in.Price = ECena.TextCurr();
    } catch (const ArithmeticError&) {
        in.PriceBeyondMoney = true;
    }
    in.AuxPerUnit = FormProduct ? FormProduct->FAuxSum : 0;
    in.PageTotal = Calc.PageTotal;
    // A page whose totals cannot be shown as money leaves the results beyond
    // the calculation, whichever page is shown.
    for (int p = 0; p < kPageCount; ++p) in.PageBeyondMoney[static_cast<std::size_t>(p)] = !PageFiguresFitMoney(p);
    return in;
}

void TMainForm::ShowEconomicPicture(const EconomicInputs& in, const EconomicPicture& e) {
    using S = EconomicStep;
    // The calculation state the other windows read, as far as it got.
    if (e.Passed(S::Batch)) Calc.Batch = in.Batch;
    if (e.Passed(S::UnitsPerDay)) Calc.UnitsPerDay = e.UnitsPerDay;
    if (e.Passed(S::Revenue)) {
        Calc.RevenuePerUnit = e.RevenuePerUnit;
        for (int k = 1; k <= 7; ++k) {
            Calc.UnitsPerPeriod[static_cast<std::size_t>(k)] = e.UnitsPerPeriod[static_cast<std::size_t>(k)];
            Calc.PerUnitFactor[static_cast<std::size_t>(k + 1)] = e.PerUnitFactor[static_cast<std::size_t>(k + 1)];
        }
    }
    if (e.Passed(S::ProductRows)) Calc.ProfitPerUnit = e.ProfitPerUnit;
    if (e.Passed(S::BreakEven)) Calc.PerUnitFactor[10] = e.PerUnitFactor[10];
    if (e.Passed(S::ProfitPage)) Calc.TotalCostPerUnit = e.TotalCostPerUnit;

    // The tables, in the order the figures arise: what the calculation did
    // not reach keeps the previous recalculation's values.
    TMathSG* costs = FormRashod ? &FormRashod->SG : nullptr;
    if (FormProduct) {
        WriteRow(FormProduct->SG, 1, 1, e.Units, 1);
        WriteRow(FormProduct->SG, 1, 2, e.Revenue, 1);
    }
    WriteRow(SGPribyl, 1, 1, e.RevenueRow);
    if (costs) {
        WriteRow(*costs, 1, 1, e.CostRows[1]);
        WriteRow(*costs, 1, 9, e.CostRows[9]);
        for (int p = 8; p >= 2; --p) WriteRow(*costs, 1, p, e.CostRows[static_cast<std::size_t>(p)]);
    }
    if (e.Passed(S::BreakEven)) {
        EBezubyl.SetText(e.HasBreakEven ? FormatMoney(e.BreakEvenShown) : std::string());
        Button1.SetEnabled(e.HasBreakEven);
    }
    if (costs) {
        WriteRow(*costs, 1, 10, e.CostRows[10]);
        WriteRow(*costs, 1, 11, e.TotalCostRow);
        if (e.TotalCostRow.Complete())
            for (int c = 1; c <= 9; ++c) SGPribyl.SetCells(c, 2, costs->Cells(c, 11));
    } else {
        WriteRow(SGPribyl, 1, 2, e.TotalCostRow);
    }
    WriteRow(SGPribyl, 1, 3, e.NetProfitRow);
    if (e.Passed(S::AnnualProfit)) {
        if (e.HasAnnualProfit)
            EGPrib.SetTextCurr(e.AnnualProfitShown);
        else
            EGPrib.SetText(texts::NoProfit);
    }
    if (e.Passed(S::Payback)) {
        if (e.HasPayback) {
            SGOkup.SetCells(1, 0, FormatWholeNumber(e.PaybackYears));
            SGOkup.SetCells(1, 1, FormatWholeNumber(e.PaybackMonths));
            SGOkup.SetCells(1, 2, FormatMoney(e.PaybackDaysShown));
        } else {
            for (int r = 0; r < 3; ++r) SGOkup.SetCells(1, r, texts::NoPayback);
        }
    }
}

void TMainForm::Recalculate(bool calendar, bool product, bool pageSum, bool unforeseen) {
    if (Loading) return;
    // Every run evaluates the whole picture from what the window holds; only
    // the page totals and the working lengths are brought up to date by the flags.
    (void)product;
    try {
        UpdatePageTotals(pageSum, unforeseen, CurrentPage);
        EconomicInputs inputs = GatherEconomicInputs();
        // Pages beyond money end the calculation before the calendar is read.
        bool pagesFit = true;
        for (bool beyond : inputs.PageBeyondMoney) pagesFit = pagesFit && !beyond;
        if (calendar && pagesFit) {
            UpdateWorkingLengths();
            inputs.DaysPerPeriod = Calc.DaysPerPeriod;
        }
        const EconomicPicture picture = Evaluate(inputs);
        ShowEconomicPicture(inputs, picture);
        SetErrorIndicator(picture.Failed());
    } catch (const ArithmeticError&) {
        SetErrorIndicator(true);
    }
    SetModified(!Silent);
    Recalculated.Notify();
}

}  // namespace kalmeto
