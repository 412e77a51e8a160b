/*
 * Lays a report out into A4 pages and paints them as a PDF, and draws the report's charts as
 * images. The ReportLayout constructor builds the document's blocks, draws the pictures they name,
 * measures the blocks in units of 96 to the inch and distributes them over pages as pieces; Paint
 * then scales those units to the device and draws page by page. Measuring and painting share
 * fonts, widths and the cached text shapes, so a size changed in one has to be changed in the
 * other. WriteReportPdf runs layout and painting in that order and streams the result through
 * PieceDevice into an atomically replaced file. HeadlessReportWriters offers the same writer to a
 * run without a window and starts a GUI application when none exists.
 */
#include "ReportPrinter.h"

#include <QDate>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QGuiApplication>
#include <QLocale>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygonF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "Application.h"
#include "base/IniFile.h"
#include "base/ProgramPaths.h"
#include "base/StringConstant.h"
#include "mainwindow/ProgramOptions.h"
#include "windows/ScenarioTexts.h"

namespace kalmeto::gui {

namespace {

// The layout's measures are in this unit: widths, row heights, paddings and piece positions. Paint
// multiplies them by the device's resolution over 96, so changing this value changes how much fits
// on a page.
constexpr qreal kTextDpi = 96;  // the document's pixels
constexpr double kPad = 3;      // a cell's inner margin
// The width a picture takes on the page, in layout units, unless the page is narrower. The image
// itself is drawn three times as wide, 1920 pixels, and scaled down when painted.
constexpr double kPictureWidth = 640;

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A text that Qt cannot read as a colour gives gray, so a bad colour still leaves a visible slice
// or swatch.
QColor ColorOf(const std::string& text) {
    const QColor c(Q(text));
    return c.isValid() ? c : QColor(Qt::gray);
}

// The size is set in pixels, not points, so that the font's size does not follow the resolution of
// the device it is measured for.
QFont Font(int pixels, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Breaks between words, and inside a word when it is wider than the line, so a long word cannot
// run out of its column. Lay and MeasureText both take their option from here; different options
// would break the lines at different places and the measured heights would no longer fit the drawn
// text.
QTextOption Wrapping(Qt::Alignment align) {
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Hands what the PDF writer writes on to a file being written, in pieces of
// 64 KiB; after a failed write the rest is dropped and Failed() says so.
class PieceDevice : public QIODevice {
public:
    // Keeps a reference to the caller's function, which therefore has to outlive the device.
    explicit PieceDevice(const PutPiece& put) : put_(put) { buffer_.reserve(kPiece); }
    bool Failed() const { return failed_; }
    // What is held goes on.
    void Hand() {
        // An empty buffer is not passed on. The first refusal sets failed_, after which put_ is
        // not called again; the buffer is cleared in either case.
        if (!failed_ && !buffer_.empty() && !put_(buffer_)) failed_ = true;
        buffer_.clear();
    }

protected:
    // The device is for writing; reading reports an error.
    qint64 readData(char*, qint64) override { return -1; }
    // The data is appended whole before the size is checked, so a piece can be longer than 64 KiB:
    // with 60,000 bytes held and 10,000 arriving, one piece of 70,000 goes on. A tail below the
    // limit stays in the buffer until someone calls Hand.
    qint64 writeData(const char* data, qint64 size) override {
        if (failed_) return -1;
        buffer_.append(data, static_cast<std::size_t>(size));
        if (buffer_.size() >= kPiece) Hand();
        return failed_ ? -1 : size;
    }

private:
    static constexpr std::size_t kPiece = 1 << 16;
    const PutPiece& put_;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace

// The margins are left 18, top 14, right 14 and bottom 18 mm, which leaves 178 by 265 mm for the
// contents, about 673 by 1002 layout units. Paint puts the running header and the footer into the
// top and bottom margins, so these have to stay high enough for them.
QPageLayout ReportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 14, 14, 18),
                       QPageLayout::Millimeter);
}

std::string TodayText() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString(); }

namespace {

// A number in a small outlined disc, readable on any colour.
void NumberDisc(QPainter& painter, const QPointF& at, double radius, const QString& number) {
    // Saved and restored because the callers go on drawing with their own pen, brush and font.
    painter.save();
    painter.setPen(QPen(QColor(40, 40, 40), std::max(1.0, radius / 8)));
    painter.setBrush(Qt::white);
    painter.drawEllipse(at, radius, radius);
    QFont font(QStringLiteral("DejaVu Sans"));
    // The digits follow the disc's radius but do not go below 6 pixels, so the number does not
    // vanish on a small picture.
    font.setPixelSize(std::max(6, static_cast<int>(radius * 1.15)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius), Qt::AlignCenter, number);
    painter.restore();
}

// Black or white, whichever reads on the colour.
QColor TextOn(const QColor& c) {
    // Weighs the channels by how bright the eye sees them. Yellow (255, 255, 0) comes to about 226
    // and gets black text; the blue (31, 119, 180) comes to about 100 and gets white.
    return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue() > 140 ? Qt::black : Qt::white;
}

// Whether a polyline passes through a rectangle.
bool Crosses(const QPolygonF& line, const QRectF& rect) {
    const QLineF edges[] = {{rect.topLeft(), rect.topRight()},
                            {rect.topRight(), rect.bottomRight()},
                            {rect.bottomRight(), rect.bottomLeft()},
                            {rect.bottomLeft(), rect.topLeft()}};
    // A line of fewer than two points has no segment and so crosses nothing.
    for (int i = 0; i + 1 < line.size(); ++i) {
        const QLineF segment(line[i], line[i + 1]);
        // A segment lying wholly inside the rectangle meets none of its edges, so its ends are
        // tested first. The edge test then catches a segment that passes through with both ends
        // outside.
        if (rect.contains(segment.p1()) || rect.contains(segment.p2())) return true;
        for (const QLineF& edge : edges)
            if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection) return true;
    }
    return false;
}

}  // namespace

// Draws the pie in the left part of the image and the legend from the middle to the right. The
// values, the angles, the numbers and the slices are parallel lists read with the same index, so a
// slice without a value is kept as zero rather than left out.
QImage PiePicture(const ReportPicture& picture, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    std::vector<double> values;
    double total = 0;
    for (const ReportSlice& s : picture.Slices) {
        bool ok = false;
        // The values arrive as displayed text. Ordinary and non-breaking spaces are taken out and
        // the decimal comma becomes a point, so "1 234,5" is read as 1234.5. A negative value or
        // an unreadable text counts as 0.
        QString text = Q(s.Value);
        text.remove(QChar(' ')).remove(QChar(0xA0)).replace(QChar(','), QChar('.'));
        const double v = std::max(0.0, text.toDouble(&ok));
        values.push_back(ok ? v : 0);
        total += ok ? v : 0;
    }
    const std::vector<std::string> numbers = PieSliceNumbers(picture);
    const int h = size.height(), w = size.width();
    // The pie is limited by both sides and centred in the left 48 % of the width. For 1000 by 600
    // pixels the limits are 444 and 380, so the diameter is 380, the left edge 50 and the top 110.
    const int diameter = std::min(h * 74 / 100, w * 38 / 100);
    const QRectF pie((w * 0.48 - diameter) / 2.0, (h - diameter) / 2.0, diameter, diameter);
    const double outline = std::max(1.0, diameter / 300.0);
    // A slice's own colour goes before the one assigned to it. The pie and the legend both ask
    // here, so they cannot disagree.
    const auto own = [&](std::size_t i) {
        return ColorOf(picture.Slices[i].OwnColor.empty() ? picture.Slices[i].Color : picture.Slices[i].OwnColor);
    };
    const int n = static_cast<int>(picture.Slices.size());
    // The legend's row height shrinks when the slices are many. At 600 pixels high a row takes at
    // most 45; with 20 slices it is 564 / 20 = 28.2, so that the whole legend fits.
    const double row = n > 0 ? std::min(h * 0.075, h * 0.94 / n) : 0;
    // Without a positive total the shares cannot be worked out: the pie is left out and the legend
    // is still drawn.
    if (total > 0) {
        // Counter-clockwise from the window's rotation, as the window's pie;
        // every slice outlined, so that a white one shows on white paper.
        painter.setPen(QPen(QColor(60, 60, 60), outline));
        // Qt counts angles from three o'clock, counter-clockwise, so 90 is the top of the pie; the
        // rotation is taken off from there.
        double start = 90 - picture.RotationAngle;
        std::vector<std::pair<double, double>> spans;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double span = values[i] / total * 360.0;
            painter.setBrush(own(i));
            // drawPie takes sixteenths of a degree: a quarter of the pie is 90 * 16 = 1440.
            painter.drawPie(pie, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16)));
            // Recorded for zero slices too, so that spans[i] stays the slice i.
            spans.emplace_back(start, span);
            start += span;
        }
        // Where the palette repeats a colour the slice carries its number:
        // inside a wide slice, beside a narrow one.
        const QPointF centre = pie.center();
        // The disc's radius follows the legend's row height, so the numbers shrink together with
        // the legend, down to 6 pixels.
        const double radius = diameter / 2.0, disc = std::max(6.0, row * 0.3);
        // Narrow slices get theirs on a ring beside the pie, spread apart
        // along it so that no two numbers touch, each led to its slice.
        const double ring = radius + disc * 1.9, apart = disc * 2.3 / ring * 180 / M_PI;
        std::vector<std::pair<double, std::size_t>> outside;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (numbers[i].empty() || values[i] <= 0) continue;
            const double mid = spans[i].first + spans[i].second / 2;
            // A number goes inside when the slice's arc, taken at 0.68 of the radius, is longer
            // than 2.6 disc radii. With a radius of 190 and a disc of 13.5 that is 35.1 / 129.2
            // radians, so slices wider than about 15.6 degrees qualify.
            const bool inside = spans[i].second * M_PI / 180 * radius * 0.68 > disc * 2.6;
            // The sine is negated because the image's y grows downwards while the angles run
            // counter-clockwise.
            const QPointF dir(std::cos(mid * M_PI / 180), -std::sin(mid * M_PI / 180));
            if (inside) NumberDisc(painter, centre + dir * radius * 0.68, disc, Q(numbers[i]));
            else outside.emplace_back(mid, i);
        }
        // Sorted by angle, because the spreading below compares a number with the one placed just
        // before it.
        std::sort(outside.begin(), outside.end());
        std::vector<double> angles;
        // A number keeps its slice's middle unless that is too near the previous one; then it is
        // pushed forward. With a distance of 8.25 degrees, middles at 10, 12 and 30 become 10,
        // 18.25 and 30.
        for (const auto& o : outside) angles.push_back(angles.empty() ? o.first : std::max(o.first, angles.back() + apart));
        for (std::size_t k = 0; k < outside.size(); ++k) {
            const double mid = outside[k].first * M_PI / 180, at = angles[k] * M_PI / 180;
            // The leader starts at the slice's true middle on the pie's edge and ends at the
            // shifted place on the ring, so a pushed number still points to its slice. The disc is
            // drawn after the line and covers its end.
            const QPointF from = centre + QPointF(std::cos(mid), -std::sin(mid)) * radius;
            const QPointF to = centre + QPointF(std::cos(at), -std::sin(at)) * ring;
            painter.setPen(QPen(QColor(60, 60, 60), outline));
            painter.drawLine(from, to);
            NumberDisc(painter, to, disc, Q(numbers[outside[k].second]));
        }
    }
    // The legend: an outlined swatch (with the slice's number where its
    // colour repeats) and the slice's label per slice.
    if (n > 0) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(std::max(6, static_cast<int>(row * 0.58)));
        const double left = w * 0.5;
        // The rows together are centred in the height.
        double y = (h - row * n) / 2;
        for (int i = 0; i < n; ++i, y += row) {
            const auto k = static_cast<std::size_t>(i);
            const ReportSlice& s = picture.Slices[k];
            const QRectF swatch(left, y + row * 0.1, row * 0.8, row * 0.8);
            painter.setBrush(own(k));
            painter.setPen(QPen(QColor(60, 60, 60), outline));
            painter.drawRect(swatch);
            painter.setFont(font);
            if (!numbers[k].empty()) {
                QFont bold = font;
                bold.setBold(true);
                bold.setPixelSize(std::max(6, static_cast<int>(row * 0.5)));
                painter.setFont(bold);
                painter.setPen(TextOn(own(k)));
                painter.drawText(swatch, Qt::AlignCenter, Q(numbers[k]));
                // Back to the ordinary font before the label: the label is shortened with the
                // painter's current font metrics, which have to be those it is drawn with.
                painter.setFont(font);
            }
            painter.setPen(Qt::black);
            painter.drawText(QRectF(left + row * 1.1, y, w - left - row * 1.1 - 4, row), Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(Q(PrintedSliceLabel(s.Label)), Qt::ElideRight,
                                                               static_cast<int>(w - left - row * 1.1 - 4)));
        }
    }
    return image;
}

