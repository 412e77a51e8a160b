#pragma once
// Starts the windows and runs the event loop; returns the exit status.
namespace kalmeto::gui {
int RunApplication(int argc, char** argv);
}
