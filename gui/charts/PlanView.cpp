/*
 * Puts the plan model on screen as a tool window with five tabs and passes the user's tab choice,
 * closing and hiding back to the model. The constructor builds the tabs first, then connects to
 * the model's Changed and ChartChanged, and finally draws the chart and shows the window if the
 * model is visible. Visibility runs both ways: SyncVisible brings the window to the model's state,
 * while closeEvent and hideEvent report a window that went away by itself. Comparing the two
 * states before acting keeps this from going round in circles. The flags placed_ and shown_ tell a
 * window with a position, and one that has really been on screen, from a fresh one.
 */
#include "PlanView.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QScatterSeries>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "ControlViews.h"
#include "ErrorGuard.h"
#include "FinancingView.h"
#include "MathSGView.h"
#include "WindowPlacement.h"
#include "components/Placement.h"
#include "windows/PlanWindow.h"

namespace kalmeto::gui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Both coordinates have to be set, and the pair 0, 0 counts as nothing stored. A window at 0, 100
// does have a position, as only both zeros together are ruled out.
bool StoredPosition(const TForm& model) {
    return model.Left != kNoPlacement && model.Top != kNoPlacement && !(model.Left == 0 && model.Top == 0);
}

// Takes the family from a temporary widget, that is, the application's default widget font, so the
// application object must already exist. The size is in pixels.
QFont ChartFont(int pixels, bool bold = false) {
    QFont f = QWidget().font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The chart writes its numbers with the program's decimal separator, without grouping.
void LocalizeNumbers(QChart* chart) {
    // Only a comma picks the Russian locale; any other separator gives the C locale with its
    // point.
    QLocale locale = DecimalSeparator() == "," ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    chart->setLocale(locale);
    chart->setLocalizeNumbers(true);
}

// The payback marks reuse the colour of the line they belong to: kCumulative for the plain one,
// kDiscounted for the discounted one.
const QColor kFlow(0x1f, 0x77, 0xb4), kCumulative(0x2c, 0xa0, 0x2c), kDiscounted(0xd6, 0x27, 0x28);

// Periods beyond this many are too many for a label each.
constexpr int kLabelledPeriods = 40;

}  // namespace

PlanView::PlanView(TPlanWindow& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      model_(model) {
    setObjectName(Q(model_.Name));
    setWindowTitle(Q(model_.Caption()));
    setMinimumSize(480, 360);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    reason_ = new QLabel(this);
    reason_->setObjectName(Q(model_.LReason.Name));
    reason_->setWordWrap(true);
    reason_->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
    BindLabel(*reason_, model_.LReason);
    column->addWidget(reason_);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(Q(model_.PC.Name));
    const auto& items = model_.PC.Items();
    // A title missing from the model's items gives a tab with an empty caption instead of a read
    // past the end.
    auto tab = [&items](std::size_t i) { return Q(i < items.size() ? items[i] : std::string()); };
    tabs_->addTab(BuildSettingsTab(), tab(0));
    tabs_->addTab(BuildFlowTab(), tab(1));
    tabs_->addTab(BuildIndicatorsTab(), tab(2));
    tabs_->addTab(BuildChartTab(), tab(3));
    tabs_->addTab(new FinancingView(model_.Financing, this), tab(4));
    // The index is restored before currentChanged is connected. The tab widget selects its first
    // tab as tabs are added, and an earlier connection would write that 0 over the model's index.
    // A negative index from the model opens the first tab.
    tabs_->setCurrentIndex(std::max(0, model_.PC.ItemIndex()));
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { model_.PC.SetItemIndex(i); });
    column->addWidget(tabs_, 1);

    // A size that is missing or not positive falls back to 760 by 560, each side on its own.
    resize(model_.ClientWidth > 0 ? model_.ClientWidth : 760, model_.ClientHeight > 0 ? model_.ClientHeight : 560);
    placed_ = StoredPosition(model_);
    ApplyPlacement(*this, model_, true);

    // A change of the model can mean a new caption, a new visibility or both; SyncVisible does
    // nothing when the visibility already agrees.
    formConn_ = model_.Changed.Connect([this] {
        setWindowTitle(Q(model_.Caption()));
        SyncVisible();
    });
    chartConn_ = model_.ChartChanged.Connect([this] { RefreshChart(); });
    RefreshChart();
    SyncVisible();
}

