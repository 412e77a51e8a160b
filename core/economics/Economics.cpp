// The calculation keeps its order of operations exactly: every figure is
// rounded as money only where it is shown, from 80-bit intermediates.
#include "economics/Economics.h"

#include <cmath>
#include <limits>

namespace kalmeto {
namespace {

class Calculation {
public:
    Calculation(const EconomicInputs& in, EconomicPicture& out) : in_(in), out_(out) {}

    void Run() {
        At(EconomicStep::PageTotals);
        for (int p = 0; p < kEconomicPages; ++p)
            if (in_.PageBeyondMoney[p] || !FitsMoney(in_.PageTotal[p]))
                throw ArithmeticError("a page's costs beyond the money range");

        At(EconomicStep::Batch);
        if (in_.BatchBeyondMoney) throw ArithmeticError("the batch beyond the money range");
        const Extended batch = in_.Batch.ToExtended();
        At(EconomicStep::BatchPeriod);
        const int period = in_.BatchPeriod;
        if (period < 0 || period >= kEconomicPeriods) throw ArithmeticError("no batch period chosen");
        At(EconomicStep::UnitsPerDay);
        // A batch period of length 0 is an error of the input.
        out_.UnitsPerDay = Divide(batch, in_.DaysPerPeriod[period]);
        At(EconomicStep::Revenue);
        if (in_.PriceBeyondMoney) throw ArithmeticError("the price beyond the money range");
        out_.RevenuePerUnit = in_.Price.ToExtended() + in_.AuxPerUnit;
        out_.PerUnitFactor[1] = 1;
        out_.UnitsPerPeriod[8] = 1;
        for (int k = 7; k >= 1; --k) {
            out_.UnitsPerPeriod[k] = out_.UnitsPerDay * in_.DaysPerPeriod[k - 1];
            out_.PerUnitFactor[k + 1] = out_.UnitsPerPeriod[k] != 0 ? 1 / out_.UnitsPerPeriod[k] : 0;
        }

        At(EconomicStep::ProductRows);
        PeriodCells(out_.Units, 1);
        PeriodCells(out_.Revenue, out_.RevenuePerUnit);
        ShareRow(out_.RevenueRow, out_.RevenuePerUnit);

        out_.ProfitPerUnit = out_.RevenuePerUnit;
        At(EconomicStep::VariableCosts);
        SubtractPageCost(1, in_.PageTotal[1]);
        SubtractPageCost(9, FromPercent(in_.PageTotal[9]) * out_.RevenuePerUnit);
        out_.Margin = out_.ProfitPerUnit;

        // From the working hour up to the year; a period without units bears nothing.
        At(EconomicStep::FixedCosts);
        for (int p = 8; p >= 2; --p) {
            if (out_.UnitsPerPeriod[p - 1] == 0) {
                out_.CostRows[p].Reached = 9;  // all empty
            } else {
                SubtractPageCost(p, in_.PageTotal[p] / out_.UnitsPerPeriod[p - 1]);
            }
        }
        out_.ProfitAfterFixed = out_.ProfitPerUnit;

        At(EconomicStep::BreakEven);
        const Extended fixedPerUnit = out_.Margin - out_.ProfitAfterFixed;
        if (out_.Margin > 0 && fixedPerUnit > 0) {
            const Extended breakEven = fixedPerUnit * batch / out_.Margin;
            out_.BreakEvenShown = RoundMoney(breakEven);
            out_.BreakEvenBatch = breakEven;
            out_.HasBreakEven = true;
        }

        // A loss bears no profit-dependent costs.
        At(EconomicStep::ProfitPage);
        Extended onProfit = 0;
        if (out_.ProfitPerUnit > 0) {
            onProfit = FromPercent(in_.PageTotal[10]) * out_.ProfitPerUnit;
            out_.PerUnitFactor[10] = out_.RevenuePerUnit != 0 ? out_.ProfitPerUnit * 0.01L : 0;
        } else {
            out_.PerUnitFactor[10] = 0;
        }
        SubtractPageCost(10, onProfit);
        const Extended net = out_.ProfitPerUnit;
        out_.NetProfitPerUnit = net;
        out_.TotalCostPerUnit = out_.RevenuePerUnit - net;

        At(EconomicStep::TotalCosts);
        ShareRow(out_.TotalCostRow, out_.TotalCostPerUnit);
        At(EconomicStep::NetProfit);
        ShareRow(out_.NetProfitRow, net);

        At(EconomicStep::AnnualProfit);
        if (net > 0) {
            const Extended annual = net * out_.UnitsPerPeriod[1];
            out_.AnnualProfitShown = RoundMoney(annual);
            out_.AnnualProfit = annual;
            out_.HasAnnualProfit = true;
        }

        At(EconomicStep::Payback);
        const Extended investments = in_.PageTotal[0];
        if (net > 0 && investments >= 0) {
            // In calendar days; a batch of 0 leaves no units per day to pay from.
            const Extended c = Divide(investments, net * out_.UnitsPerPeriod[4]);
            out_.PaybackCalendarDays = c;
            const Extended whole = std::trunc(c);
            // Beyond a 32-bit count of days (millions of years, from a tiny
            // profit) there is no payback to speak of, and no input error.
            if (whole >= static_cast<Extended>(std::numeric_limits<std::int32_t>::min()) &&
                whole <= static_cast<Extended>(std::numeric_limits<std::int32_t>::max())) {
                const auto d = static_cast<std::int32_t>(whole);
                // One year length for both parts: 365 days, months of 31 days.
                const std::int32_t rest = d % 365;
                const Extended days = static_cast<Extended>(rest % 31) + (c - whole);
                out_.PaybackDaysShown = RoundMoney(days);
                out_.PaybackYears = d / 365;
                out_.PaybackMonths = rest / 31;
                out_.HasPayback = true;
            }
        }
        out_.Error = EconomicStep::None;
    }

private:
    void At(EconomicStep step) { out_.Error = step; }

