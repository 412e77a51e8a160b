// The product window on screen: its close button releases the toggle, the
// panel folds the window, and the buttons and the pop-up menu reach the model.
#include <QAction>
#include <QContextMenuEvent>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

#include "AcBitBtnView.h"
#include "FakeDialogs.h"
#include "TestSupport.h"
#include "HidePanelView.h"
#include "MathSGView.h"
#include "ProductView.h"
#include "windows/CalcState.h"
#include "components/VButObjects.h"
#include "base/IniFile.h"
#include "components/Placement.h"
#include "windows/ProductWindow.h"

namespace kalmeto::gui {
namespace {

// Stands in for the main window's side of the product window: it hands out the calculation state
// and records what the form asks for.
class ProductLink : public TMainLink {
public:
    TCalcState& CalcState() override { return state; }
    // Once true, the flag stays true: a later SetModified(false) does not clear it, so a test sees
    // whether a change was ever reported.
    void SetModified(bool value) override { modified = modified || value; }
    // Only requests that include the product part are counted; others pass unnoticed.
    void Recalculate(TReread what) override { recalculations += Has(what, TReread::Product) ? 1 : 0; }
    void CategoryChosen() override {}
    const std::array<std::string, kPageCount>& PageNames() const override { return names; }
    bool RotateOption() const override { return false; }
    void SetRotateOption(bool) override {}

    TCalcState state;
    std::array<std::string, kPageCount> names{};
    bool modified = false;
    int recalculations = 0;
};

// Showing goes from toggle through OnSetActive to form.SetVisible, and the view follows the form.
// Closing the view runs the same chain backwards. The tests drive either end and check the other.
class ProductViewTest : public ::testing::Test {
protected:
    ProductViewTest() : form(&dialogs), item("MProductShow", "&продукция", "F6"), toggle("AcBitBtn1") {
        form.SetMainLink(&link);
        // The toggle is released before OnSetActive is assigned, so this call cannot reach the
        // form, which has not been through FormCreate yet.
        toggle.SetActive(false);
        toggle.SetMenushka(&item);
        toggle.OnSetActive = [this](TControl*, bool on) { form.SetVisible(on); };
        form.Toggle = &toggle;
        form.FormCreate(nullptr);
        view = std::make_unique<ProductView>(form);
    }

