// The main window as a whole: start-up, the first project, a new project,
// the calendar, captions and the modified mark, toggles and menus.
#include <filesystem>
#include <map>
#include <fstream>
#include <stdexcept>

#include "TempFolder.h"
#include "MainWindowFixture.h"
#include "TestSupport.h"
#include "project/Lifecycle.h"

namespace kalmeto::test {
namespace {

using Cells = std::vector<std::string>;

// Keeps each test in charge of the start-up order. The windows exist as members, but nothing has
// been created or attached yet, so a test can set the year, fill command slots or change options
// first and then call Start() or its single steps.
class MainWindowStart : public MainWindowModelTest {
protected:
    void SetUp() override {}  // each test starts the program itself
};

// Checks the state after a start without arguments: fixed texts are in every grid, the calendar
// holds defaults, the windows are linked, and writing all this has not set Modified.
TEST_F(MainWindowStart, FirstActivationWritesFixedTextsAndStartsProject1) {
    // Must come before Start(), because CurrentYear reads this member while the first project is
    // being set up. 2024 has 366 days, so the result cannot be confused with the fixture's 2023.
    year = 2024;
    Start();
    EXPECT_EQ(form.Caption(), "Проект1 — Kalmeto");
    EXPECT_EQ(diagram.Caption(), "Проект1 — Диаграмма");
    EXPECT_FALSE(form.Modified);
    EXPECT_EQ(Column(form.calendarTable, 0), (Cells{"Год", "Рабочих дней", "Смен в рабочий день",
                                                    "Рабочих часов в смену", "Денежная единица"}));
    EXPECT_EQ(Column(form.calendarTable, 1), (Cells{"2024", "366", "1", "10", "Гривна"}));
    EXPECT_EQ(form.calendarStatus.PanelText(0), "суток — 366");
    // 366 / 7 = 52.285714..., shown with four decimals and with the comma the fixture sets as
    // decimal separator.
    EXPECT_EQ(form.calendarStatus.PanelText(1), "недель — 52,2857");
    EXPECT_EQ(form.calendarStatus.Hint(), "В 2024 году\r\nсуток — 366,\r\nнедель — 52,2857");
    EXPECT_EQ(form.productNameLabel.Caption(), "Название продукции:");
    EXPECT_EQ(form.batchField.Text(), "0");
    EXPECT_EQ(form.priceField.Text(), "0");
    EXPECT_EQ(form.CB.ItemText(), "в год");
    EXPECT_EQ(form.breakEvenPeriodLabel.Caption(), "в год");
    EXPECT_EQ(Row(form.SG, 0, 0, 5),
              (Cells{"№", "Цена", "Количество", "Стоимость", "Категория", "Субкатегория"}));
    EXPECT_EQ(Row(form.pageTotalsTable, 0, 0, 2), (Cells{"Затраты", "Непредвиденные", "Всего затрат"}));
    EXPECT_EQ(Row(form.profitTable, 0, 0, 9),
              (Cells{"Прибыль", "%", "за год", "за месяц", "за неделю", "за сутки", "за р. день",
                     "за смену", "за р. час", "ед. продукции"}));
    EXPECT_EQ(Column(form.profitTable, 0), (Cells{"Прибыль от продукции", "Затраты", "Чистая прибыль"}));
    EXPECT_EQ(Column(form.paybackTable, 0), (Cells{"лет", "месяцев", "дней"}));
    EXPECT_EQ(costs.SG.Cells(0, 1), "\"На единицу\"");
    EXPECT_EQ(costs.SG.Cells(0, 10), "\"Прибыль\"");
    EXPECT_EQ(Column(product.SG, 0), (Cells{"Количество", "Стоимость партии"}));
    // The unit in brackets is the currency name from the last calendar row, so it has to be in
    // place as soon as the first project is.
    EXPECT_EQ(product.SG.Cells(1, 2), "(Гривна)");
    // These compare addresses: the secondary windows must point at the main window's own buttons
    // and at the chooser's own list, not at equal copies.
    EXPECT_EQ(product.Toggle, &form.productToggle);
    EXPECT_EQ(costs.Toggle, &form.costsToggle);
    EXPECT_EQ(diagram.ChooserList, &chooser.CB);
    EXPECT_EQ(form.pageTitlePanel.Caption,
              "   Разовые вложения.    Единица измерения — денежная единица \"Гривна\"");
    // Every page holds one empty row, 20 % switched off.
    for (int p = 0; p < kPageCount; ++p) {
        // A multiplier of 1 adds nothing to the page's costs, which is how a switched-off
        // percentage has to act although 20 stays stored.
        EXPECT_EQ(form.Calc.UnforeseenMultiplier[p], 1) << p;
        TMathStream record = form.PageStore[p];
        // Reading goes on from the current position, so the record is rewound first. It begins
        // with the percentage, followed by the on/off flag, and must be read in that order.
        record.SetPosition(0);
        Currency percent;
        // Starts as true so that the false expected below can only have come from the record.
        bool enabled = true;
        ASSERT_TRUE(record.ReadMoney(percent) && record.ReadBool(enabled));
        // Currency counts in ten-thousandths: 200000 units are 20.
        EXPECT_EQ(percent.Units(), 200000) << p;
        EXPECT_FALSE(enabled) << p;
    }
    EXPECT_FALSE(form.MDemo1.Visible);
    EXPECT_FALSE(form.NDemoSep.Visible);
    EXPECT_FALSE(form.productToggle.Active());
}

// Two paths are passed but just the first is opened. As the stub names the project, no untitled
// one is started and UntitledNumber stays 0.
TEST_F(MainWindowStart, FirstProjectFollowsArgumentsAndAutoload) {
    std::vector<std::string> opened;
    form.Commands.OpenProject = [&](const std::string& path) {
        opened.push_back(path);
        form.SetFileName(path);  // as an open that succeeds
    };
    Start({"/tmp/a.biz", "/tmp/b.biz"});
    EXPECT_EQ(opened, (Cells{"/tmp/a.biz"}));
    EXPECT_EQ(form.UntitledNumber, 0);
    // A second activation changes nothing.
    form.FormActivate({"/tmp/c.biz"});
    // A window can be activated many times while the program runs; only the first activation may
    // pick a project, or later ones would replace the user's work.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(MainWindowStart, AutoloadWithAnEmptyListGivesANewProject) {
    // FAIL() returns from the enclosing function without a value, so it can stand only in a lambda
    // that returns void, as this one does.
    form.Commands.OpenProject = [](const std::string&) { FAIL() << "nothing to open"; };
    form.FormCreate(nullptr);
    // Start() leaves no room for this: the option has to be set after FormCreate and before
    // FormActivate, which decides about the first project.
    form.Options->autoload = 1;
    form.Attach(&chooser, &diagram, &costs, &product);
    form.FormActivate({});
    EXPECT_EQ(form.Caption(), "Проект1 — Kalmeto");
}

// A first project that cannot be opened still leaves a project in the window
// after its warning: Проект1 with the defaults, as a start without a file.
TEST_F(MainWindowStart, ARefusedFirstProjectGivesANewProject) {
    namespace fs = std::filesystem;
    const test::TempFolder dir("mainform");
    const std::string damaged = dir / "damaged.biz";
    {
        // The damaged file is the first 600 bytes of a real demo project, so it begins correctly
        // and then breaks off.
        std::ifstream demo(SourcePath("data/Demos/Demo1.biz"), std::ios::binary);
        std::string head(600, '\0');
        demo.read(head.data(), static_cast<std::streamsize>(head.size()));
        // Stops the test if the demo is absent or shorter; otherwise the zero bytes that fill the
        // buffer would be tested instead of a cut-off project.
        ASSERT_EQ(demo.gcount(), 600);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before any window tries to open it.
        std::ofstream(damaged, std::ios::binary) << head;
    }
    // The first two ways send the damaged file through the installed lifecycle, named by an
    // argument or by the recent list. The third replaces the open command with one that throws
    // halfway.
    enum class Way { Argument, Autoload, OpenBreaksOff };
    for (const Way way : {Way::Argument, Way::Autoload, Way::OpenBreaksOff}) {
        SCOPED_TRACE(static_cast<int>(way));
        // Each way gets its own dialogs and windows, since a window chooses its first project once
        // and the warnings must be counted from zero.
        FakeDialogs boxes;
        TCategoryChooser chooser2;
        TDiagramWindow diagram2;
        TCostSummaryWindow costs2;
        TProductWindow product2{&boxes};
        // Declared after the windows it is attached to and before the lifecycle that refers to it.
        // Destruction runs in reverse, so neither outlives what it uses.
        TMainWindow main{boxes};
        main.CurrentYear = [] { return 2023; };
        TProjectLifecycle life(main, boxes);
        life.Install();
        main.FormCreate(nullptr);
        diagram2.FormCreate(nullptr);
        costs2.FormCreate(nullptr);
        product2.FormCreate(nullptr);
        main.Attach(&chooser2, &diagram2, &costs2, &product2);
        std::vector<std::string> arguments;
        if (way == Way::Autoload) {
            main.Options->autoload = 1;
            main.recentProjects.Add(damaged);
        } else {
            arguments = {damaged};
        }
        if (way == Way::OpenBreaksOff) {
            // Set after life.Install(), so this stub is what the slot holds at activation. It
            // leaves Loading on and 77 in the batch field before throwing; the checks below expect
            // both to be undone.
            main.Commands.OpenProject = [&](const std::string&) {
                main.Loading = true;
                main.batchField.SetText("77");
                throw std::runtime_error("broken off");
            };
            // The exception still reaches the caller, yet the window must already hold a complete
            // new project by then.
            EXPECT_THROW(main.FormActivate(arguments), std::runtime_error);
        } else {
            main.FormActivate(arguments);
            EXPECT_EQ(boxes.Count(BoxKind::Warn), 1u);
        }
        EXPECT_EQ(main.Caption(), "Проект1 — Kalmeto");
        EXPECT_EQ(main.FileName, "");
        EXPECT_EQ(Column(main.calendarTable, 1), (Cells{"2023", "365", "1", "10", "Гривна"}));
        EXPECT_EQ(main.batchField.Text(), "0");
        EXPECT_EQ(main.priceField.Text(), "0");
        EXPECT_EQ(main.unforeseenPercentField.Text(), "20");
        EXPECT_FALSE(main.Loading);
        EXPECT_FALSE(main.Modified);
        // An ordinary edit must count as a change again. This shows that the window is usable
        // after the failure, not merely filled with defaults.
        Edit(main.SG, 3, 1, "5");
        EXPECT_TRUE(main.Modified);
        EXPECT_EQ(main.Caption(), "Проект1 — Kalmeto *");
    }
}

// Uses the fixture's SetUp, so each test begins with an unmodified Проект1 for 2023, with default
// values and one empty row on each page.
class MainWindowLevel : public MainWindowModelTest {};

// Menu item and tool button run the same command, and both ask first. The worked example leaves
// the project modified with page 10 selected, which the checks rely on.
TEST_F(MainWindowLevel, NewProjectNamesNextUntitledAndAsksFirst) {
    WorkedExampleProject();
    int asked = 0;
    // Answering false cancels the command: the project, its name and its mark stay.
    form.Commands.ConfirmSaveChanges = [&] { ++asked; return false; };
    form.MFNew.Click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(form.Caption(), "Проект1 — Kalmeto *");

    form.Commands.ConfirmSaveChanges = [&] { ++asked; return true; };
    form.ToolButton1.Click();
    EXPECT_EQ(asked, 2);
    // Проект2 and not Проект3: the refused attempt must not use up a number.
    EXPECT_EQ(form.Caption(), "Проект2 — Kalmeto");
    EXPECT_FALSE(form.Modified);
    // The selected tab stays; every page is empty again, the results too.
    EXPECT_EQ(form.CurrentPage, 10);
    EXPECT_EQ(form.pageTabs.TabIndex(), 10);
    EXPECT_EQ(Row(form.pageTotalsTable, 1, 0, 2), (Cells{"0", "0", "0"}));
    EXPECT_EQ(form.investmentField.Text(), "0");
    EXPECT_EQ(form.unforeseenPercentField.Text(), "20");
    EXPECT_FALSE(form.unforeseenCheck.Checked());
    EXPECT_EQ(form.annualProfitField.Text(), "нет прибыли");
    EXPECT_TRUE(diagram.KnownCategories().empty());
    Page(3);
    // Cells(5, "") is a vector of five empty strings, for columns 1 to 5; column 0 is left out.
    // The example put 3000 on this page, so stored pages must be cleared too, not just the visible
    // one.
    EXPECT_EQ(Row(form.SG, 1, 1, 5), Cells(5, ""));
    EXPECT_EQ(form.Calc.PageTotal[3], 0);
}

TEST_F(MainWindowLevel, ModifiedMarkFollowsTheFlag) {
    form.notes.Add("заметка");
    EXPECT_EQ(form.Caption(), "Проект1 — Kalmeto *");
    // Setting the flag a second time must not add a second asterisk.
    form.SetModified(true);
    EXPECT_EQ(form.Caption(), "Проект1 — Kalmeto *");
    form.SetModified(false);
    EXPECT_EQ(form.Caption(), "Проект1 — Kalmeto");
    form.SetFileName("/home/u/Work/a.b.biz");
    // The name loses its folder and only the last extension, so a.b.biz becomes a.b.
    EXPECT_EQ(form.ProjectName, "a.b");
    EXPECT_EQ(form.Caption(), "a.b — Kalmeto");
    form.SetModified(true);
    EXPECT_EQ(form.Caption(), "a.b — Kalmeto *");
    // A new name for a project still modified keeps the mark.
    form.SetFileName("/home/u/Plan.biz");
    EXPECT_EQ(form.Caption(), "Plan — Kalmeto *");
    form.SetModified(false);
    EXPECT_EQ(form.Caption(), "Plan — Kalmeto");
}

// Alt and a letter reach one thing in the main window: a letter that a menu
// and a button shared would only move the focus at the first press.
TEST_F(MainWindowLevel, EachAccessKeyOfTheWindowIsItsOwn) {
    std::vector<std::string> captions;
    for (const TMenuItem* top : form.MainMenu) captions.push_back(top->Caption);
    for (const THidePanel* panel : {&form.calendarPanel, &form.productPanel, &form.notesPanel, &form.resultsPanel, &form.profitPanel})
        captions.push_back(panel->ButtonCaption());
    for (const TAcBitBtn* button : {&form.productToggle, &form.costsToggle, &form.diagramToggle, &form.analysisToggle})
        captions.push_back(button->Caption);
    captions.push_back(form.takeBreakEvenButton.Caption);
    std::map<std::string, std::string> owners;
    for (const std::string& caption : captions) {
        const std::size_t amp = caption.find('&');
        // Has to stop the test here: without an "&" the position is npos, and the arithmetic below
        // would wrap around.
        ASSERT_NE(amp, std::string::npos) << caption;
        // The letter after "&" (one UTF-8 character), in either case.
        std::size_t end = amp + 2;
        while (end < caption.size() && (static_cast<unsigned char>(caption[end]) & 0xC0) == 0x80) ++end;
        const std::string key = LowerText(caption.substr(amp + 1, end - amp - 1));
        // emplace leaves an existing entry alone and returns its position, so the message can name
        // the caption that took the key first.
        const auto [place, added] = owners.emplace(key, caption);
        EXPECT_TRUE(added) << "\"" << caption << "\" and \"" << place->second << "\" share Alt+" << key;
    }
    EXPECT_EQ(owners.size(), captions.size());
}

TEST_F(MainWindowLevel, CalendarYearAndWorkingDays) {
    struct Case { std::string year; std::string days; std::string weeks; };
    // 365 / 7 = 52.142857, rounded to 52,1429. For 1900 the expected count is 366, so the
    // Gregorian exception for century years is not applied.
    for (const Case& c : {Case{"2024", "366", "52,2857"}, Case{"2023", "365", "52,1429"},
                          Case{"1900", "366", "52,2857"}}) {
        Calendar(0, c.year);
        EXPECT_EQ(form.calendarStatus.PanelText(0), "суток — " + c.days) << c.year;
        EXPECT_EQ(form.calendarStatus.PanelText(1), "недель — " + c.weeks) << c.year;
        // Until the user types a number of working days, the cell follows the day count of the
        // year.
        EXPECT_EQ(form.calendarTable.Cells(1, 1), c.days) << c.year;
    }
    Calendar(1, "250");
    // Typing working days switches the automatic count off. From then on a new year changes the
    // status bar but leaves the 250 in place.
    EXPECT_FALSE(form.AutoWorkingDays);
    Calendar(0, "2024");
    EXPECT_EQ(form.calendarStatus.PanelText(0), "суток — 366");
    EXPECT_EQ(form.calendarTable.Cells(1, 1), "250");
}

TEST_F(MainWindowLevel, WorkingLengthsFromTheCalendar) {
    Calendar(1, "250");
    Calendar(2, "2");
    Calendar(3, "8");
    // Each length is derived from the one before: 365 / 250 = 1.46 days per working day, 0.73 per
    // shift, 0.09125 per hour. The comparison is exact, so the long double divisions must be made
    // in this same order.
    EXPECT_EQ(form.Calc.DaysPerPeriod[4], 365.0L / 250);
    EXPECT_EQ(form.Calc.DaysPerPeriod[5], 365.0L / 250 / 2);
    EXPECT_EQ(form.Calc.DaysPerPeriod[6], 365.0L / 250 / 2 / 8);
    // Shifts count as the whole number the file keeps of them; 0 or text
    // without digits ends the chain.
    Calendar(2, "1,5");
    EXPECT_EQ(form.Calc.DaysPerPeriod[5], 365.0L / 250 / 1);
    Calendar(2, "258");  // one byte
    // 258 - 256 = 2, so the result is the same as for two shifts.
    EXPECT_EQ(form.Calc.DaysPerPeriod[5], 365.0L / 250 / 2);
    Calendar(2, "нет");
    // A zero is passed down the chain instead of being divided by, and as the last check shows,
    // the error indicator stays off.
    EXPECT_EQ(form.Calc.DaysPerPeriod[5], 0);
    EXPECT_EQ(form.Calc.DaysPerPeriod[6], 0);
    Calendar(1, "0");
    EXPECT_EQ(form.Calc.DaysPerPeriod[4], 0);
    EXPECT_FALSE(form.ErrorIndicatorOn());
}

TEST_F(MainWindowLevel, UnitsPerPeriodOfAMonthlyBatch) {
    form.CB.UserSelect(1);
    form.batchField.SetText("1000");
    // A month is 365 / 12 days, which gives about 32.877 units a day. The year and week figures
    // come from this daily value: times 365 is 12000, times 7 is 230.137.
    EXPECT_EQ(form.Calc.UnitsPerDay, 1000 / (365.0L / 12));
    EXPECT_EQ(form.Calc.UnitsPerPeriod[1], form.Calc.UnitsPerDay * 365);
    EXPECT_EQ(form.Calc.UnitsPerPeriod[3], form.Calc.UnitsPerDay * 7);
    EXPECT_EQ(form.Calc.UnitsPerPeriod[8], 1);
    // The two arrays are offset here: factor 4 belongs to period 3, the week.
    EXPECT_EQ(form.Calc.PerUnitFactor[4], 1 / form.Calc.UnitsPerPeriod[3]);
    EXPECT_EQ(product.SG.Cells(2, 1), "12000");
    EXPECT_EQ(product.SG.Cells(4, 1), "230,137");
}

TEST_F(MainWindowLevel, CurrencyCommitRenamesWithoutRecalculating) {
    // Confirms the starting state, without which the same check after the edit would prove
    // nothing.
    ASSERT_FALSE(form.Modified);
    Calendar(4, "руб.");
    EXPECT_FALSE(form.Modified);
    EXPECT_EQ(product.SG.Cells(1, 2), "(руб.)");
    EXPECT_NE(product.SB.PanelText(1).find("(руб.)"), std::string::npos);
    EXPECT_NE(form.pageTitlePanel.Caption.find("\"руб.\""), std::string::npos);
}

TEST_F(MainWindowLevel, ProductNameGoesToTheProductWindowOnly) {
    form.productNameField.SetText("Хлеб");
    EXPECT_EQ(product.SG.Cells(0, 0), "Хлеб");
    EXPECT_FALSE(form.Modified);
}

// Fills the window from a record and collects it again. Amounts are in ten-thousandths, so 75000
// units of hours appear as 7,5.
TEST_F(MainWindowLevel, ProjectValuesRoundTrip) {
    TProjectValues values;
    values.Year = 2020;
    values.WorkingDays = 240;
    values.ShiftsPerDay = 2;
    values.HoursPerShift = Currency::FromUnits(75000);
    values.CurrencyName = "руб.";
    values.AutoWorkingDays = false;
    values.ProductName = std::string(300, 'x');
    values.Batch = Currency::FromUnits(5000000);
    values.BatchPeriod = 3;
    values.Price = Currency::FromUnits(25000);
    values.RotationAngle = 90;
    values.SortOrder = 1;
    // The caller turns Loading on around the filling and off again afterwards;
    // PutProjectIntoWindow is used here only between the two.
    form.Loading = true;
    form.PutProjectIntoWindow(&values);
    form.Loading = false;
    EXPECT_EQ(Column(form.calendarTable, 1), (Cells{"2020", "240", "2", "7,5", "руб."}));
    EXPECT_EQ(form.breakEvenPeriodLabel.Caption(), "в сутки");
    EXPECT_EQ(diagram.PieAngle, 90);
    const TProjectValues back = form.CollectProjectValues();
    // The 300 characters given come back as 255, the longest name a collected record holds here.
    EXPECT_EQ(back.ProductName.size(), 255u);
    EXPECT_EQ(back.Year, 2020);
    EXPECT_EQ(back.WorkingDays, 240);
    EXPECT_EQ(back.HoursPerShift.Units(), 75000);
    EXPECT_EQ(back.Batch.Units(), 5000000);
    EXPECT_EQ(back.BatchPeriod, 3);
    EXPECT_EQ(back.SortOrder, 1);
    EXPECT_FALSE(back.AutoWorkingDays);

    // With the flag on, the year's day count replaces the stored working days.
    values.AutoWorkingDays = true;
    form.Loading = true;
    form.PutProjectIntoWindow(&values);
    form.Loading = false;
    // 2020 has 366 days, and these replace the 240 still in the record.
    EXPECT_EQ(form.calendarTable.Cells(1, 1), "366");
    // A fraction of a shift is used but read back as its whole part.
    Calendar(2, "1,5");
    EXPECT_EQ(form.CollectProjectValues().ShiftsPerDay, 1);
}

TEST_F(MainWindowLevel, TogglesShowTheWindows) {
    form.MProductShow.Click();
    EXPECT_TRUE(product.Visible());
    EXPECT_TRUE(form.productToggle.Active());
    EXPECT_TRUE(form.MProductShow.Checked);
    // Hiding the window from its own side must release the main window's button as well, or the
    // button would claim a window that is gone.
    product.FormHide();
    EXPECT_FALSE(form.productToggle.Active());
    form.costsToggle.Click();
    EXPECT_TRUE(costs.Visible());
    int shown = 0;
    // Takes the place of the user during the modal display: it counts the showing and closes the
    // window at once. When the click returns, button and menu item must be off again.
    diagram.ShowModalHook = [&] { ++shown; diagram.Close(); };
    form.MDiagramShow.Click();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(form.diagramToggle.Active());
    EXPECT_FALSE(form.MDiagramShow.Checked);
}

TEST_F(MainWindowLevel, PanelsFollowTheirMenuItems) {
    form.MPCalendar.Click();
    EXPECT_FALSE(form.calendarPanel.ClientShowing());
    EXPECT_FALSE(form.MPCalendar.Checked);
    form.MPCalendar.Click();
    EXPECT_TRUE(form.calendarPanel.ClientShowing());
}

TEST_F(MainWindowLevel, CommandsReachTheirSlots) {
    Cells ran;
    form.Commands.OpenCommand = [&] { ran.push_back("open"); };
    form.Commands.SaveProject = [&] { ran.push_back("save"); };
    form.Commands.SaveProjectAs = [&] { ran.push_back("saveas"); };
    form.Commands.OpenDemo = [&](int n) { ran.push_back("demo" + FormatWholeNumber(n)); };
    form.Commands.CloseWindow = [&] { ran.push_back("close"); };
    form.Commands.ShowAbout = [&] { ran.push_back("about"); };
    form.MFOpen.Click();
    form.ToolButton2.Click();
    form.MFSave.Click();
    form.ToolButton4.Click();
    form.MDemo2.Click();
    form.MExit.Click();
    form.MAbout.Click();
    // Open appears twice because the menu item and the tool button share one slot; the demo
    // command receives the number of its menu item.
    EXPECT_EQ(ran, (Cells{"open", "open", "save", "saveas", "demo2", "close", "about"}));
    // With no question installed by this test, closing is allowed. Once the slot is filled its
    // answer decides, even though this project has no changes.
    EXPECT_TRUE(form.FormCloseQuery());
    form.Commands.ConfirmSaveChanges = [] { return false; };
    EXPECT_FALSE(form.FormCloseQuery());
}

TEST_F(MainWindowLevel, ProfitColumnsAreFittedToTheWidth) {
    struct Case { int width; int first; int others; };
    // At 496 the columns take 134 + 9 * 39 = 485, leaving 11. At 500 the four extra pixels cannot
    // be shared among nine columns, so the first grows to 138. At 136 the first keeps 134 and the
    // others shrink to 0.
    for (const Case& c : {Case{496, 134, 39}, Case{500, 138, 39}, Case{136, 134, 0}}) {
        form.profitTable.Resize(c.width + 4, 80, c.width, 76);
        EXPECT_EQ(form.profitTable.ColWidths(0), c.first) << c.width;
        if (c.others >= 0) { EXPECT_EQ(form.profitTable.ColWidths(1), c.others) << c.width; }
    }
    form.SG.Resize(604, 200, 600, 196);
    EXPECT_EQ(form.SG.ColWidths(5), 210);
    EXPECT_EQ(form.SG.ColWidths(4), 96);
}

// Unlike Edit(), this leaves the cell editor open. The row command must commit the text first, or
// the 5 would be missing from the cell and the page total.
TEST_F(MainWindowLevel, EditStillOpenIsCommittedBeforeARowCommand) {
    form.SG.UserSelectCell(3, 1);
    form.SG.SetEditorMode(true);
    form.SG.EditorTextChanged("5");
    form.MAddRow.Click();
    EXPECT_EQ(form.SG.Cells(3, 1), "5");
    EXPECT_EQ(form.pageTotalsTable.Cells(0, 1), "5");
    // Heading, the row just edited and the added one.
    EXPECT_EQ(form.SG.RowCount(), 3);
}

}  // namespace
}  // namespace kalmeto::test
