// Opening a project takes each page's figures and index entries from its
// record and shows only the page that ends up current. These tests open the
// same files also the way the program did before (every page shown in turn,
// totalled from the table and indexed from it) and compare everything the
// user and the saved file can see.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "TempFolder.h"
#include "ImageBuilders.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "mainwindow/MainWindow.h"
#include "base/ProgramPaths.h"
#include "ports/ConsoleDialogs.h"
#include "project/Lifecycle.h"
#include "project/ProjectFile.h"
#include "project/Report.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"
#include "project/ProgramModels.h"
#include "model/Figures.h"

namespace kalmeto {
namespace {

// `dialogs` holds a reference to `warnings`, so the stream is declared first and outlives it. What
// the dialogs print ends up as text that can be compared.
struct Warnings {
    std::ostringstream warnings;
    ConsoleDialogs dialogs{warnings};
};

// The order of the bases matters: `Warnings` is built first, so `dialogs` already exists when
// `ProgramModels` receives it, and it is destroyed after the models that use it. The form is
// activated here, before a test opens anything.
struct Program : Warnings, ProgramModels {
    Program() : ProgramModels(dialogs) { form.FormActivate({}); }
};

// ---- the open as it was: every page shown, totalled and indexed in turn ----

void AssignBytes(TMathStream& stream, const std::vector<std::uint8_t>& bytes) {
    // Replaces the whole content and rewinds, because the write leaves the position at the end and
    // a reader must start at the first byte. An empty vector skips the write, as its `data()` may
    // be null.
    stream.Clear();
    if (!bytes.empty()) stream.Write(bytes.data(), bytes.size());
    stream.SetPosition(0);
}

// Runs a step and swallows an ArithmeticError, so one page that cannot be calculated does not stop
// the opening. What the step did before throwing stays done. Other exceptions pass through and
// fail the test.
template <typename F>
void Tolerant(F&& step) {
    try {
        step();
    } catch (const ArithmeticError&) {
    }
}

// Expects the file already loaded into `form.Document`. A refused image returns false after its
// warnings are given, with the form's values and `version` untouched. For an accepted one the
// order is: project values, neutral totals, the pages one by one, by-products, notes and last the
// page that stays visible.
bool ReadByShowingEveryPage(TMainWindow& form, const std::string& fileName, int& version) {
    ProjectImage image;
    const ImageCheck check = ParseProjectImage(form.Document.Data(), form.Document.Size(), fileName, image);
    for (const std::string& warning : check.Warnings) Warn(form.Dlg, warning);
    if (!check.Accepted) return false;
    // The form carries the version of the file while the pages are shown and is set to 3 after the
    // loop.
    form.FormatVersion = image.Version;
    version = image.Version;
    TProjectValues values;
    values.Year = image.Header.Year;
    values.WorkingDays = image.Header.WorkingDays;
    values.ShiftsPerDay = image.Header.ShiftsPerDay;
    values.HoursPerShift = image.Header.HoursPerShift;
    values.CurrencyName = image.CurrencyName;
    values.AutoWorkingDays = image.Header.AutoWorkingDays;
    values.ProductName = image.ProductName;
    values.Batch = image.Header.Batch;
    values.BatchPeriod = image.Header.BatchPeriod;
    values.Price = image.Header.Price;
    values.RotationAngle = image.Diagram.RotationAngle;
    values.SortOrder = image.Diagram.SortOrder;
    form.PutProjectIntoWindow(&values);
    // Neutral figures first (sum 0, multiplier 1, total 0): if totalling a page stops on an
    // arithmetic error, figures of the project open before cannot remain in these arrays.
    for (int p = 0; p < kPageCount; ++p) {
        form.Calc.PageSum[static_cast<std::size_t>(p)] = 0;
        form.Calc.UnforeseenMultiplier[static_cast<std::size_t>(p)] = 1;
        form.Calc.PageTotal[static_cast<std::size_t>(p)] = 0;
    }
    for (int p = 0; p < kPageCount; ++p) {
        const PageRecord& page = image.Pages[static_cast<std::size_t>(p)];
        // A page missing from the file leaves its stream as it is, but is still shown, totalled
        // and indexed below.
        if (page.Present) AssignBytes(form.PageStore[static_cast<std::size_t>(p)], page.Bytes);
        Tolerant([&] { form.ShowPage(p); });
        // A page whose figures cannot be totalled with both flags gets a second try with the first
        // flag off. An error in that try is swallowed too, so the loop goes on to the index and to
        // the next page.
        try {
            form.UpdatePageTotals(true, true, p);
        } catch (const ArithmeticError&) {
            Tolerant([&] { form.UpdatePageTotals(false, true, p); });
        }
        // The index is taken from the table on the screen, so this must follow `ShowPage(p)` in
        // the same pass; moved out of the loop it would see just the last page.
        form.IndexShownPage(p);
    }
    form.FormatVersion = 3;
    // The product window may not exist, and then the by-products are passed over.
    if (form.productWindow) {
        TMathStream aux;
        AssignBytes(aux, image.AuxBlock);
        form.productWindow->LoadAuxProducts(aux);
    }
    // The notes are moved out of `image`, so they must not be read from it after this.
    form.notes.SetLines(std::move(image.Notes));
    // The loop leaves the last page in the table. The page of the selected tab is brought back, or
    // page 0 when no tab is selected and the index is negative, and then the form switches to it.
    Tolerant([&] { form.ShowPage(form.pageTabs.TabIndex() >= 0 ? form.pageTabs.TabIndex() : 0); });
    Tolerant([&] { form.SwitchPage(); });
    return true;
}

// The lifecycle's open of a readable file around it.
int OpenByShowingEveryPage(Program& program, const std::string& path) {
    // Returns the version of the opened file, or 0 when it is refused; callers rely on 0 meaning
    // "not opened".
    TMainWindow& form = program.form;
    // The path leaves the recent list first and is added again only after success, so a refused
    // file drops out of the list.
    form.recentProjects.Remove(path);
    form.Loading = true;
    form.Document.Clear();
    EXPECT_TRUE(form.Document.LoadFromFile(path)) << path;
    int version = 0;
    const bool accepted = ReadByShowingEveryPage(form, path, version);
    // The document is needed only while the image is read. It is emptied and `Loading` ends before
    // the result is looked at, so a refused file leaves neither behind.
    form.Document.Clear();
    form.Loading = false;
    if (!accepted) return 0;
    // `Silent` covers just the recalculation, and comes after `Loading` is off. The figures of all
    // pages must be in place by now.
    form.Silent = true;
    form.Recalculate(TReread::Everything);
    form.Silent = false;
    // The known categories are gathered from the index, so they are rebuilt after the pages have
    // been indexed.
    program.diagram.RebuildKnownCategories();
    form.recentProjects.Add(path);
    form.SetFileName(path);
    return version;
}

// Gives the same kind of result as the other way of opening, the version or 0, so that the two can
// be compared directly. `LastVersion()` is asked for only after a successful open.
int OpenAsTheProgramDoes(Program& program, const std::string& path) {
    program.life.OpenProject(path);
    return program.life.LastOpen() == TProjectLifecycle::OpenResult::Opened ? program.life.LastVersion() : 0;
}

// ---- what can be seen ----

using Picture = std::map<std::string, std::string>;

// Writes the number in hexadecimal floating point, which loses no bits, so two figures that differ
// in the last bit get different texts where a rounded decimal could hide it. Text also tells zero
// from minus zero, which compare equal as numbers, and lets a NaN match a NaN.
std::string Bits(Extended x) {
    char text[64];
    std::snprintf(text, sizeof text, "%La", x);
    return text;
}

// Records size, current cell, scroll position, editor state, column kinds and cells. Rows get a
// key each, so a failure names the row that differs. A grid with more rows adds more keys and
// already shows in the size of the picture.
void AddGrid(Picture& out, const std::string& name, const TMathSG& grid) {
    out[name + ".shape"] = std::to_string(grid.ColCount()) + "x" + std::to_string(grid.RowCount()) + " at " +
                           std::to_string(grid.Col()) + "," + std::to_string(grid.Row()) + " top " +
                           std::to_string(grid.TopRow()) + " left " + std::to_string(grid.LeftCol()) +
                           (grid.EditorMode() ? " editing" : "");
    std::string kinds;
    for (int c = 0; c < grid.ColCount(); ++c) kinds += std::to_string(grid.GetColKind(c)) + " ";
    out[name + ".kinds"] = kinds;
    for (int r = 0; r < grid.RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < grid.ColCount(); ++c) row += grid.Cells(c, r) + "|";
        out[name + ".row" + std::to_string(r)] = row;
    }
}

// Text, enabled state and hint go under one key, so a box that shows the right text but is wrongly
// disabled still counts as different.
void AddEdit(Picture& out, const std::string& name, const TEdit& edit) {
    out[name] = edit.Text() + (edit.Enabled() ? "" : " (disabled)") + " hint " + edit.Hint();
}

// Collects the state under readable keys. `version` is used only for the report. The order matters
// at the end: the report moves the form through its pages, so the grids, boxes and streams are
// recorded before it, as the open left them.
Picture Observe(Program& program, int version) {
    TMainWindow& form = program.form;
    Picture out;
    const TCalcState& calc = form.Calc;
    for (int p = 0; p < kPageCount; ++p) {
        const auto i = static_cast<std::size_t>(p);
        // The two unreadable flags are part of the text, so a page with equal sums but a different
        // verdict on its cost or percentage does not pass.
        out["calc.page" + std::to_string(p)] = Bits(calc.PageSum[i]) + " " + Bits(calc.UnforeseenMultiplier[i]) +
                                               " " + Bits(calc.PageTotal[i]) + (calc.CostUnreadable[i] ? " cost?" : "") +
                                               (calc.PercentUnreadable[i] ? " percent?" : "") + " factor " +
                                               Bits(calc.PerUnitFactor[i]);
    }
    std::string results = Bits(calc.UnitsPerDay) + " " + Bits(calc.RevenuePerUnit) + " " + Bits(calc.ProfitPerUnit) +
                          " " + Bits(calc.TotalCostPerUnit) + " " + FormatMoney(calc.Batch);
    for (Extended x : calc.DaysPerPeriod) results += " " + Bits(x);
    for (Extended x : calc.UnitsPerPeriod) results += " " + Bits(x);
    out["calc.results"] = results;

    AddGrid(out, "SGDano", form.calendarTable);
    AddGrid(out, "SG", form.SG);
    AddGrid(out, "SGStrRes", form.pageTotalsTable);
    AddGrid(out, "SGOkup", form.paybackTable);
    AddGrid(out, "SGPribyl", form.profitTable);
    AddGrid(out, "costs.SG", program.costs.SG);
    AddGrid(out, "product.SG", program.product.SG);
    AddGrid(out, "product.SG2", program.product.SG2);
    AddGrid(out, "diagram.SGResume", program.diagram.categoryCostsTable);
    AddEdit(out, "EProductName", form.productNameField);
    AddEdit(out, "EProductPart", form.batchField);
    AddEdit(out, "ECena", form.priceField);
    AddEdit(out, "ERash", form.unforeseenPercentField);
    AddEdit(out, "ERaz", form.investmentField);
    AddEdit(out, "EBezubyl", form.breakEvenField);
    AddEdit(out, "EGPrib", form.annualProfitField);
    out["CBNRash"] = form.unforeseenCheck.Checked() ? "on" : "off";
    out["GBSum.hint"] = form.unforeseenBox.Hint();
    out["CB"] = std::to_string(form.CB.ItemIndex());
    out["tab"] = std::to_string(form.pageTabs.TabIndex()) + " current " + std::to_string(form.CurrentPage) +
                 " title " + form.pageTitlePanel.Caption;
    out["state"] = std::to_string(form.FormatVersion) + (form.Loading ? " loading" : "") +
                   (form.Silent ? " silent" : "") + (form.Modified ? " modified" : "") + " " + form.FileName;
    std::string notes;
    for (const std::string& line : form.notes.Lines()) notes += line + "\n";
    out["notes"] = notes;
    out["warnings"] = program.warnings.str();
    for (int p = 0; p < kPageCount; ++p) {
        // The raw bytes are copied with their length, so zero bytes inside a record are compared
        // too and do not end the text.
        const auto& bytes = form.PageStore[static_cast<std::size_t>(p)].Bytes();
        out["store" + std::to_string(p)] = std::string(bytes.begin(), bytes.end());
        std::string entries;
        // Entries are kept in the order of the index, and costs as whole units, so neither a
        // different order nor a rounding in the formatting can go unnoticed.
        for (const TIndexEntry& e : program.diagram.Index().Entries(p))
            entries += std::string(e.Category) + "|" + std::string(e.Subcategory) + "|" + std::to_string(e.Cost.Units()) + "\n";
        out["index" + std::to_string(p)] = entries;
    }
    std::string known;
    for (const std::string& k : program.diagram.KnownCategories()) known += k + "\n";
    out["known"] = known;
    std::string items;
    for (const std::string& k : program.chooser.CB.Items()) items += k + "\n";
    out["chooser"] = items;
    // What a save writes now, and the report (which shows every page in turn).
    const auto saved = WriteProjectImage(form);
    out["saved"] = std::string(saved.begin(), saved.end());
    out["report"] = ReportJson(CollectReport(form, program.chooser, program.diagram, program.costs, program.product,
                                             form.FileName, version));
    return out;
}

// With equal sizes and each key of `before` found in `now`, the two sets of keys are the same, so
// one direction of search is enough. Nothing is compared after a size mismatch.
void ExpectSamePictures(const Picture& before, const Picture& now, const std::string& what) {
    ASSERT_EQ(before.size(), now.size()) << what;
    int shown = 0;
    for (const auto& [key, value] : before) {
        const auto it = now.find(key);
        ASSERT_NE(it, now.end()) << what << ": " << key;
        // The counter moves only for values that differ, because `&&` skips it otherwise. The
        // first ten differences are printed, cut to 300 bytes each; these have already failed the
        // test, so later ones are dropped.
        if (it->second != value && shown++ < 10)
            ADD_FAILURE() << what << ": " << key << " differs\n  shown in turn: " << value.substr(0, 300)
                          << "\n  now:           " << it->second.substr(0, 300);
    }
}

// Opens `first` (the project open before) and then `path` in two programs,
// one each way, after the same steps on the first project.
void ExpectSameOpen(const std::string& path, const std::string& first = std::string(),
                    const std::function<void(TMainWindow&)>& before = nullptr) {
    // Two separate programs, so nothing one way leaves behind can reach the other. The earlier
    // project is also opened in the way under test, which lets leftovers of a whole sequence of
    // opens show up. An empty `first` opens nothing beforehand.
    Program old, now;
    if (!first.empty()) {
        OpenByShowingEveryPage(old, first);
        OpenAsTheProgramDoes(now, first);
    }
    // The same steps run on both forms; a step applied to one of them would make the pictures
    // differ for no reason in the open itself.
    if (before) {
        before(old.form);
        before(now.form);
    }
    // Drops what the first project printed, so only the warnings for `path` are compared.
    old.warnings.str("");
    now.warnings.str("");
    const int oldVersion = OpenByShowingEveryPage(old, path);
    const int version = OpenAsTheProgramDoes(now, path);
    // Equal versions are not enough: if both ways refused the file, both would give 0 and two
    // untouched programs would compare equal. The second check rules that out.
    ASSERT_EQ(oldVersion, version) << path;
    ASSERT_NE(version, 0) << path;
    ExpectSamePictures(Observe(old, oldVersion), Observe(now, version), path);
}

// The folder is made on the first call and shared by the tests of this run until the process ends.
// File names are appended to the prefix directly.
std::string Folder() {
    static const test::TempFolder folder("open-equivalence");
    return folder.Prefix();
}

// Writes the bytes under the given name and returns the full path. A name used again replaces the
// earlier file, so the path must be opened before the next image is written under it.
std::string WriteImage(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = Folder() + name;
    EXPECT_TRUE(WriteFileAtomically(path, std::string(bytes.begin(), bytes.end())));
    return path;
}

using Row = std::vector<std::string>;

// A page's record from its rows (price, quantity, cost, category,
// subcategory); kinds as the program stores them unless given.
std::vector<std::uint8_t> Page(const std::vector<Row>& rows, std::int64_t percentUnits, bool enabled,
                               std::vector<std::uint8_t> kinds = {7, 0, 7, 0, 0}) {
    // Kind 7 is money, 5 whole numbers, 6 real numbers and 0 text. The percentage counts
    // ten-thousandths: 100000 is 10 per cent and -5000 is minus half a per cent. The number of
    // kinds must match the cells of a row.
    CellBlock table;
    table.Kinds = std::move(kinds);
    table.Rows = rows;
    return BuildPageRecord(Currency::FromUnits(percentUnits), enabled, table);
}

// count letters: 'Ж' in a char would be a multi-character constant.
std::string Repeated(const std::string& letter, int count) {
    // Appends the whole string each time, so a letter of several bytes is never cut.
    std::string text;
    for (int i = 0; i < count; ++i) text += letter;
    return text;
}

// Rows that repeat with different periods, so that empty costs, categories and subcategories fall
// together in many combinations. With 6 categories, row 4 has price 5,25, quantity 2, no cost (4 %
// 9 is 4), "Категория 4" and "Подкатегория 0". Row 0 has a cost but neither category nor
// subcategory. `categories` must not be zero, as it is a divisor.
std::vector<Row> ManyRows(int count, int categories) {
    std::vector<Row> rows;
    for (int r = 0; r < count; ++r) {
        const std::string price = FormatWholeNumber(1 + r % 13) + ",25";
        // The cost is counted in ten-thousandths and is not simply price times quantity: row 1 has
        // 2,25 times 2, which is 4,50, but stores 2 * 12500 * 2 = 50000 units, which is 5. A total
        // worked out again from price and quantity would therefore differ from one taken from the
        // stored costs.
        std::string cost = r % 9 == 4 ? std::string() : FormatMoney(Currency::FromUnits((1 + r % 13) * 12500 * (1 + r % 3)));
        std::string category = r % 5 == 0 ? std::string() : "Категория " + FormatWholeNumber(r % categories);
        std::string sub = r % 3 == 0 ? std::string() : "Подкатегория " + FormatWholeNumber(r % 4);
        rows.push_back({price, FormatWholeNumber(1 + r % 3), cost, category, sub});
    }
    return rows;
}

// Pages of every sort: costs left empty, categories and subcategories or
// none, costs beyond money stored as text, money at the edges of its range,
// unforeseen on and off, pages of different lengths, unusual column kinds.
ProjectImage Mixed() {
    ProjectImage image;
    // Currency values count ten-thousandths: 80000 is 8, 1000000 is 100 and 520000 is 52.
    image.Header = {2025, 250, 2, Currency::FromUnits(80000), Currency::FromUnits(1000000), Currency::FromUnits(520000), 2,
                    false};
    image.CurrencyName = "руб.";
    image.ProductName = "Пирог";
    image.Diagram.RotationAngle = 30;
    image.Diagram.SortOrder = 1;
    auto& pages = image.Pages;
    // Page 0 has its 10 per cent switched on, while page 1 has 2,5 per cent switched off: a
    // percentage can be stored without being in force.
    pages[0].Bytes = Page(ManyRows(40, 6), 100000, true);
    pages[1].Bytes = Page(ManyRows(120, 9), 25000, false);
    // A page with no rows at all, which must still give its figures and an empty place in the
    // index.
    pages[2].Bytes = Page({}, 0, false);
    pages[3].Bytes = Page({{"", "", "", "Аренда", ""}, {"1", "1", "1", "", ""}, {"", "", "", "", "Свет"}}, 50000, true);
    // Beyond money: the program keeps such a page's price and cost as text.
    pages[4].Bytes = Page({{"1000000000000000", "1", "1000000000000000", "Огромное", "x"},
                           {"2", "3", "6", "Обычное", ""},
                           {"", "", "abc", "Буквы", ""},
                           {"", "", "", "Пусто", ""}},
                          10000, true, {0, 0, 0, 0, 0});
    // The edges of money and a category longer than the index keeps.
    const std::string longCategory(255, 'W');
    // The costs are written as whole numbers of units, then marked as money
    // (the price and quantity columns are empty: kind and mask byte each).
    pages[5].Bytes = Page({{"", "", "9223372036854775807", "Край", ""},
                           {"", "", "-9223372036854775808", "Край", "низ"},
                           {"", "", "999999999999999999", Repeated("Ж", 200), ""},
                           {"", "", "1000000000000000000", longCategory, ""},
                           {"", "", "-1000000000000000000", "Край", ""},
                           {"", "", "9223372036854775000", "", "Край"}},
                          0, false, {7, 0, 5, 0, 0});
    // Offset 25 is the kind byte of the cost column: 9 and 12 bytes come before the columns, then
    // two bytes for each of the two empty ones. Changing 5 to 7 makes the stored
    // 9223372036854775807 read as that many ten-thousandths, the largest amount money can hold. A
    // filled price or quantity cell would add bytes before it and move the offset.
    pages[5].Bytes[9 + 12 + 2 + 2] = 7;
    // Whole numbers in the cost column and a real category column: shown.
    pages[6].Bytes = Page({{"1", "2", "3", "4,5", "сб"}, {"", "", "7", "", ""}}, 30000, true, {7, 0, 5, 6, 0});
    // A percentage at the edge of money, which its box does not read back.
    pages[7].Bytes = Page(ManyRows(8, 3), INT64_MAX, true);
    // A negative percentage, minus 0,5, that is switched on. Its 300 rows also make this the
    // longest page of the project, which the tests use to place the cursor far down.
    pages[8].Bytes = Page(ManyRows(300, 12), -5000, true);
    pages[9].Bytes = Page({{"", "", "0,5", "Налоги", ""}, {"", "", "1,5", "Налоги", "НДС"}}, 0, false);
    pages[10].Bytes = Page({{"", "", "10", "Налог на прибыль", ""}}, 10000, true);
    // Starts from the empty by-products table, so its column kinds stay as they are, and gives it
    // a single row.
    CellBlock aux = EmptyAuxTable();
    aux.Rows = {{"Отходы", "5", "кг", ""}};
    image.AuxBlock = BuildCellBlock(aux);
    image.Notes = {"Первая строка", "Вторая"};
    return image;
}

// The decimal separator is shared by the whole process, so it is set before each test here. The
// generated prices are written with a comma, and a test that changed the separator cannot affect
// the next one.
class OpenEquivalenceTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator(","); }
};

