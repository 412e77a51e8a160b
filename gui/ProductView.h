#pragma once
// The product window on screen: a tool window on top of the others with the
// main product per period, and the collapsible panel of auxiliary products
// with its buttons, its editable table and its pop-up menu. The window fits
// itself to its contents, so collapsing the panel shortens it.
#include <QWidget>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;

namespace kalmeto {
class TProductWindow;
}

namespace kalmeto::gui {

class HidePanelView;
class MathSGView;

class ProductView : public QWidget {
    Q_OBJECT
public:
    ProductView(TProductWindow& model, QWidget* parent = nullptr);
    ~ProductView() override;

    // The window's geometry into the model, before the model stores it.
    void CapturePlacement();

    MathSGView* MainTable() const { return sg_; }
    MathSGView* AuxTable() const { return sg2_; }
    HidePanelView* AuxPanel() const { return panel1_; }
    QPushButton* Button(int i) const { return buttons_[static_cast<std::size_t>(i)]; }
    QMenu* PopupMenu() const { return popup_; }
    QLabel* StatusPanel(int i) const { return status_[static_cast<std::size_t>(i)]; }
    QLabel* Title() const { return label2_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SyncVisible();
    void RefreshStatus();
    void RefreshButtons();

    TProductWindow& model_;
    QWidget* panel2_ = nullptr;
    QLabel* label2_ = nullptr;
    MathSGView* sg_ = nullptr;
    HidePanelView* panel1_ = nullptr;
    MathSGView* sg2_ = nullptr;
    std::vector<QPushButton*> buttons_;
    QMenu* popup_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::vector<QLabel*> status_;
    int formConn_ = 0, sbConn_ = 0, panelConn_ = 0;
    bool placed_ = false;
    bool shown_ = false;  // shown at least once during the run
};

}  // namespace kalmeto::gui
