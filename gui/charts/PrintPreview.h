#pragma once
// The print preview of the report from the main window, and printing from it.
#include "project/Report.h"

class QWidget;

namespace kalmeto::gui {

// Modal; returns when the preview is closed.
void ShowReportPreview(QWidget* parent, const ReportPicture& picture);

}  // namespace kalmeto::gui
