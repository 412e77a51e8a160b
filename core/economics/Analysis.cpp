/*
 * Turns one set of economic inputs into figures that show how far the result can move. Analyze
 * evaluates the project, copies the per-year basis into its result and solves closed formulas for
 * the minimum price and the target batch and price. Sensitivity then evaluates changed copies of
 * the inputs afresh, while ChartAt works from the copied basis alone, so that basis has to be
 * filled before the chart is drawn. BreakEvenPoints and TornadoSwings take a finished analysis and
 * evaluate nothing themselves. A figure that cannot be computed carries a gap instead of ending
 * the analysis.
 */
#include "economics/Analysis.h"

#include <algorithm>
#include <cmath>

namespace kalmeto {

AnalysisFigure MoneyFigure(Extended value) {
    AnalysisFigure f;
    f.Value = value;
    try {
        // Only a range test: the rounded result is dropped, and the figure keeps its exact value
        // even when the gap gets set.
        RoundMoney(value);
    } catch (const ArithmeticError&) {
        f.Gap = AnalysisGap::BeyondMoney;
    }
    return f;
}

AnalysisFigure MissingFigure(AnalysisGap gap) {
    AnalysisFigure f;
    f.Gap = gap;
    return f;
}

// Rounds afresh because Value can be replaced after MoneyFigure tested it; a value out of range
// then gives the same empty text as a gap.
std::string FigureText(const AnalysisFigure& figure) {
    if (!figure.Exists()) return {};
    try {
        return FormatMoney(RoundMoney(figure.Value));
    } catch (const ArithmeticError&) {
        return {};
    }
}

const char* FactorKey(SensitivityFactor factor) {
    switch (factor) {
        case SensitivityFactor::Price: return "price";
        case SensitivityFactor::Batch: return "batch";
        case SensitivityFactor::UnitCosts: return "unit_costs";
        case SensitivityFactor::FixedCosts: return "fixed_costs";
        case SensitivityFactor::Investments: return "investments";
    }
    return "";
}

EconomicInputs ChangedInputs(const EconomicInputs& inputs, SensitivityFactor factor, Extended percent) {
    EconomicInputs in = inputs;
    // A percent of -20 gives -0.2, so a changed total is 0.8 of the old one.
    const Extended change = percent / 100;
    switch (factor) {
        // With a price of 200 and +10 %, AuxPerUnit grows by 20 while Price stays 200; Evaluate
        // adds the two, so the revenue per unit rises by 20.
        case SensitivityFactor::Price:
            // The price is held as money; its change joins the part of the
            // revenue per unit that is not, so it stays unrounded.
            in.AuxPerUnit = inputs.AuxPerUnit + inputs.Price.ToExtended() * change;
            break;
        case SensitivityFactor::Batch:
            try {
                in.Batch = RoundMoney(inputs.Batch.ToExtended() * (1 + change));
            } catch (const ArithmeticError&) {
                // The copy still holds the old batch, but the flag makes Evaluate stop at its
                // batch step, so no results for the unchanged batch pass as changed ones.
                in.BatchBeyondMoney = true;
            }
            break;
        case SensitivityFactor::UnitCosts:
            in.PageTotal[1] = inputs.PageTotal[1] * (1 + change);
            break;
        case SensitivityFactor::FixedCosts:
            // The fixed pages move together; pages 9 and 10 are percentages and stay as they are
            // under every factor.
            for (int p = 2; p <= 8; ++p) in.PageTotal[p] = inputs.PageTotal[p] * (1 + change);
            break;
        case SensitivityFactor::Investments:
            in.PageTotal[0] = inputs.PageTotal[0] * (1 + change);
            break;
    }
    return in;
}

ChartPoint ChartAt(const EconomicAnalysis& a, Extended q) {
    ChartPoint p;
    p.Batch = q;
    const Extended units = a.BatchesPerYear * q;
    p.Revenue = a.RevenuePerUnit * units;
    p.FixedCosts = a.FixedPerYear;
    // Fixed costs, per-unit costs and the share of a positive profit. With R = 100, A = 40, F =
    // 2000, a share of 0.2 and 100 units: 2000 + 6000 + 0.2 * 2000 = 8400, leaving 1600 of the
    // revenue of 10000. The max keeps a loss free of the share, which makes the line steeper past
    // the break-even point.
    p.TotalCosts = a.FixedPerYear + (a.RevenuePerUnit - a.MarginPerUnit) * units +
                   a.ProfitShare * std::max<Extended>(0, a.MarginPerUnit * units - a.FixedPerYear);
    p.Profit = p.Revenue - p.TotalCosts;
    return p;
}

namespace {

// Whether x is the amount held, to the 1/10000 it is held to: within half of
// that step, the half itself included (a value taken over from a half rounds
// either way by the noise of its last bits).
bool HeldAs(Extended x, Currency held) {
    return std::fabs(x - held.ToExtended()) <= 0.00005L + std::fabs(x) * 1e-15L;
}

SensitivityRow Sensitivity(const EconomicInputs& inputs, SensitivityFactor factor, int change) {
    SensitivityRow row;
    row.Factor = factor;
    row.ChangePercent = change;
    const EconomicPicture p = Evaluate(ChangedInputs(inputs, factor, change));
    // The factor and change are already set, so a failed row still holds its place in the table
    // and TornadoSwings can skip it.
    if (p.Failed()) {
        row.CalculationError = true;
        return row;
    }
    row.HasAnnualProfit = p.HasAnnualProfit;
    row.AnnualProfit = p.AnnualProfitShown;
    row.HasBreakEven = p.HasBreakEven;
    row.BreakEven = p.BreakEvenShown;
    row.HasPayback = p.HasPayback;
    row.PaybackYears = p.PaybackYears;
    row.PaybackMonths = p.PaybackMonths;
    row.PaybackDays = p.PaybackDaysShown;
    // Taken from the per-unit result because AnnualProfitShown is filled only for a profit.
    row.NetPerYear = p.NetProfitPerUnit * p.UnitsPerPeriod[1];
    return row;
}

}  // namespace

EconomicAnalysis Analyze(const EconomicInputs& inputs, std::optional<Extended> targetProfit) {
    EconomicAnalysis a;
    const EconomicPicture p = Evaluate(inputs);
    if (p.Failed()) {
        a.CalculationError = true;
        return a;
    }
    a.Batch = inputs.Batch.ToExtended();
    // The batch is a divisor below. A batch of 0 or less leaves Available false without reporting
    // a calculation error.
    if (!(a.Batch > 0)) return a;
    a.Available = true;

    a.RevenuePerUnit = p.RevenuePerUnit;
    a.MarginPerUnit = p.Margin;
    a.UnitsPerYear = p.UnitsPerPeriod[1];
    // The batch cancels out here, leaving the number of batch periods in a year, which is why
    // ChartAt can apply it to another batch.
    a.BatchesPerYear = a.UnitsPerYear / a.Batch;
    // The fixed costs per unit as the break-even point takes them, over a year.
    a.FixedPerYear = (p.Margin - p.ProfitAfterFixed) * a.UnitsPerYear;
    a.ProfitShare = FromPercent(inputs.PageTotal[10]);
    a.TurnoverShare = FromPercent(inputs.PageTotal[9]);
    a.UnitCosts = inputs.PageTotal[1];
    a.AuxPerUnit = inputs.AuxPerUnit;
    if (p.HasBreakEven) a.BreakEven = p.BreakEvenBatch;
    a.NetPerYear = p.NetProfitPerUnit * a.UnitsPerYear;

    const Extended A = a.MarginPerUnit, U = a.UnitsPerYear, F = a.FixedPerYear, k = a.BatchesPerYear;
    const Extended r = a.ProfitShare, s = a.TurnoverShare, c1 = a.UnitCosts, aux = a.AuxPerUnit;
    a.Margin = MoneyFigure(A);
    a.FixedCosts = MoneyFigure(F);
    a.Units = MoneyFigure(U);

    if (a.BreakEven) {
        // Negative when the batch is below break-even. A batch of 100 against 80 leaves 20 spare,
        // or 20 %.
        const Extended spare = a.Batch - *a.BreakEven;
        a.MarginOfSafety = EconomicAnalysis::Safety{MoneyFigure(spare / a.Batch * 100), MoneyFigure(spare),
                                                    MoneyFigure(a.RevenuePerUnit * k * spare)};
    }
    // The annual profit before the profit share. With A * U = 4000 and F = 3000 the leverage is 4:
    // 1 % more units raises that profit by 4 %.
    const Extended leverageBase = A * U - F;
    a.OperatingLeverage = leverageBase != 0 ? MoneyFigure(A * U / leverageBase)
                                            : MissingFigure(AnalysisGap::NoProfitChange);
    // Solves (price + aux) * (1 - s) - c1 = F / U for the price. The profit share drops out
    // because the profit is 0 there. The tests come first as they guard both divisors.
    if (!(U > 0))
        a.MinimumPrice = MissingFigure(AnalysisGap::NoUnits);
    else if (!(s < 1))
        a.MinimumPrice = MissingFigure(AnalysisGap::TurnoverShare);
    else
        a.MinimumPrice = MoneyFigure((F / U + c1) / (1 - s) - aux);

    if (targetProfit && *targetProfit > 0) {
        const Extended T = *targetProfit;
        a.TargetProfit = T;
        // The target is net, so T / (1 - r) is the profit needed before the share. For T = 800, r
        // = 0.2, F = 2000, A = 30 and k = 10: (1000 + 2000) / 300 = a batch of 10.
        if (!(r < 1))
            a.TargetBatch = MissingFigure(AnalysisGap::ProfitShare);
        else if (!(A > 0))
            a.TargetBatch = MissingFigure(AnalysisGap::NoMargin);
        else
            a.TargetBatch = MoneyFigure((T / (1 - r) + F) / (A * k));
        // The minimum price formula with the needed profit added to F, at the present number of
        // units.
        if (!(U > 0))
            a.TargetPrice = MissingFigure(AnalysisGap::NoUnits);
        else if (!(r < 1))
            a.TargetPrice = MissingFigure(AnalysisGap::ProfitShare);
        else if (!(s < 1))
            a.TargetPrice = MissingFigure(AnalysisGap::TurnoverShare);
        else
            a.TargetPrice = MoneyFigure(((T / (1 - r) + F) / U + c1) / (1 - s) - aux);
        // The batch and the price are held to 1/10000. When the one the
        // target needs is the project's own as far as that goes (a target
        // batch or price just taken over), the project reaches the target:
        // both figures are then the project's own, not a batch or price that
        // makes up for the rounding of the other.
        if ((a.TargetPrice.Exists() && HeldAs(a.TargetPrice.Value, inputs.Price)) ||
            (a.TargetBatch.Exists() && HeldAs(a.TargetBatch.Value, inputs.Batch))) {
            // Only values are replaced, so a figure with a gap keeps it.
            if (a.TargetBatch.Exists()) a.TargetBatch.Value = a.Batch;
            if (a.TargetPrice.Exists()) a.TargetPrice.Value = inputs.Price.ToExtended();
        }
    }

    a.Sensitivity.reserve(kSensitivityFactors.size() * kSensitivityChanges.size());
    for (SensitivityFactor f : kSensitivityFactors)
        for (int change : kSensitivityChanges) a.Sensitivity.push_back(Sensitivity(inputs, f, change));

    // Twice the larger of the two keeps both marks within the first half of the chart.
    a.ChartEnd = 2 * (a.BreakEven ? std::max(a.Batch, *a.BreakEven) : a.Batch);
    a.Chart.reserve(21);
    for (int i = 0; i <= 20; ++i) a.Chart.push_back(ChartAt(a, a.ChartEnd * i / 20));
    return a;
}

BreakEvenChartPoints BreakEvenPoints(const EconomicAnalysis& a) {
    BreakEvenChartPoints chart;
    chart.Line = a.Chart;
    // The total costs bend at the break-even point, and the marks lie on
    // the lines: their points join the grid's.
    chart.Batch = ChartAt(a, a.Batch);
    chart.Line.push_back(chart.Batch);
    if (a.BreakEven) {
        chart.BreakEven = ChartAt(a, *a.BreakEven);
        chart.Line.push_back(*chart.BreakEven);
    }
    // The batch may coincide with a grid point. Such twins need no fixed order, since ChartAt
    // gives equal amounts for equal batches.
    std::sort(chart.Line.begin(), chart.Line.end(),
              [](const ChartPoint& x, const ChartPoint& y) { return x.Batch < y.Batch; });
    return chart;
}

std::vector<TornadoSwing> TornadoSwings(const EconomicAnalysis& a) {
    std::vector<TornadoSwing> swings;
    for (SensitivityFactor f : kSensitivityFactors) {
        TornadoSwing swing;
        swing.Factor = f;
        for (const SensitivityRow& s : a.Sensitivity) {
            // A failed row leaves its side of the swing empty, which is different from a swing of
            // 0. Investments, when evaluated, do swing by 0, as the net profit per unit does not
            // depend on them.
            if (s.Factor != f || s.CalculationError) continue;
            if (s.ChangePercent == -10) {
                swing.Minus = s.NetPerYear - a.NetPerYear;
                swing.MinusProfit = s.NetPerYear;
            }
            if (s.ChangePercent == 10) {
                swing.Plus = s.NetPerYear - a.NetPerYear;
                swing.PlusProfit = s.NetPerYear;
            }
        }
        swings.push_back(swing);
    }
    // The longer side decides: -500 and +400 count as 500. A missing side counts as 0.
    auto size = [](const TornadoSwing& s) {
        return std::max(s.Minus ? std::fabs(*s.Minus) : 0.0L, s.Plus ? std::fabs(*s.Plus) : 0.0L);
    };
    std::stable_sort(swings.begin(), swings.end(),
                     [&](const TornadoSwing& x, const TornadoSwing& y) { return size(x) > size(y); });
    return swings;
}

}  // namespace kalmeto
