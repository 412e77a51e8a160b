// Kalmeto: the program entry. A headless command when the arguments name one,
// else the windows.
#include <iostream>
#include <string>
#include <vector>

#include "Application.h"
#include "components/AboutBox.h"
#include "project/Headless.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args) {
        if (a == "--") break;  // file names follow
        if (a == "--help") { std::cout << kalmeto::UsageText(); return 0; }
        if (a == "--version") { std::cout << kalmeto::VersionText(); return 0; }
    }
    if (kalmeto::IsHeadlessCommand(args)) return kalmeto::RunHeadlessCommand(args, kalmeto::gui::HeadlessReportWriters());
    // The window: project files alone, and a display to show it on.
    const std::string wrong = kalmeto::WindowArgumentsError(args);
    if (!wrong.empty()) {
        std::cerr << "kalmeto: " << wrong << "\n" << kalmeto::UsageText();
        return 1;
    }
    if (!kalmeto::DisplayNamed()) {
        std::cerr << kalmeto::NoDisplayText();
        return 1;
    }
    return kalmeto::gui::RunApplication(argc, argv);
}
