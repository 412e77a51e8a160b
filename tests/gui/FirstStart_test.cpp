// The main window at the first start, when no placement is remembered: it
// opens within the screen, and where the screen has room it shows the
// profit table whole and at least eight rows of the cost table.
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Application.h"
#include "FakeDialogs.h"
#include "MainWindowView.h"
#include "MathSGView.h"
#include "TestSupport.h"
#include "WindowPlacement.h"
#include "base/Numbers.h"
#include "components/Placement.h"
#include "project/ProgramModels.h"

namespace kalmeto::gui {
namespace {

class FirstStart : public ::testing::TestWithParam<bool> {
protected:
    FirstStart() : groupsBefore_(ShowDigitGroups()), fontBefore_(QApplication::font()) {
        SetShowDigitGroups(GetParam());
        // The program's own font: the sizes are made for it.
        UseDesignFont();
    }
    ~FirstStart() override {
        view_.reset();
        QApplication::setFont(fontBefore_);
        SetShowDigitGroups(groupsBefore_);
    }

    // Opens the window as the program does at its first start on a screen
    // of the available area given, with Demo1; placed on the real screen
    // (the offscreen one) when asked.
    void Open(const QRect& available, bool placed = false) {
        view_ = std::make_unique<MainWindowView>(models_.form);
        view_->resize(view_->FirstStartSize(available));
        TForm unplaced;
        unplaced.Left = unplaced.Top = unplaced.Width = unplaced.Height = kNoPlacement;
        if (placed) {
            ApplyPlacement(*view_, unplaced, true);
            ShowPlaced(*view_, unplaced);
        } else {
            view_->show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        models_.form.FormActivate({test::SourcePath("data/Demos/Demo1.biz")});
        ASSERT_EQ(models_.form.Caption(), "Demo1 — Kalmeto");
        QApplication::processEvents();
    }

    // Every column of the profit table within the table, none behind a scroll.
    bool ProfitTableWhole() const {
        const MathSGView& table = *view_->ProfitTable();
        (void)QTest::qWaitFor([&] { return !table.horizontalScrollBar()->isVisible(); }, 1000);
        const int columns = table.horizontalHeader()->length() + table.verticalHeader()->width();
        return columns <= table.contentsRect().width() && !table.horizontalScrollBar()->isVisible();
    }

    bool groupsBefore_;
    QFont fontBefore_;
    test::FakeDialogs dialogs_;
    ProgramModels models_{dialogs_};
    std::unique_ptr<MainWindowView> view_;
};

TEST_P(FirstStart, OnALargeScreenTheResultsAreWholeAndEightCostRowsShown) {
    const QRect available(0, 0, 1920, 1050);
    Open(available);
    EXPECT_LE(view_->width(), available.width());
    EXPECT_LE(view_->height(), available.height());
    EXPECT_GE(view_->ShownCostRows(), 8);
    EXPECT_TRUE(ProfitTableWhole());
    // Larger than the design size (724 x 560) only as far as that needs.
    EXPECT_LT(view_->height(), 720) << view_->width() << "x" << view_->height();
    EXPECT_LT(view_->width(), 1300) << view_->width() << "x" << view_->height();
}

TEST_P(FirstStart, TheWindowOpensWithinTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    Open(area, true);
    EXPECT_TRUE(area.contains(view_->frameGeometry())) << view_->width() << "x" << view_->height();
    // A screen of 1024 x 768 has room for both.
    if (area.width() >= 1024 && area.height() >= 700) {
        EXPECT_GE(view_->ShownCostRows(), 8);
        EXPECT_TRUE(ProfitTableWhole());
    }
}

TEST_P(FirstStart, AtTheWidthOf1024TheProfitTableOfDemo1IsWhole) {
    Open(QRect(0, 0, 1024, 738));
    EXPECT_EQ(view_->width(), 1024);
    EXPECT_GE(view_->ShownCostRows(), 8);
    EXPECT_TRUE(ProfitTableWhole());
}

INSTANTIATE_TEST_SUITE_P(DigitGroups, FirstStart, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Grouped" : "Plain"; });

}  // namespace
}  // namespace kalmeto::gui
