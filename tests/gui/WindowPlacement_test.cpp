// A window's placement goes to the model and comes back unchanged, and a
// position on no screen is brought back onto one.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "WindowPlacement.h"
#include "mainwindow/Placement.h"

namespace kalmeto::gui {
namespace {

TEST(WindowPlacement, SavedPlacementComesBackUnchanged) {
    TForm stored;
    stored.Left = 40, stored.Top = 30, stored.Width = 640, stored.Height = 480;
    QWidget window;
    ApplyPlacement(window, stored, true);
    ShowPlaced(window, stored);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TForm saved;
    CapturePlacement(window, saved);
    EXPECT_EQ(saved.Left, 40);
    EXPECT_EQ(saved.Top, 30);
    EXPECT_EQ(saved.Width, 640);
    EXPECT_EQ(saved.Height, 480);
    EXPECT_EQ(saved.WindowState, TWindowState::wsNormal);
}

TEST(WindowPlacement, WithoutSizeOrStoredValuesTheWindowKeepsItsOwn) {
    QWidget window;
    window.resize(300, 200);
    window.move(10, 20);
    TForm stored;
    stored.Left = stored.Top = kNoPlacement;
    stored.Width = 900, stored.Height = 700;
    ApplyPlacement(window, stored, false);
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.pos(), QPoint(10, 20));
}

TEST(WindowPlacement, PositionOnNoScreenIsMovedOntoTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    TForm stored;
    stored.Left = 30000, stored.Top = -30000, stored.Width = 400, stored.Height = 300;
    QWidget window;
    ApplyPlacement(window, stored, true);
    EXPECT_TRUE(screen->availableGeometry().intersects(QRect(window.pos(), window.size())));
}

}  // namespace
}  // namespace kalmeto::gui