// Plots revenue and costs against the batch. The steps depend on each other: ranges first, then
// round steps, then the width of the widest label, which fixes the plot's rectangle and with it
// the X and Y mappings. The lines are kept as pixel polylines so that the marks' labels can be
// placed clear of them. Without points the image stays white.
QImage BreakEvenPicture(const ReportPicture& picture, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const ReportChart chart = BreakEvenChart(picture);
    if (chart.Line.empty()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    // The distances, pens and fonts below are multiples of this hundredth of the height. It is a
    // whole number of at least 1, so a very low image does not end up with a font of size zero.
    const int unit = std::max(1, h / 100);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(unit * 3);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    // Starting from zero keeps the zero level inside the vertical range, even when the values all
    // lie on one side of it.
    double xMax = 0, yLow = 0, yHigh = 0;
    for (const ChartPoint& pt : chart.Line) {
        xMax = std::max(xMax, static_cast<double>(pt.Batch));
        for (Extended v : {pt.Revenue, pt.TotalCosts, pt.FixedCosts, pt.Profit}) {
            yLow = std::min(yLow, static_cast<double>(v));
            yHigh = std::max(yHigh, static_cast<double>(v));
        }
    }
    // These two guards keep the divisions in X and Y, and the logarithm in step, away from a zero
    // range.
    if (xMax <= 0) xMax = 1;
    if (yHigh <= yLow) yHigh = yLow + 1;
    // Round steps for the axes.
    auto step = [](double span) {
        // Takes a sixth of the range and rounds it up to 1, 2, 2.5, 5 or 10 times a power of ten.
        // For a range of 100,000 the sixth is 16,667, the power 10,000 and the step 20,000. The
        // return after the loop covers a rounding error in the logarithm.
        const double raw = span / 6;
        const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
        for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
            if (raw <= m * magnitude) return m * magnitude;
        return 10 * magnitude;
    };
    const double yStep = step(yHigh - yLow), xStep = step(xMax);
    // Both ends are moved outwards to whole steps, so that the grid ends on the frame. With a step
    // of 20,000 a range from -30,000 to 70,000 becomes -40,000 to 80,000.
    yLow = std::floor(yLow / yStep) * yStep;
    yHigh = std::ceil(yHigh / yStep) * yStep;
    auto label = [](double v) { return QLocale(QLocale::Russian).toString(v, 'f', 0); };
    int labelWidth = 0;
    // The half step added to the limit keeps the last grid value in the loop although repeated
    // adding may overshoot it slightly. The loops that draw the grid and the labels use the same
    // limit.
    for (double v = yLow; v <= yHigh + yStep / 2; v += yStep) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label(v)));
    // Under the legend; the title is the document's.
    const QRectF plot(labelWidth + unit * 8, unit * 9, w - labelWidth - unit * 12, h - unit * 21);
    auto X = [&](double x) { return plot.left() + x / xMax * plot.width(); };
    // The difference is taken from the bottom because y grows downwards in the image: yLow falls
    // on the bottom edge of the plot and yHigh on its top.
    auto Y = [&](double y) { return plot.bottom() - (y - yLow) / (yHigh - yLow) * plot.height(); };

    painter.setPen(QPen(QColor(225, 225, 225), unit / 4.0));
    for (double v = yLow; v <= yHigh + yStep / 2; v += yStep) painter.drawLine(QPointF(plot.left(), Y(v)), QPointF(plot.right(), Y(v)));
    for (double v = 0; v <= xMax + xStep / 2; v += xStep) painter.drawLine(QPointF(X(v), plot.top()), QPointF(X(v), plot.bottom()));
    painter.setPen(QPen(Qt::black, unit / 3.0));
    painter.drawRect(plot);
    // The zero line is drawn separately when the range goes below zero; otherwise the frame's
    // bottom edge is the zero line.
    if (yLow < 0) painter.drawLine(QPointF(plot.left(), Y(0)), QPointF(plot.right(), Y(0)));
    for (double v = yLow; v <= yHigh + yStep / 2; v += yStep)
        painter.drawText(QRectF(0, Y(v) - unit * 3, labelWidth + unit * 6, unit * 6), Qt::AlignRight | Qt::AlignVCenter, label(v));
    for (double v = 0; v <= xMax + xStep / 2; v += xStep)
        painter.drawText(QRectF(X(v) - unit * 15, plot.bottom() + unit, unit * 30, unit * 5), Qt::AlignHCenter | Qt::AlignTop, label(v));
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRectF(plot.left(), h - unit * 6, plot.width(), unit * 5), Qt::AlignHCenter, Q(chart.AxisBatch));
    painter.save();
    // The origin moves to the middle of the plot's left side and the axes turn by a quarter, so
    // the text's rectangle is as wide as the plot is high. The restore undoes both for what
    // follows.
    painter.translate(unit * 2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -unit * 1, plot.height(), unit * 5), Qt::AlignHCenter | Qt::AlignTop, Q(chart.AxisMoney));
    painter.restore();

    // The colours and names of the analysis window's chart.
    struct Line {
        const char* name;
        QColor color;
        // Tells the loop below which field of a chart point the line shows, so that one loop draws
        // the four lines.
        Extended ChartPoint::*value;
        Qt::PenStyle style;
    };
    const Line lines[] = {{"Выручка", QColor(0x1f, 0x77, 0xb4), &ChartPoint::Revenue, Qt::SolidLine},
                          {"Затраты", QColor(0xd6, 0x27, 0x28), &ChartPoint::TotalCosts, Qt::SolidLine},
                          {"Постоянные затраты", QColor(0x7f, 0x7f, 0x7f), &ChartPoint::FixedCosts, Qt::DashLine},
                          {"Прибыль", QColor(0x2c, 0xa0, 0x2c), &ChartPoint::Profit, Qt::SolidLine}};
    // One unit of slack around the plot keeps a line running along the frame from losing half its
    // thickness.
    painter.setClipRect(plot.adjusted(-unit, -unit, unit, unit));
    std::vector<QPolygonF> drawn;
    for (const Line& line : lines) {
        QPen pen(line.color, unit * 0.6);
        pen.setStyle(line.style);
        painter.setPen(pen);
        QPolygonF poly;
        for (const ChartPoint& pt : chart.Line) poly << QPointF(X(static_cast<double>(pt.Batch)), Y(static_cast<double>(pt.*line.value)));
        painter.drawPolyline(poly);
        drawn.push_back(poly);
    }
    // The zero line counts as an obstacle for the labels as the curves do.
    if (yLow < 0) drawn.push_back(QPolygonF({QPointF(plot.left(), Y(0)), QPointF(plot.right(), Y(0))}));
    painter.setClipping(false);
    // The marks, then their labels where they cross no line and no other
    // label: tried around the mark, nearest first. A label that finds no
    // such place is set on a white box over the lines.
    std::vector<QPointF> dots;
    // The marks are drawn and collected in a loop of their own, because a label has to keep away
    // from the marks that come after it as well. Of exactly two marks the first is dark red;
    // otherwise they are dark green.
    for (std::size_t i = 0; i < chart.Marks.size(); ++i) {
        const QPointF at(X(chart.Marks[i].X), Y(chart.Marks[i].Y));
        dots.push_back(at);
        painter.setPen(QPen(Qt::white, unit * 0.4));
        painter.setBrush(i == 0 && chart.Marks.size() == 2 ? QColor(0xd6, 0x27, 0x28).darker(130) : QColor(0x2c, 0xa0, 0x2c).darker(130));
        painter.drawEllipse(at, unit * 1.6, unit * 1.6);
    }
    const QFontMetricsF boldMetrics(bold);
    std::vector<QRectF> taken;
    for (std::size_t i = 0; i < chart.Marks.size(); ++i) {
        const QPointF at = dots[i];
        const QString text = Q(chart.Marks[i].Label);
        const double tw = boldMetrics.horizontalAdvance(text) + unit, th = boldMetrics.height();
        // Accepts a place inside the plot whose box, widened by half a unit, touches no line and
        // no label set before. The dots are tested with a further 1.6 units, the radius they are
        // drawn with, so the label does not cover a mark's rim.
        auto clear = [&](const QRectF& r) {
            if (!plot.contains(r)) return false;
            const QRectF room = r.adjusted(-unit * 0.5, -unit * 0.5, unit * 0.5, unit * 0.5);
            for (const QPolygonF& poly : drawn)
                if (Crosses(poly, room)) return false;
            for (const QRectF& other : taken)
                if (other.intersects(room)) return false;
            for (const QPointF& dot : dots)
                if (room.adjusted(-unit * 1.6, -unit * 1.6, unit * 1.6, unit * 1.6).contains(dot)) return false;
            return true;
        };
        QRectF chosen, fallback;
        // The distances from the mark in units, and eight directions at each. At 2.0 the margins
        // of 0.5 and 1.6 units still reach the label's own mark, so that ring can give the
        // fallback, while a clear place is found from 3.5 on.
        for (double d : {2.0, 3.5, 5.5, 8.0, 12.0, 17.0, 24.0}) {
            const double o = d * unit;
            const QPointF offsets[] = {{o, -o - th},      {o, o},           {-o - tw, -o - th}, {-o - tw, o},
                                       {-tw / 2, -o - th}, {-tw / 2, o},     {o, -th / 2},       {-o - tw, -th / 2}};
            for (const QPointF& off : offsets) {
                const QRectF r(at + off, QSizeF(tw, th));
                // The fallback is the first place that lies inside the plot, whatever it covers;
                // the search for a clear one goes on.
                if (fallback.isNull() && plot.contains(r)) fallback = r;
                if (chosen.isNull() && clear(r)) chosen = r;
            }
            if (!chosen.isNull()) break;
        }
        const bool boxed = chosen.isNull();
        // Without even a fallback, as with a label wider than the plot, the label goes to the
        // plot's top left corner.
        if (boxed) chosen = fallback.isNull() ? QRectF(plot.topLeft() + QPointF(unit, unit), QSizeF(tw, th)) : fallback;
        if (boxed) {
            painter.setPen(QPen(QColor(120, 120, 120), unit * 0.2));
            painter.setBrush(Qt::white);
            painter.drawRect(chosen);
        }
        // Recorded for boxed labels too, so that the next labels keep clear of them.
        taken.push_back(chosen);
        painter.setPen(QColor(0x20, 0x20, 0x20));
        painter.drawText(chosen, Qt::AlignCenter, text);
    }
    // The legend above the plot.
    painter.setFont(font);
    double x = plot.left();
    for (const Line& line : lines) {
        QPen pen(line.color, unit * 0.6);
        pen.setStyle(line.style);
        painter.setPen(pen);
        painter.drawLine(QPointF(x, unit * 4), QPointF(x + unit * 6, unit * 4));
        painter.setPen(Qt::black);
        const QString name = QString::fromUtf8(line.name);
        painter.drawText(QPointF(x + unit * 7.5, unit * 5), name);
        x += unit * 10 + metrics.horizontalAdvance(name);
    }
    return image;
}

