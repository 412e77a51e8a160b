// The main window under a large project: 10,000 rows on each of the eleven
// cost pages, 50 categories. An edit must stay well inside a frame.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "base/Numbers.h"
#include "economics/Analysis.h"
#include "mainwindow/MainWindow.h"
#include "project/AnalysisLink.h"
#include "windows/AnalysisWindow.h"
#include "windows/PlanWindow.h"
#include "ports/Dialogs.h"
#include "base/VMathStream.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"

namespace {

using namespace kalmeto;

constexpr int kRows = 10000;
constexpr int kCategories = 50;

// Every question answered with OK / Yes.
class AgreeingDialogs : public Dialogs {
public:
    bool AskOkCancel(const std::string&) override { return true; }
    void Warn(const std::string&) override {}
    int AskYesNoCancel(const std::string&) override { return 0; }
    void ShowMessage(const std::string&, const std::string&) override {}
    void ShowError(const std::string&, const std::string&) override {}
    bool OpenFileDialog(const std::string&, std::string&) override { return false; }
    bool SaveFileDialog(const std::string&, std::string&) override { return false; }
};

struct BigProject {
    AgreeingDialogs dialogs;
    TCategoryChooser chooser;
    TDiagramWindow diagram;
    TCostSummaryWindow costs;
    TProductWindow product{&dialogs};
    TMainWindow form{dialogs};
    std::array<TMathStream, kPageCount> saved;

    BigProject() {
        SetDecimalSeparator(",");
        form.CurrentYear = [] { return 2023; };
        form.FormCreate(nullptr);
        form.Attach(&chooser, &diagram, &costs, &product);
        form.FormActivate({});
        form.calendarTable.SetCells(1, 1, "250");
        form.calendarTable.SetCells(1, 3, "8");
        form.CB.UserSelect(1);
        form.batchField.SetText("100000");
        form.priceField.SetText("1000");
        for (int p = 0; p < kPageCount; ++p) {
            form.pageTabs.UserSelect(p);
            TMathSG& sg = form.SG;
            sg.BeginUpdate();
            sg.SetRowCount(kRows + 1);
            for (int r = 1; r <= kRows; ++r) {
                sg.SetCells(0, r, FormatWholeNumber(r));
                sg.SetCells(1, r, FormatWholeNumber(r % 97 + 1));
                sg.SetCells(2, r, "1");
                sg.SetCells(3, r, FormatWholeNumber(r % 97 + 1));
                sg.SetCells(4, r, "Категория " + FormatWholeNumber(r % kCategories));
                sg.SetCells(5, r, "пункт " + FormatWholeNumber(r % 7));
            }
            sg.EndUpdate();
            form.UpdatePageTotals(true, true, p);
            form.IndexShownPage(p);
        }
        form.pageTabs.UserSelect(3);
        form.FeedCategoryIndex();
        form.Recalculate(TReread::Everything);
        form.SwitchPage();
        saved = form.PageStore;
    }

    // Puts the big pages back after a new project emptied them.
    void Restore() {
        form.PageStore = saved;
        for (int p = 0; p < kPageCount; ++p) {
            form.ShowPage(p);
            form.UpdatePageTotals(true, true, p);
            form.IndexShownPage(p);
        }
        form.ShowPage(form.CurrentPage);
        diagram.RebuildKnownCategories();
    }
};

// Counts across runs, so that every edit really changes its cell.
int NextEdit() {
    static int counter = 0;
    return ++counter;
}

BigProject& Project() {
    static BigProject project;
    return project;
}

void EditCostCell(benchmark::State& state) {
    BigProject& big = Project();
    TMathSG& sg = big.form.SG;
    for (auto _ : state) {
        const int i = NextEdit();
        const int row = 1 + (i * 7919) % kRows;
        sg.UserSelectCell(3, row);
        sg.SetEditorMode(true);
        sg.EditorTextChanged(FormatWholeNumber(1000 + i));
        sg.SetEditorMode(false);
    }
    benchmark::DoNotOptimize(big.form.Calc.ProfitPerUnit);
}
BENCHMARK(EditCostCell)->Unit(benchmark::kMillisecond);

// The recalculation a cost edit asks for, without the edit and the category
// index around it: the page sum of 10,000 rows and the whole picture.
void RecalculateAfterCostEdit(benchmark::State& state) {
    BigProject& big = Project();
    for (auto _ : state) big.form.Recalculate(TReread::PageSum);
    benchmark::DoNotOptimize(big.form.Calc.ProfitPerUnit);
}
BENCHMARK(RecalculateAfterCostEdit)->Unit(benchmark::kMicrosecond);

void SwitchPage(benchmark::State& state) {
    BigProject& big = Project();
    int i = 0;
    for (auto _ : state) {
        big.form.pageTabs.UserSelect(i % 2 ? 3 : 4);
        ++i;
    }
    big.form.pageTabs.UserSelect(3);
}
BENCHMARK(SwitchPage)->Unit(benchmark::kMillisecond);

// The usual case: the page was edited, so leaving it stores its rows anew.
void SwitchPageAfterEdit(benchmark::State& state) {
    BigProject& big = Project();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        big.form.SG.SetCells(5, 1 + i % kRows, "правка " + FormatWholeNumber(NextEdit()));
        state.ResumeTiming();
        big.form.pageTabs.UserSelect(i % 2 ? 3 : 4);
        ++i;
    }
    big.form.pageTabs.UserSelect(3);
}
BENCHMARK(SwitchPageAfterEdit)->Unit(benchmark::kMillisecond);

