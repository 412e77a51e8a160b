// Undo and redo in the main window on the offscreen platform: the keys reach
// the history from the tables; inside a text field Ctrl+Z is the field's own
// undo, and the typing there becomes one step when the focus leaves it. The
// Edit menu's cut, copy, paste and delete act where the focus is.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "ErrorGuard.h"
#include "FakeDialogs.h"
#include "MainWindowView.h"
#include "MathSGView.h"
#include "UndoBinding.h"
#include "base/Numbers.h"
#include "mainwindow/MainWindow.h"
#include "project/UndoHistory.h"
#include "windows/CategoryChooser.h"

namespace kalmeto::gui {
namespace {

class UndoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(",");
        model_.FormCreate(nullptr);
        model_.Attach(&chooser_, nullptr, nullptr, nullptr);
        history_ = std::make_unique<TUndoHistory>(model_);
        view_ = std::make_unique<MainWindowView>(model_);
        binding_ = std::make_unique<UndoBinding>(*history_);
        view_->show();
        model_.FormActivate({});
        view_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
        QApplication::processEvents();
    }
    void TearDown() override {
        binding_.reset();
        view_.reset();
        history_.reset();
    }
    void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
        QApplication::processEvents();
    }
    // A price typed into the cost table's first row through its editor.
    void TypePrice(const char* text) {
        MathSGView* table = view_->CostTable();
        table->setFocus();
        model_.SG.UserSelectCell(1, 1);
        QApplication::processEvents();
        // The first key opens the editor, which takes the rest.
        Key(table, text[0]);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromLatin1(text + 1));
        Key(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    test::FakeDialogs dialogs_;
    TMainWindow model_{dialogs_};
    TCategoryChooser chooser_;
    std::unique_ptr<TUndoHistory> history_;
    std::unique_ptr<MainWindowView> view_;
    std::unique_ptr<UndoBinding> binding_;
};

