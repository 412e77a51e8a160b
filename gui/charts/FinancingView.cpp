/*
 * Builds the widgets of the financing tab from the plan model's controls and tables, and keeps one
 * chart in step with it. Labels, buttons and tables are tied to the model as they are made, while
 * the chart is redrawn by hand: RefreshChart runs once at the end of the constructor and again on
 * each ChartChanged. The model is held by reference and the handler captures the view, so the
 * model has to outlive the view and the destructor cuts the connection. Money is drawn against the
 * left axis, DSCR and its threshold against the right one, over period numbers counted from 0.
 */
#include "FinancingView.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "ControlViews.h"
#include "MathSGView.h"
#include "windows/FinancingTab.h"

namespace kalmeto::gui {

namespace {

// The length is passed along, so the text does not end at a zero byte inside it.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

const QColor kCash(0x1f, 0x77, 0xb4), kDscr(0xff, 0x7f, 0x0e), kThreshold(0xd6, 0x27, 0x28);

}  // namespace

FinancingView::FinancingView(TPlanFinancing& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("FinancingTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    auto* reason = new QLabel(this);
    reason->setObjectName(Q(model_.LReason.Name));
    reason->setWordWrap(true);
    BindLabel(*reason, model_.LReason);
    column->addWidget(reason);
    auto* warnings = new QLabel(this);
    warnings->setObjectName(Q(model_.LWarnings.Name));
    warnings->setWordWrap(true);
    BindLabel(*warnings, model_.LWarnings);
    column->addWidget(warnings);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("FinancingTabs"));

    // The terms: the loans with their buttons, then own funds and the threshold.
    auto* terms = new QWidget(this);
    auto* termsColumn = new QVBoxLayout(terms);
    termsColumn->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout();
    auto* caption = new QLabel(terms);
    BindLabel(*caption, model_.LLoans);
    row->addWidget(caption);
    row->addStretch(1);
    // Pointers, so that the loop binds the model's own buttons and not copies of them.
    for (TButton* b : {&model_.BAddLoan, &model_.BDeleteLoan}) {
        auto* button = new QPushButton(terms);
        button->setObjectName(Q(b->Name));
        BindButton(*button, *b);
        row->addWidget(button);
    }
    termsColumn->addLayout(row);
    loans_ = new MathSGView(model_.loansTable, terms);
    loans_->setObjectName(Q(model_.loansTable.Name));
    termsColumn->addWidget(loans_, 3);
    auto* own = new MathSGView(model_.termsTable, terms);
    own->setObjectName(Q(model_.termsTable.Name));
    own->setMinimumHeight(86);
    // Held between 86 and 96 pixels: the rest of a taller tab goes to the loans.
    own->setMaximumHeight(96);
    termsColumn->addWidget(own, 1);
    tabs_->addTab(terms, QStringLiteral("Условия"));

    // The periods beside the indicators.
    auto* split = new QSplitter(Qt::Vertical, this);
    auto* periods = new MathSGView(model_.periodsTable, split);
    periods->setObjectName(Q(model_.periodsTable.Name));
    auto* indicators = new MathSGView(model_.indicatorsTable, split);
    indicators->setObjectName(Q(model_.indicatorsTable.Name));
    split->addWidget(periods);
    split->addWidget(indicators);
    // The factors go by position, so both tables are in the splitter first: 0 is the periods, 1
    // the indicators.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    tabs_->addTab(split, QStringLiteral("По периодам"));

    chart_ = new QChart();
    chart_->setObjectName(QStringLiteral("FinancingChart"));
    chart_->setMargins(QMargins(4, 4, 4, 4));
    chart_->legend()->setAlignment(Qt::AlignBottom);
    // The chart view takes ownership of the chart; chart_ is valid as long as that view lives.
    auto* view = new QChartView(chart_, this);
    view->setObjectName(QStringLiteral("FinancingChartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setToolTip(QStringLiteral(
        "Остаток денежных средств по периодам (левая шкала), DSCR и его порог (правая шкала)."));
    tabs_->addTab(view, QStringLiteral("График"));
    column->addWidget(tabs_, 1);

    // Connected only once chart_ exists, because RefreshChart uses it without a check. The call
    // after it draws what the model already holds.
    chartConn_ = model_.ChartChanged.Connect([this] { RefreshChart(); });
    RefreshChart();
}

FinancingView::~FinancingView() { model_.ChartChanged.Disconnect(chartConn_); }

void FinancingView::RefreshChart() {
    chart_->removeAllSeries();
    // removeAllSeries deletes the series, but removeAxis hands the axis back to the caller.
    // Without the delete the old axes would pile up with each refresh.
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    const auto& points = model_.Chart;
    // No points leave the chart cleared; below this line front(), back() and size() - 1 can rely
    // on at least one point.
    if (points.empty()) return;
    QLocale locale = DecimalSeparator() == "," ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    chart_->setLocale(locale);
    chart_->setLocalizeNumbers(true);

    auto* cash = new QLineSeries(chart_);
    cash->setName(QStringLiteral("Остаток денежных средств"));
    cash->setColor(kCash);
    auto* dscr = new QLineSeries(chart_);
    dscr->setName(QStringLiteral("DSCR"));
    dscr->setColor(kDscr);
    // A period without a DSCR gets no point and the line runs straight across it, so the dots show
    // which periods have a value.
    dscr->setPointsVisible(true);
    auto* threshold = new QLineSeries(chart_);
    threshold->setName(QStringLiteral("Порог DSCR: ") + Q(FormatMoney(RoundMoney(model_.Threshold))));
    QPen dashed(kThreshold);
    dashed.setStyle(Qt::DashLine);
    dashed.setWidth(2);
    threshold->setPen(dashed);
    // Starting from 0 keeps zero on both axes, and starting dscrHigh from the threshold keeps its
    // line in range when every DSCR is below it.
    double low = 0, high = 0, dscrLow = 0, dscrHigh = static_cast<double>(model_.Threshold);
    for (std::size_t t = 0; t < points.size(); ++t) {
        const double x = static_cast<double>(t), money = static_cast<double>(points[t].CashBalance);
        cash->append(x, money);
        low = std::min(low, money);
        high = std::max(high, money);
        if (points[t].Dscr) {
            const double d = static_cast<double>(*points[t].Dscr);
            dscr->append(x, d);
            dscrLow = std::min(dscrLow, d);
            dscrHigh = std::max(dscrHigh, d);
        }
    }
    threshold->append(0, static_cast<double>(model_.Threshold));
    // The line needs just its two ends: with 12 points it runs from 0 to 11.
    threshold->append(static_cast<double>(points.size() - 1), static_cast<double>(model_.Threshold));
    chart_->addSeries(cash);
    chart_->addSeries(dscr);
    chart_->addSeries(threshold);

    auto* axisX = new QValueAxis(chart_);
    // At least one unit wide, since a single point would otherwise give the empty range 0 to 0.
    axisX->setRange(0, std::max<double>(1, static_cast<double>(points.size() - 1)));
    axisX->setLabelFormat(QStringLiteral("%.0f"));
    // The axis itself shows period numbers, so the title names the first and the last period.
    axisX->setTitleText(Q(points.front().Label) + QStringLiteral(" … ") + Q(points.back().Label));
    auto* axisMoney = new QValueAxis(chart_);
    // A margin of 6% at each end: 0 to 1000 becomes -60 to 1060. When all balances are 0 the
    // margin is 1, so the range is never empty.
    const double pad = high > low ? (high - low) * 0.06 : 1;
    axisMoney->setRange(low - pad, high + pad);
    axisMoney->applyNiceNumbers();
    axisMoney->setLabelFormat(QStringLiteral("%.0f"));
    auto* axisDscr = new QValueAxis(chart_);
    const double dpad = dscrHigh > dscrLow ? (dscrHigh - dscrLow) * 0.06 : 0.1;
    axisDscr->setRange(dscrLow - dpad, dscrHigh + dpad);
    axisDscr->setLabelFormat(QStringLiteral("%.2f"));
    axisDscr->setTitleText(QStringLiteral("DSCR"));
    chart_->addAxis(axisX, Qt::AlignBottom);
    chart_->addAxis(axisMoney, Qt::AlignLeft);
    chart_->addAxis(axisDscr, Qt::AlignRight);
    cash->attachAxis(axisX);
    cash->attachAxis(axisMoney);
    // Both series share the right axis, so the threshold is read on the same scale as DSCR. Series
    // and axes are attached only after the chart has them.
    for (QLineSeries* s : {dscr, threshold}) {
        s->attachAxis(axisX);
        s->attachAxis(axisDscr);
    }
}

}  // namespace kalmeto::gui
