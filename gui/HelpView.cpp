/*
 * Shows a local help page in a window with back and forward buttons and follows the links clicked
 * in it. Open loads a page and brings the window up; from then on a clicked link arrives in
 * Follow, which hands web and mail addresses to the shell and loads the others into the browser.
 * The shell is kept by reference and must outlive the window.
 */
#include "HelpView.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "WindowPlacement.h"
#include "ports/Shell.h"

namespace kalmeto::gui {

HelpView::HelpView(Shell& shell, QWidget* parent) : QWidget(parent, Qt::Window), shell_(shell) {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QString::fromUtf8("Справка"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    auto button = [this, bar](QStyle::StandardPixmap icon, const char* name, const char* tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QString::fromUtf8(tip));
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    back_ = button(QStyle::SP_ArrowBack, "Back", "Назад (Alt+Влево)");
    forward_ = button(QStyle::SP_ArrowForward, "Forward", "Вперёд (Alt+Вправо)");
    bar->addStretch(1);
    column->addLayout(bar);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Every link comes here: the page's own are followed in the window, the
    // others go to the desktop.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    column->addWidget(browser_, 1);

    // A new browser has no history yet, so both buttons start disabled and wait for its signals.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpView::Follow);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Closing only hides the window, as it is not set here to delete itself, so Open can show it
    // again.
    connect(close, &QShortcut::activated, this, &QWidget::close);
    resize(760, 560);
    FitOnScreen(*this);
}

void HelpView::Open(const QString& path) {
    browser_->setSource(QUrl::fromLocalFile(path));
    // show() alone does not lift a window that is already open behind others.
    show();
    raise();
    activateWindow();
}

void HelpView::Follow(const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        shell_.OpenUrl(url.toString().toStdString());
        return;
    }
    // An anchor of the page, or another page of the help beside it.
    browser_->setSource(browser_->source().resolved(url));
}

}  // namespace kalmeto::gui
