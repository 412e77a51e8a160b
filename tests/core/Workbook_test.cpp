// The workbook's progress: it counts the rows up to its total, and a stop at
// any point, the packing included, leaves the old file and no scratch files.
// Its numbers are written with a full stop whatever the process locale.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "UserLocale.h"
#include "ZipEntries.h"
#include "base/ProgramPaths.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "project/Workbook.h"
#include "economics/Plan.h"

namespace kalmeto {
namespace {

ReportPicture LongPicture() {
    ReportPicture p;
    p.ProjectName = "Длинный";
    for (const char* tab : {"Год", "Месяц", "Час"}) {
        ReportPage page;
        page.Tab = tab;
        for (int r = 1; r <= 5000; ++r)
            page.Rows.push_back({std::to_string(r), "1,5", "2", "3", "Сырьё", "Статья " + std::to_string(r)});
        page.Totals = {"15000", "0", "15000"};
        p.Pages.push_back(page);
    }
    p.ProfitTable = {{"", "Год"}, {"Выручка", "100"}};
    return p;
}

std::size_t Entries(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// The scratch folder goes to a folder of the test's own.
struct ScratchHere {
    explicit ScratchHere(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR")) before = old, had = true;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScratchHere() { had ? ::setenv("TMPDIR", before.c_str(), 1) : ::unsetenv("TMPDIR"); }
    std::string before;
    bool had = false;
};

TEST(WorkbookTest, ProgressCountsUpToItsTotal) {
    test::TempFolder folder("workbook");
    const std::string book = folder / "book.xlsx";
    std::vector<std::pair<long long, long long>> told;
    std::string error;
    bool cancelled = true;
    ASSERT_TRUE(WriteReportWorkbook(LongPicture(), book, error,
                                    [&](long long done, long long total) {
                                        told.emplace_back(done, total);
                                        return true;
                                    },
                                    &cancelled))
        << error;
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(told.size(), 5u);  // 15,002 rows: a word every 4096, one before the close, one when packed
    for (std::size_t i = 1; i < told.size(); ++i) {
        EXPECT_GT(told[i].first, told[i - 1].first);
        EXPECT_EQ(told[i].second, told[0].second);
    }
    // Rows of the pages and the profit table, as many again for the packing, one for the close.
    EXPECT_EQ(told[0].second, 2 * (15000 + 2) + 1);
    EXPECT_EQ(told.back().first, told.back().second);
    std::string content;
    ASSERT_TRUE(ReadWholeFile(book, content));
    EXPECT_EQ(content.rfind("PK", 0), 0u);
}

TEST(WorkbookTest, StoppedAnywhereLeavesTheOldFile) {
    for (const int stopAt : {1, 4, 5}) {  // among the rows, before the close, at the packed book
        SCOPED_TRACE(stopAt);
        test::TempFolder folder("workbook");
        std::filesystem::create_directory(folder / "scratch");
        ScratchHere scratch(folder / "scratch");
        const std::string book = folder / "book.xlsx";
        { std::ofstream(book) << "old"; }
        int calls = 0;
        std::string error;
        bool cancelled = false;
        EXPECT_FALSE(WriteReportWorkbook(LongPicture(), book, error, [&](long long, long long) { return ++calls < stopAt; },
                                         &cancelled));
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(calls, stopAt);  // asked no more once stopped
        std::string content;
        ASSERT_TRUE(ReadWholeFile(book, content));
        EXPECT_EQ(content, "old");
        EXPECT_EQ(Entries(folder.Path()), 2u);  // the book and the scratch folder, nothing more
        EXPECT_EQ(Entries(folder / "scratch"), 0u);
    }
}

// What killed exports left in the temporary folder goes at the next export;
// the scratch of a running export, links, other names and the export's own
// folder are left alone (and the export's own goes when it is done).
TEST(WorkbookTest, ScratchFoldersOfEndedExportsGoAtTheNextExport) {
    namespace fs = std::filesystem;
    test::TempFolder folder("workbook");
    fs::create_directory(folder / "scratch");
    const fs::path tmp = folder / "scratch";
    ScratchHere scratch(tmp.string());
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);  // a process that has ended
    const std::string ended = std::to_string(child), parent = std::to_string(::getppid());
    auto folderWithBook = [&](const std::string& name) {
        fs::create_directory(tmp / name);
        std::ofstream(tmp / name / "book.xlsx") << "half a book";
        return tmp / name;
    };
    const fs::path left = folderWithBook("kalmeto-xlsx-" + ended + "-a1B2c3");
    fs::create_directory(left / "inner");
    fs::create_directory_symlink(folder.Path(), left / "inner" / "out");  // removed, not followed
    const std::vector<fs::path> kept = {
        folderWithBook("kalmeto-xlsx-" + parent + "-Zz9Yy8"),  // a running export's
        folderWithBook("kalmeto-xlsx-a1B2c3"),                 // no process in the name
        folderWithBook("kalmeto-xlsx-" + ended + "-a1B2c3d"),
        folderWithBook("other-" + ended + "-a1B2c3"),
    };
    fs::create_directory_symlink(folder.Path(), tmp / ("kalmeto-xlsx-" + ended + "-LiNkEd"));
    std::string error;
    // While the book is made, its folder and file are the user's alone.
    std::vector<unsigned> modes;
    const std::string own = "kalmeto-xlsx-" + std::to_string(::getpid()) + "-";
    ASSERT_TRUE(WriteReportWorkbook(LongPicture(), folder / "book.xlsx", error, [&](long long, long long) {
        for (const auto& entry : fs::directory_iterator(tmp)) {
            if (entry.path().filename().string().rfind(own, 0) != 0) continue;
            struct stat st {};
            if (::stat(entry.path().c_str(), &st) == 0) modes.push_back(st.st_mode & 07777);
            if (::stat((entry.path() / "book.xlsx").c_str(), &st) == 0) modes.push_back(st.st_mode & 07777);
        }
        return true;
    })) << error;
    ASSERT_GE(modes.size(), 2u);
    EXPECT_EQ(modes[0], 0700u);
    EXPECT_EQ(modes[1], 0600u);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(folder / "book.xlsx"));
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path / "book.xlsx")) << path;
    EXPECT_TRUE(fs::is_symlink(tmp / ("kalmeto-xlsx-" + ended + "-LiNkEd")));
    EXPECT_EQ(Entries(tmp), kept.size() + 1);
}

