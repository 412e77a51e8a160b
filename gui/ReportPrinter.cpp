/*
 * Lays the report out on A4 pages and paints them to a paged device, or into a PDF. The layout
 * measures each block at a fixed 96 dpi and stores pieces with their page position; painting
 * replays these pieces, scaled, with the same fonts, widths and line breaking, so a change to one
 * side must be made on the other too. The pie and the break-even chart are drawn once as images
 * before the layout. A PDF is built in memory and reaches its file only when every page is done.
 */
#include "ReportPrinter.h"

#include <QBuffer>
#include <QDate>
#include <QFontMetricsF>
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

#include "Application.h"
#include "base/ProgramPaths.h"
#include "base/StringConstant.h"

namespace kalmeto::gui {

namespace {

constexpr qreal kTextDpi = 96;  // the document's pixels
constexpr double kPad = 3;      // a cell's inner margin
constexpr double kPictureWidth = 640;

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A text that Qt does not know as a colour gives gray, so a slice or swatch is still painted.
QColor ColorOf(const std::string& text) {
    const QColor c(Q(text));
    return c.isValid() ? c : QColor(Qt::gray);
}

// Sizes are in pixels, not points, so they do not depend on a device's dpi and grow only with the
// painter's scale.
QFont Font(int pixels, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Shared by measuring and drawing, which must break lines alike. A word wider than its column is
// broken inside.
QTextOption Wrapping(Qt::Alignment align) {
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

}  // namespace

// The margins are left, top, right, bottom. The layout and the PDF writer both take this page,
// which leaves 178 by 265 mm for the text.
QPageLayout ReportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 14, 14, 18),
                       QPageLayout::Millimeter);
}

std::string TodayText() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString(); }

// Draws the pie in the left half and the legend in the right. The slices' values come as formatted
// text and are parsed back to numbers first; with no positive value the legend stands alone.
QImage PiePicture(const ReportPicture& picture, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    std::vector<double> values;
    double total = 0;
    for (const ReportSlice& s : picture.Slices) {
        bool ok = false;
        QString text = Q(s.Value);
        // Spaces and no-break spaces are thousands separators here: "1 234,5" becomes "1234.5".
        text.remove(QChar(' ')).remove(QChar(0xA0)).replace(QChar(','), QChar('.'));
        const double v = std::max(0.0, text.toDouble(&ok));
        // An unreadable or negative value is kept as 0, so that the indexes still match the
        // slices.
        values.push_back(ok ? v : 0);
        total += ok ? v : 0;
    }
    const int h = size.height(), w = size.width();
    const int diameter = std::min(h * 92 / 100, w * 44 / 100);
    const QRectF pie((w * 0.48 - diameter) / 2.0, (h - diameter) / 2.0, diameter, diameter);
    painter.setPen(QPen(QColor(60, 60, 60), std::max(1, diameter / 400)));
    if (total > 0) {
        // Counter-clockwise from the window's rotation, as the window's pie.
        double start = 90 - picture.RotationAngle;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Values 1 and 3 give 90 and 270 degrees.
            const double span = values[i] / total * 360.0;
            painter.setBrush(ColorOf(picture.Slices[i].OwnColor.empty() ? picture.Slices[i].Color
                                                                        : picture.Slices[i].OwnColor));
            // Qt counts pie angles in sixteenths of a degree. The start is rounded from the
            // running sum each time, so rounding errors do not add up around the circle.
            painter.drawPie(pie, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16)));
            start += span;
        }
    }
    // The legend: a swatch and the slice's label per slice.
    const int n = static_cast<int>(picture.Slices.size());
    if (n > 0) {
        // A row takes 7.5% of the height until the rows would fill more than 94% of it: at height
        // 1000, 10 slices get 75 each and 20 slices get 47.
        const double row = std::min(h * 0.075, h * 0.94 / n);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(std::max(6, static_cast<int>(row * 0.58)));
        painter.setFont(font);
        const double left = w * 0.5;
        double y = (h - row * n) / 2;
        for (int i = 0; i < n; ++i, y += row) {
            const ReportSlice& s = picture.Slices[static_cast<std::size_t>(i)];
            painter.setBrush(ColorOf(s.OwnColor.empty() ? s.Color : s.OwnColor));
            painter.setPen(QPen(QColor(60, 60, 60), 1));
            painter.drawRect(QRectF(left, y + row * 0.15, row * 0.7, row * 0.7));
            painter.setPen(Qt::black);
            // The 4 pixels keep the text off the right edge; a longer label ends in an ellipsis.
            painter.drawText(QRectF(left + row, y, w - left - row - 4, row), Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(Q(s.Label).trimmed(), Qt::ElideRight,
                                                               static_cast<int>(w - left - row - 4)));
        }
    }
    return image;
}