// Draws a pair of bars per factor on one scale that is symmetric about zero. The widest factor
// name and the widest value text are measured first, because they decide how much width is left
// for the bars. Without bars the image stays white.
QImage TornadoPicture(const ReportPicture& picture, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const ReportTornado chart = TornadoChart(picture);
    if (chart.Bars.empty()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    // Here the measure is a part of the width: at 1920 pixels a unit is 12 and the text 36 pixels
    // high.
    const double unit = w / 160.0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(static_cast<int>(unit * 3));
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(font), boldMetrics(bold);
    const QColor minusColor(0xff, 0x7f, 0x0e), plusColor(0x1f, 0x77, 0xb4);


    double labelWidth = 0, valueWidth = 0, extent = 0;
    for (const ReportTornadoBar& b : chart.Bars) {
        labelWidth = std::max(labelWidth, boldMetrics.horizontalAdvance(Q(b.Factor)));
        valueWidth = std::max({valueWidth, metrics.horizontalAdvance(Q(b.MinusText)), metrics.horizontalAdvance(Q(b.PlusText))});
        // A side that is missing does not take part in the scale, so a leftover number in it
        // cannot shrink the bars that are shown.
        if (b.HasMinus) extent = std::max(extent, std::fabs(b.Minus));
        if (b.HasPlus) extent = std::max(extent, std::fabs(b.Plus));
    }
    // With effects of zero the division in X still needs a positive extent; the bars then have no
    // length.
    if (extent <= 0) extent = 1;
    // A column for the names and one for the values are set aside on the left, and one for the
    // values on the right, so the text beside the longest bar still fits.
    const double left = labelWidth + unit * 3 + valueWidth + unit, right = w - valueWidth - unit * 2;
    const double top = unit * 8, bottom = h - unit * 9;
    const double centre = (left + right) / 2, half = (right - left) / 2;
    // Zero is in the middle; -extent falls on the left end and +extent on the right. Both sides
    // share one scale, so the lengths can be compared.
    auto X = [&](double v) { return centre + v / extent * half; };

    // The legend under the title.
    painter.setFont(font);
    double lx = left;
    for (int k = 0; k < 2; ++k) {
        painter.setPen(QPen(QColor(60, 60, 60), unit * 0.15));
        painter.setBrush(k == 0 ? minusColor : plusColor);
        painter.drawRect(QRectF(lx, unit * 2, unit * 5, unit * 2.5));
        painter.setPen(Qt::black);
        const QString name = QString::fromUtf8(k == 0 ? "фактор −10 %" : "фактор +10 %");
        painter.drawText(QPointF(lx + unit * 6.5, unit * 4.2), name);
        lx += unit * 10 + metrics.horizontalAdvance(name);
    }

    // The plot's height is shared equally among the factors. Within a band the two bars take 0.34
    // each and start at 0.14, so they end at 0.82 and leave a gap before the next factor.
    const double band = (bottom - top) / static_cast<double>(chart.Bars.size());
    for (std::size_t i = 0; i < chart.Bars.size(); ++i) {
        const ReportTornadoBar& b = chart.Bars[i];
        const double y = top + band * static_cast<double>(i);
        painter.setFont(bold);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y, labelWidth + unit, band), Qt::AlignRight | Qt::AlignVCenter, Q(b.Factor));
        painter.setFont(font);
        const double barHeight = band * 0.34;
        for (int k = 0; k < 2; ++k) {
            const bool has = k == 0 ? b.HasMinus : b.HasPlus;
            if (!has) continue;
            const double v = k == 0 ? b.Minus : b.Plus;
            const double by = y + band * 0.14 + k * barHeight;
            // The ends are put in order because a negative effect lies to the left of zero, which
            // would otherwise give a rectangle of negative width.
            const QRectF bar(QPointF(std::min(X(0), X(v)), by), QPointF(std::max(X(0), X(v)), by + barHeight));
            painter.setPen(QPen(QColor(60, 60, 60), unit * 0.12));
            painter.setBrush(k == 0 ? minusColor : plusColor);
            painter.drawRect(bar);
            painter.setPen(Qt::black);
            const QString text = Q(k == 0 ? b.MinusText : b.PlusText);
            // The text goes to the outer end of the bar, by the sign of the effect and not by the
            // direction of the factor's change: a factor's decrease can as well give a bar to the
            // right.
            if (v >= 0)
                painter.drawText(QRectF(bar.right() + unit, by - unit, valueWidth + unit, barHeight + 2 * unit),
                                 Qt::AlignLeft | Qt::AlignVCenter, text);
            else
                painter.drawText(QRectF(bar.left() - unit - valueWidth - unit, by - unit, valueWidth + unit, barHeight + 2 * unit),
                                 Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }
    // Drawn after the bars so that the zero line stays visible over their edges.
    painter.setPen(QPen(Qt::black, unit * 0.3));
    painter.drawLine(QPointF(X(0), top - unit), QPointF(X(0), bottom));
    painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
    const auto tick = [](double v) { return QLocale(QLocale::Russian).toString(v, 'f', 0); };
    for (double v : {-extent, 0.0, extent}) {
        painter.drawLine(QPointF(X(v), bottom), QPointF(X(v), bottom + unit));
        painter.drawText(QRectF(X(v) - unit * 15, bottom + unit, unit * 30, unit * 4), Qt::AlignHCenter | Qt::AlignTop,
                         tick(std::round(v)));
    }
    painter.setFont(bold);
    painter.drawText(QRectF(left, h - unit * 4.5, right - left, unit * 4.5), Qt::AlignHCenter | Qt::AlignVCenter, Q(chart.Axis));
    return image;
}

// The plan's chart: the cash flow of each year as a bar, the cumulative and
// the discounted cumulative as lines through the years' ends, the paybacks
// as dashed verticals. Everything outlined, for white paper.
QImage PlanChartPicture(const ReportPicture& picture, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const ReportPlanChart chart = PlanChart(picture);
    if (chart.Years.empty()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    const double unit = w / 160.0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(static_cast<int>(unit * 3));
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(font);
    const QFontMetricsF metrics(font), boldMetrics(bold);
    const QColor barColor(0x9e, 0xc5, 0xe8), cumulativeColor(0xd6, 0x27, 0x28), discountedColor(0x2c, 0xa0, 0x2c);
    const QColor outline(40, 40, 40);

    // Zero stays in the range, because the bars start from it and the payback marks sit on it.
    double yLow = 0, yHigh = 0;
    for (const ReportPlanYear& y : chart.Years)
        for (double v : {y.Flow, y.Cumulative, y.DiscountedCumulative}) {
            yLow = std::min(yLow, v);
            yHigh = std::max(yHigh, v);
        }
    if (yHigh <= yLow) yHigh = yLow + 1;
    // The same round steps as on the break-even chart. For a range from -120,000 to 240,000 the
    // sixth is 60,000, which rounds up to a step of 100,000, and the axis runs from -200,000 to
    // 300,000.
    const double raw = (yHigh - yLow) / 6;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double yStep = 10 * magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * magnitude) {
            yStep = m * magnitude;
            break;
        }
    yLow = std::floor(yLow / yStep) * yStep;
    yHigh = std::ceil(yHigh / yStep) * yStep;
    auto label = [](double v) { return QLocale(QLocale::Russian).toString(v, 'f', 0); };
    double labelWidth = 0;
    for (double v = yLow; v <= yHigh + yStep / 2; v += yStep) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label(v)));
    // The legend's items, in rows as wide as the picture: a swatch, a line or
    // a payback's dashed line, each with its name.
    struct Item {
        int kind;  // 0 a bar, 1 a line, 2 a payback
        QColor color;
        Qt::PenStyle style;
        QString text;
        // Filled in when the rows are arranged and read when the legend is drawn at the end; in
        // between it decides where the plot begins.
        QPointF at;
    };
    std::vector<Item> legend{{0, barColor, Qt::SolidLine, QString::fromUtf8("Денежный поток за год"), {}},
                             {1, cumulativeColor, Qt::SolidLine, QString::fromUtf8("Накопленный поток"), {}},
                             {1, discountedColor, Qt::DashLine, QString::fromUtf8("Накопленный дисконтированный поток"), {}}};
    if (chart.HasPayback) legend.push_back({2, cumulativeColor.darker(120), Qt::DashLine, Q(chart.PaybackLabel), {}});
    if (chart.HasDiscountedPayback)
        legend.push_back({2, discountedColor.darker(120), Qt::DashLine, Q(chart.DiscountedPaybackLabel), {}});
    // The legend begins at the plot's left edge.
    const double legendLeft = labelWidth + unit * 8;
    double lx = legendLeft, ly = unit * 4;
    for (Item& item : legend) {
        // The paybacks' names are set in bold, so they are measured in bold as well; otherwise the
        // next item could overlap them.
        const double width = unit * 10 + (item.kind == 2 ? boldMetrics : metrics).horizontalAdvance(item.text);
        // An item goes to a new row when it does not fit, unless it is the first of its row: a
        // name wider than the picture is left where it is instead of leaving an empty row behind
        // it.
        if (lx > legendLeft && lx + width > w - unit * 2) {
            lx = legendLeft;
            ly += unit * 5;
        }
        item.at = QPointF(lx, ly);
        lx += width;
    }
    // Under the legend; the title is the document's.
    const double top = ly + unit * 6;
    // The plot's top follows the legend: one row puts it at 10 units, two rows at 15. The height
    // shrinks by the same amount, so the space for the years' labels at the bottom stays the same.
    const QRectF plot(legendLeft, top, w - labelWidth - unit * 11, h - top - unit * 10);
    const double count = static_cast<double>(chart.Years.size());
    const double slot = plot.width() / count;
    // Year number i falls on the middle of its slot, so a bar, its label and its points on the
    // lines share one x. The paybacks use the same scale: 2.5 lands halfway between the points
    // number 2 and 3.
    auto X = [&](double x) { return plot.left() + (x + 0.5) * slot; };  // x: years from the start
    auto Y = [&](double y) { return plot.bottom() - (y - yLow) / (yHigh - yLow) * plot.height(); };

    painter.setPen(QPen(QColor(225, 225, 225), unit * 0.15));
    for (double v = yLow; v <= yHigh + yStep / 2; v += yStep) painter.drawLine(QPointF(plot.left(), Y(v)), QPointF(plot.right(), Y(v)));
    painter.setPen(QPen(Qt::black, unit * 0.2));
    for (double v = yLow; v <= yHigh + yStep / 2; v += yStep)
        painter.drawText(QRectF(0, Y(v) - unit * 3, labelWidth + unit * 6, unit * 6), Qt::AlignRight | Qt::AlignVCenter, label(v));
    // The bars.
    for (std::size_t i = 0; i < chart.Years.size(); ++i) {
        const double x = X(static_cast<double>(i));
        const double v = chart.Years[i].Flow;
        const QRectF bar(QPointF(x - slot * 0.3, std::min(Y(0), Y(v))), QPointF(x + slot * 0.3, std::max(Y(0), Y(v))));
        painter.setPen(QPen(outline, unit * 0.2));
        painter.setBrush(barColor);
        painter.drawRect(bar);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x - slot / 2, plot.bottom() + unit, slot, unit * 5), Qt::AlignHCenter | Qt::AlignTop,
                         Q(chart.Years[i].Label));
    }
    // Without an empty brush the frame would be filled with the bars' colour and hide them.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, unit * 0.3));
    painter.drawRect(plot);
    painter.drawLine(QPointF(plot.left(), Y(0)), QPointF(plot.right(), Y(0)));
    // The lines, each drawn over a white edge so that it reads over the bars.
    struct Line {
        const char* name;
        QColor color;
        double ReportPlanYear::*value;
        Qt::PenStyle style;
    };
    const Line lines[] = {{"Накопленный поток", cumulativeColor, &ReportPlanYear::Cumulative, Qt::SolidLine},
                          {"Накопленный дисконтированный поток", discountedColor, &ReportPlanYear::DiscountedCumulative,
                           Qt::DashLine}};
    for (const Line& line : lines) {
        QPolygonF poly;
        for (std::size_t i = 0; i < chart.Years.size(); ++i) poly << QPointF(X(static_cast<double>(i)), Y(chart.Years[i].*line.value));
        // The white line is 1.1 units wide and the coloured one 0.55, which leaves about 0.28
        // units of white on both sides.
        painter.setPen(QPen(Qt::white, unit * 1.1));
        painter.drawPolyline(poly);
        QPen pen(line.color, unit * 0.55);
        pen.setStyle(line.style);
        painter.setPen(pen);
        painter.drawPolyline(poly);
        painter.setPen(QPen(outline, unit * 0.2));
        painter.setBrush(line.color);
        for (const QPointF& at : poly) painter.drawEllipse(at, unit * 0.9, unit * 0.9);
        painter.setBrush(Qt::NoBrush);
    }
    // The paybacks: a dashed vertical at the moment, its label above the plot.
    struct Mark {
        bool has;
        double at;
        QColor color;
    };
    const Mark marks[] = {{chart.HasPayback, chart.Payback, cumulativeColor},
                          {chart.HasDiscountedPayback, chart.DiscountedPayback, discountedColor}};
    for (const Mark& m : marks) {
        if (!m.has) continue;
        // A payback may be a fraction of a year; the mapping takes it as it is. The diamond marks
        // the same moment on the zero line.
        const double x = X(m.at);
        QPen pen(m.color.darker(120), unit * 0.35);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(QPen(outline, unit * 0.2));
        painter.setBrush(m.color);
        QPolygonF diamond;
        diamond << QPointF(x, Y(0) - unit * 1.5) << QPointF(x + unit * 1.5, Y(0)) << QPointF(x, Y(0) + unit * 1.5)
                << QPointF(x - unit * 1.5, Y(0));
        painter.drawPolygon(diamond);
        painter.setBrush(Qt::NoBrush);
    }
    // The legend above.
    for (const Item& item : legend) {
        const QPointF at = item.at;
        if (item.kind == 0) {
            painter.setPen(QPen(outline, unit * 0.2));
            painter.setBrush(item.color);
            painter.drawRect(QRectF(at.x(), at.y() - unit * 1.2, unit * 5, unit * 2.5));
            painter.setBrush(Qt::NoBrush);
        } else {
            QPen pen(item.color, unit * (item.kind == 1 ? 0.55 : 0.35));
            pen.setStyle(item.style);
            painter.setPen(pen);
            painter.drawLine(at, at + QPointF(unit * 5, 0));
        }
        // The fonts have to match those the items were measured with when the rows were arranged.
        painter.setFont(item.kind == 2 ? bold : font);
        painter.setPen(Qt::black);
        painter.drawText(at + QPointF(unit * 6.5, unit * 1), item.text);
    }
    painter.setFont(bold);
    painter.save();
    painter.translate(unit * 2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -unit * 1, plot.height(), unit * 5), Qt::AlignHCenter | Qt::AlignTop, Q(chart.Axis));
    painter.restore();
    return image;
}

// The histogram of the runs: a bar per interval, the three quantiles as
// vertical lines named above the plot, the axis in money with its name.
QImage RiskHistogramPicture(const ReportPicture& picture, QSize size) {
    // The picture depends on the list of edges being one longer than the list of counts: bar k
    // stands between edge k and edge k + 1. An empty histogram leaves the image white, before the
    // edges are read.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const RiskHistogram histogram = HistogramOf(picture.Risk);
    if (histogram.Empty()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    const double unit = w / 160.0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(static_cast<int>(unit * 3));
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QColor barColor(0x9e, 0xc5, 0xe8), outline(40, 40, 40);
    const QColor marks[3] = {QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e)};

    int highest = 0;
    for (int c : histogram.Counts) highest = std::max(highest, c);
    // Round steps for the runs' axis.
    const double raw = std::max(1.0, highest / 5.0);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double yStep = 10 * magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * magnitude) {
            yStep = std::max(1.0, m * magnitude);
            break;
        }
    const double yHigh = std::ceil(highest / yStep) * yStep;
    const QLocale locale(QLocale::Russian);
    auto label = [&locale](double v) { return locale.toString(v, 'f', 0); };
    double labelWidth = metrics.horizontalAdvance(label(yHigh));
    const double xLow = static_cast<double>(histogram.Edges.front()), xHigh = static_cast<double>(histogram.Edges.back());
    const double top = unit * 10;
    const QRectF plot(labelWidth + unit * 8, top, w - labelWidth - unit * 12, h - top - unit * 14);
    // The horizontal scale runs exactly from the first edge to the last, without rounding, so the
    // bars fill the plot's whole width.
    auto X = [&](double x) { return plot.left() + (x - xLow) / (xHigh - xLow) * plot.width(); };
    auto Y = [&](double y) { return plot.bottom() - y / yHigh * plot.height(); };

    painter.setPen(QPen(QColor(225, 225, 225), unit * 0.15));
    for (double v = 0; v <= yHigh + yStep / 2; v += yStep) painter.drawLine(QPointF(plot.left(), Y(v)), QPointF(plot.right(), Y(v)));
    painter.setPen(QPen(Qt::black, unit * 0.2));
    for (double v = 0; v <= yHigh + yStep / 2; v += yStep)
        painter.drawText(QRectF(0, Y(v) - unit * 3, labelWidth + unit * 6, unit * 6), Qt::AlignRight | Qt::AlignVCenter, label(v));
    painter.setPen(QPen(outline, unit * 0.15));
    painter.setBrush(barColor);
    for (std::size_t k = 0; k < histogram.Counts.size(); ++k) {
        // An empty interval is skipped, as a rectangle without height would still leave its
        // outline on the axis.
        if (histogram.Counts[k] == 0) continue;
        painter.drawRect(QRectF(QPointF(X(static_cast<double>(histogram.Edges[k])), Y(histogram.Counts[k])),
                                QPointF(X(static_cast<double>(histogram.Edges[k + 1])), Y(0))));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, unit * 0.3));
    painter.drawRect(plot);
    // The money axis: its ends and three steps between.
    painter.setPen(Qt::black);
    for (int i = 0; i <= 4; ++i) {
        // Five values at equal distances. Between 0 and 400,000 they are 0, 100,000, 200,000,
        // 300,000 and 400,000.
        const double v = xLow + (xHigh - xLow) * i / 4;
        const QString text = label(v);
        const double width = metrics.horizontalAdvance(text) + unit * 2;
        // The ends inside the picture: the first from the plot's left, the last up to its right.
        const double left = i == 0 ? X(v) - unit : i == 4 ? X(v) - width + unit : X(v) - width / 2;
        painter.drawText(QRectF(left, plot.bottom() + unit, width, unit * 5),
                         (i == 0 ? Qt::AlignLeft : i == 4 ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignTop, text);
    }
    painter.setFont(bold);
    painter.drawText(QRectF(plot.left(), h - unit * 6.5, plot.width(), unit * 5), Qt::AlignHCenter | Qt::AlignVCenter,
                     Q(histogram.Axis));
    // The quantiles: a line each, their names and values in a row above.
    const Extended values[3] = {histogram.P10, histogram.P50, histogram.P90};
    const char* const names[3] = {"P10", "P50", "P90"};
    double lx = plot.left();
    for (int i = 0; i < 3; ++i) {
        // The quantiles go through the same mapping as the edges, so a line stands at its exact
        // value inside a bar and not at the bar's middle. A wider white line under it separates it
        // from the bars.
        const double x = X(static_cast<double>(values[i]));
        QPen pen(marks[i], unit * 0.6);
        painter.setPen(QPen(Qt::white, unit * 1.2));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(pen);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString text = QString::fromUtf8(names[i]) + QStringLiteral(": ") + label(static_cast<double>(values[i]));
        // Still in the quantile's pen, so the sample in the row above has the colour of its line.
        painter.drawLine(QPointF(lx, unit * 4), QPointF(lx + unit * 5, unit * 4));
        painter.setPen(Qt::black);
        painter.setFont(font);
        painter.drawText(QPointF(lx + unit * 6.5, unit * 5), text);
        lx += unit * 14 + metrics.horizontalAdvance(text);
    }
    return image;
}

