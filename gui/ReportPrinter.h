#pragma once
// The report document laid out on A4 pages and painted with Qt: onto a
// printer, a PDF writer or a print preview, one layout for all three. A
// table row never parts over two pages, a table's header repeats on every
// page it reaches, long texts wrap; each page gets a header line with the
// project and its section, and "стр. N из M".
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "project/Report.h"
#include "project/ReportDocument.h"

class QPagedPaintDevice;
class QPainter;

namespace kalmeto::gui {

// Asked now and then while laying out (done of total rows) and after each
// page painted (page from 1, page count); false stops the work.
using Progress = std::function<bool(int done, int total)>;

// A4 portrait with the report's margins.
QPageLayout ReportPageLayout();

// The pie of the diagram window in its slices' own colours, with a legend.
QImage PiePicture(const ReportPicture& picture, QSize size);
// The break-even chart of the analysis window: revenue, costs, fixed costs and
// profit over the batch, with the break-even point and the project's batch.
QImage BreakEvenPicture(const ReportPicture& picture, QSize size);
// The tornado chart of the analysis window: the change of the annual net
// profit at -10 % and +10 % of each factor, the largest swing first.
QImage TornadoPicture(const ReportPicture& picture, QSize size);
// The plan's chart, drawn from PlanChart.
QImage PlanChartPicture(const ReportPicture& picture, QSize size);
// The risk simulation's histogram with its P10, P50 and P90 marked.
QImage RiskHistogramPicture(const ReportPicture& picture, QSize size);

class ReportLayout {
public:
    // Lays the document out; Complete() is false when progress stopped it.
    ReportLayout(const ReportPicture& picture, const ReportDocumentInfo& info, const Progress& progress = {});
    ~ReportLayout();
    ReportLayout(const ReportLayout&) = delete;
    ReportLayout& operator=(const ReportLayout&) = delete;

    bool Complete() const { return complete_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    const std::string& Title() const { return doc_.Title; }
    // Paints every page onto the device (its page layout set to
    // ReportPageLayout()), a new page between them. False when progress
    // stopped it or the painter could not start.
    bool Paint(QPagedPaintDevice& device, const Progress& progress = {}) const;

private:
    struct Piece {
        int block = 0;
        double y = 0, height = 0;
        int first = 0, last = 0;  // table rows [first, last)
        bool header = false;      // a table's header row above them
    };
    struct Fonts;
    class Shapes;
    void Layout(const Progress& progress);
    void PaintPiece(QPainter& painter, const Piece& piece) const;
    double TextHeight(const QFont& font, double width, const std::string& text) const;
    double MeasureText(const QFont& font, double width, const QString& text) const;
    double TableRowHeight(const ReportBlock& b, const std::vector<std::string>& row, bool header) const;
    double IndicatorHeight(const ReportBlock& b) const;
    void DrawText(QPainter& painter, const QFont& font, const QRectF& rect, const std::string& text,
                  Qt::Alignment align) const;
    // A figure on one line, to the right and the top of rect.
    void DrawFigure(QPainter& painter, const QFont& font, const QRectF& rect, const std::string& text) const;

    ReportDocument doc_;
    std::map<std::string, QImage> pictures_;
    std::vector<std::vector<Piece>> pages_;
    std::vector<std::vector<float>> rowHeights_;  // per block, per table row
    std::vector<float> headerHeights_;            // per block
    std::map<int, int> blockPages_;               // the page (from 1) each heading starts on
    std::vector<std::string> pageSections_;       // per page, the section it is in
    std::unique_ptr<QImage> dpi_;  // the 96 dpi device the text is measured on
    std::unique_ptr<Fonts> fonts_;
    std::unique_ptr<Shapes> shapes_;
    double width_ = 0, height_ = 0;  // the text area in the document's pixels
    bool complete_ = true;
};

// The date of printing as the report shows it.
std::string TodayText();

// Lays the report out and writes it as a PDF (fonts embedded) to path through
// a temporary file renamed over it when complete. False with error set when
// it is not written; *cancelled true when progress stopped it; the old file
// stays untouched either way. progress gets the layout's rows, then pages.
bool WriteReportPdf(const ReportPicture& picture, const std::string& path, std::string& error,
                    const Progress& layoutProgress = {}, const Progress& pageProgress = {},
                    bool* cancelled = nullptr);

}  // namespace kalmeto::gui
