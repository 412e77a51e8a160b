#pragma once
// The help page in a window of the program: Qt's rich text browser follows
// the page's own links and anchors, with back and forward; links to the web
// and mail addresses go to the desktop through the shell.
#include <QWidget>

class QTextBrowser;
class QToolButton;
class QUrl;

namespace kalmeto {
class Shell;
}

namespace kalmeto::gui {

class HelpView : public QWidget {
    Q_OBJECT
public:
    HelpView(Shell& shell, QWidget* parent = nullptr);

    // Shows the page (a local HTML file) and brings the window up.
    void Open(const QString& path);
    QTextBrowser* Browser() const { return browser_; }
    QToolButton* BackButton() const { return back_; }
    QToolButton* ForwardButton() const { return forward_; }

private:
    void Follow(const QUrl& url);

    Shell& shell_;
    QTextBrowser* browser_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
};

}  // namespace kalmeto::gui