TEST_F(UndoWindowTest, KeysMenuAndToolButtonsUndoAndRedoFromTheTable) {
    QToolButton* undo = view_->ToolButtonFor(model_.ToolButtonUndo);
    QToolButton* redo = view_->ToolButtonFor(model_.ToolButtonRedo);
    ASSERT_TRUE(undo && redo);
    EXPECT_FALSE(undo->isEnabled() || redo->isEnabled());
    EXPECT_FALSE(view_->ActionFor(model_.MUndo)->isEnabled());

    TypePrice("25");
    ASSERT_EQ(model_.SG.Cells(1, 1), "25");
    EXPECT_EQ(history_->StepsBack(), 1u);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(view_->ActionFor(model_.MUndo)->text(), QStringLiteral("&Отменить: ввод в ячейку"));
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Правка / Отменить: ввод в ячейку"));

    QWidget* table = view_->CostTable();
    Key(table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model_.SG.Cells(1, 1), "");
    EXPECT_TRUE(redo->isEnabled());
    Key(table, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(model_.SG.Cells(1, 1), "25");
    undo->click();
    QApplication::processEvents();
    EXPECT_EQ(model_.SG.Cells(1, 1), "");
    Key(table, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model_.SG.Cells(1, 1), "25");
    EXPECT_FALSE(redo->isEnabled());
}

TEST_F(UndoWindowTest, FieldKeepsItsOwnUndoAndItsTypingIsOneStep) {
    auto* memo = view_->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(memo, QStringLiteral("abc"));
    QApplication::processEvents();
    ASSERT_EQ(model_.notes.Lines(), std::vector<std::string>{"abc"});
    EXPECT_TRUE(history_->Held());
    // Ctrl+Z in the notes is the notes' own undo: the typing goes, no step is undone.
    Key(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QString());
    EXPECT_EQ(history_->StepsBack(), 0u);
    QTest::keyClicks(memo, QStringLiteral("de"));
    QApplication::processEvents();
    EXPECT_EQ(history_->StepsBack(), 0u);

    // The focus leaves the notes: all the typing is one step.
    view_->CostTable()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(history_->Held());
    EXPECT_EQ(history_->StepsBack(), 1u);
    EXPECT_EQ(history_->UndoName(), "заметки");
    Key(view_->CostTable(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QString());
    EXPECT_FALSE(model_.Modified);
}

// Enter after an entry on the last row goes on in a new row; each entry with
// the row it opened is one step.
TEST_F(UndoWindowTest, EnterOnTheLastRowAddsARowAsOneStepWithTheEntry) {
    MathSGView* table = view_->CostTable();
    table->setFocus();
    model_.SG.UserSelectCell(3, 1);
    QApplication::processEvents();
    auto type = [&](const char* text) {
        Key(table, text[0]);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, table);
        QTest::keyClicks(editor, QString::fromLatin1(text + 1));
        Key(editor, Qt::Key_Return);
    };
    type("450000");
    type("120000");
    ASSERT_EQ(model_.SG.RowCount(), 4);
    EXPECT_EQ(model_.SG.Cells(3, 1), "450000");
    EXPECT_EQ(model_.SG.Cells(3, 2), "120000");
    EXPECT_EQ(model_.SG.Cells(0, 3), "3");
    EXPECT_EQ(model_.SG.Row(), 3);
    EXPECT_EQ(model_.SG.Col(), 3);
    EXPECT_EQ(QApplication::focusWidget(), table);
    EXPECT_EQ(model_.investmentField.Text(), "570000");
    EXPECT_EQ(history_->StepsBack(), 2u);
    Key(table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model_.SG.RowCount(), 3);
    EXPECT_EQ(model_.SG.Cells(3, 1), "450000");
    EXPECT_EQ(model_.SG.Cells(3, 2), "");
    EXPECT_EQ(model_.investmentField.Text(), "450000");
}

// "Правка" > Cut, Copy, Paste, Delete and their keys act where the focus is:
// in a table on its selection, each change a step as typed ones are; in a
// field on its text.
TEST_F(UndoWindowTest, EditCommandsWorkOnTheTableOrFieldThatHasTheFocus) {
    QMenu* edit = view_->findChild<QMenu*>(QStringLiteral("MEdit"));
    ASSERT_NE(edit, nullptr);
    QStringList items;
    for (QAction* a : edit->actions())
        if (!a->isSeparator()) items << a->text() + QLatin1Char(' ') + a->shortcut().toString();
    EXPECT_EQ(items, (QStringList{"&Отменить Ctrl+Z", "&Повторить Ctrl+Y", "В&ырезать Ctrl+X",
                                  "&Копировать Ctrl+C", "Вст&авить Ctrl+V", "&Удалить Del"}));
    QClipboard* clipboard = QApplication::clipboard();
    QAction* cut = view_->ActionFor(model_.MCut);
    QAction* paste = view_->ActionFor(model_.MPaste);
    QAction* del = view_->ActionFor(model_.MDelete);
    ASSERT_TRUE(cut && paste && del && view_->ActionFor(model_.MCopy));

    // The table: the price 25 gives the cost 25.
    TypePrice("25");
    ASSERT_EQ(model_.SG.Cells(3, 1), "25");
    MathSGView* table = view_->CostTable();
    ASSERT_EQ(QApplication::focusWidget(), table);
    model_.SG.UserSelectCell(1, 1);  // Enter went on to a new row
    model_.Modified = false;
    Key(table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QString("25\n"));
    EXPECT_FALSE(model_.Modified);
    clipboard->clear();
    cut->trigger();
    QApplication::processEvents();
    EXPECT_EQ(clipboard->text(), QString("25\n"));
    EXPECT_EQ(model_.SG.Cells(1, 1), "");
    EXPECT_EQ(model_.SG.Cells(3, 1), "25");  // as typed: the cost stays
    EXPECT_TRUE(model_.Modified);
    EXPECT_EQ(history_->StepsBack(), 2u);
    // Pasted into the quantity: completed and totalled as typed.
    model_.SG.UserSelectCell(2, 1);
    clipboard->setText("4");
    Key(table, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(model_.SG.Cells(2, 1), "4");
    EXPECT_EQ(model_.investmentField.Text(), "25");
    model_.SG.UserSelectCell(1, 1);
    paste->trigger();
    QApplication::processEvents();
    EXPECT_EQ(model_.SG.Cells(1, 1), "4");
    EXPECT_EQ(model_.SG.Cells(3, 1), "16");
    EXPECT_EQ(model_.investmentField.Text(), "16");
    EXPECT_EQ(history_->StepsBack(), 4u);
    del->trigger();
    QApplication::processEvents();
    EXPECT_EQ(model_.SG.Cells(1, 1), "");
    Key(table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model_.SG.Cells(1, 1), "4");
    model_.SG.UserSelectCell(3, 1);
    Key(table, Qt::Key_Delete);
    EXPECT_EQ(model_.SG.Cells(3, 1), "");
    EXPECT_EQ(model_.investmentField.Text(), "0");

    // A field: its text, through its own editing.
    auto* name = view_->findChild<QLineEdit*>(QStringLiteral("EProductName"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(name, QStringLiteral("Bread rye"));
    name->setSelection(6, 3);
    cut->trigger();
    EXPECT_EQ(clipboard->text(), QString("rye"));
    EXPECT_EQ(model_.productNameField.Text(), "Bread ");
    name->setCursorPosition(0);
    paste->trigger();
    EXPECT_EQ(model_.productNameField.Text(), "ryeBread ");
    name->setSelection(0, 3);
    del->trigger();
    EXPECT_EQ(model_.productNameField.Text(), "Bread ");
    // The price field: the figure pasted is counted.
    auto* price = view_->findChild<QLineEdit*>(QString::fromStdString(model_.priceField.Name));
    ASSERT_NE(price, nullptr);
    price->setFocus();
    price->selectAll();
    clipboard->setText("48");
    paste->trigger();
    QApplication::processEvents();
    EXPECT_EQ(model_.priceField.Text(), "48");
}

// The windows beside the main one take the same keys.
TEST_F(UndoWindowTest, SecondaryWindowsTakeTheKeysToo) {
    QWidget window;
    UndoBinding::AddUndoKeys(window, model_);
    TypePrice("7");
    ASSERT_EQ(history_->StepsBack(), 1u);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Key(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model_.SG.Cells(1, 1), "");
    Key(&window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(model_.SG.Cells(1, 1), "7");
}

// The product, cost summary and analysis windows are tool windows of the main
// one, which already share its menu's keys: each key must act once, not be
// taken as ambiguous and do nothing.
TEST_F(UndoWindowTest, ToolWindowOfTheMainWindowTakesEachKeyOnce) {
    QWidget window(view_.get(), Qt::Tool);
    UndoBinding::AddUndoKeys(window, model_);
    TypePrice("7");
    TypePrice("8");
    ASSERT_EQ(history_->StepsBack(), 2u);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Key(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model_.SG.Cells(1, 1), "7");
    Key(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model_.SG.Cells(1, 1), "");
    Key(&window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(model_.SG.Cells(1, 1), "7");
    Key(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model_.SG.Cells(1, 1), "8");
}

}  // namespace
}  // namespace kalmeto::gui
