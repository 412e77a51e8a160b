#pragma once
// The shell port over QDesktopServices (xdg-open on a Linux desktop).
#include "ports/Shell.h"

namespace kalmeto::gui {

class QtShell : public Shell {
public:
    bool OpenUrl(const std::string& url) override;
    bool OpenFile(const std::string& path) override;
};

}  // namespace kalmeto::gui
