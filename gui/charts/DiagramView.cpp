/*
 * Draws a pie of cost slices with its category list, tables and status bar, and passes mouse, key
 * and timer input to a TDiagramWindow model. Data flows one way: the model's Changed notifiers
 * call Sync and the Refresh methods, which copy its state into the Qt widgets, while user actions
 * go to the model and show only once it reports them back. The flag syncing_ keeps such copying
 * from being taken for user input. ShowModal runs the dialog until the model is no longer visible,
 * and RefreshForm then ends the loop. The model is held by reference and used in the destructors,
 * so it must outlive both views.
 */
#include "DiagramView.h"

#include <QApplication>
#include <QCheckBox>
#include <QChart>
#include <QGraphicsLayout>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "ErrorGuard.h"
#include "MathSGView.h"
#include "WindowPlacement.h"
#include "components/Placement.h"
#include "windows/DiagramWindow.h"

namespace kalmeto::gui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The colour is read as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. Bits above the lowest
// 24 are ignored.
QColor Rgb(Color c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Takes either the single button an event is about or the set of buttons held down, so callers
// choose which of the two the model sees.
TShiftState Buttons(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    TShiftState s = 0;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    return s;
}

// Qt's key codes as the window models number them.
int ModelKey(int qtKey) {
    // Both numberings run without gaps, so the offset carries over: F8 is Key_F1 + 7 and becomes
    // vk::F1 + 7.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return vk::F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Escape: return vk::Escape;
        case Qt::Key_Return:
        case Qt::Key_Enter: return vk::Return;
        case Qt::Key_Tab: return vk::Tab;
        case Qt::Key_Backspace: return vk::Back;
        case Qt::Key_Left: return vk::Left;
        case Qt::Key_Right: return vk::Right;
        case Qt::Key_Up: return vk::Up;
        case Qt::Key_Down: return vk::Down;
        case Qt::Key_Home: return vk::Home;
        case Qt::Key_End: return vk::End;
        case Qt::Key_PageUp: return vk::Prior;
        case Qt::Key_PageDown: return vk::Next;
        case Qt::Key_Insert: return vk::Insert;
        case Qt::Key_Delete: return vk::Delete;
        case Qt::Key_Space: return vk::Space;
        default: break;
    }
    // Qt numbers letters and digits by their upper-case ASCII codes, which pass through unchanged.
    // Any other key gives 0, which eventFilter takes as nothing to report.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
    return 0;
}

constexpr qreal kPieSize = 0.62;  // of the plot area: room for the labels around it

}  // namespace

// ---------------------------------------------------------------------------

DiagramChart::DiagramChart(TDiagramWindow& model, QWidget* parent)
    // The view takes the chart it is built with; setChart would leave a
    // default chart behind.
    : QChartView(new QChart, parent), model_(model), series_(new QPieSeries) {
    setObjectName("Chart1");
    setRenderHint(QPainter::Antialiasing);
    setCursor(Qt::ArrowCursor);
    setRubberBand(QChartView::NoRubberBand);
    setFrameShape(QFrame::NoFrame);

    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);
    const TPieChart& pie = model_.pieChart;
    chart->setTitle(Q(pie.Title));
    QFont titleFont("Arial");
    titleFont.setPixelSize(pie.TitleFontHeight);
    chart->setTitleFont(titleFont);
    chart->setTitleBrush(QBrush(Rgb(pie.TitleColor)));
    // The gradient runs upward from its start colour, so the title stands on
    // the light end.
    QLinearGradient gradient(0, 1, 0, 0);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, Rgb(pie.GradientStart));
    gradient.setColorAt(1, Rgb(pie.GradientEnd));
    chart->setBackgroundBrush(gradient);
    chart->setBackgroundPen(Qt::NoPen);

    series_->setPieSize(kPieSize);
    // The chart takes ownership of the series here, which is why the destructor does not delete
    // it.
    chart->addSeries(series_);

    // TeeChart reports a slice click as the button goes down.
    connect(series_, &QPieSeries::pressed, this, [this](QPieSlice* slice) {
        // The slice's position in the series is also its position in the model's list, because
        // Sync keeps both in the same order. The model is then told the slice's own Index, which
        // need not equal that position.
        const int i = static_cast<int>(series_->slices().indexOf(slice));
        const auto& slices = model_.pieChart.Slices();
        // A slice that is not found gives -1, and the model's list may be shorter than the series
        // until the next Sync.
        if (i < 0 || i >= static_cast<int>(slices.size())) return;
        const int index = slices[static_cast<std::size_t>(i)].Index;
        Guard([&] { model_.PieSliceClicked(index); });
    });

    // The notifier only tells of later changes, so Sync is also called once by hand to show what
    // the model already holds.
    connection_ = model_.pieChart.Changed.Connect([this] { Sync(); });
    Sync();
}

