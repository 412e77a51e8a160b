#pragma once
// The plan window on screen: a tool window on top of the others with four
// tabs (the assumptions, the cash flow by periods, the indicators, the chart)
// and the line that says why there is no plan. The main window shows and
// hides it through the model; closing it by its own button releases the main
// window's toggle. Its position and size are kept.
#include <QWidget>

class QChart;
class QChartView;
class QLabel;
class QTabWidget;

namespace kalmeto {
class TPlanWindow;
}

namespace kalmeto::gui {

class MathSGView;

class PlanView : public QWidget {
    Q_OBJECT
public:
    PlanView(TPlanWindow& model, QWidget* parent = nullptr);
    ~PlanView() override;

    // The window's geometry into the model, before the model stores it.
    void CapturePlacement();

    // What the tests look at.
    QTabWidget* Tabs() const { return tabs_; }
    QLabel* Reason() const { return reason_; }
    QChart* FlowChart() const { return chart_; }
    MathSGView* SettingsTable() const { return settings_; }
    MathSGView* FlowTable() const { return flow_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildSettingsTab();
    QWidget* BuildFlowTab();
    QWidget* BuildIndicatorsTab();
    QWidget* BuildChartTab();
    void SyncVisible();
    void RefreshChart();

    TPlanWindow& model_;
    QTabWidget* tabs_ = nullptr;
    QLabel* reason_ = nullptr;
    MathSGView* settings_ = nullptr;
    MathSGView* season_ = nullptr;
    MathSGView* flow_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* chartView_ = nullptr;
    int formConn_ = 0, chartConn_ = 0;
    bool placed_ = false;
    bool shown_ = false;
};

}  // namespace kalmeto::gui
