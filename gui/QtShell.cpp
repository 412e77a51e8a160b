#include "QtShell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace kalmeto::gui {

bool QtShell::OpenUrl(const std::string& url) {
    // Only web and mail addresses: a text handed over never starts a local
    // program or opens a local file.
    if (!IsOpenableUrl(url)) return false;
    const QUrl qurl(QString::fromStdString(url), QUrl::StrictMode);
    if (!qurl.isValid()) return false;
    return QDesktopServices::openUrl(qurl);
}

bool QtShell::OpenFile(const std::string& path) {
    if (path.empty()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace kalmeto::gui
