// The product and cost summary windows share the main window's menu keys, as
// tool windows do: the row keys of "Затраты" pressed there act on the product
// window's own rows (the auxiliary products) or do nothing, never on the cost
// table behind them.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeDialogs.h"
#include "MainWindowView.h"
#include "MathSGView.h"
#include "ProductView.h"
#include "CostSummaryView.h"
#include "TestSupport.h"
#include "project/ProgramModels.h"

namespace kalmeto::gui {
namespace {

// Reads the text of one column top to bottom, starting below the fixed heading rows, so index 0 of
// the result is the first data row. Blank cells are kept as "", which lets a comparison also catch
// an added or lost row.
std::vector<std::string> Column(const TMathSG& grid, int col) {
    std::vector<std::string> cells;
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) cells.push_back(grid.Cells(col, r));
    return cells;
}

// Each test starts with Demo1 open, the auxiliary rows a, b, c and the product window active.
// costNames_ holds the cost table's names from before any key press, and the tests compare against
// it to show that no key reached that table.
class ToolWindowKeys : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = std::make_unique<MainWindowView>(models_.form);
        // Both windows take the main window as a constructor argument, so it has to be made first.
        product_ = std::make_unique<ProductView>(models_.product, main_.get());
        costs_ = std::make_unique<CostSummaryView>(models_.costs, main_.get());
        main_->show();
        models_.form.FormActivate({});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
        models_.life.OpenProject(test::SourcePath("data/Demos/Demo1.biz"));
        costNames_ = Column(models_.form.SG, 1);
        // Guards the row swap in the last test, which indexes the first two names. A fatal failure
        // in SetUp also keeps the test body from running.
        ASSERT_GE(costNames_.size(), 3u);
        // Three auxiliary products, the second one current.
        TMathSG& aux = models_.product.SG2;
        models_.product.bbClearClick(false);
        for (const char* name : {"a", "b", "c"}) {
            // A row is added only when the last one already has a name, so a blank row left by the
            // clearing is filled first and does not stay above "a".
            if (!aux.Cells(0, aux.RowCount() - 1).empty()) models_.product.bbAddClick();
            aux.CommitEditText(0, aux.RowCount() - 1, name);
        }
        ASSERT_EQ(Column(aux, 0), (std::vector<std::string>{"a", "b", "c"}));
        models_.product.SetVisible(true);
        product_->activateWindow();
        // Qt matches window shortcuts against the active window, so keys pressed before activation
        // would prove nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(product_.get()));
    }
    void TearDown() override {
        // The reverse of the order of creation: the two windows go while the main window they were
        // given still exists.
        costs_.reset();
        product_.reset();
        main_.reset();
    }
    void Press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods) {
        QTest::keyClick(target, key, mods);
        QApplication::processEvents();
    }
    // Takes grid coordinates, where row 0 is the heading: in the auxiliary table row 2 is "b".
    void Focus(MathSGView* table, int col, int row) {
        table->setFocus();
        table->Model().UserSelectCell(col, row);
        QApplication::processEvents();
    }

    // Declared before models_, which is constructed with a reference to it.
    test::FakeDialogs dialogs_;
    ProgramModels models_{dialogs_};
    std::unique_ptr<MainWindowView> main_;
    std::unique_ptr<ProductView> product_;
    std::unique_ptr<CostSummaryView> costs_;
    std::vector<std::string> costNames_;
};

TEST_F(ToolWindowKeys, RowKeysInTheAuxiliaryTableMoveAddAndDeleteItsOwnRows) {
    TMathSG& aux = models_.product.SG2;
    MathSGView* table = product_->AuxTable();
    Focus(table, 0, 2);
    Press(table, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Column(aux, 0), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(aux.Row(), 3);
    Press(table, Qt::Key_Up, Qt::ControlModifier);
    // The second press works only if the selection follows the moved row: "b" goes from row 3 to
    // 2, then to 1.
    Press(table, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Column(aux, 0), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(aux.Row(), 1);

    // In the editor Ctrl+Down ends the edit and moves the edited row.
    Focus(table, 0, 1);
    Press(table, Qt::Key_X, Qt::NoModifier);
    // The first key opens the editor and moves the focus to it, so the following keys must be sent
    // there and not to the table.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    // Shift+Ins in the editor is the editor's own (it pastes): no row is added.
    QApplication::clipboard()->setText(QStringLiteral("y"));
    Press(editor, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(aux.RowCount(), 4);
    Press(editor, Qt::Key_Down, Qt::ControlModifier);
    // The typed "x" replaced "b" and the paste made it "xy"; the move then swapped it with "a".
    EXPECT_EQ(Column(aux, 0), (std::vector<std::string>{"a", "xy", "c"}));
    EXPECT_FALSE(aux.EditorMode());

    Press(table, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Column(aux, 0), (std::vector<std::string>{"a", "xy", "c", ""}));
    dialogs_.AnswerOkCancel(true);
    Focus(table, 0, 2);
    // The confirmed deletion removes "xy" from row 2; the blank row added before stays last.
    Press(table, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Column(aux, 0), (std::vector<std::string>{"a", "c", ""}));
    dialogs_.AnswerOkCancel(false);
    Press(table, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Column(aux, 0), (std::vector<std::string>{"a", "c", ""}));
    // One question for each deletion key, the accepted and the refused one.
    EXPECT_EQ(dialogs_.Count(test::BoxKind::OkCancel), 2u);

    EXPECT_EQ(Column(models_.form.SG, 1), costNames_);
}

TEST_F(ToolWindowKeys, RowKeysInTheMainProductTableDoNothing) {
    const std::vector<std::string> periods = Column(models_.product.SG, 2);
    MathSGView* table = product_->MainTable();
    Focus(table, 2, 1);
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Delete})
        Press(table, key, Qt::ControlModifier);
    for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete}) Press(table, key, Qt::ShiftModifier);
    EXPECT_EQ(Column(models_.form.SG, 1), costNames_);
    EXPECT_EQ(Column(models_.product.SG, 2), periods);
    EXPECT_EQ(Column(models_.product.SG2, 0), (std::vector<std::string>{"a", "b", "c"}));
    // Not even a confirmation may appear, since the deletion keys have no row to act on here.
    EXPECT_TRUE(dialogs_.Boxes().empty());
}

TEST_F(ToolWindowKeys, RowKeysInTheCostSummaryDoNothingAndStillMoveCostRowsInTheMainWindow) {
    // SetUp left the product window active; it is hidden so that the cost summary can take the
    // keys.
    models_.product.SetVisible(false);
    models_.costs.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(costs_.get()));
    costs_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(costs_.get()));
    auto* table = costs_->findChild<MathSGView*>();
    ASSERT_NE(table, nullptr);
    Focus(table, 2, 2);
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Delete})
        Press(table, key, Qt::ControlModifier);
    for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete}) Press(table, key, Qt::ShiftModifier);
    EXPECT_EQ(Column(models_.form.SG, 1), costNames_);
    EXPECT_TRUE(dialogs_.Boxes().empty());

    // In the main window the keys are the cost table's row commands.
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    // The counterpart of the checks above: if the keys were dead everywhere, those would pass as
    // well. Row 1 moved down swaps the first two names.
    Focus(main_->CostTable(), 1, 1);
    Press(main_->CostTable(), Qt::Key_Down, Qt::ControlModifier);
    std::vector<std::string> moved = costNames_;
    std::swap(moved[0], moved[1]);
    EXPECT_EQ(Column(models_.form.SG, 1), moved);
}

}  // namespace
}  // namespace kalmeto::gui
