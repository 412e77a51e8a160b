#include "ReportPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDate>
#include <QFont>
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
    const int diameter = std::min(h * 92 / 100, w * 50 / 100);
    const QRectF pie((w / 2 - diameter) / 2.0 + w * 0.02, (h - diameter) / 2.0, diameter, diameter);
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
        font.setPixelSize(std::max(6, static_cast<int>(row * 0.62)));
        painter.setFont(font);
        const double left = w * 0.56;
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
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(ApplicationTitle));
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
        writer.setCreator(QString::fromUtf8(ApplicationTitle));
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

}  // namespace kalmeto::gui