// At 96 pixels an inch: 11 pixels are 8.25 pt, the least any table is set in.
struct ReportLayout::Fonts {
    // The caches in Shapes are keyed by the addresses of these fonts. The layout therefore has to
    // pass these very objects, not copies of them, and a font must not be changed once something
    // was measured with it.
    QFont title = Font(22, true), heading = Font(17, true), subheading = Font(13, true), body = Font(11),
          bold = Font(11, true), meaning = Font(11), footer = Font(10);
    Fonts() { meaning.setItalic(true); }
    const QFont& Cell(const ReportBlock&, bool boldCell) const { return boldCell ? bold : body; }
};

// Does the whole layout: when it returns, the pages are ready for Paint, unless the progress
// function stopped it, which Complete() tells. The measuring device has to exist before the
// shapes, which keep a pointer to it.
ReportLayout::ReportLayout(const ReportPicture& picture, const ReportDocumentInfo& info, const Progress& progress)
    : doc_(BuildReportDocument(picture, info)),
      dpi_(std::make_unique<QImage>(1, 1, QImage::Format_RGB32)),
      fonts_(std::make_unique<Fonts>()),
      shapes_(std::make_unique<Shapes>(dpi_.get())) {
    // Measured at a fixed 96 dpi whatever the screen: the same pages on every
    // machine, scaled to the device's resolution when painted.
    dpi_->setDotsPerMeterX(static_cast<int>(std::lround(kTextDpi / 0.0254)));
    // 96 / 0.0254 is 3779.5, rounded to 3780, as an image takes whole dots per metre.
    dpi_->setDotsPerMeterY(static_cast<int>(std::lround(kTextDpi / 0.0254)));
    // The printable area comes in points, 72 to the inch, and is turned into layout units: 72
    // points are 96 units.
    const QRectF points = ReportPageLayout().paintRect(QPageLayout::Point);
    width_ = points.width() * kTextDpi / 72;
    height_ = points.height() * kTextDpi / 72;
    // The pictures at three times the size they take, for the printer.
    const int w = static_cast<int>(kPictureWidth * 3);
    for (const ReportBlock& b : doc_.Blocks) {
        if (b.Type != ReportBlock::Picture) continue;
        // A picture block's height is given in thousandths of its width: with 500 the image is
        // 1920 by 960. Layout and PaintPiece use the same ratio, so the image is not distorted.
        const QSize size(w, w * b.Height / 1000);
        // The block's text names the picture. A name not listed here gets no entry, and PaintPiece
        // then leaves the picture's space empty.
        if (b.Text == kPiePicture) pictures_[b.Text] = PiePicture(picture, size);
        else if (b.Text == kBreakEvenPicture) pictures_[b.Text] = BreakEvenPicture(picture, size);
        else if (b.Text == kTornadoPicture) pictures_[b.Text] = TornadoPicture(picture, size);
        else if (b.Text == kPlanPicture) pictures_[b.Text] = PlanChartPicture(picture, size);
        else if (b.Text == kRiskPicture) pictures_[b.Text] = RiskHistogramPicture(picture, size);
    }
    Layout(progress);
}

ReportLayout::~ReportLayout() = default;

// Texts laid out once. A text in the same font, width and alignment as
// before (a category, a table's header on every page) keeps its glyphs; a
// figure is put together from the glyphs of its characters, as long as the
// font sets no pair of them apart otherwise than by their own widths.
class ReportLayout::Shapes {
public:
    struct Shape {
        // The horizontal alignment is already in the glyphs' positions; the vertical one is left
        // to DrawText.
        QList<QGlyphRun> runs;  // from the text's top left corner
        double width = 0, height = 0;
    };
    explicit Shapes(QPaintDevice* device) : device_(device) {}

    // Laid out in lines of the width, as the text breaks there.
    const Shape& Text(const QFont& font, double width, Qt::Alignment align, const QString& text) {
        // The key holds the font's address, the width and the alignment. The reference returned
        // points into this table, which a later call may clear or rearrange, so it has to be used
        // before the next text is asked for.
        auto& kept = texts_[{&font, width, static_cast<int>(align)}];
        const auto found = kept.constFind(text);
        if (found != kept.constEnd()) return *found;
        // Enough for a table's texts over many pages, without keeping a
        // long table's every text.
        if (kept.size() >= 4096) kept.clear();
        return *kept.insert(text, Lay(font, width, align, text));
    }

    // The height of a text in lines of the width, measured once.
    template <class Measure>
    double Height(const QFont& font, double width, const QString& text, Measure measure) {
        // The alignment's place in the key is zero, since aligning a text does not change its
        // height. The measuring function runs when the text is not in the table yet.
        auto& kept = heights_[{&font, width, 0}];
        const auto found = kept.constFind(text);
        if (found != kept.constEnd()) return *found;
        if (kept.size() >= 4096) kept.clear();
        return *kept.insert(text, measure());
    }
    // The height of one line of the font.
    double LineHeight(const QFont& font) {
        auto found = lineHeights_.find(&font);
        if (found == lineHeights_.end()) found = lineHeights_.emplace(&font, QFontMetricsF(font, device_).height()).first;
        return found->second;
    }

    // A figure on one line from the left; null when it has a character
    // (or a pair) that is not simply put beside the one before.
    const QGlyphRun* Figure(const QFont& font, const QString& text) {
        // Builds the run from the font's glyph table without laying the text out. The result is a
        // member that the next call overwrites, and FigureWidth belongs to the last successful
        // call, so draw it before asking for another. A letter or a currency sign is not in the
        // table and gives null; DrawFigure then draws the text the ordinary way.
        Glyphs& glyphs = FigureGlyphs(font);
        if (!glyphs.apart) return nullptr;
        QList<quint32> indexes;
        QList<QPointF> positions;
        indexes.reserve(text.size());
        positions.reserve(text.size());
        double x = 0;
        for (const QChar c : text) {
            const auto it = glyphs.of.constFind(c);
            if (it == glyphs.of.constEnd()) return nullptr;
            indexes.push_back(it->index);
            positions.push_back(QPointF(x, glyphs.baseline));
            // A character starts where the advances of those before it end; after the loop x is
            // the figure's whole width, which DrawFigure needs to align it to the right.
            x += it->advance;
        }
        figure_.setGlyphIndexes(indexes);
        figure_.setPositions(positions);
        figure_.setRawFont(glyphs.font);
        figureWidth_ = x;
        return &figure_;
    }
    double FigureWidth() const { return figureWidth_; }