// The callback holds this pointer, so it must be gone from the model before the chart is.
DiagramChart::~DiagramChart() { model_.pieChart.Changed.Disconnect(connection_); }

qreal DiagramChart::StartAngle() const { return series_->pieStartAngle(); }

void DiagramChart::Sync() {
    const auto& slices = model_.pieChart.Slices();
    QList<QPieSlice*> shown = series_->slices();
    // Slices arrive one by one while the model fills the pie: append what is
    // new, start again only when something already shown differs.
    bool same = shown.size() <= static_cast<qsizetype>(slices.size());
    // Only the slices already shown are compared. With 3 shown and 5 in the model, a match leaves
    // 2 to append; with 5 shown and 3 in the model, same starts false and the pie is rebuilt.
    for (qsizetype i = 0; same && i < shown.size(); ++i) {
        const auto& s = slices[static_cast<std::size_t>(i)];
        // qFuzzyCompare does not work against zero, so 1 is added to both sides. The magnitude is
        // compared because that is what the slice was built with.
        same = shown[i]->label() == Q(s.Label) && qFuzzyCompare(1.0 + shown[i]->value(), 1.0 + std::fabs(static_cast<double>(s.Value)));
    }
    if (!same) {
        // Clearing the series deletes its slices, so the pointers in shown must go too; its size
        // of 0 then makes the loop below append from the start.
        series_->clear();
        shown.clear();
    }
    for (std::size_t i = static_cast<std::size_t>(shown.size()); i < slices.size(); ++i) {
        // A negative share has no size of its own; the pie shows its magnitude.
        auto* slice = new QPieSlice(Q(slices[i].Label), std::fabs(static_cast<double>(slices[i].Value)));
        slice->setLabelVisible(false);  // drawn on their marks by drawForeground
        series_->append(slice);
    }
    shown = series_->slices();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Colours are not part of the comparison above, so they are brought up to date on every
        // slice, old or new.
        const QColor color = Rgb(slices[static_cast<std::size_t>(i)].SliceColor);
        if (shown[i]->brush().color() != color || shown[i]->brush().style() != Qt::SolidPattern)
            shown[i]->setBrush(color);
        // A pen of width 0 is cosmetic: one pixel wide at any scale.
        shown[i]->setPen(QPen(QColor(0, 0, 0), 0));
    }
    // The model's angle turns the pie counterclockwise; Qt counts clockwise.
    const qreal start = -static_cast<qreal>(model_.pieChart.RotationAngle());
    // Both ends move together so that the pie stays a full circle: a model angle of 30 gives -30
    // to 330. An unchanged angle is not set again.
    if (series_->pieStartAngle() != start || series_->pieEndAngle() != start + 360) {
        series_->setPieStartAngle(start);
        series_->setPieEndAngle(start + 360);
    }
    // The label marks are painted by drawForeground and not by the series, so a repaint is asked
    // for even when the series did not change.
    viewport()->update();
}

QPointF DiagramChart::PieCentre() const { return chart()->plotArea().center(); }

// Half the shorter side of the plot area, scaled by the pie size: a plot area of 400 by 300 gives
// 150 * 0.62 = 93.
qreal DiagramChart::PieRadius() const {
    const QRectF area = chart()->plotArea();
    return std::min(area.width(), area.height()) / 2 * series_->pieSize();
}

QPoint DiagramChart::PointAround(qreal screenAngle, qreal distance) const {
    const qreal rad = qDegreesToRadians(screenAngle);
    // Screen y grows downward, so angle 0 points up, and the minus on the sine makes angles run
    // counterclockwise: 90 degrees lies straight to the left of the centre.
    const QPointF scene = PieCentre() + QPointF(-std::sin(rad) * distance, -std::cos(rad) * distance);
    return mapFromScene(chart()->mapToScene(scene));
}

