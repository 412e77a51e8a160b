#pragma once
// The windows' models as the program creates them at start: the main window,
// the category chooser, the diagram, the cost summary, the product and the
// analysis, the plan and the scenarios window, each created and linked in that order, with the project
// commands installed.
// The first activation (FormActivate, which opens the first project) is the
// caller's. Used by the headless commands, the benchmarks and the tests that
// need the whole program without its views.
#include "mainwindow/MainWindow.h"
#include "ports/Dialogs.h"
#include "project/AnalysisLink.h"
#include "project/Lifecycle.h"
#include "project/PlanLink.h"
#include "project/ScenariosLink.h"
#include "windows/AnalysisWindow.h"
#include "windows/PlanWindow.h"
#include "windows/ScenariosWindow.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {

struct ProgramModels {
    explicit ProgramModels(Dialogs& dialogs)
        : product(&dialogs), analysis(&dialogs), plan(&dialogs), scenarios(&dialogs), form(dialogs), life(form, dialogs) {
        form.FormCreate(nullptr);
        diagram.FormCreate(nullptr);
        costs.FormCreate(nullptr);
        product.FormCreate(nullptr);
        analysis.FormCreate(nullptr);
        plan.FormCreate(nullptr);
        scenarios.FormCreate(nullptr);
        form.Attach(&chooser, &diagram, &costs, &product);
        ConnectAnalysis(form, analysis);
        ConnectPlan(form, plan);
        ConnectScenarios(form, scenarios);
        life.Install();
    }
    ProgramModels(const ProgramModels&) = delete;
    ProgramModels& operator=(const ProgramModels&) = delete;

    TCategoryChooser chooser;
    TDiagramWindow diagram;
    TCostSummaryWindow costs;
    TProductWindow product;
    TAnalysisWindow analysis;
    TPlanWindow plan;
    TScenariosWindow scenarios;
    TMainWindow form;
    TProjectLifecycle life;
};

}  // namespace kalmeto
