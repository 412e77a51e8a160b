#pragma once
// The main window on screen: it draws the TMainWindow model (menus, tool bars,
// the input panels, the cost pages, the results) and hands every input to
// the model's handlers. It computes nothing of its own.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <set>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;

namespace kalmeto {
class Notifier;
class TMainWindow;
class TMenuItem;
class THidePanel;
}  // namespace kalmeto

namespace kalmeto::gui {

class HidePanelView;
class MathEditView;
class MathSGView;
class AcBitBtnView;

class MainWindowView : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowView(TMainWindow& model, QWidget* parent = nullptr);
    ~MainWindowView() override;

    TMainWindow& Model() const { return model_; }

    // The size to open at when no placement is remembered: the design size,
    // or more where the profit table needs it to show a figure of millions
    // in every column (per unit included) and the cost table eight rows;
    // never more than the available area. Lays the window out at that size.
    QSize FirstStartSize(const QRect& available);
    // The cost rows the cost table shows whole at the window's size.
    int ShownCostRows() const;

    // Runs once, when the window is first shown (the first activation).
    std::function<void()> OnFirstShow;

    // What the tests look at.
    QAction* ActionFor(const TMenuItem& item) const;
    QToolButton* ToolButtonFor(const TMenuItem& item) const;
    QMenu* RecentMenu() const { return recentMenu_; }
    QMenu* CostPopup() const { return costPopup_; }
    MathSGView* CostTable() const { return sg_; }
    MathSGView* ProfitTable() const { return profitTable_; }
    QWidget* UnforeseenBox() const { return gbSum_; }
    QLabel* ProductPartLabel() const { return lProductPart_; }
    QTimer* BlinkTimer() const { return blinkTimer_; }
    HidePanelView* PanelView(const THidePanel& panel) const;
    QTabBar* Tabs() const { return tabs_; }

signals:
    // The close was allowed: the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBars();
    QWidget* BuildInputGroup();
    QWidget* BuildCostGroup();
    QWidget* BuildResults();
    void AddMenuItems(QMenu* menu, const std::vector<TMenuItem*>& items);
    QAction* MakeAction(TMenuItem& item, QObject* owner);
    void RefreshAction(QAction* action, TMenuItem& item);
    void FillRecentMenu(QMenu* menu);
    void RefreshCaption();
    void RefreshTimer();
    void FitToolBars();
    void Connect(Notifier& notifier, std::function<void()> refresh);

    TMainWindow& model_;
    std::vector<std::pair<Notifier*, int>> links_;
    std::map<const TMenuItem*, QAction*> actions_;
    std::map<const TMenuItem*, QAction*> hiddenShortcuts_;
    std::set<const QObject*> costRowKeys_;  // the row commands' actions
    std::map<const TMenuItem*, QToolButton*> toolButtons_;
    std::map<const THidePanel*, HidePanelView*> panels_;
    QMenu* recentMenu_ = nullptr;
    QMenu* recentDropDown_ = nullptr;
    QMenu* costPopup_ = nullptr;
    MathSGView* sg_ = nullptr;
    MathSGView* calendarTable_ = nullptr;
    MathSGView* sgStrRes_ = nullptr;
    MathSGView* profitTable_ = nullptr;
    MathSGView* paybackTable_ = nullptr;
    QWidget* gbSum_ = nullptr;
    QLabel* lProductPart_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QTimer* blinkTimer_ = nullptr;
    std::vector<QToolBar*> bars_;
    bool barsWrapped_ = false;
    bool firstShowDone_ = false;
    bool ownsCloseCommand_ = false;
    bool ownsStatusCommand_ = false;
    std::vector<std::function<void()>*> ownedEditCommands_;
};

}  // namespace kalmeto::gui
