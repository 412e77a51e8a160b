#pragma once
// The report from the main window: the print preview (and printing from it)
// and the PDF written with a progress dialog that a long report shows after
// half a second, with its cancel button.
#include <string>

#include "project/Report.h"

class QWidget;

namespace kalmeto::gui {

// Modal; returns when the preview is closed.
void ShowReportPreview(QWidget* parent, const ReportPicture& picture);

bool WriteReportPdfShowingProgress(QWidget* parent, const ReportPicture& picture, const std::string& path,
                                   std::string& error, bool& cancelled);

}  // namespace kalmeto::gui
