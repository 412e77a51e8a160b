#pragma once
// The scenarios window on screen: a tool window on top of the others with
// three tabs (the scenarios side by side, the critical values, the risk with
// its histogram). The main window shows and hides it through the model;
// closing it by its own button releases the main window's toggle. Its
// position and size are kept.
#include <QWidget>

class QChart;
class QChartView;
class QLabel;
class QTabWidget;
class QTimer;

namespace kalmeto {
class TScenariosWindow;
}

namespace kalmeto::gui {

class MathSGView;

class ScenariosView : public QWidget {
    Q_OBJECT
public:
    ScenariosView(TScenariosWindow& model, QWidget* parent = nullptr);
    ~ScenariosView() override;

    // The window's geometry into the model, before the model stores it.
    void CapturePlacement();

    // What the tests look at.
    QTabWidget* Tabs() const { return tabs_; }
    QChart* HistogramChart() const { return chart_; }
    MathSGView* ScenariosTable() const { return scenarios_; }
    QTimer* RiskTimer() const { return timer_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildScenariosTab();
    QWidget* BuildCriticalTab();
    QWidget* BuildRiskTab();
    void SyncVisible();
    void RefreshHistogram();

    TScenariosWindow& model_;
    QTabWidget* tabs_ = nullptr;
    MathSGView* scenarios_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* chartView_ = nullptr;
    QTimer* timer_ = nullptr;
    int formConn_ = 0, histogramConn_ = 0, timerConn_ = 0;
    bool placed_ = false;
    bool shown_ = false;
};

}  // namespace kalmeto::gui
