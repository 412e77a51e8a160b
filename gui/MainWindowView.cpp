/*
 * Builds the program's main window out of a TMainWindow model and keeps the two in step. The
 * constructor makes the tool bars, the input column, the cost page, the results and the menus, and
 * enters the widgets in maps keyed by the address of their model item. User input goes to the
 * model through Guard; changes come back through subscriptions that Connect records and the
 * destructor drops, so the model must outlive the window. FirstStartSize lays the window out while
 * it is still hidden to find a fitting size, and eventFilter handles what the single widgets
 * cannot decide alone.
 */
#include "MainWindowView.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "AcBitBtnView.h"
#include "ControlViews.h"
#include "EditCommands.h"
#include "ErrorGuard.h"
#include "Glyphs.h"
#include "HidePanelView.h"
#include "MathEditView.h"
#include "MathSGView.h"
#include "mainwindow/MainWindow.h"

namespace kalmeto::gui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A menu item whose whole caption is a dash stands for a separator line.
bool IsSeparator(const TMenuItem& item) { return item.Caption == "-"; }

// The layout belongs to the widget, which must have none yet: Qt does not install a second layout
// on the same widget.
QVBoxLayout* Column(QWidget* w, int margin = 0, int spacing = 0) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    return l;
}

// A table without scroll bars would ask for all its columns: it fits its
// columns to the width it gets instead (the window may be narrow).
void LetShrink(MathSGView* view) {
    view->setMinimumWidth(60);
    // Ignored makes the layout disregard the width hint, so the minimum above is what keeps the
    // table from vanishing. The vertical policy stays as it was.
    view->setSizePolicy(QSizePolicy::Ignored, view->sizePolicy().verticalPolicy());
}

// The width at which no column is cut: each column counts with one grid line, so three columns of
// 50 with a line of 1 give 153. A grid without columns gives 0. The table's frame is not included;
// callers add it for both sides.
int NaturalWidth(const TMathSG& grid) {
    int w = 0;
    for (int c = 0; c < grid.ColCount(); ++c) w += grid.ColWidths(c) + grid.GridLineWidth();
    return w;
}

// Lays a window out that is not shown yet, as showing it would: its layout
// and then, parents first, each widget told of the size it was given.
void LayOutHidden(QWidget& window) {
    // Style and fonts must be applied before anything is measured, or the size hints would be
    // those of an unpolished window.
    window.ensurePolished();
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass: what the first changed (the tool bars' rows).
        if (window.layout()) {
            // Drops the cached size hints, so that activate() really computes the layout again.
            window.layout()->invalidate();
            window.layout()->activate();
        }
        // Qt holds a hidden widget's resize event back until it is shown, so the event is sent by
        // hand. For the main window it ends in FitToolBars, which may move a bar to another row;
        // that is why the layout is activated once more afterwards.
        QResizeEvent top(window.size(), QSize());
        QApplication::sendEvent(&window, &top);
        if (window.layout()) window.layout()->activate();
        for (QWidget* child : window.findChildren<QWidget*>()) {
            // Menus and other windows of their own are not part of this layout, and a widget that
            // would stay hidden when the window is shown has no size worth reporting.
            if (child->isWindow() || !child->isVisibleTo(&window)) continue;
            if (child->layout()) child->layout()->activate();
            QResizeEvent resized(child->size(), QSize());
            QApplication::sendEvent(child, &resized);
            // The event has just been delivered, so the mark that would make Qt send it again on
            // showing is cleared.
            child->setAttribute(Qt::WA_PendingResizeEvent, false);
        }
    }
}

// The style's tabs with less room on either side of their captions.
class CompactTabStyle : public QProxyStyle {
public:
    // Given a name, the proxy makes a base style of its own; given the application's style object,
    // it would take ownership of it. The owner becomes the parent because QWidget::setStyle does
    // not take the style over.
    explicit CompactTabStyle(QObject* owner) : QProxyStyle(QApplication::style()->name()) { setParent(owner); }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        // Only ever narrows: a style's 24 becomes 6, while a 4 stays 4.
        return metric == PM_TabBarTabHSpace ? std::min(value, 6) : value;
    }
};

}  // namespace

