// The about box on screen: the view follows the model's scroll, icons and
// exclamation mark, hands link clicks to the shell and closes through the
// model so that the application icon comes back.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "AboutView.h"
#include "FakeDialogs.h"
#include "FakeShell.h"
#include "TestSupport.h"
#include "components/About.h"

namespace kalmeto::gui {
namespace {

TEST(AboutView, FollowsTheModalShowingAndRestoresTheApplicationIcon) {
    test::FakeShell shell;
    test::FakeDialogs dialogs;
    TIconSlot appIcon{TIcon{kProgramIcon}};
    BindApplicationIcon(appIcon);
    ASSERT_FALSE(QApplication::windowIcon().isNull());  // the program icon is compiled in

    TFormAbout about(shell, dialogs, appIcon, test::SourcePath("data/"));
    AboutView view(about);
    EXPECT_EQ(view.windowTitle(), QString("О программе"));
    EXPECT_EQ(view.size(), QSize(425, 289));
    auto* logo = view.findChild<QLabel*>("Image1");
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->pixmap().isNull());  // Logo.bmp loaded

    bool checked = false;
    QTimer::singleShot(0, &view, [&] {
        checked = true;
        EXPECT_TRUE(view.isVisible());
        auto* text = view.findChild<QWidget*>("Panel4");
        auto* bang = view.findChild<QLabel*>("VZ");
        ASSERT_TRUE(text && bang);
        EXPECT_EQ(text->y(), -5);
        for (int i = 0; i < 289; ++i) about.T1.Tick();  // both passes
        EXPECT_EQ(text->y(), -101);
        about.PA.Timer.Tick();  // first image, "tik": hidden
        EXPECT_FALSE(bang->isVisible());
        about.PA.Timer.Tick();  // second image, "tak": shown
        EXPECT_TRUE(bang->isVisible());
        EXPECT_EQ(appIcon.Icon().Name, kSmileIcon);

        QTest::mouseClick(view.findChild<QLabel*>("Label1"), Qt::LeftButton);
        QTest::mouseClick(logo, Qt::LeftButton);
        QTest::mouseClick(view.findChild<QLabel*>("Label12"), Qt::LeftButton);  // not a link
        view.findChild<QPushButton*>("BClose")->click();
    });
    about.ShowAbout();  // returns when the box is closed
    ASSERT_TRUE(checked);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(shell.Urls, (std::vector<std::string>{std::string("mailto:") + kMakerEmail, kMakerSite}));
    EXPECT_EQ(appIcon.Icon().Name, kProgramIcon);
    EXPECT_EQ(about.Panel4.Top, -5);
    EXPECT_FALSE(about.T1.Enabled());
    EXPECT_FALSE(about.PA.Timer.Enabled());
}

}  // namespace
}  // namespace kalmeto::gui
