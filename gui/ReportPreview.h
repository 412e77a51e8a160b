#pragma once
// The report from the main window: the print preview (and printing from it),
// the PDF and the workbook written with a progress dialog that a long report
// shows after half a second, with its cancel button.
#include <string>

#include "project/Report.h"

class QWidget;

namespace kalmeto::gui {

// Modal; returns when the preview is closed.
void ShowReportPreview(QWidget* parent, const ReportPicture& picture);

bool WriteReportPdfShowingProgress(QWidget* parent, const ReportPicture& picture, const std::string& path,
                                   std::string& error, bool& cancelled);

// The workbook is written on a thread of its own while the dialog stays
// painted; a cancel stops it at its next row (or before the packed book
// replaces the file) and the dialog says so until it has stopped.
bool WriteReportWorkbookShowingProgress(QWidget* parent, const ReportPicture& picture, const std::string& path,
                                        std::string& error, bool& cancelled);

}  // namespace kalmeto::gui
