// The diagram window on screen: the pie answers clicks and drags as the model
// says, and the window closes by F8 wherever the focus is.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

#include "DiagramView.h"
#include "windows/CalcState.h"
#include "base/StringConstant.h"
#include "base/IniFile.h"
#include "components/Placement.h"
#include "windows/DiagramWindow.h"

namespace kalmeto::gui {
namespace {

// Runs the diagram view over its window model and checks both sides: a widget is clicked, dragged
// or closed and the model is read, or the model is filled and the widgets are read. The link class
// takes the main window's place, holding the calculation state and noting whether the project was
// modified. Link, categories and state must be in the form before it is created, and the view is
// built after that. Showing it means making the form visible, activating it and then showing the
// view, while the modal tests leave these steps to ShowModal.
class DiagramLink : public TMainLink {
public:
    TCalcState& CalcState() override { return state; }
    // Latches: once true has been passed, a later false does not clear it. A test that finds it
    // false therefore knows that nothing has marked the project as modified since the link was
    // made.
    void SetModified(bool value) override { modified = modified || value; }
    void Recalculate(TReread) override {}
    void CategoryChosen() override {}
    const std::array<std::string, kPageCount>& PageNames() const override { return PageTabNames(); }
    bool RotateOption() const override { return rotate; }
    // The form reaches this same bool by two ways, through the link and through its RotateSwitch
    // pointer, so a test reading link.rotate sees a change made by either.
    void SetRotateOption(bool value) override { rotate = value; }

