#include "ReportPrinter.h"

#include "Application.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDate>
#include <QFont>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QPolygonF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextFrame>
#include <QUrl>
#include <cmath>
#include <vector>

#include "base/ProgramPaths.h"
#include "base/StringConstant.h"

namespace kalmeto::gui {

namespace {

constexpr qreal kTextDpi = 96;       // the document's pixels
constexpr qreal kFooterMm = 9;       // the footer's band in the bottom margin
constexpr int kPictureWidth = 640;   // in the document's pixels, below the page width

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QColor ColorOf(const std::string& text) {
    const QColor c(Q(text));
    return c.isValid() ? c : QColor(Qt::gray);
}

// The page's text area in the document's pixels.
QSizeF TextAreaPixels(const QPageLayout& layout) {
    const QRectF points = layout.paintRect(QPageLayout::Point);
    return {points.width() * kTextDpi / 72, points.height() * kTextDpi / 72};
}

}  // namespace

QPageLayout ReportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 14, 14, 18),
                       QPageLayout::Millimeter);
}

std::string TodayText() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString(); }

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
        text.remove(QChar(' ')).remove(QChar(0xA0)).replace(QChar(','), QChar('.'));
        const double v = std::max(0.0, text.toDouble(&ok));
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
            const double span = values[i] / total * 360.0;
            painter.setBrush(ColorOf(picture.Slices[i].OwnColor.empty() ? picture.Slices[i].Color
                                                                        : picture.Slices[i].OwnColor));
            painter.drawPie(pie, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16)));
            start += span;
        }
    }
    // The legend: a swatch and the slice's label per slice.
    const int n = static_cast<int>(picture.Slices.size());
    if (n > 0) {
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
            painter.drawText(QRectF(left + row, y, w - left - row - 4, row), Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(Q(s.Label).trimmed(), Qt::ElideRight,
                                                               static_cast<int>(w - left - row - 4)));
        }
    }
    return image;
}

QImage BreakEvenPicture(const ReportPicture& picture, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const ReportChart chart = BreakEvenChart(picture);
    if (chart.Line.empty()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    const int unit = std::max(1, h / 100);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(unit * 3);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    double xMax = 0, yLow = 0, yHigh = 0;
    for (const ChartPoint& pt : chart.Line) {
        xMax = std::max(xMax, static_cast<double>(pt.Batch));
        for (Extended v : {pt.Revenue, pt.TotalCosts, pt.FixedCosts, pt.Profit}) {
            yLow = std::min(yLow, static_cast<double>(v));
            yHigh = std::max(yHigh, static_cast<double>(v));
        }
    }
    if (xMax <= 0) xMax = 1;
    if (yHigh <= yLow) yHigh = yLow + 1;
    // Round steps for the axes.
    auto step = [](double span) {
        const double raw = span / 6;
        const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
        for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
            if (raw <= m * magnitude) return m * magnitude;
        return 10 * magnitude;
    };
    const double yStep = step(yHigh - yLow), xStep = step(xMax);
    yLow = std::floor(yLow / yStep) * yStep;
    yHigh = std::ceil(yHigh / yStep) * yStep;
    auto label = [](double v) { return QLocale(QLocale::Russian).toString(v, 'f', 0); };
    int labelWidth = 0;
    for (double v = yLow; v <= yHigh + yStep / 2; v += yStep) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label(v)));
    const QRectF plot(labelWidth + unit * 8, unit * 17, w - labelWidth - unit * 12, h - unit * 29);
    auto X = [&](double x) { return plot.left() + x / xMax * plot.width(); };
    auto Y = [&](double y) { return plot.bottom() - (y - yLow) / (yHigh - yLow) * plot.height(); };

    painter.setPen(QPen(QColor(225, 225, 225), unit / 4.0));
    for (double v = yLow; v <= yHigh + yStep / 2; v += yStep) painter.drawLine(QPointF(plot.left(), Y(v)), QPointF(plot.right(), Y(v)));
    for (double v = 0; v <= xMax + xStep / 2; v += xStep) painter.drawLine(QPointF(X(v), plot.top()), QPointF(X(v), plot.bottom()));
    painter.setPen(QPen(Qt::black, unit / 3.0));
    painter.drawRect(plot);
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
    painter.translate(unit * 2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -unit * 1, plot.height(), unit * 5), Qt::AlignHCenter | Qt::AlignTop, Q(chart.AxisMoney));
    painter.restore();

    // The colours and names of the analysis window's chart.
    struct Line {
        const char* name;
        QColor color;
        Extended ChartPoint::*value;
        Qt::PenStyle style;
    };
    const Line lines[] = {{"Выручка", QColor(0x1f, 0x77, 0xb4), &ChartPoint::Revenue, Qt::SolidLine},
                          {"Затраты", QColor(0xd6, 0x27, 0x28), &ChartPoint::TotalCosts, Qt::SolidLine},
                          {"Постоянные затраты", QColor(0x7f, 0x7f, 0x7f), &ChartPoint::FixedCosts, Qt::DashLine},
                          {"Прибыль", QColor(0x2c, 0xa0, 0x2c), &ChartPoint::Profit, Qt::SolidLine}};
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
        painter.setBrush(i == 0 && chart.Marks.size() == 2 ? QColor(0xd6, 0x27, 0x28).darker(130) : QColor(0x2c, 0xa0, 0x2c).darker(130));
        painter.drawEllipse(at, unit * 1.6, unit * 1.6);
        painter.setPen(QColor(0x20, 0x20, 0x20));
        const QString text = Q(m.Label);
        const double tw = QFontMetrics(bold).horizontalAdvance(text);
        double left = at.x() + unit * 2;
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
        x += unit * 10 + metrics.horizontalAdvance(name);
    }
    return image;
}