// Both handlers capture the view, so they are cut before it goes. The model has to be alive here.
PlanView::~PlanView() {
    model_.Changed.Disconnect(formConn_);
    model_.ChartChanged.Disconnect(chartConn_);
}

QWidget* PlanView::BuildSettingsTab() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);

    auto* row = new QHBoxLayout();
    auto* stepLabel = new QLabel(page);
    BindLabel(*stepLabel, model_.LStep);
    auto* step = new QComboBox(page);
    step->setObjectName(Q(model_.CBStep.Name));
    BindComboBox(*step, model_.CBStep);
    // A mnemonic in the label's text moves the focus to the step list.
    stepLabel->setBuddy(step);
    auto* fill = new QPushButton(page);
    fill->setObjectName(Q(model_.BFillRight.Name));
    BindButton(*fill, model_.BFillRight);
    row->addWidget(stepLabel);
    row->addWidget(step);
    row->addStretch(1);
    row->addWidget(fill);
    column->addLayout(row);

    settings_ = new MathSGView(model_.settingsTable, page);
    settings_->setObjectName(Q(model_.settingsTable.Name));
    column->addWidget(settings_, 3);

    auto* seasonLabel = new QLabel(page);
    BindLabel(*seasonLabel, model_.LSeason);
    column->addWidget(seasonLabel);
    season_ = new MathSGView(model_.seasonTable, page);
    season_->setObjectName(Q(model_.seasonTable.Name));
    // The season table stays at 70 pixels or less, which leaves the extra height to the
    // assumptions.
    season_->setMaximumHeight(70);
    column->addWidget(season_, 1);
    return page;
}

QWidget* PlanView::BuildFlowTab() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    flow_ = new MathSGView(model_.flowTable, page);
    flow_->setObjectName(Q(model_.flowTable.Name));
    column->addWidget(flow_);
    return page;
}

QWidget* PlanView::BuildIndicatorsTab() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 8, 8, 8);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    int r = 0;
    // Each field takes two grid rows: caption and value side by side, then the meaning across both
    // columns. Field 0 is in rows 0 and 1, field 1 in rows 2 and 3, hence the step of 2.
    for (TPlanField* f : model_.Fields) {
        auto* caption = new QLabel(page);
        BindLabel(*caption, f->Caption);
        auto* value = new QLineEdit(page);
        value->setObjectName(Q(f->Value.Name));
        value->setMinimumWidth(140);
        value->setAlignment(Qt::AlignRight);
        // The window's own background makes the value look like part of the form and not like a
        // box to fill in.
        value->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
        BindEdit(*value, f->Value);
        auto* meaning = new QLabel(page);
        BindLabel(*meaning, f->Meaning);
        meaning->setWordWrap(true);
        meaning->setStyleSheet(QStringLiteral("QLabel { color: palette(mid); }"));
        QFont small = meaning->font();
        // Nine tenths of the label's own size, so it follows the user's font: 10 points become 9.
        small.setPointSizeF(small.pointSizeF() * 0.9);
        meaning->setFont(small);
        grid->addWidget(caption, r, 0);
        grid->addWidget(value, r, 1);
        grid->addWidget(meaning, r + 1, 0, 1, 2);
        r += 2;
    }
    grid->setColumnStretch(0, 1);
    column->addLayout(grid);
    auto* rates = new QLabel(page);
    rates->setWordWrap(true);
    BindLabel(*rates, model_.LRates);
    column->addWidget(rates);
    column->addStretch(1);
    return page;
}

