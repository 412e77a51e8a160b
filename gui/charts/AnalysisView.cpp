/*
 * Shows an analysis of batch costs and profit in a tool window that stays on top: a break-even
 * chart, a page of figures, and a sensitivity table above a tornado chart. The constructor builds
 * the three tabs, places the window, subscribes to the model's change signals and then runs every
 * refresh once, so later changes take the same path as the first fill. Figures come from the
 * model, and the charts are emptied and rebuilt on each signal. The chosen tab, the visibility and
 * the placement go back into it. The model must outlive the view, which holds it by reference and
 * disconnects from it in its destructor.
 */
#include "AnalysisView.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QScatterSeries>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolTip>
#include <QCursor>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <string>

#include "ControlViews.h"
#include "ErrorGuard.h"
#include "MathEditView.h"
#include "MathSGView.h"
#include "WindowPlacement.h"
#include "components/Placement.h"
#include "windows/AnalysisWindow.h"

namespace kalmeto::gui {

namespace {

// The length is passed along, so a zero byte inside the text does not cut it short.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A value under the mouse, rounded and written as every figure is.
QString Money(double value) { return Q(FigureText(MoneyFigure(static_cast<Extended>(value)))); }

// A corner of exactly 0, 0 counts as nothing stored, besides kNoPlacement: Left 0 with Top 0 gives
// false, Left 0 with Top 30 gives true. SyncVisible then picks the first position itself.
bool StoredPosition(const TForm& model) {
    return model.Left != kNoPlacement && model.Top != kNoPlacement && !(model.Left == 0 && model.Top == 0);
}

// The family comes from a temporary widget, so the charts follow the application's widget font;
// the application object has to exist by then. The size is in pixels and must be above 0.
QFont ChartFont(int pixels, bool bold = false) {
    QFont f = QWidget().font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A read-only figure: the caption left of its value.
void AddField(QGridLayout* grid, int row, TAnalysisField& field, QWidget* parent) {
    // Caption and value are children of the given parent, which deletes them; the grid only lays
    // them out.
    auto* caption = new QLabel(parent);
    BindLabel(*caption, field.Caption);
    auto* value = new QLineEdit(parent);
    value->setObjectName(Q(field.Value.Name));
    value->setMinimumWidth(130);
    value->setAlignment(Qt::AlignRight);
    // Read-only fields in the window's colour, as the main window's results.
    value->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
    BindFigure(*value, field.Value);
    caption->setBuddy(value);
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
}

// A tick's label as the windows write figures: the program's decimal
// separator, and digit groups where the windows show them.
QString AxisNumber(double value, int decimals) {
    // QString::number writes a point whatever the locale is, so the search for '.' below finds the
    // separator to replace.
    std::string text = QString::number(value, 'f', decimals).toStdString();
    // A tiny negative value rounds to a signed zero: -0.04 with one decimal gives "-0.0", which
    // holds nothing but '-', '0' and '.', and is written again as "0.0".
    if (text.find_first_not_of("-0.") == std::string::npos) text = QString::number(0.0, 'f', decimals).toStdString();
    const std::size_t point = text.find('.');
    if (point != std::string::npos) text.replace(point, 1, DecimalSeparator());
    return QString::fromStdString(ShownNumber(text, TNumberKind::Real));
}

// A value axis whose labels are the program's own (QCategoryAxis is a
// QValueAxis that draws given labels at given values).
QCategoryAxis* NumberAxis(QChart* chart) {
    // The chart is the axis's parent from the start. Labels go on the value itself, because a
    // category axis otherwise centres each one between two boundaries.
    auto* axis = new QCategoryAxis(chart);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    return axis;
}

// Nice ticks, then labels with as many decimals as their step needs (a
// chart up to a batch of 2 has its ticks every half unit), so that no two
// labels read alike.
void NiceTicks(QValueAxis* axis) {
    // Call this after the range is set: it widens the range to round limits and picks the tick
    // count, and everything below is derived from those two.
    axis->applyNiceNumbers();
    // At least two ticks, so the division by ticks - 1 below cannot be by zero.
    const int ticks = std::max(2, axis->tickCount());
    const double step = (axis->max() - axis->min()) / (ticks - 1);
    int decimals = 0;
    // A step of 0.5 gives 0.30, rounded up to 1 decimal; a step of 20 gives -1.30, rounded to -1
    // and raised to 0. The 1e-9 keeps an exact power of ten, such as 0.1, from gaining a decimal
    // through rounding error in the logarithm.
    if (step > 0 && std::isfinite(step)) decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 10);
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f"));
    if (auto* labelled = qobject_cast<QCategoryAxis*>(axis)) {
        // Old labels go first, since a category axis takes new ones only above its last value. The
        // loop runs over a copy of the list, so removing inside it is fine.
        for (const QString& label : labelled->categoriesLabels()) labelled->remove(label);
        labelled->setStartValue(axis->min());
        for (int i = 0; i < ticks; ++i) {
            // The last tick takes the maximum itself, not a multiple of the step, so that rounding
            // cannot put its label beside the end of the axis.
            const double tick = i == ticks - 1 ? axis->max() : axis->min() + step * i;
            // The axis ignores a label it already holds, so two ticks that read alike would lose
            // one of them; hence the decimals follow the step.
            labelled->append(AxisNumber(tick, decimals), tick);
        }
    }
}

// The charts write their other numbers with the program's decimal
// separator; the axes' labels are the program's own (NiceTicks).
void LocalizeNumbers(QChart* chart) {
    // Only a comma selects the Russian locale; any other separator falls back to the C locale with
    // its point. Both refreshes call this again, so a changed separator shows at the next rebuild.
    QLocale locale = DecimalSeparator() == "," ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    chart->setLocale(locale);
    // Without this switch the chart ignores the locale set above.
    chart->setLocalizeNumbers(true);
}

// Shared by both charts: the break-even marks use darker shades of the total and profit colours,
// and the loss colour serves the red bars and their legend entry alike.
const QColor kRevenue(0x1f, 0x77, 0xb4), kTotal(0xd6, 0x27, 0x28), kFixed(0x7f, 0x7f, 0x7f),
    kProfit(0x2c, 0xa0, 0x2c), kLoss(0xc8, 0x10, 0x10);

}  // namespace

// CustomizeWindowHint drops the default title bar controls, so the window has just the ones
// listed: minimise and close, but no maximise button.
AnalysisView::AnalysisView(TAnalysisWindow& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      model_(model) {
    setObjectName(Q(model_.Name));
    setWindowTitle(Q(model_.Caption()));
    setMinimumSize(420, 320);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    // The label and the tabs have equal stretch in one column. RefreshReason never shows both, so
    // the visible one gets the whole area.
    reason_ = new QLabel(this);
    reason_->setObjectName(Q(model_.LReason.Name));
    reason_->setAlignment(Qt::AlignCenter);
    reason_->setWordWrap(true);
    column->addWidget(reason_, 1);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(Q(model_.PC.Name));
    const auto& items = model_.PC.Items();
    // A missing item leaves its tab without a title instead of reading past the end: with two
    // items the third tab is still built, unnamed.
    tabs_->addTab(BuildChartTab(), Q(items.size() > 0 ? items[0] : std::string()));
    tabs_->addTab(BuildFiguresTab(), Q(items.size() > 1 ? items[1] : std::string()));
    tabs_->addTab(BuildSensitivityTab(), Q(items.size() > 2 ? items[2] : std::string()));
    // An index of -1, no item chosen, opens the first tab. The signal is connected only
    // afterwards, so this initial choice is not written back into the model.
    tabs_->setCurrentIndex(std::max(0, model_.PC.ItemIndex()));
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { model_.PC.SetItemIndex(i); });
    column->addWidget(tabs_, 1);

    // The size must be set before ApplyPlacement, which keeps the window's current size when the
    // model stores no width and height. 680 by 600 stands in for a client size of 0 or less.
    resize(model_.ClientWidth > 0 ? model_.ClientWidth : 680, model_.ClientHeight > 0 ? model_.ClientHeight : 600);
    placed_ = StoredPosition(model_);
    ApplyPlacement(*this, model_, true);

    // Each handler captures this, so every connection is kept for the destructor to undo.
    formConn_ = model_.Changed.Connect([this] {
        setWindowTitle(Q(model_.Caption()));
        SyncVisible();
    });
    reasonConn_ = model_.LReason.Changed.Connect([this] { RefreshReason(); });
    panelConn_ = model_.PAnalysis.Changed.Connect([this] { RefreshReason(); });
    chartConn_ = model_.ChartChanged.Connect([this] { RefreshChart(); });
    tornadoConn_ = model_.TornadoChanged.Connect([this] { RefreshTornado(); });
    // The model may have been filled before the handlers were connected, so each part is drawn
    // once by hand. SyncVisible goes last because it may show the window, which by then has its
    // content.
    RefreshReason();
    RefreshChart();
    RefreshTornado();
    SyncVisible();
}

// A model signal after this point would call into a destroyed view, so all five connections are
// undone here.
AnalysisView::~AnalysisView() {
    model_.Changed.Disconnect(formConn_);
    model_.LReason.Changed.Disconnect(reasonConn_);
    model_.PAnalysis.Changed.Disconnect(panelConn_);
    model_.ChartChanged.Disconnect(chartConn_);
    model_.TornadoChanged.Disconnect(tornadoConn_);
}

QWidget* AnalysisView::BuildChartTab() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // Created without a parent: the chart view made below takes ownership of it. The member
    // pointer is what RefreshChart draws into, so the tab must be built before the first refresh.
    breakEven_ = new QChart();
    breakEven_->setObjectName(QStringLiteral("BreakEvenChart"));
    breakEven_->setMargins(QMargins(4, 4, 4, 4));
    breakEven_->legend()->setAlignment(Qt::AlignBottom);
    breakEven_->legend()->setFont(ChartFont(11));
    breakEvenView_ = new QChartView(breakEven_, page);
    breakEvenView_->setObjectName(QStringLiteral("BreakEvenView"));
    breakEvenView_->setRenderHint(QPainter::Antialiasing);
    breakEvenView_->setToolTip(QStringLiteral(
        "Выручка, затраты и прибыль за год при разных партиях; прибыль начинается правее точки безубыточности."));
    column->addWidget(breakEvenView_);
    return page;
}

