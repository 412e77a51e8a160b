#pragma once
// The analysis window: the break-even chart, the figures built on the
// break-even point (margin of safety, operating leverage, minimum price, the
// target profit with its take-over buttons) and the sensitivity of the
// results to each factor. A tool window on top, shown and hidden by the main
// window's toggle; while shown it follows every recalculation.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/Controls.h"
#include "components/MathEdit.h"
#include "components/MathSG.h"
#include "components/VButObjects.h"
#include "economics/Analysis.h"
#include "windows/ToolWindow.h"

namespace kalmeto {

class Dialogs;
class TIniFile;

// What the window reads from the open project and what it may change in it.
// Whoever puts the program together fills it in (the main window's model).
struct TAnalysisProject {
    // The inputs as the last recalculation gathered them.
    std::function<EconomicInputs()> Inputs;
    std::function<bool()> CalculationFailed;  // the error indicator is on
    std::function<std::string()> BatchPeriod; // "в месяц" ...
    std::function<std::string()> Currency;    // the calendar's currency name
    // As if typed into the batch field or the price field.
    std::function<void(const std::string&)> SetBatch;
    std::function<void(const std::string&)> SetPrice;
};

// A labelled read-only figure: its caption, its text and its tool tip.
struct TAnalysisField {
    TLabel Caption;
    TEdit Value;
    explicit TAnalysisField(const std::string& name) : Caption("L" + name), Value("E" + name) {
        Value.ReadOnly = true;
    }
};

// A point with its text on the break-even chart.
struct TChartMark {
    Extended X = 0, Y = 0;
    std::string Label;
};

// Two bars of the tornado chart: the annual net profit at -10 % and +10 % of
// a factor, as changes from the project's, and the net profit each leads to
// (below 0 a loss, which the bar shows in red).
struct TTornadoBar {
    std::string Factor;
    std::optional<Extended> Minus, Plus;
    std::optional<Extended> MinusProfit, PlusProfit;
};

class TAnalysisWindow : public TToolWindow {
public:
    explicit TAnalysisWindow(Dialogs* dialogs = nullptr);

    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
    TAnalysisProject Project;

    // ---- controls ---------------------------------------------------------------
    TTabControl PC{"PC"};     // "График безубыточности", "Показатели", "Чувствительность"
    TLabel LReason{"LReason"}; // the one line shown instead of the analysis
    TPanel PAnalysis{"PAnalysis"};  // the tabs' contents; hidden while LReason is shown

    // The chart: its lines as points sorted by batch, the two marks, the axes.
    std::vector<ChartPoint> ChartLine;
    std::vector<TChartMark> ChartMarks;  // the break-even point first (when there is one), then the batch
    std::string AxisBatch, AxisMoney;
    std::string AxisTornado;  // the tornado's axis: the change of the annual profit
    Notifier ChartChanged;

    // The figures.
    TAnalysisField Margin{"Margin"}, FixedCosts{"FixedCosts"}, Units{"Units"};
    TGroupBox GBSafety{"GBSafety"};
    TAnalysisField SafetyPercent{"SafetyPercent"}, SafetyUnits{"SafetyUnits"},
        SafetyRevenue{"SafetyRevenue"};
    TAnalysisField Leverage{"Leverage"}, MinimumPrice{"MinimumPrice"};
    TGroupBox GBTarget{"GBTarget"};
    TLabel LTarget{"LTarget"};
    TMathEdit ETarget{"ETarget"};  // the wanted net profit per year
    TAnalysisField TargetBatch{"TargetBatch"}, TargetPrice{"TargetPrice"};
    TButton BTakeBatch{"BTakeBatch"}, BTakePrice{"BTakePrice"};

    // The sensitivity table (20 rows under the header) and the tornado.
    TMathSG sensitivityTable{"SGSens"};
    std::vector<TTornadoBar> Tornado;  // the largest swing first
    Notifier TornadoChanged;

    // The last analysis shown (Available false while only the reason is).
    const EconomicAnalysis& Analysis() const { return analysis_; }

    // ---- handlers ---------------------------------------------------------------
    // Analyses the project now and shows it.
    void Refresh() override;
    void ETargetChange();
    // The sensitivity table's hint for the cell under the mouse.
    void SensitivityTableMouseMove(TShiftState shift, int x, int y);
    std::string SensitivityHintAt(int col, int row) const;
    void BTakeBatchClick();
    void BTakePriceClick();

    // The wanted profit typed, when it is a money amount above 0.
    std::optional<Extended> TargetProfit() const;

private:
    void ShowReason(const std::string& reason);
    void ShowFigures();
    void ShowTarget();
    void ShowChart();
    void ShowSensitivity();
    void TakeOver(const TAnalysisField& field, const std::string& question,
                  const std::function<void(const std::string&)>& set);

    Dialogs* dialogs_ = nullptr;
    EconomicAnalysis analysis_;
};

// The tool tip of a figure that does not exist.
std::string AnalysisGapText(AnalysisGap gap);
// The Russian names of the factors and of the changes ("−10 %").
std::string FactorName(SensitivityFactor factor);
std::string ChangeText(int percent);

// A sensitivity row's results as the main window shows them: the annual
// profit or "нет прибыли", the break-even batch or "", the payback's years,
// months and days or three dashes; and the annual net profit with its sign,
// a loss included. All empty after a calculation error.
struct TSensitivityTexts {
    std::string AnnualProfit, BreakEven;
    std::array<std::string, 3> Payback;
    std::string NetProfit;
};
TSensitivityTexts SensitivityTexts(const SensitivityRow& row);
// An annual net profit that shows below 0.
bool IsLoss(Extended netPerYear);

}  // namespace kalmeto