    void Show() {
        toggle.Click();
        // A failed ASSERT here leaves only Show(), not the calling test, which goes on with its
        // own checks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    test::FakeDialogs dialogs;
    ProductLink link;
    TProductWindow form;
    TMenuItem item;
    TAcBitBtn toggle;
    // Declared last so that it is destroyed first, while the form it shows still exists.
    std::unique_ptr<ProductView> view;
};

TEST_F(ProductViewTest, ItsCloseButtonReleasesTheToggleAndUnchecksTheMenuItem) {
    Show();
    ASSERT_TRUE(toggle.Active());
    ASSERT_TRUE(item.Checked);
    view->close();
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(toggle.Active());
    EXPECT_FALSE(item.Checked);
    // The other direction: the menu item alone must press the toggle and bring the window back.
    item.Click();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(toggle.Active());
}

TEST_F(ProductViewTest, TheWindowFitsItselfToThePanel) {
    Show();
    EXPECT_TRUE(view->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(view->windowTitle(), QString("Продукция"));
    // The panel starts at 95 and is 265 high unfolded, which puts the status bar at 360; its 24
    // make the height 384. Folded, the panel keeps 23, so the bar moves to 118 and the height
    // becomes 142.
    EXPECT_EQ(view->size(), QSize(632, 95 + 265 + 24));
    EXPECT_EQ(view->MainTable()->geometry(), QRect(0, 25, 630, 68));
    EXPECT_EQ(view->AuxTable()->size(), QSize(515, 225));
    EXPECT_EQ(view->AuxTable()->mapTo(view.get(), QPoint(0, 0)), QPoint(106, 95 + 31));
    EXPECT_EQ(view->Title()->text(), QString("Основная продукция"));
    EXPECT_TRUE(view->Title()->font().bold());
    EXPECT_TRUE(view->AuxPanel()->Header()->font().bold());
    // The header button collapses the panel: the status bar follows it up
    // and the window shortens to the header's height.
    view->AuxPanel()->Header()->click();
    // Pending events are handled before the geometry is read, so that a layout put off until then
    // is counted too.
    QApplication::processEvents();
    EXPECT_FALSE(form.auxProductsPanel.ClientShowing());
    EXPECT_EQ(form.SB.Top, 95 + 23);
    EXPECT_EQ(view->size(), QSize(632, 95 + 23 + 24));
    view->AuxPanel()->Header()->click();
    QApplication::processEvents();
    EXPECT_TRUE(form.auxProductsPanel.ClientShowing());
    EXPECT_EQ(form.SB.Top, 95 + 265);
    EXPECT_EQ(view->size(), QSize(632, 384));
}

TEST_F(ProductViewTest, ButtonsAndPopupMenuCarryTheModelsCommands) {
    Show();
    const char* captions[] = {"&добавить", "&удалить", "&очистить", "в&верх", "в&низ"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(view->Button(i)->text(), QString(captions[i]));
        EXPECT_FALSE(view->Button(i)->icon().isNull());
        EXPECT_EQ(view->Button(i)->size(), QSize(79, 33));
    }
    EXPECT_EQ(view->Button(0)->toolTip(), QString("Добавить строку"));
    view->Button(0)->click();
    EXPECT_EQ(form.SG2.RowCount(), 3);
    EXPECT_TRUE(link.modified);

    // A right click on the table opens the pop-up menu.
    QWidget* port = view->AuxTable()->viewport();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(20, 30), port->mapToGlobal(QPoint(20, 30)));
    // sendEvent returns only after the handler has finished, so the next check can run only if the
    // menu is shown without waiting for a choice.
    QApplication::sendEvent(port, &menuEvent);
    EXPECT_TRUE(view->PopupMenu()->isVisible());
    view->PopupMenu()->hide();

    const QList<QAction*> actions = view->PopupMenu()->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QString("Добавить вид продукции"));
    EXPECT_EQ(actions[2]->text(), QString("Очистить таблицу"));
    EXPECT_FALSE(actions[2]->icon().isNull());
    // A value is put in the row first, so that the empty cell checked below proves the clearing
    // and not just the row count.
    form.SG2.SetCells(3, 1, "4,5");
    // The answer has to be ready before trigger(), since the command asks its question during that
    // call.
    dialogs.AnswerOkCancel(true);
    actions[2]->trigger();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Очистить таблицу?"});
    EXPECT_EQ(form.SG2.RowCount(), 2);
    EXPECT_EQ(form.SG2.Cells(3, 1), "");
    // This total covers the whole test: showing, adding a row and clearing the table together make
    // one product recalculation.
    EXPECT_EQ(link.recalculations, 1);
}

TEST_F(ProductViewTest, TheStatusBarShowsTheModelsPanels) {
    form.SG.SetCells(1, 2, "(Гривна)");
    form.SG2.SetCells(3, 1, "3");
    // The cells are filled from code, not typed by a user, so the totals are brought up to date
    // explicitly before the window is shown.
    form.Recount(false);
    Show();
    EXPECT_EQ(view->StatusPanel(0)->text(), QString("Наименований дополнительной продукции — 1"));
    EXPECT_EQ(view->StatusPanel(1)->text(), QString("На сумму (Гривна) = 3"));
    EXPECT_EQ(view->StatusPanel(0)->width(), 350);
}

// The middle of a cell, in the coordinates of the grid's viewport.
QPoint CellPoint(MathSGView* table, int col, int row) {
    // Mouse events sent to the viewport need its own coordinates, while the cell rectangle is
    // given in those of the table around it.
    return table->viewport()->mapFrom(table, table->CellWidgetRect(col, row).center());
}

// Types text key by key (QTest::keyClicks takes Latin letters only).
void Type(QWidget* widget, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

TEST_F(ProductViewTest, TypingPriceAndQuantityCompletesTheRowAndRecounts) {
    form.SG.SetCells(1, 2, "(Гривна)");
    Show();
    MathSGView* table = view->AuxTable();
    table->setFocus();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellPoint(table, 1, 1));
    ASSERT_EQ(form.SG2.Col(), 1);
    Type(table, "3");
    // Return goes to whichever widget has the focus, as typing may have opened an editor inside
    // the table.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellPoint(table, 2, 1));
    Type(table, "2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The third column is filled by the model: 3 typed in column 1 times 2 in column 2 gives 6,
    // and the status bar total follows with the same 6.
    EXPECT_EQ(form.SG2.Cells(3, 1), "6");
    EXPECT_EQ(view->StatusPanel(1)->text(), QString("На сумму (Гривна) = 6"));
    // Only a lower bound is checked, because each of the two entries may cause a recalculation of
    // its own.
    EXPECT_GE(link.recalculations, 1);
}

TEST_F(ProductViewTest, TheMainTableShowsTheModelsHintUnderTheMouse) {
    form.SG.SetCells(0, 1, "Количество");
    form.SG.SetCells(2, 1, "250");
    Show();
    MathSGView* table = view->MainTable();
    // From elsewhere first: a move to where the pointer already is is no move.
    QTest::mouseMove(table->viewport(), QPoint(1, 1));
    QTest::mouseMove(table->viewport(), CellPoint(table, 2, 1));
    // The hint joins the row's title from column 0 with the value of the cell under the mouse; the
    // words in brackets come from the model, as the test never sets them.
    EXPECT_EQ(form.SG.Hint(), "Количество (за год) = 250");
}

TEST(ProductViewPanel, TheFirstShowingBringsThePanelToItsStoredState) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Kalmeto.ini").toStdString();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before TIniFile opens the path.
    std::ofstream(path) << "[Panel1_Button]\nactive=0\n";
    TIniFile ini(path);
    test::FakeDialogs dialogs;
    TProductWindow form(&dialogs);
    form.FormCreate(&ini);
    ProductView view(form);
    form.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    EXPECT_FALSE(form.auxProductsPanel.ClientShowing());
    EXPECT_EQ(view.size(), QSize(632, 95 + 23 + 24));
    form.SetVisible(false);
}

TEST(ProductViewPlacement, OnceShownItStoresWhereItWas) {
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("Kalmeto.ini").toStdString());
    test::FakeDialogs dialogs;
    TProductWindow form(&dialogs);
    // The placement is marked as unset before FormCreate, and the ini file is empty, so the
    // position has to be worked out on opening; the test reads it from the window instead of
    // expecting fixed numbers.
    form.Left = form.Top = form.Width = form.Height = kNoPlacement;
    form.FormCreate(&ini);
    QWidget main;
    main.setGeometry(100, 80, 724, 542);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Declared after main, the view is destroyed before it, which a child widget on the stack
    // requires.
    ProductView view(form, &main);
    form.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QPoint opened = view.pos();
    form.SetVisible(false);
    // The position is captured after hiding and before FormDestroy writes it to the ini file, so
    // what is stored must still be the place where the window stood while visible.
    view.CapturePlacement();
    form.FormDestroy(&ini);
    EXPECT_EQ(ini.ReadInteger("FormProduct", "Left", 0), opened.x());
    EXPECT_EQ(ini.ReadInteger("FormProduct", "Top", 0), opened.y());
    EXPECT_EQ(ini.ReadInteger("FormProduct", "Width", 0), 632);
}

}  // namespace
}  // namespace kalmeto::gui
