// The undo history: taking a step (the project's image) and undoing it, on
// Demo1 and on a large project (10,000 rows on every page).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "LargeProject.h"
#include "base/Numbers.h"
#include "base/ProgramPaths.h"
#include "ports/ConsoleDialogs.h"
#include "project/ProgramModels.h"
#include "project/ProjectFile.h"
#include "project/Recovery.h"
#include "project/UndoHistory.h"

namespace kalmeto {
namespace {

using bench::NullBuffer;
const std::string& LargeProject() { return bench::LargeProjectFile(); }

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
        form.pageTabs.UserSelect(2);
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

// What act does after each cell edit and its step, the edit not timed.
template <typename Act>
void AfterEachEdit(benchmark::State& state, Program& program, Act act) {
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        program.EditCost(++i);
        program.history.Commit();
        state.ResumeTiming();
        act();
    }
}

// Undoing a cell edit: the image read back, the figures recalculated.
void Undo(benchmark::State& state, const std::string& path) {
    Program program(path);
    AfterEachEdit(state, program, [&] { program.history.Undo(); });
    if (program.history.StepsAhead() != 1) state.SkipWithError("not undone");
}

// What the open of the large project keeps on the heap, the undo history's
// first step included, against the file's size; and how much of it the
// history holds beside the page store (the records it does not share).
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_HeapAfterOpenLargeProject(benchmark::State& state) {
    const std::string& path = LargeProject();
    const double file = static_cast<double>(std::filesystem::file_size(path));
    double kept = 0, beside = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto program = std::make_unique<Program>(path);
        kept = static_cast<double>(HeapInUse() - before);
        const ImageParts& parts = program->history.CurrentParts();
        beside = static_cast<double>(parts.Head.size() + parts.Tail.size());
        for (std::size_t p = 0; p < parts.Pages.size(); ++p)
            if (parts.Pages[p]->data() != program->form.PageStore[p].Data()) beside += static_cast<double>(parts.Pages[p]->size());
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    state.counters["heap_bytes"] = kept;
    state.counters["heap_per_file_byte"] = kept / file;
    state.counters["undo_bytes_beside_pages"] = beside;
}

// Many edits of the large project: what the history counts as held against
// what the heap really grew by beside the open project (the first state's
// records are the page store's, so the heap holds them already).
void BM_HeldAfterEditsLargeProject(benchmark::State& state) {
    const std::string& path = LargeProject();
    double kept = 0, grown = 0, steps = 0;
    for (auto _ : state) {
        auto program = std::make_unique<Program>(path);
        const std::size_t first = program->history.BytesKept();
        const std::size_t before = HeapInUse();
        for (int i = 1; i <= state.range(0); ++i) {
            program->EditCost(i);
            program->history.Commit();
        }
        kept = static_cast<double>(program->history.BytesKept());
        grown = static_cast<double>(HeapInUse() - before) + static_cast<double>(first);
        steps = static_cast<double>(program->history.StepsBack());
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    state.counters["undo_bytes_kept"] = kept;
    state.counters["heap_grown_plus_first_state"] = grown;
    state.counters["steps_back"] = steps;
}

void BM_StepDemo1(benchmark::State& state) { Step(state, Demo1()); }
void BM_UndoDemo1(benchmark::State& state) { Undo(state, Demo1()); }
void BM_StepLargeProject(benchmark::State& state) { Step(state, LargeProject()); }
void BM_UndoLargeProject(benchmark::State& state) { Undo(state, LargeProject()); }
// A cell edit with its step, its undo and its redo, on the same shape of
// project at 1,000 and at 100,000 rows on every page: none of them may grow
// with the rows. The bytes a step holds are the history's growth per edit.
const std::string& Sized(int rows) { return rows >= 100000 ? bench::LargestProjectFile() : bench::SmallProjectFile(); }

void BM_EditWithStep(benchmark::State& state) {
    Program program(Sized(static_cast<int>(state.range(0))));
    int i = 0;
    const std::size_t first = program.history.BytesKept();
    double stepSeconds = 0;
    for (auto _ : state) {
        program.EditCost(++i);
        const auto start = std::chrono::steady_clock::now();
        program.history.Commit();
        stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (program.history.StepsBack() == 0) state.SkipWithError("no step taken");
    state.counters["step_ms"] = stepSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["bytes_per_step"] =
        static_cast<double>(program.history.BytesKept() - first) / static_cast<double>(program.history.StepsBack());
}

void BM_UndoEdit(benchmark::State& state) { Undo(state, Sized(static_cast<int>(state.range(0)))); }

void BM_RedoEdit(benchmark::State& state) {
    Program program(Sized(static_cast<int>(state.range(0))));
    program.EditCost(1);
    program.history.Commit();
    for (auto _ : state) {
        state.PauseTiming();
        program.history.Undo();
        state.ResumeTiming();
        program.history.Redo();
    }
    if (program.history.StepsBack() != 1) state.SkipWithError("not redone");
}

// The recovery copy after an edit, as the window's timer polls for it: the
// window's share (the poll) against the write itself (waited for outside).
void BM_RecoveryPollAfterEdit(benchmark::State& state) {
    Program program(Sized(static_cast<int>(state.range(0))));
    TRecovery recovery(program.form, program.history, program.life, program.dialogs, bench::BenchFolder() + "recovery");
    std::int64_t now = 0;
    recovery.NowMs = [&now] { return now; };
    int i = 0;
    double writeSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        program.EditCost(++i);
        program.history.Commit();
        now += TRecovery::kIntervalMs;
        state.ResumeTiming();
        recovery.Poll();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        recovery.WaitForWrites();
        writeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["write_after_poll_ms"] = writeSeconds * 1000 / static_cast<double>(state.iterations());
    recovery.Remove();
}

// The window's save after an edit (Ctrl+S), against the same bytes written
// to a file and flushed, nothing else.
void BM_SaveAfterEdit(benchmark::State& state) {
    Program program(Sized(static_cast<int>(state.range(0))));
    program.form.SetFileName(bench::BenchFolder() + "SavedAfterEdit.biz");
    AfterEachEdit(state, program, [&] {
        if (!program.life.WriteProjectFile()) state.SkipWithError("not written");
    });
}

void BM_WriteSameBytesFlushed(benchmark::State& state) {
    std::string content;
    ReadWholeFile(Sized(static_cast<int>(state.range(0))), content);
    const std::string file = bench::BenchFolder() + "RawAfterEdit.biz";
    for (auto _ : state)
        if (!bench::WriteFlushed(file, content)) state.SkipWithError("not written");
}

BENCHMARK(BM_SaveAfterEdit)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(100000)->Iterations(10);
BENCHMARK(BM_WriteSameBytesFlushed)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(100000)->Iterations(10);
BENCHMARK(BM_RecoveryPollAfterEdit)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(100000)->Iterations(20);
BENCHMARK(BM_EditWithStep)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(100000)->Iterations(40);
BENCHMARK(BM_UndoEdit)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(100000)->Iterations(40);
BENCHMARK(BM_RedoEdit)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(100000)->Iterations(40);
BENCHMARK(BM_HeapAfterOpenLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HeldAfterEditsLargeProject)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(400);
BENCHMARK(BM_StepDemo1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoDemo1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepLargeProject)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_UndoLargeProject)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
}  // namespace kalmeto
