/*
 * Builds the settings form, copies values between its controls and TProgramOptions, and runs one
 * whole edit. EditOptions drives the sequence: Fill loads the controls, showModal runs the form,
 * and Apply copies the values back if the result is mrOk. The accept button sets mrOk only after
 * ValuesFit has tried the money conversions that Apply will repeat. The options therefore stay
 * untouched until acceptance, and the settings file is written after Apply.
 */
#include "mainwindow/OptionsDialog.h"

#include "base/IniFile.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "components/VMenus.h"
#include "mainwindow/ProgramOptions.h"
#include "ports/Dialogs.h"

namespace kalmeto {

namespace {
// The items of "Язык / Language" as stored: the system's, Russian, English.
constexpr int kLanguageChoices = 3;
// The position in this array is the item index of languageBox, so its items must keep the same
// order: index 1 is "ru" and index 2 is "en". Fill searches the array for the stored code and
// Apply indexes it with the chosen item.
constexpr const char* kLanguageCodes[kLanguageChoices] = {"", "ru", "en"};
}  // namespace

TOptionsDialog::TOptionsDialog() {
    Name = "FDetails";
    SetCaption("Настройки программы");
    ClientWidth = 283;
    ClientHeight = 381;

    gbDefaults.Caption = "Настройки по умолчанию";

    defaultsTable.SetColCount(2);
    defaultsTable.SetRowCount(4);
    defaultsTable.SetFixedCols(1);
    defaultsTable.SetFixedRows(0);
    defaultsTable.SetDefaultRowHeight(20);
    defaultsTable.SetColWidths(0, 164);
    defaultsTable.SetColWidths(1, 61);
    defaultsTable.SetOption(goEditing, true);
    defaultsTable.SetScrollBars(TScrollStyle::ssNone);
    const char* const titles[] = {"Смен в рабочий день", "Рабочих часов в смену", "Денежная единица",
                                  "Непредвиденные затраты (%)"};
    for (int row = 0; row < 4; ++row) defaultsTable.SetCells(0, row, titles[row]);
    defaultsTable.SetCol(1);
    defaultsTable.SetRow(0);
    defaultsTable.OnSetEditText = [this](int, int, const std::string&) { EnableAccept(); };

    batchLabel.SetCaption("Партия продукции");
    CB.Tag = 2000;
    CB.SetHint("Расчетный период");
    // The item index itself is stored as dfCBItem, and NewProjectPeriod accepts 0 to 6. Reordering
    // these items would change the meaning of settings already saved.
    CB.SetItems({"в год", "в месяц", "в неделю", "в сутки", "в р. день", "в смену", "в р. час"});
    CB.OnChange = [this] { EnableAccept(); };

    recentCountLabel.SetCaption("Длина списка проектов (от 1 до 30)");
    meFMaxCount.Width = 41;
    meFMaxCount.OnCorrectChange = [this] { EnableAccept(); };

    cbLastProject.Caption = "При запуске программы:";
    cbLastProject.SetItems({"создавать новый файл", "запускать последний проект"});
    cbLastProject.OnClick = [this] { EnableAccept(); };

    cbShowHint.Caption = "Отображать подсказки";
    cbShowHint.OnClick = [this] { EnableAccept(); };

    cbDigitGroups.Caption = "Разделять разряды";
    cbDigitGroups.OnClick = [this] { EnableAccept(); };

    LAuthor.SetCaption("Составитель отчёта");
    EAuthor.SetHint("Кто составил отчёт: печатается на его первой странице");
    EAuthor.OnChange = [this] { EnableAccept(); };

    // In both languages: whoever reads one of them finds it.
    languageLabel.SetCaption("Язык / Language");
    languageBox.SetHint("Язык программы, со следующего запуска / The program's language, from the next start");
    languageBox.SetItems({"Как в системе / System", "Русский", "English"});
    languageBox.OnChange = [this] { EnableAccept(); };

    bOk.Caption = "Принять";
    bOk.SetEnabled(false);
    bOk.OnClick = [this] {
        // A value that cannot be taken keeps the dialog open with what the
        // user typed, instead of closing it and losing every change.
        if (!ValuesFit()) {
            // Without a message box provider the dialog still stays open, only without an
            // explanation.
            if (MessageBoxes)
                MessageBoxes->Warn("Число вне допустимого диапазона: проверьте часы в смене и "
                                   "непредвиденные затраты.");
            return;
        }
        SetModalResult(mrOk);
    };
    bCancel.Caption = "Отмена";
    bCancel.OnClick = [this] { SetModalResult(mrCancel); };
}

void TOptionsDialog::SetModalResult(int result) {
    // Setting the result it already has stops here, so Changed is notified only when the value
    // really changes.
    if (result == modalResult_) return;
    modalResult_ = result;
    Changed.Notify();
}

void TOptionsDialog::Fill(const TProgramOptions& options, bool hints, int maxCount) {
    defaultsTable.SetCells(1, 0, FormatWholeNumber(options.dfSmens));
    defaultsTable.SetCells(1, 1, FormatMoney(options.dfHours));
    defaultsTable.SetCells(1, 2, options.dfDZ);
    defaultsTable.SetCells(1, 3, FormatMoney(options.dfRiskProcent));
    // The stored byte is not checked when read, so it may lie outside the seven items. Apply
    // replaces it only when the box reports an index of 0 or more.
    CB.SetItemIndex(options.dfCBItem);
    cbLastProject.SetItemIndex(options.autoload);
    cbShowHint.SetChecked(hints);
    cbDigitGroups.SetChecked(options.DigitGroups);
    EAuthor.SetText(options.Author);
    // Starting at 0 makes a code that matches no entry show as the system's language.
    int language = 0;
    for (int i = 0; i < kLanguageChoices; ++i)
        if (options.ChosenLanguage == kLanguageCodes[i]) language = i;
    languageBox.SetItemIndex(language);
    meFMaxCount.SetText(FormatWholeNumber(maxCount));
    // Filling is not a change by the user.
    bOk.SetEnabled(false);
}

// Runs the same two ReadMoney conversions as Apply and discards the results; an ArithmeticError
// from either one means the value does not fit. A money cell added to Apply needs its check here
// too, or accepting could throw after the dialog has closed.
bool TOptionsDialog::ValuesFit() const {
    try {
        (void)ReadMoney(defaultsTable.Cells(1, 1));
        (void)ReadMoney(defaultsTable.Cells(1, 3));
        return true;
    } catch (const ArithmeticError&) {
        return false;
    }
}

void TOptionsDialog::Apply(TProgramOptions& options, bool* hints, TMenuList* list) const {
    // Read everything first: a money value out of range then leaves every
    // option as it was.
    const Currency hours = ReadMoney(defaultsTable.Cells(1, 1));
    const Currency risk = ReadMoney(defaultsTable.Cells(1, 3));
    const Int64 smens = ReadWholeNumber(defaultsTable.Cells(1, 0));
    const Int64 maxCount = ReadWholeNumber(meFMaxCount.Text());

    options.dfHours = hours;
    options.dfDZ = CutTo255(defaultsTable.Cells(1, 2));
    // Only the low eight bits are kept, the same rule as when the settings are read: 300 becomes
    // 44, and 256 becomes 0.
    options.dfSmens = static_cast<std::uint8_t>(smens & 0xFF);
    options.dfRiskProcent = risk;
    // No period chosen keeps the stored one.
    if (CB.ItemIndex() >= 0) options.dfCBItem = static_cast<std::uint8_t>(CB.ItemIndex());
    if (cbLastProject.ItemIndex() >= 0) options.autoload = static_cast<std::uint8_t>(cbLastProject.ItemIndex());
    if (hints) *hints = cbShowHint.Checked();
    options.DigitGroups = cbDigitGroups.Checked();
    options.Author = CutTo255(EAuthor.Text());
    const int language = languageBox.ItemIndex();
    // The range check protects the array index. With no item chosen the stored language stays as
    // it was.
    if (language >= 0 && language < kLanguageChoices) options.ChosenLanguage = kLanguageCodes[language];
    if (list) {
        // Far outside the range is still outside: the list says so and limits it.
        const int value = maxCount < -1000 ? -1000 : maxCount > 1000 ? 1000 : static_cast<int>(maxCount);
        list->SetMaxCount(value);
    }
}

bool EditOptions(TProgramOptions& options, TMenuList* list,
                 const std::function<void(TOptionsDialog&)>& showModal, Dialogs* dialogs) {
    TOptionsDialog dialog;
    dialog.MessageBoxes = dialogs;
    const bool* hints = options.HintSwitch();
    dialog.Fill(options, hints ? *hints : true, list ? list->MaxCount() : 10);
    dialog.SetVisible(true);
    if (showModal) showModal(dialog);
    dialog.SetVisible(false);
    // A dialog that was never closed still has mrNone and counts as not accepted. This also covers
    // an empty showModal: nothing is applied or written.
    if (dialog.ModalResult() != mrOk) return false;
    // A copy taken before Apply overwrites the field; the comparison at the end needs the old
    // value.
    const std::string language = options.ChosenLanguage;
    // Apply lets an ArithmeticError through, and nothing here catches it. This relies on mrOk
    // being set by the accept button, after ValuesFit has returned true.
    dialog.Apply(options, options.HintSwitch(), list);
    // What was accepted reaches the settings file now, in one rewrite, so
    // that a crash later does not take it; a failure is said once.
    if (TIniFile* settings = options.Settings()) {
        // This update encloses both the options and the recent list, although Write opens a
        // TIniUpdate of its own inside it. End is called explicitly because its result decides
        // whether the user is warned.
        TIniUpdate update(*settings);
        options.Write();
        if (list) list->SaveToIni();
        if (!update.End() && dialogs) dialogs->Warn(SettingsNotSavedText(*settings));
    }
    if (options.ChosenLanguage != language && dialogs)
        dialogs->ShowMessage(texts::ApplicationTitle, "Язык программы сменится при следующем запуске.\r\n"
                                                      "The program's language changes at its next start.");
    return true;
}

}  // namespace kalmeto
