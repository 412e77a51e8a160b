/*
 * Shows the scenarios model in a tool window with three tabs: the scenarios, the critical values
 * and the risk simulation with its histogram. The model has its own timer object; a QTimer here
 * copies its state and calls Tick, which is what drives the simulation on. The histogram is drawn
 * anew when the model's data changes and when digit grouping is switched, since its labels are
 * ready-made texts. Visibility is kept equal on both sides: SyncVisible follows the model, and
 * closeEvent and hideEvent report back. The model must outlive the view, whose destructor
 * disconnects from it.
 */
#include "ScenariosView.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "ControlViews.h"
#include "ErrorGuard.h"
#include "MathSGView.h"
#include "WindowPlacement.h"
#include "base/Numbers.h"
#include "components/Placement.h"
#include "windows/ScenariosWindow.h"

namespace kalmeto::gui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A position counts as stored when both coordinates are set and they are not both 0; 0, 50 is
// accepted.
bool StoredPosition(const TForm& model) {
    return model.Left != kNoPlacement && model.Top != kNoPlacement && !(model.Left == 0 && model.Top == 0);
}

// The temporary widget supplies the application's default font, of which only the pixel size is
// changed.
QFont ChartFont(int pixels) {
    QFont f = QWidget().font();
    f.setPixelSize(pixels);
    return f;
}

const QColor kBars(0x1f, 0x77, 0xb4), kP10(0xd6, 0x27, 0x28), kP50(0x2c, 0xa0, 0x2c), kP90(0xff, 0x7f, 0x0e);

// Makes a button owned by its parent, named after its model and bound to it, so a tab only has to
// place it in a layout.
QPushButton* Button(QWidget* parent, TButton& model) {
    auto* b = new QPushButton(parent);
    b->setObjectName(Q(model.Name));
    BindButton(*b, model);
    return b;
}

QLabel* Label(QWidget* parent, TLabel& model, bool wrap = true) {
    auto* l = new QLabel(parent);
    l->setObjectName(Q(model.Name));
    l->setWordWrap(wrap);
    BindLabel(*l, model);
    return l;
}

// Whole money as the window's tables show it: in digit groups while the
// windows show them.
QString WholeMoney(double value) {
    // Rounds to the nearest whole number, halves away from zero: 1234.5 becomes 1235 and -0.4
    // becomes 0. The grouping is then left to ShownNumber.
    return Q(ShownNumber(std::to_string(std::llround(value)), TNumberKind::Money));
}

MathSGView* Grid(QWidget* parent, TMathSG& model) {
    auto* g = new MathSGView(model, parent);
    g->setObjectName(Q(model.Name));
    return g;
}

}  // namespace

ScenariosView::ScenariosView(TScenariosWindow& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      model_(model) {
    setObjectName(Q(model_.Name));
    setWindowTitle(Q(model_.Caption()));
    setMinimumSize(520, 380);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    QLabel* reason = Label(this, model_.LReason);
    reason->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
    column->addWidget(reason);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(Q(model_.PC.Name));
    const auto& items = model_.PC.Items();
    auto tab = [&items](std::size_t i) { return Q(i < items.size() ? items[i] : std::string()); };
    // The constants pick the captions, but the tab widget counts tabs in the order they are added,
    // and that count is what goes to the model as the index.
    tabs_->addTab(BuildScenariosTab(), tab(stScenarios));
    tabs_->addTab(BuildCriticalTab(), tab(stCritical));
    tabs_->addTab(BuildRiskTab(), tab(stRisk));
    // Set before the connection below, so the tab selected while the tabs were being added does
    // not replace the model's index.
    tabs_->setCurrentIndex(std::max(0, model_.PC.ItemIndex()));
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { model_.PC.SetItemIndex(i); });
    column->addWidget(tabs_, 1);

    // The simulation is polled while it runs.
    timer_ = new QTimer(this);
    // Makes the Qt timer match the model's: the interval is taken over each time, and it is
    // started or stopped only when the two disagree.
    auto follow = [this] {
        timer_->setInterval(model_.Timer.Interval);
        if (model_.Timer.Enabled() && !timer_->isActive())
            timer_->start();
        else if (!model_.Timer.Enabled() && timer_->isActive())
            timer_->stop();
    };
    timerConn_ = model_.Timer.Changed.Connect(follow);
    // Each timeout hands one step to the model. If that step switches the model's timer off, its
    // Changed signal brings the view back to follow, which stops the polling.
    connect(timer_, &QTimer::timeout, this, [this] { Guard([this] { model_.Timer.Tick(); }); });
    // The model's timer may be running before this view exists, and then no change would come to
    // start the polling.
    follow();

    // Each side falls back on its own, to 820 or 560, when the model has no positive size.
    resize(model_.ClientWidth > 0 ? model_.ClientWidth : 820, model_.ClientHeight > 0 ? model_.ClientHeight : 560);
    placed_ = StoredPosition(model_);
    ApplyPlacement(*this, model_, true);

    formConn_ = model_.Changed.Connect([this] {
        setWindowTitle(Q(model_.Caption()));
        SyncVisible();
    });
    histogramConn_ = model_.HistogramChanged.Connect([this] { RefreshHistogram(); });
    // The money labels and the legend hold finished texts, so a switch of digit groups needs a
    // full redraw.
    new ModelLink(DigitGroupsSwitched(), [this] { RefreshHistogram(); }, this);
    // Made as the window is first shown, after the model has filled its
    // tables: once more, now that the tables measure their texts.
    if (model_.Visible()) Guard([this] { model_.Refresh(); });
    // Draws what the model holds now, whether or not the refresh above took place. Only then is
    // the window shown.
    RefreshHistogram();
    SyncVisible();
}

// All three handlers capture the view, so none may stay connected after it. The model has to be
// alive at this point.
ScenariosView::~ScenariosView() {
    model_.Changed.Disconnect(formConn_);
    model_.HistogramChanged.Disconnect(histogramConn_);
    model_.Timer.Changed.Disconnect(timerConn_);
}

QWidget* ScenariosView::BuildScenariosTab() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    scenarios_ = Grid(page, model_.scenariosTable);
    column->addWidget(scenarios_, 1);
    auto* row = new QHBoxLayout();
    row->addWidget(Button(page, model_.BAdd));
    row->addWidget(Button(page, model_.BDelete));
    row->addWidget(Button(page, model_.BApply));
    auto* note = new QLabel(QStringLiteral("Зелёным — лучшее значение строки"), page);
    note->setStyleSheet(QStringLiteral("QLabel { color: #008000; }"));
    row->addStretch(1);
    // The stretch before it pushes the note to the right edge, away from the buttons.
    row->addWidget(note);
    column->addLayout(row);
    return page;
}

QWidget* ScenariosView::BuildCriticalTab() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(6, 6, 6, 6);
    auto* note = new QLabel(QStringLiteral("Изменение одного фактора (остальные как в проекте), при котором "
                                           "показатель становится равным нулю, и запас прочности до него."),
                            page);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addWidget(Grid(page, model_.criticalTable), 1);
    return page;
}

