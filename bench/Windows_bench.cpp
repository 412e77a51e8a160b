// The category index and the diagram on a large project: 11 pages of 10,000
// costs each over 50 categories (and rows without a category).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "windows/CalcState.h"
#include "base/StringConstant.h"
#include "windows/CategoryChooser.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {
namespace {

constexpr int kRows = 10000;
constexpr int kCategories = 50;

class BenchLink : public TMainLink {
public:
    BenchLink() {
        names = PageTabNames();
        for (int k = 1; k <= 8; ++k) calc.UnitsPerPeriod[k] = 10.0L * k;
        for (int p = 1; p < kPageCount; ++p) calc.PerUnitFactor[p] = 1.0L / p;
        for (int p = 0; p < kPageCount; ++p) calc.UnforeseenMultiplier[p] = p % 2 ? 1.1L : 1;
        calc.RevenuePerUnit = 1000;
        calc.TotalCostPerUnit = 900;
    }
    TCalcState& CalcState() override { return calc; }
    void SetModified(bool) override {}
    void Recalculate(TReread) override {}
    void CategoryChosen() override {}
    const std::array<std::string, kPageCount>& PageNames() const override { return names; }
    bool RotateOption() const override { return false; }

    TCalcState calc;
    std::array<std::string, kPageCount> names;
};

struct Project {
    std::vector<std::string> categories;
    BenchLink link;
    TCategoryChooser chooser;
    TDiagramWindow form;

    Project() {
        for (int c = 0; c < kCategories; ++c) categories.push_back("Категория " + std::to_string(c));
        categories.push_back(std::string());
        form.SetMainLink(&link);
        form.ChooserList = &chooser.CB;
        for (int page = 0; page < kPageCount; ++page) FeedPage(page, 0);
        form.RebuildKnownCategories();
    }

    // What the cost page feeds after an edit: the whole page, from the last row up.
    void FeedPage(int page, int shift) {
        form.ClearIndexPage(page);
        for (int row = kRows; row >= 1; --row) {
            const std::string& category = categories[static_cast<std::size_t>((row / 7 + shift) % categories.size())];
            form.AddIndexEntry(page, category, "sub " + std::to_string(row % 13),
                               Currency::FromUnits(static_cast<std::int64_t>(row) * 10000 + page));
        }
    }
};

// One finished edit's share of the index: the page re-indexed and the known categories rebuilt.
void BM_FeedPageAndRebuildKnownCategories(benchmark::State& state) {
    Project project;
    int shift = 0;
    for (auto _ : state) {
        project.FeedPage(3, ++shift % 2);
        project.form.RebuildKnownCategories();
        benchmark::DoNotOptimize(project.chooser.CB.Items().data());
    }
}
BENCHMARK(BM_FeedPageAndRebuildKnownCategories)->Unit(benchmark::kMillisecond);

void BM_RebuildKnownCategories(benchmark::State& state) {
    Project project;
    for (auto _ : state) {
        state.PauseTiming();
        project.FeedPage(3, 0);  // the page changed: its grouping is redone in the rebuild
        state.ResumeTiming();
        project.form.RebuildKnownCategories();
    }
}
BENCHMARK(BM_RebuildKnownCategories)->Unit(benchmark::kMillisecond);

// The index side of a feed alone: 10,000 entries of texts already read from the cells.
void BM_IndexPage(benchmark::State& state) {
    Project project;
    std::vector<std::string> subs;
    for (int row = 0; row < kRows; ++row) subs.push_back("подкатегория " + std::to_string(row % 13));
    for (auto _ : state) {
        project.form.ClearIndexPage(3);
        for (int row = kRows; row >= 1; --row)
            project.form.AddIndexEntry(3, project.categories[static_cast<std::size_t>(row / 7 % 51)],
                                       subs[static_cast<std::size_t>(row - 1)], Currency::FromUnits(row));
        benchmark::DoNotOptimize(project.form.Index().Count(3));
    }
}
BENCHMARK(BM_IndexPage)->Unit(benchmark::kMillisecond);

// Opening the diagram: nodes for every category gathered from 110,000 costs, then the fill.
void BM_DiagramActivate(benchmark::State& state) {
    Project project;
    for (auto _ : state) {
        project.form.FormActivate();
        benchmark::DoNotOptimize(project.form.pieChart.Slices().data());
        project.form.FormClose();
    }
}
BENCHMARK(BM_DiagramActivate)->Unit(benchmark::kMillisecond);

// Changing the order of the shown diagram.
void BM_FillDiagram(benchmark::State& state) {
    Project project;
    project.form.FormActivate();
    int order = 0;
    for (auto _ : state) {
        project.form.FillDiagram(order ^= 1);
        benchmark::DoNotOptimize(project.form.pieChart.Slices().data());
    }
}
BENCHMARK(BM_FillDiagram)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalmeto
