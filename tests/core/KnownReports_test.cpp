// The reports of the demos, of a few small projects and of generated ones,
// compared in full with the reports kept in tests/data/reports (JSON, and
// the text and CSV of some): a change of any figure or of any byte shows in
// the difference. After a deliberate change, run the test with
// KALMETO_WRITE_REPORTS=1 to write the reports anew, and read their diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "GeneratedProjects.h"
#include "TempFolder.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "project/Headless.h"
#include "project/ProjectFile.h"

namespace kalmeto {
namespace {

using Row = std::vector<std::string>;

std::vector<std::uint8_t> Page(const std::vector<Row>& rows, const char* percent = "0", bool enabled = false) {
    CellBlock table;
    table.Kinds = {7, 0, 7, 0, 0};
    table.Rows = rows.empty() ? std::vector<Row>{Row(5)} : rows;
    return BuildPageRecord(ReadMoney(percent), enabled, table);
}

Row Cost(const char* cost, const char* category = "") { return {"", "", cost, category, ""}; }

// 1000 units a month at 10, a cost of 2 per unit, 3000 a month and 10 % of
// the profit; 60000 invested.
ProjectImage WorkedExample() {
    ProjectImage image;
    image.Header = {2023, 250, 1, ReadMoney("8"), ReadMoney("1000"), ReadMoney("10"), 1, false};
    image.CurrencyName = "руб.";
    image.ProductName = "Изделие";
    for (auto& page : image.Pages) page.Bytes = Page({});
    image.Pages[0].Bytes = Page({{"60000", "1", "60000", "Оборудование", ""}});
    image.Pages[1].Bytes = Page({{"2", "1", "2", "Сырьё", ""}});
    image.Pages[3].Bytes = Page({Cost("3000", "Аренда")});
    image.Pages[10].Bytes = Page({Cost("10", "Налоги")});
    return image;
}

struct Crafted {
    const char* name;
    std::function<void(ProjectImage&)> change;
};

const std::vector<Crafted>& CraftedProjects() {
    static const std::vector<Crafted> projects = {
        {"worked_example", [](ProjectImage&) {}},
        // Costs above the price: "нет прибыли", the profit page adds nothing;
        // negative investments, an auxiliary product, unforeseen costs.
        {"loss",
         [](ProjectImage& image) {
             image.Header.Price = ReadMoney("2,5");
             image.Pages[0].Bytes = Page({Cost("-500")});
             image.Pages[1].Bytes = Page({Cost("4", "Сырьё")}, "10", true);
             image.Pages[9].Bytes = Page({Cost("5")});
             CellBlock aux = EmptyAuxTable();
             aux.Rows = {{"Отруби", "0,25", "2", "0,5"}};
             image.AuxBlock = BuildCellBlock(aux);
         }},
        // No working days: the batch per working day cannot be made.
        {"no_working_days",
         [](ProjectImage& image) {
             image.Header.WorkingDays = 0;
             image.Header.BatchPeriod = 4;
         }},
        // No shifts: the shift and hour columns stay empty, their costs count nothing.
        {"no_shifts",
         [](ProjectImage& image) {
             image.Header.ShiftsPerDay = 0;
             image.Pages[6].Bytes = Page({Cost("100")});
             image.Pages[7].Bytes = Page({Cost("50")});
             image.Pages[8].Bytes = Page({Cost("10")});
         }},
        {"price_zero", [](ProjectImage& image) { image.Header.Price = Currency(); }},
        // Fixed costs a year near the money limit: 20 % more lie beyond it,
        // and that one sensitivity row ends in a calculation error.
        {"fixed_costs_near_limit",
         [](ProjectImage& image) {
             image.Header.Price = ReadMoney("1000000");
             image.Pages[2].Bytes = Page({Cost("800000000000000")});
         }},
        // The revenue per year beyond money: the calculation breaks off.
        {"beyond_money", [](ProjectImage& image) { image.Header.Price = ReadMoney("100000000000"); }},
    };
    return projects;
}

// The report in the format with the further arguments; the file's path in
// it (the test's own) is given as its name alone.
std::string Report(const std::string& path, const std::string& format, const std::vector<std::string>& more = {}) {
    std::ostringstream out, err;
    std::vector<std::string> args = {"--report", path, "--format", format, "--decimal-separator", ","};
    args.insert(args.end(), more.begin(), more.end());
    const int status = RunHeadlessCommand(args, out, err);
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(err.str(), "");
    std::string text = out.str();
    const std::string name = path.substr(path.rfind('/') + 1);
    const auto at = text.find(path);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at, path.size(), name);
    return text;
}

std::string JsonReport(const std::string& path, const std::string& plan = {}) {
    return Report(path, "json", plan.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--plan", plan});
}
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// Compares with the kept report (or writes it, when asked to).
void ExpectKnownReport(const std::string& name, const std::string& report, const std::string& extension = "json") {
    const std::string kept = test::SourcePath("tests/data/reports/" + name + "." + extension);
    if (const char* write = std::getenv("KALMETO_WRITE_REPORTS"); write && std::string(write) == "1") {
        EXPECT_TRUE(WriteText(kept, report));
        return;
    }
    const std::string expected = ReadText(kept);
    ASSERT_FALSE(expected.empty()) << kept << " is missing";
    if (report == expected) return;
    // The first differing line, for the failure message.
    std::istringstream a(expected), b(report);
    std::string x, y;
    int line = 1;
    while (std::getline(a, x) && std::getline(b, y) && x == y) ++line;
    ADD_FAILURE() << name << ": the report differs from " << kept << " at line " << line << "\n  kept: " << x
                  << "\n  now:  " << y;
}

TEST(KnownReports, Demos) {
    test::TempFolder dir{"reports"};
    for (const char* demo : {"Demo1", "Demo2"}) {
        SCOPED_TRACE(demo);
        // A copy, so that the path in the report is the same wherever the sources are.
        const std::string path = dir / (std::string(demo) + ".biz");
        ASSERT_TRUE(WriteText(path, ReadText(test::SourcePath(std::string("data/Demos/") + demo + ".biz"))));
        ExpectKnownReport(demo, JsonReport(path));
    }
}

// With the plans of tests/data/plans: by years for Demo1, by months for Demo2.
TEST(KnownReports, DemosWithAPlan) {
    test::TempFolder dir{"reports"};
    for (const char* demo : {"Demo1", "Demo2"}) {
        SCOPED_TRACE(demo);
        const std::string path = dir / (std::string(demo) + ".biz");
        ASSERT_TRUE(WriteText(path, ReadText(test::SourcePath(std::string("data/Demos/") + demo + ".biz"))));
        ExpectKnownReport(std::string(demo) + "_plan",
                          JsonReport(path, test::SourcePath(std::string("tests/data/plans/") + demo + ".json")));
    }
}

// With loans: three of every kind by years for Demo1 (a cash gap, coverage
// below the threshold, sources short of the uses), one by months for Demo2
// (a gap in its low months).
TEST(KnownReports, DemosWithLoans) {
    test::TempFolder dir{"reports"};
    for (const char* demo : {"Demo1", "Demo2"}) {
        SCOPED_TRACE(demo);
        const std::string path = dir / (std::string(demo) + ".biz");
        ASSERT_TRUE(WriteText(path, ReadText(test::SourcePath(std::string("data/Demos/") + demo + ".biz"))));
        ExpectKnownReport(std::string(demo) + "_loans",
                          JsonReport(path, test::SourcePath(std::string("tests/data/plans/") + demo + "_loans.json")));
    }
}

// Demo1 with its plan, two scenarios and ranges of four factors.
TEST(KnownReports, DemoWithScenariosAndRisk) {
    test::TempFolder dir{"reports"};
    const std::string path = dir / "Demo1.biz";
    ASSERT_TRUE(WriteText(path, ReadText(test::SourcePath("data/Demos/Demo1.biz"))));
    ExpectKnownReport("Demo1_scenarios", JsonReport(path, test::SourcePath("tests/data/plans/Demo1_scenarios.json")));
    // The same with the loans: each scenario's smallest DSCR and first cash gap, the DSCR's spread.
    ExpectKnownReport("Demo1_loans_scenarios",
                      JsonReport(path, test::SourcePath("tests/data/plans/Demo1_loans_scenarios.json")));
}

TEST(KnownReports, SmallProjects) {
    test::TempFolder dir{"reports"};
    for (const Crafted& project : CraftedProjects()) {
        SCOPED_TRACE(project.name);
        ProjectImage image = WorkedExample();
        project.change(image);
        const std::vector<std::uint8_t> bytes = BuildProjectImage(image);
        const std::string path = dir / (std::string(project.name) + ".biz");
        ASSERT_TRUE(WriteText(path, std::string(bytes.begin(), bytes.end())));
        ExpectKnownReport(project.name, JsonReport(path));
    }
}

// The text and CSV of the demos: alone, with a target profit, with loans,
// with scenarios and ranges.
TEST(KnownReports, DemosAsTextAndCsv) {
    test::TempFolder dir{"reports"};
    for (const char* demo : {"Demo1", "Demo2"}) {
        SCOPED_TRACE(demo);
        const std::string path = dir / (std::string(demo) + ".biz");
        ASSERT_TRUE(WriteText(path, ReadText(test::SourcePath(std::string("data/Demos/") + demo + ".biz"))));
        const std::string plans = test::SourcePath("tests/data/plans/");
        struct Variant {
            std::string name;
            std::vector<std::string> args;
        };
        std::vector<Variant> variants = {{demo, {}},
                                         {std::string(demo) + "_target", {"--target-profit", "1500000"}},
                                         {std::string(demo) + "_loans", {"--plan", plans + demo + "_loans.json"}}};
        if (std::string(demo) == "Demo1") variants.push_back({"Demo1_scenarios", {"--plan", plans + "Demo1_scenarios.json"}});
        for (const Variant& v : variants)
            for (const char* format : {"text", "csv"}) {
                SCOPED_TRACE(v.name + "." + format);
                ExpectKnownReport(v.name, Report(path, format, v.args), format == std::string("text") ? "txt" : "csv");
            }
    }
}

// Generated projects of random rows, and the small ones, in every format.
TEST(KnownReports, GeneratedAndSmallProjectsInEveryFormat) {
    test::TempFolder dir{"reports"};
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> projects;
    for (unsigned seed = 1; seed <= 3; ++seed)
        projects.push_back({"generated" + std::to_string(seed), BuildProjectImage(test::GeneratedProject(seed))});
    for (const Crafted& project : CraftedProjects()) {
        ProjectImage image = WorkedExample();
        project.change(image);
        projects.push_back({project.name, BuildProjectImage(image)});
    }
    for (const auto& [name, bytes] : projects) {
        SCOPED_TRACE(name);
        const std::string path = dir / (name + ".biz");
        ASSERT_TRUE(WriteText(path, std::string(bytes.begin(), bytes.end())));
        if (name.rfind("generated", 0) == 0) ExpectKnownReport(name, Report(path, "json"));
        ExpectKnownReport(name, Report(path, "text"), "txt");
        ExpectKnownReport(name, Report(path, "csv"), "csv");
    }
}

}  // namespace
}  // namespace kalmeto
