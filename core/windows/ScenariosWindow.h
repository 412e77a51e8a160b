#pragma once
// The scenarios window: the project's variants side by side (the base and
// up to ten scenarios as columns, their changes on top and the figures they
// give below, the best of each row marked), the critical value of each
// factor as its margin of safety, and the risk simulation with its ranges,
// figures, factor ranking and histogram. A tool window on top, shown and
// hidden by the main window's toggle; while shown it follows every change of
// the project, which also starts the simulation again. Each edit is handed
// to the project at once (one undo step).
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/Controls.h"
#include "components/MathSG.h"
#include "economics/Financing.h"
#include "economics/Scenarios.h"
#include "windows/RiskRunner.h"
#include "windows/ScenarioTexts.h"
#include "windows/ToolWindow.h"

namespace kalmeto {

class Dialogs;

// What the window reads from the open project and what it may change in it.
struct TScenariosProject {
    std::function<EconomicInputs()> Inputs;
    std::function<bool()> CalculationFailed;  // the error indicator is on
    std::function<std::optional<PlanSettings>()> Plan;
    std::function<FinancingSettings()> Financing;
    std::function<int()> Year;  // the plan's first year
    std::function<std::vector<Scenario>()> Scenarios;
    // Stores the list (one undo step named step); the project is modified.
    std::function<void(const std::vector<Scenario>&, const std::string& step)> SetScenarios;
    std::function<std::optional<RiskSettings>()> Risk;
    // Stores the risk settings, none when no factor varies (one undo step).
    std::function<void(const std::optional<RiskSettings>&)> SetRisk;
    // Takes the scenario's changes over into the project (one undo step).
    std::function<void(const Scenario&)> Apply;
};

// The tabs.
enum TScenariosTab { stScenarios, stCritical, stRisk };

class TScenariosWindow : public TToolWindow {
public:
    explicit TScenariosWindow(Dialogs* dialogs = nullptr, TRiskRunner::Clock clock = {});

    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
    TScenariosProject Project;

    // ---- controls ---------------------------------------------------------------
    TTabControl PC{"PC"};  // "Сценарии", "Критические значения", "Риск"
    TLabel LReason{"LReason"};  // why there are no figures; hidden while there are

    // The scenarios: column 1 the base, then one column per scenario; the
    // rows: the name, the five changes, the discount rate (with a plan), then
    // the figures (ScenarioRows shown).
    TMathSG scenariosTable{"scenariosTable"};
    TButton BAdd{"BAdd"}, BDelete{"BDelete"}, BApply{"BApply"};

    // The critical values: a factor per row; the change at which the annual
    // profit becomes 0 and its margin of safety, with a plan also for ЧДД.
    TMathSG criticalTable{"criticalTable"};

    // The risk: the ranges (a factor per row: minimum, most likely,
    // maximum), the runs and the seed, what the simulation is doing, its
    // figures, the probability of a loss and the factors' ranking.
    TMathSG rangesTable{"rangesTable"};
    TMathSG riskSettingsTable{"riskSettingsTable"};
    TLabel LRiskState{"LRiskState"};
    TMathSG riskTable{"riskTable"};
    TLabel LLoss{"LLoss"};
    TMathSG ranksTable{"ranksTable"};
    // The histogram of the judged figure, empty without a result.
    RiskHistogram Histogram;
    Notifier HistogramChanged;
    // Polls the simulation while it runs (the view drives it).
    TTimer Timer;

    // The figures shown: the base first.
    const std::vector<ScenarioFigures>& Figures() const { return figures_; }
    const std::vector<Scenario>& Scenarios() const { return scenarios_; }
    const RiskSettings& Risk() const { return risk_; }
    const TRiskRunner& Runner() const { return runner_; }
    // The row of the figure row shown, -1 when it is not.
    int RowOf(ScenarioRow row) const;
    // The best figure's column of a figure row, -1 for none.
    int BestColumn(int gridRow) const;
    // The scenario of a column of scenariosTable (-1: the base or none).
    int ScenarioOfColumn(int col) const { return col >= 2 && col - 2 < static_cast<int>(scenarios_.size()) ? col - 2 : -1; }

    // ---- handlers ---------------------------------------------------------------
    void Refresh() override;
    void ScenarioEdited(int col, int row, const std::string& text);
    void RangeEdited(int col, int row, const std::string& text);
    void RiskSettingEdited(int col, int row, const std::string& text);
    void BAddClick();
    void BDeleteClick();
    void BApplyClick();
    void TimerTick();
    // The current column changed: the buttons follow it.
    void ShowButtons();

private:
    void ShowScenarios();
    void ShowCritical();
    void ShowRiskSettings();
    void ShowRisk();
    void StartRisk();
    void ChangeScenarios(std::vector<Scenario> list, const std::string& step);
    void ChangeRisk(const RiskSettings& settings);
    void Refuse(const std::string& text);
    bool Editable(int col, int row) const;

    Dialogs* dialogs_ = nullptr;
    std::vector<Scenario> scenarios_;
    std::optional<PlanSettings> plan_;
    bool loans_ = false;
    bool failed_ = false;
    bool applying_ = false;
    std::vector<ScenarioFigures> figures_;
    std::vector<ScenarioRow> shownRows_;  // the figure rows, in grid order
    int firstFigureRow_ = 0;
    std::vector<int> best_;  // per figure row
    CriticalValues critical_;
    RiskSettings risk_;
    TRiskRunner runner_;
};

}  // namespace kalmeto
