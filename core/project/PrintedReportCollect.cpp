/*
 * Collects a report, streamed page by page, into one ReportPicture in memory whose pages hold
 * their rows packed as the printed report has them. Both CollectPrintedReport overloads pass a
 * PrintedSink to StreamReport and move its picture out afterwards. Begin replaces the whole
 * picture, so it has to come before the first Page call.
 */
#include <memory>

#include "base/StringConstant.h"
#include "components/MathSG.h"
#include "project/Report.h"
#include "project/ReportDocument.h"
#include "project/ReportWriting.h"

namespace kalmeto {

namespace {

// Keeps the picture and, of each page, only its rows as the printed report
// has them, packed while the page is shown.
class PrintedSink : public ReportSink {
public:
    ReportPicture picture;
    void Begin(const ReportPicture& p) override { picture = p; }
    void Page(const ReportPage& page) override {
        ReportPage& kept = picture.Pages.emplace_back(page);
        // The copy lets go of the page's row sources, since it outlives this call; the rows are
        // read from the page argument below.
        kept.Shown = nullptr;
        kept.Lines = nullptr;
        kept.Rows.clear();
        auto rows = std::make_shared<PackedRows>();
        // Taken after the page was added, so the first page has index 0.
        const std::size_t index = picture.Pages.size() - 1;
        const auto count = static_cast<std::size_t>(kPageCount);
        if (page.Shown || page.Lines) {
            // One buffer of six cells serves each row in turn, so AddPrintedCostRow has to be done
            // with it before the next row.
            std::vector<std::string> cells(6);
            EachPageRow(page, [&](const auto& row) {
                for (std::size_t c = 0; c < cells.size(); ++c) cells[c] = row[c];
                AddPrintedCostRow(*rows, index, count, cells);
            });
        } else {
            for (const auto& row : page.Rows) AddPrintedCostRow(*rows, index, count, row);
        }
        kept.Printed = std::move(rows);
    }
    void End(const ReportPicture&) override {}
};

}  // namespace

ReportPicture CollectPrintedReport(TMainWindow& form, TCategoryChooser& chooser, TDiagramWindow& diagram, TCostSummaryWindow& costs,
                                   TProductWindow& product, const std::string& file, int formatVersion,
                                   std::optional<Extended> targetProfit) {
    PrintedSink sink;
    StreamReport(form, chooser, diagram, costs, product, file, formatVersion, targetProfit, sink);
    return std::move(sink.picture);
}

ReportPicture CollectPrintedReport(const ProjectModel& model, const ProjectFigures& figures, const ReportSource& source) {
    PrintedSink sink;
    StreamReport(model, figures, source, sink);
    return std::move(sink.picture);
}

}  // namespace kalmeto
