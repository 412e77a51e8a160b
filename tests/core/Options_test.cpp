// The program options in the settings file, and what a new project takes
// from them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "TempFolder.h"
#include "MainWindowFixture.h"
#include "TestSupport.h"
#include "base/IniFile.h"
#include "mainwindow/ProgramOptions.h"

namespace kalmeto::test {
namespace {

// Checks that options come from an ini file with a default for whatever is missing or unreadable,
// and go back to it when the options object ends. Tests put raw text at a temporary path, open a
// TIniFile there and build TProgramOptions over it. The ini object and the hints flag are handed
// over by address, so both must outlive the options. The last test runs the same path through the
// main window, from FormCreate to FormDestroy.
class OptionsTest : public ::testing::Test {
protected:
    OptionsTest() { SetDecimalSeparator(","); }

    void WriteFile(const std::string& text) {
        // Opening truncates, so each call replaces the whole file; the language test relies on
        // this when it writes repeatedly. Binary mode keeps the line ends exactly as given.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    TempFolder folder{"options"};
    // Initialised from folder, so it must stay declared after it.
    std::string path = folder / "Kalmeto.ini";
};

TEST_F(OptionsTest, MissingFileGivesTheDefaults) {
    TIniFile ini(path);
    // Starts as the opposite of the expected value, so the last check proves that the constructor
    // wrote through the pointer.
    bool hints = false;
    TProgramOptions options(&ini, &hints);
    EXPECT_TRUE(options.Rotate);
    // Units are ten-thousandths: 100000 is 10, and the 7,5 of the next test is 75000.
    EXPECT_EQ(options.dfHours.Units(), 100000);
    EXPECT_EQ(options.dfRiskProcent.Units(), 200000);
    EXPECT_EQ(options.dfDZ, "Гривна");
    EXPECT_EQ(options.dfCBItem, 0);
    EXPECT_EQ(options.dfSmens, 1);
    EXPECT_EQ(options.autoload, 0);
    EXPECT_TRUE(options.DigitGroups);
    EXPECT_TRUE(hints);
}

TEST_F(OptionsTest, StoredValuesAreReadAsTheirTypes) {
    WriteFile(
        "[Defaults]\ndfHours=7,5\ndfRiskProcent=abc\ndfDZ=руб.\ndfCBItem=300\ndfSmens=-1\n"
        "[Options]\nautoload=2\nshowhint=0\ndigitgroups=0\n[Diagram]\nRotate=0\n");
    TIniFile ini(path);
    bool hints = true;
    TProgramOptions options(&ini, &hints);
    EXPECT_EQ(options.dfHours.Units(), 75000);
    EXPECT_EQ(options.dfRiskProcent.Units(), 200000);  // not a real: the default
    EXPECT_EQ(options.dfDZ, "руб.");
    EXPECT_EQ(options.dfCBItem, 44);  // the low eight bits
    // The field keeps 44, yet the period for a new project is 0, so the two must not be used
    // interchangeably.
    EXPECT_EQ(options.NewProjectPeriod(), 0);
    // The same cut to eight bits turns -1 into 255.
    EXPECT_EQ(options.dfSmens, 255);
    EXPECT_EQ(options.autoload, 2);
    EXPECT_FALSE(options.Rotate);
    EXPECT_FALSE(options.DigitGroups);
    EXPECT_FALSE(hints);
}

TEST_F(OptionsTest, WrittenAtTheEndAndReadBackAlike) {
    {
        TIniFile ini(path);
        bool hints = true;
        TProgramOptions options(&ini, &hints);
        options.dfHours = Currency::FromUnits(82500);
        // This is 0,0005: all four decimals must survive being written as text and read again.
        options.dfRiskProcent = Currency::FromUnits(5);
        options.dfDZ = "€";
        options.dfCBItem = 6;
        options.dfSmens = 3;
        options.autoload = 1;
        options.Rotate = false;
        options.DigitGroups = false;
        options.Author = "Иванова А. П.";
        // Changed in the caller's variable, not in the object: the options store the value it has
        // at their end, hence showhint=0 below.
        hints = false;
        // A second TIniFile reads the path independently of the one still open.
        EXPECT_FALSE(TIniFile(path).ValueExists("Defaults", "dfHours"));  // nothing before the end
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Defaults", "dfHours", ""), "8,25");
    EXPECT_EQ(ini.ReadString("Options", "showhint", ""), "0");
    EXPECT_EQ(ini.ReadString("Options", "digitgroups", ""), "0");
    EXPECT_EQ(ini.ReadString("Options", "author", ""), "Иванова А. П.");
    bool hints = true;
    TProgramOptions options(&ini, &hints);
    EXPECT_EQ(options.dfHours.Units(), 82500);
    EXPECT_EQ(options.dfRiskProcent.Units(), 5);
    EXPECT_EQ(options.dfDZ, "€");
    EXPECT_EQ(options.dfCBItem, 6);
    EXPECT_EQ(options.dfSmens, 3);
    EXPECT_EQ(options.autoload, 1);
    EXPECT_FALSE(options.Rotate);
    EXPECT_FALSE(options.DigitGroups);
    EXPECT_EQ(options.Author, "Иванова А. П.");
    EXPECT_FALSE(hints);
}

TEST_F(OptionsTest, TheReportsAuthorIsNoneByDefaultAndKeptTo255Characters) {
    EXPECT_EQ(TProgramOptions(nullptr, nullptr).Author, "");
    std::string longName;
    // Each letter takes two bytes in UTF-8, so 600 bytes go in and 510 must remain. A cut at 255
    // bytes would split a letter.
    for (int i = 0; i < 300; ++i) longName += "Я";
    WriteFile("[Options]\nauthor=" + longName + "\n");
    TIniFile ini(path);
    TProgramOptions options(&ini, nullptr);
    EXPECT_EQ(options.Author, longName.substr(0, 255 * 2));  // 255 letters of two bytes each
}

// "Язык / Language": only ru and en are choices; the system's is no key.
TEST_F(OptionsTest, TheLanguageIsRuEnOrTheSystemsAndTheSystemsIsNotStored) {
    const struct {
        // The match is exact and case-sensitive, so EN and russian count as no choice, while the
        // blank before ru does not matter.
        const char* stored;
        const char* read;
    } cases[] = {{"", ""}, {"ru", "ru"}, {"en", "en"}, {"EN", ""}, {"de", ""}, {" ru", "ru"}, {"russian", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteFile(std::string("[Options]\nlanguage=") + c.stored + "\n");
        TIniFile ini(path);
        EXPECT_EQ(StoredLanguage(ini), c.read);
        EXPECT_EQ(TProgramOptions(&ini, nullptr).ChosenLanguage, c.read);
    }
    for (const char* chosen : {"en", ""}) {
        SCOPED_TRACE(chosen);
        // A key is already there, so the empty choice has to remove it; merely not writing would
        // leave ru behind.
        WriteFile("[Options]\nlanguage=ru\n");
        {
            TIniFile ini(path);
            TProgramOptions options(&ini, nullptr);
            options.ChosenLanguage = chosen;
        }
        const TIniFile ini(path);
        EXPECT_EQ(ini.ValueExists("Options", "language"), *chosen != '\0');
        EXPECT_EQ(StoredLanguage(ini), chosen);
    }
}

TEST_F(OptionsTest, NewProjectTakesTheDefaults) {
    WriteFile("[Defaults]\ndfHours=7,5\ndfDZ=руб.\ndfCBItem=5\ndfSmens=2\ndfRiskProcent=12,5\n");
    TIniFile ini(path);
    FakeDialogs dialogs;
    TCategoryChooser chooser;
    TDiagramWindow diagram;
    TCostSummaryWindow costs;
    TProductWindow product(&dialogs);
    TMainWindow form(dialogs);
    // Pins the year so that the new project does not depend on the clock.
    form.CurrentYear = [] { return 2023; };
    form.FormCreate(&ini);
    form.Attach(&chooser, &diagram, &costs, &product);
    form.FormActivate({});
    EXPECT_EQ(form.calendarTable.Cells(1, 2), "2");
    EXPECT_EQ(form.calendarTable.Cells(1, 3), "7,5");
    EXPECT_EQ(form.calendarTable.Cells(1, 4), "руб.");
    EXPECT_EQ(form.CB.ItemText(), "в смену");
    EXPECT_EQ(form.unforeseenPercentField.Text(), "12,5");
    // The default fills in the percentage only; it does not switch the allowance on.
    EXPECT_FALSE(form.unforeseenCheck.Checked());
    // The diagram holds the address of a field inside Options, so FormDestroy has to clear it, as
    // checked below.
    EXPECT_EQ(diagram.RotateSwitch, &form.Options->Rotate);
    form.FormDestroy();
    EXPECT_EQ(diagram.RotateSwitch, nullptr);
    EXPECT_EQ(ini.ReadString("Defaults", "dfRiskProcent", ""), "12,5");
    EXPECT_TRUE(ini.ValueExists("MainForm", "Width"));
}

}  // namespace
}  // namespace kalmeto::test