// A small picture whose every kind of number has a fraction: an input, a
// formula's cached value, the column widths.
ReportPicture FractionPicture() {
    ReportPicture p;
    p.ProjectName = "Пекарня";
    p.Batch = "0,33";
    p.Price = "12,5";
    p.Inputs.Batch = ReadMoney("0,33");
    p.Inputs.Price = ReadMoney("12,5");
    p.Inputs.BatchPeriod = 1;
    p.Inputs.DaysPerPeriod = PeriodLengths(365, 250, 1, 8);
    for (int n = 0; n < kEconomicPages; ++n) {
        ReportPage& page = p.Pages.emplace_back();
        page.Tab = PageTabNames()[static_cast<std::size_t>(n)];
        page.Rows = {{"1", "", "", "", "", ""}};
    }
    ReportPage& month = p.Pages[3];
    month.UnforeseenEnabled = true;
    month.UnforeseenPercent = "10";
    month.Rows = {{"1", "12,5", "0,33", "4,125", "Сырьё", "Мука"}};
    p.Inputs.PageTotal[3] = 4.125L * 1.1L;
    p.Economics = Evaluate(p.Inputs);
    return p;
}

// The window's start gives the process the user's locale and the window
// writes the book on a thread of its own; either way its bytes are the same.
TEST(WorkbookTest, NumbersHaveAFullStopInTheUsersLocale) {
    const test::UserLocale user;
    for (const bool ownThread : {false, true}) {
        SCOPED_TRACE(ownThread ? "on a thread of its own" : "on the calling thread");
        test::TempFolder folder("workbook");
        const std::string book = folder / "book.xlsx";
        std::string error, decimalPointAfter;
        bool written = false;
        auto write = [&] {
            written = WriteReportWorkbook(FractionPicture(), book, error);
            decimalPointAfter = std::localeconv()->decimal_point;
        };
        if (ownThread) std::thread(write).join();
        else write();
        ASSERT_TRUE(written) << error;
        // The thread keeps its locale after the book.
        EXPECT_EQ(decimalPointAfter, user.DecimalPoint());

        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(book, bytes));
        std::vector<std::string> wrong;
        const std::set<std::string> values = test::WorkbookNumbers(bytes, wrong);
        EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
        for (const char* wanted : {"0.33", "12.5", "4.125", "0.4125", "4.5375"})
            EXPECT_EQ(values.count(wanted), 1u) << wanted;
    }
}