QWidget* PlanView::BuildChartTab() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    chart_ = new QChart();
    chart_->setObjectName(QStringLiteral("PlanChart"));
    chart_->setMargins(QMargins(4, 4, 4, 4));
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->legend()->setFont(ChartFont(11));
    // The view owns the chart from here on. RefreshChart relies on chart_, so this tab has to be
    // built before the first refresh.
    chartView_ = new QChartView(chart_, page);
    chartView_->setObjectName(QStringLiteral("PlanChartView"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setToolTip(QStringLiteral(
        "Денежный поток по периодам (столбцы), накопленный и накопленный дисконтированный поток (линии); "
        "точки на нуле — сроки окупаемости."));
    column->addWidget(chartView_);
    return page;
}

// Rebuilds the whole chart from the model's points. The order matters: series and axes go into the
// chart first, then they are attached, and the number format comes last because it depends on the
// final ticks.
void PlanView::RefreshChart() {
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        // removeAxis gives the axis back to the caller, while removeAllSeries has already deleted
        // the series.
        delete axis;
    }
    const auto& points = model_.Chart;
    if (points.empty()) return;
    LocalizeNumbers(chart_);
    auto* bars = new QBarSet(QStringLiteral("Денежный поток"));
    bars->setColor(kFlow);
    auto* cumulative = new QLineSeries(chart_);
    cumulative->setName(QStringLiteral("Накопленный поток"));
    cumulative->setColor(kCumulative);
    auto* discounted = new QLineSeries(chart_);
    discounted->setName(QStringLiteral("Накопленный дисконтированный поток"));
    discounted->setColor(kDiscounted);
    QStringList labels;
    // Starting from 0 keeps the zero line in range, where the bars stand and the payback marks are
    // put.
    double low = 0, high = 0;
    for (std::size_t t = 0; t < points.size(); ++t) {
        const TPlanChartPoint& p = points[t];
        labels << Q(p.Label);
        const double flow = static_cast<double>(p.CashFlow), cum = static_cast<double>(p.Cumulative),
                     dis = static_cast<double>(p.DiscountedCumulative);
        bars->append(flow);
        // A bar category is centred on its index, so x = t puts the line's point in the middle of
        // bar t.
        cumulative->append(static_cast<double>(t), cum);
        discounted->append(static_cast<double>(t), dis);
        low = std::min({low, flow, cum, dis});
        high = std::max({high, flow, cum, dis});
    }
    auto* series = new QBarSeries(chart_);
    series->append(bars);
    series->setBarWidth(0.7);
    chart_->addSeries(series);
    chart_->addSeries(cumulative);
    chart_->addSeries(discounted);
    auto* axisX = new QBarCategoryAxis(chart_);
    // The axis keeps only one of equal categories, so the labels have to differ from period to
    // period for the bars and labels to stay in line.
    axisX->append(labels);
    axisX->setLabelsFont(ChartFont(10));
    // Up to 12 labels lie flat, 13 to 40 are turned upright, and from 41 on they give way to a
    // title with the first and last period.
    axisX->setLabelsAngle(points.size() > 12 ? -90 : 0);
    if (static_cast<int>(points.size()) > kLabelledPeriods) {
        axisX->setLabelsVisible(false);
        axisX->setTitleText(labels.front() + QStringLiteral(" … ") + labels.back());
        axisX->setTitleFont(ChartFont(10));
    }
    auto* axisY = new QValueAxis(chart_);
    axisY->setLabelsFont(ChartFont(10));
    chart_->addAxis(axisX, Qt::AlignBottom);
    chart_->addAxis(axisY, Qt::AlignLeft);
    for (QAbstractSeries* s : std::initializer_list<QAbstractSeries*>{series, cumulative, discounted}) {
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }
    // The paybacks on the zero line, at the moment in periods.
    const double L = model_.PeriodYears > 0 ? static_cast<double>(model_.PeriodYears) : 1;
    // Turns years into a place on the period axis: with periods of 0.25 years a payback of 1.5
    // years lands at 1.5 / 0.25 = 6. The legend still gives years. Without a payback there is
    // neither a mark nor a legend entry, and a period length that is not positive counts as one
    // year.
    auto mark = [&](const std::optional<Extended>& years, const QString& name, const QColor& color) {
        if (!years) return;
        auto* point = new QScatterSeries(chart_);
        point->setName(name + QStringLiteral(": ") + Q(PlanMoneyText(*years)) + QStringLiteral(" лет"));
        point->setColor(color);
        point->setMarkerSize(11);
        point->append(static_cast<double>(*years) / L, 0);
        chart_->addSeries(point);
        point->attachAxis(axisX);
        point->attachAxis(axisY);
    };
    mark(model_.PaybackYears, QStringLiteral("Срок окупаемости"), kCumulative);
    mark(model_.DiscountedPaybackYears, QStringLiteral("Дисконтированный срок"), kDiscounted);
    // A margin of 6% at each end, or 1 when every sum is 0, so the range is never empty.
    const double pad = high > low ? (high - low) * 0.06 : 1;
    axisY->setRange(low - pad, high + pad);
    axisY->applyNiceNumbers();
    // Sums of money: whole numbers on the axis unless the range is small.
    const int ticks = std::max(2, axisY->tickCount());
    // Read after applyNiceNumbers, which may move the ends and change the tick count. At least two
    // ticks are assumed, so the divisor is never 0.
    const double step = (axisY->max() - axisY->min()) / (ticks - 1);
    // Just enough decimals to tell neighbouring ticks apart, 4 at most. A step of 2000 gives a
    // negative number and is raised to 0; a step of 0.5 gives 0.301, rounded up to 1. The 1e-9
    // keeps a step of 0.1 at 1 decimal when the logarithm comes out slightly above 1.
    const int decimals = step > 0 && std::isfinite(step) ? std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 4) : 0;
    axisY->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f"));
}

