// The main window on the offscreen platform: what only the view does. Keys
// and menu items reach their commands, the category column opens the chooser
// instead of an editor, collapsed panels shrink to their header, the red
// "партия" blinks with the model's timer, tool tips follow the hint handlers
// and the hint switch, and an error escaping a command is shown, not fatal.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ErrorGuard.h"
#include "FakeDialogs.h"
#include "HidePanelView.h"
#include "HintSwitch.h"
#include "MainWindowView.h"
#include "MathSGView.h"
#include "mainwindow/MainWindow.h"
#include "windows/CategoryChooser.h"

namespace kalmeto::gui {
namespace {

// Drives a real MainWindowView over a TMainWindow model, with the model's outgoing commands
// replaced by recorders that append short names to commands_. The fixture wires the model first,
// shows and activates the view, and then drops whatever start-up recorded, so a test begins with
// an empty list. Tests push keys, clicks, menu actions or synthetic events into the widgets and
// check the other side: the recorded names, the model's state, or what the widgets then show. The
// category chooser takes part as a model alone, so tests read its state and close it by hand.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_.FormCreate(nullptr);
        model_.Attach(&chooser_, nullptr, nullptr, nullptr);
        // Every command the window hands on is recorded.
        auto record = [this](const char* name) { return [this, name] { commands_.push_back(name); }; };
        // Each recorder keeps the fixture's address and its own literal name. Tests compare these
        // names as plain strings, so renaming one here means changing the expectations too.
        model_.Commands.OpenCommand = record("open");
        model_.Commands.SaveProject = record("save");
        model_.Commands.SaveProjectAs = record("save as");
        model_.Commands.ShowOptions = record("options");
        model_.Commands.ShowAbout = record("about");
        model_.Commands.ShowHelp = record("help");
        model_.Commands.PrintReport = record("print");
        model_.Commands.OpenDemo = [this](int n) { commands_.push_back("demo " + std::to_string(n)); };
        model_.Commands.OpenProject = [this](const std::string& p) { commands_.push_back("open " + p); };
        // The question is both recorded and answered. The answer is read from allowClose_ at the
        // moment of the call, so a test can change its mind without replacing the command.
        model_.Commands.ConfirmSaveChanges = [this] {
            commands_.push_back("confirm");
            return allowClose_;
        };
        view_ = std::make_unique<MainWindowView>(model_);
        view_->show();
        model_.FormActivate({});
        // Must come after FormActivate: several tests compare the whole list for equality, and a
        // command left over from start-up would break them.
        commands_.clear();
        view_->activateWindow();
        // Key() sends to the focus widget, and there is a dependable one only once the window is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
        QApplication::processEvents();
    }
    void TearDown() override {
        // Members are destroyed in reverse order of declaration, so commands_ would go before
        // view_. Resetting the view here removes it while the model, the chooser and the list are
        // all still alive.
        view_.reset();
        // The sink one test installs refers to a vector local to that test, so it must not stay
        // installed for the next one.
        SetGeneralErrorSinkForTests(nullptr);
    }

    // The target is looked up afresh on each call, because opening or closing a cell editor moves
    // the focus. With no focus widget the window itself gets the key. Pending events are run
    // before returning, so callers can check results at once.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view_.get();
        QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
        QApplication::processEvents();
    }

    // The centre of a model cell of a table view, in its viewport.
    static QPoint CellCentre(MathSGView* table, int col, int row) {
        const QRect r = table->CellWidgetRect(col, row);
        // The rectangle is in the table's coordinates, but mouse events are sent to the viewport,
        // which begins past the headers; without the mapping a click would land off the cell.
        return table->viewport()->mapFrom(table, r.center());
    }

    // Declared before model_, whose constructor takes it; members are built in order of
    // declaration.
    test::FakeDialogs dialogs_;
    TMainWindow model_{dialogs_};
    TCategoryChooser chooser_;
    std::unique_ptr<MainWindowView> view_;
    std::vector<std::string> commands_;
    // The answer to the save question. False by default, so in most tests the window is refused
    // permission to close.
    bool allowClose_ = false;
};

