#pragma once
// The diagram window on screen: the category list with its order and the
// rotation switch, the selected category's two tables, the pie of the
// periodic costs by category and the status bar. Everything shown comes from
// the TDiagramWindow model; the view forwards clicks, drags and keys to it.
#include <QChartView>
#include <QDialog>
#include <QPoint>
#include <utility>
#include <vector>

#include "components/Notify.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPieSeries;
class QRadioButton;
class QStatusBar;
class QTimer;

namespace kalmeto {
class TDiagramWindow;
}

namespace kalmeto::gui {

class MathSGView;

// The pie: slices as the model lists them, its labels on their light yellow
// marks, the rotation as the model's angle.
class DiagramChart : public QChartView {
    Q_OBJECT
public:
    DiagramChart(TDiagramWindow& model, QWidget* parent = nullptr);
    ~DiagramChart() override;

    QPieSeries* Series() const { return series_; }
    // The Qt start angle of the pie (the model's angle turns it the other way).
    qreal StartAngle() const;
    // A point of the widget inside slice i, halfway out from the centre.
    QPoint SlicePoint(int index) const;
    // A point of the widget at the given distance from the pie's centre, at the
    // given screen angle (degrees, 0 at the top, counterclockwise).
    QPoint PointAround(qreal screenAngle, qreal distance) const;
    // The label marks as last drawn, in widget coordinates.
    const std::vector<QRect>& MarkRects() const { return markRects_; }

    void Sync();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void ReportSize();
    QPointF PieCentre() const;
    qreal PieRadius() const;

    TDiagramWindow& model_;
    QPieSeries* series_;
    int connection_ = 0;
    std::vector<QRect> markRects_;
};

class DiagramView : public QDialog {
    Q_OBJECT
public:
    DiagramView(TDiagramWindow& model, QWidget* parent = nullptr);
    ~DiagramView() override;

    // Runs the window modally until the model closes it.
    int ShowModal();
    // The window's geometry into the model, before the model stores it.
    void CapturePlacement();

    DiagramChart* Chart() const { return chart_; }
    QListWidget* List() const { return list_; }
    QRadioButton* SortButton(int i) const { return sortButtons_[i ? 1 : 0]; }
    QCheckBox* RotateBox() const { return rotate_; }
    QTimer* RotationTimer() const { return timer_; }
    QLabel* StatusPanel(int i) const { return status_[static_cast<std::size_t>(i)]; }
    QGroupBox* CostsGroup() const { return costsBox_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void BuildLayout();
    void Connect();
    void RefreshForm();
    void RefreshList();
    void RefreshControls();
    void RefreshStatus();
    void RefreshTimer();
    void ReportFormSize();

    TDiagramWindow& model_;
    DiagramChart* chart_ = nullptr;
    QListWidget* list_ = nullptr;
    QGroupBox* categoriesBox_ = nullptr;
    QGroupBox* rgSort_ = nullptr;
    QRadioButton* sortButtons_[2] = {nullptr, nullptr};
    QCheckBox* rotate_ = nullptr;
    QWidget* psg_ = nullptr;
    QGroupBox* costsBox_ = nullptr;
    QGroupBox* investmentsBox_ = nullptr;
    MathSGView* categoryCostsTable_ = nullptr;
    MathSGView* categoryInvestmentTable_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::vector<QLabel*> status_;
    QTimer* timer_ = nullptr;
    std::vector<std::pair<Notifier*, int>> connections_;
    bool syncing_ = false;
    bool running_ = false;
    bool placed_ = false;  // the settings file gave a position
    bool shown_ = false;   // shown at least once during the run
};

}  // namespace kalmeto::gui
