#pragma once
// The commands that run without a display: --report and --convert. They
// build the windows' models as the program does at start (options at their
// defaults, no settings file written; the PDF alone asks for "Составитель"),
// open the file as the first command-line argument is opened, and print or
// save the result.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kalmeto {

// The usage text of the program (for --help and for usage errors).
std::string UsageText();

// The window command takes project files alone ("--" before a name that
// begins with "-"): empty when the arguments are such, else what is wrong
// (an unknown option is a usage error, not a window).
std::string WindowArgumentsError(const std::vector<std::string>& args);
// Whether the environment names a display the window could open on (or a
// platform asked for by name); the window command without one says
// NoDisplayText() and ends with status 1.
bool DisplayNamed();
std::string NoDisplayText();

// True when the arguments name a headless command.
bool IsHeadlessCommand(const std::vector<std::string>& args);

struct ReportPicture;

// What the program writes that the core does not: the PDF of the report,
// written to path (through a temporary file renamed over it); false with
// error set when it could not be written.
// Author gives "Составитель" of the options for the printed report (none
// when empty or not set).
struct ReportWriters {
    std::function<bool(const ReportPicture& picture, const std::string& path, std::string& error)> Pdf;
    std::function<std::string()> Author;
};

// Runs it; returns the exit status: 0 done, 1 usage error, 2 the file was
// refused or could not be read, 3 the output could not be written.
int RunHeadlessCommand(const std::vector<std::string>& args, const ReportWriters& writers = {});
int RunHeadlessCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                       const ReportWriters& writers = {});

}  // namespace kalmeto
