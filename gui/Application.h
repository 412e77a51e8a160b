#pragma once
// Starts the windows and runs the event loop; returns the exit status.
#include "project/Headless.h"

namespace kalmeto::gui {
int RunApplication(int argc, char** argv);
// The font the windows are made for (11 pixels, a narrow face first), made
// the application's.
void UseDesignFont();
// The writers the headless commands need from Qt: the PDF is laid out on Qt's
// offscreen platform, started only when a PDF is asked for.
ReportWriters HeadlessReportWriters();
}
