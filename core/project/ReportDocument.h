#pragma once
// The printed report of a project as a document: a sequence of blocks
// (headings, paragraphs, tables, pictures) built from the report's picture,
// the same for the printer, the print preview and the PDF. Whoever prints it
// lays the blocks out on pages: a table row never parts over two pages, a
// table's header row repeats on every page the table reaches, long texts
// wrap, and every page gets its footer (ReportPageFooter). The pictures are
// named (kPiePicture, kBreakEvenPicture) and drawn by the printer.
#include <string>
#include <vector>

#include "economics/Analysis.h"
#include "project/Report.h"

namespace kalmeto {

inline constexpr const char* kPiePicture = "pie";
inline constexpr const char* kBreakEvenPicture = "break-even";

struct ReportDocumentInfo {
    std::string PrintDate;   // "22.12.2026"
    std::string ProgramName = "Kalmeto";
};

struct ReportBlock {
    enum Kind {
        Title,       // the project's name, large
        Heading,     // a section
        Subheading,  // a part of a section, kept with what follows
        Paragraph,   // wraps
        Table,       // Header repeats on each page; a row stays whole
        Picture,     // Text: the picture's name; Height: its height per 1000 of the width
        PageBreak,
    };
    Kind Type = Paragraph;
    std::string Text;
    bool Bold = false;
    bool Right = false;  // the paragraph to the right (beside the title)
    // A table: its header row, rows, the columns' shares of the width (in
    // percent, summing to 100), which columns hold figures (aligned to the
    // right, never broken), a bold first column, a smaller type, and per
    // row a colour swatch ("#rrggbb" or empty) drawn as the first column.
    std::vector<std::string> Header;
    ReportTable Rows;
    std::vector<int> Widths;
    std::vector<bool> Figures;
    bool FirstColumnBold = false;
    bool Small = false;
    std::vector<std::string> Swatches;
    int Height = 0;
};

struct ReportDocument {
    std::string Title;  // for the PDF's properties
    std::vector<ReportBlock> Blocks;
};

ReportDocument BuildReportDocument(const ReportPicture& picture, const ReportDocumentInfo& info);

// "стр. 2 из 7"
std::string ReportPageFooter(int page, int pageCount);

// The break-even chart as the analysis window draws it, under its title: the
// lines through the analysis' grid with the project's batch and the
// break-even point joined in, the two marks, the axis titles.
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

// A text as it may be drawn: broken UTF-8 becomes the replacement
// character, control characters other than line ends are dropped.
std::string PrintableText(const std::string& text);

}  // namespace kalmeto
