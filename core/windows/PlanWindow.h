#pragma once
// The plan window: the cash-flow plan of the project over the coming years.
// Four tabs: the assumptions (a compact table, one row per setting and one
// column per year, the seasonality by months below it), the cash flow by
// periods, the indicators with their meanings, and the chart. A tool window
// on top, shown and hidden by the main window's toggle; while shown it
// follows every recalculation. Each change of a setting is handed to the
// project at once (one undo step).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/Controls.h"
#include "components/MathSG.h"
#include "components/VButObjects.h"
#include "economics/Plan.h"
#include "windows/ToolWindow.h"
#include "windows/FinancingTab.h"
#include "windows/PlanTexts.h"

namespace kalmeto {

class Dialogs;
class TIniFile;

// What the window reads from the open project and what it may change in it.
struct TPlanProject {
    std::function<EconomicInputs()> Inputs;
    std::function<bool()> CalculationFailed;  // the error indicator is on
    std::function<int()> Year;                // the project's year: the plan's first
    // The project's settings; none while it has no plan (the window shows the defaults).
    std::function<std::optional<PlanSettings>()> Settings;
    // Stores the changed settings in the project: one undo step, and the
    // project is modified.
    std::function<void(const PlanSettings&)> SetSettings;
};

// An indicator: its name, its value (read-only) and its meaning in one line.
struct TPlanField {
    TLabel Caption;
    TEdit Value;
    TLabel Meaning;
    explicit TPlanField(const std::string& name) : Caption("L" + name), Value("E" + name), Meaning("M" + name) {
        Value.ReadOnly = true;
    }
};

// One period of the chart.
struct TPlanChartPoint {
    std::string Label;
    Extended CashFlow = 0, Cumulative = 0, DiscountedCumulative = 0;
};

// The rows of the assumptions table.
enum TPlanRow {
    prHorizon = 1,
    prDiscount,
    prVolume,
    prPriceGrowth,
    prUnitCostGrowth,
    prFixedCostGrowth,
    prSchedule,
    prResidual,
    prRowCount
};

class TPlanWindow : public TToolWindow {
public:
    explicit TPlanWindow(Dialogs* dialogs = nullptr);

    void SetDialogs(Dialogs* dialogs) {
        dialogs_ = dialogs;
        Financing.SetDialogs(dialogs);
    }
    TPlanProject Project;

    // ---- controls ---------------------------------------------------------------
    TTabControl PC{"PC"};        // "Допущения", "Денежный поток", "Показатели", "График"
    TLabel LReason{"LReason"};   // why there is no plan; hidden while there is one

    TLabel LStep{"LStep"};
    TComboBox CBStep{"CBStep"};  // "по годам", "по месяцам"
    TMathSG settingsTable{"SGSettings"};
    TLabel LSeason{"LSeason"};
    TMathSG seasonTable{"SGSeason"};  // shown with the month step only
    TButton BFillRight{"BFillRight"};

    TMathSG flowTable{"SGFlow"};  // the periods: label, then the figures of PlanColumns()

    std::vector<TPlanField*> Fields;  // in the order of PlanIndicatorTexts()
    TLabel LRates{"LRates"};          // the note under more than one rate of return

    std::vector<TPlanChartPoint> Chart;
    std::optional<Extended> PaybackYears, DiscountedPaybackYears;
    Extended PeriodYears = 1;
    Notifier ChartChanged;

    // The tab "Финансирование", refreshed after each refresh of the plan.
    TPlanFinancing Financing;

    // The settings shown (the project's, or the defaults) and the last plan.
    const PlanSettings& Settings() const { return settings_; }
    const PlanPicture& Picture() const { return plan_; }

    // ---- handlers ---------------------------------------------------------------
    // After every recalculation and every change of the project's plan
    // settings (undo included) the base's ProjectRecalculated refreshes a
    // shown window.
    void Refresh() override;
    void SettingEdited(int col, int row, const std::string& text);
    void SeasonEdited(int col, int row, const std::string& text);
    void CBStepChange();
    // The value of the current cell into the cells right of it in its row.
    void BFillRightClick();

private:
    void ShowSettings();
    void ShowPlan();
    bool CellInUse(int col, int row) const;
    void Change(const PlanSettings& settings);
    void Refuse(const std::string& text);

    Dialogs* dialogs_ = nullptr;
    PlanSettings settings_;
    PlanPicture plan_;
    std::vector<std::unique_ptr<TPlanField>> fields_;
};

}  // namespace kalmeto
