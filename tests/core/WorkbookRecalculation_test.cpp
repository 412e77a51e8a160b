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
    // The workbook of a project file, with more arguments of the report.
    std::string Export(const std::string& name, const std::string& biz, const std::vector<std::string>& more = {}) {
        const std::string book = folder_ / (name + ".xlsx");
        std::vector<std::string> args = {"--report", biz};
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {"--format", "xlsx", "--output", book});
        std::string out;
        EXPECT_EQ(Headless(args, out), 0) << name;
        return book;
    }
    std::string Book(const std::string& name, const std::vector<std::uint8_t>& project,
                     const std::vector<std::string>& more = {}) {
        const std::string biz = folder_ / (name + ".biz");
        EXPECT_TRUE(WriteBytes(biz, project));
        return Export(name, biz, more);
    }
    // The book recalculated by LibreOffice: its sheets and the named values asked.
    std::string Recalculated(const std::string& book, const std::vector<std::string>& names) {
        std::system(("mkdir -p " + (folder_ / "out")).c_str());
        std::string command = Script() + " " + (folder_ / "out") + " " + book, output;
        for (const auto& n : names) command += " --read '" + n + "'";
        EXPECT_EQ(RunCommand(command, output), 0) << output;
        return output;
    }
    test::TempFolder folder_{"workbook-recalc"};
};

std::string Scenarios() { return test::SourcePath("tests/data/plans/Demo1_scenarios.json"); }

// One unit a day at 1,5 against a unit cost of 1: 0,5 a day pays back the
// investments in twice their amount of days.
ProjectImage PaybackProject(const char* investments, std::uint16_t workingDays, std::uint8_t batchPeriod) {
    ProjectImage image;
    image.Header = {2021, workingDays, 1, ReadMoney("8"), ReadMoney("1"), ReadMoney("1,5"), batchPeriod, false};
    image.CurrencyName = "руб.";
    image.ProductName = "Изделие";
    for (int p = 0; p < kPageCount; ++p) image.Pages[static_cast<std::size_t>(p)].Bytes = test::CostPageRecord({});
    image.Pages[0].Bytes = test::CostPageRecord({{investments, "1", investments, "Оборудование", ""}});
    image.Pages[1].Bytes = test::CostPageRecord({{"1", "1", "1", "Сырьё", ""}});
    image.AuxBlock = BuildCellBlock(EmptyAuxTable());
    return image;
}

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
    // The scenarios beside the plan and the risk; a target profit the project
    // makes itself (to the rounding of its batch) and one it does not; the
    // scenarios after an input error; paybacks within and beyond a 32-bit
    // count of days.
    const std::string demo1 = test::SourcePath("data/Demos/Demo1.biz");
    books.push_back(Export("Demo1_scenarios", demo1, {"--plan", Scenarios()}));
    books.push_back(Export("Demo1_loans_scenarios", demo1,
                           {"--plan", test::SourcePath("tests/data/plans/Demo1_loans_scenarios.json")}));
    books.push_back(Export("Demo1_target_taken", demo1, {"--target-profit", "786145.24"}));
    books.push_back(Export("Demo1_target", demo1, {"--target-profit", "1500000"}));
    books.push_back(Book("no_working_days_scenarios", BuildProjectImage(noDays), {"--plan", Scenarios()}));
    books.push_back(Book("pays_back", BuildProjectImage(PaybackProject("1000000000", 200, 3))));
    books.push_back(Book("pays_back_too_late", BuildProjectImage(PaybackProject("1100000000", 200, 3))));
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

// What LibreOffice makes of the figures that exist only sometimes (an empty
// text reads back as None), worked out by hand: a payback of 2,000,000,000
// days is 5,479,452 years of 365 days and 20 days; one of 2,200,000,000 days
// is beyond a 32-bit count and is an empty cell with its reason; a target
// profit the project makes itself needs its own batch and price exactly;
// after an input error the page sums are there, the later figures are not
// (no name, no cell), and the sheets are still written, each saying why it
// has no figures. The scenarios' formulas give the program's figures.
TEST_F(WorkbookRecalculation, FiguresThatDoNotAlwaysExist) {
    struct Case {
        const char* name;
        std::string book;
        std::vector<std::pair<std::string, std::string>> want;  // name, LibreOffice's value
    };
    const std::string sheets = "['Исходные данные', 'Расчёт', 'Категории', 'Анализ'";
    const std::vector<Case> cases = {
        {"pays_back", Book("pays_back", BuildProjectImage(PaybackProject("1000000000", 200, 3))),
         {{"sheets", sheets + "]"}, {"Годовая_прибыль", "182.5"}, {"Окупаемость_сутки", "2000000000"},
          {"Окупаемость_сутки>", "None"}, {"Окупаемость_лет", "5479452"}, {"Окупаемость_месяцев", "0"},
          {"Окупаемость_дней", "20"}}},
        {"too_late", Book("too_late", BuildProjectImage(PaybackProject("1100000000", 200, 3))),
         {{"Окупаемость_сутки", "None"}, {"Окупаемость_сутки>", "'нет: больше 2 147 483 647 суток'"},
          {"Окупаемость_лет", "None"}, {"Окупаемость_месяцев", "None"}, {"Окупаемость_дней", "None"}}},
        {"target_taken", Export("target_taken", test::SourcePath("data/Demos/Demo1.biz"), {"--target-profit", "786145.24"}),
         {{"Партия_для_цели", "1500"}, {"Цена_для_цели", "48"}}},
        // The scenarios' figures as the program's report has them: the
        // pessimistic one's annual loss and break-even (no payback, and why),
        // the optimistic one's payback.
        {"scenarios",
         Export("scenarios", test::SourcePath("data/Demos/Demo1.biz"),
                {"--plan", test::SourcePath("tests/data/plans/Demo1_loans_scenarios.json")}),
         {{"sheets", sheets + ", 'Сценарии', 'План', 'Финансирование']"}, {"Сценарии!C17", "-1920397.0057"},
          {"Сценарии!C18", "1630.2112"}, {"Сценарии!C19", "None"}, {"Сценарии!D20", "1"}, {"Сценарии!D21", "6"},
          {"Сценарии!D22", "2.1456"}, {"Сценарии!C23", "'нет: нет прибыли или вложения меньше нуля'"},
          {"Сценарии!D23", "None"}}},
        {"input_error",
         Book("input_error", BuildProjectImage(PaybackProject("1000000000", 0, 4)), {"--plan", Scenarios()}),
         {{"sheets", sheets + ", 'Сценарии', 'План']"}, {"Сумма_Вклады", "1000000000"}, {"Сумма_На_единицу", "1"},
          {"Маржа", "'no such name'"}, {"Годовая_прибыль", "'no such name'"},
          {"Окупаемость_сутки", "'no such name'"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (const auto& w : c.want)
            if (w.first != "sheets") names.push_back(w.first);
        const std::string output = Recalculated(c.book, names);
        for (const auto& [name, value] : c.want) {
            const auto at = output.find(name + "=");
            ASSERT_NE(at, std::string::npos) << output;
            std::string got = output.substr(at + name.size() + 1);
            got = got.substr(0, got.find('\n'));
            // A whole number may come back as 5479452 or 5479452.0.
            if (got.size() > 2 && got.compare(got.size() - 2, 2, ".0") == 0) got.resize(got.size() - 2);
            EXPECT_EQ(got, value) << name;
        }
    }
}

}  // namespace
}  // namespace kalmeto