// Finds the range of the data, widens it to round steps, then draws grid, axis texts, curves,
// marks and legend through the two mappings X and Y.
QImage BreakEvenPicture(const ReportPicture& picture, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const ReportChart chart = BreakEvenChart(picture);
    // Without points there is no scale to draw in: the picture stays white.
    if (chart.Line.empty()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    // One percent of the height. Fonts, pens and gaps are multiples of it, so the chart looks the
    // same at any size.
    const int unit = std::max(1, h / 100);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(unit * 3);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    // Starting from 0 keeps the zero of both axes inside the range, whatever the points are.
    double xMax = 0, yLow = 0, yHigh = 0;
    for (const ChartPoint& pt : chart.Line) {
        xMax = std::max(xMax, static_cast<double>(pt.Batch));
        for (Extended v : {pt.Revenue, pt.TotalCosts, pt.FixedCosts, pt.Profit}) {
            yLow = std::min(yLow, static_cast<double>(v));
            yHigh = std::max(yHigh, static_cast<double>(v));
        }
    }
    // A chart whose figures are all zero still needs a span above 0, as both the step and the
    // mappings divide by it or take its logarithm.
    if (xMax <= 0) xMax = 1;
    if (yHigh <= yLow) yHigh = yLow + 1;
    // Round steps for the axes.
    auto step = [](double span) {
        // Aims at about six intervals: a span of 70000 gives 11667, a magnitude of 10000, and so a
        // step of 20000, the first candidate not below it.
        const double raw = span / 6;
        const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
        for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
            if (raw <= m * magnitude) return m * magnitude;
        return 10 * magnitude;
    };
    const double yStep = step(yHigh - yLow), xStep = step(xMax);
    // Both ends move outwards to a whole step: with a step of 20000, -5000 to 65000 becomes -20000
    // to 80000.
    yLow = std::floor(yLow / yStep) * yStep;
    yHigh = std::ceil(yHigh / yStep) * yStep;
    auto label = [](double v) { return QLocale(QLocale::Russian).toString(v, 'f', 0); };
    int labelWidth = 0;
    // The half step of slack keeps the top label when repeated adding lands slightly above yHigh.
    // The widest label then sets the plot's left edge, so this must come before the plot
    // rectangle.
    for (double v = yLow; v <= yHigh + yStep / 2; v += yStep) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label(v)));
    const QRectF plot(labelWidth + unit * 8, unit * 17, w - labelWidth - unit * 12, h - unit * 29);
    auto X = [&](double x) { return plot.left() + x / xMax * plot.width(); };
    // Painter coordinates grow downwards, so yLow lies on the bottom edge and yHigh on the top.
    auto Y = [&](double y) { return plot.bottom() - (y - yLow) / (yHigh - yLow) * plot.height(); };

    painter.setPen(QPen(QColor(225, 225, 225), unit / 4.0));
    for (double v = yLow; v <= yHigh + yStep / 2; v += yStep) painter.drawLine(QPointF(plot.left(), Y(v)), QPointF(plot.right(), Y(v)));
    for (double v = 0; v <= xMax + xStep / 2; v += xStep) painter.drawLine(QPointF(X(v), plot.top()), QPointF(X(v), plot.bottom()));
    painter.setPen(QPen(Qt::black, unit / 3.0));
    painter.drawRect(plot);
    // With losses in the range the zero line no longer coincides with the bottom frame and is
    // drawn on its own.
    if (yLow < 0) painter.drawLine(QPointF(plot.left(), Y(0)), QPointF(plot.right(), Y(0)));
    for (double v = yLow; v <= yHigh + yStep / 2; v += yStep)
        painter.drawText(QRectF(0, Y(v) - unit * 3, labelWidth + unit * 6, unit * 6), Qt::AlignRight | Qt::AlignVCenter, label(v));
    for (double v = 0; v <= xMax + xStep / 2; v += xStep)
        painter.drawText(QRectF(X(v) - unit * 15, plot.bottom() + unit, unit * 30, unit * 5), Qt::AlignHCenter | Qt::AlignTop, label(v));
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRectF(plot.left(), h - unit * 6, plot.width(), unit * 5), Qt::AlignHCenter, Q(chart.AxisBatch));
    {
        QFont title = bold;
        title.setPixelSize(unit * 5);
        painter.setFont(title);
        painter.setPen(QColor(0x1f, 0x3f, 0x7f));
        painter.drawText(QRectF(0, 0, w, unit * 8), Qt::AlignLeft | Qt::AlignVCenter, Q(chart.Title));
        painter.setPen(Qt::black);
        painter.setFont(bold);
    }
    painter.save();
    // After the turn the text's own x axis runs up the page, which is why its rectangle is as wide
    // as the plot is high and centred on 0.
    painter.translate(unit * 2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -unit * 1, plot.height(), unit * 5), Qt::AlignHCenter | Qt::AlignTop, Q(chart.AxisMoney));
    painter.restore();

    // The colours and names of the analysis window's chart.
    struct Line {
        const char* name;
        QColor color;
        // A pointer to member lets one loop draw every curve from the same points.
        Extended ChartPoint::*value;
        Qt::PenStyle style;
    };
    const Line lines[] = {{"Выручка", QColor(0x1f, 0x77, 0xb4), &ChartPoint::Revenue, Qt::SolidLine},
                          {"Затраты", QColor(0xd6, 0x27, 0x28), &ChartPoint::TotalCosts, Qt::SolidLine},
                          {"Постоянные затраты", QColor(0x7f, 0x7f, 0x7f), &ChartPoint::FixedCosts, Qt::DashLine},
                          {"Прибыль", QColor(0x2c, 0xa0, 0x2c), &ChartPoint::Profit, Qt::SolidLine}};
    // One unit wider than the plot, so that a thick line running along the frame is not cut to
    // half its width.
    painter.setClipRect(plot.adjusted(-unit, -unit, unit, unit));
    for (const Line& line : lines) {
        QPen pen(line.color, unit * 0.6);
        pen.setStyle(line.style);
        painter.setPen(pen);
        QPolygonF poly;
        for (const ChartPoint& pt : chart.Line) poly << QPointF(X(static_cast<double>(pt.Batch)), Y(static_cast<double>(pt.*line.value)));
        painter.drawPolyline(poly);
    }
    painter.setClipping(false);
    for (std::size_t i = 0; i < chart.Marks.size(); ++i) {
        const ReportChartMark& m = chart.Marks[i];
        const QPointF at(X(m.X), Y(m.Y));
        painter.setPen(QPen(Qt::white, unit * 0.4));
        // Of two marks the first is red; a single mark, or any later one, is green.
        painter.setBrush(i == 0 && chart.Marks.size() == 2 ? QColor(0xd6, 0x27, 0x28).darker(130) : QColor(0x2c, 0xa0, 0x2c).darker(130));
        painter.drawEllipse(at, unit * 1.6, unit * 1.6);
        painter.setPen(QColor(0x20, 0x20, 0x20));
        const QString text = Q(m.Label);
        const double tw = QFontMetrics(bold).horizontalAdvance(text);
        double left = at.x() + unit * 2;
        // A label that would pass the right edge moves to the left of its mark; the line below
        // also keeps it from passing the left edge.
        if (left + tw > plot.right()) left = at.x() - unit * 2 - tw;
        painter.drawText(QPointF(std::max(plot.left() + unit, left), at.y() - unit * 2), text);
    }
    // The legend above the plot.
    painter.setFont(font);
    double x = plot.left();
    for (const Line& line : lines) {
        QPen pen(line.color, unit * 0.6);
        pen.setStyle(line.style);
        painter.setPen(pen);
        painter.drawLine(QPointF(x, unit * 12), QPointF(x + unit * 6, unit * 12));
        painter.setPen(Qt::black);
        const QString name = QString::fromUtf8(line.name);
        painter.drawText(QPointF(x + unit * 7.5, unit * 13), name);
        // The legend's entries follow each other by the measured width of their names, so a longer
        // name moves the rest along.
        x += unit * 10 + metrics.horizontalAdvance(name);
    }
    return image;
}