QPoint DiagramChart::SlicePoint(int index) const {
    const QList<QPieSlice*> slices = series_->slices();
    // An index out of range gives the point (0, 0).
    if (index < 0 || index >= slices.size()) return {};
    const qreal mid = slices[index]->startAngle() + slices[index]->angleSpan() / 2;
    // Qt's angle runs clockwise from the top; PointAround's counterclockwise.
    return PointAround(-mid, PieRadius() / 2);
}

void DiagramChart::ReportSize() {
    // The drag measures the mouse's angle around the middle of the reported
    // size: report the size whose middle is the pie's centre (the title moves
    // it down), so that the pie turns exactly with the mouse.
    const QPointF centre = mapFromScene(chart()->mapToScene(PieCentre()));
    // A pie centre at (160, 140) is reported as 320 by 280, whatever the real size of the widget.
    model_.pieChart.Width = qRound(2 * centre.x());
    model_.pieChart.Height = qRound(2 * centre.y());
}

void DiagramChart::resizeEvent(QResizeEvent* event) {
    // The base class lays the chart out for the new size first; ReportSize would otherwise measure
    // the old pie centre.
    QChartView::resizeEvent(event);
    ReportSize();
}

void DiagramChart::mousePressEvent(QMouseEvent* event) {
    // Reported again at each press, so that the drag about to start is measured from the pie's
    // present centre.
    ReportSize();
    const QPoint p = event->position().toPoint();
    Guard([&] { model_.PieMouseDown(Buttons(event->button(), event->modifiers()), p.x(), p.y()); });
    // The base class passes the press on to the slices, whose pressed signal calls
    // PieSliceClicked. The model therefore hears PieMouseDown before the slice click.
    QChartView::mousePressEvent(event);
}

void DiagramChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // A move has no button of its own, so the held ones are passed; without them the model could
    // not tell a drag from a plain move.
    Guard([&] { model_.PieMouseMove(Buttons(event->buttons(), event->modifiers()), p.x(), p.y()); });
    QChartView::mouseMoveEvent(event);
}

void DiagramChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // The released button is no longer among the held ones, so the event's own button is passed.
    Guard([&] { model_.PieMouseUp(Buttons(event->button(), event->modifiers()), p.x(), p.y()); });
    QChartView::mouseReleaseEvent(event);
}

