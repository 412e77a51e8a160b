/*
 * Runs the program's command line inside the test process, with string streams in place of
 * standard output and standard error, and checks the exit status, both texts and the files left on
 * disk. The statuses expected are 0 for work done, 1 for refused arguments or settings, 2 for a
 * project that cannot be opened and 3 for a result that cannot be written. Tests of stored
 * settings go round in a circle: report with --plan, convert with the same plan, report on the
 * converted file, then compare the two reports. Damaged, old and extended projects are made from
 * the bytes of the two demos, so many expected figures hang on those demo files. The decimal
 * separator, the current folder and the file-size limit belong to the whole process, so a test
 * that changes one has to put it back.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "ImageBuilders.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "base/ProgramPaths.h"
#include "project/Headless.h"
#include "project/ProjectFile.h"

namespace kalmeto {
namespace {

namespace fs = std::filesystem;

// What one run of the command left behind. The status starts at -1, which no test expects, so an
// Outcome that was never filled in cannot pass for the success status 0.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// GoogleTest builds a new fixture object for each test, so dir is made anew and fixed names such
// as plan.json do not clash between tests. Several tests count the entries of this folder to prove
// that no temporary file stayed behind; a helper that puts one more file there would break those
// counts.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The separator is read before it is changed, so that TearDown can give it back to
        // whatever test runs next in the process. The comma set here is what expected texts such
        // as "31,0768" and "13,1815" are written with.
        saved_ = DecimalSeparator();
        SetDecimalSeparator(",");
        demo1 = test::SourcePath("data/Demos/Demo1.biz");
        demo2 = test::SourcePath("data/Demos/Demo2.biz");
    }
    void TearDown() override {
        SetDecimalSeparator(saved_);
    }
    // Calls the command directly instead of starting a program, so a current folder or a file-size
    // limit set by the test applies to it. The arguments are given without the program's name.
    // Both streams are captured apart, which lets a test show that a warning did not get into the
    // report.
    Outcome Exec(std::vector<std::string> args) {
        std::ostringstream out, err;
        Outcome r;
        r.status = RunHeadlessCommand(args, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    // Only forms a name inside the test's folder and creates nothing, so it also serves for files
    // that are meant to be missing, such as none.json.
    std::string Path(const std::string& name) const { return dir / name; }
    static std::string Read(const std::string& path) {
        std::string s;
        ReadWholeFile(path, s);
        return s;
    }
    // The bytes are unsigned here. Where char is signed, a byte such as 0xD5 read as char is
    // negative and would never equal the 0xD5 that a test searches for.
    static std::vector<std::uint8_t> Bytes(const std::string& path) {
        const std::string s = Read(path);
        return {s.begin(), s.end()};
    }
    // ASSERT_TRUE returns from the function it stands in, which must return void. A failed write
    // is therefore recorded as a failure, but it ends this helper and not the calling test.
    void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(WriteFileAtomically(path, std::string(bytes.begin(), bytes.end())));
    }

    test::TempFolder dir{"headless"};
    std::string demo1, demo2;

private:
    std::string saved_;
};

// A plain search that tells neither where nor how often the part occurs. Tests that need a number
// of occurrences count them in a loop of their own.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(HeadlessTest, TextReportOfADemo) {
    const Outcome r = Exec({"--report", demo1});
    ASSERT_EQ(r.status, 0) << r.err;
    // Status 0 alone does not prove a quiet run: a version 1 file also ends with 0 but puts its
    // notice on standard error.
    EXPECT_EQ(r.err, "");
    for (const char* part : {"Хлеб пшеничный формовой 0,5 кг", "Чистая прибыль", "Точка безубыточности",
                             "Печь ротационная", "Затраты по страницам", "Диаграмма затрат", "Пекарня на 2 смены"})
        EXPECT_TRUE(Has(r.out, part)) << part;
}

TEST_F(HeadlessTest, TextReportShowsControlCharactersFromTheFileHarmlessly) {
    // A product name holding an escape sequence and a carriage return.
    std::vector<std::uint8_t> bytes = Bytes(demo1);
    const std::vector<std::uint8_t> name = {0xD5, 0xEB, 0xE5, 0xE1};  // "Хлеб" in the file's code page
    // Finds the first occurrence only; a later one in the file, if there is one, keeps its
    // letters.
    auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    // Four one-byte letters are overwritten by four bytes in place. The file keeps its size and
    // any stored text length stays right, so the file still opens and the control characters reach
    // the report.
    at[0] = 0x1B;
    at[1] = '[';
    at[2] = '2';
    at[3] = '\r';
    const std::string path = Path("Control.biz");
    Write(path, bytes);
    const Outcome r = Exec({"--report", path});
    ASSERT_EQ(r.status, 0) << r.err;
    // The loop variable is unsigned because the bytes of Cyrillic letters in UTF-8 are 0x80 and
    // above; as signed values they would fall below 0x20 and fail. The line feed is the one
    // control character let through, so the carriage return from the name would be caught.
    for (unsigned char c : r.out) EXPECT_TRUE(c >= 0x20 || c == '\n') << int(c);
    // EF BF BD is U+FFFD, the replacement character, in UTF-8. The escape and the carriage return
    // each turn into one, while "[" and "2" are printable and stay, so the terminal sequence no
    // longer has its beginning.
    EXPECT_TRUE(Has(r.out, "\xEF\xBF\xBD[2\xEF\xBF\xBD пшеничный")) << r.out.substr(0, 600);
    // The JSON keeps the exact text, escaped.
    EXPECT_TRUE(Has(Exec({"--report", path, "--format", "json"}).out, "\\u001b[2\\r пшеничный"));
}

TEST_F(HeadlessTest, JsonReportHoldsTheWindowsTexts) {
    const Outcome r = Exec({"--report", demo2, "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The first element is a joined std::string, and a braced list in a range-for needs one
    // element type, so the literals after it are wrapped in std::string too.
    for (const std::string& part : {"\"file\": \"" + demo2 + "\"", std::string("\"format_version\": 3"),
                                   std::string("\"calculation_error\": false"), std::string("\"name\": \"Табурет из массива сосны\""),
                                   std::string("\"batch_period\": \"в неделю\""), std::string("\"rotation_angle\": 90"),
                                   std::string("\"sort_order\": 1"), std::string("[\"1\", \"245000\", \"1\", \"245000\", \"Оборудование\", \"Фрезерный станок\"]")})
        EXPECT_TRUE(Has(r.out, part)) << part;
    // Counts the "tab" keys by searching again from one place after the last hit. The search for
    // texts above would not notice an entry that is missing or written twice; the exact count of
    // 11 does.
    std::size_t tabs = 0;
    for (std::size_t at = r.out.find("\"tab\": "); at != std::string::npos; at = r.out.find("\"tab\": ", at + 1)) ++tabs;
    EXPECT_EQ(tabs, 11u);
}

TEST_F(HeadlessTest, CsvQuotesAndDecimalSeparator) {
    const Outcome r = Exec({"--report", demo1, "--format", "csv", "--decimal-separator", "."});
    ASSERT_EQ(r.status, 0) << r.err;
    // The name is quoted because of the comma in "0,5 кг", which is text and stays a comma even
    // though the decimal separator asked for is a point. The label before it has no comma and
    // needs no quotes.
    EXPECT_TRUE(Has(r.out, "Название,\"Хлеб пшеничный формовой 0,5 кг\"\r\n"));
    // Money cells follow the separator; a quantity stays as it was typed.
    EXPECT_TRUE(Has(r.out, "6,1.2,1,1.2,Упаковка,Пакет с клипсой\r\n")) << r.out.substr(0, 400);
    // A comma kept in the quantity is also the field separator of the CSV, so this cell has to be
    // quoted, while 1.2 in the row above goes without quotes.
    EXPECT_TRUE(Has(r.out, "\"0,31\""));
}

// The standard output gets the report as it is read, a file gets it whole:
// the bytes are the same in every format.
TEST_F(HeadlessTest, TheReportAsItIsReadIsTheWholeReport) {
    // Both runs of a pair differ only in --output, so a difference in the bytes can come only from
    // the way the report is written. The same file "whole" is used for every pair, each report
    // replacing the one before it.
    for (const std::string& project : {demo1, demo2}) {
        for (const char* format : {"json", "text", "csv"}) {
            SCOPED_TRACE(project + " " + format);
            const Outcome streamed = Exec({"--report", project, "--format", format});
            ASSERT_EQ(streamed.status, 0) << streamed.err;
            const Outcome whole = Exec({"--report", project, "--format", format, "--output", Path("whole")});
            ASSERT_EQ(whole.status, 0) << whole.err;
            EXPECT_EQ(streamed.out, Read(Path("whole")));
        }
    }
}

TEST_F(HeadlessTest, VersionOneFileGivesItsNoticeThenTheReport) {
    const std::string old = Path("old.biz");
    // The figure 2475000 comes out as 248 working days below, and 2470000 in the conversion test
    // as 247, so the day count of an old file is brought to a whole number.
    Write(old, test::ToVersionOne(Bytes(demo1), 2475000));
    const Outcome r = Exec({"--report", old, "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The notice goes to standard error and the report to standard output, so the JSON stays
    // readable by a program even for an old file.
    EXPECT_EQ(r.err, OldVersionWarning() + "\n");
    EXPECT_TRUE(Has(r.out, "\"format_version\": 1"));
    EXPECT_TRUE(Has(r.out, "[\"Рабочих дней\", \"248\"]"));
    EXPECT_TRUE(Has(r.out, "[\"Смен в рабочий день\", \"1\"]"));
}

TEST_F(HeadlessTest, RefusedOrUnreadableFilesPrintOnlyTheirWarning) {
    std::vector<std::uint8_t> damaged = Bytes(demo1);
    damaged[9 + 32] = 9;  // a batch period that does not exist
    Write(Path("damaged.biz"), damaged);
    Write(Path("empty.biz"), {});
    // These bytes are not empty but are no project either, so they take another message than
    // empty.biz does.
    std::vector<std::uint8_t> notOurs(600, 'x');
    Write(Path("other.biz"), notOurs);

    struct Case { std::string file; std::string err; };
    const std::vector<Case> cases = {
        {Path("damaged.biz"), Path("damaged.biz") + "\n — файл повреждён!\n"},
        {Path("other.biz"), "Файл " + Path("other.biz") + "\nне является файлом программы или повреждён!\n"},
        // A command line starts no new project: the file is only not available.
        {Path("missing.biz"), Path("missing.biz") + " — Файл не существует или недоступен.\n"},
        {dir.Path().string(), dir.Path().string() + " — Файл не открыт.\nЭто папка, а не файл.\n"},
        {Path("empty.biz"), Path("empty.biz") + " — файл пуст.\n"},
    };
    // Each file goes through both commands, which must give the same warning. Standard error is
    // compared whole rather than searched, so a usage text or a second message after the warning
    // would fail the test. The conversion must also leave no out.biz.
    for (const Case& c : cases) {
        for (const char* command : {"--report", "--convert"}) {
            std::vector<std::string> args = {command, c.file};
            if (std::string(command) == "--convert") args.push_back(Path("out.biz"));
            const Outcome r = Exec(args);
            EXPECT_EQ(r.status, 2) << c.file;
            EXPECT_EQ(r.out, "") << c.file;
            EXPECT_EQ(r.err, c.err) << c.file;
            EXPECT_FALSE(fs::exists(Path("out.biz")));
        }
    }
}

TEST_F(HeadlessTest, APageWhoseTotalLiesBeyondMoneyIsStillReported) {
    // Demo1 with one cost of the largest money value: the file opens, the
    // report is made, that page's totals line is what the window can show.
    const std::string file = test::SourcePath("tests/fuzz-regressions/fuzz_project_image/page-total-beyond-money-shown");
    for (const char* format : {"json", "text", "csv"}) {
        const Outcome r = Exec({"--report", file, "--format", format});
        EXPECT_EQ(r.status, 0) << format << r.err;
        EXPECT_TRUE(Has(r.out, "Печь ротационная")) << format;
    }
    // The copy is opened once more: the conversion has to write a file that the program itself
    // accepts, even with this cost in it.
    const Outcome c = Exec({"--convert", file, Path("copy.biz")});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(Exec({"--report", Path("copy.biz")}).status, 0);
}

// A project with a plan is converted byte for byte.
TEST_F(HeadlessTest, ConvertKeepsThePlan) {
    ProjectImage image;
    const std::vector<std::uint8_t> demo = Bytes(demo2);
    ASSERT_TRUE(ParseProjectImage(demo, "f", image).Accepted);
    // The values differ from what a new plan has: the horizon is 7 where 5 is the default, and the
    // rate has no zeros at its end. A setting that fell back to its default or lost a digit on the
    // way would change the bytes.
    image.Plan = WithHorizon(PlanSettings(), 7);
    image.Plan->DiscountRate = Currency::FromUnits(123456);
    const std::vector<std::uint8_t> withPlan = BuildProjectImage(image);
    Write(Path("plan.biz"), withPlan);
    const Outcome c = Exec({"--convert", Path("plan.biz"), Path("copy.biz")});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(Bytes(Path("copy.biz")), withPlan);
}

// A project with loans is converted byte for byte.
TEST_F(HeadlessTest, ConvertKeepsTheFinancing) {
    ProjectImage image;
    ASSERT_TRUE(ParseProjectImage(Bytes(demo2), "f", image).Accepted);
    image.Plan = WithHorizon(PlanSettings(), 4);
    Loan loan;
    loan.Name = "Лизинг";
    loan.Amount = Currency::FromUnits(1000000000);
    loan.TermMonths = 48;
    loan.PaymentsPerYear = 4;
    loan.StartYear = 2;
    // The same loan stands twice, so the comparison also shows that equal loans are neither merged
    // nor dropped. The loan keeps the rules of the settings: with 4 payments a year the term must
    // be a multiple of 3 months, and 48 is; year 2 lies within the horizon of 4.
    image.Financing.Loans = {loan, loan};
    // Only the flag is set and the amount is left as it was, so the file must keep the fact that
    // own funds were given apart from how much they are.
    image.Financing.OwnFundsGiven = true;
    const std::vector<std::uint8_t> withLoans = BuildProjectImage(image);
    Write(Path("loans.biz"), withLoans);
    const Outcome c = Exec({"--convert", Path("loans.biz"), Path("copy.biz")});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(Bytes(Path("copy.biz")), withLoans);
}

// The plan's settings from a JSON file: every rule broken is told with its
// key, the command ends with 1 and writes nothing.
TEST_F(HeadlessTest, PlanSettingsThatCannotBeTakenAreTold) {
    struct Case {
        const char* json;
        const char* error;  // after "kalmeto: FILE: "
    };
    // Lines and characters are counted from 1. In the first case "5" is character 20, so the end
    // of the text is met at 21; in the second the comma is 21 and the brace that may not follow it
    // is 22. In the third the 0 at character 20 is already a whole number, so the 1 after it, at
    // 21, is the error. The value 1e300 gets the ordinary range message and no separate one for
    // its size. Without horizon_years the horizon is 5, hence the five values wanted for volume.
    const Case cases[] = {
        {"{\"discount_rate\": 15", "не JSON (строка 1, знак 21)"},
        {"{\"discount_rate\": 15,}", "не JSON (строка 1, знак 22)"},
        {"{\n  \"discount_rate\": 015\n}", "не JSON (строка 2, знак 21)"},
        {"[15]", "нужен объект JSON с допущениями плана"},
        {"{}", "discount_rate: обязательный ключ"},
        {"{\"discount_rate\": 15, \"rate\": 1}", "rate: неизвестный ключ"},
        {"{\"discount_rate\": 15, \"discount_rate\": 16}", "discount_rate: ключ повторяется"},
        {"{\"discount_rate\": \"15\"}", "discount_rate: нужно число"},
        {"{\"discount_rate\": 1000.0001}", "discount_rate: значение должно быть от 0 до 1000"},
        {"{\"discount_rate\": 1e300}", "discount_rate: значение должно быть от 0 до 1000"},
        {"{\"discount_rate\": 15, \"horizon_years\": 2.5}", "horizon_years: целое число лет от 1 до 30"},
        {"{\"discount_rate\": 15, \"horizon_years\": 31}", "horizon_years: целое число лет от 1 до 30"},
        {"{\"discount_rate\": 15, \"step\": \"week\"}", "step: нужна строка \"year\" или \"month\""},
        {"{\"discount_rate\": 15, \"volume\": [100, 100]}", "volume: нужно значений: 5"},
        {"{\"discount_rate\": 15, \"volume\": [100, 100, true, 1, 1]}", "volume: нужно число или массив чисел"},
        {"{\"discount_rate\": 15, \"price_growth\": -99.5}", "price_growth: значение должно быть от -99 до 1000"},
        {"{\"discount_rate\": 15, \"horizon_years\": 1, \"price_growth\": [1]}", "price_growth: нужно значений: 0"},
        {"{\"discount_rate\": 15, \"seasonality\": 90}", "seasonality: среднее по месяцам должно быть равно 100"},
        {"{\"discount_rate\": 15, \"investment_schedule\": [50, 30, 0, 0, 0]}",
         "investment_schedule: доли вложений в сумме должны составлять 100"},
        {"{\"discount_rate\": 15, \"residual_percent\": 101}", "residual_percent: значение должно быть от 0 до 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string plan = Path("plan.json");
        // The range ends just before the literal's terminating zero, so the file holds the text of
        // the case and no zero byte after it.
        Write(plan, std::vector<std::uint8_t>(c.json, c.json + std::string(c.json).size()));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--report", demo1, "--plan", plan},
              std::vector<std::string>{"--convert", demo1, Path("out.biz"), "--plan", plan}}) {
            // The project itself is valid, so the status 1 and the empty output come from the
            // settings alone. The conversion must find the error before it writes its target,
            // which is why out.biz may not exist afterwards.
            const Outcome r = Exec(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "kalmeto: " + plan + ": " + c.error + "\n");
            EXPECT_FALSE(fs::exists(Path("out.biz")));
        }
    }
    const Outcome missing = Exec({"--report", demo1, "--plan", Path("none.json")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Has(missing.err, "none.json: файл не прочитан")) << missing.err;
    // A --plan with nothing after it and one with an empty name both end with 1; neither is taken
    // as a report without a plan.
    EXPECT_EQ(Exec({"--report", demo1, "--plan"}).status, 1);
    EXPECT_EQ(Exec({"--report", demo1, "--plan", ""}).status, 1);
}

// The financing's keys of a plan file: each rule broken is told with its key.
TEST_F(HeadlessTest, FinancingSettingsThatCannotBeTakenAreTold) {
    // A loan of 1000 at 10 % for 12 months, with keys changed or added.
    auto loan = [](std::vector<std::pair<std::string, std::string>> changes) {
        // The three keys that a loan must have. A change with one of these names replaces the
        // value in place, any other name is added at the end: a changed rate gives amount, rate,
        // term_months, while "bank" becomes a fourth key. The helper can therefore neither leave
        // out a key nor repeat one, and the two cases that need this write their JSON by hand.
        std::vector<std::pair<std::string, std::string>> keys = {
            {"amount", "1000"}, {"rate", "10"}, {"term_months", "12"}};
        for (const auto& [key, value] : changes) {
            bool found = false;
            for (auto& k : keys)
                if (k.first == key) {
                    k.second = value;
                    found = true;
                }
            if (!found) keys.emplace_back(key, value);
        }
        std::string json = "{";
        // A json of one character is still the bare "{", so the first key gets no comma before it.
        // Values are pasted as they are: a string must bring its own quotes, as "\"bullet\"" does,
        // while "5" becomes the number 5 and so serves as a wrong type for the name.
        for (const auto& [key, value] : keys) json += (json.size() > 1 ? ", \"" : "\"") + key + "\": " + value;
        return json + "}";
    };
    auto loans = [](const std::string& items) { return "\"loans\": [" + items + "]"; };
    struct Case {
        std::string json;  // after "discount_rate"
        const char* error;
    };
    // Only one error is told per run, so a case must break just the rule it is about. For the
    // grace of 3 months with yearly payments the term is set to 24: it is a multiple of 12 and
    // longer than the grace, which leaves the grace as the one thing wrong. The second loan in
    // "loans[1].amount" shows that the index counts from 0.
    const Case cases[] = {
        {"\"own_funds\": \"1\"", "own_funds: нужно число"},
        {"\"own_funds\": -1", "own_funds: значение должно быть не меньше 0"},
        {"\"dscr_threshold\": 101", "dscr_threshold: значение должно быть от 0 до 100"},
        {"\"loans\": {}", "loans: нужен массив кредитов"},
        {loans("1"), "loans[0]: нужен объект с условиями кредита"},
        {loans(loan({{"bank", "1"}})), "loans[0].bank: неизвестный ключ"},
        {loans("{\"rate\": 10, \"term_months\": 12}"), "loans[0].amount: обязательный ключ"},
        {loans("{\"amount\": 1, \"rate\": 10, \"rate\": 11, \"term_months\": 12}"),
         "loans[0].rate: ключ повторяется"},
        {loans(loan({{"name", "5"}})), "loans[0].name: нужна строка"},
        {loans(loan({}) + ", " + loan({{"amount", "0"}})), "loans[1].amount: сумма кредита должна быть больше 0"},
        {loans(loan({{"rate", "1000.5"}})), "loans[0].rate: значение должно быть от 0 до 1000"},
        {loans(loan({{"term_months", "12.5"}})), "loans[0].term_months: целое число месяцев от 1 до 600"},
        {loans(loan({{"grace_months", "12"}})),
         "loans[0].grace_months: целое число месяцев от 0 до срока кредита без одного"},
        {loans(loan({{"kind", "\"bullet\""}})), "loans[0].kind: нужна строка \"annuity\" или \"equal_principal\""},
        {loans(loan({{"payments_per_year", "2"}})), "loans[0].payments_per_year: платежей в год: 12, 4 или 1"},
        {loans(loan({{"payments_per_year", "1"}, {"grace_months", "3"}, {"term_months", "24"}})),
         "loans[0].grace_months: льготный период должен быть кратен 12 мес. (между платежами)"},
        {loans(loan({{"start_year", "6"}})), "loans[0].start_year: год получения от 1 до 5 (горизонт плана)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string plan = Path("plan.json");
        const std::string json = "{\"discount_rate\": 15, " + c.json + "}";
        Write(plan, std::vector<std::uint8_t>(json.begin(), json.end()));
        const Outcome r = Exec({"--report", demo1, "--plan", plan});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kalmeto: " + plan + ": " + c.error + "\n");
    }
    // With 20 loans allowed, 21 is the smallest number refused. The loans themselves are valid and
    // alike, so nothing but their number can be the reason.
    std::string many = "{\"discount_rate\": 15, \"loans\": [";
    for (int i = 0; i < 21; ++i) many += (i ? ", " : "") + loan({});
    many += "]}";
    Write(Path("plan.json"), std::vector<std::uint8_t>(many.begin(), many.end()));
    EXPECT_EQ(Exec({"--report", demo1, "--plan", Path("plan.json")}).err,
              "kalmeto: " + Path("plan.json") + ": loans: не больше 20 кредитов\n");
}

// Loans given make the plan's financing; without them it is null. Stored by
// --convert, they make the financing of every later report of the file.
TEST_F(HeadlessTest, FinancingGivenOrStored) {
    const std::string plan = Path("plan.json");
    const std::string json =
        "{\"discount_rate\": 10, \"horizon_years\": 2, \"loans\": [{\"amount\": 1000000, \"rate\": 12, "
        "\"term_months\": 12, \"name\": \"Банк\"}]}";
    Write(plan, std::vector<std::uint8_t>(json.begin(), json.end()));
    const std::string none = Path("none.json");
    const std::string plain = "{\"discount_rate\": 10}";
    Write(none, std::vector<std::uint8_t>(plain.begin(), plain.end()));
    // No comma follows the null, so this also fixes "financing" as the last key of its object.
    EXPECT_TRUE(Has(Exec({"--report", demo1, "--format", "json", "--plan", none}).out, "\"financing\": null\n"));
    EXPECT_FALSE(Has(Exec({"--report", demo1, "--plan", none}).out, "\nФинансирование\n"));

    const Outcome given = Exec({"--report", demo1, "--format", "json", "--plan", plan});
    ASSERT_EQ(given.status, 0) << given.err;
    // Takes the report from the financing to its very end, so the comparison below covers whatever
    // comes after it as well. The start is left out because the "file" key there names a different
    // project in the two reports. If the key is missing, find returns npos and substr throws,
    // which fails the test.
    const std::string section = given.out.substr(given.out.find("\"financing\": {"));
    EXPECT_TRUE(Has(section, "\"date\": \"12.2024\""));
    EXPECT_TRUE(Has(section, "\"first_cash_gap_period\": \"1\""));
    EXPECT_TRUE(Has(section, "\"periods_below_threshold\": [\"1\"]"));
    EXPECT_TRUE(Has(Exec({"--report", demo1, "--plan", plan}).out, "\nФинансирование\n"));
    EXPECT_TRUE(Has(Exec({"--report", demo1, "--format", "csv", "--plan", plan}).out, "Финансирование: по периодам"));

    ASSERT_EQ(Exec({"--convert", demo1, Path("loans.biz"), "--plan", plan}).status, 0);
    const Outcome stored = Exec({"--report", Path("loans.biz"), "--format", "json"});
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(stored.out.substr(stored.out.find("\"financing\": {")), section);
}

// The given settings make the report's plan; stored by --convert they make
// the plan of every later report of the file.
TEST_F(HeadlessTest, PlanSettingsGivenOrStored) {
    const std::string plan = Path("plan.json");
    // A single number for volume stands for every year of the horizon, so 50 over 2 years is
    // reported as ["50", "50"]. The schedule of investments is not given and must come out as 100
    // in the first year and 0 in the second.
    const std::string json = "{\"discount_rate\": 10, \"horizon_years\": 2, \"volume\": 50, \"step\": \"month\"}";
    Write(plan, std::vector<std::uint8_t>(json.begin(), json.end()));
    const Outcome none = Exec({"--report", demo1, "--format", "json"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_TRUE(Has(none.out, "\"plan\": null")) << none.out.substr(none.out.size() - 200);
    EXPECT_FALSE(Has(Exec({"--report", demo1}).out, "\nПлан\n"));
    EXPECT_FALSE(Has(Exec({"--report", demo1, "--format", "csv"}).out, "План: "));

    const Outcome given = Exec({"--report", demo1, "--format", "json", "--plan", plan});
    ASSERT_EQ(given.status, 0) << given.err;
    const std::string section = given.out.substr(given.out.find("\"plan\": {"));
    EXPECT_TRUE(Has(section, "\"horizon_years\": \"2\""));
    EXPECT_TRUE(Has(section, "\"volume\": [\"50\", \"50\"]"));
    EXPECT_TRUE(Has(section, "\"investment_schedule\": [\"100\", \"0\"]"));
    EXPECT_TRUE(Has(section, "\"label\": \"начало\""));
    EXPECT_TRUE(Has(section, "\"label\": \"12.2024\""));
    EXPECT_TRUE(Has(section, "\"reason\": \"\""));
    const Outcome text = Exec({"--report", demo1, "--plan", plan});
    EXPECT_TRUE(Has(text.out, "\nПлан\n")) << text.out;
    EXPECT_TRUE(Has(text.out, "ЧДД — чистый дисконтированный доход"));
    const Outcome csv = Exec({"--report", demo1, "--format", "csv", "--plan", plan});
    EXPECT_TRUE(Has(csv.out, "План: денежный поток"));

    const Outcome convert = Exec({"--convert", demo1, Path("with-plan.biz"), "--plan", plan});
    ASSERT_EQ(convert.status, 0) << convert.err;
    const Outcome stored = Exec({"--report", Path("with-plan.biz"), "--format", "json"});
    ASSERT_EQ(stored.status, 0) << stored.err;
    // The converted file is reported without --plan, so an equal section means that the settings
    // were stored in full and that the same figures are worked out from them.
    EXPECT_EQ(stored.out.substr(stored.out.find("\"plan\": {")), section);
}

// Scenarios and ranges that cannot be taken are told as the plan's settings are.
TEST_F(HeadlessTest, ScenariosAndRangesThatCannotBeTakenAreTold) {
    struct Case {
        const char* more;   // after "{\"discount_rate\": 15, "
        const char* error;  // after "kalmeto: FILE: "
    };
    // Several cases stand right at a limit: 999 runs where 1000 is the least, and 11 scenarios
    // where 10 is the most, with names that all differ so that the rule on repeated names stays
    // out of it. The range [5, 0, 10] fails because its minimum 5 is above the most likely value
    // 0. The largest seed, 9007199254740991, is 2^53 − 1, up to which a double holds every whole
    // number exactly.
    const Case cases[] = {
        {"\"scenarios\": {}", "scenarios: нужен массив сценариев"},
        {"\"scenarios\": [{\"changes\": {}}]", "scenarios[0].name: обязательный ключ"},
        {"\"scenarios\": [{\"name\": 1}]", "scenarios[0].name: нужна строка"},
        {"\"scenarios\": [{\"name\": \"А\", \"colour\": 1}]", "scenarios[0].colour: неизвестный ключ"},
        {"\"scenarios\": [{\"name\": \"А\", \"changes\": {\"rent\": 5}}]",
         "scenarios[0].changes.rent: неизвестный ключ"},
        {"\"scenarios\": [{\"name\": \"А\", \"changes\": {\"price\": \"5\"}}]",
         "scenarios[0].changes.price: нужно число"},
        {"\"scenarios\": [{\"name\": \"А\"}, {\"name\": \"Б\", \"changes\": {\"batch\": -99.5}}]",
         "scenarios[1].changes.batch: значение должно быть от -99 до 1000"},
        {"\"scenarios\": [{\"name\": \"А\"}, {\"name\": \"А\"}]",
         "scenarios[1].name: названия сценариев не должны повторяться"},
        {"\"scenarios\": [{\"name\": \"Базовый\"}]", "scenarios[0].name: название \"Базовый\" занято самим проектом"},
        {"\"scenarios\": [{\"name\": \"А\", \"discount_rate\": 1001}]",
         "scenarios[0].discount_rate: значение должно быть от 0 до 1000"},
        {"\"scenarios\": [{\"name\": \"1\"}, {\"name\": \"2\"}, {\"name\": \"3\"}, {\"name\": \"4\"}, "
         "{\"name\": \"5\"}, {\"name\": \"6\"}, {\"name\": \"7\"}, {\"name\": \"8\"}, {\"name\": \"9\"}, "
         "{\"name\": \"10\"}, {\"name\": \"11\"}]",
         "scenarios: не больше 10 сценариев"},
        {"\"risk\": []", "risk: нужен объект"},
        {"\"risk\": {\"runs\": 999}", "risk.runs: нужно целое число от 1000 до 100000"},
        {"\"risk\": {\"runs\": 1500.5}", "risk.runs: нужно целое число от 1000 до 100000"},
        {"\"risk\": {\"seed\": -1}", "risk.seed: нужно целое число от 0 до 9007199254740991"},
        {"\"risk\": {\"ranges\": {\"price\": [1, 2]}}",
         "risk.ranges.price: нужен массив из трех чисел: минимум, наиболее вероятное, максимум"},
        {"\"risk\": {\"ranges\": {\"price\": [5, 0, 10]}}",
         "risk.ranges.price: должно быть минимум <= наиболее вероятное <= максимум"},
        {"\"risk\": {\"ranges\": {\"investments\": [0, 0, 1001]}}",
         "risk.ranges.investments: значение должно быть от -99 до 1000"},
        {"\"risk\": {\"steps\": 5}", "risk.steps: неизвестный ключ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.more);
        const std::string plan = Path("plan.json");
        const std::string json = std::string("{\"discount_rate\": 15, ") + c.more + "}";
        Write(plan, std::vector<std::uint8_t>(json.begin(), json.end()));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--report", demo1, "--plan", plan},
              std::vector<std::string>{"--convert", demo1, Path("out.biz"), "--plan", plan}}) {
            const Outcome r = Exec(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "kalmeto: " + plan + ": " + c.error + "\n");
            EXPECT_FALSE(fs::exists(Path("out.biz")));
        }
    }
}

// Given scenarios and ranges make the report's sections; --convert stores
// them, and a later report of the file without --plan shows the same.
TEST_F(HeadlessTest, ScenariosAndRangesGivenOrStored) {
    const Outcome none = Exec({"--report", demo1, "--format", "json"});
    ASSERT_EQ(none.status, 0) << none.err;
    // The critical values are there even when the project has no scenarios and no ranges; the risk
    // is null then and is the last key of the report.
    EXPECT_TRUE(Has(none.out, "\"scenarios\": null,\n  \"critical_values\": {"));
    EXPECT_TRUE(Has(none.out, "\"risk\": null\n}"));
    EXPECT_FALSE(Has(Exec({"--report", demo1}).out, "\nСценарии\n"));

    const std::string plan = Path("plan.json");
    const std::string json =
        "{\"discount_rate\": 15, \"scenarios\": [{\"name\": \"Хуже\", \"changes\": {\"price\": -10}}], "
        "\"risk\": {\"runs\": 1000, \"ranges\": {\"price\": [-10, 0, 10]}}}";
    Write(plan, std::vector<std::uint8_t>(json.begin(), json.end()));
    const Outcome given = Exec({"--report", demo1, "--format", "json", "--plan", plan});
    ASSERT_EQ(given.status, 0) << given.err;
    const std::string section = given.out.substr(given.out.find("\"scenarios\": ["));
    // The settings name only "Хуже"; the base scenario is added by the program, which is why a
    // scenario of that name is refused in the test above.
    EXPECT_TRUE(Has(section, "\"name\": \"Базовый\""));
    EXPECT_TRUE(Has(section, "\"name\": \"Хуже\""));
    // The seed is not in the settings, so 1 is its default. The comparison of the stored report
    // with the given one depends on it: the random runs are made anew for each report and agree
    // only when they start from the same seed.
    EXPECT_TRUE(Has(section, "\"runs\": 1000,\n    \"seed\": 1,"));
    EXPECT_TRUE(Has(section, "\"factor\": \"price\""));
    const Outcome text = Exec({"--report", demo1, "--plan", plan});
    EXPECT_TRUE(Has(text.out, "\nСценарии\n")) << text.out;
    EXPECT_TRUE(Has(text.out, "\nКритические значения\n"));
    EXPECT_TRUE(Has(text.out, "\nРиск\n"));
    const Outcome csv = Exec({"--report", demo1, "--format", "csv", "--plan", plan});
    EXPECT_TRUE(Has(csv.out, "\r\nСценарии\r\n")) << csv.out.substr(csv.out.size() - 500);

    const Outcome convert = Exec({"--convert", demo1, Path("with.biz"), "--plan", plan});
    ASSERT_EQ(convert.status, 0) << convert.err;
    const Outcome stored = Exec({"--report", Path("with.biz"), "--format", "json"});
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(stored.out.substr(stored.out.find("\"scenarios\": [")), section);
    // And a convert of that file keeps them byte for byte.
    ASSERT_EQ(Exec({"--convert", Path("with.biz"), Path("again.biz")}).status, 0);
    EXPECT_EQ(Bytes(Path("again.biz")), Bytes(Path("with.biz")));
}

TEST_F(HeadlessTest, UsageErrors) {
    // One mistake for each line: a value or a file missing, a format or separator that is not
    // known, two commands at once, an option that the conversion does not take, a file too many.
    // In the last line "--" makes "extra" a file name, but it is still one more than --report
    // takes.
    const std::vector<std::vector<std::string>> cases = {
        {"--report"},
        {"--report", demo1, "--format", "xml"},
        {"--report", demo1, "--format"},
        {"--report", demo1, "--decimal-separator", ";"},
        {"--report", demo1, "--convert", demo1, "x"},
        {"--convert", demo1},
        {"--convert", demo1, "out.biz", "--format", "json"},
        {"--report", demo1, "extra"},
        {"--report", ""},
        {"--report", demo1, "--", "extra"},
    };
    for (const auto& args : cases) {
        const Outcome r = Exec(args);
        EXPECT_EQ(r.status, 1) << args.size();
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(Has(r.err, "Использование: kalmeto")) << r.err;
    }
}

// "--" ends the options: a file whose name begins with "-" is reported and
// converted, and after "--" nothing is taken for a command.
TEST_F(HeadlessTest, DoubleDashEndsTheOptions) {
    fs::copy_file(demo1, Path("-x.biz"));
    const fs::path before = fs::current_path();
    // The names have to begin with "-" for the test to mean anything, and a full path begins with
    // the folder. So the files are named relative to the test's folder, which is made the current
    // one for the two runs only and is put back before the results are looked at.
    fs::current_path(dir.Path());
    const Outcome report = Exec({"--format", "json", "--report", "--", "-x.biz"});
    const Outcome convert = Exec({"--convert", "--", "-x.biz", "-y.biz"});
    fs::current_path(before);
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_TRUE(Has(report.out, "\"file\": \"-x.biz\"")) << report.out.substr(0, 300);
    EXPECT_EQ(convert.status, 0) << convert.err;
    EXPECT_EQ(Read(Path("-y.biz")), Read(demo1));
    // After "--" the word "--report" is a file name, so these arguments hold no command; in the
    // next line the command stands before the "--" and counts.
    EXPECT_FALSE(IsHeadlessCommand({"--", "--report"}));
    EXPECT_TRUE(IsHeadlessCommand({"--report", "--", "-x.biz"}));
}

TEST_F(HeadlessTest, TheReportCarriesTheAnalysis) {
    // Demo1: a batch of 1500, break-even at 1386.2039.
    const Outcome json = Exec({"--report", demo1, "--format", "json", "--decimal-separator", ".",
                               "--target-profit", "1000000,5"});
    ASSERT_EQ(json.status, 0) << json.err;
    // The figures can be worked out from the two above: (1500 − 1386.2039) / 1500 is 7.5864 %, and
    // 1500 / (1500 − 1386.2039) is 13.1815. The profit was given as "1000000,5" with a comma and
    // comes back as 1000000.5, so the separator of the report does not bind the way the option is
    // typed.
    for (const char* part :
         {"\"margin_of_safety\": {\n      \"percent\": \"7.5864\",", "\"operating_leverage\": \"13.1815\"",
          "\"target_profit\": {\n      \"annual_profit\": \"1000000.5\",",
          "\"factor\": \"investments\",\n        \"change_percent\": 20,",
          "\"payback\": [\"5\", \"6\", \"26.2098\"]"})
        EXPECT_TRUE(Has(json.out, part)) << part;
    std::size_t points = 0;
    for (std::size_t at = json.out.find("\"total_costs\": "); at != std::string::npos;
         at = json.out.find("\"total_costs\": ", at + 1))
        ++points;
    EXPECT_EQ(points, 21u);
    // Without the option there is no target; with "," the figures follow it.
    const Outcome plain = Exec({"--report", demo1, "--format", "json", "--decimal-separator", ","});
    EXPECT_FALSE(Has(plain.out, "target_profit"));
    EXPECT_TRUE(Has(plain.out, "\"margin_per_unit\": \"31,0768\""));
    for (const char* format : {"text", "csv"}) {
        const Outcome r = Exec({"--report", demo1, "--format", format, "--target-profit", "50000"});
        EXPECT_EQ(r.status, 0) << format;
        for (const char* part : {"Анализ", "Запас финансовой прочности, %", "Операционный рычаг", "13,1815",
                                 "Партия для целевой прибыли", "Разовые вложения", "График безубыточности"})
            EXPECT_TRUE(Has(r.out, part)) << format << ": " << part;
    }
    // While the calculation fails there is no analysis.
    const std::string failing =
        test::SourcePath("tests/fuzz-regressions/fuzz_project_image/page-total-beyond-money-shown");
    // The report itself still ends well for such a project: the JSON keeps the key with null, and
    // the text says in words that the analysis is not available.
    EXPECT_TRUE(Has(Exec({"--report", failing, "--format", "json"}).out, "\"analysis\": null,\n"));
    EXPECT_TRUE(Has(Exec({"--report", failing}).out, "(анализ недоступен: ошибка при вводе данных)"));
}

TEST_F(HeadlessTest, TargetProfitMustBeAnAmountAboveZero) {
    struct Case {
        std::vector<std::string> tail;
        const char* message;
    };
    // An option after --target-profit is not taken for its value, but "-5" is, and is then refused
    // for its sign. The amount "0,00001" is above zero as typed but smaller than 0.0001, the last
    // digit money keeps, so it counts as zero. An exponent, as in "1e5", is not taken as an
    // amount.
    const Case cases[] = {
        {{"--target-profit"}, "--target-profit: нет значения"},
        {{"--target-profit", "--format", "json"}, "--target-profit: нет значения"},
        {{"--target-profit", "много"}, "--target-profit: не сумма: много"},
        {{"--target-profit", "1.2.3"}, "--target-profit: не сумма: 1.2.3"},
        {{"--target-profit", "1e5"}, "--target-profit: не сумма: 1e5"},
        {{"--target-profit", ""}, "--target-profit: не сумма: "},
        {{"--target-profit", ","}, "--target-profit: не сумма: ,"},
        {{"--target-profit", "0"}, "--target-profit: прибыль должна быть больше нуля"},
        {{"--target-profit", "0,00001"}, "--target-profit: прибыль должна быть больше нуля"},
        {{"--target-profit", "-5"}, "--target-profit: прибыль должна быть больше нуля"},
        {{"--target-profit", "99999999999999999999"}, "--target-profit: слишком большая сумма"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--report", demo1};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        const Outcome r = Exec(args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(Has(r.err, std::string("kalmeto: ") + c.message + "\n")) << r.err;
    }
    // Not for a conversion.
    const Outcome convert = Exec({"--convert", demo1, Path("out.biz"), "--target-profit", "5"});
    EXPECT_EQ(convert.status, 1);
    EXPECT_FALSE(fs::exists(Path("out.biz")));
    // Both separators are taken.
    for (const char* amount : {"1500.25", "1500,25", "1500"})
        EXPECT_EQ(Exec({"--report", demo1, "--target-profit", amount}).status, 0) << amount;
}

TEST_F(HeadlessTest, ConvertWritesWhatTheSaveCommandWrites) {
    // A version 3 file comes out byte for byte; a version 1 file as version 3.
    Outcome r = Exec({"--convert", demo2, Path("copy.biz")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Comparing inside EXPECT_TRUE keeps the raw bytes of both files out of the failure message,
    // which EXPECT_EQ would print.
    EXPECT_TRUE(Read(Path("copy.biz")) == Read(demo2));

    Write(Path("old.biz"), test::ToVersionOne(Bytes(demo1), 2470000));
    r = Exec({"--convert", Path("old.biz"), Path("new.biz")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, OldVersionWarning() + "\n");
    ProjectImage image;
    ASSERT_TRUE(ParseProjectImage(Bytes(Path("new.biz")), "f", image).Accepted);
    EXPECT_EQ(image.Version, 3);
    EXPECT_EQ(image.Header.WorkingDays, 247);
    EXPECT_EQ(image.Header.ShiftsPerDay, 1);
    // The old file comes out with one shift a day and a single row on this page, while page 8 and
    // the notes must equal those of the demo it was made from.
    EXPECT_EQ(image.Pages[kShiftPage].RowCount, 1);
    ProjectImage original;
    ASSERT_TRUE(ParseProjectImage(Bytes(demo1), "f", original).Accepted);
    EXPECT_EQ(image.Pages[8].Bytes, original.Pages[8].Bytes);
    EXPECT_EQ(image.Notes, original.Notes);
}

// Every project file kept with the sources that opens is converted with the
// 20-byte diagram block of a project without a plan; the demos, written by
// the program, come out byte for byte.
TEST_F(HeadlessTest, ConvertOfEveryKnownFileIsUnchanged) {
    std::vector<std::string> files = {demo1, demo2};
    for (const auto& entry : fs::directory_iterator(test::SourcePath("tests/fuzz-regressions/fuzz_project_image")))
        files.push_back(entry.path().string());
    int converted = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> bytes = Bytes(file);
        ProjectImage image;
        // A file that does not open is passed over, which is why the conversions are counted:
        // without the check at the end, the loop would also pass if files stopped opening. The two
        // demos make 2 of the 5 wanted, so at least 3 must come from the folder.
        if (!ParseProjectImage(bytes, "f", image).Accepted) continue;
        // Removes the copy of the round before, so the bytes read below can only come from this
        // conversion. In the first round there is nothing to remove, and fs::remove does not treat
        // that as an error.
        fs::remove(Path("copy.biz"));
        const Outcome r = Exec({"--convert", file, Path("copy.biz")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::uint8_t> copy = Bytes(Path("copy.biz"));
        ++converted;
        if (file == demo1 || file == demo2) {
            EXPECT_TRUE(copy == bytes);
        }
        ProjectImage back;
        ASSERT_TRUE(ParseProjectImage(copy, "f", back).Accepted);
        EXPECT_FALSE(back.Plan);
        // Steps over two texts, each stored as a length byte and its characters. The first length
        // is at 9 + 40 = 49 and its text begins at 50; the second length follows that text. With
        // lengths 3 and 5 the second length byte is at 53 and lengthAt is 9 + 40 + 1 + 3 + 1 + 5 =
        // 59.
        const std::size_t lengthAt = 9 + 40 + 1 + copy[49] + 1 + copy[50 + copy[49]];
        // The length takes two bytes with the low one first, so 20 is stored as 20 and 0.
        EXPECT_EQ(copy[lengthAt], 20);
        EXPECT_EQ(copy[lengthAt + 1], 0);
    }
    EXPECT_GE(converted, 5);
}

TEST_F(HeadlessTest, AReportStandardOutputCannotTakeSaysSo) {
    // Standard output on a full disk (or /dev/full): every write fails.
    struct Full : std::streambuf {
        // A stream hands single characters to overflow and runs of them to xsputn. Both refuse, so
        // the stream fails whichever way the report is written.
        int overflow(int) override { return traits_type::eof(); }
        std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    } full;
    std::ostream out(&full);
    std::ostringstream err;
    // Called without Exec, whose string stream takes everything and could not show this failure.
    EXPECT_EQ(RunHeadlessCommand({"--report", demo1}, out, err), 3);
    EXPECT_TRUE(Has(err.str(), "отчёт не записан")) << err.str();
}

TEST_F(HeadlessTest, ConvertThatCannotWriteLeavesTheTargetAlone) {
    Outcome r = Exec({"--convert", demo1, Path("no-such-folder/out.biz")});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(Has(r.err, "файл не записан"));

    const std::string target = Path("target.biz");
    ASSERT_TRUE(WriteFileAtomically(target, "old content"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write beyond the limit raises SIGXFSZ, which by default ends the process and the test run
    // with it. With the signal ignored, the write fails with an error that the command can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // soft limit again without special rights.
    limited.rlim_cur = 1000;  // the write stops half-way
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    r = Exec({"--convert", demo1, target});
    // The limit holds for every file the process writes, so it is lifted as soon as the command
    // returns.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(Read(target), "old content");
    // The target must be the one entry in the folder: the half-written temporary file has to be
    // gone, not just kept away from the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// A report file is written as it is read, into a temporary file: a write that
// stops half-way or a folder that is not there leaves the target as it was.
TEST_F(HeadlessTest, AReportFileThatCannotBeWrittenLeavesTheTargetAlone) {
    Outcome r = Exec({"--report", demo1, "--format", "json", "--output", Path("no-such-folder/out.json")});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(Has(r.err, "файл не записан")) << r.err;

    const std::string target = Path("report.csv");
    ASSERT_TRUE(WriteFileAtomically(target, "old content"));
    // The target keeps its name in every format, so each round must find "old content" untouched
    // by the round before. The limit is set and lifted inside the round and covers nothing but the
    // command.
    for (const char* format : {"json", "text", "csv"}) {
        SCOPED_TRACE(format);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = 1000;  // the report is longer: the write stops half-way
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        r = Exec({"--report", demo1, "--format", format, "--output", target});
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(r.status, 3);
        EXPECT_TRUE(Has(r.err, target + ": файл не записан")) << r.err;
        EXPECT_EQ(Read(target), "old content");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
}

// A report never lands on a project: not on the one it is made of, by any
// path to it (itself, a symbolic link, a hard link), and not on another
// project, in every format. Nothing is written; a converted project may
// still replace a project.
TEST_F(HeadlessTest, AReportIsNeverWrittenOverAProject) {
    // The file x.biz is reported on and y.biz is a project that has nothing to do with it; the
    // cases use them in both directions.
    const std::string project = Path("x.biz"), other = Path("y.biz"), damaged = Path("damaged.biz");
    Write(project, Bytes(demo1));
    Write(other, Bytes(demo2));
    std::vector<std::uint8_t> cut = Bytes(demo1);
    cut.resize(100);  // a damaged project is still a project
    Write(damaged, cut);
    fs::create_symlink(project, Path("link.biz"));
    // A hard link is a second name of the same file and has no target to follow, so comparing
    // resolved paths would not reveal it; the command has to recognise the file itself.
    fs::create_hard_link(project, Path("hard.biz"));
    struct Case {
        std::string input, output, says;
    };
    // The message tells two cases apart: the output is the very project being reported, or it is
    // some other project. The link is used both ways, as the output and as the input, and in the
    // last case it leads to a project other than the one reported.
    const std::vector<Case> cases = {
        {project, project, "это сам проект"},
        {project, Path("link.biz"), "это сам проект"},
        {Path("link.biz"), project, "это сам проект"},
        {project, Path("hard.biz"), "это сам проект"},
        {other, project, "файл проекта"},
        {project, other, "файл проекта"},
        {project, damaged, "файл проекта"},
        {other, Path("link.biz"), "файл проекта"},
    };
    for (const char* format : {"text", "json", "csv", "pdf", "xlsx"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format) + ": " + c.input + " -> " + c.output);
            const Outcome r = Exec({"--report", c.input, "--format", format, "--output", c.output});
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(Has(r.err, "--output " + c.output + " — " + c.says)) << r.err;
            EXPECT_TRUE(Has(r.err, "отчёт не записан поверх него")) << r.err;
        }
    }
    EXPECT_EQ(Bytes(project), Bytes(demo1));
    EXPECT_EQ(Bytes(other), Bytes(demo2));
    EXPECT_EQ(Bytes(damaged), cut);
    // Had a report replaced the link by renaming a file onto it, x.biz would be unharmed but the
    // link would now be a regular file.
    EXPECT_TRUE(fs::is_symlink(Path("link.biz")));
    // The five entries are x.biz, y.biz, damaged.biz and the two links.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 5);

    // Other files are replaced as before, and a conversion may replace a project.
    Write(Path("old.txt"), {'o', 'l', 'd'});
    Outcome r = Exec({"--report", project, "--output", Path("old.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(Read(Path("old.txt")), "Чистая прибыль"));
    r = Exec({"--convert", other, project});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Bytes(project), Bytes(demo2));
    // Input and target are the same file here, so the project must be read in full before it is
    // replaced. It already holds the contents of the second demo from the conversion above, and
    // must keep them.
    r = Exec({"--convert", project, project});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Bytes(project), Bytes(demo2));
}

// The content made piece by piece reaches the file in order; a producer that
// breaks off leaves the old file and no temporary file, and its exception
// goes on.
TEST_F(HeadlessTest, AFileWrittenAsItIsMade) {
    const std::string target = Path("made.txt");
    std::string big(200000, 'x');
    // A long piece stands between short ones, so a writer that held back the short pieces but
    // passed the long one straight on would mix up the order, and the comparison below would show
    // it. The empty piece has to count as a success and not as a failed write or the end of the
    // content.
    ASSERT_TRUE(WriteFileAtomicallyAsMade(target, [&](const PutPiece& put) {
        EXPECT_TRUE(put("first "));
        EXPECT_TRUE(put(""));
        EXPECT_TRUE(put(big));
        EXPECT_TRUE(put(" last"));
    }));
    EXPECT_EQ(Read(target), "first " + big + " last");

    // The producer stops after one piece has been handed over, so there is something to throw
    // away. The exception must come out with its own type, and only after the temporary file is
    // cleared, since the folder is counted right below.
    EXPECT_THROW(WriteFileAtomicallyAsMade(target, [](const PutPiece& put) {
        put("half of it");
        throw std::runtime_error("broken off");
    }), std::runtime_error);
    EXPECT_EQ(Read(target), "first " + big + " last");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kalmeto