// The one set of fonts for both measuring and painting. A table cell's font depends on the block's
// small print and on whether the cell is bold.
struct ReportLayout::Fonts {
    QFont title = Font(22, true), heading = Font(17, true), subheading = Font(13, true), body = Font(11),
          bold = Font(11, true), small = Font(8), smallBold = Font(8, true), footer = Font(10);
    const QFont& Cell(const ReportBlock& b, bool boldCell) const {
        return b.Small ? (boldCell ? smallBold : small) : (boldCell ? bold : body);
    }
};

// Builds the document, fixes the measuring device and the page size, renders the pictures and only
// then lays out the pages, which need the sizes set before.
ReportLayout::ReportLayout(const ReportPicture& picture, const ReportDocumentInfo& info, const Progress& progress)
    : doc_(BuildReportDocument(picture, info)),
      dpi_(std::make_unique<QImage>(1, 1, QImage::Format_RGB32)),
      fonts_(std::make_unique<Fonts>()) {
    // Measured at a fixed 96 dpi whatever the screen: the same pages on every
    // machine, scaled to the device's resolution when painted.
    dpi_->setDotsPerMeterX(static_cast<int>(std::lround(kTextDpi / 0.0254)));
    // 96 / 0.0254 is 3779.5, set as 3780 dots per metre.
    dpi_->setDotsPerMeterY(static_cast<int>(std::lround(kTextDpi / 0.0254)));
    const QRectF points = ReportPageLayout().paintRect(QPageLayout::Point);
    // From points, 72 to the inch, to the document's pixels: the text area is roughly 672 wide and
    // 1001 high.
    width_ = points.width() * kTextDpi / 72;
    height_ = points.height() * kTextDpi / 72;
    // The pictures at three times the size they take, for the printer.
    const int w = static_cast<int>(kPictureWidth * 3);
    for (const ReportBlock& b : doc_.Blocks) {
        if (b.Type != ReportBlock::Picture) continue;
        // A picture block's Height is in thousandths of its width: 500 gives 1920 by 960 pixels
        // here and 640 by 320 on the page.
        const QSize size(w, w * b.Height / 1000);
        if (b.Text == kPiePicture) pictures_[b.Text] = PiePicture(picture, size);
        else if (b.Text == kBreakEvenPicture) pictures_[b.Text] = BreakEvenPicture(picture, size);
    }
    Layout(progress);
}

