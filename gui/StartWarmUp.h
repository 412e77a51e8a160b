#pragma once
// Work of the start that does not depend on the windows, done on other cores
// while the application connects to the display: reading the font
// configuration (every file of the system's fontconfig folder, which the
// first text measured waits for) and loading Qt's image plugins (the first
// picture Qt reads on its own, a style's, makes it load every one of them,
// with the libraries they need). What is not done when it is wanted is
// waited for or done as without the warm-up, so the windows get what they
// would have made themselves.
#include <future>

namespace kalmeto::gui {

class StartWarmUp {
public:
    // Starts the work: first thing, before the application object.
    StartWarmUp();
    // Waits for what is still running.
    ~StartWarmUp();
    StartWarmUp(const StartWarmUp&) = delete;
    StartWarmUp& operator=(const StartWarmUp&) = delete;

    // Waits until the font configuration is read and the image plugins are
    // loaded (before the first window is built).
    void Ready();

private:
    std::future<void> fonts_;
    std::future<void> plugins_;
};

// Work that wants the application object, done on other cores while the
// main window is built:
// - the connection to the desktop's session bus. Qt asks the bus, when the
//   window's menu bar is made, whether the desktop shows menus of its own;
//   that first question connects to the bus (or, where there is none, tries
//   to start one), which the window waited for. Qt keeps the one connection
//   for the process, so its own question finds it made.
// - the list of Qt's image plugins. The first picture Qt reads without a
//   named format (a tool bar's extension arrow) has every plugin's
//   description read and every plugin made; Qt keeps them for the process.
// Both need the application's library paths and Qt's bus connections want
// the application object: started after it, ended before it goes.
class ApplicationWarmUp {
public:
    ApplicationWarmUp();
    ~ApplicationWarmUp();
    ApplicationWarmUp(const ApplicationWarmUp&) = delete;
    ApplicationWarmUp& operator=(const ApplicationWarmUp&) = delete;

private:
    std::future<void> bus_;
    std::future<void> imageFormats_;
};

}  // namespace kalmeto::gui
