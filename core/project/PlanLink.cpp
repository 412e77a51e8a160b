#include "project/PlanLink.h"

#include "mainwindow/MainWindow.h"
#include "project/AnalysisLink.h"
#include "windows/FinancingTexts.h"
#include "windows/PlanWindow.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {

namespace {

// The financing tab: the project's financing, changed as one undo step, and
// the investments page by category from the diagram's index.
void ConnectFinancing(TMainWindow& form, TPlanWindow& plan) {
    TFinancingProject& f = plan.Financing.Project;
    f.Settings = [&form] { return form.ProjectFinancing; };
    f.SetSettings = [&form, &plan](const FinancingSettings& settings) {
        form.NameStep("финансирование плана");
        // The financing builds on the plan the window shows: it is stored too.
        if (!form.ProjectPlan) form.ProjectPlan = plan.Settings();
        form.ProjectFinancing = settings;
        form.SetModified(true);
        plan.Refresh();
    };
    f.Categories = [&form]() -> std::vector<InvestmentCategory> {
        if (!form.diagramWindow) return {};
        return InvestmentCategories(form.diagramWindow->Index(), form.diagramWindow->Calc());
    };
    plan.ChartChanged.Connect([&form, &plan] {
        plan.Financing.Refresh(plan.Picture(), plan.Settings(), static_cast<int>(form.calendarTable.GetCellInt64(1, 0)));
    });
}

}  // namespace

void ConnectPlan(TMainWindow& form, TPlanWindow& plan) {
    form.planWindow = &plan;
    plan.Toggle = &form.planToggle;
    TPlanProject& p = plan.Project;
    p.Inputs = [&form] { return ProjectInputs(form); };
    p.CalculationFailed = [&form] { return form.ErrorIndicatorOn(); };
    p.Year = [&form] { return static_cast<int>(form.calendarTable.GetCellInt64(1, 0)); };
    p.Settings = [&form] { return form.ProjectPlan; };
    p.SetSettings = [&form](const PlanSettings& settings) {
        form.NameStep("допущения плана");
        form.ProjectPlan = settings;
        form.SetModified(true);
    };
    ConnectFinancing(form, plan);
    form.Recalculated.Connect([&plan] { plan.ProjectRecalculated(); });
    // An undo, an open or a new project puts other settings in place.
    form.PlanChanged.Connect([&plan] { plan.ProjectRecalculated(); });
}

}  // namespace kalmeto
