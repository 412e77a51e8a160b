/*
 * Keeps the program options in memory and moves them to and from the settings file. The
 * constructor reads them and the destructor writes them, while EditOptions calls Write as soon as
 * changes are accepted. Without a settings file both directions do nothing, so the members keep
 * their initial values. Values from the file are narrowed on the way in: money must fit Currency,
 * texts are cut and an unknown language becomes empty.
 */
#include "mainwindow/ProgramOptions.h"

#include <cmath>

#include "base/Cp1251.h"
#include "base/IniFile.h"

namespace kalmeto {

namespace {

// A stored real as money; a value that does not fit keeps the default.
Currency RealToMoney(Extended value, Currency fallback) {
    try {
        return RoundMoney(value);
    } catch (const ArithmeticError&) {
        return fallback;
    }
}

}  // namespace

std::string SettingsNotSavedText(const TIniFile& file) {
    return "Невозможно сохранить настройки в файл \r\n" + file.FileName() + ".\r\n" + file.LastReason() + ".";
}

std::string CutTo255(const std::string& text) {
    // 255 characters: one byte each in the files' code page.
    if (text.size() <= 255) return text;
    // The size test above counts bytes, so a longer text may still be short enough in characters:
    // 200 Cyrillic letters take 400 bytes, reach this call and come back whole.
    return std::string(Utf8Prefix(text, 255));
}

std::string ReadReportAuthor(const TIniFile& settings) { return CutTo255(settings.ReadString("Options", "author", "")); }

TProgramOptions::TProgramOptions(TIniFile* settings, bool* hintSwitch)
    : settings_(settings), hintSwitch_(hintSwitch) {
    Read();
}

// Uses both borrowed pointers, so the settings file and the hint switch must outlive this object.
TProgramOptions::~TProgramOptions() { Write(); }

namespace {
constexpr const char* kLanguageKey = "language";
}  // namespace

std::string StoredLanguage(const TIniFile& settings) {
    const std::string stored = settings.ReadString("Options", kLanguageKey, "");
    // The match is exact, including case: "RU" gives the empty string.
    return stored == "ru" || stored == "en" ? stored : std::string();
}

void TProgramOptions::Read() {
    if (!settings_) return;
    TIniFile& f = *settings_;
    Rotate = f.ReadBool("Diagram", "Rotate", true);
    // Both defaults are the same amount: 10 when the key is missing, and 100000 units, at 10000
    // units to one, when the stored number does not fit. The risk percentage pairs 20 with 200000
    // in the same way.
    dfHours = RealToMoney(f.ReadFloat("Defaults", "dfHours", 10), Currency::FromUnits(100000));
    dfDZ = CutTo255(f.ReadString("Defaults", "dfDZ", "Гривна"));
    // Byte fields keep the low eight bits of what is stored.
    dfCBItem = static_cast<std::uint8_t>(f.ReadInteger("Defaults", "dfCBItem", 0));
    dfSmens = static_cast<std::uint8_t>(f.ReadInteger("Defaults", "dfSmens", 1));
    dfRiskProcent =
        RealToMoney(f.ReadFloat("Defaults", "dfRiskProcent", 20), Currency::FromUnits(200000));
    autoload = static_cast<std::uint8_t>(f.ReadInteger("Options", "autoload", 0));
    DigitGroups = f.ReadBool("Options", "digitgroups", true);
    Author = ReadReportAuthor(f);
    ChosenLanguage = StoredLanguage(f);
    const bool hints = f.ReadBool("Options", "showhint", true);
    // The hint setting lives in the caller's switch, not in a member, so without a switch the
    // value read is dropped and Write stores true.
    if (hintSwitch_) *hintSwitch_ = hints;
}

void TProgramOptions::Write() {
    if (!settings_) return;
    TIniFile& f = *settings_;
    const TIniUpdate update(f);  // all the options in one rewrite
    f.WriteBool("Diagram", "Rotate", Rotate);
    f.WriteFloat("Defaults", "dfHours", dfHours.ToExtended());
    f.WriteString("Defaults", "dfDZ", dfDZ);
    f.WriteInteger("Defaults", "dfCBItem", dfCBItem);
    f.WriteInteger("Defaults", "dfSmens", dfSmens);
    f.WriteFloat("Defaults", "dfRiskProcent", dfRiskProcent.ToExtended());
    f.WriteInteger("Options", "autoload", autoload);
    f.WriteBool("Options", "digitgroups", DigitGroups);
    f.WriteString("Options", "author", Author);
    // The system's language is no value of its own: the key goes.
    if (!ChosenLanguage.empty()) f.WriteString("Options", kLanguageKey, ChosenLanguage);
    else if (f.ValueExists("Options", kLanguageKey)) f.DeleteKey("Options", kLanguageKey);
    f.WriteBool("Options", "showhint", hintSwitch_ ? *hintSwitch_ : true);
}

bool TProgramOptions::Edit() {
    // Calling an empty std::function would throw, so a missing dialog is reported as not accepted.
    if (!EditDialog) return false;
    return EditDialog(*this);
}

}  // namespace kalmeto
