#pragma once
// The report from the main window: the PDF and the workbook written with a
// progress dialog that a long report shows after half a second, with its
// cancel button. The print preview (charts/PrintPreview.h) shows the same.
#include <memory>
#include <string>

#include "ReportPrinter.h"
#include "project/Report.h"

class QProgressDialog;
class QString;
class QWidget;

namespace kalmeto::gui {

// A progress dialog of two halves: the layout's rows, then the pages.
class ReportSteps {
public:
    ReportSteps(QWidget* parent, const QString& text);
    ~ReportSteps();
    ReportSteps(const ReportSteps&) = delete;
    ReportSteps& operator=(const ReportSteps&) = delete;
    // The progress of half 0 or 1; false once the dialog was cancelled.
    Progress Half(int half);

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

bool WriteReportPdfShowingProgress(QWidget* parent, const ReportPicture& picture, const std::string& path,
                                   std::string& error, bool& cancelled);

// The workbook is written on a thread of its own while the dialog stays
// painted; a cancel stops it at its next row (or before the packed book
// replaces the file) and the dialog says so until it has stopped.
bool WriteReportWorkbookShowingProgress(QWidget* parent, const ReportPicture& picture, const std::string& path,
                                        std::string& error, bool& cancelled);

}  // namespace kalmeto::gui
