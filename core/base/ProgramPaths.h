#pragma once
// Where the program lives and keeps its files, and the file helpers the
// settings file and the project buffer share.
#include <functional>
#include <string>
#include <string_view>

namespace kalmeto {

// The folder of the running executable, ending with "/".
const std::string& ProgramFolder();
// The program folder when it holds Demos/ or Help/ (the build tree), else the
// installed <program folder>/../share/kalmeto/. Ends with "/".
std::string DataFolder();
// The program folder + "Kalmeto.ini" when that folder is writable, else
// $XDG_CONFIG_HOME/kalmeto/Kalmeto.ini (~/.config by default), the folder
// being created.
std::string SettingsFilePath();
// The same rule for a given program folder (ending with "/").
std::string SettingsFilePathFor(const std::string& programFolder);

// Reads a whole file; false (and a reason in error) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& content, std::string* error = nullptr);
// Replaces a file atomically: a temporary file in the same folder is written,
// flushed to disk and renamed over the target; the target keeps its
// permissions. On failure the old file is untouched and error says why.
bool WriteFileAtomically(const std::string& path, std::string_view content,
                         std::string* error = nullptr);

// The same for a file another writer makes: write is given the temporary
// file's path (created empty) and fills it; false from it, with its error,
// abandons the temporary file and leaves the target as it was.
bool ReplaceFileByWriting(const std::string& path,
                          const std::function<bool(const std::string& temp, std::string& error)>& write,
                          std::string* error = nullptr);

}  // namespace kalmeto
