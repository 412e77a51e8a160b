// The about box on screen: the view follows the model's scroll, icons and
// exclamation mark, hands link clicks to the shell and closes through the
// model so that the application icon comes back.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "AboutView.h"
#include "FakeDialogs.h"
#include "Glyphs.h"
#include "FakeShell.h"
#include "TestSupport.h"
#include "components/AboutBox.h"
#include "components/FormIcons.h"

// The pictures live in the GUI library's resources.
static void InitPictures() {
    Q_INIT_RESOURCE(about);
    Q_INIT_RESOURCE(main);
}

namespace kalmeto::gui {
namespace {

// The program's pictures, read without Qt's image plugins (the icon decoded
// when the program was built), show exactly the pixels of the pictures read
// the usual way.
TEST(ProgramPictures, ShowTheSamePixelsAsThePicturesReadByQt) {
    for (const char* name : {kProgramIcon, ":/about/smile.png", ":/glyphs/glyph00.png", ":/glyphs/glyph12.png",
                             ":/HANDSHID.bmp"}) {
        SCOPED_TRACE(name);
        InitPictures();
        const QImage byQt(QString::fromLatin1(name));
        ASSERT_FALSE(byQt.isNull());
        const QImage shown = QPixmap::fromImage(byQt).toImage();
        EXPECT_EQ(QPixmap::fromImage(ProgramImage(QString::fromLatin1(name))).toImage(), shown);
        const QIcon icon = ProgramIcon(QString::fromLatin1(name));
        EXPECT_EQ(icon.availableSizes(), QList<QSize>{byQt.size()});
        EXPECT_EQ(icon.pixmap(byQt.size()).toImage(), shown);
    }
    // A name that is no picture gives none; an empty one an empty icon.
    EXPECT_TRUE(ProgramImage(QStringLiteral(":/no/such.png")).isNull());
    EXPECT_TRUE(ProgramIcon(QString()).isNull());
}

TEST(AboutView, FollowsTheModalShowingAndRestoresTheApplicationIcon) {
    test::FakeShell shell;
    test::FakeDialogs dialogs;
    TIconSlot appIcon{TIcon{kProgramIcon}};
    BindApplicationIcon(appIcon);
    ASSERT_FALSE(QApplication::windowIcon().isNull());  // the program icon is compiled in

    TAboutBox about(shell, dialogs, appIcon, test::SourcePath("data/"));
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
        for (int i = 0; i < 289; ++i) about.scrollTimer.Tick();  // both passes
        EXPECT_EQ(text->y(), -101);
        about.PA.Timer.Tick();  // first image, "tik": hidden
        EXPECT_FALSE(bang->isVisible());
        about.PA.Timer.Tick();  // second image, "tak": shown
        EXPECT_TRUE(bang->isVisible());
        EXPECT_EQ(appIcon.Icon().Name, kSmileIcon);

        // The licence is told whole, inside the box.
        auto* licence = view.findChild<QLabel*>("LicenceLabel");
        ASSERT_NE(licence, nullptr);
        EXPECT_EQ(licence->text(), QString("Свободная программа: GNU GPL версии 3 или более поздней"));
        EXPECT_TRUE(licence->isVisible());
        EXPECT_LE(licence->fontMetrics().horizontalAdvance(licence->text()), licence->width());
        EXPECT_TRUE(view.rect().contains(QRect(licence->mapTo(&view, QPoint(0, 0)), licence->size())));

        QTest::mouseClick(view.findChild<QLabel*>("Label1"), Qt::LeftButton);
        QTest::mouseClick(logo, Qt::LeftButton);
        QTest::mouseClick(licence, Qt::LeftButton);
        QTest::mouseClick(view.findChild<QLabel*>("Label12"), Qt::LeftButton);  // not a link
        view.findChild<QPushButton*>("BClose")->click();
    });
    about.ShowAbout();  // returns when the box is closed
    ASSERT_TRUE(checked);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(shell.Urls, (std::vector<std::string>{std::string("mailto:") + kMakerEmail, kMakerSite, kLicenceUrl}));
    EXPECT_EQ(appIcon.Icon().Name, kProgramIcon);
    EXPECT_EQ(about.scrollPanel.Top, -5);
    EXPECT_FALSE(about.scrollTimer.Enabled());
    EXPECT_FALSE(about.PA.Timer.Enabled());
}

}  // namespace
}  // namespace kalmeto::gui
