// The report made from the project model gives every format byte for byte
// as the report read from the windows showing the same project: the demos,
// generated projects, damaged files kept with the sources, with plans,
// loans, scenarios and a target profit.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GeneratedProjects.h"
#include "ImageBuilders.h"
#include "TempFolder.h"
#include "TestSupport.h"
#include "ZipEntries.h"
#include "base/Numbers.h"
#include "base/ProgramPaths.h"
#include "model/Figures.h"
#include "ports/ConsoleDialogs.h"
#include "project/Headless.h"
#include "project/PlanJson.h"
#include "project/ProgramModels.h"
#include "project/Report.h"
#include "project/Workbook.h"

namespace kalmeto {
namespace {

// Compares two routes from a project file to a finished report: one loads the file into the window
// models and collects from them, the other reads a project model, evaluates it and collects from
// that. Both routes are given the same plan, financing, scenarios, risk and target profit. The
// first test compares the JSON, text and CSV as one joined string, and the second compares
// workbooks part by part. The third runs the command over five formats and checks that the count
// of forms made does not move.
struct Settings {
    std::optional<PlanSettings> plan;
    FinancingSettings financing;
    PlanFileExtras extras;
};

// An empty name gives settings with nothing in them, which leaves both routes with what the
// project file itself holds.
Settings ReadSettings(const std::string& name) {
    Settings s;
    if (name.empty()) return s;
    std::string text, why;
    EXPECT_TRUE(ReadWholeFile(test::SourcePath("tests/data/plans/" + name + ".json"), text));
    PlanSettings plan;
    // The text is parsed twice because one overload fills the extras and the other the financing;
    // both fill the plan. If the first call fails the second is skipped, and why tells the reason.
    EXPECT_TRUE(ReadPlanJson(text, plan, s.extras, why) && ReadPlanJson(text, plan, s.financing, why)) << why;
    s.plan = plan;
    return s;
}

// Every format of the picture, one after the other.
std::string Written(const ReportPicture& p) { return ReportJson(p) + ReportText(p) + ReportCsv(p); }

// The settings are laid over the form after the file is loaded, so they replace what the file
// brought. FromTheModel does the same in the same order, and a setting added here must be added
// there too.
std::string ThroughTheWindows(const std::string& path, const Settings& s, std::optional<Extended> target) {
    std::ostringstream sink;
    ConsoleDialogs dialogs(sink);
    ProgramModels models(dialogs);
    models.life.CommandLine = true;
    models.form.FormActivate({path});
    // Plan and financing are replaced together; without a plan the project keeps its own for both.
    if (s.plan) {
        models.form.ProjectPlan = s.plan;
        models.form.ProjectFinancing = s.financing;
    }
    // The flags decide, not whether a list is empty, so a plan file that gives no scenarios leaves
    // the project's own in place.
    if (s.extras.ScenariosGiven) models.form.ProjectScenarios = s.extras.Scenarios;
    if (s.extras.RiskGiven) models.form.ProjectRisk = s.extras.Risk;
    return Written(CollectReport(models.form, models.chooser, models.diagram, models.costs, models.product, path,
                                 models.life.LastVersion(), target));
}

// Sets read to tell a refused file from a report. The empty string returned for a refused file is
// not meant to be compared.
std::string FromTheModel(const std::string& path, const Settings& s, std::optional<Extended> target, bool& read) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    ProjectModel model;
    read = ReadProjectModel(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), path, model).Accepted;
    if (!read) return {};
    if (s.plan) {
        model.Plan = s.plan;
        model.Financing = s.financing;
    }
    if (s.extras.ScenariosGiven) model.Scenarios = s.extras.Scenarios;
    if (s.extras.RiskGiven) model.Risk = s.extras.Risk;
    ReportSource source;
    source.File = path;
    source.FormatVersion = model.Version;
    source.TargetProfit = target;
    return Written(CollectReport(model, EvaluateProject(model), source));
}

