#pragma once
// The general error message: Qt does not carry exceptions through its event
// loop, so every place where a view calls into a model runs the call through
// Guard. An error that escapes the handler is shown in an error box and the
// program goes on.
#include <functional>
#include <string>

class QWidget;

namespace kalmeto::gui {

// Shows the error box (caption the application title, error icon).
void ShowGeneralError(const std::string& text);

// Runs the call; an exception is caught and shown. Returns false when one was.
bool Guard(const std::function<void()>& call);

// Tests replace the box to see what would be shown (nullptr restores it).
void SetGeneralErrorSinkForTests(std::function<void(const std::string&)> sink);

}  // namespace kalmeto::gui
