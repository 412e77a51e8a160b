// Opening and saving a large project (10,000 rows on every page) beside
// reading the same file's bytes alone.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "LargeProject.h"
#include "base/Numbers.h"
#include "mainwindow/MainWindow.h"
#include "base/ProgramPaths.h"
#include "ports/ConsoleDialogs.h"
#include "project/Lifecycle.h"
#include "project/ProjectFile.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"
#include "project/ProgramModels.h"
#include "project/Report.h"
#include "project/Workbook.h"

namespace kalmeto {
namespace {

using bench::NullBuffer;
// File names are appended to this directly, as in Folder() + "Saved.biz", so the path has to end
// with a separator; without one the file would land beside the folder under a joined name.
const std::string& Folder() { return bench::BenchFolder(); }
const std::string& LargeProject() { return bench::LargeProjectFile(); }

// The members are built in the order written, and each takes the one before it: the stream writes
// into the buffer and the dialogs write to the stream. Reordering them would hand out an object
// not yet constructed.
struct Silent {
    NullBuffer nullBuffer;
    std::ostream nowhere{&nullBuffer};
    ConsoleDialogs dialogs{nowhere};
};

// Silent comes first among the bases because ProgramModels takes its dialogs in the constructor.
// They are destroyed in reverse, so the dialogs also outlive the models. The form is activated
// once both bases exist.
struct Program : Silent, ProgramModels {
    Program() : ProgramModels(dialogs) { form.FormActivate({}); }
};

void BM_ReadFileBytes(benchmark::State& state) {
    const std::string& path = LargeProject();
    std::string content;
    for (auto _ : state) {
        ReadWholeFile(path, content);
        benchmark::DoNotOptimize(content.data());
    }
    // Every round reads the same file, so the size left after the last one holds for all: 10
    // rounds of 3,000,000 bytes count as 30,000,000. Both factors are widened first to multiply in
    // 64 bits.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(content.size()));
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

// The file's bytes read and checked whole, before anything reaches the windows.
void BM_ReadAndCheckImage(benchmark::State& state) {
    const std::string& path = LargeProject();
    std::string content;
    for (auto _ : state) {
        ReadWholeFile(path, content);
        // A new image each round keeps results of the previous parse out; building and freeing it
        // is part of the measured time.
        ProjectImage image;
        const ImageCheck check = ParseProjectImage(reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), path, image);
        if (!check.Accepted) state.SkipWithError("refused");
        benchmark::DoNotOptimize(image.Pages[0].Bytes.data());
    }
}
BENCHMARK(BM_ReadAndCheckImage)->Unit(benchmark::kMillisecond);

void BM_OpenLargeProject(benchmark::State& state) {
    const std::string& path = LargeProject();
    // One program serves all rounds, so from the second round on the time includes replacing the
    // project already loaded. The outcome is asked of LastOpen() after each open.
    Program program;
    for (auto _ : state) {
        program.life.OpenProject(path);
        if (program.life.LastOpen() != TProjectLifecycle::OpenResult::Opened) state.SkipWithError("not opened");
    }
}
BENCHMARK(BM_OpenLargeProject)->Unit(benchmark::kMillisecond);

// The largest project a page may hold: 100,000 rows on every page.
void BM_OpenLargestProject(benchmark::State& state) {
    const std::string& path = bench::LargestProjectFile();
    Program program;
    for (auto _ : state) {
        program.life.OpenProject(path);
        if (program.life.LastOpen() != TProjectLifecycle::OpenResult::Opened) state.SkipWithError("not opened");
    }
}
BENCHMARK(BM_OpenLargestProject)->Unit(benchmark::kMillisecond);

void BM_SaveLargeProject(benchmark::State& state) {
    const std::string& path = LargeProject();
    Program program;
    program.life.OpenProject(path);
    // Set after the open and before the first save, so that the writes go to a separate file and
    // the large project stays as it is for the other benchmarks.
    program.form.SetFileName(Folder() + "Saved.biz");
    for (auto _ : state) {
        if (!program.life.WriteProjectFile()) state.SkipWithError("not written");
    }
}
BENCHMARK(BM_SaveLargeProject)->Unit(benchmark::kMillisecond);

// The yardstick of the save: the same bytes written to a file and flushed to
// the disk, nothing else.
void BM_WriteBytesFlushed(benchmark::State& state) {
    std::string content;
    // Read before the loop, so the rounds time only the writing and flushing.
    ReadWholeFile(LargeProject(), content);
    const std::string file = Folder() + "Raw.biz";
    for (auto _ : state)
        if (!bench::WriteFlushed(file, content)) state.SkipWithError("not written");
}
BENCHMARK(BM_WriteBytesFlushed)->Unit(benchmark::kMillisecond);

// The workbook of the large project (11 pages of 10000 rows): collected once,
// written each round.
void BM_ReportWorkbookOfLargeProject(benchmark::State& state) {
    Program program;
    program.life.OpenProject(LargeProject());
    // An error set before the loop leaves it without rounds, so no time is reported for a project
    // that did not open.
    if (program.life.LastOpen() != TProjectLifecycle::OpenResult::Opened) state.SkipWithError("not opened");
    const ReportPicture picture = CollectReport(program.form, program.chooser, program.diagram, program.costs,
                                                program.product, LargeProject(), 3);
    const std::string out = Folder() + "Large.xlsx";
    for (auto _ : state) {
        std::string error;
        if (!WriteReportWorkbook(picture, out, error)) state.SkipWithError(error.c_str());
    }
}
// The fixed count of three replaces the library's own search for a number of rounds, which bounds
// how long this slow case runs.
BENCHMARK(BM_ReportWorkbookOfLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);

// The report's collection from the windows of the large project.
void BM_CollectReportOfLargeProject(benchmark::State& state) {
    Program program;
    program.life.OpenProject(LargeProject());
    if (program.life.LastOpen() != TProjectLifecycle::OpenResult::Opened) state.SkipWithError("not opened");
    for (auto _ : state) {
        // The picture lives for one round, so its release is timed together with its collection.
        const ReportPicture picture = CollectReport(program.form, program.chooser, program.diagram, program.costs,
                                                    program.product, LargeProject(), 3);
        benchmark::DoNotOptimize(picture.Pages.data());
    }
}
BENCHMARK(BM_CollectReportOfLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kalmeto