TEST(ReportFromModel, EveryFormatAsTheWindowsGiveIt) {
    SetDecimalSeparator(",");
    test::TempFolder folder("report-model");
    std::vector<std::string> files = {test::SourcePath("data/Demos/Demo1.biz"), test::SourcePath("data/Demos/Demo2.biz")};
    // The folder's contents are listed at run time, so a file added there joins the comparison by
    // itself.
    for (const auto& entry :
         std::filesystem::directory_iterator(test::SourcePath("tests/fuzz-regressions/fuzz_project_image")))
        files.push_back(entry.path().string());
    for (unsigned seed = 1; seed <= 12; ++seed) {
        ProjectImage image = test::GeneratedProject(seed);
        // A loss, no revenue, no shifts, no working days under a batch per working day.
        if (seed == 9) image.Header.Price = ReadMoney("1");
        if (seed == 10) image.Header.Price = Currency();
        if (seed == 11) image.Header.ShiftsPerDay = 0;
        // The comma keeps both assignments under the one condition; as two statements, the second
        // would change the batch period for every seed.
        if (seed == 12) image.Header.WorkingDays = 0, image.Header.BatchPeriod = 4;
        const std::vector<std::uint8_t> bytes = BuildProjectImage(image);
        const std::string path = folder / ("generated" + std::to_string(seed) + ".biz");
        ASSERT_TRUE(WriteFileAtomically(path, std::string(bytes.begin(), bytes.end())));
        files.push_back(path);
    }
    // The older versions of Demo1: no shift page in the first, no diagram block in either.
    {
        std::vector<std::uint8_t> demo;
        // files[0] is Demo1 only because the list above opens with it, so keep it first.
        ASSERT_TRUE(ReadWholeFile(files[0], demo));
        const auto v1 = test::ToVersionOne(demo, 2475000), v2 = test::ToVersionTwo(demo);
        files.push_back(folder / "v1.biz");
        ASSERT_TRUE(WriteFileAtomically(files.back(), std::string(v1.begin(), v1.end())));
        files.push_back(folder / "v2.biz");
        ASSERT_TRUE(WriteFileAtomically(files.back(), std::string(v2.begin(), v2.end())));
    }
    int compared = 0;
    for (const std::string& file : files) {
        const bool demo = file.find("/Demos/") != std::string::npos;
        std::vector<std::string> plans = {""};
        // Each plan file is laid over both demos, so the loans of one are also tried on the other.
        // The remaining files are compared with their own settings only.
        if (demo) plans = {"", "Demo1_loans", "Demo2_loans", "Demo1_scenarios", "Demo1_loans_scenarios"};
        for (const std::string& plan : plans) {
            const Settings settings = ReadSettings(plan);
            for (const std::optional<Extended> target : {std::optional<Extended>(), std::optional<Extended>(1500000)}) {
                SCOPED_TRACE(file + " " + plan + (target ? " target" : ""));
                bool read = false;
                const std::string model = FromTheModel(file, settings, target, read);
                // A file the model reader refuses has no report to compare, and the windows are
                // not tried on it.
                if (!read) continue;
                const std::string windows = ThroughTheWindows(file, settings, target);
                ++compared;
                if (model == windows) continue;
                // Walks both texts to the first differing line, so a failure shows one pair of
                // lines and not two whole reports. The number counts through the joined formats,
                // not within one of them.
                std::istringstream a(windows), b(model);
                std::string x, y;
                int line = 1;
                while (std::getline(a, x) && std::getline(b, y) && x == y) ++line;
                ADD_FAILURE() << "differs at line " << line << "\n  windows: " << x << "\n  model:   " << y;
            }
        }
    }
    // Guards against files being skipped unnoticed. The demos give 2 files by 5 plans by 2
    // targets, 20 in all; the 12 generated projects give 24 and the two older versions 4, so 48
    // when all are read, before the regression folder adds its own.
    EXPECT_GE(compared, 40);
}

