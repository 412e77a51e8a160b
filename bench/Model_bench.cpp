// The project model at 1,000 and at 100,000 rows on every page: a cost edit
// with the figures followed, its undo and its redo, none of which may grow
// with the rows; the bytes a change keeps for undo; and the model read from
// the large file.
#include <benchmark/benchmark.h>

#include <string>

#include "LargeProject.h"
#include "base/Numbers.h"
#include "base/VMathStream.h"
#include "model/Figures.h"
#include "model/Operations.h"
#include "project/ProjectFile.h"

namespace kalmeto {
namespace {

const std::string& Sized(int rows) { return rows >= 100000 ? bench::LargestProjectFile() : bench::SmallProjectFile(); }

ProjectModel Read(const std::string& path) {
    TMathStream file;
    ProjectModel model;
    if (!file.LoadFromFile(path) || !ReadProjectModel(file.Data(), file.Size(), path, model).Accepted)
        throw std::runtime_error("not read: " + path);
    return model;
}

struct Edited {
    ProjectModel model;
    ProjectFigures figures;
    explicit Edited(int rows) : model(Read(Sized(rows))), figures(EvaluateProject(model)) {}
    ModelChange Edit(int i) {
        ModelChange c = EditCostCell(model, 2, static_cast<std::size_t>(i % 5), kCostAmount, FormatWholeNumber(1000 + i));
        FollowChange(figures, model, c, false);
        return c;
    }
};

void ModelEditCostCell(benchmark::State& state) {
    Edited e(static_cast<int>(state.range(0)));
    int i = 0;
    std::size_t kept = 0;
    for (auto _ : state) kept += e.Edit(++i).KeptBytes();
    benchmark::DoNotOptimize(e.figures.Picture.AnnualProfit);
    state.counters["bytes_per_step"] = static_cast<double>(kept) / static_cast<double>(state.iterations());
}

void ModelUndoCostEdit(benchmark::State& state) {
    Edited e(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const ModelChange c = e.Edit(++i);
        state.ResumeTiming();
        UndoChange(e.model, c);
        FollowChange(e.figures, e.model, c, true);
    }
    benchmark::DoNotOptimize(e.figures.Picture.AnnualProfit);
}

void ModelRedoCostEdit(benchmark::State& state) {
    Edited e(static_cast<int>(state.range(0)));
    const ModelChange c = e.Edit(1);
    for (auto _ : state) {
        state.PauseTiming();
        UndoChange(e.model, c);
        FollowChange(e.figures, e.model, c, true);
        state.ResumeTiming();
        RedoChange(e.model, c);
        FollowChange(e.figures, e.model, c, false);
    }
    benchmark::DoNotOptimize(e.figures.Picture.AnnualProfit);
}

// The whole evaluation, for comparison: every line of every page read.
void ModelEvaluateProject(benchmark::State& state) {
    const ProjectModel model = Read(Sized(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(EvaluateProject(model).Picture.AnnualProfit);
}

void ModelReadLargeProject(benchmark::State& state) {
    const std::string& path = bench::LargeProjectFile();
    for (auto _ : state) benchmark::DoNotOptimize(Read(path).Pages[0].Lines.size());
}

// The diagram's categories of the large project (11 pages of 10,000 rows).
void ModelCategoryBreakdown(benchmark::State& state) {
    const ProjectModel model = Read(bench::LargeProjectFile());
    const ProjectFigures f = EvaluateProject(model);
    for (auto _ : state) benchmark::DoNotOptimize(CategoryBreakdown(model, f.Pages, f.Picture, 0).size());
}

BENCHMARK(ModelCategoryBreakdown)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelEditCostCell)->Unit(benchmark::kMicrosecond)->Arg(1000)->Arg(100000);
BENCHMARK(ModelUndoCostEdit)->Unit(benchmark::kMicrosecond)->Arg(1000)->Arg(100000);
BENCHMARK(ModelRedoCostEdit)->Unit(benchmark::kMicrosecond)->Arg(1000)->Arg(100000);
BENCHMARK(ModelEvaluateProject)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(100000);
BENCHMARK(ModelReadLargeProject)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalmeto
