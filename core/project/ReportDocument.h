#pragma once
// The printed report of a project: one rich-text (HTML) document built from
// the report's picture, the same for the printer, the print preview and the
// PDF. The pictures are referred to by name (kPiePicture, kBreakEvenPicture)
// and drawn by whoever lays the document out; the page footers too.
#include <string>
#include <vector>

#include "project/Report.h"

namespace kalmeto {

inline constexpr const char* kPiePicture = "kalmeto:pie";
inline constexpr const char* kBreakEvenPicture = "kalmeto:break-even";

struct ReportDocumentInfo {
    std::string PrintDate;   // "22.12.2026"
    std::string ProgramName = "Kalmeto";
    // The page width the pictures are sized for, in the document's pixels.
    int PictureWidth = 640;
};

// The break-even chart as the analysis window draws it, under its title: the lines through
// the grid of the analysis with the project's batch and the break-even point
// joined in, the two marks, the axis titles.
struct ReportChartMark {
    double X = 0, Y = 0;
    std::string Label;
};
struct ReportChart {
    std::vector<ChartPoint> Line;
    std::vector<ReportChartMark> Marks;
    std::string Title = "График безубыточности";
    std::string AxisBatch, AxisMoney;
};
bool ReportHasBreakEvenChart(const ReportPicture& picture);
ReportChart BreakEvenChart(const ReportPicture& picture);

// True when the picture has a pie to draw (a category with periodic costs).
bool ReportHasPie(const ReportPicture& picture);

std::string ReportHtml(const ReportPicture& picture, const ReportDocumentInfo& info);

// "стр. 2 из 7"
std::string ReportPageFooter(int page, int pageCount);

// Escapes a text for HTML; broken UTF-8 becomes the replacement character and
// control characters other than line ends are dropped.
std::string HtmlText(const std::string& text);

}  // namespace kalmeto