// The command's workbook, made from the model, is the one the windows'
// export writes, part for part.
TEST(ReportFromModel, TheWorkbookAsTheWindowsExportIt) {
    test::TempFolder folder("report-book");
    for (const char* demo : {"Demo1", "Demo2"}) {
        SCOPED_TRACE(demo);
        const std::string file = test::SourcePath(std::string("data/Demos/") + demo + ".biz");
        const Settings settings = ReadSettings(std::string(demo) + "_loans");
        std::ostringstream sink;
        ConsoleDialogs dialogs(sink);
        ProgramModels models(dialogs);
        models.life.CommandLine = true;
        models.form.FormActivate({file});
        models.form.ProjectPlan = settings.plan;
        models.form.ProjectFinancing = settings.financing;
        const ReportPicture windows = CollectWorkbookReport(models.form, models.chooser, models.diagram, models.costs,
                                                            models.product, file, models.life.LastVersion());
        std::string why;
        ASSERT_TRUE(WriteReportWorkbook(windows, folder / "windows.xlsx", why)) << why;
        std::ostringstream out, err;
        // The command reads the same loans file from its path that ReadSettings read for the
        // windows.
        ASSERT_EQ(RunHeadlessCommand({"--report", file, "--format", "xlsx", "--output", folder / "model.xlsx", "--plan",
                                      test::SourcePath(std::string("tests/data/plans/") + demo + "_loans.json")},
                                     out, err),
                  0)
            << err.str();
        std::string a, b;
        ASSERT_TRUE(ReadWholeFile(folder / "windows.xlsx", a));
        ASSERT_TRUE(ReadWholeFile(folder / "model.xlsx", b));
        // Every part alike but the time the book was made.
        auto windowsParts = test::ZipEntries(a), modelParts = test::ZipEntries(b);
        // Erasing must report one entry in each book, so a part missing from either fails here and
        // does not slip through the comparison.
        ASSERT_EQ(windowsParts.erase("docProps/core.xml"), 1u);
        ASSERT_EQ(modelParts.erase("docProps/core.xml"), 1u);
        EXPECT_TRUE(windowsParts == modelParts);
    }
}

// The command makes its report in every format without a window model, and
// as the windows give it (the known reports hold the bytes).
TEST(ReportFromModel, TheCommandMakesNoWindow) {
    test::TempFolder folder("report-nowindow");
    std::vector<std::string> files = {test::SourcePath("data/Demos/Demo1.biz"), test::SourcePath("data/Demos/Demo2.biz")};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const std::vector<std::uint8_t> bytes = BuildProjectImage(test::GeneratedProject(seed));
        files.push_back(folder / ("generated" + std::to_string(seed) + ".biz"));
        ASSERT_TRUE(WriteFileAtomically(files.back(), std::string(bytes.begin(), bytes.end())));
    }
    ReportWriters writers;
    ReportPicture printed;
    // Stands in for the PDF writer: it keeps the picture it is handed and reports success without
    // writing a file. Each call overwrites the last picture.
    writers.Pdf = [&printed](const ReportPicture& p, const std::string&, std::string&) {
        printed = p;
        return true;
    };
    writers.Author = [] { return std::string("Составитель"); };
    // Taken before the loop and compared after it, so forms made earlier in the same process do
    // not matter.
    const long before = TForm::Made();
    for (const std::string& file : files)
        for (const char* format : {"json", "text", "csv", "pdf", "xlsx"}) {
            SCOPED_TRACE(file + " " + format);
            std::ostringstream out, err;
            std::vector<std::string> args = {"--report", file, "--format", format, "--plan",
                                             test::SourcePath("tests/data/plans/Demo1_loans.json")};
            // These two formats are given an output file, the others go to the out stream. The
            // same two names serve every project in turn.
            if (std::string(format) == "pdf" || std::string(format) == "xlsx")
                args.insert(args.end(), {"--output", folder / (std::string("r.") + format)});
            EXPECT_EQ(RunHeadlessCommand(args, out, err, writers), 0) << err.str();
        }
    EXPECT_EQ(TForm::Made(), before);
    // The PDF's picture names the project and its author.
    EXPECT_EQ(printed.ProjectName, "generated3");
    EXPECT_EQ(printed.Author, "Составитель");
}

}  // namespace
}  // namespace kalmeto