void DiagramChart::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    // Cleared before the early return, so that MarkRects is empty when the pie has no slices.
    markRects_.clear();
    const QList<QPieSlice*> slices = series_->slices();
    if (slices.isEmpty()) return;

    struct Mark {
        QString text;
        QRectF box;
        bool right;
    };
    // The marks are measured with the same font the painter is given below; a different one would
    // make the text miss its box.
    const QFontMetricsF metrics(font());
    const QPointF centre = PieCentre();
    const qreal radius = PieRadius();
    // Marks stay inside the chart and below its title.
    QRectF bounds = chart()->rect().adjusted(2, 2, -2, -2);
    bounds.setTop(std::max(bounds.top(), chart()->plotArea().top() - 4));
    std::vector<Mark> left, right;
    for (QPieSlice* slice : slices) {
        const qreal mid = qDegreesToRadians(slice->startAngle() + slice->angleSpan() / 2);
        // Qt's slice angle runs clockwise from the top: 0 gives (0, -1), straight up, and 90 gives
        // (1, 0), to the right.
        const QPointF dir(std::sin(mid), -std::cos(mid));
        const QPointF anchor = centre + dir * (radius + 8);
        const QString text = slice->label();
        const QSizeF size(metrics.horizontalAdvance(text) + 8, metrics.height() + 4);
        QRectF box(QPointF(0, 0), size);
        // A slice pointing exactly up or down goes to the right-hand column.
        const bool onRight = dir.x() >= 0;
        if (onRight)
            box.moveLeft(anchor.x());
        else
            box.moveRight(anchor.x());
        // Slides the box along the anchor so that it points away from the pie. With height 20 and
        // an anchor at y 100 it spans 80 to 100 above the pie, 90 to 110 beside it and 100 to 120
        // below it.
        box.moveTop(anchor.y() - size.height() / 2 + dir.y() * size.height() / 2);
        (onRight ? right : left).push_back({text, box, onRight});
    }
    // Keep the marks of one side from covering each other: top to bottom,
    // each below the one above it, then the whole column back inside.
    auto spread = [&](std::vector<Mark>& marks) {
        // Both passes below compare neighbours only, so they need the marks in order from top to
        // bottom.
        std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.box.top() < b.box.top(); });
        // Pushes downward: boxes 18 high with tops at 10 and 20 end up with tops at 10 and 29.
        for (std::size_t i = 1; i < marks.size(); ++i)
            if (marks[i].box.top() < marks[i - 1].box.bottom() + 1)
                marks[i].box.moveTop(marks[i - 1].box.bottom() + 1);
        // When the column runs past the bottom, its last mark is set on the edge and the ones
        // above are pushed up as far as needed, from the second last to the first.
        if (!marks.empty() && marks.back().box.bottom() > bounds.bottom()) {
            marks.back().box.moveBottom(bounds.bottom());
            for (std::size_t i = marks.size() - 1; i-- > 0;)
                if (marks[i].box.bottom() > marks[i + 1].box.top() - 1)
                    marks[i].box.moveBottom(marks[i + 1].box.top() - 1);
        }
        for (Mark& m : marks) {
            // A mark pushed up or down must not cover the pie: keep it
            // outside the circle over its whole height.
            const qreal ring = radius + 8;
            // The vertical distance from the pie's centre to the nearest point of the box, or 0
            // when the box spans the centre's height.
            const qreal dy = (m.box.top() <= centre.y() && m.box.bottom() >= centre.y())
                                 ? 0
                                 : std::min(std::fabs(m.box.top() - centre.y()), std::fabs(m.box.bottom() - centre.y()));
            // Half the width of the ring at that height: with ring 100 and dy 60, dx is 80. A box
            // wholly above or below the ring gets 0 and only has to stay on its own side of the
            // centre.
            const qreal dx = dy < ring ? std::sqrt(ring * ring - dy * dy) : 0;
            if (m.right && m.box.left() < centre.x() + dx) m.box.moveLeft(centre.x() + dx);
            if (!m.right && m.box.right() > centre.x() - dx) m.box.moveRight(centre.x() - dx);
            // Applied after the ring, so staying inside the chart takes precedence over keeping
            // clear of the pie.
            if (m.box.left() < bounds.left()) m.box.moveLeft(bounds.left());
            if (m.box.right() > bounds.right()) m.box.moveRight(bounds.right());
            if (m.box.top() < bounds.top()) m.box.moveTop(bounds.top());
        }
    };
    spread(left);
    spread(right);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setFont(font());
    const QColor back = Rgb(model_.pieChart.MarkBackColor);
    // The list holds pointers so that the two vectors are not copied.
    for (const auto* side : {&left, &right}) {
        for (const Mark& m : *side) {
            painter->setPen(QPen(Qt::black, 0));
            painter->setBrush(back);
            painter->drawRect(m.box);
            painter->setPen(Qt::black);
            painter->drawText(m.box, Qt::AlignCenter, m.text);
            // Kept in widget coordinates, as MarkRects promises; mapping a rectangle from the
            // scene gives a polygon, hence its bounding rectangle.
            markRects_.push_back(mapFromScene(chart()->mapToScene(m.box)).boundingRect());
        }
    }
    painter->restore();
}

// ---------------------------------------------------------------------------

DiagramView::DiagramView(TDiagramWindow& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("ResumeForm");
    setModal(true);
    setSizeGripEnabled(false);
    // A window of its own size and state: it may be maximized like any other.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    BuildLayout();
    Connect();

    resize(645, 481);
    // Both coordinates must be given, and exactly (0, 0) counts as none: Left 0 with Top 40 is a
    // position, Left 0 with Top 0 is not.
    placed_ = model_.Left != kNoPlacement && model_.Top != kNoPlacement &&
              !(model_.Left == 0 && model_.Top == 0);
    ApplyPlacement(*this, model_, true);
    // Nothing stored: the window asks to be centred on the screen.
    if (!placed_) {
        const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        if (screen) move(screen->availableGeometry().center() - rect().center());
    }

    if (model_.WindowState == TWindowState::wsMaximized) setWindowState(windowState() | Qt::WindowMaximized);

    // Lets the model run this window without knowing the view; the destructor takes the hook back.
    model_.ShowModalHook = [this] { ShowModal(); };
    // The notifiers connected above only tell of later changes, so the present state is copied in
    // here.
    RefreshForm();
    RefreshList();
    RefreshControls();
    RefreshStatus();
    RefreshTimer();
}

