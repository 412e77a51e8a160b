// Figures in digit groups: what the windows show, never what the cells hold,
// the reports or the files; and the profit table kept whole by its fitting.
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "TempFolder.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "base/ProgramPaths.h"
#include "components/MathSG.h"
#include "project/Headless.h"

namespace kalmeto {
namespace {

// The windows' switch for the length of a test.
class DigitGroupsOn {
public:
    // The previous setting is kept, not assumed to be off, so guards can nest and each hands back
    // what it found.
    explicit DigitGroupsOn(bool on = true) : before_(ShowDigitGroups()) { SetShowDigitGroups(on); }
    // Restoring in the destructor covers an early return from a failed ASSERT too; the switch is
    // shared by the whole process, and later tests would otherwise inherit it.
    ~DigitGroupsOn() { SetShowDigitGroups(before_); }

private:
    bool before_;
};

// Groups are counted from the right of the whole part, so 17220154 splits as 2 + 3 + 3 digits.
// Comma and point are both accepted whatever separator is set, and digits after it are never
// grouped.
TEST(DigitGroups, GroupsTheWholeDigitsOfAPlainNumberOnly) {
    const struct { const char* in; const char* out; } cases[] = {
        {"17220154,7661", "17 220 154,7661"},
        {"17220154.7661", "17 220 154.7661"},
        {"-17220154,7661", "-17 220 154,7661"},
        {"-1234.5", "-1 234.5"},
        {"1000", "1 000"},
        {"100000", "100 000"},
        {"1000000", "1 000 000"},
        {"999", "999"},
        {"-999,9999", "-999,9999"},
        {"0,12345678", "0,12345678"},
        {",5", ",5"},
        {"922337203685477,5807", "922 337 203 685 477,5807"},
        // Not a plain number: as it is.
        {"", ""},
        {"1 500 000", "1 500 000"},
        {"4.3659%", "4.3659%"},
        {"1,5E20", "1,5E20"},
        {"нет прибыли", "нет прибыли"},
        {"12345руб.", "12345руб."},
        {"--1234", "--1234"},
        {"1234,", "1234,"},
    };
    for (const auto& c : cases) EXPECT_EQ(GroupDigits(c.in), c.out) << c.in;
}

// The kind decides as well as the switch: 2024 has four digits and would become "2 024" if Whole
// or Byte were treated like Money.
TEST(DigitGroups, ShownOnlyWhileTheWindowsShowThemAndNotForWholeNumbers) {
    {
        // The inner scope ends this guard before the next one starts, so the two settings do not
        // overlap.
        DigitGroupsOn off(false);
        EXPECT_EQ(ShownNumber("17220154,7661", TNumberKind::Money), "17220154,7661");
    }
    DigitGroupsOn on;
    EXPECT_EQ(ShownNumber("17220154,7661", TNumberKind::Money), "17 220 154,7661");
    EXPECT_EQ(ShownNumber("-1234567,8901", TNumberKind::Real), "-1 234 567,8901");
    // Given directly, None still groups; a grid whose CellNumberKind answers None leaves the text
    // alone, as the grid test below shows.
    EXPECT_EQ(ShownNumber("12000", TNumberKind::None), "12 000");
    EXPECT_EQ(ShownNumber("2024", TNumberKind::Whole), "2024");  // a year
    EXPECT_EQ(ShownNumber("2024", TNumberKind::Byte), "2024");
}

// Row 0 and column 0 are the fixed ones here, and their figures stay ungrouped even with the
// switch on.
TEST(DigitGroups, AGridShowsItsFiguresGroupedAndKeepsItsTexts) {
    TMathSG grid("SG");
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.SetCells(0, 1, "12345");      // fixed column
    grid.SetCells(1, 0, "2024");       // fixed row
    grid.SetCells(1, 1, "-1180000");
    grid.SetCells(2, 1, "1234,5678");
    grid.SetCells(1, 2, "руб.");
    {
        DigitGroupsOn off(false);
        EXPECT_EQ(grid.ShownText(1, 1), "-1180000");
        EXPECT_EQ(grid.ShownText(2, 1), "1234,5678");
    }
    DigitGroupsOn on;
    EXPECT_EQ(grid.ShownText(0, 1), "12345");
    EXPECT_EQ(grid.ShownText(1, 0), "2024");
    EXPECT_EQ(grid.ShownText(1, 1), "-1 180 000");
    EXPECT_EQ(grid.ShownText(2, 1), "1 234,5678");
    EXPECT_EQ(grid.ShownText(1, 2), "руб.");
    // Grouping happens on the way to the screen; the stored text must stay free of spaces.
    EXPECT_EQ(grid.Cells(1, 1), "-1180000");
    // Where the grid names its cells' kinds: text cells and whole numbers stay as typed.
    grid.CellNumberKind = [](int col, int) { return col == 1 ? TNumberKind::Whole : TNumberKind::None; };
    EXPECT_EQ(grid.ShownText(1, 1), "-1180000");
    EXPECT_EQ(grid.ShownText(2, 1), "1234,5678");
    grid.CellNumberKind = [](int, int) { return TNumberKind::Money; };
    EXPECT_EQ(grid.ShownText(2, 1), "1 234,5678");
}

// The width follows the shown text, not the stored one: 7 characters at 6 pixels give 42, and the
// two added spaces make it 54. The set width of 10 is exceeded in both cases.
TEST(DigitGroups, AColumnIsAsWideAsItsFiguresAreShown) {
    TMathSG grid("SG");
    grid.SetColCount(2);
    grid.SetRowCount(3);
    grid.SetColWidths(1, 10);
    grid.TextWidth = [](const std::string& text) { return static_cast<int>(text.size()) * 6; };
    grid.SetCells(1, 1, "1234567");
    grid.SetCells(1, 2, "12");
    EXPECT_EQ(grid.ShownColWidth(1), 42);
    DigitGroupsOn on;
    // The switch was turned on after the cells were filled, so the grid is told to measure its
    // figures again.
    grid.RemeasureFigures();
    EXPECT_EQ(grid.ShownColWidth(1), 54);  // "1 234 567"
}

// What the reports and the files hold does not follow the windows.
TEST(DigitGroups, ReportsAndFilesKeepTheirFormat) {
    const std::string saved = DecimalSeparator();
    SetDecimalSeparator(",");
    test::TempFolder folder("digit-groups");
    const std::string demo = test::SourcePath("data/Demos/Demo1.biz");
    // Status 0 is required, so a command that ends with a warning status fails here as well.
    auto run = [&](const std::vector<std::string>& args) {
        std::ostringstream out, err;
        EXPECT_EQ(RunHeadlessCommand(args, out, err), 0) << err.str();
        return out.str();
    };
    // The tag gives each round its own converted file. The result holds three reports and then the
    // raw bytes of that file.
    auto outputs = [&](const std::string& tag) {
        std::vector<std::string> result;
        for (const char* format : {"text", "json", "csv"})
            result.push_back(run({"--report", demo, "--format", format}));
        const std::string converted = folder / (tag + ".biz");
        run({"--convert", demo, converted});
        std::string bytes;
        ReadWholeFile(converted, bytes);
        result.push_back(bytes);
        return result;
    };
    const std::vector<std::string> plain = outputs("plain");
    DigitGroupsOn on;
    const std::vector<std::string> grouped = outputs("grouped");
    EXPECT_EQ(grouped, plain);
    // The equality above would also hold for two empty results; this proves that the figure is
    // really in the report.
    EXPECT_NE(plain[0].find("17220154,7661"), std::string::npos);
    EXPECT_EQ(plain[0].find("17 220 154"), std::string::npos);
    SetDecimalSeparator(saved);
}

// Checks the fitting through sums: the shown widths plus one grid line per column must come to one
// pixel less than the client width.
class ProfitTableFit : public test::MainWindowModelTest {
protected:
    // Six pixels a character, as a stand-in for the view's measure.
    void Measure() {
        form.profitTable.TextWidth = [](const std::string& text) { return static_cast<int>(text.size()) * 6; };
    }
    // Takes nine texts, one for each column after the labels, and repeats each in rows 1 to 3, so
    // a column's widest figure is known.
    void Figures(const std::vector<std::string>& perColumn) {
        for (int c = 1; c <= 9; ++c)
            for (int r = 1; r <= 3; ++r) form.profitTable.SetCells(c, r, perColumn[static_cast<std::size_t>(c - 1)]);
    }
    // The client width is set first because the fitting divides it up.
    void Fit(int clientWidth) {
        form.profitTable.ClientWidth = clientWidth;
        form.FitProfitColumns();
    }
    int ShownTotal() const {
        int total = 0;
        for (int c = 0; c < 10; ++c) total += form.profitTable.ShownColWidth(c) + form.profitTable.GridLineWidth();
        return total;
    }
};

TEST_F(ProfitTableFit, NineEqualColumnsWhileTheFiguresFit) {
    Measure();
    Figures({"100%", "18006300", "1500525", "344382,7869", "49197,541", "72900", "36450", "4556,25", "48,6"});
    // The longest figure has 11 characters, 66 pixels, and fits into the 79 left of each 80 after
    // the grid line. The 5 spare pixels go to the label column.
    Fit(136 + 9 * 80 + 5);  // 80 a column, 5 over
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(form.profitTable.ColWidths(c), 79) << c;
    EXPECT_EQ(form.profitTable.ColWidths(0), 136 + 5 - 2);
    EXPECT_EQ(ShownTotal(), form.profitTable.ClientWidth - 1);
}

TEST_F(ProfitTableFit, WideFiguresTakeTheirRoomFromTheOthersAndTheTableStaysWhole) {
    Measure();
    // 13 and 12 characters in the year and the month (78 and 72 pixels), 6 elsewhere.
    Figures({"95,63%", "17220154,7661", "1435012,8972", "329347", "47049", "69717", "34858", "4357", "46"});
    const int client = 136 + 9 * 70;  // 69 a column would cut the first two
    Fit(client);
    // Label column 136 and its line, figures 78 + 72 + 7 * 67 = 619 and their 9 lines: 765 of the
    // 766 pixels.
    EXPECT_EQ(ShownTotal(), client - 1);  // every column shown, per unit included
    EXPECT_EQ(form.profitTable.ShownColWidth(2), 78);
    EXPECT_EQ(form.profitTable.ShownColWidth(3), 72);
    // The other seven share what is left, (630 - 9 - 78 - 72) / 7 = 67; the two pixels over go to the labels.
    for (int c : {1, 4, 5, 6, 7, 8, 9}) EXPECT_EQ(form.profitTable.ShownColWidth(c), 67) << c;
    EXPECT_EQ(form.profitTable.ColWidths(0), 136 + 2 - 2);
}

// Nine columns of 20 * 6 = 120 pixels far exceed the 450 available. Figures are not cut, and the
// labels keep 136 - 2 = 134 instead of shrinking, so the table may outgrow its client width.
TEST_F(ProfitTableFit, FiguresTooWideForTheTableKeepTheirWidthAndTheLabelsTheirs) {
    Measure();
    Figures(std::vector<std::string>(9, std::string(20, '1')));
    Fit(136 + 9 * 50);
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(form.profitTable.ShownColWidth(c), 120) << c;
    EXPECT_EQ(form.profitTable.ColWidths(0), 134);
}

}  // namespace
}  // namespace kalmeto
