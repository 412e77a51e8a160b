// The printed report as a document: its figures as an accountant writes
// them, its parts and their order, built from the pictures of the demos.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "project/Headless.h"
#include "project/ReportDocument.h"

namespace kalmeto {
namespace {

// The no-break space of the digit groups, written visibly in the tables below.
std::string Spaced(std::string text) {
    // Each pass swaps the first underscore left and searches again from the start, so
    // "17_220_154,77" takes two passes. The loop ends because the separator itself holds no
    // underscore. Its length may differ from one byte, since replace resizes the text.
    for (std::size_t at; (at = text.find('_')) != std::string::npos;) text.replace(at, 1, kPrintedGroupSeparator);
    return text;
}

// Every case runs under both separators, while the inputs themselves mix point and comma: "0.4042"
// and "0,084" must be read alike whichever one is set. Text that is not a number, such as "12a" or
// the empty string, comes back unchanged, and an amount that rounds to zero loses its minus:
// "-0.004" gives "0,00".
TEST(PrintedFigures, AsAnAccountantWritesThem) {
    struct Case {
        // A plain function pointer lets printing functions with the same signature share one
        // table; a new one joins by adding rows.
        std::string (*print)(const std::string&);
        const char* text;
        const char* comma;  // with the decimal comma; "_" a no-break space
        const char* point;  // with the decimal point
    } cases[] = {
        // Money: two decimals, half away from zero, in groups of three.
        {PrintedMoney, "17220154.7661", "17_220_154,77", "17_220_154.77"},
        {PrintedMoney, "786145,2339", "786_145,23", "786_145.23"},
        {PrintedMoney, "0,125", "0,13", "0.13"},
        {PrintedMoney, "-2416545.2957", "-2_416_545,30", "-2_416_545.30"},
        {PrintedMoney, "-0.004", "0,00", "0.00"},
        {PrintedMoney, "3646500", "3_646_500,00", "3_646_500.00"},
        {PrintedMoney, "999,995", "1_000,00", "1_000.00"},
        {PrintedMoney, "нет прибыли", "нет прибыли", "нет прибыли"},
        {PrintedMoney, "", "", ""},
        {PrintedMoney, "12a", "12a", "12a"},
        // Per unit: four decimals where two change the amount by more than
        // a thousandth of it.
        {PrintedPerUnit, "13.8782", "13,88", "13.88"},   // 0.0018 of 13.8782: 0.013 %
        {PrintedPerUnit, "46.4782", "46,48", "46.48"},
        {PrintedPerUnit, "2.1218", "2,12", "2.12"},      // 0.0018: 0.085 %
        {PrintedPerUnit, "2.916", "2,9160", "2.9160"},   // 0.004: 0.14 %
        {PrintedPerUnit, "0.4042", "0,4042", "0.4042"},
        {PrintedPerUnit, "0,084", "0,0840", "0.0840"},
        {PrintedPerUnit, "0.0001", "0,0001", "0.0001"},  // would be 0,00
        {PrintedPerUnit, "1.0005", "1,00", "1.00"},      // 0.0005 of 1.0005: just below
        {PrintedPerUnit, "1.0011", "1,0011", "1.0011"},  // 0.0011: above
        {PrintedPerUnit, "48", "48,00", "48.00"},
        {PrintedPerUnit, "19500", "19_500,00", "19_500.00"},
        {PrintedPerUnit, "-0.35", "-0,35", "-0.35"},
        // Percentages: two decimals, the sign kept.
        {PrintedPercent, "95.6341%", "95,63_%", "95.63_%"},
        {PrintedPercent, "100%", "100,00_%", "100.00_%"},
        {PrintedPercent, "7,5864", "7,59", "7.59"},
        {PrintedPercent, "-4.365 %", "-4,37_%", "-4.37_%"},
        // Quantities: grouped, their own decimals.
        {PrintedQuantity, "370500", "370_500", "370_500"},
        {PrintedQuantity, "7086.0656", "7_086,0656", "7_086.0656"},
        {PrintedQuantity, "0,31", "0,31", "0.31"},
        {PrintedQuantity, "1500", "1_500", "1_500"},
        {PrintedQuantity, "-1234567", "-1_234_567", "-1_234_567"},
        {PrintedQuantity, "  —", "  —", "  —"},
        {PrintedRatio, "13.1815", "13,18", "13.18"},
    };
    for (const char* separator : {",", "."}) {
        // The separator is a setting shared by the whole process, not an argument of the print
        // functions, so it has to be set before the cases run.
        SetDecimalSeparator(separator);
        for (const Case& c : cases)
            EXPECT_EQ(c.print(c.text), Spaced(*separator == ',' ? c.comma : c.point)) << c.text << " with " << separator;
    }
    // The loop ends with the point in force. The setting outlives this test, so the comma is put
    // back for the tests that run after it in the same process.
    SetDecimalSeparator(",");
}

// The picture of a demo as the headless PDF gets it.
ReportPicture DemoPicture(const std::string& demo, const std::vector<std::string>& more = {}) {
    // The folder only supplies a path for the required-looking output argument: the writer below
    // creates no file. It must stay alive until the command has returned.
    test::TempFolder folder("printed");
    ReportPicture picture;
    ReportWriters writers;
    // The lambda stands in for the real PDF writer. It copies the picture because the reference
    // belongs to the running command, and returns true so that the run counts as successful and
    // ends with code 0.
    writers.Pdf = [&](const ReportPicture& p, const std::string&, std::string&) {
        picture = p;
        return true;
    };
    // The separator is passed explicitly, so the figures expected with a comma do not depend on
    // what an earlier test has set.
    std::vector<std::string> args = {"--report", test::SourcePath("data/Demos/" + demo + ".biz"), "--format", "pdf",
                                     "--output", folder / "r.pdf", "--decimal-separator", ","};
    args.insert(args.end(), more.begin(), more.end());
    std::ostringstream out, err;
    // EXPECT rather than ASSERT, because the fatal form returns nothing and cannot be used in a
    // function with a result. After a failed run the caller may therefore receive a default
    // picture.
    EXPECT_EQ(RunHeadlessCommand(args, out, err, writers), 0) << err.str();
    return picture;
}

// The result points into doc.Blocks and keeps the document's order. It is valid only while that
// document lives and its blocks are not replaced, so never pass a temporary document.
std::vector<const ReportBlock*> Of(const ReportDocument& doc, ReportBlock::Kind kind) {
    std::vector<const ReportBlock*> blocks;
    for (const ReportBlock& b : doc.Blocks)
        if (b.Type == kind) blocks.push_back(&b);
    return blocks;
}

// Compares whole strings, not parts of them: a figure is found only if it fills the text, the
// value or one cell exactly.
bool HasText(const ReportBlock& b, const std::string& text) {
    if (b.Text == text || b.Value == text) return true;
    return std::any_of(b.Rows.begin(), b.Rows.end(),
                       [&](const auto& row) { return std::find(row.begin(), row.end(), text) != row.end(); });
}

TEST(PrintedReport, TheDocumentOfADemoHoldsEveryPartInItsOrder) {
    ReportPicture picture = DemoPicture("Demo1");
    ReportDocumentInfo info;
    // A fixed date lets the title table be compared whole, whatever the day of the run.
    info.PrintDate = "04.01.2027";
    ReportDocument doc = BuildReportDocument(picture, info);

    // The contents name every section after it, in order.
    const auto contents = Of(doc, ReportBlock::Contents);
    ASSERT_EQ(contents.size(), 1u);
    std::vector<std::string> sections;
    // Targets are indices into doc.Blocks. Each one must land on a heading before its text is
    // taken as a section name.
    for (int target : contents[0]->Targets) {
        ASSERT_EQ(doc.Blocks[static_cast<std::size_t>(target)].Type, ReportBlock::Heading);
        sections.push_back(doc.Blocks[static_cast<std::size_t>(target)].Text);
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"Основные показатели", "Исходные данные", "Результаты", "Анализ",
                                                   "Затраты", "Затраты по категориям", "Заметки"}));
    // The names above are seven different ones, so an equal number of headings proves that no
    // heading is missing from the contents.
    EXPECT_EQ(sections.size(), Of(doc, ReportBlock::Heading).size());

    // The title block: no author unless the options name one.
    const ReportBlock* title = nullptr;
    // The title table is recognised by its first cell. The checks run left to right, so the cell
    // is read only once the table is known to have a row.
    for (const ReportBlock& b : doc.Blocks)
        if (b.Type == ReportBlock::Table && !b.Rows.empty() && b.Rows[0][0] == "Проект") title = &b;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Rows, (ReportTable{{"Проект", "Demo1"}, {"Продукция", "Хлеб пшеничный формовой 0,5 кг"},
                                        {"Дата", "04.01.2027"}}));
    picture.Author = "Иванова А. П.";
    // The assignment replaces all blocks, so the pointers in contents and title must not be used
    // from here on. The lists below are collected anew from the new document.
    doc = BuildReportDocument(picture, info);
    EXPECT_TRUE(std::any_of(doc.Blocks.begin(), doc.Blocks.end(), [](const ReportBlock& b) {
        // The author's row must be the last of its table, after the date.
        return b.Type == ReportBlock::Table && !b.Rows.empty() && b.Rows.back() == std::vector<std::string>{"Составитель", "Иванова А. П."};
    }));

    // The key indicators, each with its meaning, figures as printed.
    const auto indicators = Of(doc, ReportBlock::Indicator);
    ASSERT_EQ(indicators.size(), 4u);
    const std::vector<std::string> values = {"786_145,23 руб.", "1_386,2039 ед. в р. день", "4 г. 7 мес. 20,67 дн.",
                                             "7,59_% (113,7961 ед.)"};
    // The values are matched by position, so the order of the indicators is checked along with
    // their figures.
    for (std::size_t i = 0; i < indicators.size(); ++i) {
        EXPECT_EQ(indicators[i]->Value, Spaced(values[i])) << indicators[i]->Text;
        EXPECT_FALSE(indicators[i]->Meaning.empty()) << indicators[i]->Text;
    }

    // The period tables in two blocks of columns, the label in both.
    int profitBlocks = 0;
    for (const ReportBlock& b : doc.Blocks) {
        // A table counts as a profit block when its first row starts with this label; finding it
        // twice shows that the label is repeated in the second block of columns. The limit of six
        // columns includes the label's own.
        if (b.Type != ReportBlock::Table || b.Rows.empty() || b.Rows[0][0] != "Прибыль от продукции") continue;
        ++profitBlocks;
        EXPECT_LE(b.Header.size(), 6u);
    }
    EXPECT_EQ(profitBlocks, 2);
    const auto tables = Of(doc, ReportBlock::Table);
    EXPECT_TRUE(std::any_of(tables.begin(), tables.end(), [](const ReportBlock* b) { return HasText(*b, Spaced("17_220_154,77")); }));
    EXPECT_TRUE(std::any_of(tables.begin(), tables.end(), [](const ReportBlock* b) { return HasText(*b, Spaced("95,63_%")); }));

    // The sensitivity: its twenty rows, the first as the analysis window has it.
    const ReportBlock* sensitivity = nullptr;
    for (const ReportBlock* b : tables)
        if (!b->Header.empty() && b->Header[0] == "Фактор") sensitivity = b;
    ASSERT_NE(sensitivity, nullptr);
    // Fatal, because the rows are indexed right below.
    ASSERT_EQ(sensitivity->Rows.size(), 20u);
    // The step "−20 %" is written with a true minus sign, the amounts with a hyphen. The two look
    // alike but do not compare equal.
    EXPECT_EQ(sensitivity->Rows[0], (std::vector<std::string>{"Цена", "−20 %", "нет прибыли", Spaced("-2_416_545,30"),
                                                              Spaced("1_940,7659"), "  —"}));
    EXPECT_EQ(sensitivity->Rows[2][5], "1 г. 7 мес. 6,80 дн.");
    // Collected in document order, so this also fixes the sequence of the pictures: tornado,
    // break-even, pie.
    std::vector<std::string> pictures;
    for (const ReportBlock* b : Of(doc, ReportBlock::Picture)) pictures.push_back(b->Text);
    EXPECT_EQ(pictures, (std::vector<std::string>{kTornadoPicture, kBreakEvenPicture, kPiePicture}));

    // The tornado: the largest swing first, as the analysis window sorts it.
    const ReportTornado tornado = TornadoChart(picture);
    ASSERT_EQ(tornado.Bars.size(), 5u);
    EXPECT_EQ(tornado.Bars[0].Factor, "Цена");
    EXPECT_EQ(tornado.Bars[0].MinusText, Spaced("-1_557_670,53"));
    EXPECT_EQ(tornado.Bars[0].PlusText, Spaced("+1_480_518,00"));
    EXPECT_EQ(tornado.Axis, "Изменение годовой прибыли, руб.");
}