QWidget* ScenariosView::BuildRiskTab() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    // The settings on top: the ranges, the runs and the seed.
    auto* top = new QHBoxLayout();
    MathSGView* ranges = Grid(page, model_.rangesTable);
    // The fixed heights on this tab come to 132, 48 and 90 pixels, so a taller window gives its
    // extra height to the bottom row with the ranking and the histogram.
    ranges->setFixedHeight(6 * 21 + 6);
    top->addWidget(ranges, 1);
    MathSGView* settings = Grid(page, model_.riskSettingsTable);
    settings->setFixedHeight(2 * 21 + 6);
    settings->setFixedWidth(300);
    // Aligned to the top, because this table is shorter than the ranges beside it and would
    // otherwise be centred.
    top->addWidget(settings, 0, Qt::AlignTop);
    column->addLayout(top);
    column->addWidget(Label(page, model_.LRiskState));
    // The figures across, then the ranking beside the histogram.
    MathSGView* risk = Grid(page, model_.riskTable);
    risk->setFixedHeight(4 * 21 + 6);
    column->addWidget(risk);
    column->addWidget(Label(page, model_.LLoss));
    auto* bottom = new QHBoxLayout();
    MathSGView* ranks = Grid(page, model_.ranksTable);
    ranks->setFixedWidth(340);
    bottom->addWidget(ranks);

    chart_ = new QChart();
    chart_->setObjectName(QStringLiteral("RiskHistogram"));
    chart_->setMargins(QMargins(2, 2, 2, 2));
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->legend()->setFont(ChartFont(11));
    // The view takes ownership of the chart. The tab must be built before the first
    // RefreshHistogram, which uses chart_ without a check.
    chartView_ = new QChartView(chart_, page);
    chartView_->setObjectName(QStringLiteral("RiskHistogramView"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(300, 220);
    chartView_->setToolTip(QStringLiteral("Распределение результата по прогонам; линии — P10, P50 и P90."));
    bottom->addWidget(chartView_, 1);
    column->addLayout(bottom, 1);
    return page;
}

// Clears the chart and builds it again from the model's histogram: the bars first, then the axes,
// then the three percentile lines, which need the final height of the count axis.
void ScenariosView::RefreshHistogram() {
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        // removeAxis leaves the axis to the caller, so it is deleted here; the series are already
        // gone.
        delete axis;
    }
    const RiskHistogram& h = model_.Histogram;
    // Cleared before the check, so an empty histogram does not keep the title of the previous one.
    chart_->setTitle(QString());
    if (h.Empty()) return;
    chart_->setTitleFont(ChartFont(12));
    chart_->setTitle(Q(h.Axis) + QStringLiteral(": прогонов по интервалам"));

    // The bars as one stepped outline, filled down to 0.
    auto* outline = new QLineSeries();
    int highest = 0;
    outline->append(static_cast<double>(h.Edges.front()), 0);
    // Two points per interval make the flat top of a bar. Edges 0, 10, 20 with counts 3 and 5 give
    // (0,0), (0,3), (10,3), (10,5), (20,5), (20,0). There has to be one edge more than there are
    // counts.
    for (std::size_t k = 0; k < h.Counts.size(); ++k) {
        outline->append(static_cast<double>(h.Edges[k]), h.Counts[k]);
        outline->append(static_cast<double>(h.Edges[k + 1]), h.Counts[k]);
        highest = std::max(highest, h.Counts[k]);
    }
    outline->append(static_cast<double>(h.Edges.back()), 0);
    // With no lower line given, the area is filled down to zero.
    auto* bars = new QAreaSeries(outline);
    // The area does not own its outline: the outline goes with it.
    outline->setParent(bars);
    bars->setName(QStringLiteral("Прогоны"));
    bars->setColor(kBars.lighter(140));
    bars->setBorderColor(kBars);
    chart_->addSeries(bars);

    // The money axis: five labels over the range, written as the tables write
    // money (a value axis can only print them plain).
    auto* axisX = new QCategoryAxis(chart_);
    axisX->setLabelsFont(ChartFont(10));
    const double low = static_cast<double>(h.Edges.front()), high = static_cast<double>(h.Edges.back());
    axisX->setRange(low, high);
    // The first category starts at the low end; without it the axis would start its categories
    // from its default value.
    axisX->setStartValue(low);
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int k = 0; k <= 4; ++k) {
        // The range 0 to 1000 is labelled at 0, 250, 500, 750 and 1000. The last one takes high
        // itself, so rounding in the formula cannot put it beside the end.
        const double at = k == 4 ? high : low + (high - low) * k / 4;
        // Labels must differ: a narrow range rounds neighbours to one value.
        QString label = WholeMoney(at);
        while (axisX->categoriesLabels().contains(label)) label += QChar(0x200B);
        // The axis ignores a label it already has. Over a range from 0 to 1 the texts are 0, 0, 1,
        // 1, 1, and the zero-width spaces make them differ without showing.
        axisX->append(label, at);
    }
    // The last label stands centred on the axis' end: room for its right half.
    const int overhang = QFontMetrics(axisX->labelsFont()).horizontalAdvance(axisX->categoriesLabels().back()) / 2;
    // A last label 60 pixels wide gives a right margin of 2 + 30 = 32. It is set on each refresh,
    // as the width changes with the sums.
    chart_->setMargins(QMargins(2, 2, 2 + overhang, 2));
    auto* axisY = new QValueAxis(chart_);
    axisY->setLabelsFont(ChartFont(10));
    // A tenth of room above the highest bar plus 1: a highest count of 100 gives 111. The 1 keeps
    // the axis from being empty when all counts are 0.
    axisY->setRange(0, highest * 1.1 + 1);
    axisY->applyNiceNumbers();
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart_->addAxis(axisX, Qt::AlignBottom);
    chart_->addAxis(axisY, Qt::AlignLeft);
    bars->attachAxis(axisX);
    bars->attachAxis(axisY);

    // Draws a vertical line at the value from 0 to the top of the count axis. The top is read
    // after applyNiceNumbers has settled it, so the line spans the full height.
    auto mark = [&](Extended value, const QString& name, const QColor& color) {
        auto* line = new QLineSeries(chart_);
        line->setName(name + QStringLiteral(": ") + WholeMoney(static_cast<double>(value)));
        QPen pen(color);
        pen.setWidth(2);
        line->setPen(pen);
        line->append(static_cast<double>(value), 0);
        line->append(static_cast<double>(value), axisY->max());
        chart_->addSeries(line);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
    };
    mark(h.P10, QStringLiteral("P10"), kP10);
    mark(h.P50, QStringLiteral("P50"), kP50);
    mark(h.P90, QStringLiteral("P90"), kP90);
}

