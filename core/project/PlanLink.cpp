#include "project/PlanLink.h"

#include "mainwindow/MainUnit.h"
#include "project/AnalysisLink.h"
#include "windows/PlanWindow.h"

namespace kalmeto {

void ConnectPlan(TMainForm& form, TFormPlan& plan) {
    form.FormPlan = &plan;
    plan.FToggle = &form.AcBitBtn5;
    TPlanProject& p = plan.Project;
    p.Inputs = [&form] { return ProjectInputs(form); };
    p.CalculationFailed = [&form] { return form.ErrorIndicatorOn(); };
    p.Year = [&form] { return static_cast<int>(form.SGDano.GetCellInt64(1, 0)); };
    p.Settings = [&form] { return form.ProjectPlan; };
    p.SetSettings = [&form](const PlanSettings& settings) {
        form.NameStep("допущения плана");
        form.ProjectPlan = settings;
        form.SetModified(true);
    };
    form.Recalculated.Connect([&plan] { plan.ProjectRecalculated(); });
    // An undo, an open or a new project puts other settings in place.
    form.PlanChanged.Connect([&plan] { plan.ProjectRecalculated(); });
}

}  // namespace kalmeto