    static bool FitsMoney(Extended x) {
        try {
            RoundMoney(x);
            return true;
        } catch (const ArithmeticError&) {
            return false;
        }
    }

    // Cells 1..8: x per unit times the units of each value column.
    void PeriodCells(PeriodRow& row, Extended x) {
        row.Reached = 1;
        for (int k = 1; k <= 8; ++k) {
            MoneyCell& cell = row.Cells[k];
            if (out_.UnitsPerPeriod[k] != 0) {
                cell.Value = RoundMoney(x * out_.UnitsPerPeriod[k]);
                cell.Shown = true;
            }
            row.Reached = k + 1;
        }
    }

    // The share of the revenue and the period cells; all empty without revenue.
    void ShareRow(PeriodRow& row, Extended x) {
        if (out_.RevenuePerUnit != 0) {
            row.Cells[0].Value = RoundMoney(x / out_.RevenuePerUnit * 100);
            row.Cells[0].Shown = true;
            PeriodCells(row, x);
        } else {
            row.Reached = 9;
        }
    }

    void SubtractPageCost(int page, Extended x) {
        out_.ProfitPerUnit = out_.ProfitPerUnit - x;
        out_.PageCostPerUnit[page] = x;
        out_.PageCounted[page] = true;
        ShareRow(out_.CostRows[page], x);
    }

    const EconomicInputs& in_;
    EconomicPicture& out_;
};

}  // namespace

EconomicPicture Evaluate(const EconomicInputs& inputs) {
    EconomicPicture picture;
    try {
        Calculation(inputs, picture).Run();
    } catch (const ArithmeticError&) {
        // picture.Error names the step; what was computed before it stays.
    }
    return picture;
}

std::array<Extended, kEconomicPeriods> PeriodLengths(Extended yearDays, Extended workingDays, Extended shifts,
                                                     Extended hours) {
    // A zero divisor means the period does not exist: length 0, no error.
    const Extended day = workingDays != 0 ? yearDays / workingDays : 0;
    const Extended shift = shifts != 0 ? day / shifts : 0;
    const Extended hour = hours != 0 ? shift / hours : 0;
    return {yearDays, yearDays / 12, 7, 1, day, shift, hour};
}

Extended UnforeseenMultiplier(Currency percent, bool enabled) {
    return enabled ? 1 + percent.ToExtended() / 100 : 1;
}

}  // namespace kalmeto