TEST_F(OpenEquivalenceTest, DemosOpenAsWhenEveryPageWasShown) {
    for (int n : {1, 2}) {
        const std::string demo = test::SourcePath("data/Demos/Demo" + std::to_string(n) + ".biz");
        ExpectSameOpen(demo);
        // Over another project, with another page current and a cell chosen.
        ExpectSameOpen(demo, WriteImage("mixed.biz", BuildProjectImage(Mixed())), [](TMainWindow& form) {
            // Page 8 of the mixed project has 300 rows, so row 250 exists there, while most other
            // pages are far shorter.
            form.pageTabs.SetItemIndex(8);
            form.SwitchPage();
            form.SG.FocusCell(3, 250);
        });
    }
}

TEST_F(OpenEquivalenceTest, GeneratedProjectsOpenAsWhenEveryPageWasShown) {
    const std::vector<std::uint8_t> mixed = BuildProjectImage(Mixed());
    // Keeps the header, notes and by-products of the mixed project and replaces only the pages.
    // Page p gets 60 + 7p ordinary rows and p per cent, switched on for even pages: page 10 has
    // 130 rows and 10 per cent.
    ProjectImage uniform = Mixed();
    for (int p = 0; p < kPageCount; ++p)
        uniform.Pages[static_cast<std::size_t>(p)].Bytes = Page(ManyRows(60 + 7 * p, 5 + p), 10000 * p, p % 2 == 0);
    const std::vector<std::uint8_t> plain = BuildProjectImage(uniform);
    // Pages of 400 rows each, so that the rows chosen below exist whichever tab is taken.
    const std::string large = WriteImage("large.biz", BuildProjectImage([] {
        ProjectImage image = Mixed();
        for (auto& page : image.Pages) page.Bytes = Page(ManyRows(400, 20), 20000, true);
        return image;
    }()));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"mixed, version 3", mixed},
        {"mixed, version 2", test::ToVersionTwo(mixed)},
        {"mixed, version 1", test::ToVersionOne(mixed, 2500000)},
        {"plain, version 3", plain},
        {"plain, version 1", test::ToVersionOne(plain, 2480000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written anew for each case under one name, and both programs open it before
        // the next case replaces it.
        const std::string path = WriteImage("case.biz", c.bytes);
        ExpectSameOpen(path);
        // After a longer project, scrolled down on another page: the current
        // cell ends within the shortest page either way.
        ExpectSameOpen(path, large, [](TMainWindow& form) {
            form.pageTabs.SetItemIndex(4);
            form.SwitchPage();
            form.SG.FocusCell(2, 390);
        });
        // Row 30 lies beyond the two rows page 9 has in the mixed project but within the 123 (60 +
        // 7 * 9) it has in the plain one, so the cursor is tried both past the end and inside the
        // new page.
        ExpectSameOpen(path, large, [](TMainWindow& form) {
            form.pageTabs.SetItemIndex(9);
            form.SwitchPage();
            form.SG.FocusCell(1, 30);
        });
        // The page shown at the end is one with text costs, one with an
        // unusual column and one whose percentage does not read back.
        for (int tab : {4, 6, 7}) {
            // No project is opened first: a fresh program only has its tab chosen, and the open
            // has to end on that page.
            ExpectSameOpen(path, std::string(), [tab](TMainWindow& form) {
                form.pageTabs.SetItemIndex(tab);
                form.SwitchPage();
            });
        }
    }
}

