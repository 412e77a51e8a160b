#pragma once
// The analysis window on screen: a tool window on top of the others with
// three tabs (the break-even chart, the figures, the sensitivity table with
// its tornado chart), or the one line that says why there is no analysis.
// The main window shows and hides it through the model; closing it by its own
// button releases the main window's toggle. Its position and size are kept.
#include <QWidget>

class QChart;
class QChartView;
class QLabel;
class QTabWidget;

namespace kalmeto {
class TAnalysisWindow;
}

namespace kalmeto::gui {

class MathSGView;

class AnalysisView : public QWidget {
    Q_OBJECT
public:
    AnalysisView(TAnalysisWindow& model, QWidget* parent = nullptr);
    ~AnalysisView() override;

    // The window's geometry into the model, before the model stores it.
    void CapturePlacement();

    // What the tests look at.
    QTabWidget* Tabs() const { return tabs_; }
    QLabel* Reason() const { return reason_; }
    QChart* BreakEvenChart() const { return breakEven_; }
    QChart* TornadoChart() const { return tornado_; }
    MathSGView* SensitivityTable() const { return table_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildChartTab();
    QWidget* BuildFiguresTab();
    QWidget* BuildSensitivityTab();
    void SyncVisible();
    void RefreshReason();
    void RefreshChart();
    void RefreshTornado();

    TAnalysisWindow& model_;
    QTabWidget* tabs_ = nullptr;
    QLabel* reason_ = nullptr;
    QChart* breakEven_ = nullptr;
    QChartView* breakEvenView_ = nullptr;
    QChart* tornado_ = nullptr;
    QChartView* tornadoView_ = nullptr;
    MathSGView* table_ = nullptr;
    int formConn_ = 0, chartConn_ = 0, tornadoConn_ = 0, reasonConn_ = 0, panelConn_ = 0;
    bool placed_ = false;
    bool shown_ = false;
};

}  // namespace kalmeto::gui
