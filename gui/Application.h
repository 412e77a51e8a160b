#pragma once
// Starts the windows and runs the event loop; returns the exit status.
#include <optional>

#include "base/Translation.h"
#include "project/Headless.h"

namespace kalmeto::gui {
// The language asked for on the command line, if any, wins over the
// options' and the system's.
int RunApplication(int argc, char** argv, std::optional<Language> language = std::nullopt);
// The font the windows are made for (11 pixels, a narrow face first), made
// the application's.
void UseDesignFont();
// The writers the headless commands need from Qt: the PDF is laid out on Qt's
// offscreen platform, started only when a PDF is asked for.
ReportWriters HeadlessReportWriters();
}
