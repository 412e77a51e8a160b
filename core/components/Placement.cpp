/*
 * Copies a window's size, position and maximized flag between the form's fields and the settings
 * section called after its Name. Both directions must keep to the same key names.
 */
#include "components/Placement.h"

#include "base/IniFile.h"

namespace kalmeto {

namespace {
// The caller's current value is overwritten only when the key holds something other than
// kNoPlacement, so without a "Width" key a window 800 wide stays 800.
void ReadKey(TIniFile& file, const std::string& section, const char* key, int& value) {
    const long long stored = file.ReadInteger(section, key, kNoPlacement);
    if (stored == kNoPlacement) return;
    value = static_cast<int>(stored);
}
}  // namespace

void RestorePlacement(TForm& window, TIniFile& file, bool withSize) {
    const std::string& section = window.Name;
    if (withSize) {
        ReadKey(file, section, "Width", window.Width);
        ReadKey(file, section, "Height", window.Height);
    }
    ReadKey(file, section, "Top", window.Top);
    ReadKey(file, section, "Left", window.Left);
    // Unlike the numbers, a missing "WS" does not keep the current state: it reads as false and
    // gives wsNormal.
    window.WindowState = file.ReadBool(section, "WS", false) ? TWindowState::wsMaximized
                                                            : TWindowState::wsNormal;
}

void SavePlacement(const TForm& window, TIniFile& file) {
    const std::string& section = window.Name;
    const TIniUpdate update(file);  // the five keys in one rewrite
    file.WriteBool(section, "WS", window.WindowState == TWindowState::wsMaximized);
    file.WriteInteger(section, "Width", window.Width);
    file.WriteInteger(section, "Height", window.Height);
    file.WriteInteger(section, "Top", window.Top);
    file.WriteInteger(section, "Left", window.Left);
}

}  // namespace kalmeto