QWidget* AnalysisView::BuildFiguresTab() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto* basics = new QGridLayout();
    basics->setHorizontalSpacing(8);
    AddField(basics, 0, model_.Margin, page);
    AddField(basics, 1, model_.FixedCosts, page);
    AddField(basics, 2, model_.Units, page);
    AddField(basics, 3, model_.Leverage, page);
    AddField(basics, 4, model_.MinimumPrice, page);
    // The empty third column takes the spare width, so the captions and values stay together at
    // the left. The safety grid does the same.
    basics->setColumnStretch(2, 1);
    column->addLayout(basics);

    auto* safety = new QGroupBox(page);
    safety->setObjectName(Q(model_.GBSafety.Name));
    BindGroupBox(*safety, model_.GBSafety);
    auto* safetyGrid = new QGridLayout(safety);
    safetyGrid->setHorizontalSpacing(8);
    AddField(safetyGrid, 0, model_.SafetyPercent, safety);
    AddField(safetyGrid, 1, model_.SafetyUnits, safety);
    AddField(safetyGrid, 2, model_.SafetyRevenue, safety);
    safetyGrid->setColumnStretch(2, 1);
    column->addWidget(safety);

    auto* target = new QGroupBox(page);
    target->setObjectName(Q(model_.GBTarget.Name));
    BindGroupBox(*target, model_.GBTarget);
    auto* targetGrid = new QGridLayout(target);
    targetGrid->setHorizontalSpacing(8);
    auto* lTarget = new QLabel(target);
    BindLabel(*lTarget, model_.LTarget);
    auto* eTarget = new MathEditView(model_.ETarget, target);
    eTarget->setMinimumWidth(130);
    eTarget->setAlignment(Qt::AlignRight);
    lTarget->setBuddy(eTarget);
    targetGrid->addWidget(lTarget, 0, 0);
    targetGrid->addWidget(eTarget, 0, 1);
    AddField(targetGrid, 1, model_.TargetBatch, target);
    AddField(targetGrid, 2, model_.TargetPrice, target);
    auto* takeBatch = new QPushButton(target);
    takeBatch->setObjectName(Q(model_.BTakeBatch.Name));
    BindButton(*takeBatch, model_.BTakeBatch);
    auto* takePrice = new QPushButton(target);
    takePrice->setObjectName(Q(model_.BTakePrice.Name));
    BindButton(*takePrice, model_.BTakePrice);
    // The buttons share rows 1 and 2 with the target batch and the target price, the figures they
    // stand beside. They occupy column 2, so the stretch moves to column 3 in this grid.
    targetGrid->addWidget(takeBatch, 1, 2);
    targetGrid->addWidget(takePrice, 2, 2);
    targetGrid->setColumnStretch(3, 1);
    column->addWidget(target);
    column->addStretch(1);
    return page;
}

QWidget* AnalysisView::BuildSensitivityTab() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    table_ = new MathSGView(model_.sensitivityTable, page);
    table_->setObjectName(Q(model_.sensitivityTable.Name));
    column->addWidget(table_, 1);
    // As with the break-even chart, the chart view becomes the owner and RefreshTornado fills the
    // chart. Table and chart share the page's height equally, but the chart never gets less than
    // 240 pixels.
    tornado_ = new QChart();
    tornado_->setObjectName(QStringLiteral("TornadoChart"));
    tornado_->setMargins(QMargins(4, 2, 4, 2));
    tornado_->legend()->setAlignment(Qt::AlignBottom);
    tornado_->legend()->setFont(ChartFont(11));
    tornadoView_ = new QChartView(tornado_, page);
    tornadoView_->setObjectName(QStringLiteral("TornadoView"));
    tornadoView_->setRenderHint(QPainter::Antialiasing);
    tornadoView_->setMinimumHeight(240);
    tornadoView_->setToolTip(QStringLiteral(
        "Насколько изменится годовая прибыль, если один фактор уменьшится или увеличится на 10 %; "
        "красным — изменение, после которого производство убыточно."));
    column->addWidget(tornadoView_, 1);
    return page;
}

// A visible reason wins over the analysis: the tabs appear only when the reason is hidden and the
// panel is visible. With both hidden in the model the window is empty. Changes of either one lead
// here, since the result depends on both.
void AnalysisView::RefreshReason() {
    const bool reason = model_.LReason.Visible();
    reason_->setText(Q(model_.LReason.Caption()));
    reason_->setVisible(reason);
    tabs_->setVisible(!reason && model_.PAnalysis.Visible());
}

