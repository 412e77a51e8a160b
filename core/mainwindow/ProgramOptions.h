#pragma once
// The program options: read from the settings file when the main window is
// created, written back when the options dialog is accepted and when the
// window is destroyed.
#include <cstdint>
#include <functional>
#include <string>

#include "base/Numbers.h"

namespace kalmeto {

class TIniFile;

class TProgramOptions {
public:
    // Keeps the settings file (not owned) and the application's hint switch,
    // and reads the options. Either may be null: defaults, nothing written.
    TProgramOptions(TIniFile* settings, bool* hintSwitch);
    // Writes the options.
    ~TProgramOptions();
    TProgramOptions(const TProgramOptions&) = delete;
    TProgramOptions& operator=(const TProgramOptions&) = delete;

    void Read();
    void Write();

    // The options dialog, supplied by whoever can show it; returns whether
    // the user accepted. Without one, Edit changes nothing.
    std::function<bool(TProgramOptions&)> EditDialog;
    bool Edit();

    TIniFile* Settings() const { return settings_; }
    bool* HintSwitch() const { return hintSwitch_; }

    bool Rotate = true;
    Currency dfRiskProcent = Currency::FromUnits(200000);
    Currency dfHours = Currency::FromUnits(100000);
    std::string dfDZ = "Гривна";
    std::uint8_t dfCBItem = 0;
    std::uint8_t dfSmens = 1;
    std::uint8_t autoload = 0;
    // "Разделять разряды": the windows show figures in digit groups.
    bool DigitGroups = true;
    // "Составитель": who prepared the printed report, named on its first
    // page; none when empty. At most 255 characters.
    std::string Author;
    // "Язык / Language": "ru", "en", or "" for the system's. The window
    // takes it at its next start.
    std::string ChosenLanguage;

    // The batch period a new project gets: dfCBItem, or 0 when the stored
    // value lies outside the seven periods.
    int NewProjectPeriod() const { return dfCBItem < 7 ? dfCBItem : 0; }

private:
    TIniFile* settings_;
    bool* hintSwitch_;
};

// What the program says when its settings did not reach the file (the last
// write of the file failed); the program goes on with them.
std::string SettingsNotSavedText(const TIniFile& file);

// "Составитель" as the settings file keeps it ([Options] author), cut to
// 255 characters; empty when none is kept.
std::string ReadReportAuthor(const TIniFile& settings);
// The language chosen in the options as stored: "ru", "en", or "" for the
// system's (also for anything else a file may hold). Read before the
// windows are made, whose texts are in it.
std::string StoredLanguage(const TIniFile& settings);

// The first 255 characters of a UTF-8 text.
std::string CutTo255(const std::string& text);

}  // namespace kalmeto