// Runs a table of key combinations, each with the command name it must record first. Ctrl+N is
// answered with false by the fixture, so that case gets no further than the question.
TEST_F(MainWindowTest, ShortcutsReachTheirCommandsEvenForHiddenItems) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* command;
    } cases[] = {
        {Qt::Key_O, Qt::ControlModifier, "open"},
        {Qt::Key_S, Qt::ControlModifier, "save"},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "save as"},
        {Qt::Key_P, Qt::ControlModifier, "options"},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "print"},
        {Qt::Key_1, Qt::ControlModifier | Qt::AltModifier, "demo 1"},
        {Qt::Key_2, Qt::ControlModifier | Qt::AltModifier, "demo 2"},
        {Qt::Key_F1, Qt::NoModifier, "help"},
        {Qt::Key_N, Qt::ControlModifier, "confirm"},  // a new project asks first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        commands_.clear();
        Key(c.key, c.mods);
        // A fatal check, since calling front() on an empty vector is undefined.
        ASSERT_FALSE(commands_.empty());
        EXPECT_EQ(commands_.front(), c.command);
    }
    // The demo items and the help item stay out of sight all the while.
    for (const TMenuItem* hidden : {&model_.MDemo1, &model_.MDemo2, &model_.NDemoSep}) {
        ASSERT_NE(view_->ActionFor(*hidden), nullptr) << hidden->Name;
        EXPECT_FALSE(view_->ActionFor(*hidden)->isVisible()) << hidden->Name;
    }
    EXPECT_EQ(view_->ActionFor(model_.MFSaveAs)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    // What a new user must find: the examples and the help, F1 on its item.
    ASSERT_NE(view_->ActionFor(model_.MExamples), nullptr);
    EXPECT_TRUE(view_->ActionFor(model_.MExamples)->isVisible());
    // The examples hang on their menu item as a submenu, so the menu is reached through the
    // action.
    QMenu* examples = view_->ActionFor(model_.MExamples)->menu();
    ASSERT_NE(examples, nullptr);
    ASSERT_EQ(examples->actions().size(), 2);
    commands_.clear();
    // Actions count from zero and demos from one: index 1 has to give "demo 2".
    examples->actions()[1]->trigger();
    EXPECT_EQ(commands_, std::vector<std::string>{"demo 2"});
    EXPECT_TRUE(view_->ActionFor(model_.MHelpShow)->isVisible());
    EXPECT_EQ(view_->ActionFor(model_.MHelpShow)->shortcut(), QKeySequence(Qt::Key_F1));
}

// Menu items, tool buttons and keys are different ways into the same model. The test changes the
// state by one way and checks that the others show it.
TEST_F(MainWindowTest, MenuItemsToolButtonsAndTheirPanelsKeepInStep) {
    view_->ActionFor(model_.MAbout)->trigger();
    view_->ToolButtonFor(model_.ToolButton3)->click();
    view_->ToolButtonFor(model_.ToolButton2)->click();
    // Compares the order as well as the names: ToolButton3 is clicked before ToolButton2, hence
    // "save" before "open".
    EXPECT_EQ(commands_, (std::vector<std::string>{"about", "save", "open"}));
    EXPECT_EQ(view_->ToolButtonFor(model_.ToolButton5)->toolTip(), QString::fromUtf8("Затраты / Добавить строку"));

    // F2 hides the time-and-money panel: the item's check and the panel follow.
    QAction* dano = view_->ActionFor(model_.MPCalendar);
    EXPECT_TRUE(dano->isChecked());
    Key(Qt::Key_F2);
    EXPECT_FALSE(model_.calendarPanel.ClientShowing());
    EXPECT_FALSE(dano->isChecked());
    HidePanelView* panel = view_->PanelView(model_.calendarPanel);
    // A collapsed panel keeps just its header: the button's height plus one bevel width.
    EXPECT_EQ(panel->height(), model_.calendarPanel.Button().Height + model_.calendarPanel.BevelWidth);
    dano->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(model_.calendarPanel.ClientShowing());
    EXPECT_TRUE(dano->isChecked());
    EXPECT_GT(panel->height(), 23);

    // Shift+Ins from the cost table adds a row.
    view_->CostTable()->setFocus();
    const int rows = model_.SG.RowCount();
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    // Exactly one more row, so a key handled both by the table and by the window's shortcut would
    // fail here.
    EXPECT_EQ(model_.SG.RowCount(), rows + 1);
}