void FillDiagram(benchmark::State& state) {
    BigProject& big = Project();
    big.diagram.FormActivate();
    int i = 0;
    for (auto _ : state) {
        big.diagram.FillDiagram(i % 2);
        ++i;
    }
    big.diagram.FormClose();
}
BENCHMARK(FillDiagram)->Unit(benchmark::kMillisecond);

// Opening the diagram window: a node per category gathered from the index.
void ActivateDiagram(benchmark::State& state) {
    BigProject& big = Project();
    for (auto _ : state) {
        big.diagram.FormActivate();
        big.diagram.FormClose();
    }
}
BENCHMARK(ActivateDiagram)->Unit(benchmark::kMillisecond);

// The whole analysis: all figures, 20 evaluations, 21 chart points. It needs
// the page totals only, not the rows.
void WholeAnalysis(benchmark::State& state) {
    BigProject& big = Project();
    const EconomicInputs inputs = ProjectInputs(big.form);
    for (auto _ : state) {
        EconomicAnalysis a = Analyze(inputs, 1000000);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(WholeAnalysis)->Unit(benchmark::kMicrosecond);

// The same as the analysis window shows it: fields, table, chart and tornado.
void AnalysisWindowRefresh(benchmark::State& state) {
    BigProject& big = Project();
    const EconomicInputs inputs = ProjectInputs(big.form);
    TAnalysisWindow window;
    window.Project.Inputs = [&inputs] { return inputs; };
    window.ETarget.SetText("1000000");
    for (auto _ : state) window.Refresh();
    benchmark::DoNotOptimize(window.sensitivityTable.Cells(2, 1));
}
BENCHMARK(AnalysisWindowRefresh)->Unit(benchmark::kMicrosecond);

// A cost edit with the plan window open on 30 years by months: the edit, the
// recalculation and the window's whole refresh (361 periods in its table).
void EditCostCellWithPlanOpen(benchmark::State& state) {
    BigProject& big = Project();
    TPlanWindow plan;
    plan.Project.Inputs = [&big] { return ProjectInputs(big.form); };
    plan.Project.CalculationFailed = [&big] { return big.form.ErrorIndicatorOn(); };
    plan.Project.Year = [] { return 2023; };
    plan.Project.Settings = [&big] { return big.form.ProjectPlan; };
    const int connection = big.form.Recalculated.Connect([&plan] { plan.ProjectRecalculated(); });
    PlanSettings settings = WithHorizon(PlanSettings(), 30);
    settings.Step = PlanStep::Month;
    big.form.ProjectPlan = settings;
    plan.SetVisible(true);
    TMathSG& sg = big.form.SG;
    for (auto _ : state) {
        const int i = NextEdit();
        const int row = 1 + (i * 7919) % kRows;
        sg.UserSelectCell(3, row);
        sg.SetEditorMode(true);
        sg.EditorTextChanged(FormatWholeNumber(1000 + i));
        sg.SetEditorMode(false);
    }
    benchmark::DoNotOptimize(plan.flowTable.Cells(1, 1));
    big.form.Recalculated.Disconnect(connection);
    big.form.ProjectPlan.reset();
}
BENCHMARK(EditCostCellWithPlanOpen)->Unit(benchmark::kMillisecond);

// The plan window's refresh alone on 30 years by months.
void PlanWindowRefresh(benchmark::State& state) {
    BigProject& big = Project();
    const EconomicInputs inputs = ProjectInputs(big.form);
    PlanSettings settings = WithHorizon(PlanSettings(), 30);
    settings.Step = PlanStep::Month;
    TPlanWindow window;
    window.Project.Inputs = [&inputs] { return inputs; };
    window.Project.Settings = [&settings] { return std::optional<PlanSettings>(settings); };
    window.Project.Year = [] { return 2023; };
    for (auto _ : state) window.Refresh();
    benchmark::DoNotOptimize(window.flowTable.Cells(1, 1));
}
BENCHMARK(PlanWindowRefresh)->Unit(benchmark::kMicrosecond);

void NewProject(benchmark::State& state) {
    BigProject& big = Project();
    for (auto _ : state) {
        big.form.NewProject();
        state.PauseTiming();
        big.Restore();
        state.ResumeTiming();
    }
}
BENCHMARK(NewProject)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
