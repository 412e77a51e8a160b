// The help window: the page in Qt's rich text browser, its own links and
// anchors followed inside with back and forward, web and mail addresses
// handed to the desktop.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

#include "FakeShell.h"
#include "HelpView.h"
#include "TestSupport.h"

namespace kalmeto::gui {
namespace {

TEST(HelpView, FollowsThePagesLinksWithBackAndForwardAndHandsWebAddressesOn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath("Index.htm");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><h1 id=\"top\">Kalmeto</h1><a href=\"#keys\">Клавиши</a>"
               "<a href=\"other.htm\">Другая</a><a href=\"https://kalmeto.ru/\">Сайт</a>"
               "<h2 id=\"keys\">Клавиши</h2></body></html>");
    file.close();
    QFile other(dir.filePath("other.htm"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("<html><body><p>Вторая страница</p></body></html>");
    other.close();

    test::FakeShell shell;
    HelpView view(shell);
    view.Open(page);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTextBrowser* browser = view.Browser();
    EXPECT_TRUE(browser->toPlainText().contains("Kalmeto"));
    EXPECT_FALSE(view.BackButton()->isEnabled());

    emit browser->anchorClicked(QUrl("other.htm"));
    EXPECT_TRUE(browser->toPlainText().contains("Вторая страница"));
    EXPECT_TRUE(view.BackButton()->isEnabled());
    view.BackButton()->click();
    EXPECT_TRUE(browser->toPlainText().contains("Kalmeto"));
    EXPECT_TRUE(view.ForwardButton()->isEnabled());
    view.ForwardButton()->click();
    EXPECT_TRUE(browser->toPlainText().contains("Вторая страница"));

    // A web address is not shown here: the desktop's browser gets it.
    emit browser->anchorClicked(QUrl("https://kalmeto.ru/"));
    EXPECT_TRUE(browser->toPlainText().contains("Вторая страница"));
    ASSERT_FALSE(shell.Urls.empty());
    EXPECT_EQ(shell.Urls.back(), "https://kalmeto.ru/");
}

}  // namespace
}  // namespace kalmeto::gui
