// The undo history: taking a step (the project's image) and undoing it, on
// Demo1 and on a large project (10,000 rows on every page).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "base/Numbers.h"
#include "base/ProgramPaths.h"
#include "ports/ConsoleDialogs.h"
#include "project/ProgramModels.h"
#include "project/ProjectFile.h"
#include "project/UndoHistory.h"

namespace kalmeto {
namespace {

constexpr int kRows = 10000;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// A folder of its own for the run, removed at the end.
struct Folder {
    std::string path;
    Folder() {
        char pattern[] = "/tmp/kalmeto_undo_bench_XXXXXX";
        path = ::mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("./");
    }
    ~Folder() {
        std::error_code ignored;
        if (path != "./") std::filesystem::remove_all(path, ignored);
    }
};

const std::string& LargeProject() {
    static Folder folder;
    static const std::string path = [] {
        SetDecimalSeparator(",");
        ProjectImage image;
        image.Header = {2024, 247, 2, Currency::FromUnits(80000), Currency::FromUnits(15000000),
                        Currency::FromUnits(480000), 4, false};
        image.CurrencyName = "руб.";
        image.ProductName = "Хлеб";
        for (int p = 0; p < kPageCount; ++p) {
            CellBlock table = EmptyCostTable();
            table.Rows.clear();
            for (int r = 0; r < kRows; ++r) {
                const std::string price = FormatWholeNumber(1 + r % 97) + ",5";
                table.Rows.push_back({price, "2", FormatMoney(Currency::FromUnits(ReadMoney(price).Units() * 2)),
                                      "Категория " + FormatWholeNumber(r % 50), "Субкатегория " + FormatWholeNumber(r % 7)});
            }
            if (p >= 9) for (auto& row : table.Rows) row = {"", "", "0,0001", "Налоги", ""};
            image.Pages[static_cast<std::size_t>(p)].Bytes = BuildPageRecord(Currency::FromUnits(50000), p % 2 == 0, table);
        }
        const auto bytes = BuildProjectImage(image);
        const std::string file = folder.path + "Large.biz";
        WriteFileAtomically(file, std::string(bytes.begin(), bytes.end()));
        return file;
    }();
    return path;
}

struct Silent {
    NullBuffer nullBuffer;
    std::ostream nowhere{&nullBuffer};
    ConsoleDialogs dialogs{nowhere};
};

struct Program : Silent, ProgramModels {
    TUndoHistory history{form};
    explicit Program(const std::string& path) : ProgramModels(dialogs) {
        SetDecimalSeparator(",");
        form.FormActivate({});
        life.OpenProject(path);
        form.TC.UserSelect(2);
    }
    // A finished cell edit, as the grid's editor commits it.
    void EditCost(int i) {
        TMathSG& sg = form.SG;
        sg.UserSelectCell(3, 1 + i % 5);
        sg.SetEditorMode(true);
        sg.EditorTextChanged(FormatWholeNumber(1000 + i));
        sg.SetEditorMode(false);
    }
};

std::string Demo1() { return std::string(KALMETO_SOURCE_DIR) + "/data/Demos/Demo1.biz"; }

// Taking the step after a cell edit: the image of the whole project.
void Step(benchmark::State& state, const std::string& path) {
    Program program(path);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        program.EditCost(++i);
        state.ResumeTiming();
        program.history.Commit();
    }
    if (program.history.StepsBack() == 0) state.SkipWithError("no step taken");
    state.counters["image_bytes"] = static_cast<double>(program.history.CurrentImage().size());
}

// Undoing a cell edit: the image read back, the figures recalculated.
void Undo(benchmark::State& state, const std::string& path) {
    Program program(path);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        program.EditCost(++i);
        program.history.Commit();
        state.ResumeTiming();
        program.history.Undo();
    }
    if (program.history.StepsAhead() != 1) state.SkipWithError("not undone");
}

void BM_StepDemo1(benchmark::State& state) { Step(state, Demo1()); }
void BM_UndoDemo1(benchmark::State& state) { Undo(state, Demo1()); }
void BM_StepLargeProject(benchmark::State& state) { Step(state, LargeProject()); }
void BM_UndoLargeProject(benchmark::State& state) { Undo(state, LargeProject()); }
BENCHMARK(BM_StepDemo1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoDemo1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepLargeProject)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_UndoLargeProject)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
}  // namespace kalmeto
