/*
 * Lays the report out, then opens a modal print preview that paints the finished layout whenever
 * it asks for pages. One layout serves all these paints, and the layout and the painting take the
 * two halves of the progress.
 */
#include "PrintPreview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <memory>

#include "ReportPreview.h"
#include "ReportPrinter.h"
#include "WindowPlacement.h"

namespace kalmeto::gui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

}  // namespace

void ShowReportPreview(QWidget* parent, const ReportPicture& picture) {
    ReportDocumentInfo info;
    info.PrintDate = TodayText();
    std::unique_ptr<ReportLayout> layout;
    {
        ReportSteps steps(parent, QString::fromUtf8("Подготовка к печати..."));
        layout = std::make_unique<ReportLayout>(picture, info, steps.Half(0));
        // A layout that did not complete opens no preview. The block ends the progress display
        // before the dialog appears.
        if (!layout->Complete()) return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ReportPageLayout());
    printer.setDocName(Q(layout->Title()));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(QString::fromUtf8("Печать — ") + Q(picture.ProjectName));
    // The preview draws every page at once: a long report shows its progress
    // meanwhile (cancelled, the preview holds the pages drawn so far).
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&layout, &preview](QPrinter* target) {
                         // Paint requests can come repeatedly, so the page layout is set each
                         // time. The captured locals stay alive because exec() blocks.
                         target->setPageLayout(ReportPageLayout());
                         ReportSteps steps(&preview, QString::fromUtf8("Подготовка страниц..."));
                         layout->Paint(*target, steps.Half(1));
                     });
    preview.resize(900, 1000);
    FitOnScreen(preview);
    preview.exec();
}

}  // namespace kalmeto::gui