// Covers the two menus that show the recent projects. Emitting aboutToShow gives a menu the same
// cue as opening it, without a popup appearing on the screen.
TEST_F(MainWindowTest, RecentProjectsFromTheMenuAndTheToolBarsDropDown) {
    QMenu* recent = view_->RecentMenu();
    ASSERT_NE(recent, nullptr);
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions().front()->text(), QString::fromUtf8("список проектов пуст"));
    recent->actions().front()->trigger();
    EXPECT_TRUE(commands_.empty()) << "the empty-list item does nothing";

    // Added in this order, "a.biz" ends up first, because the newest name goes on top. In a menu
    // text Qt takes a single ampersand as the mark of an access key, so "b&b" has to be shown as
    // "b&&b".
    model_.recentProjects.Add("/tmp/b&b.biz");
    model_.recentProjects.Add("/tmp/a.biz");
    QMenu* dropDown = view_->ToolButtonFor(model_.ToolButton2)->menu();
    ASSERT_NE(dropDown, nullptr);
    // In this mode the arrow opens the menu while the button's main part still works as a plain
    // click.
    EXPECT_EQ(view_->ToolButtonFor(model_.ToolButton2)->popupMode(), QToolButton::MenuButtonPopup);
    for (QMenu* menu : {recent, dropDown}) {
        emit menu->aboutToShow();
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("/tmp/a.biz"));
        EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("/tmp/b&&b.biz")) << "no access key in a name";
    }
    // Opening moves the name to the top: the list rebuilds its items meanwhile.
    model_.Commands.OpenProject = [this](const std::string& p) {
        commands_.push_back("open " + p);
        model_.recentProjects.Add(p);
    };
    dropDown->actions()[1]->trigger();
    // The command gets the real path with one ampersand, not the doubled menu text, even though
    // the list changed while the action was running.
    EXPECT_EQ(commands_, std::vector<std::string>{"open /tmp/b&b.biz"});
    emit recent->aboutToShow();
    EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("/tmp/b&&b.biz"));
}

// Column 4 is the category column. Selecting it turns goEditing off in the model, so the keys and
// the double click that would start an editor elsewhere open the chooser. The chooser is hidden
// between steps, so each visible state belongs to the step just made.
TEST_F(MainWindowTest, CategoryColumnOpensTheChooserInsteadOfAnEditor) {
    MathSGView* table = view_->CostTable();
    table->setFocus();
    // Enter on the category cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(table, 4, 1));
    QApplication::processEvents();
    ASSERT_EQ(model_.SG.Col(), 4);
    EXPECT_FALSE(model_.SG.HasOption(goEditing));
    // Typing there opens no editor but the chooser, with the letter typed.
    QTest::keyClick(table, Qt::Key_A);
    EXPECT_FALSE(model_.SG.EditorMode());
    EXPECT_TRUE(chooser_.Visible());
    EXPECT_EQ(chooser_.CB.Text, "a");
    EXPECT_EQ(chooser_.ListOnOpen, TCategoryChooser::TListOnOpen::Matching);
    chooser_.SetVisible(false);
    QTest::keyClick(table, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(chooser_.Visible());
    EXPECT_EQ(chooser_.ListOnOpen, TCategoryChooser::TListOnOpen::All);
    // Alt+Down must be used up by the chooser; handled as a plain Down as well, it would have
    // moved the current row to 2.
    EXPECT_EQ(model_.SG.Row(), 1);
    chooser_.SetVisible(false);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_TRUE(chooser_.Visible());
    EXPECT_FALSE(model_.SG.EditorMode());

    // A double click opens it as well; another column edits in place.
    chooser_.SetVisible(false);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, CellCentre(table, 4, 1));
    EXPECT_TRUE(chooser_.Visible());
    chooser_.SetVisible(false);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(table, 1, 1));
    QTest::keyClick(table, Qt::Key_5);
    // Column 1 has editing switched on again, so a typed digit opens the editor in place.
    EXPECT_TRUE(model_.SG.EditorMode());
    EXPECT_FALSE(chooser_.Visible());
}

