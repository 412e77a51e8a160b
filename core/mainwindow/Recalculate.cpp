// The recalculation: the project's figures are gathered from the window, the
// economics computes the picture, and the picture goes into every per-period
// table, the result fields and the calculation state the windows read.
#include "windows/PeriodRows.h"

#include "components/MathSG.h"
#include "mainwindow/MainWindow.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"

namespace kalmeto {

namespace {

// Whether cell i of a row shows the same in both pictures.
bool SameCell(const PeriodRow& a, const PeriodRow& b, int i) {
    const MoneyCell& x = a.Cells[static_cast<std::size_t>(i)];
    const MoneyCell& y = b.Cells[static_cast<std::size_t>(i)];
    const bool xShown = i < a.Reached && x.Shown, yShown = i < b.Reached && y.Shown;
    return xShown == yShown && (!xShown || x.Value == y.Value);
}

// Cells from `from` of a row at (col, row); cell 0 is the share of the
// revenue, written with "%". A cell the calculation did not reach is empty.
// A cell that shows as in `before` (the row as written last) is left alone.
void WriteRow(TMathSG& grid, int col, int row, const PeriodRow& figures, const PeriodRow* before, int from = 0) {
    for (int i = from; i < 9; ++i) {
        if (before && SameCell(figures, *before, i)) continue;
        const MoneyCell& cell = figures.Cells[static_cast<std::size_t>(i)];
        if (i >= figures.Reached || !cell.Shown)
            grid.SetCells(col + i, row, std::string());
        else if (i == 0)
            grid.SetCells(col, row, FormatMoney(cell.Value) + "%");
        else
            grid.SetCellCurr(col + i, row, cell.Value);
    }
}

}  // namespace

EconomicInputs TMainWindow::GatherEconomicInputs() const {
    EconomicInputs in;
    in.DaysPerPeriod = Calc.DaysPerPeriod;
    try {
        in.Batch = batchField.TextCurr();
    } catch (const ArithmeticError&) {
        in.BatchBeyondMoney = true;
    }
    in.BatchPeriod = CB.ItemIndex();
    try {
        in.Price = priceField.TextCurr();
    } catch (const ArithmeticError&) {
        in.PriceBeyondMoney = true;
    }
    in.AuxPerUnit = productWindow ? productWindow->AuxSum : 0;
    in.PageTotal = Calc.PageTotal;
    // A page whose totals cannot be shown as money leaves the results beyond
    // the calculation, whichever page is shown.
    for (int p = 0; p < kPageCount; ++p) in.PageBeyondMoney[static_cast<std::size_t>(p)] = !PageFiguresFitMoney(p);
    return in;
}

void TMainWindow::ShowEconomicPicture(const EconomicInputs& in, const EconomicPicture& e) {
    using S = EconomicStep;
    // The calculation state the other windows read: what the calculation did
    // not reach is as before any calculation.
    Calc.Batch = e.Passed(S::Batch) ? in.Batch : Currency();
    Calc.UnitsPerDay = e.UnitsPerDay;
    Calc.RevenuePerUnit = e.RevenuePerUnit;
    for (int k = 1; k <= 7; ++k) {
        Calc.UnitsPerPeriod[static_cast<std::size_t>(k)] = e.UnitsPerPeriod[static_cast<std::size_t>(k)];
        Calc.PerUnitFactor[static_cast<std::size_t>(k + 1)] = e.PerUnitFactor[static_cast<std::size_t>(k + 1)];
    }
    Calc.ProfitPerUnit = e.ProfitPerUnit;
    Calc.PerUnitFactor[10] = e.PerUnitFactor[10];
    Calc.TotalCostPerUnit = e.TotalCostPerUnit;

    // Every table and field: a figure the calculation did not reach is
    // empty, as in a project opened with the same error.
    TMathSG* costs = costWindow ? &costWindow->SG : nullptr;
    const bool same = pictureShown_ && shownSeparator_ == DecimalSeparator() &&
                      shownProductWindow_ == productWindow && shownCostWindow_ == costWindow;
    const EconomicPicture* before = same ? &shownPicture_ : nullptr;
    const auto row = [before](const PeriodRow EconomicPicture::*member) {
        return before ? &(before->*member) : nullptr;
    };
    if (productWindow) {
        WriteRow(productWindow->SG, 1, 1, e.Units, row(&EconomicPicture::Units), 1);
        WriteRow(productWindow->SG, 1, 2, e.Revenue, row(&EconomicPicture::Revenue), 1);
    }
    WriteRow(profitTable, 1, 1, e.RevenueRow, row(&EconomicPicture::RevenueRow));
    if (costs) {
        for (std::size_t p = 1; p <= 10; ++p)
            WriteRow(*costs, 1, static_cast<int>(p), e.CostRows[p], before ? &before->CostRows[p] : nullptr);
        WriteRow(*costs, 1, 11, e.TotalCostRow, row(&EconomicPicture::TotalCostRow));
    }
    WriteRow(profitTable, 1, 2, e.TotalCostRow, row(&EconomicPicture::TotalCostRow));
    WriteRow(profitTable, 1, 3, e.NetProfitRow, row(&EconomicPicture::NetProfitRow));
    // New figures may need other column widths to be shown whole.
    FitProfitColumns();
    shownPicture_ = e;
    pictureShown_ = true;
    shownSeparator_ = DecimalSeparator();
    shownProductWindow_ = productWindow;
    shownCostWindow_ = costWindow;
    const bool breakEven = e.Passed(S::BreakEven) && e.HasBreakEven;
    breakEvenField.SetText(breakEven ? FormatMoney(e.BreakEvenShown) : std::string());
    takeBreakEvenButton.SetEnabled(breakEven);
    if (!e.Passed(S::AnnualProfit))
        annualProfitField.SetText(std::string());
    else if (e.HasAnnualProfit)
        annualProfitField.SetTextCurr(e.AnnualProfitShown);
    else
        annualProfitField.SetText(texts::NoProfit);
    if (!e.Passed(S::Payback)) {
        for (int r = 0; r < 3; ++r) paybackTable.SetCells(1, r, std::string());
    } else if (e.HasPayback) {
        paybackTable.SetCells(1, 0, FormatWholeNumber(e.PaybackYears));
        paybackTable.SetCells(1, 1, FormatWholeNumber(e.PaybackMonths));
        paybackTable.SetCells(1, 2, FormatMoney(e.PaybackDaysShown));
    } else {
        for (int r = 0; r < 3; ++r) paybackTable.SetCells(1, r, texts::NoPayback);
    }
}

std::string TMainWindow::ErrorCause(const EconomicInputs& in, const EconomicPicture& e) const {
    using S = EconomicStep;
    auto beyond = [](const std::string& what) { return what + " вне допустимого диапазона"; };
    switch (e.Error) {
    case S::None: return {};
    case S::PageTotals:
        for (int p = 0; p < kPageCount; ++p)
            if (in.PageBeyondMoney[static_cast<std::size_t>(p)])
                return beyond("Затраты на странице " + Quoted(pageNames_[static_cast<std::size_t>(p)]));
        return beyond("Затраты на странице");
    case S::Batch: return beyond("Расчетная партия");
    case S::BatchPeriod: return "Не выбран расчетный период";
    case S::UnitsPerDay: {
        // A period of the working calendar has no length: the first of its
        // figures that is 0 (working days, shifts, hours) names it.
        const int last = in.BatchPeriod == 4 ? 1 : in.BatchPeriod == 5 ? 2 : 3;
        for (int row = 1; row <= last; ++row) {
            bool zero = false;
            try {
                zero = row == 1 ? calendarTable.GetCellInt64(1, row) == 0 : calendarTable.GetCellCurr(1, row) == Currency();
            } catch (const ArithmeticError&) {
            }
            if (zero)
                return calendarTable.Cells(0, row) + " — 0: партия " + CB.ItemText() + " не может быть пересчитана";
        }
        return "Партия " + CB.ItemText() + " не может быть пересчитана";
    }
    case S::Revenue: return beyond("Цена за единицу");
    case S::ProductRows: return beyond("Выручка по периодам");
    case S::VariableCosts: return beyond("Затраты на единицу продукции");
    case S::FixedCosts: return beyond("Затраты по периодам");
    case S::BreakEven: return beyond("Точка безубыточности");
    case S::ProfitPage: return beyond("Затраты от прибыли");
    case S::TotalCosts: return beyond("Итог затрат");
    case S::NetProfit: return beyond("Чистая прибыль");
    case S::AnnualProfit: return beyond("Годовая прибыль");
    case S::Payback: return beyond("Срок окупаемости");
    }
    return {};
}

void TMainWindow::Recalculate(TReread what) {
    if (Loading) return;
    // Every run evaluates the whole picture from what the window holds; the
    // set says which page figures and calendar lengths to read again (the
    // product is read every time). After a failed run everything is read
    // again: a change made meanwhile may not have been.
    if (ErrorIndicatorOn()) what = TReread::Everything;
    try {
        UpdatePageTotals(Has(what, TReread::PageSum), Has(what, TReread::Unforeseen), CurrentPage);
        if (Has(what, TReread::Calendar)) UpdateWorkingLengths();
        const EconomicInputs inputs = GatherEconomicInputs();
        const EconomicPicture picture = Evaluate(inputs);
        ShowEconomicPicture(inputs, picture);
        SetErrorIndicator(picture.Failed(), ErrorCause(inputs, picture));
    } catch (const ArithmeticError&) {
        SetErrorIndicator(true);
    }
    SetModified(!Silent);
    Recalculated.Notify();
}

}  // namespace kalmeto
