#pragma once
// The plan window's tab "Финансирование" on screen: the warnings and the
// reason above three inner tabs, the terms (the loans with their buttons, own
// funds and the threshold), the periods with the indicators, and the chart of
// the cash balance and DSCR with the threshold line.
#include <QWidget>

class QChart;
class QTabWidget;

namespace kalmeto {
class TPlanFinancing;
}

namespace kalmeto::gui {

class MathSGView;

class FinancingView : public QWidget {
    Q_OBJECT
public:
    FinancingView(TPlanFinancing& model, QWidget* parent = nullptr);
    ~FinancingView() override;

    // What the tests look at.
    QTabWidget* Tabs() const { return tabs_; }
    QChart* Chart() const { return chart_; }
    MathSGView* LoansTable() const { return loans_; }

private:
    void RefreshChart();

    TPlanFinancing& model_;
    QTabWidget* tabs_ = nullptr;
    MathSGView* loans_ = nullptr;
    QChart* chart_ = nullptr;
    int chartConn_ = 0;
};

}  // namespace kalmeto::gui