    // While gathering, the glyphs drawn are kept, by font, and go to the
    // painter together at DrawGathered: a table's row becomes one or two
    // texts of the PDF rather than one per cell.
    void Gather(bool on) { gathering_ = on; }
    void Draw(QPainter& painter, const QPointF& at, const QGlyphRun& run) {
        // A run with flags, such as an underline, is drawn at once, because the gathered run is
        // put together without flags and would lose them.
        if (!gathering_ || run.flags() != QGlyphRun::GlyphRunFlags()) {
            painter.drawGlyphRun(at, run);
            return;
        }
        const QRawFont font = run.rawFont();
        auto same = std::find_if(gathered_.begin(), gathered_.end(), [&](const Gathered& g) { return g.font == font; });
        if (same == gathered_.end()) same = gathered_.insert(gathered_.end(), Gathered{font, {}, {}});
        same->indexes += run.glyphIndexes();
        // The positions are made absolute here, since runs from different cells end up in one run
        // that is drawn from the origin.
        for (const QPointF& position : run.positions()) same->positions.push_back(position + at);
    }
    // The gathered glyphs take the painter's pen of this moment, not that of the Draw calls, so
    // they have to share one colour. The lists are emptied for the next row, while the entries
    // with their fonts stay for reuse.
    void DrawGathered(QPainter& painter) {
        for (Gathered& g : gathered_) {
            if (g.indexes.isEmpty()) continue;
            QGlyphRun run;
            run.setRawFont(g.font);
            run.setGlyphIndexes(g.indexes);
            run.setPositions(g.positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
            g.indexes.clear();
            g.positions.clear();
        }
    }

private:
    struct Gathered {
        QRawFont font;
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    std::vector<Gathered> gathered_;
    bool gathering_ = false;

    Shape Lay(const QFont& font, double width, Qt::Alignment align, const QString& text) const {
        QString s = text;
        // QTextLayout does not break a line at "\n"; it does at the Unicode line separator.
        s.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(s, font, device_);
        layout.setTextOption(Wrapping(align));
        layout.beginLayout();
        double y = 0;
        // createLine gives an invalid line when the text is used up. The lines are stacked by
        // their own heights, and the sum becomes the shape's height.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        Shape shape;
        shape.runs = layout.glyphRuns();
        // A single line reports the width its text really takes, which FigureGlyphs uses as a
        // character's advance; several lines report the full width.
        shape.width = layout.lineCount() == 1 ? layout.lineAt(0).naturalTextWidth() : width;
        shape.height = y;
        return shape;
    }

    struct Glyph {
        quint32 index = 0;
        double advance = 0;
    };
    struct Glyphs {
        bool apart = false;  // every pair is its two characters side by side
        QRawFont font;
        double baseline = 0;
        QHash<QChar, Glyph> of;
    };
    // The characters of figures: one glyph each, of one font, and no pair
    // of them kerned or joined.
    Glyphs& FigureGlyphs(const QFont& font) {
        // Built once per font address, including the outcome: when a check fails, the entry stays
        // with apart false and later figures in that font go the ordinary way without repeating
        // the test.
        auto found = figureGlyphs_.find(&font);
        if (found != figureGlyphs_.end()) return found->second;
        Glyphs& g = figureGlyphs_[&font];
        // Eighteen characters: ten digits, comma, point, hyphen, plus, percent, space, the
        // non-breaking space and the minus sign U+2212. The pair test below grows with the square
        // of their number.
        const QString chars = QStringLiteral("0123456789,.-+% ") + QChar(0xA0) + QChar(0x2212);
        g.apart = true;
        for (const QChar c : chars) {
            // The width of a million units makes sure that the character is laid out on one line.
            const Shape one = Lay(font, 1e6, Qt::AlignLeft, QString(c));
            if (one.runs.size() != 1 || one.runs[0].glyphIndexes().size() != 1 || one.runs[0].positions()[0].x() != 0 ||
                (!g.of.isEmpty() && !(one.runs[0].rawFont() == g.font))) {
                g.apart = false;
                return g;
            }
            if (g.of.isEmpty()) {
                g.font = one.runs[0].rawFont();
                g.baseline = one.runs[0].positions()[0].y();
            } else if (one.runs[0].positions()[0].y() != g.baseline) {
                g.apart = false;
                return g;
            }
            g.of.insert(c, {one.runs[0].glyphIndexes()[0], one.width});
        }
        for (const QChar a : chars)
            for (const QChar b : chars) {
                // Lays out the 18 * 18 = 324 pairs and compares them exactly with the two glyphs
                // put side by side. Kerning, a ligature or a font switched in the middle shows up
                // as another glyph, position or width, and the font is then not used for the
                // shortcut.
                const Shape two = Lay(font, 1e6, Qt::AlignLeft, QString(a) + b);
                const Glyph& ga = g.of[a];
                const Glyph& gb = g.of[b];
                if (two.runs.size() != 1 || two.runs[0].glyphIndexes() != QList<quint32>{ga.index, gb.index} ||
                    two.runs[0].positions() != QList<QPointF>{QPointF(0, g.baseline), QPointF(ga.advance, g.baseline)} ||
                    two.width != ga.advance + gb.advance) {
                    g.apart = false;
                    return g;
                }
            }
        return g;
    }

    QPaintDevice* device_;
    std::map<std::tuple<const QFont*, double, int>, QHash<QString, Shape>> texts_;
    std::map<std::tuple<const QFont*, double, int>, QHash<QString, double>> heights_;
    std::map<const QFont*, double> lineHeights_;
    std::map<const QFont*, Glyphs> figureGlyphs_;
    QGlyphRun figure_;
    double figureWidth_ = 0;
};

// Drawn from the same line breaking that measured it, on the 96 dpi device:
// on a printer of any resolution the lines break where the layout expects.
void ReportLayout::DrawText(QPainter& painter, const QFont& font, const QRectF& rect, const std::string& text,
                            Qt::Alignment align) const {
    // The width is part of the cache's key, so the rectangle has to be as wide as the one the
    // height was measured with.
    const Shapes::Shape& shape = shapes_->Text(font, rect.width(), align, Q(text));
    double top = rect.top();
    // For bottom alignment the text is moved down as a whole. It is used for a paragraph set
    // beside a taller block, so that it ends level with that block.
    if (align & Qt::AlignBottom) top = rect.bottom() - shape.height;
    for (const QGlyphRun& run : shape.runs) shapes_->Draw(painter, QPointF(rect.left(), top), run);
}

void ReportLayout::DrawFigure(QPainter& painter, const QFont& font, const QRectF& rect, const std::string& text) const {
    const QString s = Q(text);
    if (const QGlyphRun* run = shapes_->Figure(font, s)) {
        // Placed by its right edge, as the glyphs themselves start from zero.
        shapes_->Draw(painter, QPointF(rect.right() - shapes_->FigureWidth(), rect.top()), *run);
        return;
    }
    painter.setFont(font);
    // The fallback draws directly, past the gathering, and without clipping, so a figure wider
    // than its column still shows whole.
    painter.drawText(rect, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, s);
}

double ReportLayout::TextHeight(const QFont& font, double width, const std::string& text) const {
    const QString s = Q(text);
    return shapes_->Height(font, width, s, [&] { return MeasureText(font, width, s); });
}

double ReportLayout::MeasureText(const QFont& font, double width, const QString& s) const {
    const QFontMetricsF metrics(font, dpi_.get());
    // A text without line breaks that fits on one line needs no layout, only the font's height.
    // This spares most short cells the costly path.
    if (!s.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(s) <= width) return metrics.height();
    QString wrapped = s;
    wrapped.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(wrapped, font, dpi_.get());
    layout.setTextOption(Wrapping(Qt::AlignLeft));
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    // Not less than one line, so that an empty text still takes a line's room.
    return std::max(height, metrics.height());
}

double ReportLayout::TableRowHeight(const ReportBlock& b, const std::vector<std::string>& row, bool header) const {
    const Fonts& f = *fonts_;
    double h = 0;
    // Cells beyond the column widths are left out, here as in PaintPiece.
    for (std::size_t c = 0; c < row.size() && c < b.Widths.size(); ++c) {
        const bool boldCell = header || (b.FirstColumnBold && c == 0);
        const QFont& font = f.Cell(b, boldCell);
        // A figure stays on one line.
        const bool figure = !header && c < b.Figures.size() && b.Figures[c];
        // A column's width is a percentage of the page: at 673 units a share of 20 gives 134.6,
        // less 6 of padding. The highest cell decides the row.
        h = std::max(h, figure ? shapes_->LineHeight(font)
                               : TextHeight(font, width_ * b.Widths[c] / 100.0 - 2 * kPad, row[c]));
    }
    // Two paddings less one unit: a text 13 high gives a row of 18. PaintPiece starts the text 2.5
    // below the row's top, which leaves the same 2.5 under it.
    return h + 2 * kPad - 1;
}

// The name and the figure on a line, the meaning under them.
double ReportLayout::IndicatorHeight(const ReportBlock& b) const {
    const Fonts& f = *fonts_;
    // The widths 0.5, 0.48 and width_ - 14 are those PaintPiece draws with. The 9 units are the
    // space above the name, the gap before the meaning and the room for the line under the block.
    return std::max(TextHeight(f.bold, width_ * 0.5, b.Text), TextHeight(f.bold, width_ * 0.48, b.Value)) +
           TextHeight(f.meaning, width_ - 14, b.Meaning) + 9;
}

// Works in three passes: the blocks are measured, then placed on pages, then the pages are read
// for the contents and the running headers. Placing needs the heights of later blocks to keep a
// part together, so the measuring has to be finished first.
void ReportLayout::Layout(const Progress& progress) {
    pages_.assign(1, {});
    rowHeights_.assign(doc_.Blocks.size(), {});
    headerHeights_.assign(doc_.Blocks.size(), 0);
    const Fonts& f = *fonts_;
    int totalRows = 0, doneRows = 0;
    // Progress is counted in table rows.
    for (const ReportBlock& b : doc_.Blocks) totalRows += static_cast<int>(TableRowCount(b));
    std::vector<std::string> scratch;

    // Every block measured first: a part is kept together when it fits.
    std::vector<double> natural(doc_.Blocks.size(), 0);
    // The contents' line height; PaintPiece works out the same value again, and both have to
    // change together.
    const double lineHeight = QFontMetricsF(f.body, dpi_.get()).height() + 3;
    for (std::size_t i = 0; i < doc_.Blocks.size(); ++i) {
        const ReportBlock& b = doc_.Blocks[i];
        switch (b.Type) {
            case ReportBlock::Title: natural[i] = TextHeight(f.title, width_ * 0.8, b.Text) + 4; break;
            // The 16 above a heading and the 10 above a subheading are part of the natural height.
            // The placing takes them off again, because a heading at the top of a page gets no
            // space above it.
            case ReportBlock::Heading: natural[i] = 16 + TextHeight(f.heading, width_, b.Text) + 4; break;
            case ReportBlock::Subheading: natural[i] = 10 + TextHeight(f.subheading, width_, b.Text) + 4; break;
            case ReportBlock::Paragraph:
                // A right-hand paragraph stands beside the block before it and takes no height of
                // its own.
                natural[i] = b.Right ? 0 : TextHeight(b.Bold ? f.bold : f.body, width_, b.Text) + 3;
                break;
            // Eight units more than the picture: it is drawn 4 below the top and so has 4 left
            // under it.
            case ReportBlock::Picture: natural[i] = std::min(width_, kPictureWidth) * b.Height / 1000.0 + 8; break;
            case ReportBlock::Contents: natural[i] = lineHeight * static_cast<double>(b.Targets.size()) + 4; break;
            case ReportBlock::Indicator: natural[i] = IndicatorHeight(b); break;
            case ReportBlock::PageBreak: break;
            case ReportBlock::Table: {
                const double header = b.Header.empty() ? 0 : TableRowHeight(b, b.Header, true);
                headerHeights_[i] = static_cast<float>(header);
                auto& heights = rowHeights_[i];
                const std::size_t count = TableRowCount(b);
                heights.reserve(count);
                double sum = header + 4;
                for (std::size_t r = 0; r < count; ++r) {
                    // The sum adds the stored float and not the double it came from, so that it
                    // agrees with the heights the placing adds up later.
                    heights.push_back(static_cast<float>(TableRowHeight(b, TableRow(b, r, scratch), false)));
                    sum += heights.back();
                    // Asked after each 2000 rows. When it answers false the layout ends here with
                    // a single empty page and complete_ false; WriteReportPdf checks that before
                    // it paints.
                    if (progress && ++doneRows % 2000 == 0 && !progress(doneRows, totalRows)) {
                        complete_ = false;
                        return;
                    }
                }
                natural[i] = sum;
                break;
            }
        }
    }
    auto isHeading = [&](std::size_t k) {
        return doc_.Blocks[k].Type == ReportBlock::Heading || doc_.Blocks[k].Type == ReportBlock::Subheading;
    };
    // A part: a heading and what follows it up to the next heading; a
    // section's heading right above a subheading goes with that part.
    auto partHeight = [&](std::size_t i) {
        // For a heading directly followed by a subheading and a table, the three are added up; the
        // next subheading ends the part.
        double h = natural[i];
        std::size_t k = i + 1;
        if (k < natural.size() && doc_.Blocks[i].Type == ReportBlock::Heading && doc_.Blocks[k].Type == ReportBlock::Subheading)
            h += natural[k++];
        for (; k < natural.size() && !isHeading(k); ++k) h += natural[k];
        return h;
    };

    double y = 0;
    auto newPage = [&] {
        pages_.emplace_back();
        y = 0;
    };
    // Puts the piece at the current height and moves on by its own height. Spaces between blocks
    // are added to y outside of this.
    auto place = [&](Piece piece) {
        piece.y = y;
        pages_.back().push_back(piece);
        y += piece.height;
    };
    // Room a heading needs below it so that it does not end a page alone.
    auto keepWithNext = [&](std::size_t next) -> double {
        // A picture has to fit whole under its heading, a table needs 60 units for its header and
        // first lines, a subheading needs its own height and 60 more, and other blocks 24.
        if (next >= doc_.Blocks.size()) return 0;
        const ReportBlock& b = doc_.Blocks[next];
        if (b.Type == ReportBlock::Picture) return natural[next];
        if (b.Type == ReportBlock::Table) return 60;
        if (b.Type == ReportBlock::Subheading) return natural[next] + 60;
        return 24;
    };
    for (std::size_t i = 0; i < doc_.Blocks.size(); ++i) {
        const ReportBlock& b = doc_.Blocks[i];
        const int index = static_cast<int>(i);
        switch (b.Type) {
            case ReportBlock::PageBreak:
                // At the top of a page a break does nothing, so two breaks in a row do not leave
                // an empty page.
                if (y > 0) newPage();
                break;
            case ReportBlock::Title:
                place({index, 0, natural[i]});
                break;
            case ReportBlock::Heading:
            case ReportBlock::Subheading: {
                const bool heading = b.Type == ReportBlock::Heading;
                const double before = heading ? 16 : 10;
                const double h = natural[i] - before;
                // A part that fits on a page is begun on a new one rather
                // than parted; a longer one only needs its first lines here.
                const double part = partHeight(i);
                // With a page 1002 high and y at 700, a part of 400 goes to a new page, as it fits
                // there but not here. A part of 1500 fits on no page, so it starts here as long as
                // its heading and the first lines under it fit. At the top of a page nothing is
                // moved, which would gain no room.
                if (y > 0 && ((part <= height_ && y + part > height_) || y + before + h + keepWithNext(i + 1) > height_))
                    newPage();
                else if (y > 0)
                    y += before;
                place({index, 0, h});
                break;
            }
            case ReportBlock::Paragraph: {
                if (b.Right) {
                    // Beside the block above it, on its line.
                    if (!pages_.back().empty()) {
                        // Takes the place and height of the last piece on the page and leaves y
                        // alone. With nothing on the page to stand beside, the paragraph is not
                        // placed.
                        Piece piece{index, pages_.back().back().y, pages_.back().back().height};
                        pages_.back().push_back(piece);
                    }
                    break;
                }
                // The test for y > 0 lets a block higher than a page be placed at the top of one,
                // instead of leaving an empty page before it.
                if (y > 0 && y + natural[i] > height_) newPage();
                place({index, 0, natural[i]});
                break;
            }
            case ReportBlock::Picture:
            case ReportBlock::Contents:
            case ReportBlock::Indicator:
                if (y > 0 && y + natural[i] > height_) newPage();
                place({index, 0, natural[i]});
                break;
            case ReportBlock::Table: {
                const double header = headerHeights_[i];
                const auto& heights = rowHeights_[i];
                // Runs of whole rows, each under the header.
                std::size_t r = 0;
                const std::size_t count = TableRowCount(b);
                // A table without rows places nothing, not even its header.
                while (r < count) {
                    // The header moves to the next page together with the first row when the two
                    // do not fit, so no header is left at a page's foot without a row.
                    if (y > 0 && y + header + heights[r] > height_) newPage();
                    // The rows are numbered from first up to, but not including, last. The height
                    // starts with the header's, which is zero when the table has none.
                    Piece run{index, 0, header, static_cast<int>(r), static_cast<int>(r), !b.Header.empty()};
                    double h = header;
                    // The first row is taken whatever its height, so that the loop moves on even
                    // with a row higher than a page. With y at 900, a header of 20, rows of 18 and
                    // a page of 1002 four rows fit: 900 + 20 + 72 = 992, and a fifth would reach
                    // 1010.
                    while (r < count && (run.last == run.first || y + h + heights[r] <= height_)) {
                        h += heights[r];
                        ++r;
                        ++run.last;
                    }
                    run.height = h;
                    place(run);
                }
                y += 4;
                break;
            }
        }
    }
    // A break at the document's end leaves an empty page behind, which is taken off; a single page
    // stays even when it is empty.
    if (pages_.size() > 1 && pages_.back().empty()) pages_.pop_back();

    // The contents' pages and each page's section.
    blockPages_.clear();
    pageSections_.assign(pages_.size(), {});
    std::string section;
    for (std::size_t page = 0; page < pages_.size(); ++page) {
        bool first = true;
        for (const Piece& piece : pages_[page]) {
            const ReportBlock& b = doc_.Blocks[static_cast<std::size_t>(piece.block)];
            if (b.Type == ReportBlock::Heading) {
                // Page numbers count from 1, as the contents print them.
                blockPages_.emplace(piece.block, static_cast<int>(page) + 1);
                // A page that begins with a heading carries that section's name; otherwise it
                // carries the section still running at its top. A heading further down the page
                // changes the name from the next page on.
                if (first) section = b.Text;
            }
            if (first) pageSections_[page] = section;
            if (b.Type == ReportBlock::Heading) section = b.Text;
            first = false;
        }
        if (first) pageSections_[page] = section;
    }
    if (progress) progress(totalRows, totalRows);
}

// Draws in layout units from the page's top left corner; the caller has set the scale. The widths
// and offsets repeat those of the measuring, as the piece's height is right for them and no
// others.
void ReportLayout::PaintPiece(QPainter& painter, const Piece& piece) const {
    const ReportBlock& b = doc_.Blocks[static_cast<std::size_t>(piece.block)];
    const Fonts& f = *fonts_;
    painter.setPen(Qt::black);
    switch (b.Type) {
        case ReportBlock::Title:
            // Four fifths of the width leave room on the right for a paragraph set beside the
            // title.
            DrawText(painter, f.title, QRectF(0, piece.y, width_ * 0.8, piece.height), b.Text, Qt::AlignLeft);
            break;
        case ReportBlock::Heading:
        case ReportBlock::Subheading:
            if (b.Type == ReportBlock::Heading) painter.setPen(QColor(0x1f, 0x3f, 0x7f));
            DrawText(painter, b.Type == ReportBlock::Heading ? f.heading : f.subheading,
                     QRectF(0, piece.y, width_, piece.height), b.Text, Qt::AlignLeft);
            break;
        case ReportBlock::Paragraph:
            DrawText(painter, b.Bold ? f.bold : f.body, QRectF(0, piece.y, width_, piece.height), b.Text,
                     b.Right ? Qt::AlignRight | Qt::AlignBottom : Qt::AlignLeft);
            break;
        case ReportBlock::Picture: {
            const auto it = pictures_.find(b.Text);
            if (it == pictures_.end()) break;
            const double w = std::min(width_, kPictureWidth);
            const QRectF target((width_ - w) / 2, piece.y + 4, w, w * b.Height / 1000.0);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, it->second);
            break;
        }
        case ReportBlock::Table: {
            // The columns' edges, one more than there are columns: shares of 30 and 70 give 0, 0.3
            // and 1 of the width.
            std::vector<double> lefts{0};
            for (int share : b.Widths) lefts.push_back(lefts.back() + width_ * share / 100.0);
            const QPen grid(QColor(0xa0, 0xa0, 0xa0), 0.6);
            auto drawRow = [&](const std::vector<std::string>& row, double top, double h, bool header,
                               const std::string* swatch, const std::string* number) {
                // The background and the swatch go first, since the row's texts are drawn after
                // them, at the end of the row.
                if (header) painter.fillRect(QRectF(0, top, width_, h), QColor(0xe8, 0xe8, 0xe8));
                if (swatch && !swatch->empty()) {
                    // Outlined, so that a white swatch shows; with the
                    // category's number where the pie repeats its colour.
                    const QRectF box = QRectF(lefts[0], top, lefts[1] - lefts[0], h).adjusted(2, 2, -2, -2);
                    painter.setPen(QPen(QColor(60, 60, 60), 0.7));
                    painter.setBrush(ColorOf(*swatch));
                    painter.drawRect(box);
                    painter.setBrush(Qt::NoBrush);
                    if (number && !number->empty()) {
                        painter.setFont(f.bold);
                        painter.setPen(TextOn(ColorOf(*swatch)));
                        painter.drawText(box, Qt::AlignCenter, Q(*number));
                    }
                }
                // The row's texts, all in black, drawn together.
                painter.setPen(Qt::black);
                // Between here and DrawGathered the cells' glyphs are collected and not drawn, so
                // the pen set just above has to stay until then. The grid's pen follows after it.
                shapes_->Gather(true);
                for (std::size_t c = 0; c < row.size() && c + 1 < lefts.size(); ++c) {
                    const bool boldCell = header || (b.FirstColumnBold && c == 0);
                    const QFont& font = f.Cell(b, boldCell);
                    const bool figure = !header && c < b.Figures.size() && b.Figures[c];
                    // The padding is split as in TableRowHeight; the text's width, the column less
                    // two paddings, has to be the measured one.
                    const QRectF cell(lefts[c] + kPad, top + kPad - 0.5, lefts[c + 1] - lefts[c] - 2 * kPad, h);
                    if (figure)
                        DrawFigure(painter, font, cell, row[c]);
                    else
                        DrawText(painter, font, cell, row[c], header ? Qt::AlignHCenter : Qt::AlignLeft);
                }
                shapes_->DrawGathered(painter);
                shapes_->Gather(false);
                painter.setPen(grid);
                painter.drawLine(QPointF(0, top + h), QPointF(width_, top + h));
            };
            double top = piece.y;
            const double header = headerHeights_[static_cast<std::size_t>(piece.block)];
            if (piece.header) {
                // The header is repeated by the piece's flag, so a table continued on a further
                // page shows it again there.
                drawRow(b.Header, top, header, true, nullptr, nullptr);
                top += header;
            }
            const auto& heights = rowHeights_[static_cast<std::size_t>(piece.block)];
            std::vector<std::string> scratch;
            for (int r = piece.first; r < piece.last; ++r) {
                const auto ri = static_cast<std::size_t>(r);
                // The lists of swatches and numbers may be shorter than the table; rows beyond
                // them get none.
                drawRow(TableRow(b, ri, scratch), top, heights[ri], false, ri < b.Swatches.size() ? &b.Swatches[ri] : nullptr,
                        ri < b.SwatchNumbers.size() ? &b.SwatchNumbers[ri] : nullptr);
                top += heights[ri];
            }
            painter.setPen(grid);
            painter.setBrush(Qt::NoBrush);
            painter.drawLine(QPointF(0, piece.y), QPointF(width_, piece.y));
            // The vertical lines come last, when top has reached the foot of this piece's rows.
            for (double x : lefts) painter.drawLine(QPointF(x, piece.y), QPointF(x, top));
            break;
        }
        case ReportBlock::Contents: {
            // Each section with its page, a dotted leader between them.
            const QFontMetricsF metrics(f.body, dpi_.get());
            const double line = metrics.height() + 3;
            double y = piece.y;
            painter.setFont(f.body);
            for (std::size_t k = 0; k < b.Targets.size(); ++k, y += line) {
                const ReportBlock& target = doc_.Blocks[static_cast<std::size_t>(b.Targets[k])];
                // The pages were recorded at the end of Layout, after the blocks had been placed.
                // A target without a page gets an empty number.
                const auto page = blockPages_.find(b.Targets[k]);
                const QString number = page == blockPages_.end() ? QString() : QString::number(page->second);
                const QString name = QString::number(static_cast<int>(k) + 1) + QStringLiteral(". ") + Q(target.Text);
                const double nameWidth = metrics.horizontalAdvance(name), numberWidth = metrics.horizontalAdvance(number);
                painter.setPen(Qt::black);
                painter.drawText(QRectF(12, y, width_ - 12, line), Qt::AlignLeft | Qt::AlignVCenter, name);
                painter.drawText(QRectF(0, y, width_, line), Qt::AlignRight | Qt::AlignVCenter, number);
                painter.setPen(QPen(QColor(150, 150, 150), 0.8, Qt::DotLine));
                const double base = y + line * 0.7;
                // A long name that reaches up to the number gets no leader, which would otherwise
                // run backwards.
                if (12 + nameWidth + 8 < width_ - numberWidth - 8)
                    painter.drawLine(QPointF(12 + nameWidth + 4, base), QPointF(width_ - numberWidth - 4, base));
            }
            break;
        }
        case ReportBlock::Indicator: {
            const double top = piece.y + 3;
            // The same heights as in IndicatorHeight, taken from the cache. The higher of the two
            // texts decides where the meaning begins.
            const double head = std::max(TextHeight(f.bold, width_ * 0.5, b.Text), TextHeight(f.bold, width_ * 0.48, b.Value));
            DrawText(painter, f.bold, QRectF(0, top, width_ * 0.5, head), b.Text, Qt::AlignLeft);
            DrawText(painter, f.bold, QRectF(width_ * 0.52, top, width_ * 0.48, head), b.Value, Qt::AlignRight);
            painter.setPen(QColor(70, 70, 70));
            DrawText(painter, f.meaning, QRectF(14, top + head + 1, width_ - 14, piece.height - head - 4), b.Meaning,
                     Qt::AlignLeft);
            painter.setPen(QPen(QColor(0xd0, 0xd0, 0xd0), 0.6));
            painter.drawLine(QPointF(0, piece.y + piece.height - 1), QPointF(width_, piece.y + piece.height - 1));
            break;
        }
        case ReportBlock::PageBreak: break;
    }
}

// Returns false when the device cannot be begun, a page cannot be started, the progress function
// stops it or the end fails. The caller has to tell a stop from a failure itself.
bool ReportLayout::Paint(QPagedPaintDevice& device, const Progress& progress) const {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // At 600 dots an inch the scale is 600 / 96 = 6.25, so the fonts, lines and positions of the
    // layout grow together.
    const qreal scale = device.logicalDpiY() / kTextDpi;
    const int count = PageCount();
    for (int i = 0; i < count; ++i) {
        // Beginning the painter opens the first page, so a new one is asked for from the second
        // on.
        if (i > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        painter.save();
        painter.scale(scale, scale);
        for (const Piece& piece : pages_[static_cast<std::size_t>(i)]) PaintPiece(painter, piece);
        // The header line in the top margin: the project and the section,
        // on every page after the title page.
        if (i > 0) {
            painter.setPen(QColor(90, 90, 90));
            painter.setFont(fonts_->footer);
            // Above the contents, hence the negative height: the text takes -22 to -6 and its line
            // stands at -4, within the 53 units of the top margin.
            const QRectF header(0, -22, width_, 16);
            const QFontMetricsF metrics(fonts_->footer, dpi_.get());
            const QString section = Q(pageSections_[static_cast<std::size_t>(i)]);
            // The section's name is shown whole and the title is shortened to what is left, with a
            // gap of 24, but keeps at least 40 units.
            const double room = width_ - metrics.horizontalAdvance(section) - 24;
            painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(Q(doc_.Title), Qt::ElideRight, std::max(40.0, room)));
            painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, section);
            painter.setPen(QPen(QColor(90, 90, 90), 0.6));
            painter.drawLine(QPointF(0, -4), QPointF(width_, -4));
        }
        // The footer in the bottom margin.
        const double top = height_ + 10;
        painter.setPen(QPen(QColor(90, 90, 90), 0.6));
        painter.drawLine(QPointF(0, top), QPointF(width_, top));
        painter.setFont(fonts_->footer);
        // Ends 30 units below the contents, within the bottom margin of about 68.
        const QRectF footer(0, top + 2, width_, 18);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, Q(ReportPageFooter(i + 1, count)));
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(texts::ApplicationTitle));
        painter.restore();
        if (progress && !progress(i + 1, count)) {
            painter.end();
            return false;
        }
    }
    // Ending the painter completes the document on the device, so the PDF's last bytes are written
    // during this call.
    return painter.end();
}