DiagramView::~DiagramView() {
    // The hook and the notifier callbacks all hold this pointer, so each is taken back before the
    // view goes. The event filter is still installed only if the view is destroyed during
    // ShowModal.
    model_.ShowModalHook = nullptr;
    if (running_) qApp->removeEventFilter(this);
    for (auto& [notifier, id] : connections_) notifier->Disconnect(id);
}

void DiagramView::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* panel1 = new QFrame(this);
    panel1->setObjectName("Panel1");
    panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel1->setFixedHeight(225);
    auto* panel1Layout = new QHBoxLayout(panel1);
    panel1Layout->setContentsMargins(1, 1, 1, 1);
    panel1Layout->setSpacing(0);

    categoriesBox_ = new QGroupBox(panel1);
    categoriesBox_->setObjectName("GBKategorys");
    // Here and for the other sizes taken from the model, zero or less means not given, and a fixed
    // default is used.
    categoriesBox_->setFixedWidth(model_.categoriesBox.Width > 0 ? model_.categoriesBox.Width : 199);
    auto* gbLayout = new QVBoxLayout(categoriesBox_);
    gbLayout->setContentsMargins(4, 2, 4, 2);
    gbLayout->setSpacing(2);
    list_ = new QListWidget(categoriesBox_);
    list_->setObjectName("LB");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    gbLayout->addWidget(list_, 1);

    auto* panel2 = new QWidget(categoriesBox_);
    panel2->setObjectName("Panel2");
    panel2->setFixedHeight(model_.optionsPanel.Height > 0 ? model_.optionsPanel.Height : 86);
    rgSort_ = new QGroupBox(panel2);
    rgSort_->setObjectName("RGSort");
    auto* rgLayout = new QVBoxLayout(rgSort_);
    rgLayout->setContentsMargins(8, 2, 4, 2);
    rgLayout->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        sortButtons_[i] = new QRadioButton(rgSort_);
        rgLayout->addWidget(sortButtons_[i]);
        // The clicked signal comes from the user and not from setChecked. RefreshControls follows
        // so that the buttons show the model's choice even if it kept the old one.
        connect(sortButtons_[i], &QRadioButton::clicked, this, [this, i] {
            if (syncing_ || model_.RGSort.ItemIndex() == i) return;
            Guard([&] { model_.RGSort.UserSelect(i); });
            RefreshControls();
        });
    }
    rotate_ = new QCheckBox(panel2);
    rotate_->setObjectName("cbRotate");
    connect(rotate_, &QCheckBox::clicked, this, [this](bool checked) {
        if (syncing_) return;
        Guard([&] { model_.cbRotate.SetChecked(checked); });
        RefreshControls();
    });
    gbLayout->addWidget(panel2);
    panel1Layout->addWidget(categoriesBox_);

    psg_ = new QWidget(panel1);
    psg_->setObjectName("PSg");
    auto* psgLayout = new QVBoxLayout(psg_);
    psgLayout->setContentsMargins(0, 0, 0, 0);
    psgLayout->setSpacing(0);
    costsBox_ = new QGroupBox(psg_);
    costsBox_->setObjectName("GBZatraty");
    auto* zLayout = new QVBoxLayout(costsBox_);
    zLayout->setContentsMargins(4, 2, 4, 4);
    categoryCostsTable_ = new MathSGView(model_.categoryCostsTable, costsBox_);
    zLayout->addWidget(categoryCostsTable_);
    psgLayout->addWidget(costsBox_, 1);
    investmentsBox_ = new QGroupBox(psg_);
    investmentsBox_->setObjectName("GBRaz");
    investmentsBox_->setMinimumHeight(model_.investmentsBox.Height > 0 ? model_.investmentsBox.Height : 64);
    auto* rLayout = new QVBoxLayout(investmentsBox_);
    rLayout->setContentsMargins(4, 0, 4, 2);
    categoryInvestmentTable_ = new MathSGView(model_.categoryInvestmentTable, investmentsBox_);
    categoryInvestmentTable_->SetHeightFromRows(true);
    rLayout->addWidget(categoryInvestmentTable_);
    psgLayout->addWidget(investmentsBox_);
    panel1Layout->addWidget(psg_, 1);
    outer->addWidget(panel1);

    chart_ = new DiagramChart(model_, this);
    outer->addWidget(chart_, 1);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("SB");
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setFixedHeight(model_.SB.Height > 0 ? model_.SB.Height : 25);
    // RefreshStatus fills exactly these four labels, and StatusPanel does not check its index, so
    // it may only be asked for 0 to 3.
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(statusBar_);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        // The last panel reaches to the bar's right end.
        statusBar_->addWidget(label, i == 3 ? 1 : 0);
        status_.push_back(label);
    }
    outer->addWidget(statusBar_);

    timer_ = new QTimer(this);
    // The view does not turn the pie itself: it hands on the tick, and a new angle comes back
    // through pieChart.Changed into Sync.
    connect(timer_, &QTimer::timeout, this, [this] { Guard([&] { model_.rotationTimer.Tick(); }); });

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // This signal also fires when RefreshList changes the row, which syncing_ filters out. Row
        // -1 means no current row, and a row the model already has needs no report.
        if (syncing_ || row < 0 || row == model_.LB.ItemIndex()) return;
        Guard([&] { model_.LB.UserSelect(row); });
    });
}

