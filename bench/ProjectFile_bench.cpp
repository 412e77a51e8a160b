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

#include "base/Numbers.h"
#include "mainwindow/MainUnit.h"
#include "base/ProgramPaths.h"
#include "ports/ConsoleDialogs.h"
#include "project/Lifecycle.h"
#include "project/ProjectFile.h"
#include "windows/KategorySelect.h"
#include "windows/Product.h"
#include "windows/Rashods.h"
#include "windows/ResumeUnit.h"
#include "project/ProgramModels.h"
#include "project/Report.h"
#include "project/Workbook.h"

namespace kalmeto {
namespace {

constexpr int kRows = 10000;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// A private folder for the benchmark's files, removed when the run ends.
struct BenchFolder {
    std::string path;
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kalmeto-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern + "/";
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::string Folder() {
    static const BenchFolder folder;
    return folder.path;
}

// The large project, written once.
const std::string& LargeProject() {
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
                table.Rows.push_back({price, "2", "", "Категория " + FormatWholeNumber(r % 50),
                                      "Субкатегория " + FormatWholeNumber(r % 7)});
                table.Rows.back()[2] = FormatMoney(Currency::FromUnits(ReadMoney(price).Units() * 2));
            }
            // The percentage pages hold small percentages.
            if (p >= 9) for (auto& row : table.Rows) row = {"", "", "0,0001", "Налоги", ""};
            image.Pages[static_cast<std::size_t>(p)].Bytes = BuildPageRecord(Currency::FromUnits(50000), p % 2 == 0, table);
        }
        image.Notes = {"Большой проект для замеров"};
        const auto bytes = BuildProjectImage(image);
        const std::string file = Folder() + "Large.biz";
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
    Program() : ProgramModels(dialogs) { form.FormActivate({}); }
};

void BM_ReadFileBytes(benchmark::State& state) {
    const std::string& path = LargeProject();
    std::string content;
    for (auto _ : state) {
        ReadWholeFile(path, content);
        benchmark::DoNotOptimize(content.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(content.size()));
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

// The file's bytes read and checked whole, before anything reaches the windows.
void BM_ReadAndCheckImage(benchmark::State& state) {
    const std::string& path = LargeProject();
    std::string content;
    for (auto _ : state) {
        ReadWholeFile(path, content);
        ProjectImage image;
        const ImageCheck check = ParseProjectImage(reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), path, image);
        if (!check.Accepted) state.SkipWithError("refused");
        benchmark::DoNotOptimize(image.Pages[0].Bytes.data());
    }
}
BENCHMARK(BM_ReadAndCheckImage)->Unit(benchmark::kMillisecond);

void BM_OpenLargeProject(benchmark::State& state) {
    const std::string& path = LargeProject();
    Program program;
    for (auto _ : state) {
        program.life.OpenProject(path);
        if (program.life.LastOpen() != TProjectLifecycle::OpenResult::Opened) state.SkipWithError("not opened");
    }
}
BENCHMARK(BM_OpenLargeProject)->Unit(benchmark::kMillisecond);

void BM_SaveLargeProject(benchmark::State& state) {
    const std::string& path = LargeProject();
    Program program;
    program.life.OpenProject(path);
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
    ReadWholeFile(LargeProject(), content);
    const std::string file = Folder() + "Raw.biz";
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::size_t done = 0;
        while (fd >= 0 && done < content.size()) {
            const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (fd < 0 || done != content.size() || ::fsync(fd) != 0) state.SkipWithError("not written");
        if (fd >= 0) ::close(fd);
    }
}
BENCHMARK(BM_WriteBytesFlushed)->Unit(benchmark::kMillisecond);

// The workbook of the large project (11 pages of 10000 rows): collected once,
// written each round.
void BM_ReportWorkbookOfLargeProject(benchmark::State& state) {
    Program program;
    program.life.OpenProject(LargeProject());
    if (program.life.LastOpen() != TProjectLifecycle::OpenResult::Opened) state.SkipWithError("not opened");
    const ReportPicture picture = CollectReport(program.form, program.chooser, program.diagram, program.costs,
                                                program.product, LargeProject(), 3);
    const std::string out = Folder() + "Large.xlsx";
    for (auto _ : state) {
        std::string error;
        if (!WriteReportWorkbook(picture, out, error)) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_ReportWorkbookOfLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);

// The report's collection from the windows of the large project.
void BM_CollectReportOfLargeProject(benchmark::State& state) {
    Program program;
    program.life.OpenProject(LargeProject());
    if (program.life.LastOpen() != TProjectLifecycle::OpenResult::Opened) state.SkipWithError("not opened");
    for (auto _ : state) {
        const ReportPicture picture = CollectReport(program.form, program.chooser, program.diagram, program.costs,
                                                    program.product, LargeProject(), 3);
        benchmark::DoNotOptimize(picture.Pages.data());
    }
}
BENCHMARK(BM_CollectReportOfLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kalmeto
