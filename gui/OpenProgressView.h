#pragma once
// The progress of a long open on screen. Once an open has taken 150 ms, a
// modal dialog tells which page is being read and the windows are painted
// between the pages. It has no cancel (an open stopped halfway would leave
// half a project): Escape and the window's close button do nothing.
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>

#include "ports/OpenProgress.h"

class QProgressDialog;
class QWidget;

namespace kalmeto::gui {

class OpenProgressView : public OpenProgress {
public:
    static constexpr qint64 kShowAfterMs = 150;
    // Once shown, the dialog follows the pages at most this often.
    static constexpr qint64 kShowEveryMs = 30;

    explicit OpenProgressView(QWidget* parent);
    ~OpenProgressView() override;
    OpenProgressView(const OpenProgressView&) = delete;
    OpenProgressView& operator=(const OpenProgressView&) = delete;

    void Begin() override;
    void Step(int done, int total, const std::string& what) override;
    void End() override;

    // Milliseconds since the open began; tests set it.
    std::function<qint64()> Elapsed;
    // The dialog while it is shown, else null.
    QProgressDialog* Dialog() const;

private:
    QWidget* parent_;
    QElapsedTimer clock_;
    qint64 shownAt_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace kalmeto::gui
