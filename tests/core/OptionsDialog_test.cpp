// The options dialog: what enables "Принять", what accepting applies and
// that cancelling changes nothing.
#include "mainwindow/OptionsDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeDialogs.h"
#include "TempFolder.h"
#include "base/IniFile.h"
#include "components/VMenus.h"
#include "mainwindow/ProgramOptions.h"

namespace kalmeto {
namespace {

using test::BoxKind;
using test::FakeDialogs;

// A finished edit of a value cell, as the grid's editor hands it over.
void TypeIntoCell(TMathSG& grid, int row, const std::string& text) {
    // Column 1 holds the values and column 0 their names. The text must arrive while the editor is
    // open, and closing the editor finishes the edit.
    grid.UserSelectCell(1, row);
    grid.SetEditorMode(true);
    grid.EditorTextChanged(text);
    grid.SetEditorMode(false);
}

// `hints` and `dialogs` are declared before the members that keep their addresses. The options get
// no settings file, so these tests work in memory only. The list starts at a length of 10, which
// later tests expect to find unchanged or replaced.
struct Fixture {
    FakeDialogs dialogs;
    bool hints = true;
    TProgramOptions options{nullptr, &hints};
    TMenuList list{"mlFile", &dialogs};
    Fixture() { list.SetMaxCount(10); }
};

TEST(OptionsDialog, FilledFromTheOptionsWithAcceptDisabled) {
    Fixture f;
    // These three values are set away from what a new fixture has, to show that the dialog takes
    // them from the options and not from its own defaults. The remaining cells show the defaults
    // of the options.
    f.hints = false;
    f.options.autoload = 1;
    f.options.dfCBItem = 3;
    TOptionsDialog d;
    d.Fill(f.options, f.hints, f.list.MaxCount());
    EXPECT_EQ(d.Caption(), "Настройки программы");
    EXPECT_EQ(d.defaultsTable.Cells(0, 3), "Непредвиденные затраты (%)");
    EXPECT_EQ(d.gbDefaults.Caption, "Настройки по умолчанию");
    EXPECT_EQ(d.recentCountLabel.Caption(), "Длина списка проектов (от 1 до 30)");
    EXPECT_EQ(d.defaultsTable.Cells(1, 0), "1");
    EXPECT_EQ(d.defaultsTable.Cells(1, 1), "10");
    EXPECT_EQ(d.defaultsTable.Cells(1, 2), "Гривна");
    EXPECT_EQ(d.defaultsTable.Cells(1, 3), "20");
    EXPECT_EQ(d.CB.ItemIndex(), 3);
    EXPECT_EQ(d.cbLastProject.ItemIndex(), 1);
    EXPECT_FALSE(d.cbShowHint.Checked());
    EXPECT_EQ(d.cbDigitGroups.Caption, "Разделять разряды");
    EXPECT_TRUE(d.cbDigitGroups.Checked());
    EXPECT_EQ(d.meFMaxCount.Text(), "10");
    // Filling sets the same controls a user would change, and this must not count as a change.
    EXPECT_FALSE(d.bOk.Enabled());
}

TEST(OptionsDialog, EveryKindOfUserChangeEnablesAcceptForGood) {
    const std::pair<const char*, std::function<void(TOptionsDialog&)>> changes[] = {
        {"cell", [](TOptionsDialog& d) { TypeIntoCell(d.defaultsTable, 2, "Евро"); }},
        {"period", [](TOptionsDialog& d) { d.CB.UserSelect(4); }},
        {"list length", [](TOptionsDialog& d) { d.meFMaxCount.SetText("12"); }},
        {"start choice", [](TOptionsDialog& d) { d.cbLastProject.UserSelect(1); }},
        {"hint box", [](TOptionsDialog& d) { d.cbShowHint.Toggle(); }},
        {"digit groups box", [](TOptionsDialog& d) { d.cbDigitGroups.Toggle(); }},
        {"language", [](TOptionsDialog& d) { d.languageBox.UserSelect(2); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // A new dialog for each kind of change: the button stays enabled once it has been, so a
        // shared dialog would hide a control that fails to enable it.
        Fixture f;
        TOptionsDialog d;
        d.Fill(f.options, f.hints, f.list.MaxCount());
        change(d);
        EXPECT_TRUE(d.bOk.Enabled());
    }
    Fixture f;
    TOptionsDialog d;
    d.Fill(f.options, f.hints, f.list.MaxCount());
    // Two toggles restore the box, yet the button stays enabled: it records that something was
    // touched and does not compare with the old values.
    d.cbShowHint.Toggle();
    d.cbShowHint.Toggle();  // back to the old value
    EXPECT_TRUE(d.bOk.Enabled());
}

TEST(OptionsDialog, AcceptAppliesEveryValueAndTheHintSwitchAtOnce) {
    Fixture f;
    // The function plays the user: it runs while the dialog is visible, and `EditOptions` returns
    // after it with true if the dialog was accepted.
    const bool accepted = EditOptions(f.options, &f.list, [](TOptionsDialog& d) {
        EXPECT_TRUE(d.Visible());
        TypeIntoCell(d.defaultsTable, 0, "300");  // low 8 bits: 44
        // Money and percentages count ten-thousandths, so 7,5 is stored as 75000.
        TypeIntoCell(d.defaultsTable, 1, "7,5");
        // 300 characters are cut to 255, the length checked below.
        TypeIntoCell(d.defaultsTable, 2, std::string(300, 'x'));
        TypeIntoCell(d.defaultsTable, 3, "abc");  // not a number reads as 0
        d.CB.UserSelect(6);
        d.cbLastProject.UserSelect(1);
        d.cbShowHint.Toggle();
        d.cbDigitGroups.Toggle();
        d.meFMaxCount.SetText("12");
        d.bOk.Click();
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(f.options.dfSmens, 44);
    EXPECT_EQ(f.options.dfHours, Currency::FromUnits(75000));
    EXPECT_EQ(f.options.dfDZ.size(), 255u);
    EXPECT_EQ(f.options.dfRiskProcent, Currency::FromUnits(0));
    EXPECT_EQ(f.options.dfCBItem, 6);
    EXPECT_EQ(f.options.autoload, 1);
    // The switch belongs to the caller, and the options reach it through the pointer they were
    // built with, so it changes without being copied back.
    EXPECT_FALSE(f.hints);
    EXPECT_FALSE(f.options.DigitGroups);
    EXPECT_EQ(f.list.MaxCount(), 12);
    // The typed length 12 lies between 1 and 30, so accepting it brings up no message.
    EXPECT_TRUE(f.dialogs.Boxes().empty());
}

// "Язык / Language" shows the stored choice and stores the one taken; a
// change is said to come at the next start, in both languages.
TEST(OptionsDialog, TheLanguageIsChosenForTheNextStart) {
    // Position 0 in the box stands for no stored choice, 1 for "ru" and 2 for "en". The last two
    // cases choose what is already stored.
    const struct {
        const char* stored;
        int shown;
        int chosen;
        const char* result;
    } cases[] = {
        {"", 0, 2, "en"}, {"en", 2, 1, "ru"}, {"ru", 1, 0, ""}, {"en", 2, 2, "en"}, {"", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " to " + std::to_string(c.chosen));
        Fixture f;
        f.options.ChosenLanguage = c.stored;
        const bool accepted = EditOptions(
            f.options, &f.list,
            [&c](TOptionsDialog& d) {
                EXPECT_EQ(d.languageLabel.Caption(), "Язык / Language");
                EXPECT_EQ(d.languageBox.ItemIndex(), c.shown);
                d.languageBox.UserSelect(c.chosen);
                d.meFMaxCount.SetText("12");  // something to accept when the language stays
                d.bOk.Click();
            },
            &f.dialogs);
        EXPECT_TRUE(accepted);
        EXPECT_EQ(f.options.ChosenLanguage, c.result);
        const std::vector<std::string> said = f.dialogs.Texts(BoxKind::Message);
        // The message depends on the stored and the chosen language differing, not on the dialog
        // being accepted: with the language unchanged, the new list length is accepted without a
        // word.
        if (std::string(c.stored) == c.result) {
            EXPECT_TRUE(said.empty());
        } else {
            EXPECT_EQ(said, (std::vector<std::string>{"Язык программы сменится при следующем запуске.\r\n"
                                                      "The program's language changes at its next start."}));
        }
    }
}

TEST(OptionsDialog, CancelOrCloseLeavesEverythingAsItWas) {
    // The cancel button and closing the window are two separate ways out, and both have to drop
    // the same edits.
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "closed" : "Отмена");
        Fixture f;
        const bool accepted = EditOptions(f.options, &f.list, [byClose](TOptionsDialog& d) {
            TypeIntoCell(d.defaultsTable, 1, "7,5");
            d.cbShowHint.Toggle();
            d.cbDigitGroups.Toggle();
            d.meFMaxCount.SetText("3");
            if (byClose) d.Close(); else d.bCancel.Click();
        });
        EXPECT_FALSE(accepted);
        // 100000 is the default of 10 hours, not the 7,5 that was typed.
        EXPECT_EQ(f.options.dfHours, Currency::FromUnits(100000));
        EXPECT_TRUE(f.hints);
        EXPECT_TRUE(f.options.DigitGroups);
        EXPECT_EQ(f.list.MaxCount(), 10);
    }
}

TEST(OptionsDialog, ListLengthOutsideTheRangeIsLimitedWithTheListsMessage) {
    // Below the range gives 1, above it 30, and so does a number too large for a 32-bit integer.
    // The value is limited, not refused.
    const struct { const char* typed; int stored; } cases[] = {
        {"0", 1}, {"31", 30}, {"99999999999999", 30}, {"-5", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Fixture f;
        EditOptions(f.options, &f.list, [&](TOptionsDialog& d) {
            d.meFMaxCount.SetText(c.typed);
            d.bOk.Click();
        });
        EXPECT_EQ(f.list.MaxCount(), c.stored);
        // One box for one wrong length: limiting the value must not bring up the message a second
        // time.
        ASSERT_EQ(f.dialogs.Count(BoxKind::Error), 1u);
        EXPECT_EQ(f.dialogs.Boxes().back().caption, "Ошибка");
        EXPECT_EQ(f.dialogs.Boxes().back().text, "Максимальная длина списка может быть от 1 до 30");
    }
}

TEST(OptionsDialog, MoneyOutOfRangeChangesNoOption) {
    Fixture f;
    const bool accepted = EditOptions(
        f.options, &f.list,
        [](TOptionsDialog& d) {
            // A valid currency name is typed along with the bad number. If accepting stored the
            // values one by one before checking them all, the name would have changed in the
            // options below.
            TypeIntoCell(d.defaultsTable, 2, "Евро");
            // Money is a 64-bit count of ten-thousandths and ends near 922 trillion, so this
            // number cannot be held.
            TypeIntoCell(d.defaultsTable, 3, "99999999999999999999");
            d.bOk.Click();
            // The dialog stays open with what was typed, to be corrected.
            EXPECT_EQ(d.ModalResult(), mrNone);
            EXPECT_EQ(d.defaultsTable.Cells(1, 2), "Евро");
        },
        &f.dialogs);
    // The click on the button did not accept the dialog, so when the function ends without a
    // correction the result is the same as for a cancelled one.
    EXPECT_FALSE(accepted);
    ASSERT_EQ(f.dialogs.Count(BoxKind::Warn), 1u);
    EXPECT_NE(f.dialogs.Boxes().back().text.find("вне допустимого диапазона"), std::string::npos);
    EXPECT_EQ(f.options.dfDZ, "Гривна");
    EXPECT_EQ(f.options.dfRiskProcent, Currency::FromUnits(200000));
}

// Accepted options are in the settings file as the dialog closes (they
// reached it only at the end of the run, and a crash lost them); cancelled
// ones leave it untouched; a file that cannot be written is said once.
TEST(OptionsDialog, AcceptedOptionsReachTheSettingsFileAtOnce) {
    const test::TempFolder folder("details");
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "not writable");
        // The second path lies in a folder that does not exist, which makes writing the file fail.
        const std::string path = writable ? folder / "Kalmeto.ini" : folder / "missing/Kalmeto.ini";
        FakeDialogs dialogs;
        TIniFile ini(path);
        bool hints = true;
        TProgramOptions options(&ini, &hints);
        TMenuList list("mlFile", &dialogs);
        // The list and the options share one settings file object, so accepting the dialog has
        // values from both to write to the same file.
        list.AttachIni(&ini);
        auto edit = [&](bool accept) {
            return EditOptions(
                options, &list,
                [accept](TOptionsDialog& d) {
                    TypeIntoCell(d.defaultsTable, 1, "7,5");
                    d.meFMaxCount.SetText("12");
                    if (accept) d.bOk.Click();
                    else d.bCancel.Click();
                },
                &dialogs);
        };
        // Cancelling comes first, while the file has no settings yet; after an accepted edit an
        // unwanted write could not be told apart.
        EXPECT_FALSE(edit(false));
        // A new `TIniFile` reads what is on the disk. Asking `ini` could show values that are held
        // in memory and were never written.
        EXPECT_FALSE(TIniFile(path).SectionExists("Defaults"));
        EXPECT_TRUE(edit(true));
        // The program goes on with them either way.
        EXPECT_EQ(options.dfHours, Currency::FromUnits(75000));
        EXPECT_EQ(list.MaxCount(), 12);
        const TIniFile file(path);
        if (writable) {
            // 7.5 has an exact binary form, so comparing for equality is sound. The fallback
            // values here (0, 0 and false) differ from the expected ones, so a missing key fails
            // the check.
            EXPECT_EQ(file.ReadFloat("Defaults", "dfHours", 0), 7.5L);
            EXPECT_EQ(file.ReadInteger("mlFile", "maxcount", 0), 12);
            EXPECT_TRUE(file.ReadBool("Options", "showhint", false));
            EXPECT_TRUE(dialogs.Boxes().empty());
        } else {
            EXPECT_FALSE(file.SectionExists("Defaults"));
            EXPECT_EQ(dialogs.Texts(BoxKind::Warn),
                      (std::vector<std::string>{"Невозможно сохранить настройки в файл \r\n" + path +
                                                ".\r\nНет такого файла или каталога."}));
            // A single box in all, of any kind, although both the options and the list had
            // something to save.
            EXPECT_EQ(dialogs.Boxes().size(), 1u);
        }
    }
}

}  // namespace
}  // namespace kalmeto
