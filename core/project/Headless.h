#pragma once
// The commands that run without a display: --report and --convert. They
// build the windows' models as the program does at start (options at their
// defaults, no settings file read or written), open the file as the first
// command-line argument is opened, and print or save the result.
#include <iosfwd>
#include <string>
#include <vector>

namespace kalmeto {

// The usage text of the program (for --help and for usage errors).
const char* UsageText();

// True when the arguments name a headless command.
bool IsHeadlessCommand(const std::vector<std::string>& args);

// Runs it; returns the exit status: 0 done, 1 usage error, 2 the file was
// refused or could not be read, 3 the output could not be written.
int RunHeadlessCommand(const std::vector<std::string>& args);
int RunHeadlessCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kalmeto
