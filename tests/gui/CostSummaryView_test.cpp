// The cost summary window on screen: shown and hidden through its model, and
// its own close button releases the main window's toggle.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

#include "MathSGView.h"
#include "CostSummaryView.h"
#include "components/VButObjects.h"
#include "base/IniFile.h"
#include "components/Placement.h"
#include "windows/CostSummaryWindow.h"

namespace kalmeto::gui {
namespace {

class CostSummaryViewTest : public ::testing::Test {
protected:
    CostSummaryViewTest() : item("MZatratsShow", "&затраты", "F7"), toggle("AcBitBtn2") {
        toggle.SetActive(false);
        toggle.SetMenushka(&item);
        // What the main window's toggle does with the window.
        toggle.OnSetActive = [this](TControl*, bool on) { form.SetVisible(on); };
        form.Toggle = &toggle;
        form.FormCreate(nullptr);
        view = std::make_unique<CostSummaryView>(form);
    }

    TCostSummaryWindow form;
    TMenuItem item;
    TAcBitBtn toggle;
    std::unique_ptr<CostSummaryView> view;
};

TEST_F(CostSummaryViewTest, TheToggleShowsAndHidesTheWindowAtItsDesignSize) {
    EXPECT_FALSE(view->isVisible());
    toggle.Click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), QString("Затраты"));
    EXPECT_EQ(view->size(), QSize(631, 258));
    EXPECT_TRUE(view->windowFlags() & Qt::WindowStaysOnTopHint);
    // The table fills the width and is as high as its twelve rows of 20 and lines.
    EXPECT_EQ(view->Table()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(view->Table()->width(), 630);
    EXPECT_EQ(view->Table()->height(), 12 * 21 + 2 * view->Table()->frameWidth());
    // Wider, the table grows with the window and its period columns share the room.
    view->resize(631 + 90, 258);
    QApplication::processEvents();
    EXPECT_EQ(view->Table()->width(), 630 + 90);
    EXPECT_GT(form.SG.ColWidths(1), TCostSummaryWindow::kPeriodColWidth);
    EXPECT_EQ(form.SG.ColWidths(9), form.SG.ColWidths(1));
    EXPECT_EQ(form.SG.ColWidths(0) + 9 * form.SG.ColWidths(1) + 10 * form.SG.GridLineWidth(), form.SG.ClientWidth);
    item.Click();  // the menu item toggles it off again
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(toggle.Active());
}

TEST_F(CostSummaryViewTest, ItsCloseButtonReleasesTheToggleAndUnchecksTheMenuItem) {
    toggle.Click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(toggle.Active());
    ASSERT_TRUE(item.Checked);
    view->close();
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(toggle.Active());
    EXPECT_FALSE(item.Checked);
    // And the toggle opens it again.
    toggle.Click();
    EXPECT_TRUE(view->isVisible());
}

TEST_F(CostSummaryViewTest, WithNothingStoredItOpensBesideTheMainWindow) {
    QWidget main;
    main.setGeometry(300, 200, 724, 542);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    CostSummaryView beside(form, &main);
    form.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beside));
    EXPECT_GT(beside.x(), main.x());
    EXPECT_GT(beside.y(), main.y());
    form.SetVisible(false);
}

TEST_F(CostSummaryViewTest, KeepsItsPositionButNotASize) {
    form.Left = 120;
    form.Top = 90;
    form.Width = 1000;
    form.Height = 900;
    CostSummaryView placed(form);
    EXPECT_EQ(placed.pos(), QPoint(120, 90));
    EXPECT_EQ(placed.size(), QSize(631, 258));
    placed.move(150, 110);
    placed.CapturePlacement();
    EXPECT_EQ(form.Left, 150);
    EXPECT_EQ(form.Top, 110);
}

}  // namespace
}  // namespace kalmeto::gui