void AnalysisView::RefreshChart() {
    // Removing the series deletes them and with them their hover connections. They go before the
    // axes, so no series is left attached to a deleted axis.
    breakEven_->removeAllSeries();
    for (QAbstractAxis* axis : breakEven_->axes()) {
        breakEven_->removeAxis(axis);
        // removeAxis hands the axis back to the caller, so it has to be deleted here or each
        // refresh would leave two more behind.
        delete axis;
    }
    // No points leave a bare chart. Past this line ChartLine has at least one point, which the
    // call of back() further down relies on.
    if (model_.ChartLine.empty()) return;
    LocalizeNumbers(breakEven_);

    QValueAxis* axisX = NumberAxis(breakEven_);
    QValueAxis* axisY = NumberAxis(breakEven_);
    axisX->setTitleText(Q(model_.AxisBatch));
    axisY->setTitleText(Q(model_.AxisMoney));
    for (QValueAxis* a : {axisX, axisY}) {
        a->setTitleFont(ChartFont(11, true));
        a->setLabelsFont(ChartFont(10));
    }
    // Axes and series must be in the chart before they are attached to each other, so the axes are
    // added here, ahead of the loops that attach to them.
    breakEven_->addAxis(axisX, Qt::AlignBottom);
    breakEven_->addAxis(axisY, Qt::AlignLeft);

    // The pointer to member lets one loop draw all four lines from the same points; a further line
    // needs only a row in the table.
    struct Line {
        const char* name;
        QColor color;
        Extended ChartPoint::*value;
        Qt::PenStyle style;
    };
    const Line lines[] = {{"Выручка", kRevenue, &ChartPoint::Revenue, Qt::SolidLine},
                          {"Затраты", kTotal, &ChartPoint::TotalCosts, Qt::SolidLine},
                          {"Постоянные затраты", kFixed, &ChartPoint::FixedCosts, Qt::DashLine},
                          {"Прибыль", kProfit, &ChartPoint::Profit, Qt::SolidLine}};
    // Starting from 0 keeps the zero line in view: costs from 300 to 900 give the range 0 to 900,
    // and a loss of 200 extends it down to -200.
    double low = 0, high = 0;
    for (const Line& line : lines) {
        auto* series = new QLineSeries(breakEven_);
        series->setName(QString::fromUtf8(line.name));
        QPen pen(line.color);
        pen.setWidthF(2);
        pen.setStyle(line.style);
        series->setPen(pen);
        for (const ChartPoint& p : model_.ChartLine) {
            const double y = static_cast<double>(p.*line.value);
            series->append(static_cast<double>(p.Batch), y);
            low = std::min(low, y);
            high = std::max(high, y);
        }
        breakEven_->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        const QString name = series->name();
        // The name is captured by value because the handler runs long after this function has
        // returned. The point arrives in axis values: x is the batch, y the yearly amount.
        connect(series, &QLineSeries::hovered, this, [name](const QPointF& p, bool on) {
            if (on)
                QToolTip::showText(QCursor::pos(), name + QStringLiteral(" за год при партии ") + Money(p.x()) +
                                                       QStringLiteral(": ") + Money(p.y()));
            else
                QToolTip::hideText();
        });
    }
    for (std::size_t i = 0; i < model_.ChartMarks.size(); ++i) {
        const TChartMark& mark = model_.ChartMarks[i];
        auto* point = new QScatterSeries(breakEven_);
        point->setName(Q(mark.Label));
        point->setMarkerSize(11);
        // Only the first of exactly two marks gets the dark red of the costs; a single mark, or
        // any other one, is dark green.
        point->setColor(i == 0 && model_.ChartMarks.size() == 2 ? kTotal.darker(130) : kProfit.darker(130));
        point->setBorderColor(Qt::white);
        point->append(static_cast<double>(mark.X), static_cast<double>(mark.Y));
        // The label beside the point; "@" would start a placeholder.
        QString label = Q(mark.Label);
        label.replace(QLatin1Char('@'), QStringLiteral("@@"));
        point->setPointLabelsFormat(label);
        point->setPointLabelsVisible(true);
        point->setPointLabelsFont(ChartFont(11, true));
        point->setPointLabelsColor(QColor(0x20, 0x20, 0x20));
        // Unclipped, so a label beside a mark near the edge may run past the plot area instead of
        // being cut off.
        point->setPointLabelsClipping(false);
        breakEven_->addSeries(point);
        point->attachAxis(axisX);
        point->attachAxis(axisY);
        // The mark already carries its label in the plot, so its legend entry is hidden. The
        // legend has that entry only once the series is in the chart.
        for (QLegendMarker* m : breakEven_->legend()->markers(point)) m->setVisible(false);
    }
    // The last point ends the axis, so the points must come in order of rising batch. An end of 0
    // becomes 1, since an axis needs some length.
    const double end = static_cast<double>(model_.ChartLine.back().Batch);
    axisX->setRange(0, end > 0 ? end : 1);
    // Lines all at one height (nothing sold, nothing spent) still get a scale.
    const double pad = high > low ? (high - low) * 0.08 : std::max(1.0, std::fabs(high) * 0.08);
    // With values from 0 to 1000 the pad is 80 and the range -80 to 1080. Since low and high both
    // start at 0, they are equal only when every value is 0; the pad is then 1 and the range -1 to
    // 1.
    axisY->setRange(low - pad, high + pad);
    // Ticks come after the ranges, which they round outwards and label.
    NiceTicks(axisX);
    NiceTicks(axisY);
}