// The plan's sheet: the flows as formulas, the indicators as NPV (period 0
// outside it), IRR and MIRR, each with the program's figure as its value.
TEST(WorkbookTest, ThePlanSheetCountsWithFormulas) {
    SetDecimalSeparator(",");
    EconomicInputs in;
    in.DaysPerPeriod = {365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250, 365.0L / 250 / 8};
    in.Batch = ReadMoney("1000");
    in.BatchPeriod = 0;
    in.Price = ReadMoney("10");
    in.PageTotal[0] = 5000;
    in.PageTotal[1] = 4;
    in.PageTotal[2] = 2000;
    ReportPicture p = FractionPicture();
    PlanSettings settings = WithHorizon(PlanSettings(), 3);
    settings.DiscountRate = ReadMoney("10");
    p.PlanSettingsApplied = settings;
    p.PlanFirstYear = 2024;
    p.Plan = Plan(in, settings);
    ASSERT_TRUE(p.Plan.Available());

    test::TempFolder folder("workbook");
    const std::string book = folder / "book.xlsx";
    std::string error;
    ASSERT_TRUE(WriteReportWorkbook(p, book, error)) << error;
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(book, bytes));
    const auto entries = test::ZipEntries(bytes);
    std::string sheet;
    for (const auto& [name, content] : entries)
        if (content.find("IRR(") != std::string::npos) sheet = content;
    ASSERT_FALSE(sheet.empty()) << "no sheet with the rate of return";
    // The formula's cached value, as the sheet holds it.
    auto cached = [&sheet](const std::string& formulaPart) {
        const std::size_t at = sheet.find(formulaPart);
        if (at == std::string::npos) return std::string("(no formula)");
        const std::size_t v = sheet.find("<v>", at), end = sheet.find("</v>", v);
        return sheet.substr(v + 3, end - v - 3);
    };
    // The program's figures at full precision, whatever the locale.
    auto number = [&cached](const std::string& formulaPart) {
        const std::string text = cached(formulaPart);
        double v = -1;
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    };
    // −5000 + 4000 (1/1.1 + 1/1.21 + 1/1.331) = 4947.407964; the rate 60.7357 %.
    EXPECT_NEAR(number("NPV((1+$B$2/100)^$B$3-1,L16:L18)"), 4947.407964, 1e-6);
    EXPECT_NEAR(number("<f>L15+"), 4947.407964, 1e-6);
    EXPECT_NEAR(number("IRR(L15:L18,"), 60.7357, 0.00005);
    EXPECT_NEAR(number("MIRR(L15:L18,"), 38.3479, 0.00005);
    EXPECT_NEAR(number("SUMPRODUCT(J15:J18,N15:N18)"), 1.9895, 0.00005);
    EXPECT_EQ(cached("<f>SUM(L15:L18)"), "7000");
    EXPECT_NE(sheet.find("<f>M15+L16</f>"), std::string::npos);  // the cumulative flow
}

// A project with scenarios gets the sheet "Сценарии" with them, its
// critical values and its risk figures; one without has no such sheet.
TEST(WorkbookTest, ScenariosHaveASheetOfTheirOwn) {
    test::TempFolder folder("workbook");
    ReportPicture p = FractionPicture();
    const auto sheets = [&](const ReportPicture& picture) {
        const std::string book = folder / "book.xlsx";
        std::string error, bytes;
        EXPECT_TRUE(WriteReportWorkbook(picture, book, error)) << error;
        EXPECT_TRUE(ReadWholeFile(book, bytes));
        const auto entries = test::ZipEntries(bytes);
        const auto workbook = entries.find("xl/workbook.xml");
        std::string sheetTexts;
        for (const auto& [name, content] : entries)
            if (name.rfind("xl/worksheets/", 0) == 0) sheetTexts += content;
        return std::make_pair(workbook == entries.end() ? std::string() : workbook->second, sheetTexts);
    };
    EXPECT_EQ(sheets(p).first.find("Сценарии"), std::string::npos);
    Scenario worse;
    worse.Name = "Пессимистичный";
    worse.Changes[0] = Currency::FromUnits(-100000);
    p.Scenarios = {worse};
    p.ScenarioResults = {ScenarioFigures{}, ScenarioFigures{}};
    p.ScenarioResults[0].NetPerYear = MoneyFigure(1000);
    p.ScenarioResults[1].NetPerYear = MoneyFigure(-250);
    p.Critical.Available = true;
    p.Critical.ProfitZero[0] = {true, -12.5L};
    p.RiskApplied = RiskSettings{};
    p.Risk.Runs = kDefaultRuns;
    const auto [workbook, strings] = sheets(p);
    EXPECT_NE(workbook.find("name=\"Сценарии\""), std::string::npos) << workbook;
    for (const char* text : {"Базовый", "Пессимистичный", "Чистая прибыль за год", "Критические значения", "Риск"})
        EXPECT_NE(strings.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace kalmeto
