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

}  // namespace kalmeto::gui