void DiagramView::Connect() {
    // Keeps each notifier with its connection number, which the destructor needs to disconnect it.
    auto add = [this](Notifier& n, std::function<void()> f) { connections_.emplace_back(&n, n.Connect(std::move(f))); };
    add(model_.Changed, [this] { RefreshForm(); });
    add(model_.LB.Changed, [this] { RefreshList(); });
    add(model_.RGSort.Changed, [this] { RefreshControls(); });
    add(model_.cbRotate.Changed, [this] { RefreshControls(); });
    add(model_.categoriesBox.Changed, [this] { RefreshControls(); });
    add(model_.costsBox.Changed, [this] { RefreshControls(); });
    add(model_.investmentsBox.Changed, [this] { RefreshControls(); });
    add(model_.SB.Changed, [this] { RefreshStatus(); });
    add(model_.rotationTimer.Changed, [this] { RefreshTimer(); });
}

void DiagramView::RefreshForm() {
    setWindowTitle(Q(model_.Caption()));
    // The model closed the window (F8, or its close button through reject).
    if (!model_.Visible() && isVisible()) done(model_.ModalResult ? model_.ModalResult : QDialog::Accepted);
}

void DiagramView::RefreshList() {
    syncing_ = true;
    const auto& items = model_.LB.Items();
    // The list is refilled only when its number of lines or a text differs, so a mere change of
    // selection does not rebuild it.
    bool same = list_->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < list_->count(); ++i) same = list_->item(i)->text() == Q(items[static_cast<std::size_t>(i)]);
    if (!same) {
        list_->clear();
        QStringList lines;
        for (const auto& item : items) lines << Q(item);
        list_->addItems(lines);
    }
    if (list_->currentRow() != model_.LB.ItemIndex()) list_->setCurrentRow(model_.LB.ItemIndex());
    list_->setToolTip(Q(model_.LB.Hint()));
    syncing_ = false;
}

void DiagramView::RefreshControls() {
    syncing_ = true;
    categoriesBox_->setTitle(Q(model_.categoriesBox.Caption));
    rgSort_->setTitle(Q(model_.RGSort.Caption));
    rgSort_->setToolTip(Q(model_.RGSort.Hint()));
    // This box is in no layout, so it is placed by hand. The 8 is the left and right margin of 4
    // each in the surrounding box: a width of 199 leaves 191.
    rgSort_->setGeometry(0, 0, categoriesBox_->width() - 8, model_.RGSort.Height > 0 ? model_.RGSort.Height : 58);
    const auto& items = model_.RGSort.Items();
    for (int i = 0; i < 2; ++i) {
        sortButtons_[i]->setText(i < static_cast<int>(items.size()) ? Q(items[static_cast<std::size_t>(i)]) : QString());
        // An exclusive radio button that is checked cannot be unchecked by setChecked(false).
        // Exclusivity is lifted for the moment so that both can be off when the model's index is
        // neither 0 nor 1.
        sortButtons_[i]->setAutoExclusive(false);
        sortButtons_[i]->setChecked(model_.RGSort.ItemIndex() == i);
        sortButtons_[i]->setAutoExclusive(true);
    }
    const TCheckBox& box = model_.cbRotate;
    rotate_->setText(Q(box.Caption));
    rotate_->setGeometry(box.Left, box.Top, box.Width > 0 ? box.Width : 185, box.Height > 0 ? box.Height : 17);
    rotate_->setChecked(box.Checked());
    costsBox_->setTitle(Q(model_.costsBox.Caption));
    investmentsBox_->setTitle(Q(model_.investmentsBox.Caption));
    syncing_ = false;
}