void AnalysisView::RefreshTornado() {
    // Rebuilt in the same order as the break-even chart: series first, then the axes, which have
    // to be deleted by hand.
    tornado_->removeAllSeries();
    for (QAbstractAxis* axis : tornado_->axes()) {
        tornado_->removeAxis(axis);
        delete axis;
    }
    if (model_.Tornado.empty()) return;
    LocalizeNumbers(tornado_);
    auto* minus = new QBarSet(QString::fromStdString(ChangeText(-10)));
    auto* plus = new QBarSet(QString::fromStdString(ChangeText(10)));
    minus->setColor(QColor(0xe0, 0x7b, 0x39));
    plus->setColor(QColor(0x3a, 0x7d, 0xc9));
    // A bar whose change ends in a loss is drawn in red: it is kept selected.
    for (QBarSet* set : {minus, plus}) set->setSelectedColor(kLoss);
    QStringList factors;
    double extent = 0;
    bool anyLoss = false;
    // The bar axis runs from the bottom up: the largest swing goes last.
    const std::vector<TTornadoBar> bars(model_.Tornado.rbegin(), model_.Tornado.rend());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const TTornadoBar& bar = bars[i];
        factors << Q(bar.Factor);
        // A change without a figure becomes a bar of length 0 rather than being skipped, so that
        // position i means the same factor in both sets, in the category labels and in bars.
        const double m = bar.Minus ? static_cast<double>(*bar.Minus) : 0;
        const double p = bar.Plus ? static_cast<double>(*bar.Plus) : 0;
        minus->append(m);
        plus->append(p);
        extent = std::max({extent, std::fabs(m), std::fabs(p)});
        const int index = static_cast<int>(i);
        // Red depends on the profit that remains, not on the direction of the change: a factor
        // that improves the result is still marked if the year ends in a loss.
        if (bar.MinusProfit && IsLoss(*bar.MinusProfit)) minus->selectBar(index), anyLoss = true;
        if (bar.PlusProfit && IsLoss(*bar.PlusProfit)) plus->selectBar(index), anyLoss = true;
    }
    for (QBarSet* set : {minus, plus}) {
        const QString change = set->label();
        const bool isMinus = set == minus;
        // The handler keeps its own copy of the reversed bars, so the index it receives matches
        // them even after the model's list has changed. The set is the sender, so the connection
        // ends when the set is deleted.
        connect(set, &QBarSet::hovered, this, [bars, change, set, isMinus](bool on, int index) {
            if (!on || index < 0 || index >= static_cast<int>(bars.size())) {
                QToolTip::hideText();
                return;
            }
            const TTornadoBar& bar = bars[static_cast<std::size_t>(index)];
            const std::optional<Extended>& profit = isMinus ? bar.MinusProfit : bar.PlusProfit;
            QString text = Q(bar.Factor) + QStringLiteral(" ") + change +
                           QStringLiteral(": годовая прибыль изменится на ") + Money(set->at(index));
            if (profit)
                text += QStringLiteral(" и составит ") + Money(static_cast<double>(*profit)) +
                        (IsLoss(*profit) ? QStringLiteral(" (убыток)") : QString());
            QToolTip::showText(QCursor::pos(), text);
        });
    }
    // The series takes ownership of both sets, and the chart of the series, so the next
    // removeAllSeries frees them all.
    auto* series = new QHorizontalBarSeries(tornado_);
    series->append(minus);
    series->append(plus);
    series->setBarWidth(0.8);
    tornado_->addSeries(series);
    auto* axisY = new QBarCategoryAxis(tornado_);
    // Names must follow the order of the bars and differ from one another: the axis drops a
    // repeated category, which would shift the names after it.
    axisY->append(factors);
    axisY->setLabelsFont(ChartFont(10));
    QValueAxis* axisX = NumberAxis(tornado_);
    axisX->setLabelsFont(ChartFont(10));
    axisX->setTitleFont(ChartFont(11, true));
    axisX->setTitleText(Q(model_.AxisTornado));
    tornado_->addAxis(axisY, Qt::AlignLeft);
    tornado_->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisY);
    series->attachAxis(axisX);
    // The same extent on both sides puts zero in the middle: changes of -300 and 250 give an
    // extent of 300 and a range of -315 to 315. With all changes 0 the extent counts as 1.
    axisX->setRange(-(extent > 0 ? extent : 1) * 1.05, (extent > 0 ? extent : 1) * 1.05);
    NiceTicks(axisX);
    if (anyLoss) {
        // What the red bars mean, in the legend: a series with no points.
        auto* loss = new QLineSeries(tornado_);
        loss->setName(QStringLiteral("убыток"));
        loss->setColor(kLoss);
        tornado_->addSeries(loss);
        loss->attachAxis(axisX);
        loss->attachAxis(axisY);
    }
}

