#pragma once
// The report document laid out by Qt's rich text: the pictures drawn, the
// pages painted with their footers onto a printer, a PDF writer or a print
// preview. One layout serves all three.
#include <QImage>
#include <QPageLayout>
#include <QTextDocument>
#include <functional>
#include <memory>
#include <string>

#include "project/Report.h"
#include "project/ReportDocument.h"

class QPagedPaintDevice;
class QPainter;

namespace kalmeto::gui {

// Asked after each page: the page just painted (from 1) and the page count;
// false stops the painting.
using PageProgress = std::function<bool(int page, int pageCount)>;

// A4 portrait with the report's margins.
QPageLayout ReportPageLayout();

// The pie of the diagram window in its slices' own colours, with a legend.
QImage PiePicture(const ReportPicture& picture, QSize size);

// The break-even chart of the analysis window: revenue, costs, fixed costs and
// profit over the batch, with the break-even point and the project's batch.
QImage BreakEvenPicture(const ReportPicture& picture, QSize size);

class ReportLayout {
public:
    ReportLayout(const ReportPicture& picture, const ReportDocumentInfo& info);
    ~ReportLayout();
    ReportLayout(const ReportLayout&) = delete;
    ReportLayout& operator=(const ReportLayout&) = delete;

    QTextDocument& Document() { return *doc_; }
    int PageCount() const;
    // Paints every page onto the device (its page layout set to
    // ReportPageLayout()), starting a new page between them. False when the
    // progress stopped it or the painter could not start.
    bool Paint(QPagedPaintDevice& device, const PageProgress& progress = {}) const;

private:
    std::unique_ptr<QImage> dpi_;  // the 96 dpi device the text is laid out for
    std::unique_ptr<QTextDocument> doc_;
};

// The date of printing as the report shows it.
std::string TodayText();

// Lays the report out and writes it as a PDF (fonts embedded) to path through
// a temporary file renamed over it when complete. False with error set when
// it is not written; cancelled true when progress stopped it; the old file
// stays untouched either way.
bool WriteReportPdf(const ReportPicture& picture, const std::string& path, std::string& error,
                    const PageProgress& progress = {}, bool* cancelled = nullptr);

}  // namespace kalmeto::gui