void DiagramView::RefreshStatus() {
    const auto& panels = model_.SB.Panels;
    // Runs over the labels, not the panels: a label without a panel is blanked, and panels beyond
    // the fourth are not shown.
    for (std::size_t i = 0; i < status_.size(); ++i) {
        const QString text = i < panels.size() ? Q(panels[i].Text) : QString();
        if (status_[i]->text() != text) {
            status_[i]->setText(text);
            status_[i]->setToolTip(text);  // a narrow panel cuts its text
        }
        if (i < panels.size() && panels[i].Width > 0) {
            // The first three labels get a fixed width; the last gets only a minimum, so that it
            // can still stretch to the end of the bar.
            if (i + 1 < status_.size())
                status_[i]->setFixedWidth(panels[i].Width);
            else
                status_[i]->setMinimumWidth(panels[i].Width);
        }
    }
}

void DiagramView::RefreshTimer() {
    // A hidden window does not tick; showEvent calls this again to start a timer the model enabled
    // earlier. One already running is left alone, so repeated notices do not restart its interval.
    const bool on = model_.rotationTimer.Enabled() && isVisible();
    if (on && !timer_->isActive())
        timer_->start(model_.rotationTimer.Interval > 0 ? model_.rotationTimer.Interval : 90);
    else if (!on && timer_->isActive())
        timer_->stop();
}

void DiagramView::ReportFormSize() {
    // Width and Height include the window frame, the client sizes do not. All four are set before
    // FormResize so that the model works with the new values.
    model_.Width = frameGeometry().width();
    model_.Height = frameGeometry().height();
    model_.ClientWidth = width();
    model_.ClientHeight = height();
    Guard([&] { model_.FormResize(); });
}

int DiagramView::ShowModal() {
    // A second call while the window is already running returns 0 and does not start a nested
    // loop.
    if (running_) return 0;
    running_ = true;
    // The window sees the keys before its controls: F8 closes it wherever the
    // focus is.
    qApp->installEventFilter(this);
    RefreshForm();
    RefreshList();
    RefreshControls();
    RefreshStatus();
    // The model may already be closed at this point; the dialog is then not opened and the result
    // is 0.
    const int result = model_.Visible() ? exec() : 0;
    qApp->removeEventFilter(this);
    running_ = false;
    // Hiding the window does not call RefreshTimer, so the timer is stopped here.
    timer_->stop();
    // Closed by the window system without the model's close.
    if (model_.Visible()) Guard([&] { model_.Close(); });
    return result;
}

void DiagramView::CapturePlacement() {
    // Never shown: the size and position it would open at, a centred one
    // staying unstored.
    if (shown_)
        gui::CapturePlacement(*this, model_);
    else
        CaptureUnshownPlacement(*this, model_, placed_);
}

bool DiagramView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The filter sits on the application and sees the events of all its widgets, so keys for
        // other windows are let through.
        if (w && w->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            int code = ModelKey(key->key());
            if (code != 0) {
                TShiftState shift = Buttons(Qt::NoButton, key->modifiers());
                // The model receives the code by reference and sets it to 0 to say that it has
                // used the key, which is then kept from the control with the focus.
                Guard([&] { model_.FormKeyDown(code, shift); });
                if (code == 0) return true;  // the model took the key
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DiagramView::keyPressEvent(QKeyEvent* event) {
    // No Escape closing: the window closes by F8 or its close button.
    if (event->key() == Qt::Key_Escape) {
        // While the window runs modally, eventFilter has already offered Escape to the model.
        // Accepting it here keeps it from QDialog, which would call reject.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DiagramView::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ReportFormSize();
    // The sort box and the rotation switch are in no layout, so they are placed again here.
    RefreshControls();
}

void DiagramView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimized window. Only
    // the program's own show sets the flag that CapturePlacement reads.
    if (!event->spontaneous()) shown_ = true;
    ReportFormSize();
    RefreshTimer();
}

void DiagramView::reject() {
    // The close button: the model closes the window (its nodes go), which
    // ends the modal loop through RefreshForm.
    if (model_.Visible())
        Guard([&] { model_.Close(); });
    // If the model's close has already ended the dialog through RefreshForm, the window is hidden
    // and its result must stay as set. Otherwise the dialog is closed here.
    if (isVisible()) QDialog::reject();
}

}  // namespace kalmeto::gui
