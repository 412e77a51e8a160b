// The headless report of the large project (10,000 rows on every page), in
// process: the whole report streamed in each format, and its parts — showing
// every page in the table, and the diagram's category sums.
#include <benchmark/benchmark.h>

#include <ostream>
#include <string>

#include "LargeProject.h"
#include "base/ProgramPaths.h"
#include "mainwindow/MainWindow.h"
#include "model/Figures.h"
#include "ports/ConsoleDialogs.h"
#include "project/Lifecycle.h"
#include "project/ProgramModels.h"
#include "project/ProjectFile.h"
#include "project/Report.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {
namespace {

struct Silent {
    bench::NullBuffer nullBuffer;
    std::ostream nowhere{&nullBuffer};
    ConsoleDialogs dialogs{nowhere};
};

// The program with the large project open.
struct Opened : Silent, ProgramModels {
    Opened() : ProgramModels(dialogs) {
        form.FormActivate({});
        life.OpenProject(bench::LargeProjectFile());
    }
    bool Ok() const { return life.LastOpen() == TProjectLifecycle::OpenResult::Opened; }
};

const char* const kFormats[] = {"json", "text", "csv"};

// The whole report written to a stream that drops it, as --report writes it.
void BM_StreamReportOfLargeProject(benchmark::State& state) {
    Opened program;
    if (!program.Ok()) state.SkipWithError("not opened");
    const std::string format = kFormats[state.range(0)];
    state.SetLabel(format);
    bench::NullBuffer dropped;
    std::ostream out(&dropped);
    for (auto _ : state) {
        const auto writer = ReportWriter(format, out);
        StreamReport(program.form, program.chooser, program.diagram, program.costs, program.product,
                     bench::LargeProjectFile(), 3, std::nullopt, *writer);
    }
}
BENCHMARK(BM_StreamReportOfLargeProject)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// What the report cannot do without: every page shown in the table once.
void BM_ShowEveryPageOfLargeProject(benchmark::State& state) {
    Opened program;
    if (!program.Ok()) state.SkipWithError("not opened");
    for (auto _ : state)
        for (int page = 0; page < kPageCount; ++page) program.form.ShowPage(page);
}
BENCHMARK(BM_ShowEveryPageOfLargeProject)->Unit(benchmark::kMillisecond);

// The diagram's figures as the report reads them: sums only, every category shown.
void BM_DiagramSumsOfLargeProject(benchmark::State& state) {
    Opened program;
    if (!program.Ok()) state.SkipWithError("not opened");
    TDiagramWindow& diagram = program.diagram;
    for (auto _ : state) {
        diagram.ActivateSumsOnly();
        for (int i = 0; i < diagram.LB.Count(); ++i)
            if (TCategoryNode* node = diagram.LB.Object(i)) node->ShowCategory();
        diagram.FormClose();
    }
}
BENCHMARK(BM_DiagramSumsOfLargeProject)->Unit(benchmark::kMillisecond);

// The report as --report makes it: the file read into the project model,
// its figures, and the whole report streamed from them, in each format.
void BM_ReportFromModelOfLargeProject(benchmark::State& state) {
    const std::string format = kFormats[state.range(0)];
    state.SetLabel(format);
    std::string bytes;
    if (!ReadWholeFile(bench::LargeProjectFile(), bytes)) state.SkipWithError("not read");
    bench::NullBuffer dropped;
    std::ostream out(&dropped);
    for (auto _ : state) {
        ProjectModel model;
        ReadProjectModel(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "large.biz", model);
        const ProjectFigures figures = EvaluateProject(model);
        const auto writer = ReportWriter(format, out);
        StreamReport(model, figures, ReportSource{}, *writer);
    }
}
BENCHMARK(BM_ReportFromModelOfLargeProject)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The whole report streamed from the model read once, as the stream above
// from the windows that hold the project.
void BM_StreamReportFromModelOfLargeProject(benchmark::State& state) {
    const std::string format = kFormats[state.range(0)];
    state.SetLabel(format);
    std::string bytes;
    if (!ReadWholeFile(bench::LargeProjectFile(), bytes)) state.SkipWithError("not read");
    ProjectModel model;
    ReadProjectModel(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "large.biz", model);
    const ProjectFigures figures = EvaluateProject(model);
    bench::NullBuffer dropped;
    std::ostream out(&dropped);
    for (auto _ : state) {
        const auto writer = ReportWriter(format, out);
        StreamReport(model, figures, ReportSource{}, *writer);
    }
}
BENCHMARK(BM_StreamReportFromModelOfLargeProject)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Its parts: the model read, its figures, the diagram's categories.
void BM_ModelPartsOfLargeProject(benchmark::State& state) {
    std::string bytes;
    if (!ReadWholeFile(bench::LargeProjectFile(), bytes)) state.SkipWithError("not read");
    ProjectModel model;
    ReadProjectModel(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "large.biz", model);
    const ProjectFigures figures = EvaluateProject(model);
    const char* const parts[] = {"read", "figures", "categories", "known"};
    state.SetLabel(parts[state.range(0)]);
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: {
                ProjectModel m;
                ReadProjectModel(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "large.biz", m);
                break;
            }
            case 1: benchmark::DoNotOptimize(EvaluateProject(model)); break;
            case 2: benchmark::DoNotOptimize(CategoryBreakdown(model, figures.Pages, figures.Picture, 0, false)); break;
            default: benchmark::DoNotOptimize(KnownCategories(model));
        }
    }
}
BENCHMARK(BM_ModelPartsOfLargeProject)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalmeto
