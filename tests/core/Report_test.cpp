// The report's collection from the windows' models: it reports the project as
// the windows show it and leaves every window as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "project/Report.h"
#include "project/ReportDocument.h"
#include "economics/Plan.h"

namespace kalmeto::test {
namespace {

class ReportCollection : public MainWindowModelTest {
protected:
    ReportPicture Collect() {
        return CollectReport(form, chooser, diagram, costs, product, "project.biz", 3);
    }
    // What a user sees of the cost table and its box.
    struct Shown {
        int page, col, row, top;
        bool modified, unforeseen;
        std::string percent;
        std::vector<std::string> costs, totals;
        bool operator==(const Shown& o) const {
            return page == o.page && col == o.col && row == o.row && top == o.top && modified == o.modified &&
                   unforeseen == o.unforeseen && percent == o.percent && costs == o.costs && totals == o.totals;
        }
    };
    Shown Now() {
        return {form.CurrentPage, form.SG.Col(), form.SG.Row(), form.SG.TopRow(), form.Modified,
                form.unforeseenCheck.Checked(), form.unforeseenPercentField.Text(), Column(form.SG, 3), Row(form.pageTotalsTable, 1, 0, 2)};
    }
};

// An edit of the shown page is not yet in its stored copy: the report holds
// it and the window keeps it, with its current cell, box and modified mark.
TEST_F(ReportCollection, UnsavedEditsOfTheShownPageAreReportedAndKept) {
    WorkedExampleProject();  // ends on page 10 with its cost typed in
    Page(3);
    AddRows(2);
    Cost(3, 2, "1234,5");
    Cost(1, 3, "7");
    form.unforeseenCheck.SetChecked(true);
    form.UnforeseenChanged();
    form.unforeseenPercentField.SetText("10");
    Select(2);
    const Shown before = Now();
    ASSERT_EQ(before.costs, (std::vector<std::string>{"3000", "1234,5", "7"}));

    const ReportPicture p = Collect();
    EXPECT_EQ(Now(), before);
    const ReportPage& page = p.Pages[3];
    ASSERT_EQ(page.Rows.size(), 3u);
    EXPECT_EQ(page.Rows[1][3], "1234,5");
    EXPECT_EQ(page.Rows[2][1], "7");
    EXPECT_TRUE(page.UnforeseenEnabled);
    EXPECT_EQ(page.Totals, before.totals);
    EXPECT_EQ(p.Pages[10].Rows[0][3], "10");

    // The edits stay when the user moves on and comes back.
    Page(4);
    Page(3);
    EXPECT_EQ(Column(form.SG, 3), before.costs);
    EXPECT_EQ(Collect().Pages[3].Rows, page.Rows);
}

// The printed report's collection keeps each page's rows printed and packed,
// not as cells, and the document from it is the one from the whole picture:
// the shown page's unsaved edits, a row left out (nothing from its price on),
// per-unit prices and quantities, on pages of every kind.
TEST_F(ReportCollection, ThePrintedCollectionGivesTheSameDocumentWithoutThePagesCells) {
    WorkedExampleProject();
    Page(3);
    AddRows(3);
    Cost(1, 2, "0,3333");
    Cost(2, 2, "1234,5");
    Page(9);
    Cost(3, 1, "12,5");
    AddRows(1);
    Cost(3, 2, "7");

    const ReportPicture whole = Collect();
    const ReportPicture printed = CollectPrintedReport(form, chooser, diagram, costs, product, "project.biz", 3);
    ASSERT_EQ(printed.Pages.size(), whole.Pages.size());
    for (const ReportPage& page : printed.Pages) {
        EXPECT_TRUE(page.Rows.empty());
        ASSERT_NE(page.Printed, nullptr);
    }
    EXPECT_EQ(printed.Pages[3].Printed->size(), 2u);  // the empty third row left out

    ReportDocumentInfo info;
    info.PrintDate = "04.01.2027";
    const auto flat = [&](const ReportPicture& p) {
        std::vector<std::vector<std::string>> lines;
        std::vector<std::string> scratch;
        for (const ReportBlock& b : BuildReportDocument(p, info).Blocks) {
            lines.push_back({std::to_string(b.Type), b.Text, b.Value});
            lines.push_back(b.Header);
            for (std::size_t r = 0; r < TableRowCount(b); ++r) lines.push_back(TableRow(b, r, scratch));
        }
        return lines;
    };
    const auto expected = flat(whole);
    EXPECT_EQ(flat(printed), expected);
    const auto cost = std::find(expected.begin(), expected.end(),
                                std::vector<std::string>{"2", "0,3333", "1\u00a0234,5", "411,46", "", ""});
    EXPECT_NE(cost, expected.end());

}

}  // namespace
}  // namespace kalmeto::test

namespace kalmeto {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every writer puts each text in as its format needs: JSON escaped and made
// valid UTF-8, CSV quoted where it holds a separator, quote or line break,
// the terminal's text without control characters and aligned by characters.
TEST(ReportWriters, TextsOfEveryKindInEveryFormat) {
    struct Case {
        const char* raw;
        const char* json;   // the quoted JSON string
        const char* csv;    // the field
        const char* shown;  // in the text report
        std::size_t width;  // characters of shown
    };
    const Case cases[] = {
        {"12,5", "\"12,5\"", "\"12,5\"", "12,5", 4},
        {"Субкатегория", "\"Субкатегория\"", "Субкатегория", "Субкатегория", 12},
        {"€5 😀", "\"€5 😀\"", "€5 😀", "€5 😀", 4},
        {"say \"hi\"", "\"say \\\"hi\\\"\"", "\"say \"\"hi\"\"\"", "say \"hi\"", 8},
        {"a\\b\tc", "\"a\\\\b\\tc\"", "a\\b\tc", "a\\b\xEF\xBF\xBD" "c", 5},
        {"\x1B[2", "\"\\u001b[2\"", "\x1B[2", "\xEF\xBF\xBD[2", 3},
        {"x;y\r\n", "\"x;y\\r\\n\"", "\"x;y\r\n\"", "x;y\xEF\xBF\xBD\xEF\xBF\xBD", 5},
        // NEL (U+0085) is a C1 control, the no-break space (U+00A0) is not; DEL too is one.
        {"\xC2\x85x\xC2\xA0", "\"\xC2\x85x\xC2\xA0\"", "\xC2\x85x\xC2\xA0", "\xEF\xBF\xBDx\xC2\xA0", 3},
        {"ж€\x7F", "\"ж€\x7F\"", "ж€\x7F", "ж€\xEF\xBF\xBD", 3},
        // Broken UTF-8: a stray byte, a cut character, an overlong form.
        {"\xFF", "\"\xEF\xBF\xBD\"", "\xEF\xBF\xBD", "\xEF\xBF\xBD", 1},
        {"ab\xD0", "\"ab\xEF\xBF\xBD\"", "ab\xEF\xBF\xBD", "ab\xEF\xBF\xBD", 3},
        {"\xE0\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},
        {"q\"\xD0;", "\"q\\\"\xEF\xBF\xBD;\"", "\"q\"\"\xEF\xBF\xBD;\"", "q\"\xEF\xBF\xBD;", 4},
    };
    for (const Case& c : cases) {
        ReportPicture p;
        p.StatusLine = {"", ""};
        p.Calendar = {{c.raw, "7"}, {"ab", "7"}};
        ReportPage page;
        page.Tab = "Вклады";
        page.Rows = {{"1", "", "", "", c.raw, ""}};
        page.Totals = {"", "", ""};
        p.Pages.push_back(page);

        const std::string json = ReportJson(p);
        EXPECT_TRUE(Has(json, std::string("[") + c.json + ", \"7\"],\n    [\"ab\", \"7\"]")) << c.raw << "\n" << json;
        EXPECT_TRUE(Has(json, std::string("[\"1\", \"\", \"\", \"\", ") + c.json + ", \"\"]")) << c.raw;

        const std::string csv = ReportCsv(p);
        EXPECT_TRUE(Has(csv, std::string("\r\n") + c.csv + ",7\r\nab,7\r\n")) << c.raw << "\n" << csv;
        EXPECT_TRUE(Has(csv, std::string("\r\n1,,,,") + c.csv + ",\r\n")) << c.raw;

        // The first column as wide as its widest text, the figures to the right.
        const std::size_t widest = std::max<std::size_t>(c.width, 2);
        const std::string text = ReportText(p);
        const std::string lines = "\n  " + std::string(c.shown) + std::string(widest - c.width, ' ') + "  7\n  ab" +
                                  std::string(widest - 2, ' ') + "  7\n";
        EXPECT_TRUE(Has(text, lines)) << c.raw << "\n" << text;
        for (const unsigned char b : text) EXPECT_TRUE(b >= 0x20 || b == '\n') << c.raw;
    }
}

// The printed report's plan section: the settings, the flows by years (the
// months of a year added up), the indicators.
TEST(ReportDocumentPlan, ThePlanIsPrintedByYears) {
    SetDecimalSeparator(",");
    EconomicInputs in;
    in.DaysPerPeriod = {365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250, 365.0L / 250 / 8};
    in.Batch = ReadMoney("1200");
    in.BatchPeriod = 0;
    in.Price = ReadMoney("10");
    in.PageTotal[0] = 6000;
    in.PageTotal[1] = 4;
    in.PageTotal[2] = 2400;
    PlanSettings settings = WithHorizon(PlanSettings(), 2);
    settings.Step = PlanStep::Month;
    ReportPicture p;
    p.PlanSettingsApplied = settings;
    p.PlanFirstYear = 2024;
    p.Plan = Plan(in, settings);
    ASSERT_TRUE(p.Plan.Available());
    const ReportDocument doc = BuildReportDocument(p, {});
    std::size_t at = 0;
    while (at < doc.Blocks.size() && doc.Blocks[at].Text != "План денежных потоков") ++at;
    ASSERT_LT(at, doc.Blocks.size());
    const ReportBlock* years = nullptr;
    const ReportBlock* indicators = nullptr;
    for (std::size_t i = at; i + 1 < doc.Blocks.size(); ++i) {
        if (doc.Blocks[i].Text == "Денежный поток по годам") years = &doc.Blocks[i + 1];
        if (doc.Blocks[i].Text == "Показатели") indicators = &doc.Blocks[i + 1];
    }
    ASSERT_TRUE(years && indicators);
    // 400 a month: 4800 in 2024 less the investments of 6000 at the start,
    // printed as the rest of the report prints money.
    ASSERT_EQ(years->Rows.size(), 3u);
    EXPECT_EQ(years->Rows[0][0], "начало");
    EXPECT_EQ(years->Rows[0][6], "-6\u00a0000,00");
    EXPECT_EQ(years->Rows[1][0], "2024");
    EXPECT_EQ(years->Rows[1][6], "4\u00a0800,00");
    EXPECT_EQ(years->Rows[2][7], "3\u00a0600,00");
    EXPECT_EQ(indicators->Rows[0], (std::vector<std::string>{"ЧД — чистый доход", "3\u00a0600,00"}));
    EXPECT_EQ(indicators->Rows[1][1], PrintedMoney(PlanFigureText(p.Plan.Npv)));
}

}  // namespace
}  // namespace kalmeto