TEST_F(MainWindowTest, CostTableHasItsPopupMenu) {
    QMenu* popup = view_->CostPopup();
    QStringList texts;
    // Separators are skipped, but the order of the remaining items still counts in the comparison.
    for (QAction* a : popup->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("Добавить строку"), QString::fromUtf8("Удалить строку"),
                                  QString::fromUtf8("Очистить"), QString::fromUtf8("Вверх строку"),
                                  QString::fromUtf8("Вниз строку"), QString::fromUtf8("Обновить")}));
    const int rows = model_.SG.RowCount();
    view_->ActionFor(model_.PAddRow)->trigger();
    EXPECT_EQ(model_.SG.RowCount(), rows + 1);

    bool shown = false;
    // Set up before the event is sent: if showing the menu blocks in its own event loop, this
    // timer fires inside that loop, notes that the menu is visible and closes it. Set up
    // afterwards, it could never run in that case.
    QTimer::singleShot(0, [&] {
        shown = popup->isVisible();
        popup->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(20, 30),
                                view_->CostTable()->mapToGlobal(QPoint(20, 30)));
    QApplication::sendEvent(view_->CostTable(), &menuEvent);
    // If the menu opens without blocking, the timer has not fired yet; this wait lets it run
    // before the result is read.
    QTest::qWait(20);
    EXPECT_TRUE(shown);
}

TEST_F(MainWindowTest, BatchLabelBlinksRedWithTheModelsTimer) {
    QLabel* label = view_->ProductPartLabel();
    EXPECT_FALSE(view_->BlinkTimer()->isActive());
    EXPECT_TRUE(label->toolTip().isEmpty());

    model_.SetErrorIndicator(true);
    EXPECT_TRUE(view_->BlinkTimer()->isActive());
    EXPECT_EQ(view_->BlinkTimer()->interval(), 500);
    // The blinking starts with the hidden phase, so the label disappears as soon as the error is
    // set.
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(label->toolTip(), QString::fromUtf8("Ошибка при вводе данных"));
    // With an interval of 500 ms, 650 ms holds one tick and stops short of the second at 1000 ms,
    // which would hide the label again.
    QTest::qWait(650);  // the real timer ticks the model
    EXPECT_TRUE(label->isVisible());

    model_.SetErrorIndicator(false);
    EXPECT_FALSE(view_->BlinkTimer()->isActive());
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST_F(MainWindowTest, ToolTipsFollowTheHintHandlersOnlyWhileHintsAreOn) {
    // The gate is given the address of the model's switch, so setting ShowHints later in the test
    // takes effect without installing it again.
    HintGate gate(&model_.ShowHints);
    gate.Install();
    MathSGView* profit = view_->ProfitTable();
    const QPoint cell = CellCentre(profit, 1, 3);
    // From elsewhere first: a pointer already standing there moves nowhere.
    QTest::mouseMove(profit->viewport(), CellCentre(profit, 2, 1));
    QApplication::processEvents();
    QTest::mouseMove(profit->viewport(), cell);
    QApplication::processEvents();
    const std::string expected = model_.ProfitTableHintAt(1, 3);
    // An empty expected text would let the comparisons below pass with no hint at all.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(model_.profitTable.Hint(), expected);

    // Sends the help event directly instead of resting the pointer until Qt does so, and returns
    // an empty string when no tip appears. The wait for the old tip is limited to 100 steps of 10
    // ms, about a second.
    auto tipAt = [](QWidget* w, QPoint pos) {
        // A hidden tip fades out for a moment: wait until it is really gone.
        QToolTip::hideText();
        for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) QTest::qWait(10);
        QHelpEvent help(QEvent::ToolTip, pos, w->mapToGlobal(pos));
        QApplication::sendEvent(w, &help);
        QApplication::processEvents();
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(profit->viewport(), cell), QString::fromStdString(expected));

    // The unforeseen box's hint comes from its handler too.
    QWidget* box = view_->UnforeseenBox();
    QTest::mouseMove(box, QPoint(box->width() - 8, 8));
    QApplication::processEvents();
    QTest::mouseMove(box, QPoint(box->width() - 5, 5));
    QApplication::processEvents();
    EXPECT_EQ(box->toolTip(), QString::fromStdString(model_.UnforeseenHintText()));

    model_.ShowHints = false;
    EXPECT_TRUE(tipAt(profit->viewport(), cell).isEmpty());
    EXPECT_TRUE(tipAt(box, QPoint(box->width() - 5, 5)).isEmpty());
    model_.ShowHints = true;
}

