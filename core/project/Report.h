#pragma once
// The economic picture of the open project as the windows show it, for the
// headless report: collected from the models as plain texts, then written as
// JSON, as aligned text for a terminal, or as CSV blocks.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economics/Analysis.h"
#include "economics/Financing.h"
#include "economics/Plan.h"
#include "economics/Scenarios.h"

namespace kalmeto {

class TMainWindow;
class TStringGrid;
class TCategoryChooser;
class TDiagramWindow;
class TCostSummaryWindow;
class TProductWindow;
struct CostLine;
struct ProjectModel;
struct ProjectFigures;

using ReportTable = std::vector<std::vector<std::string>>;  // rows of cells
class PackedRows;

struct WorkbookRows;  // the cost pages' rows as the workbook writes them (project/Workbook.h)

struct ReportPage {
    std::string Tab;
    std::string Title;
    bool UnforeseenEnabled = false;
    std::string UnforeseenPercent;
    ReportTable Rows;                 // columns 0 to 5 as shown, numbered
    std::vector<std::string> Totals;  // row 1 of the totals line
    // While the report streams, the rows are not copied: Rows stays empty and
    // they are read from the table showing the page (its rows below the
    // fixed ones), which holds them until the sink is done with the page.
    const TStringGrid* Shown = nullptr;
    // Or read from the lines of the project model.
    const std::vector<CostLine>* Lines = nullptr;
    // Collected for the printed report alone: the rows as its table prints
    // them, packed (Rows then stays empty).
    std::shared_ptr<const PackedRows> Printed;
};


struct ReportSlice {
    std::string Label;
    std::string Value;  // money text
    std::string Color;  // "#rrggbb", as shown (the selected category's slice highlighted)
    std::string OwnColor;  // the slice's own colour, without the highlight
};

// One line of the diagram's list with the sums its window shows for it.
struct ReportCategory {
    std::string Name;
    std::string Share;      // the pie's percentage ("33,3908%"), empty without periodic costs
    std::string PerYear;    // periodic costs per year
    std::string PerUnit;    // periodic costs per unit of product
    std::string OneTime;    // one-time investments
    std::string Color;      // its slice's own colour, empty without a slice
};

struct ReportPicture {
    std::string File;
    std::string ProjectName;  // as the window's caption names the project
    std::string Author;       // "Составитель" of the options, for the printed report only
    int FormatVersion = 3;
    bool CalculationError = false;
    ReportTable Calendar;
    std::vector<std::string> StatusLine;
    std::string ProductName, Batch, BatchPeriod, Price;
    std::vector<ReportPage> Pages;
    ReportTable ProfitTable, CostSummary, ProductTable, AuxProducts;
    std::string BreakEvenValue, BreakEvenPeriod;
    bool TakeEnabled = false;
    std::string Investments, AnnualProfit;
    ReportTable PaybackTable;
    std::vector<std::string> Notes, Categories;
    int RotationAngle = 0;
    int SortOrder = 0;
    std::vector<std::string> DiagramList;
    std::vector<ReportSlice> Slices;
    std::vector<ReportCategory> CategorySums;
    // The analysis (Available false while the calculation has its error
    // indicator on or the batch is not above 0); TargetAsked: the report
    // was asked for a target profit.
    EconomicAnalysis Analysis;
    bool TargetAsked = false;
    // The figures the calculation took and what it made of them, for the
    // workbook's formulas and their values.
    EconomicInputs Inputs;
    EconomicPicture Economics;
    // The cash-flow plan, when the project has plan settings (or the report
    // was given some): the settings applied, the project's year (the first
    // year of the plan) and the plan itself.
    std::optional<PlanSettings> PlanSettingsApplied;
    int PlanFirstYear = 0;
    PlanPicture Plan;
    // The plan's financing, when the project's plan has loans: the settings
    // applied and the financing itself.
    std::optional<FinancingSettings> FinancingApplied;
    FinancingPicture Financing;
    // The scenarios (none: the project has none) with their figures, the
    // base first; the critical values; the risk simulation when the project
    // has ranges.
    std::vector<Scenario> Scenarios;
    std::vector<ScenarioFigures> ScenarioResults;
    CriticalValues Critical;
    std::optional<RiskSettings> RiskApplied;
    RiskResult Risk;
    // Collected for the workbook (CollectWorkbookReport): the pages' rows
    // are kept here, compactly, and Pages hold their headers alone.
    std::shared_ptr<const WorkbookRows> BookRows;
};

// Receives the report while it is collected: first the picture without the
// pages, then each page while it is shown, then the picture again at the end.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void Begin(const ReportPicture& picture) = 0;
    virtual void Page(const ReportPage& page) = 0;
    virtual void End(const ReportPicture& picture) = 0;
};