TEST(PrintedReport, ARepeatedColourOfThePieCarriesTheCategorysNumber) {
    // The result has one entry per category. A category whose colour is its own gets an empty
    // string, the others their position counted from one: the second entry is "2".
    const ReportPicture picture = DemoPicture("Demo1");
    // Сырьё and Управление are both green, and so on; Персонал, Упаковка,
    // the unforeseen costs and Сбыт have colours of their own.
    EXPECT_EQ(PieSliceNumbers(picture), (std::vector<std::string>{"", "2", "3", "4", "5", "6", "", "", "", "10", "11",
                                                                   "12", "13", "14"}));
    const ReportDocument doc = BuildReportDocument(picture, {});
    for (const ReportBlock& b : doc.Blocks) {
        if (b.Swatches.empty()) continue;
        // Swatch numbers run parallel to the rows, entry i belonging to row i. The sizes are
        // compared first because both are indexed below.
        ASSERT_EQ(b.SwatchNumbers.size(), b.Rows.size());
        EXPECT_EQ(b.Rows[1][1], "Сырьё");
        EXPECT_EQ(b.SwatchNumbers[1], "2");
        EXPECT_EQ(b.Rows[0][1], "Персонал");
        EXPECT_EQ(b.SwatchNumbers[0], "");
    }
    // The label loses its leading space, its percentage is rounded from 2.9638 to 2,96, and a
    // no-break space is put before the percent sign.
    EXPECT_EQ(PrintedSliceLabel(" Непредвиденные затраты 2.9638%"), Spaced("Непредвиденные затраты 2,96_%"));
}

TEST(PrintedReport, ThePlansIndicatorsJoinTheKeyOnesWithTheirMeanings) {
    const ReportPicture picture = DemoPicture("Demo1", {"--plan", test::SourcePath("tests/data/plans/Demo1.json")});
    ASSERT_TRUE(picture.PlanSettingsApplied);
    const ReportDocument doc = BuildReportDocument(picture, {});
    const auto indicators = Of(doc, ReportBlock::Indicator);
    // The sum keeps the groups apart: four indicators as in the demo without a plan, and seven
    // that the plan adds.
    ASSERT_EQ(indicators.size(), 4u + 7u);
    EXPECT_EQ(indicators[5]->Text, "ЧДД — чистый дисконтированный доход");
    // Only the currency is checked here, not the figure.
    EXPECT_NE(indicators[5]->Value.find(" руб."), std::string::npos) << indicators[5]->Value;
    for (const ReportBlock* b : indicators) EXPECT_FALSE(b->Meaning.empty()) << b->Text;
}


// The financing of Demo1 with tests/data/plans/Demo1_loans.json prints its
// money as the rest of the report does: the own funds and the indicators'
// amounts with the currency, the amounts inside the warnings grouped, rates
// and DSCR to two decimals, periods as they are.
TEST(PrintedReport, TheFinancingPrintsItsMoneyAsTheRestOfTheReport) {
    const ReportPicture picture =
        DemoPicture("Demo1", {"--plan", test::SourcePath("tests/data/plans/Demo1_loans.json")});
    ASSERT_TRUE(picture.Financing.Available());
    const ReportDocument doc = BuildReportDocument(picture, {});
    const auto heading = std::find_if(doc.Blocks.begin(), doc.Blocks.end(), [](const ReportBlock& b) {
        return b.Type == ReportBlock::Heading && b.Text == "Финансирование";
    });
    // Must stop the test here: std::next on the end iterator below would be undefined.
    ASSERT_NE(heading, doc.Blocks.end());
    // The search starts one past the heading, otherwise it would find the heading itself. If no
    // other heading follows, the section runs to the end of the document.
    const auto end = std::find_if(std::next(heading), doc.Blocks.end(),
                                  [](const ReportBlock& b) { return b.Type == ReportBlock::Heading; });
    std::vector<std::vector<std::string>> pairs;
    std::vector<std::string> warnings;
    for (auto b = heading; b != end; ++b) {
        // Two column widths mark the tables of name and value; wider tables in the section are
        // passed over.
        if (b->Type == ReportBlock::Table && b->Widths.size() == 2)
            pairs.insert(pairs.end(), b->Rows.begin(), b->Rows.end());
        // rfind with position 0 tests only the start of the text, so a paragraph that mentions the
        // word later on is not taken for a warning.
        if (b->Type == ReportBlock::Paragraph && b->Text.rfind("Внимание: ", 0) == 0) warnings.push_back(b->Text);
    }
    const std::vector<std::vector<std::string>> expected = {
        {"Собственные средства", "252_550,00 руб."},
        {"Порог DSCR", "1,50"},
        {"ЧДД собственника", "523_694,21 руб."},
        {"ВНД собственника, % в год", "24,16"},
        {"Наименьший DSCR", "-1,70"},
        {"Период наименьшего DSCR", "2024"},
        {"Периоды с DSCR ниже порога", "2024; 2025; 2026"},
        {"Первый кассовый разрыв", "2024"},
        {"Наименьший остаток денежных средств", "-1_700_586,30 руб."},
        {"Остаток долга на конец горизонта", "120_000,00 руб."}};
    ASSERT_EQ(pairs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(pairs[i], (std::vector<std::string>{expected[i][0], Spaced(expected[i][1])}));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  Spaced("Внимание: Кассовый разрыв: остаток денежных средств ниже нуля с периода «2024», "
                         "наименьший остаток -1_700_586,30."),
                  "Внимание: DSCR ниже порога 1,50 в периодах: 2024, 2025, 2026.",
                  Spaced("Внимание: Источники не покрывают вложения: не хватает 343_950,00.")}));
}