// Lays out first and opens the file afterwards, so a stop during the layout does not touch the
// disk. The result is false with a text in error when the report was not written; cancelled, where
// given, is true when one of the two progress functions asked to stop.
bool WriteReportPdf(const ReportPicture& picture, const std::string& path, std::string& error,
                    const Progress& layoutProgress, const Progress& pageProgress, bool* cancelled) {
    if (cancelled) *cancelled = false;
    ReportDocumentInfo info;
    info.PrintDate = TodayText();
    ReportLayout layout(picture, info, layoutProgress);
    if (!layout.Complete()) {
        if (cancelled) *cancelled = true;
        error = "отменено";
        return false;
    }
    // Straight into the temporary file as the pages are made: a stop or a
    // failed write leaves the old file as it was.
    struct Stopped {};
    bool stopped = false;
    std::string why;
    try {
        const bool written = WriteFileAtomicallyAsMade(path, [&](const PutPiece& put) {
            // Created before the writer that writes into it, so it also outlives the writer.
            PieceDevice device(put);
            device.open(QIODevice::WriteOnly);
            QPdfWriter writer(&device);
            writer.setPageLayout(ReportPageLayout());
            writer.setResolution(600);
            writer.setCreator(QString::fromUtf8(texts::ApplicationTitle));
            writer.setTitle(Q(layout.Title()));
            // The painting also ends when a write has failed, so that the remaining pages are not
            // drawn for nothing.
            const bool painted = layout.Paint(writer, [&](int page, int count) {
                stopped = pageProgress && !pageProgress(page, count);
                return !stopped && !device.Failed();
            });
            // The exception leaves WriteFileAtomicallyAsMade before the file is replaced. A failed
            // write is not thrown: put has already returned false there, and that function's own
            // result and error text are passed on.
            if (!painted && !device.Failed()) throw Stopped{};
            // Sends the last piece, shorter than 64 KiB, which writeData has kept back.
            device.Hand();
        }, &error);
        return written;
    } catch (const Stopped&) {
        // The flag tells the two reasons for an abandoned painting apart: a stop asked for by the
        // progress function, or a painter or page that failed.
        if (cancelled) *cancelled = stopped;
        error = stopped ? "отменено" : "страницы не нарисованы";
        return false;
    }
}