// The last column takes the client width less 390, so going from 724 to 824 must add exactly 100
// to it and nothing to columns 0 to 4. The height stays at 600 so that only the width changes.
TEST_F(MainWindowTest, WideningTheWindowWidensOnlyTheLastCostColumn) {
    view_->resize(724, 600);
    QApplication::processEvents();
    std::vector<int> before;
    for (int c = 0; c < 6; ++c) before.push_back(model_.SG.ColWidths(c));
    EXPECT_EQ(before[5], model_.SG.ClientWidth - 390);
    view_->resize(824, 600);
    QApplication::processEvents();
    for (int c = 0; c < 5; ++c) EXPECT_EQ(model_.SG.ColWidths(c), before[c]) << c;
    EXPECT_EQ(model_.SG.ColWidths(5), before[5] + 100);
}

TEST_F(MainWindowTest, CaptionCarriesTheProjectAndItsModifiedMark) {
    model_.SetFileName("/tmp/Plan.biz");
    // The title drops the folder and the extension: "/tmp/Plan.biz" becomes "Plan".
    EXPECT_EQ(view_->windowTitle(), QString::fromUtf8("Plan — Kalmeto"));
    model_.SetModified(true);
    EXPECT_EQ(view_->windowTitle(), QString::fromUtf8("Plan — Kalmeto *"));
}

TEST_F(MainWindowTest, ClosingAsksAndAnEscapedErrorIsShownNotFatal) {
    allowClose_ = false;
    EXPECT_FALSE(view_->close());
    EXPECT_TRUE(view_->isVisible());
    // The question was asked once only, and nothing else was run by the refused close.
    EXPECT_EQ(commands_, std::vector<std::string>{"confirm"});

    std::vector<std::string> errors;
    // Collects the texts of errors that escape a command, so the test can compare them.
    SetGeneralErrorSinkForTests([&](const std::string& text) { errors.push_back(text); });
    // A calculation error met while saving (a money value outside the range,
    // a division by zero, another) is named by its kind, not by its message.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { throw InvalidOperationError(); }, "Недопустимая операция с плавающей точкой"},
        {[] { throw DivisionByZeroError(); }, "Деление на ноль"},
        {[] { throw ArithmeticError("Floating point division by zero"); },
         "Ошибка в вычислениях: Floating point division by zero"},
        {[] { RoundMoney(1e30L); }, "Недопустимая операция с плавающей точкой"},
        {[] { Divide(1, 0); }, "Деление на ноль"},
    };
    for (const auto& [thrower, shown] : cases) {
        errors.clear();
        // The throwing function stands in for saving and is reached by the real shortcut, so the
        // exception starts deep inside Qt's event handling, as it would in use.
        model_.Commands.SaveProject = thrower;
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(errors, std::vector<std::string>{shown});
        EXPECT_TRUE(view_->isVisible());
    }

    model_.Commands.ConfirmSaveChanges = [] () -> bool { throw std::runtime_error("сбой"); };
    EXPECT_FALSE(view_->close()) << "a failing question keeps the window open";
    allowClose_ = true;
    model_.Commands.ConfirmSaveChanges = [this] { return allowClose_; };
    // The window can still be closed after all the errors above, once the question is answered
    // with true.
    EXPECT_TRUE(view_->close());
}