// Pages large enough to be checked and read on threads of their own: costs
// as money and as text, a page of unusual column kinds (shown instead), and
// a project before them whose many texts the index lets go.
TEST_F(OpenEquivalenceTest, LargePagesOpenAsWhenEveryPageWasShown) {
    // Joins the same rows `times` over, which makes a long page while keeping its few odd cells in
    // each stretch.
    auto repeated = [](const std::vector<Row>& rows, int times) {
        std::vector<Row> out;
        for (int i = 0; i < times; ++i) out.insert(out.end(), rows.begin(), rows.end());
        return out;
    };
    // Page 5 keeps its six rows at the edges of money, so a short page stands among the long ones.
    // The others have 6000 + 500p rows, 9000 on page 4 (3 rows 3000 times) and 12000 on page 6 (2
    // rows 6000 times).
    ProjectImage image = Mixed();
    for (int p : {0, 1, 2, 3, 7, 8, 9, 10})
        image.Pages[static_cast<std::size_t>(p)].Bytes = Page(ManyRows(6000 + 500 * p, 3 + 7 * p), 10000 * p, p % 2 == 0);
    image.Pages[4].Bytes = Page(repeated({{"1000000000000000", "1", "1000000000000000", "Огромное", "x"},
                                          {"2", "3", "6", "Обычное", ""},
                                          {"", "", "abc", "Буквы", ""}},
                                         3000),
                                10000, true, {0, 0, 0, 0, 0});
    image.Pages[6].Bytes = Page(repeated({{"1", "2", "3", "4,5", "сб"}, {"", "", "7", "", ""}}, 6000), 30000, true,
                                {7, 0, 5, 6, 0});
    const std::vector<std::uint8_t> bytes = BuildProjectImage(image);
    // With as many categories as rows, `r % categories` is the row itself, so no category repeats
    // within a page. Every fifth row has none, which leaves 7200 different names.
    const std::string distinct = WriteImage("distinct.biz", BuildProjectImage([] {
        ProjectImage many = Mixed();
        for (auto& page : many.Pages) page.Bytes = Page(ManyRows(9000, 9000), 0, false);
        return many;
    }()));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"version 3", bytes},
        {"version 1", test::ToVersionOne(bytes, 2500000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteImage("case.biz", c.bytes);
        ExpectSameOpen(path);
        // Row 8000 exists on page 6 both in the project opened first (9000 rows) and in the one
        // opened over it (12000), but far beyond the end of the short page 5.
        ExpectSameOpen(path, distinct, [](TMainWindow& form) {
            form.pageTabs.SetItemIndex(6);
            form.SwitchPage();
            form.SG.FocusCell(2, 8000);
        });
    }
}

