// Kalmeto: the program entry. A headless command when the arguments name one,
// else the windows.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Application.h"
#include "QtCatalogue.h"
#include "base/Translation.h"
#include "components/AboutBox.h"
#include "project/Headless.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The language first: every text from here on is in it. Without a window
    // the command line or the system decides; the window also reads the
    // options.
    std::optional<std::string> wrongLanguage;
    const std::optional<kalmeto::Language> language = kalmeto::TakeLanguageOption(args, wrongLanguage);
    kalmeto::gui::UseLanguage(language.value_or(kalmeto::SystemLanguage()));
    if (wrongLanguage) {
        std::cerr << "kalmeto: " << kalmeto::LanguageOptionError(*wrongLanguage) << "\n" << kalmeto::UsageText();
        return 1;
    }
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
    // The application sees the arguments without the language.
    std::vector<char*> rest{argv[0]};
    for (auto& a : args) rest.push_back(a.data());
    rest.push_back(nullptr);
    int restCount = static_cast<int>(rest.size()) - 1;
    return kalmeto::gui::RunApplication(restCount, rest.data(), language);
}