ReportLayout::~ReportLayout() = default;

// Drawn from the same line breaking that measured it, on the 96 dpi device:
// on a printer of any resolution the lines break where the layout expects.
void ReportLayout::DrawText(QPainter& painter, const QFont& font, const QRectF& rect, const std::string& text,
                            Qt::Alignment align) const {
    QString s = Q(text);
    // QTextLayout does not break at a newline character, only at a line separator. TextHeight
    // makes the same replacement.
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(s, font, dpi_.get());
    QTextOption option = Wrapping(align);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the height is read, since it decides which text falls on
        // the line.
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    double top = rect.top();
    // Only now is the height of all lines known, so bottom alignment is worked out after the loop.
    if (align & Qt::AlignBottom) top = rect.bottom() - y;
    layout.draw(&painter, QPointF(rect.left(), top));
}

// Measures what DrawText will draw. Text that fits on one line, as most short cells may, takes the
// quick way without a text layout; an empty text is still one line high.
double ReportLayout::TextHeight(const QFont& font, double width, const std::string& text) const {
    const QFontMetricsF metrics(font, dpi_.get());
    const QString s = Q(text);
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
    return std::max(height, metrics.height());
}

// Walks the blocks once from top to bottom with y as the next free position on the last page. Each
// block becomes one piece, a table one piece per page it touches; the measured row heights are
// kept for painting. When the progress callback asks to stop, it returns early and the layout is
// marked incomplete.
void ReportLayout::Layout(const Progress& progress) {
    // There is a last page from the start, so the code below can always add to it.
    pages_.assign(1, {});
    rowHeights_.assign(doc_.Blocks.size(), {});
    headerHeights_.assign(doc_.Blocks.size(), 0);
    int totalRows = 0, doneRows = 0;
    for (const ReportBlock& b : doc_.Blocks) totalRows += static_cast<int>(b.Rows.size());
    double y = 0;
    auto newPage = [&] {
        pages_.emplace_back();
        y = 0;
    };
    auto place = [&](Piece piece) {
        // The position is set here, whatever y the caller put into the piece.
        piece.y = y;
        pages_.back().push_back(piece);
        y += piece.height;
    };
    // Room a heading needs below it so that it does not end a page alone.
    auto keepWithNext = [&](std::size_t next) -> double {
        if (next >= doc_.Blocks.size()) return 0;
        const ReportBlock& b = doc_.Blocks[next];
        // The height the picture will take without its margins. The 60 and 24 below are fixed
        // allowances, not measurements.
        if (b.Type == ReportBlock::Picture) return width_ * b.Height / 1000.0 * std::min(1.0, kPictureWidth / width_);
        if (b.Type == ReportBlock::Table) return 60;
        return 24;
    };
    const Fonts& f = *fonts_;
    for (std::size_t i = 0; i < doc_.Blocks.size(); ++i) {
        const ReportBlock& b = doc_.Blocks[i];
        const int index = static_cast<int>(i);
        switch (b.Type) {
            case ReportBlock::PageBreak:
                // At the top of a page nothing is added, so a break right after a full page leaves
                // no empty one.
                if (y > 0) newPage();
                break;
            case ReportBlock::Title:
                // The title wraps at 80% of the width, leaving the right side free for text set
                // beside it.
                place({index, 0, TextHeight(f.title, width_ * 0.8, b.Text) + 4});
                break;
            case ReportBlock::Heading:
            case ReportBlock::Subheading: {
                const bool heading = b.Type == ReportBlock::Heading;
                // The gap separates a heading from the text above and is dropped at the top of a
                // page.
                const double before = y > 0 ? (heading ? 16 : 10) : 0;
                const double h = TextHeight(heading ? f.heading : f.subheading, width_, b.Text) + 4;
                // With y at 920, a gap of 16, a heading of 26 and a table next, 920 + 16 + 26 + 60
                // = 1022 exceeds 1001, so the heading starts the next page.
                if (y > 0 && y + before + h + keepWithNext(i + 1) > height_) newPage();
                else y += before;
                place({index, 0, h});
                break;
            }
            case ReportBlock::Paragraph: {
                if (b.Right) {
                    // Beside the block above it, on its line.
                    if (!pages_.back().empty()) {
                        // The piece copies the position and height of the last one and leaves y
                        // alone, as it takes no room of its own.
                        Piece piece{index, pages_.back().back().y, pages_.back().back().height};
                        pages_.back().push_back(piece);
                    }
                    break;
                }
                const double h = TextHeight(b.Bold ? f.bold : f.body, width_, b.Text) + 3;
                if (y > 0 && y + h > height_) newPage();
                place({index, 0, h});
                break;
            }
            case ReportBlock::Picture: {
                const double w = std::min(width_, kPictureWidth);
                const double h = w * b.Height / 1000.0 + 8;
                // Without the check on y, a block higher than a page would leave an empty page
                // before it.
                if (y > 0 && y + h > height_) newPage();
                place({index, 0, h});
                break;
            }
            case ReportBlock::Table: {
                std::vector<double> widths;
                // The widths are percentages of the text area.
                for (int share : b.Widths) widths.push_back(width_ * share / 100.0);
                auto rowHeight = [&](const std::vector<std::string>& row, bool header) {
                    double h = 0;
                    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
                        const bool boldCell = header || (b.FirstColumnBold && c == 0);
                        const QFont& font = f.Cell(b, boldCell);
                        // A figure stays on one line.
                        const bool figure = !header && c < b.Figures.size() && b.Figures[c];
                        // Measured as a single line even if wider than its column; PaintPiece
                        // draws it without wrapping for the same reason.
                        h = std::max(h, figure ? QFontMetricsF(font, dpi_.get()).height()
                                               : TextHeight(font, widths[c] - 2 * kPad, row[c]));
                    }
                    // Adds 5 pixels to the tallest cell. Painting starts the text 2.5 below the
                    // row's top, which leaves 2.5 under it.
                    return h + 2 * kPad - 1;
                };
                const double header = b.Header.empty() ? 0 : rowHeight(b.Header, true);
                headerHeights_[i] = static_cast<float>(header);
                auto& heights = rowHeights_[i];
                heights.reserve(b.Rows.size());
                for (const auto& row : b.Rows) {
                    heights.push_back(static_cast<float>(rowHeight(row, false)));
                    // The count runs through all tables and is reported once in 2000 rows, so that
                    // the callback costs little on a long report. Its false ends the layout with
                    // this table not yet placed.
                    if (progress && ++doneRows % 2000 == 0 && !progress(doneRows, totalRows)) {
                        complete_ = false;
                        return;
                    }
                }
                // Runs of whole rows, each under the header.
                std::size_t r = 0;
                while (r < b.Rows.size()) {
                    // A run starts only where the header and at least one row fit, so a header
                    // does not stand alone at the foot of a page.
                    if (y > 0 && y + header + heights[r] > height_) newPage();
                    Piece run{index, 0, header, static_cast<int>(r), static_cast<int>(r), !b.Header.empty()};
                    double h = header;
                    // The first row is taken whatever its height: a row higher than a page would
                    // otherwise never be placed and the loop would not end. With a header and rows
                    // of 20 each, an empty page of 1001 takes 49 rows, 1000 in all.
                    while (r < b.Rows.size() && (run.last == run.first || y + h + heights[r] <= height_)) {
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
    // A page break at the end of the document opens a page that nothing follows. The first page
    // stays even when it is empty.
    if (pages_.size() > 1 && pages_.back().empty()) pages_.pop_back();
    // Brings the progress to its end whatever the last multiple of 2000 was. Without rows it is
    // the only call, with 0 of 0.
    if (progress) progress(totalRows, totalRows);
}

// Paints one piece at the place Layout gave it, in the page's 96 dpi pixels. Each width and font
// here repeats the one it was measured with; if they differ, text runs out of its piece.
void ReportLayout::PaintPiece(QPainter& painter, const Piece& piece) const {
    const ReportBlock& b = doc_.Blocks[static_cast<std::size_t>(piece.block)];
    const Fonts& f = *fonts_;
    painter.setPen(Qt::black);
    switch (b.Type) {
        case ReportBlock::Title:
            DrawText(painter, f.title, QRectF(0, piece.y, width_ * 0.8, piece.height), b.Text, Qt::AlignLeft);
            break;
        case ReportBlock::Heading:
        case ReportBlock::Subheading:
            if (b.Type == ReportBlock::Heading) painter.setPen(QColor(0x1f, 0x3f, 0x7f));
            DrawText(painter, b.Type == ReportBlock::Heading ? f.heading : f.subheading,
                     QRectF(0, piece.y, width_, piece.height), b.Text, Qt::AlignLeft);
            break;
        case ReportBlock::Paragraph:
            // A right-hand paragraph has the height of the piece it stands beside; bottom
            // alignment puts it level with that piece's lower edge.
            DrawText(painter, b.Bold ? f.bold : f.body, QRectF(0, piece.y, width_, piece.height), b.Text,
                     b.Right ? Qt::AlignRight | Qt::AlignBottom : Qt::AlignLeft);
            break;
        case ReportBlock::Picture: {
            const auto it = pictures_.find(b.Text);
            // A picture name the constructor did not render leaves its space blank.
            if (it == pictures_.end()) break;
            const double w = std::min(width_, kPictureWidth);
            const QRectF target((width_ - w) / 2, piece.y + 4, w, w * b.Height / 1000.0);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, it->second);
            break;
        }
        case ReportBlock::Table: {
            // Holds one edge more than there are columns: shares of 30 and 70 on a width of 672
            // give 0, 201.6 and 672. Column c lies between edges c and c + 1.
            std::vector<double> lefts{0};
            for (int share : b.Widths) lefts.push_back(lefts.back() + width_ * share / 100.0);
            const QPen grid(QColor(0xa0, 0xa0, 0xa0), 0.6);
            auto drawRow = [&](const std::vector<std::string>& row, double top, double h, bool header,
                               const std::string* swatch) {
                if (header) painter.fillRect(QRectF(0, top, width_, h), QColor(0xe8, 0xe8, 0xe8));
                // The swatch fills the first cell up to its edges and is painted before the text,
                // which stays readable over it.
                if (swatch && !swatch->empty())
                    painter.fillRect(QRectF(lefts[0], top, lefts[1] - lefts[0], h), ColorOf(*swatch));
                for (std::size_t c = 0; c < row.size() && c + 1 < lefts.size(); ++c) {
                    const bool boldCell = header || (b.FirstColumnBold && c == 0);
                    const QFont& font = f.Cell(b, boldCell);
                    painter.setFont(font);
                    painter.setPen(Qt::black);
                    const bool figure = !header && c < b.Figures.size() && b.Figures[c];
                    const QRectF cell(lefts[c] + kPad, top + kPad - 0.5, lefts[c + 1] - lefts[c] - 2 * kPad, h);
                    // A figure too wide for its column runs out to the left in full, since a
                    // number cut short would be misread.
                    if (figure)
                        painter.drawText(cell, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, Q(row[c]));
                    else
                        DrawText(painter, font, cell, row[c], header ? Qt::AlignHCenter : Qt::AlignLeft);
                }
                painter.setPen(grid);
                painter.drawLine(QPointF(0, top + h), QPointF(width_, top + h));
            };
            double top = piece.y;
            const double header = headerHeights_[static_cast<std::size_t>(piece.block)];
            if (piece.header) {
                drawRow(b.Header, top, header, true, nullptr);
                top += header;
            }
            const auto& heights = rowHeights_[static_cast<std::size_t>(piece.block)];
            // The run covers the rows from first up to, but not including, last, so runs on
            // neighbouring pages share none.
            for (int r = piece.first; r < piece.last; ++r) {
                const auto ri = static_cast<std::size_t>(r);
                drawRow(b.Rows[ri], top, heights[ri], false, ri < b.Swatches.size() ? &b.Swatches[ri] : nullptr);
                top += heights[ri];
            }
            painter.setPen(grid);
            painter.setBrush(Qt::NoBrush);
            painter.drawLine(QPointF(0, piece.y), QPointF(width_, piece.y));
            // Drawn last, when top has reached the lower edge of the run and gives the length of
            // the column lines.
            for (double x : lefts) painter.drawLine(QPointF(x, piece.y), QPointF(x, top));
            break;
        }
        case ReportBlock::PageBreak: break;
    }
}

// Paints all pages in order and calls the progress after each one. False means that the device
// failed or that the callback asked to stop; the caller has to know which, and what was painted so
// far is not a whole report.
bool ReportLayout::Paint(QPagedPaintDevice& device, const Progress& progress) const {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // For a PDF at 600 dpi the scale is 6.25, so a text area of 672 pixels becomes 4200 dots.
    const qreal scale = device.logicalDpiY() / kTextDpi;
    const int count = PageCount();
    for (int i = 0; i < count; ++i) {
        // Beginning the painter opens the first page; a new one is asked for only from the second
        // on.
        if (i > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        // Saved and restored on each page, or the scale would multiply from page to page.
        painter.save();
        painter.scale(scale, scale);
        for (const Piece& piece : pages_[static_cast<std::size_t>(i)]) PaintPiece(painter, piece);
        // The footer in the bottom margin.
        const double top = height_ + 10;
        painter.setPen(QPen(QColor(90, 90, 90), 0.6));
        painter.drawLine(QPointF(0, top), QPointF(width_, top));
        painter.setFont(fonts_->footer);
        // Ends 30 pixels below the text area, within the bottom margin of 18 mm, which is about 68
        // pixels.
        const QRectF footer(0, top + 2, width_, 18);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, Q(ReportPageFooter(i + 1, count)));
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(texts::ApplicationTitle));
        painter.restore();
        if (progress && !progress(i + 1, count)) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

// Lays out, paints into a memory buffer and writes the file as the last step, so a cancel or a
// painting error leaves the file at path untouched. The first callback follows the table rows, the
// second the pages; either may be empty. The cancelled flag may be null, and a cancel also returns
// false with an error text.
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
    QByteArray bytes;
    {
        // The inner block ends the writer and then its buffer before the bytes are used below.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(ReportPageLayout());
        writer.setResolution(600);
        writer.setCreator(QString::fromUtf8(texts::ApplicationTitle));
        writer.setTitle(Q(layout.Title()));
        // Paint returns false for a cancel and for a device error alike; this flag tells them
        // apart.
        bool stopped = false;
        const bool painted = layout.Paint(writer, [&](int page, int count) {
            stopped = pageProgress && !pageProgress(page, count);
            return !stopped;
        });
        if (!painted) {
            if (cancelled) *cancelled = stopped;
            error = stopped ? "отменено" : "страницы не нарисованы";
            return false;
        }
    }
    return WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                               &error);
}

ReportWriters HeadlessReportWriters() {
    // The text layout needs an application of the GUI kind, but no display:
    // it is started on the offscreen platform when a PDF is asked for, and
    // ends with the writers.
    struct Holder {
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // are stored beside it. The application is declared last and so destroyed first.
        int argc = 1;
        char name[8] = "kalmeto";
        char* argv[2] = {name, nullptr};
        std::unique_ptr<QGuiApplication> app;
    };
    // Shared, because the writer function may be copied: each copy holds the same application, and
    // the last one ends it.
    auto holder = std::make_shared<Holder>();
    ReportWriters writers;
    writers.Pdf = [holder](const ReportPicture& picture, const std::string& path, std::string& error) {
        // An application that already runs is used as it is. Otherwise the platform must be set
        // before the new one is constructed, which is when Qt reads it; later calls find that
        // application and skip this.
        if (!QGuiApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            holder->app = std::make_unique<QGuiApplication>(holder->argc, holder->argv);
        }
        return WriteReportPdf(picture, path, error);
    };
    return writers;
}

}  // namespace kalmeto::gui
