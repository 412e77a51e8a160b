#pragma once
// The ".biz" file type and the help file: at every start the program makes
// sure project files open with it, asking before it changes anything; the
// help menu opens the help page with the desktop's viewer.
#include <string>

#include "base/Translation.h"

namespace kalmeto {

class Dialogs;
class Registry;
class Shell;

// The open command as it is kept for the file class: the program path and
// the placeholder %1, each between double quotes, one blank apart.
std::string OpenCommandFor(const std::string& programPath);
// The icon value: the program path followed by ",0".
std::string IconValueFor(const std::string& programPath);

// Asks, then registers the program as the handler of ".biz" files. Any
// registry failure gives one warning and the program goes on starting.
void RegisterFileType(Registry& registry, Dialogs& dialogs, const std::string& programPath);

// The same registration for the command line, where the command itself is
// the user's consent: every question is taken as answered with OK. False
// when the registry failed; warning then holds the program's warning text.
bool RegisterFileTypeWithoutQuestions(Registry& registry, const std::string& programPath,
                                      std::string& warning);

// dataFolder + "Help/Index.htm", the Russian page.
std::string HelpFilePath(const std::string& dataFolder);
// The help page of the language: the Russian one, or "Help/en/Index.htm"
// for English when that is there (else the Russian one).
std::string HelpFilePath(const std::string& dataFolder, Language language);
// Opens the help page; a missing file or viewer gives no message.
void ShowHelp(Shell& shell, const std::string& dataFolder);
// Whether the help page is there to be shown (a regular file).
bool HelpFileExists(const std::string& path);
// The message when it is not.
std::string HelpMissingWarning(const std::string& path);

// The full path of the running program file ("" when it cannot be told).
std::string RunningProgramPath();

}  // namespace kalmeto