ReportLayout::ReportLayout(const ReportPicture& picture, const ReportDocumentInfo& givenInfo)
    : dpi_(std::make_unique<QImage>(1, 1, QImage::Format_RGB32)), doc_(std::make_unique<QTextDocument>()) {
    // Laid out for a fixed 96 dpi whatever the screen: the same pages on
    // every machine, and scaled to the printer's resolution when painted.
    dpi_->setDotsPerMeterX(static_cast<int>(std::lround(kTextDpi / 0.0254)));
    dpi_->setDotsPerMeterY(static_cast<int>(std::lround(kTextDpi / 0.0254)));
    doc_->documentLayout()->setPaintDevice(dpi_.get());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8.5);
    doc_->setDefaultFont(font);
    doc_->setPageSize(TextAreaPixels(ReportPageLayout()));
    doc_->setDocumentMargin(0);
    ReportDocumentInfo info = givenInfo;
    info.PictureWidth = kPictureWidth;
    if (ReportHasPie(picture)) {
        // Drawn at three times the size it takes on the page, for the printer.
        const QSize size(kPictureWidth * 3, kPictureWidth * 9 / 16 * 3);
        doc_->addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(kPiePicture)),
                          PiePicture(picture, size));
    }
    if (ReportHasBreakEvenChart(picture)) {
        const QSize size(kPictureWidth * 3, kPictureWidth * 5 / 8 * 3);
        doc_->addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(kBreakEvenPicture)),
                          BreakEvenPicture(picture, size));
    }
    doc_->setHtml(Q(ReportHtml(picture, info)));
}

ReportLayout::~ReportLayout() = default;

int ReportLayout::PageCount() const { return doc_->pageCount(); }

bool ReportLayout::Paint(QPagedPaintDevice& device, const PageProgress& progress) const {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const qreal dpi = device.logicalDpiY();
    const qreal scale = dpi / kTextDpi;
    const QSizeF area = doc_->pageSize();
    const int count = doc_->pageCount();
    const QRectF page(0, 0, area.width() * scale, area.height() * scale);
    QFont footerFont(QStringLiteral("DejaVu Sans"));
    footerFont.setPointSizeF(7.5);
    const qreal footerTop = page.bottom() + 2.5 / 25.4 * dpi;
    const QRectF footer(0, footerTop, page.width(), kFooterMm / 25.4 * dpi / 2);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        painter.save();
        painter.scale(scale, scale);
        painter.translate(0, -i * area.height());
        const QRectF clip(0, i * area.height(), area.width(), area.height());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc_->documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(footerFont);
        painter.setPen(QColor(90, 90, 90));
        painter.drawLine(QPointF(0, footerTop), QPointF(page.width(), footerTop));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, Q(ReportPageFooter(i + 1, count)));
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(texts::ApplicationTitle));
        if (progress && !progress(i + 1, count)) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

bool WriteReportPdf(const ReportPicture& picture, const std::string& path, std::string& error,
                    const PageProgress& progress, bool* cancelled) {
    if (cancelled) *cancelled = false;
    ReportDocumentInfo info;
    info.PrintDate = TodayText();
    ReportLayout layout(picture, info);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(ReportPageLayout());
        writer.setResolution(600);
        writer.setCreator(QString::fromUtf8(texts::ApplicationTitle));
        writer.setTitle(Q(picture.ProjectName));
        if (!layout.Paint(writer, progress)) {
            if (cancelled) *cancelled = true;
            error = "отменено";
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
        int argc = 1;
        char name[8] = "kalmeto";
        char* argv[2] = {name, nullptr};
        std::unique_ptr<QGuiApplication> app;
    };
    auto holder = std::make_shared<Holder>();
    ReportWriters writers;
    writers.Pdf = [holder](const ReportPicture& picture, const std::string& path, std::string& error) {
        if (!QGuiApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            holder->app = std::make_unique<QGuiApplication>(holder->argc, holder->argv);
        }
        return WriteReportPdf(picture, path, error);
    };
    return writers;
}

}  // namespace kalmeto::gui
