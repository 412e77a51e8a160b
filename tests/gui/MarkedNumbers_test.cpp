// Text that does not read exactly as the number it stands for is drawn red,
// and the tool tip says what the program counts it as; the mark goes when the
// text is mended. Cells and number fields alike; text cells are never marked.
#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QTest>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include <string>
#include <vector>

#include "ControlViews.h"
#include "MathEditView.h"
#include "MathSGView.h"
#include "base/Numbers.h"
#include "components/Controls.h"
#include "components/MathEdit.h"
#include "components/MathSG.h"

namespace kalmeto::gui {
namespace {

QColor CellColour(const MathSGView& view, int col, int row) {
    const QModelIndex index = view.model()->index(row - 1, col - 1);
    return view.model()->data(index, Qt::ForegroundRole).value<QColor>();
}

TEST(MarkedNumbers, CellsThatDoNotReadExactlyAreRedWithWhatTheyCountAs) {
    SetDecimalSeparator(",");
    TMathSG grid("SG");
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.SetDefaultRowHeight(20);
    grid.SetOption(goEditing, true);
    grid.CellNumberKind = [](int col, int) { return col == 1 ? TNumberKind::Money : TNumberKind::None; };
    grid.SetCells(1, 1, "12abc");
    grid.SetCells(2, 1, "12abc");  // a text column: as it is
    grid.SetCells(1, 2, "7,5");
    grid.ShowHint = false;         // the mark is shown with hints off too
    MathSGView view(grid);
    view.resize(300, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    EXPECT_EQ(CellColour(view, 1, 1), QColor(Qt::red));
    EXPECT_EQ(view.TipAt(view.CellWidgetRect(1, 1).center()), QString("Учтено как 12"));
    EXPECT_FALSE(CellColour(view, 2, 1).isValid());
    EXPECT_EQ(view.TipAt(view.CellWidgetRect(2, 1).center()), QString());
    EXPECT_FALSE(CellColour(view, 1, 2).isValid());

    grid.SetCells(1, 1, "12");
    EXPECT_FALSE(CellColour(view, 1, 1).isValid());
    EXPECT_EQ(view.TipAt(view.CellWidgetRect(1, 1).center()), QString());
}

TEST(MarkedNumbers, NumberFieldsAreRedWithWhatTheyCountAsUntilMended) {
    SetDecimalSeparator(",");
    TMathEdit field("ECena");
    field.NumberKind = TNumberKind::Money;
    field.SetHint("Цена за единицу продукции");
    MathEditView view(field);
    const QColor normal = view.palette().color(QPalette::Text);
    ASSERT_NE(normal, QColor(Qt::red));

    view.show();
    QTest::keyClicks(&view, "12abc");
    EXPECT_EQ(field.Text(), "12abc");  // the readers take any text
    EXPECT_EQ(view.palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(view.toolTip(), QString("Учтено как 12\nЦена за единицу продукции"));

    view.selectAll();
    QTest::keyClicks(&view, "2,5");
    EXPECT_EQ(view.palette().color(QPalette::Text), normal);
    EXPECT_EQ(view.toolTip(), QString("Цена за единицу продукции"));
}

// A text with characters the project file cannot store is marked the same
// way, and the tool tip names them.
TEST(MarkedTexts, CellsAndFieldsTheFileCannotHoldAreRedWithTheCharactersInTheirTips) {
    const QString mark("Файл проекта (Windows-1251) не хранит знаки ² — при сохранении они станут «?»");
    TMathSG grid("SG");
    grid.SetColCount(2);
    grid.SetRowCount(3);
    grid.SetDefaultRowHeight(20);
    grid.SetColWidths(1, 200);
    grid.MarksUnstorableTexts = true;
    grid.SetCells(1, 1, "Аренда м²");
    grid.SetCells(1, 2, "Аренда, руб.");
    MathSGView view(grid);
    view.resize(300, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(CellColour(view, 1, 1), QColor(Qt::red));
    EXPECT_EQ(view.TipAt(view.CellWidgetRect(1, 1).center()), mark);
    EXPECT_FALSE(CellColour(view, 1, 2).isValid());
    EXPECT_EQ(view.TipAt(view.CellWidgetRect(1, 2).center()), QString());

    TEdit field("EProductName");
    field.MarksUnstorableTexts = true;
    field.SetHint("Название продукции");
    QLineEdit edit;
    BindEdit(edit, field);
    const QColor normal = edit.palette().color(QPalette::Text);
    ASSERT_NE(normal, QColor(Qt::red));
    edit.show();
    // Typed key by key, as a keyboard layout with these letters gives them.
    auto type = [&edit](const QString& text) {
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    };
    type("Плитка 1 м²");
    EXPECT_EQ(field.Text(), "Плитка 1 м²");
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(edit.toolTip(), mark + "\nНазвание продукции");
    edit.selectAll();
    type("Плитка");
    EXPECT_EQ(edit.palette().color(QPalette::Text), normal);
    EXPECT_EQ(edit.toolTip(), QString("Название продукции"));

    TMemo notes("Memo1");
    notes.MarksUnstorableTexts = true;
    QPlainTextEdit memo;
    BindMemo(memo, notes);
    memo.setPlainText("площадь\n20 м²");
    EXPECT_EQ(notes.Lines(), (std::vector<std::string>{"площадь", "20 м²"}));
    EXPECT_EQ(memo.palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(memo.toolTip(), mark);
}

}  // namespace
}  // namespace kalmeto::gui
