/*
 * Stands in for a settings store that holds nothing: reads hand back the caller's default, writes
 * and deletions report false, and the listings come back empty. The path is kept, but no method
 * here opens it, so a caller has to treat false as "not stored" and go on with its defaults.
 */
#include "mainwindow/IniFile.h"

#include <utility>

namespace kalmeto {

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

// Copies the default into a string of its own, so the result outlives the caller's view.
std::string TIniFile::ReadString(std::string_view, std::string_view, std::string_view d) const { return std::string(d); }
int TIniFile::ReadInteger(std::string_view, std::string_view, int d) const { return d; }
bool TIniFile::ReadBool(std::string_view, std::string_view, bool d) const { return d; }
Extended TIniFile::ReadFloat(std::string_view, std::string_view, Extended d) const { return d; }
bool TIniFile::WriteString(std::string_view, std::string_view, std::string_view) { return false; }
bool TIniFile::WriteInteger(std::string_view, std::string_view, int) { return false; }
bool TIniFile::WriteBool(std::string_view, std::string_view, bool) { return false; }
bool TIniFile::WriteFloat(std::string_view, std::string_view, Extended) { return false; }
bool TIniFile::SectionExists(std::string_view) const { return false; }
bool TIniFile::ValueExists(std::string_view, std::string_view) const { return false; }
bool TIniFile::EraseSection(std::string_view) { return false; }
bool TIniFile::DeleteKey(std::string_view, std::string_view) { return false; }
std::vector<std::string> TIniFile::ReadSection(std::string_view) const { return {}; }
std::vector<std::string> TIniFile::ReadSections() const { return {}; }

}  // namespace kalmeto