    TCalcState state;
    bool modified = false;
    bool rotate = true;
};

// Currency counts in ten-thousandths, so Money(300) is 3000000 units. The cast comes before the
// multiplication because 300000 * 10000 would already overflow a 32-bit int.
Currency Money(int whole) { return Currency::FromUnits(static_cast<std::int64_t>(whole) * 10000); }

// Red is taken from bits 16 to 23, green from 8 to 15 and blue from the lowest eight: 0x102030
// becomes QColor(16, 32, 48).
QColor Rgb(Color c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

class DiagramViewTest : public ::testing::Test {
protected:
    DiagramViewTest() {
        form.SetMainLink(&link);
        form.RotateSwitch = &link.rotate;
        // Three categories on the per-unit page: 300, 200 and 100 per unit.
        form.AddIndexEntry(1, "Аренда", "офис", Money(300));
        form.AddIndexEntry(1, "Связь", "телефон", Money(200));
        form.AddIndexEntry(1, "Транспорт", "бензин", Money(100));
        form.RebuildKnownCategories();
        link.state.RevenuePerUnit = 1000;
        // The sum of the three entries, 300 + 200 + 100, which makes them a half, a third and a
        // sixth of all costs. Change an entry and this total has to follow.
        link.state.TotalCostPerUnit = 600;
        link.state.UnforeseenMultiplier.fill(1);  // no unforeseen costs anywhere
        link.rotate = true;
        form.FormCreate(nullptr);
        form.SetCaption("Проект1 — Диаграмма");
        view = std::make_unique<DiagramView>(form);
    }

    // The window shown as the modal loop would show it, without blocking.
    void Show() {
        form.SetVisible(true);
        form.FormActivate();
        view->show();
        // A failed ASSERT returns from Show only, not from the test that called it, so the test's
        // own checks still run afterwards.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->Chart()->grab();  // lays out and paints the chart once
    }

    // Counts in the order of the series, which is not the row number of the list. To get from a
    // row to its slice, go through form.LB.Object(row)->SliceIndex.
    QPieSlice* Slice(int i) const { return view->Chart()->Series()->slices().at(i); }
    // Rows are found by the start of their text, leading spaces aside, so that tests don't depend
    // on the sort order or on the figures in the line. Gives -1 when no row matches; check for
    // that before using the result as an index.
    int ListIndexOf(const QString& prefix) const {
        for (int i = 0; i < view->List()->count(); ++i)
            if (view->List()->item(i)->text().trimmed().startsWith(prefix)) return i;
        return -1;
    }

    // The order of these members matters: they are destroyed from last to first, so the view goes
    // before the form it shows, and the form before the link whose address it holds.
    DiagramLink link;
    TDiagramWindow form;
    std::unique_ptr<DiagramView> view;
};

TEST_F(DiagramViewTest, DrawsTheModelsSlicesTitleAndLists) {
    Show();
    EXPECT_EQ(view->windowTitle(), QString("Проект1 — Диаграмма"));
    EXPECT_EQ(view->Chart()->chart()->title(), QString("Соотношение затрат между собой, % всех затрат:"));
    const auto& slices = form.pieChart.Slices();
    ASSERT_EQ(view->Chart()->Series()->count(), 3);
    ASSERT_EQ(slices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Slice(i)->label(), QString::fromStdString(slices[static_cast<std::size_t>(i)].Label));
        EXPECT_DOUBLE_EQ(Slice(i)->value(), static_cast<double>(slices[static_cast<std::size_t>(i)].Value));
    }
    // By costs: the largest first; the first category is shown, its slice
    // (red by order) highlighted dark blue.
    EXPECT_EQ(view->List()->count(), 3);
    EXPECT_TRUE(view->List()->item(0)->text().contains("Аренда"));
    EXPECT_EQ(view->List()->currentRow(), 0);
    EXPECT_EQ(Slice(0)->brush().color(), Rgb(kHighlightColor));
    EXPECT_EQ(Slice(1)->brush().color(), QColor(0, 255, 0));
    EXPECT_EQ(Slice(2)->brush().color(), QColor(0, 0, 255));
    EXPECT_TRUE(view->CostsGroup()->title().contains("Аренда"));
    EXPECT_TRUE(view->SortButton(0)->isChecked());
    EXPECT_FALSE(view->SortButton(1)->isChecked());
    EXPECT_EQ(view->StatusPanel(1)->text(), QString::fromStdString(form.SB.PanelText(1)));
    // Every slice has its label drawn on a mark.
    EXPECT_EQ(view->Chart()->MarkRects().size(), 3u);
}

TEST_F(DiagramViewTest, AClickOnASliceSelectsItsCategoryAndMovesTheHighlight) {
    Show();
    const int link2 = ListIndexOf("Связь");
    ASSERT_GE(link2, 0);
    const int slice = form.LB.Object(link2)->SliceIndex;
    ASSERT_GE(slice, 0);
    // The event goes to the viewport, since in a Qt scroll area that is the child widget which
    // receives the mouse, and the point is given in its coordinates.
    QTest::mouseClick(view->Chart()->viewport(), Qt::LeftButton, {}, view->Chart()->SlicePoint(slice));
    EXPECT_EQ(form.LB.ItemIndex(), link2);
    EXPECT_EQ(view->List()->currentRow(), link2);
    EXPECT_EQ(Slice(slice)->brush().color(), Rgb(kHighlightColor));
    // The previously shown category's slice has its own colour back.
    EXPECT_EQ(Slice(0)->brush().color(), QColor(255, 0, 0));
    EXPECT_TRUE(view->CostsGroup()->title().contains("Связь"));
    // A click is no drag: the project is not modified.
    EXPECT_FALSE(link.modified);
}

TEST_F(DiagramViewTest, ChoosingInTheListShowsTheCategory) {
    Show();
    const int row = ListIndexOf("Транспорт");
    ASSERT_GE(row, 0);
    QListWidget* list = view->List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    EXPECT_EQ(form.LB.ItemIndex(), row);
    EXPECT_EQ(Slice(form.LB.Object(row)->SliceIndex)->brush().color(), Rgb(kHighlightColor));
    EXPECT_TRUE(view->StatusPanel(0)->text().contains("Транспорт"));
}

TEST_F(DiagramViewTest, SortingAlphabeticallyReordersAndMarksModified) {
    Show();
    view->SortButton(1)->click();
    EXPECT_EQ(form.SortMode, 1);
    EXPECT_TRUE(link.modified);
    EXPECT_TRUE(view->SortButton(1)->isChecked());
    EXPECT_TRUE(view->List()->item(0)->text().contains("Аренда"));
    EXPECT_TRUE(view->List()->item(1)->text().contains("Связь"));
    EXPECT_TRUE(view->List()->item(2)->text().contains("Транспорт"));
}

TEST_F(DiagramViewTest, ADragTurnsThePieWithTheMouseAndMarksModified) {
    Show();
    EXPECT_TRUE(view->RotationTimer()->isActive());
    EXPECT_EQ(view->RotationTimer()->interval(), 90);
    DiagramChart* chart = view->Chart();
    QWidget* vp = chart->viewport();
    // Outside the pie so that the press hits no slice.
    const qreal far = std::min(chart->width(), chart->height()) * 0.45;
    // The press stops the timer, so from here to the release only the mouse moves can change the
    // angle that is compared below.
    QTest::mousePress(vp, Qt::LeftButton, {}, chart->PointAround(0, far));
    EXPECT_FALSE(view->RotationTimer()->isActive());
    const int before = form.pieChart.RotationAngle();
    // A quarter turn counterclockwise in small steps.
    for (int a = 10; a <= 90; a += 10) {
        // Built by hand because QTest::mouseMove takes no held button. Qt describes a drag as a
        // move with NoButton as its cause and the left button among those held down.
        QMouseEvent move(QEvent::MouseMove, chart->PointAround(a, far), vp->mapToGlobal(chart->PointAround(a, far)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    // Adding 360 before the remainder keeps the difference positive when the angle passes through
    // 0: from 300 to 30 gives (30 - 300 + 360) % 360 = 90.
    const int turned = (form.pieChart.RotationAngle() - before + 360) % 360;
    EXPECT_NEAR(turned, 90, 1);
    EXPECT_EQ(form.PieAngle, form.pieChart.RotationAngle());
    // The signs are opposite because Qt Charts measures pie angles clockwise from the top while
    // the model's angle grows counterclockwise: 90 in the model is a start angle of -90.
    EXPECT_DOUBLE_EQ(chart->StartAngle(), -form.pieChart.RotationAngle());
    EXPECT_TRUE(link.modified);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, chart->PointAround(90, far));
    EXPECT_TRUE(view->RotationTimer()->isActive());
}

TEST_F(DiagramViewTest, TheTimerTurnsThePieOneDegreeBackAndUncheckingStoresTheAngle) {
    // Set before activation, which is when the form hands the project's angle to the pie.
    form.PieAngle = 10;
    form.SetVisible(true);
    form.FormActivate();
    // The project's angle is shown on opening.
    EXPECT_EQ(form.pieChart.RotationAngle(), 10);
    EXPECT_DOUBLE_EQ(view->Chart()->StartAngle(), -10);
    Show();
    EXPECT_TRUE(view->RotationTimer()->isActive());
    // Ticks by hand from here on.
    view->RotationTimer()->stop();
    // Read only after the timer has stopped, as it may have ticked while the window was being
    // shown and the angle need not be 10 any more.
    const int angle = form.pieChart.RotationAngle();
    // Emits the timer's signal by name, which runs the connected code at once instead of after 90
    // ms.
    QMetaObject::invokeMethod(view->RotationTimer(), "timeout");
    // One degree back without going below zero: 10 becomes 369 % 360 = 9, and 0 becomes 359.
    EXPECT_EQ(form.pieChart.RotationAngle(), (angle + 359) % 360);
    EXPECT_DOUBLE_EQ(view->Chart()->StartAngle(), -form.pieChart.RotationAngle());
    // Turning by the timer is not a change to the project; unchecking the box below is, since it
    // stores the angle reached.
    EXPECT_FALSE(link.modified);
    view->RotateBox()->click();
    EXPECT_FALSE(link.rotate);
    EXPECT_FALSE(view->RotationTimer()->isActive());
    EXPECT_EQ(form.PieAngle, form.pieChart.RotationAngle());
    EXPECT_TRUE(link.modified);
}

TEST_F(DiagramViewTest, StatusPanelsFollowTheWindowWidth) {
    Show();
    view->resize(800, 500);
    QApplication::processEvents();
    // A fifth of the outer width, frame included, in whole pixels. With an outer width of 800 that
    // is 160, so the panels are 312 and 156 wide.
    const int w = view->frameGeometry().width() / 5;
    EXPECT_EQ(view->StatusPanel(0)->width(), 2 * w - 8);
    EXPECT_EQ(view->StatusPanel(1)->width(), w - 4);
}

TEST_F(DiagramViewTest, ShownModallyF8ClosesItWhereverTheFocusIs) {
    bool closedByKey = false;
    // ShowModal blocks in its own event loop, so the steps are queued beforehand and run once that
    // loop is turning.
    QTimer::singleShot(0, [&] {
        view->List()->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view->List(), Qt::Key_F8);
        // Noted before the safety net below gets its turn, so that only a close made by the key
        // counts.
        closedByKey = !form.Visible();
        // A safety net so that a failure cannot hang the test.
        if (view->isVisible()) view->done(0);
    });
    const int result = form.ShowModal();
    EXPECT_TRUE(closedByKey);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(view->RotationTimer()->isActive());
    // The nodes went with the close; the lines stay until the next opening.
    EXPECT_EQ(form.LB.Object(0), nullptr);
}

TEST_F(DiagramViewTest, TheCloseButtonClosesTheModel) {
    QTimer::singleShot(0, [&] {
        view->close();
        if (view->isVisible()) view->done(0);
    });
    form.ShowModal();
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(view->isVisible());
}

TEST_F(DiagramViewTest, WithoutATotalCostTheSlicesAreEmptyAndNothingBreaks) {
    // A recalculation that failed early leaves the total at 0.
    link.state.TotalCostPerUnit = 0;
    Show();
    ASSERT_EQ(view->Chart()->Series()->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Slice(i)->value(), 0.0);
    EXPECT_EQ(view->Chart()->MarkRects().size(), 3u);
    QTest::mouseClick(view->Chart()->viewport(), Qt::LeftButton, {}, view->Chart()->PointAround(45, 20));
}

TEST(DiagramViewEmpty, AProjectWithoutCostsGivesAnEmptyListAndPie) {
    DiagramLink link;
    link.state.UnforeseenMultiplier.fill(1);
    TDiagramWindow form;
    form.SetMainLink(&link);
    form.RotateSwitch = &link.rotate;
    form.FormCreate(nullptr);
    DiagramView view(form);
    form.SetVisible(true);
    form.FormActivate();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.Chart()->grab();
    EXPECT_EQ(view.List()->count(), 0);
    EXPECT_EQ(view.Chart()->Series()->count(), 0);
    EXPECT_TRUE(view.Chart()->MarkRects().empty());
    // Clicks and drags on an empty pie change nothing.
    QTest::mouseClick(view.Chart()->viewport(), Qt::LeftButton, {}, view.Chart()->PointAround(0, 10));
    EXPECT_EQ(form.LB.ItemIndex(), -1);
    form.Close();
}

TEST(DiagramViewPlacement, TheStoredSizeAndPositionAreTakenAndGivenBack) {
    TDiagramWindow form;
    form.Left = 60;
    form.Top = 70;
    form.Width = 800;
    form.Height = 600;
    DiagramView view(form);
    EXPECT_EQ(view.size(), QSize(800, 600));
    EXPECT_EQ(view.pos(), QPoint(60, 70));
    view.resize(700, 520);
    view.move(30, 40);
    // Moving and resizing the view does not by itself have to reach the model; this call writes
    // the current geometry back into the form.
    view.CapturePlacement();
    EXPECT_EQ(form.Width, 700);
    EXPECT_EQ(form.Height, 520);
    EXPECT_EQ(form.Left, 30);
    EXPECT_EQ(form.Top, 40);
}

TEST(DiagramViewPlacement, AStoredSizeLargerThanTheScreenOpensAWindowThatFits) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        int left, top, width, height;
    };
    // 2147483647 is the largest 32-bit int, so even adding 1 to such a stored value would
    // overflow. These rows check that the numbers are brought into range before a window is laid
    // out with them.
    const Case cases[] = {
        {60, 70, 65535, 65535},
        {kNoPlacement, kNoPlacement, 65535, 65535},        // nothing stored: centred
        {60, 70, 2147483647, 2147483647},
        {2147483647, -2147483647, 99999999, 99999999},  // on no screen as well
        {0, 0, 30000, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.left << "," << c.top);
        DiagramLink link;
        link.state.UnforeseenMultiplier.fill(1);
        TDiagramWindow form;
        form.SetMainLink(&link);
        form.RotateSwitch = &link.rotate;
        // Has to come before the view is made, because the constructor takes the placement from
        // the form.
        form.Left = c.left, form.Top = c.top, form.Width = c.width, form.Height = c.height;
        form.FormCreate(nullptr);
        DiagramView view(form);
        EXPECT_LE(view.width(), area.width());
        EXPECT_LE(view.height(), area.height());
        EXPECT_TRUE(area.contains(view.geometry().topLeft()));
        // QRect's bottomRight is the last pixel inside, left + width - 1, so a window exactly as
        // large as the area still passes.
        EXPECT_TRUE(area.contains(view.geometry().bottomRight()));
        form.SetVisible(true);
        form.FormActivate();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.Chart()->grab();
        form.Close();
        // The fitted size replaces the stored one, so an oversized value such as 65535 does not
        // outlive one opening and closing.
        view.CapturePlacement();
        EXPECT_LE(form.Width, area.width());
        EXPECT_LE(form.Height, area.height());
    }
}

}  // namespace
}  // namespace kalmeto::gui