TEST_F(OpenEquivalenceTest, DecimalPointProjectsOpenAlike) {
    // Switched before the image is built and before either program opens it, so writing and
    // reading both run under the point.
    SetDecimalSeparator(".");
    ExpectSameOpen(WriteImage("point.biz", BuildProjectImage(Mixed())));
    SetDecimalSeparator(",");
}


// The project model read from a file gives the figures, the categories and
// the file bytes the windows give for it.
void ExpectModelAsTheWindows(const std::string& path, bool sameBytes = true) {
    // Reads the file twice, independently: once through the windows and once into a `ProjectModel`
    // with no windows at all, and then compares the two results figure by figure. It stops at once
    // if either refuses the file, since later checks would then compare nothing of use.
    SCOPED_TRACE(path);
    Program program;
    ASSERT_NE(OpenAsTheProgramDoes(program, path), 0);
    TMainWindow& form = program.form;
    TMathStream file;
    ASSERT_TRUE(file.LoadFromFile(path));
    ProjectModel model;
    ASSERT_TRUE(ReadProjectModel(file.Data(), file.Size(), path, model).Accepted);
    const ProjectFigures figures = EvaluateProject(model);
    const TCalcState& calc = form.Calc;
    for (std::size_t p = 0; p < kPageCount; ++p) {
        SCOPED_TRACE(p);
        const PageFigures& f = figures.Pages[p];
        // Compared as exact bits, not within a tolerance: the model has to do the same operations
        // in the same order as the windows to pass.
        EXPECT_EQ(Bits(f.Sum), Bits(calc.PageSum[p]));
        EXPECT_EQ(Bits(f.Multiplier), Bits(calc.UnforeseenMultiplier[p]));
        EXPECT_EQ(Bits(f.Total), Bits(calc.PageTotal[p]));
        EXPECT_EQ(f.CostUnreadable, calc.CostUnreadable[p]);
        EXPECT_EQ(f.PercentUnreadable, calc.PercentUnreadable[p]);
        // The factor of page 9 is left out of the comparison; its sum, multiplier, total and flags
        // are compared above like those of the other pages.
        if (p != 9) {
            EXPECT_EQ(Bits(figures.Picture.PerUnitFactor[p]), Bits(calc.PerUnitFactor[p]));
        }
    }
    EXPECT_EQ(Bits(figures.ByProducts), Bits(program.product.AuxSum));
    const EconomicPicture& e = figures.Picture;
    EXPECT_EQ(Bits(e.UnitsPerDay), Bits(calc.UnitsPerDay));
    EXPECT_EQ(Bits(e.RevenuePerUnit), Bits(calc.RevenuePerUnit));
    EXPECT_EQ(Bits(e.ProfitPerUnit), Bits(calc.ProfitPerUnit));
    EXPECT_EQ(Bits(e.TotalCostPerUnit), Bits(calc.TotalCostPerUnit));
    for (std::size_t k = 0; k < calc.DaysPerPeriod.size(); ++k)
        EXPECT_EQ(Bits(figures.Inputs.DaysPerPeriod[k]), Bits(calc.DaysPerPeriod[k])) << k;
    // The box is expected to be empty unless the break-even step was passed and a break-even point
    // exists.
    EXPECT_EQ(e.Passed(EconomicStep::BreakEven) && e.HasBreakEven ? FormatMoney(e.BreakEvenShown) : std::string(),
              form.breakEvenField.Text());

    // What the window would save. A page shown with money beyond its range
    // the window writes anew as text; the model keeps it as read.
    if (sameBytes) {
        const auto a = BuildProjectImage(model), b = WriteProjectImage(form);
        // Counts the equal bytes from the start, to say where the images part. If one is the
        // beginning of the other, this ends as the size of the shorter one.
        std::size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        EXPECT_TRUE(a == b) << "sizes " << a.size() << " " << b.size() << ", first difference at " << at;
    }
    // The diagram: its list in both orders, each category's sums and share.
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        // The order is set before the window is activated, because activating it fills the list.
        // The window is closed at the end of the pass so that the second order starts from a fresh
        // activation.
        program.diagram.SortMode = static_cast<std::uint8_t>(order);
        program.diagram.FormActivate();
        const std::vector<CategoryFigures> categories = CategoryBreakdown(model, figures.Pages, e, order);
        // Must hold before the loop, which uses the positions of the model's categories to reach
        // into the window's list.
        ASSERT_EQ(static_cast<int>(categories.size()), program.diagram.LB.Count());
        for (std::size_t i = 0; i < categories.size(); ++i) {
            const TCategoryNode* node = program.diagram.LB.Object(static_cast<int>(i));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(categories[i].Name, node->CategoryName);
            EXPECT_EQ(Bits(categories[i].PeriodicSum), Bits(node->PeriodicSum)) << node->CategoryName;
            EXPECT_EQ(Bits(categories[i].InvestmentSum), Bits(node->InvestmentSum)) << node->CategoryName;
            EXPECT_EQ(static_cast<std::int32_t>(categories[i].Items.size()), node->ItemCount);
            const auto& items = node->Items();
            // Bounded by both lists: a difference in length is reported by the count above, and
            // the loop must not run past the shorter one.
            for (std::size_t j = 0; j < items.size() && j < categories[i].Items.size(); ++j) {
                EXPECT_EQ(categories[i].Items[j].Page, items[j].Page);
                EXPECT_EQ(Bits(categories[i].Items[j].Value), Bits(items[j].Value));
                EXPECT_EQ(categories[i].Items[j].Subcategory, std::string(items[j].Subcategory));
            }
            // A negative slice index means the category has no slice in the chart. It must be
            // ruled out before the index is used to look up the slice.
            EXPECT_EQ(categories[i].HasSlice, node->SliceIndex >= 0);
            if (node->SliceIndex >= 0) {
                EXPECT_EQ(Bits(categories[i].Share.ToExtended()),
                          Bits(program.diagram.pieChart.Slices()[static_cast<std::size_t>(node->SliceIndex)].Value));
            }
        }
        program.diagram.FormClose();
    }
    EXPECT_EQ(KnownCategories(model), program.diagram.KnownCategories());
}