void AnalysisView::SyncVisible() {
    // Nothing to do when window and model agree. This ends the round trip when a hide that began
    // in the window reaches the model and comes back here, and lets a mere caption change pass.
    if (model_.Visible() == isVisible()) return;
    if (model_.Visible()) {
        if (!placed_ && parentWidget()) {
            // Nothing stored: over the main window's lower left part.
            const QRect main = parentWidget()->window()->frameGeometry();
            // For a height of 600 and a main window from 100 to 900 the top is 260. If the main
            // window ends at 500 the sum is -140, and its own top, 100, is used instead.
            move(main.left() + 40, std::max(main.top(), main.bottom() - height() - 40));
        }
        // Set on the first showing, so a later one leaves the window where the user put it. It
        // also tells CapturePlacement that there is a position worth keeping.
        placed_ = true;
        ShowPlaced(*this, model_);
    } else {
        hide();
    }
}

void AnalysisView::CapturePlacement() {
    // A window not yet shown has no reliable frame, so it takes the other route, which stores the
    // position only if placed_ is set. The gui:: prefix is needed because this method's name hides
    // the free function.
    if (shown_)
        gui::CapturePlacement(*this, model_);
    else
        CaptureUnshownPlacement(*this, model_, placed_);
}

void AnalysisView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after minimising, and do
    // not count as a first showing. Hiding does not clear the flag, so a window closed again still
    // saves the placement it had.
    if (!event->spontaneous()) shown_ = true;
}

void AnalysisView::closeEvent(QCloseEvent* event) {
    // Closed by its own button: hidden, and the toggle follows (FormHide).
    event->accept();
    // The model is told at once, so it does not still call the window visible when Qt hides it
    // after the accepted event.
    model_.SetVisible(false);
}

void AnalysisView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising hides the window spontaneously; that releases nothing.
    if (event->spontaneous()) return;
    // Covers a hide that did not start in the model. When SyncVisible did the hiding, the model is
    // already invisible and only FormHide remains to be run.
    if (model_.Visible()) model_.SetVisible(false);
    Guard([&] { model_.FormHide(); });
}

}  // namespace kalmeto::gui