// The order matters towards the end: RefreshTimer needs blinkTimer_, and the closing resize needs
// the filled menu bar to know its height. The model is kept by reference and is written to again
// in the destructor.
MainWindowView::MainWindowView(TMainWindow& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setObjectName(Q(model.Name));
    setMinimumSize(300, 300);
    // Toolbars and their bands stay: no "hide the tool bar" pop-up.
    setContextMenuPolicy(Qt::NoContextMenu);

    BuildToolBars();

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(3);
    row->addWidget(BuildInputGroup(), 0);
    auto* right = new QWidget(central);
    auto* rightColumn = Column(right, 0, 2);
    // Spare height goes to the cost pages; the results below take only what they need.
    rightColumn->addWidget(BuildCostGroup(), 1);
    rightColumn->addWidget(BuildResults(), 0);
    row->addWidget(right, 1);
    setCentralWidget(central);
    // The menu bar last: making it asks the desktop's session bus about its
    // menus, and the connection to the bus is made on another core meanwhile.
    BuildMenus();

    // Cost pages as a spreadsheet's sheets: Ctrl+Tab and Ctrl+PgDn go to the
    // next, Ctrl+Shift+Tab and Ctrl+PgUp to the previous one.
    const struct { const char* name; int delta; QList<QKeySequence> keys; } pageKeys[] = {
        {"NextPageKey", 1, {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}},
        {"PreviousPageKey", -1,
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
          QKeySequence(Qt::CTRL | Qt::Key_PageUp)}},
    };
    for (const auto& k : pageKeys) {
        auto* step = new QAction(central);
        step->setObjectName(QString::fromLatin1(k.name));
        step->setShortcuts(k.keys);
        // Only while the work is in this window: the tool windows on top of
        // it keep Ctrl+Tab for their own pages.
        step->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        central->addAction(step);
        // Copied out of the loop, because the handler runs long after the local key table is gone.
        const int delta = k.delta;
        connect(step, &QAction::triggered, this, [this, delta] { Guard([&] { model_.StepPage(delta); }); });
    }


    // The Qt timer only supplies the ticks; whether it runs and how fast is read from the model's
    // timer in RefreshTimer.
    blinkTimer_ = new QTimer(this);
    connect(blinkTimer_, &QTimer::timeout, this, [this] { Guard([this] { model_.errorBlinkTimer.Tick(); }); });
    Connect(model_.errorBlinkTimer.Changed, [this] { RefreshTimer(); });
    RefreshTimer();

    Connect(model_.Changed, [this] { RefreshCaption(); });
    RefreshCaption();

    // A command slot is taken only when it is empty, and the flag notes that it was taken, so that
    // the destructor clears this view's handler and not one set by somebody else.
    if (!model_.Commands.ShowStatus) {
        // The text appears as a tool tip over the middle of the cost table for 6000 milliseconds,
        // that is six seconds. An empty text takes down the tip that is showing.
        model_.Commands.ShowStatus = [this](const std::string& text) {
            if (sg_) QToolTip::showText(sg_->mapToGlobal(sg_->rect().center()), Q(text), sg_, {}, 6000);
        };
        ownsStatusCommand_ = true;
    }
    if (!model_.Commands.CloseWindow) {
        // Goes through closeEvent like the window's own close button, so the model is still asked
        // whether it may close.
        model_.Commands.CloseWindow = [this] { close(); };
        ownsCloseCommand_ = true;
    }
    // "Правка": on the table or field that has the focus.
    const std::pair<std::function<void()>*, EditCommand> editCommands[] = {
        {&model_.Commands.Cut, EditCommand::Cut}, {&model_.Commands.Copy, EditCommand::Copy},
        {&model_.Commands.Paste, EditCommand::Paste}, {&model_.Commands.Delete, EditCommand::Delete}};
    // Slots that are already filled are left alone. The ones filled here are remembered by
    // address, so that the destructor can empty exactly these.
    for (const auto& [slot, command] : editCommands) {
        if (*slot) continue;
        *slot = [command = command] { EditFocusedWidget(command); };
        ownedEditCommands_.push_back(slot);
    }

    // The design size: the client area without the menu bar.
    resize(model_.ClientWidth > 0 ? model_.ClientWidth : 724,
           (model_.ClientHeight > 0 ? model_.ClientHeight : 542) + menuBar()->sizeHint().height());
}

// The handlers in the command slots and the subscriptions point to this window and its widgets.
// They are removed here, before the base class deletes the child widgets, so that a later change
// in the model cannot call into something already gone.
MainWindowView::~MainWindowView() {
    if (ownsCloseCommand_) model_.Commands.CloseWindow = nullptr;
    if (ownsStatusCommand_) model_.Commands.ShowStatus = nullptr;
    for (std::function<void()>* slot : ownedEditCommands_) *slot = nullptr;
    for (auto& [notifier, id] : links_) notifier->Disconnect(id);
}

// Keeps the notifier's address together with the subscription's number until the destructor. Only
// items that live as long as the window may be passed: the recent projects' entries, which are
// rebuilt during the run, are never subscribed.
void MainWindowView::Connect(Notifier& notifier, std::function<void()> refresh) {
    links_.emplace_back(&notifier, notifier.Connect(std::move(refresh)));
}

// ---- menus ---------------------------------------------------------------------------