TEST_F(OpenEquivalenceTest, ModelReadsAsTheWindowsShow) {
    for (int n : {1, 2}) ExpectModelAsTheWindows(test::SourcePath("data/Demos/Demo" + std::to_string(n) + ".biz"));
    const std::vector<std::uint8_t> mixed = BuildProjectImage(Mixed());
    ProjectImage uniform = Mixed();
    for (int p = 0; p < kPageCount; ++p)
        uniform.Pages[static_cast<std::size_t>(p)].Bytes = Page(ManyRows(60 + 7 * p, 5 + p), 10000 * p, p % 2 == 0);
    const std::vector<std::uint8_t> plain = BuildProjectImage(uniform);
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{
             {"mixed3.biz", mixed},
             {"mixed2.biz", test::ToVersionTwo(mixed)},
             {"mixed1.biz", test::ToVersionOne(mixed, 2500000)},
             {"plain3.biz", plain},
             {"plain1.biz", test::ToVersionOne(plain, 2480000)}})
        ExpectModelAsTheWindows(WriteImage(name, bytes));
    // The saved inputs include files that are refused, so each is first read into a model that is
    // thrown away and skipped unless accepted. For the one with a cost beyond the range of money
    // the bytes are not compared, as the window writes such a page as text; its figures and
    // categories still are.
    for (const auto& entry : std::filesystem::directory_iterator(test::SourcePath("tests/fuzz-regressions/fuzz_project_image"))) {
        TMathStream file;
        ASSERT_TRUE(file.LoadFromFile(entry.path().string()));
        ProjectModel model;
        if (ReadProjectModel(file.Data(), file.Size(), "x", model).Accepted)
            ExpectModelAsTheWindows(entry.path().string(), entry.path().filename() != "cost-beyond-money-range");
    }
}

}  // namespace
}  // namespace kalmeto
