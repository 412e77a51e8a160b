#pragma once
// The printed report of a project as a document: a sequence of blocks
// (headings, paragraphs, tables, pictures) built from the report's picture,
// the same for the printer, the print preview and the PDF. Whoever prints it
// lays the blocks out on pages: a table row never parts over two pages, a
// table's header row repeats on every page the table reaches, long texts
// wrap, a part that fits on a page is not begun at the foot of another, and
// every page gets its header line (the project and the section) and its
// footer (ReportPageFooter). The pictures are named (kPiePicture,
// kBreakEvenPicture, kTornadoPicture, kPlanPicture, kRiskPicture) and drawn
// by the printer.
//
// Figures are written as an accountant writes them, whatever the windows
// show: digit groups parted by a no-break space, the program's decimal
// separator, money with two decimals (rounded half away from zero), a
// per-unit amount with four where two would hide part of it (see
// PrintedPerUnit), percentages with two, quantities with their own decimals.
#include <memory>
#include <string>
#include <vector>

#include "economics/Analysis.h"
#include "project/Report.h"

namespace kalmeto {

inline constexpr const char* kPiePicture = "pie";
inline constexpr const char* kBreakEvenPicture = "break-even";
inline constexpr const char* kTornadoPicture = "tornado";
inline constexpr const char* kPlanPicture = "plan";
inline constexpr const char* kRiskPicture = "risk";

struct ReportDocumentInfo {
    std::string PrintDate;   // "22.12.2026"
    std::string ProgramName = "Kalmeto";
};

// The group separator of printed figures: a no-break space (U+00A0).
inline constexpr const char* kPrintedGroupSeparator = "\xC2\xA0";
// A figure text of the program ("17220154.7661", either separator) as the
// report prints it; any other text ("нет прибыли", "—", "") as it is.
// Money: "17 220 154,77".
std::string PrintedMoney(const std::string& text);
// A per-unit amount: two decimals, or four when rounding to two would change
// it by more than a thousandth of its value ("13.8782" -> "13,88",
// "0.4042" -> "0,4042", "0.084" -> "0,0840", "48" -> "48,00").
std::string PrintedPerUnit(const std::string& text);
// A percentage with two decimals, its sign kept: "95.6341%" -> "95,63 %",
// "6" -> "6,00".
std::string PrintedPercent(const std::string& text);
// A count or a quantity: grouped, its decimals as they are ("7086.0656" ->
// "7 086,0656", "370500" -> "370 500").
std::string PrintedQuantity(const std::string& text);
// A plain figure with two decimals, not grouped by kind ("13.1815" -> "13,18").
std::string PrintedRatio(const std::string& text);

// Rows of a table kept as one text, each cell ended by a zero byte (which no
// printable text holds): a table of a million rows in a fraction of the
// memory its cells take as strings.
class PackedRows {
public:
    void Add(const std::vector<std::string>& cells);
    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    // Row r into cells, their strings reused.
    void Row(std::size_t r, std::vector<std::string>& cells) const;

private:
    std::string text_;
    std::vector<std::size_t> starts_;
};

// Adds a row of the index-th of pageCount pages of costs to rows as the
// printed report's table of the page has it, unless the report leaves it out
// (nothing from its price on).
void AddPrintedCostRow(PackedRows& rows, std::size_t index, std::size_t pageCount, std::vector<std::string> row);

struct ReportBlock {
    enum Kind {
        Title,       // the project's name, large
        Heading,     // a section
        Subheading,  // a part of a section, kept with what follows
        Paragraph,   // wraps
        Table,       // Header repeats on each page; a row stays whole
        Picture,     // Text: the picture's name; Height: its height per 1000 of the width
        PageBreak,
        Contents,    // the sections (Targets: their Heading blocks) with their pages
        Indicator,   // Text: the name, Value: the figure, Meaning: one line in plain words
    };
    Kind Type = Paragraph;
    std::string Text;
    bool Bold = false;
    bool Right = false;  // the paragraph to the right (beside the title)
    // A table: its header row, rows, the columns' shares of the width (in
    // percent, summing to 100), which columns hold figures (aligned to the
    // right, never broken), a bold first column, and per row a colour swatch
    // ("#rrggbb" or empty) drawn outlined as the first column, with the
    // category's number in it where the pie's palette repeats its colour.
    std::vector<std::string> Header;
    ReportTable Rows;
    std::shared_ptr<const PackedRows> Packed;  // the rows, when they are kept packed (Rows then empty)
    std::vector<int> Widths;
    std::vector<bool> Figures;
    bool FirstColumnBold = false;
    std::vector<std::string> Swatches;
    std::vector<std::string> SwatchNumbers;
    int Height = 0;
    std::vector<int> Targets;
    std::string Value, Meaning;
};

// A table's rows, in Rows or packed: their count, and row r (into scratch
// when packed).
std::size_t TableRowCount(const ReportBlock& b);
const std::vector<std::string>& TableRow(const ReportBlock& b, std::size_t r, std::vector<std::string>& scratch);

struct ReportDocument {
    std::string Title;        // for the PDF's properties and the header line
    std::vector<ReportBlock> Blocks;
};

// The number each slice of the pie carries, by slice: "" for a slice whose
// colour no other slice has, else its place in the legend ("3").
std::vector<std::string> PieSliceNumbers(const ReportPicture& picture);
// A slice's label with its percentage as printed: "Персонал 33.3908%" ->
// "Персонал 33,39 %".
std::string PrintedSliceLabel(const std::string& label);

ReportDocument BuildReportDocument(const ReportPicture& picture, const ReportDocumentInfo& info);

// The picture as CollectReport gives it for the printed report, with the rows
// of each page not kept as cells but printed and packed as they are read
// (ReportPage::Printed): a long project's report without its rows twice in
// memory.
ReportPicture CollectPrintedReport(TMainWindow& form, TCategoryChooser& chooser, TDiagramWindow& diagram, TCostSummaryWindow& costs,
                                   TProductWindow& product, const std::string& file, int formatVersion,
                                   std::optional<Extended> targetProfit = std::nullopt);
// The same of a project model and its figures.
ReportPicture CollectPrintedReport(const ProjectModel& model, const ProjectFigures& figures, const ReportSource& source);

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

// The tornado chart: per factor the change of the annual net profit at -10 %
// and +10 % of it, the largest swing first.
struct ReportTornadoBar {
    std::string Factor;
    bool HasMinus = false, HasPlus = false;
    double Minus = 0, Plus = 0;
    std::string MinusText, PlusText;  // as printed, with their sign
};
struct ReportTornado {
    std::string Title = "Влияние факторов на годовую прибыль (±10 %)";
    std::string Axis;
    std::vector<ReportTornadoBar> Bars;
};
bool ReportHasTornado(const ReportPicture& picture);
ReportTornado TornadoChart(const ReportPicture& picture);

// The plan's chart: per line of the plan's table by years (the start, then
// each year with its months added up) the cash flow as a bar, and the
// cumulative and the discounted cumulative at the line's end; the paybacks,
// in years from the start, where they exist.
struct ReportPlanYear {
    std::string Label;
    double Flow = 0, Cumulative = 0, DiscountedCumulative = 0;
    std::string FlowText, CumulativeText, DiscountedCumulativeText;  // as printed
};
struct ReportPlanChart {
    std::string Title = "График денежных потоков";
    std::string Axis;
    std::vector<ReportPlanYear> Years;
    bool HasPayback = false, HasDiscountedPayback = false;
    double Payback = 0, DiscountedPayback = 0;
    std::string PaybackLabel, DiscountedPaybackLabel;
};
bool ReportHasPlanChart(const ReportPicture& picture);
ReportPlanChart PlanChart(const ReportPicture& picture);

// A text as it may be drawn: broken UTF-8 becomes the replacement
// character, control characters other than line ends are dropped.
std::string PrintableText(const std::string& text);

}  // namespace kalmeto