// The plan's chart of Demo1 with tests/data/plans/Demo1.json: the lines of
// the plan's table by years with the figures of the known JSON report
// (tests/data/reports/Demo1_plan.json), the paybacks marked; without a plan
// there is no chart.
TEST(PrintedReport, ThePlansChartHoldsTheFlowsByYearsAndThePaybacks) {
    const ReportPicture picture = DemoPicture("Demo1", {"--plan", test::SourcePath("tests/data/plans/Demo1.json")});
    ASSERT_TRUE(ReportHasPlanChart(picture));
    const ReportPlanChart chart = PlanChart(picture);
    EXPECT_EQ(chart.Title, "График денежных потоков");
    EXPECT_EQ(chart.Axis, "Денежный поток, руб.");
    // The columns are the label, the year's flow, the running sum and the discounted running sum.
    // For 2024, -2 552 550,00 - 1 947 547,34 = -4 500 097,34. The discounted column fits 15 % a
    // year: 1 947 547,34 / 1,15 = 1 693 519,43, which takes it to -4 246 069,43.
    const std::vector<std::vector<std::string>> expected = {
        {"начало", "-2_552_550,00", "-2_552_550,00", "-2_552_550,00"},
        {"2024", "-1_947_547,34", "-4_500_097,34", "-4_246_069,43"},
        {"2025", "1_166_883,08", "-3_333_214,26", "-3_363_738,18"},
        {"2026", "1_581_397,82", "-1_751_816,44", "-2_323_943,44"},
        {"2027", "1_930_494,20", "178_677,76", "-1_220_177,11"},
        {"2028", "2_675_865,07", "2_854_542,83", "110_200,75"}};
    ASSERT_EQ(chart.Years.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ReportPlanYear& y = chart.Years[i];
        EXPECT_EQ((std::vector<std::string>{y.Label, y.FlowText, y.CumulativeText, y.DiscountedCumulativeText}),
                  (std::vector<std::string>{expected[i][0], Spaced(expected[i][1]), Spaced(expected[i][2]),
                                            Spaced(expected[i][3])}));
    }
    // The tolerance is half a unit of the fourth decimal, the precision to which the expected
    // figures are written.
    EXPECT_NEAR(chart.Years[4].Cumulative, 178677.7596, 5e-5);
    EXPECT_NEAR(chart.Years[5].DiscountedCumulative, 110200.7459, 5e-5);
    ASSERT_TRUE(chart.HasPayback && chart.HasDiscountedPayback);
    // The payback is interpolated within the year in which the running sum turns positive. After
    // 2026, 1 751 816,44 is still uncovered and 2027 brings 1 930 494,20: 3 + 0,9074. The
    // discounted one works alike: 4 + 1 220 177,11 / 1 330 377,86 = 4,9172.
    EXPECT_NEAR(chart.Payback, 3.9074, 5e-5);
    EXPECT_NEAR(chart.DiscountedPayback, 4.9172, 5e-5);
    EXPECT_EQ(chart.PaybackLabel, "Окупаемость: 3,91 г.");
    EXPECT_EQ(chart.DiscountedPaybackLabel, "Дисконт. окупаемость: 4,92 г.");

    // The chart closes the plan's section, under its title.
    const ReportDocument doc = BuildReportDocument(picture, {});
    const auto at = std::find_if(doc.Blocks.begin(), doc.Blocks.end(), [](const ReportBlock& b) {
        return b.Type == ReportBlock::Picture && b.Text == kPlanPicture;
    });
    // Checked before the iterator is used to step back to the block that carries the title.
    ASSERT_NE(at, doc.Blocks.end());
    EXPECT_EQ(std::prev(at)->Text, "График денежных потоков");

    const ReportPicture none = DemoPicture("Demo1");
    EXPECT_FALSE(ReportHasPlanChart(none));
    // PlanChart may be called without a plan too; it then gives a chart with no years.
    EXPECT_TRUE(PlanChart(none).Years.empty());
}

TEST(PrintedReport, PackedRowsGiveBackTheirCells) {
    // The rows cover the cases that packing could confuse: no cells, one empty cell and two empty
    // cells must stay different, and empty cells at the end of a row must not be lost.
    const std::vector<std::vector<std::string>> rows = {
        {"1", "0,50", "", "Категория 1", "Субкатегория с длинным именем", ""}, {}, {""}, {"", ""}, {"Ω"}};
    PackedRows packed;
    for (const auto& row : rows) packed.Add(row);
    ASSERT_EQ(packed.size(), rows.size());
    // Seven leftover cells, one more than the widest row has, show that Row replaces the contents
    // and shrinks the vector instead of adding to it.
    std::vector<std::string> cells = {"left", "over", "from", "before", "x", "y", "z"};
    // Returning to row 0 after the single cell of row 4 checks that the reused vector also grows
    // again, and that rows can be read in any order.
    for (std::size_t r : {0u, 1u, 2u, 3u, 4u, 0u}) {
        packed.Row(r, cells);
        EXPECT_EQ(cells, rows[r]) << r;
    }
}

}  // namespace
}  // namespace kalmeto
