// The windows' figures in digit groups: tables draw their cells grouped and
// right-aligned while the cell keeps its text and an edit starts from it;
// number fields show the groups while they are not worked in; cut headings
// end in "…". With the option off every text is as before.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "MathEditView.h"
#include "MathSGView.h"
#include "base/Numbers.h"
#include "components/MathEdit.h"
#include "components/MathSG.h"

namespace kalmeto::gui {
namespace {

// Checks that digit groups are a matter of display only: tables and number fields show grouped
// figures while the grid and the edit models keep the plain text. The option is global to the
// process, so each test first makes a switch object that sets it and puts the former value back on
// leaving, even when an ASSERT ends the test early. The table tests then fill a cost table, build
// its view with Make and compare the display text with the edit text. The field test moves the
// focus between widgets instead.
class DigitGroupsSwitch {
public:
    explicit DigitGroupsSwitch(bool on) : before_(ShowDigitGroups()) { SetShowDigitGroups(on); }
    ~DigitGroupsSwitch() { SetShowDigitGroups(before_); }

private:
    bool before_;
};

// A cost table's shape: a fixed row and column, money in columns 1 and 3.
struct CostTable {
    CostTable() {
        grid.SetColCount(5);
        grid.SetRowCount(3);
        grid.SetDefaultRowHeight(20);
        for (int c = 0; c < 5; ++c) grid.SetColWidths(c, 90);
        grid.SetOption(goEditing, true);
        // Decides by column alone which cells are figures. Column 4 is None, which is why its
        // "2024" stays ungrouped and left-aligned though it looks like a number.
        grid.CellNumberKind = [](int col, int) {
            return col == 1 || col == 3 ? TNumberKind::Money : TNumberKind::None;
        };
        grid.ToLine(0, false, {"№", "Цена", "Количество", "Стоимость", "Категория"});
        grid.SetCells(0, 1, "1");
        grid.SetCells(1, 1, "1180000");
        grid.SetCells(3, 1, "-17220154,7661");
        grid.SetCells(4, 1, "2024");
        grid.SetCells(1, 2, "345000.5");
    }
    // Takes grid coordinates. The view's model leaves out the fixed row and column, so grid cell
    // (1, 1) is index(0, 0); passing a fixed cell would ask for index -1.
    QString Shown(int col, int row) const {
        return view->model()->index(row - 1, col - 1).data(Qt::DisplayRole).toString();
    }
    QString Held(int col, int row) const {
        return view->model()->index(row - 1, col - 1).data(Qt::EditRole).toString();
    }
    Qt::Alignment Aligned(int col, int row) const {
        return Qt::Alignment(view->model()->index(row - 1, col - 1).data(Qt::TextAlignmentRole).toInt());
    }
    // Kept apart from the constructor so that a test can still change the grid before the view is
    // built, as the one with the narrow column does.
    void Make() {
        view = std::make_unique<MathSGView>(grid);
        view->resize(480, 120);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    TMathSG grid{"SG"};
    std::unique_ptr<MathSGView> view;
};

TEST(DigitGroupsView, ATableDrawsItsFiguresGroupedAndRightAligned) {
    DigitGroupsSwitch on(true);
    CostTable t;
    t.Make();
    EXPECT_EQ(t.Shown(1, 1), QStringLiteral("1 180 000"));
    EXPECT_EQ(t.Shown(3, 1), QStringLiteral("-17 220 154,7661"));
    EXPECT_EQ(t.Shown(1, 2), QStringLiteral("345 000.5"));
    EXPECT_EQ(t.Shown(4, 1), QStringLiteral("2024"));  // a text column: as typed
    EXPECT_EQ(t.Held(1, 1), QStringLiteral("1180000"));
    EXPECT_EQ(t.grid.Cells(3, 1), "-17220154,7661");
    EXPECT_TRUE(t.Aligned(1, 1) & Qt::AlignRight);
    EXPECT_TRUE(t.Aligned(3, 1) & Qt::AlignRight);
    EXPECT_TRUE(t.Aligned(4, 1) & Qt::AlignLeft);
    // The column is as wide as the grouped figure.
    EXPECT_GE(t.grid.ShownColWidth(3), t.view->TextWidthOf(QStringLiteral("-17 220 154,7661")));

    // An edit starts from the text the cell holds, which the readers take.
    t.grid.UserSelectCell(1, 1);
    t.grid.SetEditorMode(true);
    QApplication::processEvents();
    ASSERT_NE(t.view->Editor(), nullptr);
    EXPECT_EQ(t.view->Editor()->text(), QStringLiteral("1180000"));
    // Leaving the editor without typing must not write the grouped text into the cell, hence the
    // check of the plain text after it.
    t.grid.SetEditorMode(false);
    EXPECT_EQ(t.grid.Cells(1, 1), "1180000");
}

TEST(DigitGroupsView, WithTheOptionOffATableIsAsBefore) {
    DigitGroupsSwitch off(false);
    CostTable t;
    t.Make();
    // The first element names the tuple type and the braced ones after it are converted to that
    // type.
    for (const auto& [col, row, text] : {std::tuple{1, 1, "1180000"}, {3, 1, "-17220154,7661"}, {1, 2, "345000.5"}}) {
        EXPECT_EQ(t.Shown(col, row), QString::fromUtf8(text));
        EXPECT_TRUE(t.Aligned(col, row) & Qt::AlignLeft) << text;
    }
}

TEST(DigitGroupsView, ACutHeadingEndsInAnEllipsisAndTheTipShowsItWhole) {
    DigitGroupsSwitch off(false);
    CostTable t;
    t.grid.SetColWidths(2, 40);
    t.Make();
    // Section 1 is grid column 2, as the fixed column is not counted here, while CellWidgetRect
    // below takes the grid's own numbers.
    const QString heading = t.view->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_TRUE(heading.endsWith(QChar(0x2026))) << heading.toStdString();
    // Without its last character, the ellipsis, the shown heading must be an unchanged beginning
    // of the full one.
    EXPECT_TRUE(QStringLiteral("Количество").startsWith(heading.chopped(1)));
    EXPECT_LE(t.view->horizontalHeader()->fontMetrics().horizontalAdvance(heading), 40);
    EXPECT_EQ(t.view->TipAt(t.view->CellWidgetRect(2, 0).center()), QStringLiteral("Количество"));
    // A heading with room enough is whole.
    EXPECT_EQ(t.view->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Цена"));
}

TEST(DigitGroupsView, AFieldShowsGroupsUntilItIsWorkedIn) {
    DigitGroupsSwitch on(true);
    TMathEdit price("ECena");
    price.NumberKind = TNumberKind::Money;
    TMathEdit year("EYear");
    // A whole number such as a year is not grouped even with the option on, in contrast to the
    // Money field beside it.
    year.NumberKind = TNumberKind::Whole;
    QWidget window;  // its views go before their models
    auto* elsewhere = new QLineEdit(&window);
    auto* priceView = new MathEditView(price, &window);
    auto* yearView = new MathEditView(year, &window);
    priceView->move(0, 40);
    yearView->move(0, 80);
    window.show();
    window.activateWindow();
    // Waits for an active window, not just an exposed one, because widgets get keyboard focus only
    // in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Takes the focus away from both fields, so that the texts set next are shown as in fields
    // nobody is working in.
    elsewhere->setFocus();
    QApplication::processEvents();
    price.SetText("1386,2039");
    year.SetText("2024");
    EXPECT_EQ(priceView->text(), QStringLiteral("1 386,2039"));
    EXPECT_EQ(yearView->text(), QStringLiteral("2024"));

    // Arriving by Tab makes a line edit select its whole text, so the keys typed below replace the
    // old figure instead of adding to it.
    priceView->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(priceView->text(), QStringLiteral("1386,2039"));
    EXPECT_TRUE(priceView->hasSelectedText());
    QTest::keyClicks(priceView, "-25000,5");
    EXPECT_EQ(price.Text(), "-25000,5");
    EXPECT_EQ(priceView->text(), QStringLiteral("-25000,5"));
    elsewhere->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(priceView->text(), QStringLiteral("-25 000,5"));
    EXPECT_EQ(price.Text(), "-25000,5");

    // The field is asked to refresh after the option changes, and it then shows the plain text
    // although it is not focused. The switch object still restores the value found at the start of
    // the test.
    SetShowDigitGroups(false);
    priceView->Refresh();
    EXPECT_EQ(priceView->text(), QStringLiteral("-25000,5"));
}

}  // namespace
}  // namespace kalmeto::gui
