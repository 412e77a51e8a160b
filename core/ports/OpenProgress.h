#pragma once
// What a long open tells while it spreads a project into the windows, page
// by page. The GUI shows it and keeps the windows painted between the steps
// (without a cancel: an open stopped halfway would leave half a project);
// the headless commands have none.
#include <string>

namespace kalmeto {

class OpenProgress {
public:
    virtual ~OpenProgress() = default;

    // An open begins (the file is about to be read).
    virtual void Begin() = 0;
    // Step `done` of `total` begins; `what` tells of it ("Чтение страницы
    // «Зарплата»"). Between the steps the project is partly read: whatever
    // runs there leaves the project alone while TMainWindow::Opening is set.
    virtual void Step(int done, int total, const std::string& what) = 0;
    // The open has ended, whichever way.
    virtual void End() = 0;
};

}  // namespace kalmeto