// The cases build on each other and must keep their order: from page 0 the page goes 1, 2, 1, 0,
// then back past the first to 10, and forward past the last to 0. Qt reports Shift+Tab as
// Key_Backtab, hence that key in the backward cases.
TEST_F(MainWindowTest, PageKeysGoRoundTheElevenPages) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int page;
    } cases[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_PageDown, Qt::ControlModifier, 2},
        {Qt::Key_PageUp, Qt::ControlModifier, 1},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 10},
        {Qt::Key_Tab, Qt::ControlModifier, 0},
    };
    // The table uses Tab itself to move between cells, so the keys are tried with the focus there,
    // where they could be swallowed.
    view_->CostTable()->setFocus();
    for (const auto& c : cases) {
        Key(c.key, c.mods);
        // The page number is held by the model's tabs, by CurrentPage and by the tab widget; all
        // three must agree after each key.
        EXPECT_EQ(model_.pageTabs.TabIndex(), c.page);
        EXPECT_EQ(model_.CurrentPage, c.page);
        EXPECT_EQ(view_->Tabs()->currentIndex(), c.page);
    }
}

TEST_F(MainWindowTest, CostTableEditsAsASpreadsheet) {
    MathSGView* table = view_->CostTable();
    model_.pageTabs.UserSelect(1);
    QApplication::processEvents();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(table, 1, 1));
    ASSERT_EQ(model_.SG.Col(), 1);

    // Ctrl+V: three rows from a spreadsheet, rows added as needed.
    QApplication::clipboard()->setText("10\t2\n4\t5\n1\t1\n");
    Key(Qt::Key_V, Qt::ControlModifier);
    // The header row and the three pasted ones.
    ASSERT_EQ(model_.SG.RowCount(), 4);
    // Column 3 is the product of columns 1 and 2: 10 by 2 gives 20, 4 by 5 gives 20, 1 by 1 gives
    // 1.
    EXPECT_EQ(model_.SG.Cells(3, 1), "20");
    EXPECT_EQ(model_.SG.Cells(3, 2), "20");
    EXPECT_EQ(model_.SG.Cells(3, 3), "1");

    // Shift+arrows select; Ctrl+C copies the block, Delete empties it.
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(model_.SG.Selection().Left, 1);
    EXPECT_EQ(model_.SG.Selection().Right, 2);
    EXPECT_EQ(model_.SG.Selection().Bottom, 2);
    Key(Qt::Key_C, Qt::ControlModifier);
    // The copied block has the form that was pasted, with tabs between cells and a line feed after
    // every row, including the last.
    EXPECT_EQ(QApplication::clipboard()->text(), QString("10\t2\n4\t5\n"));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasHtml());
    Key(Qt::Key_Delete);
    EXPECT_EQ(model_.SG.Cells(1, 1), "");
    EXPECT_EQ(model_.SG.Cells(2, 2), "");
    EXPECT_EQ(model_.SG.Cells(3, 2), "20");  // as typed: emptied figures leave the cost
    // Row 3 lies below the selected block and keeps its figure.
    EXPECT_EQ(model_.SG.Cells(1, 3), "1");

    // Typing over a cell replaces its text; Enter commits and goes down,
    // past the last row into a new one; Tab and Shift+Tab go right and left.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CellCentre(table, 1, 3));
    Key(Qt::Key_7);
    Key(Qt::Key_Return);
    EXPECT_EQ(model_.SG.Cells(1, 3), "7");
    // The cost is worked out again on Enter: 7 by the 1 still in column 2.
    EXPECT_EQ(model_.SG.Cells(3, 3), "7");
    EXPECT_EQ(model_.SG.Row(), 4);
    // Row 3 was the last of four rows counting the header, so Enter there had to add row 4 before
    // moving to it.
    EXPECT_EQ(model_.SG.RowCount(), 5);
    Key(Qt::Key_Tab);
    EXPECT_EQ(model_.SG.Col(), 2);
    Key(Qt::Key_Tab);
    EXPECT_EQ(model_.SG.Col(), 3);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(model_.SG.Col(), 2);

    // Shift+Ins keeps adding a row, which becomes the current one.
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(model_.SG.RowCount(), 6);
    EXPECT_EQ(model_.SG.Row(), 5);
}

}  // namespace
}  // namespace kalmeto::gui