void MainWindowView::BuildMenus() {
    // The top menus have their caption read once and are not subscribed; only what AddMenuItems
    // puts below them follows the model.
    for (TMenuItem* top : model_.MainMenu) {
        QMenu* menu = menuBar()->addMenu(Q(top->Caption));
        menu->setObjectName(Q(top->Name));
        AddMenuItems(menu, top->Items);
        actions_[top] = menu->menuAction();
    }
    // The cost table's context menu is filled by the same method as the menu bar, and eventFilter
    // opens it on a right click in the table.
    costPopup_ = new QMenu(this);
    AddMenuItems(costPopup_, model_.costTableMenu);

    // Redo has a second key, as in most programs.
    auto* redo = new QAction(this);
    // A separate action and not a second key on the menu's own: RefreshAction sets that action's
    // shortcut anew on each change, which would wipe out a second key.
    redo->setObjectName(QStringLiteral("RedoKey"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redo->setShortcutContext(Qt::WindowShortcut);
    addAction(redo);
    connect(redo, &QAction::triggered, this, [this] { Guard([this] { model_.MRedo.Click(); }); });

    // The row commands act on the cost table, so their keys count only while
    // this window is the active one: a tool window (product, cost summary,
    // analysis) shares the main window's keys, and there the cost table is
    // not what the user is working on.
    for (const TMenuItem* item :
         {&model_.MAddRow, &model_.MDelRow, &model_.MClearTable, &model_.MRowUp, &model_.MRowDown}) {
        // Depending on whether the item is visible, its key sits on the menu action or on the
        // hidden twin, so both are watched. An item without a shortcut has no twin and is skipped
        // there.
        for (const auto* keys : {&actions_, &hiddenShortcuts_}) {
            const auto found = keys->find(item);
            if (found == keys->end()) continue;
            // A key press reaches an action as a Shortcut event, which eventFilter can swallow.
            // Choosing the item from the menu with the mouse sends no such event and keeps
            // working.
            found->second->installEventFilter(this);
            costRowKeys_.insert(found->second);
        }
    }
}

// Fills a menu from a list of model items and calls itself for submenus. Null entries are skipped.
// The kinds are told apart in a fixed order: the recent projects, separators, submenus, and last
// the plain commands, which MakeAction turns into actions.
void MainWindowView::AddMenuItems(QMenu* menu, const std::vector<TMenuItem*>& items) {
    for (TMenuItem* item : items) {
        if (!item) continue;
        // Tested before the submenu case below, which would subscribe to entries that are freed
        // when the list of projects is rebuilt.
        if (item == &model_.mGo) {
            // The recent projects: built afresh each time the submenu opens.
            recentMenu_ = menu->addMenu(ToolGlyph(item->ImageIndex), Q(item->Caption));
            recentMenu_->setObjectName(Q(item->Name));
            connect(recentMenu_, &QMenu::aboutToShow, this, [this] { FillRecentMenu(recentMenu_); });
            actions_[item] = recentMenu_->menuAction();
            FillRecentMenu(recentMenu_);
            continue;
        }
        if (IsSeparator(*item)) {
            QAction* sep = menu->addSeparator();
            sep->setObjectName(Q(item->Name));
            actions_[item] = sep;
            // The pattern used throughout: the same function is subscribed to later changes and
            // then called once by hand for the starting state.
            auto refresh = [sep, item] { sep->setVisible(item->Visible); };
            Connect(item->Changed, refresh);
            refresh();
            continue;
        }
        if (!item->Items.empty()) {
            QMenu* sub = menu->addMenu(Q(item->Caption));
            sub->setObjectName(Q(item->Name));
            AddMenuItems(sub, item->Items);
            QAction* a = sub->menuAction();
            actions_[item] = a;
            // Only visibility and the enabled state follow the model here; a submenu's caption is
            // read once.
            auto refresh = [a, item] {
                a->setVisible(item->Visible);
                a->setEnabled(item->Enabled);
            };
            Connect(item->Changed, refresh);
            refresh();
            continue;
        }
        menu->addAction(MakeAction(*item, menu));
    }
}

// Makes the action for one plain command and subscribes it to the item; the caller puts it in a
// menu. The action is owned by the given object, but the shortcut twin belongs to the window,
// because it has to work while the menu item is hidden.
QAction* MainWindowView::MakeAction(TMenuItem& item, QObject* owner) {
    auto* a = new QAction(owner);
    a->setObjectName(Q(item.Name));
    if (item.ImageIndex >= 0) a->setIcon(ToolGlyph(item.ImageIndex));
    // The panels' and windows' toggles show their state as a check mark.
    const TMenuItem* toggles[] = {&model_.MPCalendar, &model_.MPProduct, &model_.MPMemo,
                                  &model_.MProductShow, &model_.MCostsShow, &model_.MRFunc,
                                  &model_.MRProfit, &model_.MDiagramShow, &model_.MAnalysisShow,
                                  &model_.MPlanShow, &model_.MScenariosShow};
    // RefreshAction makes an item checkable only once the model has it checked; the toggles are
    // checkable from the start, even while they are off.
    for (const TMenuItem* t : toggles)
        if (t == &item) a->setCheckable(true);
    actions_[&item] = a;
    connect(a, &QAction::triggered, this, [this, a, &item] {
        Guard([&item] { item.Click(); });
        // A checkable action flips its own check mark before this handler runs. Refreshing puts
        // the model's state back, also when Click failed or left the state as it was.
        RefreshAction(a, item);
    });

    if (!item.ShortCut.empty()) {
        // A hidden command keeps its shortcut key: a window-level twin carries
        // it while the menu item is not shown.
        auto* twin = new QAction(this);
        twin->setObjectName(Q(item.Name) + QStringLiteral("_Key"));
        // Portable text uses the same key names, such as "Ctrl+S", whatever language the desktop
        // runs in.
        twin->setShortcut(QKeySequence::fromString(Q(item.ShortCut), QKeySequence::PortableText));
        twin->setShortcutContext(Qt::WindowShortcut);
        addAction(twin);
        hiddenShortcuts_[&item] = twin;
        connect(twin, &QAction::triggered, this, [this, a, &item] {
            Guard([&item] { item.Click(); });
            RefreshAction(a, item);
        });
    }
    Connect(item.Changed, [this, a, &item] { RefreshAction(a, item); });
    RefreshAction(a, item);
    return a;
}

// Copies the item's whole state to its action: at creation, after each click and on each change.
// An action that has once become checkable stays so and merely loses its mark.
void MainWindowView::RefreshAction(QAction* a, TMenuItem& item) {
    a->setText(Q(item.Caption));
    a->setVisible(item.Visible);
    a->setEnabled(item.Enabled);
    if (item.Checked) a->setCheckable(true);
    if (a->isCheckable()) {
        // The model's state is only mirrored here, so setChecked must not send out signals as a
        // change by the user would.
        const QSignalBlocker block(a);
        a->setChecked(item.Checked);
    }
    if (!item.ShortCut.empty()) {
        const QKeySequence key = QKeySequence::fromString(Q(item.ShortCut), QKeySequence::PortableText);
        // Asked with count() first, since operator[] alone would enter a null twin. MakeAction
        // stores the twin before its first call to RefreshAction, so that call already finds it.
        QAction* twin = hiddenShortcuts_.count(&item) ? hiddenShortcuts_[&item] : nullptr;
        // Exactly one of the two holds the key, or the shortcut is ambiguous.
        a->setShortcut(item.Visible ? key : QKeySequence());
        // Visible: the menu action has the key and the twin is off. Hidden but enabled: the action
        // gives the key up and the twin answers it. Hidden and disabled: the key does nothing.
        if (twin) twin->setEnabled(!item.Visible && item.Enabled);
    }
}

// Serves both the submenu and the tool button's drop-down menu. clear() deletes the actions the
// menu owns, and their click handlers go with them.
void MainWindowView::FillRecentMenu(QMenu* menu) {
    menu->clear();
    const auto& entries = model_.mGo.Items;
    // The index is the position in the model's list with null entries counted, because the click
    // handler uses it to find the entry again.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TMenuItem* entry = entries[i];
        if (!entry) continue;
        QString caption = Q(entry->Caption);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a file name has no access key
        QAction* a = menu->addAction(entry->ImageIndex >= 0 ? ToolGlyph(entry->ImageIndex) : QIcon(), caption);
        a->setEnabled(entry->Enabled);
        // Looked up again at the click: the list may have been rebuilt since.
        connect(a, &QAction::triggered, this, [this, i] {
            const auto& now = model_.mGo.Items;
            // The list may have become shorter, or the entry at this position may be empty or
            // disabled by now; the click is then ignored.
            if (i >= now.size() || !now[i] || !now[i]->Enabled) return;
            // Through the list itself: opening the project rebuilds the submenu
            // and frees this entry's item while it would still be running.
            const TMenuItem* entry = now[i];
            Guard([this, entry] { model_.recentProjects.ItemClick(entry); });
        });
    }
}

// Returns null for an item that was not put in a menu.
QAction* MainWindowView::ActionFor(const TMenuItem& item) const {
    auto it = actions_.find(&item);
    return it == actions_.end() ? nullptr : it->second;
}

// Returns null for an item without a tool button.
QToolButton* MainWindowView::ToolButtonFor(const TMenuItem& item) const {
    auto it = toolButtons_.find(&item);
    return it == toolButtons_.end() ? nullptr : it->second;
}

// ---- tool bars -----------------------------------------------------------------------

void MainWindowView::BuildToolBars() {
    auto makeBar = [this](const char* name) {
        auto* bar = new QToolBar(QString::fromLatin1(name), this);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setFloatable(false);
        bar->setIconSize(QSize(16, 16));
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    // Makes one tool button for a model item and files it in toolButtons_. An invalid size,
    // QSize(), leaves the button at its natural size.
    auto addButton = [this](QToolBar* bar, TMenuItem& item, QSize size) {
        auto* b = new QToolButton(bar);
        b->setObjectName(Q(item.Name));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);  // tool buttons leave the focus where the work is
        b->setIcon(ToolGlyph(item.ImageIndex));
        b->setIconSize(QSize(16, 16));
        if (size.isValid()) b->setFixedSize(size);
        bar->addWidget(b);
        toolButtons_[&item] = b;
        // The reference captured is to the model's own item and not to a loop variable, so it
        // stays good for as long as the model does.
        connect(b, &QToolButton::clicked, this, [&item] { Guard([&item] { item.Click(); }); });
        auto refresh = [b, &item] {
            // The hint is shown; the caption is not.
            b->setToolTip(Q(item.Hint));
            b->setEnabled(item.Enabled);
            b->setVisible(item.Visible);
        };
        Connect(item.Changed, refresh);
        refresh();
        return b;
    };

    QToolBar* tbFile = makeBar("TBFile");
    for (TMenuItem* item : model_.TBFile) {
        // A null pointer in the model's list stands for a separator.
        if (!item) { tbFile->addSeparator(); continue; }
        const bool dropDown = item == &model_.ToolButton2;
        // Undo and redo take the plain size of the row commands' buttons: the
        // three bars keep fitting the window's design width.
        const bool edit = item == &model_.ToolButtonUndo || item == &model_.ToolButtonRedo;
        // The button with the drop-down arrow is 38 pixels wide against 26 for the others, which
        // leaves 12 for the arrow.
        QToolButton* b = addButton(tbFile, *item, dropDown ? QSize(38, 23) : edit ? QSize() : QSize(26, 23));
        if (dropDown) {
            recentDropDown_ = new QMenu(b);
            connect(recentDropDown_, &QMenu::aboutToShow, this, [this] { FillRecentMenu(recentDropDown_); });
            b->setMenu(recentDropDown_);
            // A click on the button itself runs its command; only the arrow beside it opens the
            // list of projects.
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }

    QToolBar* toolBar1 = makeBar("ToolBar1");
    for (TMenuItem* item : model_.ToolBar1) {
        if (!item) { toolBar1->addSeparator(); continue; }
        addButton(toolBar1, *item, QSize());
    }

    QToolBar* toolBar2 = makeBar("ToolBar2");
    // The order counts: FitToolBars moves the last of the three, the one with the window toggles,
    // to a row of its own.
    bars_ = {tbFile, toolBar1, toolBar2};
    for (TAcBitBtn* toggle : {&model_.productToggle, &model_.costsToggle, &model_.diagramToggle, &model_.analysisToggle,
                               &model_.planToggle, &model_.scenariosToggle}) {
        auto* b = new AcBitBtnView(*toggle, toolBar2);
        // A width or height of zero in the model means none was given; 110 by 23 is used then.
        b->setFixedSize(toggle->Width > 0 ? toggle->Width : 110, toggle->Height > 0 ? toggle->Height : 23);
        toolBar2->addWidget(b);
    }
}

// ---- input group -----------------------------------------------------------------------

QWidget* MainWindowView::BuildInputGroup() {
    auto* group = new QGroupBox(this);
    group->setObjectName(Q(model_.inputBox.Name));
    BindGroupBox(*group, model_.inputBox);
    // The input column keeps its design width; the cost pages take the rest.
    group->setFixedWidth(209);
    auto* column = Column(group, 3, 2);

    // Time and money.
    auto* calendarPanelView = new HidePanelView(model_.calendarPanel, group);
    panels_[&model_.calendarPanel] = calendarPanelView;
    auto* calendarColumn = Column(calendarPanelView->Content(), 0, 1);
    calendarTable_ = new MathSGView(model_.calendarTable, calendarPanelView->Content());
    calendarTable_->SetHeightFromRows(true);
    // The columns' full width plus the frame on both sides: this table shows its columns uncut and
    // is not allowed to shrink as the totals and profit tables are.
    calendarTable_->setMinimumWidth(NaturalWidth(model_.calendarTable) + 2 * calendarTable_->frameWidth());
    calendarColumn->addWidget(calendarTable_);
    calendarColumn->addWidget(MakeStatusBar(model_.calendarStatus, calendarPanelView->Content()));
    column->addWidget(calendarPanelView, 0);

    // Product.
    auto* panel2 = new HidePanelView(model_.productPanel, group);
    panels_[&model_.productPanel] = panel2;
    auto* grid = new QGridLayout(panel2->Content());
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    auto* lName = new QLabel(panel2->Content());
    BindLabel(*lName, model_.productNameLabel);
    auto* eName = new QLineEdit(panel2->Content());
    eName->setObjectName(Q(model_.productNameField.Name));
    BindEdit(*eName, model_.productNameField);
    lProductPart_ = new QLabel(panel2->Content());
    lProductPart_->setObjectName(Q(model_.batchLabel.Name));
    {
        // Blinking must not make the line jump.
        QSizePolicy p = lProductPart_->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        lProductPart_->setSizePolicy(p);
    }
    BindLabel(*lProductPart_, model_.batchLabel);
    auto* cb = new QComboBox(panel2->Content());
    cb->setObjectName(Q(model_.CB.Name));
    BindComboBox(*cb, model_.CB);
    auto* eProductPart = new MathEditView(model_.batchField, panel2->Content());
    auto* lPrice = new QLabel(panel2->Content());
    BindLabel(*lPrice, model_.priceLabel);
    auto* priceFieldView = new MathEditView(model_.priceField, panel2->Content());
    grid->addWidget(lName, 0, 0, 1, 2);
    grid->addWidget(eName, 1, 0, 1, 2);
    grid->addWidget(lProductPart_, 2, 0);
    grid->addWidget(cb, 2, 1, Qt::AlignRight);
    grid->addWidget(eProductPart, 3, 0, 1, 2);
    grid->addWidget(lPrice, 4, 0, 1, 2);
    grid->addWidget(priceFieldView, 5, 0, 1, 2);
    // Column 0 takes the spare width, so the combo box in row 2 stays at its natural width on the
    // right while the fields span both columns.
    grid->setColumnStretch(0, 1);
    column->addWidget(panel2, 0);

    // Notes.
    auto* panel4 = new HidePanelView(model_.notesPanel, group);
    panels_[&model_.notesPanel] = panel4;
    auto* memo = new QPlainTextEdit(panel4->Content());
    memo->setObjectName(Q(model_.notes.Name));
    // With the bar always there, the width for the text stays the same and the lines do not wrap
    // anew when the notes outgrow the field.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BindMemo(*memo, model_.notes);
    Column(panel4->Content())->addWidget(memo);
    column->addWidget(panel4, 1);
    // A collapsed notes panel gives its height back to nobody: keep the rest at the top.
    auto* filler = new QWidget(group);
    column->addWidget(filler, 0);
    auto placeFiller = [column, panel4, filler] {
        // Exactly one of the two stretches: with the notes open they get 1 and the filler 0,
        // collapsed it is the other way round.
        const bool fills = panel4->FillsParent();
        column->setStretchFactor(panel4, fills ? 1 : 0);
        column->setStretchFactor(filler, fills ? 0 : 1);
    };
    Connect(model_.notesPanel.Changed, placeFiller);
    placeFiller();
    return group;
}

// ---- cost pages --------------------------------------------------------------------------

QWidget* MainWindowView::BuildCostGroup() {
    // There is one page widget with one cost table for all the tabs. Choosing a tab goes to the
    // model through BindTabBar; no widgets are swapped here.
    auto* group = new QGroupBox(this);
    group->setObjectName(Q(model_.costsBox.Name));
    BindGroupBox(*group, model_.costsBox);
    auto* column = Column(group, 3, 0);

    tabs_ = new QTabBar(group);
    tabs_->setObjectName(Q(model_.pageTabs.Name));
    // Each tab takes only the width of its caption, and scroll arrows appear when the row does not
    // fit.
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setDrawBase(false);
    // Narrower tabs than the style's, so that all eleven pages fit beside the
    // input column at the window's first size.
    tabs_->setStyle(new CompactTabStyle(tabs_));
    tabs_->setFont(QApplication::font());
    BindTabBar(*tabs_, model_.pageTabs);
    // Its scroll arrows are for the mouse; Tab goes from the tabs to the table.
    for (QToolButton* arrow : tabs_->findChildren<QToolButton*>()) arrow->setFocusPolicy(Qt::NoFocus);
    column->addWidget(tabs_);

    auto* page = new QFrame(group);
    page->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* pageColumn = Column(page, 2, 1);

    auto* title = new QLabel(page);
    title->setObjectName(Q(model_.pageTitlePanel.Name));
    title->setFixedHeight(model_.pageTitlePanel.Height > 0 ? model_.pageTitlePanel.Height : 20);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont titleFont(QStringLiteral("Comic Sans MS"));
    titleFont.setPixelSize(12);
    // Where the named font is not installed, the hint asks for another cursive one.
    titleFont.setStyleHint(QFont::Cursive);
    title->setFont(titleFont);
    title->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    BindPanelCaption(*title, model_.pageTitlePanel);
    pageColumn->addWidget(title);

    auto* panel3 = new QWidget(page);
    auto* panel3Column = Column(panel3, 0, 1);
    sg_ = new MathSGView(model_.SG, panel3);
    // Watched for its context menu event, which eventFilter answers with costPopup_.
    sg_->installEventFilter(this);
    panel3Column->addWidget(sg_, 1);

    auto* panel5 = new QWidget(panel3);
    // The footer's design height, more when the totals need their scroll bar.
    panel5->setMinimumHeight(49);
    // The footer stays at its own height, so the cost table above takes up the spare height of the
    // page.
    panel5->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* footer = new QHBoxLayout(panel5);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(2);
    auto* gbSum = new QGroupBox(panel5);
    gbSum->setObjectName(Q(model_.unforeseenBox.Name));
    gbSum->setFixedWidth(model_.unforeseenBox.Width > 0 ? model_.unforeseenBox.Width : 199);
    BindGroupBox(*gbSum, model_.unforeseenBox);
    // Without tracking, move events would arrive only while a mouse button is held, and
    // eventFilter could not react to the pointer merely passing over the box.
    gbSum->setMouseTracking(true);
    gbSum->installEventFilter(this);
    gbSum_ = gbSum;
    auto* sumRow = new QHBoxLayout(gbSum);
    sumRow->setContentsMargins(6, 0, 6, 2);
    sumRow->setSpacing(4);
    auto* unforeseenCheckView = new QCheckBox(gbSum);
    unforeseenCheckView->setObjectName(Q(model_.unforeseenCheck.Name));
    BindCheckBox(*unforeseenCheckView, model_.unforeseenCheck);
    auto* unforeseenPercentFieldView = new MathEditView(model_.unforeseenPercentField, gbSum);
    auto* percent = new QLabel(gbSum);
    BindLabel(*percent, model_.percentLabel);
    sumRow->addWidget(unforeseenCheckView);
    sumRow->addWidget(unforeseenPercentFieldView, 1);
    sumRow->addWidget(percent);
    footer->addWidget(gbSum);
    sgStrRes_ = new MathSGView(model_.pageTotalsTable, panel5);
    LetShrink(sgStrRes_);
    sgStrRes_->SetHeightFromRows(true);
    // Watched for resizes, after which eventFilter has the model fit the page totals.
    sgStrRes_->installEventFilter(this);
    footer->addWidget(sgStrRes_, 1);
    panel3Column->addWidget(panel5, 0);
    pageColumn->addWidget(panel3, 1);
    column->addWidget(page, 1);
    return group;
}

// ---- results --------------------------------------------------------------------------------

QWidget* MainWindowView::BuildResults() {
    auto* panel1 = new QWidget(this);
    auto* column = Column(panel1, 0, 1);

    auto* resultsPanelView = new HidePanelView(model_.resultsPanel, panel1);
    panels_[&model_.resultsPanel] = resultsPanelView;
    resultsPanelView->setToolTip(Q(model_.resultsPanel.Hint()));
    auto* funcRow = new QHBoxLayout(resultsPanelView->Content());
    funcRow->setContentsMargins(2, 0, 2, 2);
    funcRow->setSpacing(4);

    auto* breakEven = new QGroupBox(resultsPanelView->Content());
    breakEven->setObjectName(Q(model_.breakEvenBox.Name));
    BindGroupBox(*breakEven, model_.breakEvenBox);
    auto* beGrid = new QGridLayout(breakEven);
    beGrid->setContentsMargins(6, 2, 6, 4);
    beGrid->setVerticalSpacing(2);
    auto* breakEvenFieldView = new MathEditView(model_.breakEvenField, breakEven);
    breakEvenFieldView->setMinimumWidth(60);
    auto* units = new QLabel(breakEven);
    BindLabel(*units, model_.breakEvenUnitLabel);
    auto* breakEvenPeriodLabelView = new QLabel(breakEven);
    breakEvenPeriodLabelView->setAlignment(Qt::AlignCenter);
    BindLabel(*breakEvenPeriodLabelView, model_.breakEvenPeriodLabel);
    auto* button1 = new QPushButton(breakEven);
    button1->setObjectName(Q(model_.takeBreakEvenButton.Name));
    BindButton(*button1, model_.takeBreakEvenButton);
    beGrid->addWidget(breakEvenFieldView, 0, 0);
    beGrid->addWidget(units, 0, 1);
    beGrid->addWidget(breakEvenPeriodLabelView, 1, 0, 1, 2);
    beGrid->addWidget(button1, 2, 0, 1, 2);
    funcRow->addWidget(breakEven, 0);

    auto* payback = new QGroupBox(resultsPanelView->Content());
    payback->setObjectName(Q(model_.paybackBox.Name));
    BindGroupBox(*payback, model_.paybackBox);
    auto* pbGrid = new QGridLayout(payback);
    pbGrid->setContentsMargins(6, 2, 6, 4);
    pbGrid->setVerticalSpacing(1);
    pbGrid->setHorizontalSpacing(6);
    auto* l6 = new QLabel(payback);
    BindLabel(*l6, model_.investmentLabel);
    auto* investmentFieldView = new MathEditView(model_.investmentField, payback);
    investmentFieldView->setMaximumWidth(130);
    auto* l5 = new QLabel(payback);
    BindLabel(*l5, model_.annualProfitLabel);
    auto* annualProfitFieldView = new MathEditView(model_.annualProfitField, payback);
    annualProfitFieldView->setMaximumWidth(130);
    auto* l4 = new QLabel(payback);
    BindLabel(*l4, model_.paybackLabel);
    paybackTable_ = new MathSGView(model_.paybackTable, payback);
    paybackTable_->SetHeightFromRows(true);
    paybackTable_->setFixedWidth(NaturalWidth(model_.paybackTable) + 2 * paybackTable_->frameWidth());
    pbGrid->addWidget(l6, 0, 0);
    pbGrid->addWidget(investmentFieldView, 1, 0);
    pbGrid->addWidget(l5, 2, 0);
    pbGrid->addWidget(annualProfitFieldView, 3, 0);
    pbGrid->addWidget(l4, 0, 1);
    // The table spans the three rows beside the two fields; aligned to the top, it is not
    // stretched over their whole height.
    pbGrid->addWidget(paybackTable_, 1, 1, 3, 1, Qt::AlignTop);
    funcRow->addWidget(payback, 0);
    funcRow->addStretch(1);
    column->addWidget(resultsPanelView);

    auto* profitPanelView = new HidePanelView(model_.profitPanel, panel1);
    panels_[&model_.profitPanel] = profitPanelView;
    profitTable_ = new MathSGView(model_.profitTable, profitPanelView->Content());
    profitTable_->SetHeightFromRows(true);
    // The table takes whatever width the window leaves it, so its size hint no longer tells how
    // much it needs; FirstStartSize works that out from the columns.
    LetShrink(profitTable_);
    Column(profitPanelView->Content(), 0, 0)->addWidget(profitTable_);
    column->addWidget(profitPanelView);
    return panel1;
}

// Finds the size for a first start within the given screen area, applies it and returns it. Width
// comes first and height second, because the width decides whether the tool bars need another row,
// and that changes the height left for the cost table. The window is laid out before each
// measurement, so the viewports have their real sizes although nothing is on screen.
QSize MainWindowView::FirstStartSize(const QRect& available) {
    constexpr int kCostRows = 8;
    // A figure of millions with its four decimals, as the windows show it.
    const std::string sample = ShownNumber("-1234567" + DecimalSeparator() + "8901", TNumberKind::Money);
    LayOutHidden(*this);
    QSize size = this->size();
    const TMathSG& profit = model_.profitTable;
    // With the profit table hidden in its collapsed panel, the width stays as it is.
    if (profitTable_->isVisibleTo(this)) {
        const int line = profit.GridLineWidth();
        // The first column counts with its present width, the others with the width of the sample
        // figure. With 90 for the first, 12 more of 80 and a line of 1, that is 91 + 12 * 81 =
        // 1063; a viewport of 700 makes the window 363 wider. A wide enough window is not made
        // narrower.
        int needed = profit.ColWidths(0) + line;
        const int figure = profitTable_->TextWidthOf(Q(sample));
        for (int c = 1; c < profit.ColCount(); ++c) needed += figure + line;
        size.rwidth() += std::max(0, needed - profitTable_->viewport()->width());
    }
    // Limited before the next layout, so that the height is measured at the width the window will
    // really have.
    size.setWidth(std::min(size.width(), available.width()));
    resize(size);
    LayOutHidden(*this);
    if (sg_->isVisibleTo(this)) {
        // With rows of 18 and a line of 1 the step is 19, and eight rows need 152; a viewport of
        // 114 makes the window 38 higher.
        const int rowStep = model_.SG.DefaultRowHeight() + model_.SG.GridLineWidth();
        size.rheight() += std::max(0, kCostRows * rowStep - sg_->viewport()->height());
    }
    // The minimum is applied last and wins over the screen: with only 280 pixels of width
    // available the window is still 300 wide.
    size = size.boundedTo(available.size()).expandedTo(minimumSize());
    resize(size);
    LayOutHidden(*this);
    return size;
}

// Counts whole rows only: a height of 160 with a step of 19 gives 8, and the remaining 8 pixels
// are dropped. A step of zero gives 0 instead of a division by zero.
int MainWindowView::ShownCostRows() const {
    const int rowStep = model_.SG.DefaultRowHeight() + model_.SG.GridLineWidth();
    return rowStep > 0 ? sg_->viewport()->height() / rowStep : 0;
}

// Returns null for a panel this window made no view for.
HidePanelView* MainWindowView::PanelView(const THidePanel& panel) const {
    auto it = panels_.find(&panel);
    return it == panels_.end() ? nullptr : it->second;
}

// ---- window level ---------------------------------------------------------------------------

void MainWindowView::RefreshCaption() { setWindowTitle(Q(model_.Caption())); }

// Called once at the start and on each change of the model's timer. The interval is set before the
// timer may start, so the first tick already comes at the right time.
void MainWindowView::RefreshTimer() {
    blinkTimer_->setInterval(model_.errorBlinkTimer.Interval);
    if (model_.errorBlinkTimer.Enabled()) {
        if (!blinkTimer_->isActive()) blinkTimer_->start();
    } else {
        blinkTimer_->stop();
    }
}

void MainWindowView::FitToolBars() {
    // As a band bar does: the window toggles go to a row of their own when
    // the three bars do not fit side by side.
    if (bars_.size() != 3) return;
    // Compares the widths the bars ask for with the window's: 300, 250 and 680 make 1230, which
    // does not fit in 1100, so the third bar wraps.
    int needed = 0;
    for (QToolBar* bar : bars_) needed += bar->sizeHint().width();
    const bool wrap = needed > width();
    // The break is inserted or removed only when the answer changes, not on each step while the
    // window is being resized.
    if (wrap == barsWrapped_) return;
    barsWrapped_ = wrap;
    if (wrap)
        insertToolBarBreak(bars_[2]);
    else
        removeToolBarBreak(bars_[2]);
}

// Also reached through the events LayOutHidden sends, so the bars are already arranged when
// FirstStartSize measures.
void MainWindowView::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitToolBars();
}

void MainWindowView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window hidden and shown again gets further show events; the start-up work below is queued
    // only for the first.
    if (firstShowDone_) return;
    firstShowDone_ = true;
    // After the window is on screen, so that the first project's messages appear over it.
    QTimer::singleShot(0, this, [this] {
        if (OnFirstShow) Guard(OnFirstShow);
        // Work starts in the working calendar.
        if (calendarTable_ && calendarTable_->isVisible() && !QApplication::activeModalWidget()) calendarTable_->setFocus();
    });
}

// The window closes only when the model agrees. An error in the query is shown by Guard and counts
// as a refusal, so the window stays open. Closed is emitted after the event is accepted, while the
// window is not yet hidden.
void MainWindowView::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    if (!Guard([&] { mayClose = model_.FormCloseQuery(); })) mayClose = false;
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

// Returning true swallows the event. The first test does so for the row commands' keys while
// another window is active: pressed in the product window, such a key leaves the cost table alone.
bool MainWindowView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut && costRowKeys_.count(watched) && QApplication::activeWindow() != this)
        return true;
    // Opens at the pointer's place on the screen; the event ends here, so the table does not
    // handle it as well.
    if (watched == sg_ && event->type() == QEvent::ContextMenu) {
        costPopup_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    // The move is only observed and still goes on to the box.
    if (watched == gbSum_ && event->type() == QEvent::MouseMove) {
        Guard([this] { model_.UnforeseenHint(); });
    }
    if (watched == sgStrRes_ && event->type() == QEvent::Resize) {
        // After the table has told the model its new size.
        QTimer::singleShot(0, this, [this] { Guard([this] { model_.FitPageTotals(); }); });
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace kalmeto::gui