// The functions returned share the holder, so the application started for a PDF lives as long as a
// copy of the Pdf function does, and a second PDF uses it again.
ReportWriters HeadlessReportWriters() {
    // The text layout needs an application of the GUI kind, but no display:
    // it is started on the offscreen platform when a PDF is asked for, and
    // ends with the writers.
    struct Holder {
        // QGuiApplication keeps references to argc and argv, so they live in the holder beside it
        // and not on the stack. They are declared before the application and so are destroyed
        // after it. The name takes seven characters and the closing zero.
        int argc = 1;
        char name[8] = "kalmeto";
        char* argv[2] = {name, nullptr};
        std::unique_ptr<QGuiApplication> app;
    };
    auto holder = std::make_shared<Holder>();
    ReportWriters writers;
    writers.Pdf = [holder](const ReportPicture& picture, const std::string& path, std::string& error) {
        // A running application is used as it is. The platform is set before the new one is made,
        // because it is read when the application starts.
        if (!QGuiApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            holder->app = std::make_unique<QGuiApplication>(holder->argc, holder->argv);
        }
        // No progress functions are given, so this way of writing cannot be cancelled.
        return WriteReportPdf(picture, path, error);
    };
    // The window prints its options' "Составитель": so does the command.
    writers.Author = [] {
        // The settings are read when the author is asked for, not when the writers are made, so a
        // change in between is seen.
        const TIniFile settings(SettingsFilePath());
        return ReadReportAuthor(settings);
    };
    return writers;
}

}  // namespace kalmeto::gui
