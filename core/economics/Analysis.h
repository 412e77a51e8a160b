#pragma once
// The analysis of a project's economics: the break-even chart, the margin of
// safety, the operating leverage, the minimum price, the target profit and the
// sensitivity of the results to each factor. Everything comes from Evaluate on
// the project's inputs and on inputs changed by the analysis; nothing is
// rounded until it is shown.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "economics/Economics.h"

namespace kalmeto {

// Why a figure of the analysis does not exist.
enum class AnalysisGap {
    None,            // the figure exists
    BeyondMoney,     // it lies beyond the money range
    NoBreakEven,     // no break-even point (no margin or no fixed costs)
    NoUnits,         // no units are made in a year
    TurnoverShare,   // the page "Оборот" takes 100 % or more of the revenue
    ProfitShare,     // the page "Прибыль" takes 100 % or more of the profit
    NoMargin,        // the revenue does not exceed the per-unit costs
    NoProfitChange,  // the margin equals the fixed costs: the profit is 0
    NotAsked,        // no target profit was given
};

// One figure: its exact value and the gap that keeps it from being shown.
struct AnalysisFigure {
    Extended Value = 0;
    AnalysisGap Gap = AnalysisGap::None;
    bool Exists() const { return Gap == AnalysisGap::None; }
};

// A figure that exists when value is known, with the money range checked.
AnalysisFigure MoneyFigure(Extended value);
AnalysisFigure MissingFigure(AnalysisGap gap);
// The figure rounded as money in the general money format; "" when it does
// not exist.
std::string FigureText(const AnalysisFigure& figure);

enum class SensitivityFactor { Price, Batch, UnitCosts, FixedCosts, Investments };
inline constexpr std::array<SensitivityFactor, 5> kSensitivityFactors = {
    SensitivityFactor::Price, SensitivityFactor::Batch, SensitivityFactor::UnitCosts,
    SensitivityFactor::FixedCosts, SensitivityFactor::Investments};
inline constexpr std::array<int, 4> kSensitivityChanges = {-20, -10, 10, 20};

// "price", "batch", "unit_costs", "fixed_costs", "investments".
const char* FactorKey(SensitivityFactor factor);

// The inputs with one factor changed by percent. Nothing is rounded but the
// batch, which the calculation takes as money (to 1/10000 of a unit).
EconomicInputs ChangedInputs(const EconomicInputs& inputs, SensitivityFactor factor, Extended percent);

struct SensitivityRow {
    SensitivityFactor Factor = SensitivityFactor::Price;
    int ChangePercent = 0;
    // The evaluation ended in an arithmetic error: nothing below is known.
    bool CalculationError = false;
    // The results as the main window shows them.
    bool HasAnnualProfit = false;
    Currency AnnualProfit;
    bool HasBreakEven = false;
    Currency BreakEven;
    bool HasPayback = false;
    std::int32_t PaybackYears = 0, PaybackMonths = 0;
    Currency PaybackDays;
    // The net profit per year, a loss included (for the tornado chart).
    Extended NetPerYear = 0;
};

struct ChartPoint {
    Extended Batch = 0, Revenue = 0, TotalCosts = 0, FixedCosts = 0, Profit = 0;
};

struct EconomicAnalysis {
    // False while the calculation fails or the batch is not above 0; then
    // nothing else is filled.
    bool Available = false;
    bool CalculationError = false;

    // The basis, from Evaluate on the project.
    Extended Batch = 0;           // the batch in its period
    Extended RevenuePerUnit = 0;  // R
    Extended MarginPerUnit = 0;   // A
    Extended UnitsPerYear = 0;    // U
    Extended BatchesPerYear = 0;  // k = U / batch
    Extended FixedPerYear = 0;    // F
    Extended ProfitShare = 0;     // r
    Extended TurnoverShare = 0;   // s
    Extended UnitCosts = 0;       // c1
    Extended AuxPerUnit = 0;      // aux
    std::optional<Extended> BreakEven;  // BE, not rounded
    Extended NetPerYear = 0;      // the project's net profit per year

    AnalysisFigure Margin, FixedCosts, Units;  // A, F, U as figures
    // Present when a break-even point is shown and the batch is above 0.
    struct Safety {
        AnalysisFigure Percent, Units, RevenuePerYear;
    };
    std::optional<Safety> MarginOfSafety;
    AnalysisFigure OperatingLeverage;
    AnalysisFigure MinimumPrice;

    // Only when a target profit was asked for.
    std::optional<Extended> TargetProfit;
    AnalysisFigure TargetBatch{0, AnalysisGap::NotAsked}, TargetPrice{0, AnalysisGap::NotAsked};

    // Factors in the order of kSensitivityFactors, changes in the order of
    // kSensitivityChanges: 20 rows.
    std::vector<SensitivityRow> Sensitivity;
    // 21 points at q = Q * i / 20, Q = 2 * max(batch, BE).
    std::vector<ChartPoint> Chart;
    Extended ChartEnd = 0;  // Q
};

// The chart's lines at a batch q (in the batch period).
ChartPoint ChartAt(const EconomicAnalysis& analysis, Extended q);

// The break-even chart: the lines through the analysis' grid with the
// project's batch and the break-even point joined in, in the order of the
// batch, and the two points marked on them (the break-even point on the
// revenue, the batch on the profit).
struct BreakEvenChartPoints {
    std::vector<ChartPoint> Line;
    std::optional<ChartPoint> BreakEven;
    ChartPoint Batch;
};
BreakEvenChartPoints BreakEvenPoints(const EconomicAnalysis& analysis);

// One factor of the tornado chart: the annual net profit at -10 % and +10 %
// of it, as changes from the project's, and the net profit each leads to
// (missing where the evaluation failed).
struct TornadoSwing {
    SensitivityFactor Factor = SensitivityFactor::Price;
    std::optional<Extended> Minus, Plus;
    std::optional<Extended> MinusProfit, PlusProfit;
};
// Every factor's swing, the largest first (factors of equal swings in the
// order of kSensitivityFactors).
std::vector<TornadoSwing> TornadoSwings(const EconomicAnalysis& analysis);

// targetProfit: a wanted net profit per year above 0, or nothing.
EconomicAnalysis Analyze(const EconomicInputs& inputs, std::optional<Extended> targetProfit = std::nullopt);

}  // namespace kalmeto