// Brings the window to the model's visibility. The early return also ends the chain when the model
// changed because the window itself was hidden.
void PlanView::SyncVisible() {
    if (model_.Visible() == isVisible()) return;
    if (model_.Visible()) {
        if (!placed_ && parentWidget()) {
            // Nothing stored: over the main window's lower right part.
            const QRect main = parentWidget()->window()->frameGeometry();
            // Beside a main window whose right edge is at 1919, a plan 760 wide starts at 1919 -
            // 760 - 40 = 1119. The max keeps it from starting left of or above a smaller main
            // window.
            move(std::max(main.left(), main.right() - width() - 40), std::max(main.top(), main.bottom() - height() - 40));
        }
        // From now on the window keeps the place the user gives it: hiding and showing it again
        // does not move it back.
        placed_ = true;
        ShowPlaced(*this, model_);
    } else {
        hide();
    }
}

// Only a window that has been shown has a real geometry to read; otherwise placed_ tells whether
// it had a position at all. The gui:: prefix reaches the free function, which this method's name
// would hide.
void PlanView::CapturePlacement() {
    if (shown_)
        gui::CapturePlacement(*this, model_);
    else
        CaptureUnshownPlacement(*this, model_, placed_);
}

void PlanView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimized window, and
    // must not count as the first showing.
    if (event->spontaneous()) return;
    // First shown: the keys go to the assumptions table.
    if (!shown_) settings_->setFocus();
    shown_ = true;
}

// An accepted close only hides the window, so the view stays ready to be shown again. The model
// learns of it here.
void PlanView::closeEvent(QCloseEvent* event) {
    event->accept();
    model_.SetVisible(false);
}

void PlanView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimizing also sends a hide event, a spontaneous one; the plan then still counts as visible
    // in the model.
    if (event->spontaneous()) return;
    // When the model itself asked for the hide, its state is already false and is not set again.
    // FormHide runs either way.
    if (model_.Visible()) model_.SetVisible(false);
    Guard([&] { model_.FormHide(); });
}

}  // namespace kalmeto::gui
