// Undo and redo in the main window on the offscreen platform: the keys reach
// the history from the tables; inside a text field Ctrl+Z is the field's own
// undo, and the typing there becomes one step when the focus leaves it.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "ErrorGuard.h"
#include "FakeDialogs.h"
#include "MainFormView.h"
#include "MathSGView.h"
#include "UndoBinding.h"
#include "base/Numbers.h"
#include "mainwindow/MainUnit.h"
#include "project/UndoHistory.h"
#include "windows/KategorySelect.h"

namespace kalmeto::gui {
namespace {

class UndoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(",");
        model_.FormCreate(nullptr);
        model_.Attach(&chooser_, nullptr, nullptr, nullptr);
        history_ = std::make_unique<TUndoHistory>(model_);
        view_ = std::make_unique<MainFormView>(model_);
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
    TMainForm model_{dialogs_};
    TFormCB chooser_;
    std::unique_ptr<TUndoHistory> history_;
    std::unique_ptr<MainFormView> view_;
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
    ASSERT_EQ(model_.Memo1.Lines(), std::vector<std::string>{"abc"});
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
    EXPECT_EQ(model_.ERaz.Text(), "570000");
    EXPECT_EQ(history_->StepsBack(), 2u);
    Key(table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model_.SG.RowCount(), 3);
    EXPECT_EQ(model_.SG.Cells(3, 1), "450000");
    EXPECT_EQ(model_.SG.Cells(3, 2), "");
    EXPECT_EQ(model_.ERaz.Text(), "450000");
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