// Reads the picture from the models. Every page is shown once in turn (the
// page shown before is shown again at the end) and the diagram window is
// filled and closed; nothing of the project changes. targetProfit: a wanted
// net profit per year for the analysis, above 0.
ReportPicture CollectReport(TMainWindow& form, TCategoryChooser& chooser, TDiagramWindow& diagram, TCostSummaryWindow& costs,
                            TProductWindow& product, const std::string& file, int formatVersion,
                            std::optional<Extended> targetProfit = std::nullopt);
// The same, handed to the sink as it is read: no page is kept once the sink
// has had it.
void StreamReport(TMainWindow& form, TCategoryChooser& chooser, TDiagramWindow& diagram, TCostSummaryWindow& costs,
                  TProductWindow& product, const std::string& file, int formatVersion,
                  std::optional<Extended> targetProfit, ReportSink& sink);

// What the report of a project model takes beside it: the file's path and
// format version, the project's name, "Составитель" for the printed report
// and the target profit of the analysis (above 0), if any.
struct ReportSource {
    std::string File;
    int FormatVersion = 3;
    std::string ProjectName;
    std::string Author;
    std::optional<Extended> TargetProfit;
};
// The picture of a project model from its figures (EvaluateProject), with
// the texts the windows show for them; no window takes part.
ReportPicture CollectReport(const ProjectModel& model, const ProjectFigures& figures, const ReportSource& source);
// The same, handed to the sink page by page.
void StreamReport(const ProjectModel& model, const ProjectFigures& figures, const ReportSource& source,
                  ReportSink& sink);

// A sink that writes the report as JSON, text or CSV ("json", "text", "csv")
// to the stream as it comes, the same bytes as ReportJson, ReportText and
// ReportCsv give for the whole picture.
std::unique_ptr<ReportSink> ReportWriter(const std::string& format, std::ostream& out);

// The analysis' figures as label and value rows, as its window shows them.
ReportTable AnalysisFigureRows(const ReportPicture& picture);
// Why the analysis is not there.
const char* AnalysisUnavailable(const ReportPicture& picture);

// The plan as rows: its settings (a name, then one cell per value), its
// periods (a header row, then label and figures) and its indicators (name,
// value, why it is missing or the note on several rates).
ReportTable PlanSettingsRows(const PlanSettings& settings);
ReportTable PlanPeriodRows(const ReportPicture& picture);
ReportTable PlanIndicatorRows(const PlanPicture& plan);

// The financing as rows: its settings (own funds, threshold, then a header
// and one row per loan), the periods (a header row, then label and figures),
// the indicators (name, value, why it is missing), one loan's schedule (a
// header row, then one row per payment) and sources and uses (a header row,
// the uses, the sources, the shortfall).
ReportTable FinancingSettingsRows(const ReportPicture& picture);
ReportTable FinancingPeriodRows(const ReportPicture& picture);
ReportTable FinancingIndicatorTable(const ReportPicture& picture);
ReportTable LoanScheduleRows(const ReportPicture& picture, std::size_t loan);
// The same by calendar years: interest and principal paid in each, the
// balance at its end.
ReportTable LoanScheduleByYears(const ReportPicture& picture, std::size_t loan);
ReportTable SourcesAndUsesRows(const ReportPicture& picture);
// The scenarios as a table (a header row of names, then a row per figure),
// the critical values (factor, the change that brings the profit to 0 and
// the one for ЧДД) and the risk simulation (its figures, then the factors'
// rank correlations).
ReportTable ScenarioTableRows(const ReportPicture& picture);
ReportTable CriticalValueRows(const ReportPicture& picture);
ReportTable RiskRows(const ReportPicture& picture);

std::string ReportJson(const ReportPicture& picture);
std::string ReportText(const ReportPicture& picture);
std::string ReportCsv(const ReportPicture& picture);

}  // namespace kalmeto
