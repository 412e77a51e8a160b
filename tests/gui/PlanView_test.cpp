// The plan window on the offscreen platform, with the main window and Demo1:
// F10 shows and hides it, its four tabs are there, a setting typed into the
// assumptions table recalculates the plan and redraws its chart, and its own
// close button releases the toggle.
#include <QAbstractSeries>
#include <QApplication>
#include <QBarSeries>
#include <QChart>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ErrorGuard.h"
#include "FakeDialogs.h"
#include "MainWindowView.h"
#include "MathSGView.h"
#include "FinancingView.h"
#include "PlanView.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "project/ProgramModels.h"

namespace kalmeto::gui {
namespace {

// Real models and both windows run together here; only the dialogs are fakes. Errors reported
// through the general sink gather in errors_ and fail the test in TearDown.
class PlanViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The comma is set before anything is built or loaded, and the financing test expects it
        // in the legend text "1,2".
        SetDecimalSeparator(",");
        // The sink captures this fixture, so TearDown has to remove it before the fixture goes
        // away.
        SetGeneralErrorSinkForTests([this](const std::string& text) { errors_.push_back(text); });
        main_ = std::make_unique<MainWindowView>(program_.form);
        view_ = std::make_unique<PlanView>(program_.plan, main_.get());
        main_->show();
        program_.form.FormActivate({test::SourcePath("data/Demos/Demo1.biz")});
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        QApplication::processEvents();
    }
    void TearDown() override {
        // The plan window was given the main window at construction and so goes first. The sink is
        // removed after both, so that errors raised while they are destroyed still count. The
        // message calls front() only when the check fails, that is when errors_ has an element.
        view_.reset();
        main_.reset();
        SetGeneralErrorSinkForTests(nullptr);
        EXPECT_TRUE(errors_.empty()) << errors_.front();
    }
    void F10() {
        // The plan window may be the active one after it is shown, so the main window is brought
        // forward before the key is sent.
        main_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        // Keys go to the focused widget, as they would from a keyboard; the main window takes them
        // only when nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : main_.get();
        QTest::keyClick(target, Qt::Key_F10);
        QApplication::processEvents();
    }
    // The last point of the cumulative line.
    double CumulativeAtTheEnd() const {
        // The result is 0 both when the series is missing and when it has no points, so a caller
        // that checks for a nonzero value also checks that the line was drawn.
        for (QAbstractSeries* s : view_->FlowChart()->series())
            if (s->name() == QStringLiteral("Накопленный поток")) {
                // The cast is unchecked and rests on the series with this name being a line.
                auto* line = static_cast<QLineSeries*>(s);
                return line->count() ? line->at(line->count() - 1).y() : 0;
            }
        return 0;
    }

    // Order matters: program_ uses dialogs_, and the windows use program_, so the windows come
    // later and are destroyed earlier.
    test::FakeDialogs dialogs_;
    ProgramModels program_{dialogs_};
    std::unique_ptr<MainWindowView> main_;
    std::unique_ptr<PlanView> view_;
    std::vector<std::string> errors_;
};

TEST_F(PlanViewTest, F10ShowsTheTabsAndATypedSettingRedrawsThePlan) {
    EXPECT_FALSE(view_->isVisible());
    F10();
    ASSERT_TRUE(view_->isVisible());
    EXPECT_EQ(view_->windowTitle(), QStringLiteral("План"));
    ASSERT_EQ(view_->Tabs()->count(), 5);
    EXPECT_EQ(view_->Tabs()->tabText(0), QStringLiteral("Допущения"));
    EXPECT_EQ(view_->Tabs()->tabText(3), QStringLiteral("График"));
    EXPECT_FALSE(view_->Reason()->isVisible());
    ASSERT_FALSE(view_->FlowChart()->series().isEmpty());
    const double before = CumulativeAtTheEnd();
    EXPECT_NE(before, 0);

    // Typed into the first year's volume: 50 %.
    MathSGView* table = view_->SettingsTable();
    // Column 1 is the first year, so the value typed here is looked for in Volume[0] below.
    program_.plan.settingsTable.UserSelectCell(1, prVolume);
    table->setFocus();
    for (const QChar c : QStringLiteral("50")) {
        // The focus is looked up again for each character, because the first one may open a cell
        // editor that takes the focus; the "0" then has to follow the "5" there.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : table;
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : table, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(program_.form.ProjectPlan);
    EXPECT_EQ(program_.form.ProjectPlan->Volume[0], ReadMoney("50"));
    EXPECT_TRUE(program_.form.Modified);
    // Half the volume in the first year must pull down the end of the cumulative line, which shows
    // that the chart was redrawn and not only the model changed.
    EXPECT_LT(CumulativeAtTheEnd(), before);

    F10();
    EXPECT_FALSE(view_->isVisible());
    EXPECT_FALSE(program_.form.planToggle.Active());
}

// The tab "Финансирование": its button adds a loan, the chart then draws the
// cash balance, DSCR and the threshold line.
TEST_F(PlanViewTest, TheFinancingTabAddsALoanAndDrawsItsChart) {
    F10();
    ASSERT_TRUE(view_->isVisible());
    EXPECT_EQ(view_->Tabs()->tabText(4), QStringLiteral("Финансирование"));
    view_->Tabs()->setCurrentIndex(4);
    auto* tab = view_->findChild<FinancingView*>(QStringLiteral("FinancingTab"));
    ASSERT_NE(tab, nullptr);
    // Without loans the chart has no series at all, so the three names found after the click come
    // from the added loan.
    EXPECT_TRUE(tab->Chart()->series().isEmpty());
    auto* add = tab->findChild<QPushButton*>(QStringLiteral("BAddLoan"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(program_.form.ProjectFinancing.Loans.size(), 1u);
    EXPECT_TRUE(program_.form.Modified);
    QStringList names;
    for (QAbstractSeries* s : tab->Chart()->series()) names << s->name();
    // The lists are compared in order, so adding, renaming or reordering a series breaks this
    // check.
    EXPECT_EQ(names, QStringList({QStringLiteral("Остаток денежных средств"), QStringLiteral("DSCR"),
                                  QStringLiteral("Порог DSCR: 1,2")}));
    F10();
}

TEST_F(PlanViewTest, ItsCloseButtonReleasesTheToggle) {
    F10();
    ASSERT_TRUE(view_->isVisible());
    // The window is closed directly, past the toggle, so the change has to travel back from the
    // view to the model and on to the toggle.
    view_->close();
    QApplication::processEvents();
    EXPECT_FALSE(view_->isVisible());
    EXPECT_FALSE(program_.plan.Visible());
    EXPECT_FALSE(program_.form.planToggle.Active());
}

}  // namespace
}  // namespace kalmeto::gui
