#pragma once
// The cost summary window on screen: a tool window on top of the others with
// its read-only table. The main window shows and hides it through the model;
// closing it by its own button releases the main window's toggle.
#include <QWidget>

namespace kalmeto {
class TCostSummaryWindow;
}

namespace kalmeto::gui {

class MathSGView;

class CostSummaryView : public QWidget {
    Q_OBJECT
public:
    CostSummaryView(TCostSummaryWindow& model, QWidget* parent = nullptr);
    ~CostSummaryView() override;

    // The window's geometry into the model, before the model stores it.
    void CapturePlacement();
    MathSGView* Table() const { return table_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SyncVisible();

    TCostSummaryWindow& model_;
    MathSGView* table_ = nullptr;
    int connection_ = 0;
    bool placed_ = false;
    bool shown_ = false;  // shown at least once during the run
};

}  // namespace kalmeto::gui