// Acts only when the window and the model disagree, so a hide reported by the window does not come
// back as another hide.
void ScenariosView::SyncVisible() {
    if (model_.Visible() == isVisible()) return;
    if (model_.Visible()) {
        if (!placed_ && parentWidget()) {
            // Nothing stored: over the main window's lower right part.
            const QRect main = parentWidget()->window()->frameGeometry();
            // With the main window's right edge at 1919, a window 820 wide starts at 1919 - 820 -
            // 60 = 1039. The max holds it at the left and top edges of a smaller main window.
            move(std::max(main.left(), main.right() - width() - 60), std::max(main.top(), main.bottom() - height() - 60));
        }
        // The default place is used once at most; later showings keep the position the window has.
        placed_ = true;
        ShowPlaced(*this, model_);
    } else {
        hide();
    }
}

// Before the first showing there is no real geometry to read, so placed_ is passed to say whether
// a position was known. The free function needs its gui:: prefix, being hidden by this method's
// name.
void ScenariosView::CapturePlacement() {
    if (shown_)
        gui::CapturePlacement(*this, model_);
    else
        CaptureUnshownPlacement(*this, model_, placed_);
}

void ScenariosView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimized window comes as a spontaneous event and must not move the focus.
    if (event->spontaneous()) return;
    // First shown: the keys go to the scenarios table.
    if (!shown_) scenarios_->setFocus();
    shown_ = true;
}

// Accepting the event hides the window and does not destroy it, so it can be shown again with its
// tab and place.
void ScenariosView::closeEvent(QCloseEvent* event) {
    event->accept();
    model_.SetVisible(false);
}

void ScenariosView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimized window is still visible as far as the model goes, so the spontaneous event stops
    // here.
    if (event->spontaneous()) return;
    // Covers hides that did not start in the model; after SyncVisible or closeEvent the state is
    // normally false already. FormHide is called in both cases.
    if (model_.Visible()) model_.SetVisible(false);
    Guard([&] { model_.FormHide(); });
}

}  // namespace kalmeto::gui
