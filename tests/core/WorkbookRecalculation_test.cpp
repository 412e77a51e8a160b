// The workbook recalculated by LibreOffice Calc: every formula gives the
// figure the program stored in it, for the demos and for generated projects,
// and a price changed in the book gives the annual profit the program reports
// for the project with that price.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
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

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int Headless(const std::vector<std::string>& args, std::string& out) {
    std::ostringstream o, e;
    const int status = RunHeadlessCommand(args, o, e);
    out = o.str();
    EXPECT_EQ(e.str(), "");
    return status;
}

// The command's output and its status.
int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    return ::pclose(pipe);
}

std::string Script() { return "/usr/bin/python3 " + test::SourcePath("tests/support/recalc_workbook.py"); }

// The annual profit of the JSON report ("" for none).
double AnnualProfit(const std::string& json, bool& has) {
    const std::string key = "\"annual_profit\": \"";
    const auto at = json.find(key);
    has = false;
    if (at == std::string::npos) return 0;
    const std::string text = json.substr(at + key.size(), json.find('"', at + key.size()) - at - key.size());
    has = text.find_first_of("0123456789") != std::string::npos && text.find("нет") == std::string::npos;
    return has ? static_cast<double>(ReadRealNumber(text)) : 0;
}

class WorkbookRecalculation : public ::testing::Test {
protected:
    std::string Book(const std::string& name, const std::vector<std::uint8_t>& project) {
        const std::string biz = folder_ / (name + ".biz"), book = folder_ / (name + ".xlsx");
        EXPECT_TRUE(WriteBytes(biz, project));
        std::string out;
        EXPECT_EQ(Headless({"--report", biz, "--format", "xlsx", "--output", book}, out), 0);
        return book;
    }
    test::TempFolder folder_{"workbook-recalc"};
};

TEST_F(WorkbookRecalculation, EveryFormulaGivesTheProgramsFigure) {
    std::vector<std::string> books;
    for (const char* demo : {"Demo1", "Demo2"})
        books.push_back(Book(demo, ReadBytes(test::SourcePath(std::string("data/Demos/") + demo + ".biz"))));
    for (unsigned seed = 1; seed <= 6; ++seed) books.push_back(Book("generated" + std::to_string(seed), BuildProjectImage(test::GeneratedProject(seed))));
    // A loss, and a calendar without shifts.
    ProjectImage loss = test::GeneratedProject(7);
    loss.Header.Price = ReadMoney("1");
    books.push_back(Book("loss", BuildProjectImage(loss)));
    ProjectImage noShifts = test::GeneratedProject(8);
    noShifts.Header.ShiftsPerDay = 0;
    noShifts.Header.BatchPeriod = 1;
    books.push_back(Book("no_shifts", BuildProjectImage(noShifts)));
    // No revenue: the shares and the profit rows are empty; no working days
    // under a batch per working day: the calculation stops at an error.
    ProjectImage free = test::GeneratedProject(9);
    free.Header.Price = Currency();
    free.AuxBlock = BuildCellBlock(EmptyAuxTable());
    books.push_back(Book("price_zero", BuildProjectImage(free)));
    ProjectImage noDays = test::GeneratedProject(10);
    noDays.Header.WorkingDays = 0;
    noDays.Header.BatchPeriod = 4;
    books.push_back(Book("no_working_days", BuildProjectImage(noDays)));
    // The demos with their plans (by years and by months) and loans: the
    // plan's and the financing's sheets count as the program does too.
    for (const char* plan : {"Demo1_loans", "Demo2_loans"}) {
        const std::string demo = std::string(plan).substr(0, 5);
        const std::string book = folder_ / (std::string(plan) + ".xlsx");
        std::string out;
        EXPECT_EQ(Headless({"--report", test::SourcePath("data/Demos/" + demo + ".biz"), "--plan",
                            test::SourcePath(std::string("tests/data/plans/") + plan + ".json"), "--format", "xlsx",
                            "--output", book},
                           out),
                  0);
        books.push_back(book);
    }
    // A horizon too short to pay back: both paybacks are empty cells.
    {
        const std::string plan = folder_ / "one_year.json", book = folder_ / "Demo1_one_year.xlsx";
        std::ofstream(plan) << "{\"discount_rate\": 15, \"horizon_years\": 1}";
        std::string out;
        EXPECT_EQ(Headless({"--report", test::SourcePath("data/Demos/Demo1.biz"), "--plan", plan, "--format", "xlsx",
                            "--output", book},
                           out),
                  0);
        books.push_back(book);
    }
    std::string command = Script() + " " + (folder_ / "out");
    for (const auto& b : books) command += " " + b;
    std::system(("mkdir -p " + (folder_ / "out")).c_str());
    std::string output;
    EXPECT_EQ(RunCommand(command, output), 0) << output;
    // Each book said how many formulas it holds, and none differs.
    for (const auto& b : books) {
        const std::string name = b.substr(b.rfind('/') + 1);
        EXPECT_NE(output.find(name + ": "), std::string::npos) << output;
    }
    EXPECT_EQ(output.find("differ\n  "), std::string::npos) << output;
}

// The price changed in the book moves the annual profit as the program's own
// report of the project with that price has it.
TEST_F(WorkbookRecalculation, AChangedPriceGivesTheProgramsProfit) {
    ProjectImage demo;
    const std::string demoPath = test::SourcePath("data/Demos/Demo1.biz");
    ASSERT_TRUE(ParseProjectImage(ReadBytes(demoPath), demoPath, demo).Accepted);
    for (int which = 0; which < 2; ++which) {
        ProjectImage project = which == 0 ? demo : test::GeneratedProject(3);
        const std::string name = which == 0 ? "Demo1" : "generated3";
        SCOPED_TRACE(name);
        const std::string book = Book(name, BuildProjectImage(project));
        project.Header.Price = RoundMoney(project.Header.Price.ToExtended() * 1.15L);
        const std::string price = FormatMoney(project.Header.Price);
        std::string changedPrice = price;
        for (char& c : changedPrice)
            if (c == ',') c = '.';
        std::system(("mkdir -p " + (folder_ / "out")).c_str());
        std::string output;
        ASSERT_EQ(RunCommand(Script() + " " + (folder_ / "out") + " " + book + " --set Цена=" + changedPrice +
                          " --read Годовая_прибыль",
                      output),
                  0)
            << output;
        const std::string marker = "Годовая_прибыль=";
        const auto at = output.find(marker);
        ASSERT_NE(at, std::string::npos) << output;
        const double recalculated = std::strtod(output.c_str() + at + marker.size(), nullptr);

        const std::string biz = folder_ / (name + "-changed.biz");
        ASSERT_TRUE(WriteBytes(biz, BuildProjectImage(project)));
        std::string json;
        ASSERT_EQ(Headless({"--report", biz, "--format", "json"}, json), 0);
        bool has = false;
        const double reported = AnnualProfit(json, has);
        ASSERT_TRUE(has) << json.substr(0, 400);
        EXPECT_NEAR(recalculated, reported, 0.0001) << "price " << price;
        EXPECT_GT(recalculated, 0);
    }
}

}  // namespace
}  // namespace kalmeto
