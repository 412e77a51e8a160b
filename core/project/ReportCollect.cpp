// The report's picture collected from the models of the open project.
#include "project/Report.h"

#include <algorithm>
#include <sstream>

#include "base/Numbers.h"
#include "mainwindow/MainWindow.h"
#include "project/AnalysisLink.h"
#include "project/ReportWriting.h"
#include "windows/FinancingTexts.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"
#include "windows/ScenarioTexts.h"

namespace kalmeto {

namespace {

ReportTable AllCells(const TStringGrid& grid, int firstRow = 0) {
    ReportTable table;
    for (int r = firstRow; r < grid.RowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < grid.ColCount(); ++c) row.push_back(grid.Cells(c, r));
        table.push_back(std::move(row));
    }
    return table;
}

std::string ShareText(Extended value) {
    try {
        return FormatMoney(RoundMoney(value));
    } catch (const ArithmeticError&) {
        return FormatReal(value);
    }
}

}  // namespace

void StreamReport(TMainWindow& form, TCategoryChooser& chooser, TDiagramWindow& diagram, TCostSummaryWindow& costs,
                  TProductWindow& product, const std::string& file, int formatVersion,
                  std::optional<Extended> targetProfit, ReportSink& sink) {
    ReportPicture p;
    p.File = file;
    p.ProjectName = form.ProjectName;
    if (form.Options) p.Author = form.Options->Author;
    p.FormatVersion = formatVersion;
    p.CalculationError = form.ErrorIndicatorOn();
    for (int r = 0; r < form.calendarTable.RowCount(); ++r) p.Calendar.push_back({form.calendarTable.Cells(0, r), form.calendarTable.Cells(1, r)});
    p.StatusLine = {form.calendarStatus.PanelText(0), form.calendarStatus.PanelText(1)};
    p.ProductName = form.productNameField.Text();
    p.Batch = form.batchField.Text();
    p.BatchPeriod = form.CB.ItemText();
    p.Price = form.priceField.Text();

    // The shown page may hold edits its stored copy does not have yet: it is
    // stored first, so that showing it again at the end gives it back as it
    // was, and the report gets its rows as the window shows them. The current
    // cell and the scrolling come back too.
    const int shown = form.CurrentPage;
    const int col = form.SG.Col(), row = form.SG.Row(), top = form.SG.TopRow(), left = form.SG.LeftCol();
    form.StorePage(shown);

    // What the other windows show does not depend on the page shown: it is
    // read first, so that the pages can go to the sink one by one.
    p.ProfitTable = AllCells(form.profitTable);
    p.CostSummary = AllCells(costs.SG);
    p.ProductTable = AllCells(product.SG);
    p.AuxProducts = AllCells(product.SG2);
    p.BreakEvenValue = form.breakEvenField.Text();
    p.BreakEvenPeriod = form.breakEvenPeriodLabel.Caption();
    p.TakeEnabled = form.takeBreakEvenButton.Enabled();
    p.Investments = form.investmentField.Text();
    p.AnnualProfit = form.annualProfitField.Text();
    p.PaybackTable = AllCells(form.paybackTable);
    p.Notes = form.notes.Lines();
    p.Categories = chooser.CB.Items();

    p.RotationAngle = diagram.PieAngle;
    p.SortOrder = diagram.SortMode;
    // The report reads each category's totals, none of its rows: the
    // categories keep their sums only.
    diagram.ActivateSumsOnly();
    for (int i = 0; i < diagram.LB.Count(); ++i) p.DiagramList.push_back(diagram.LB.Line(i));
    for (const TPieSlice& slice : diagram.pieChart.Slices())
        p.Slices.push_back({slice.Label, ShareText(slice.Value), ColorText(slice.SliceColor), ColorText(slice.SliceColor)});
    // Each category shown in turn, as a click on its line shows it.
    for (int i = 0; i < diagram.LB.Count(); ++i) {
        TCategoryNode* node = diagram.LB.Object(i);
        if (!node) continue;
        ReportCategory c;
        // The list sets its own line apart with a no-break space in front.
        c.Name = Trimmed(diagram.LB.Line(i));
        while (c.Name.rfind("\xC2\xA0", 0) == 0) c.Name = Trimmed(c.Name.substr(2));
        node->ShowCategory();
        const TMathSG& sg = diagram.categoryCostsTable;
        if (sg.RowCount() > 1 && sg.ColCount() > 10) {
            c.PerYear = sg.Cells(3, 1);
            c.PerUnit = sg.Cells(10, 1);
        }
        if (diagram.categoryInvestmentTable.RowCount() > 1 && diagram.categoryInvestmentTable.ColCount() > 1) c.OneTime = diagram.categoryInvestmentTable.Cells(1, 1);
        const auto& slices = diagram.pieChart.Slices();
        if (node->SliceIndex >= 0 && node->SliceIndex < static_cast<int>(slices.size())) {
            const auto index = static_cast<std::size_t>(node->SliceIndex);
            c.Color = ColorText(node->PieSliceColor);
            c.Share = ShareText(slices[index].Value) + "%";
            if (index < p.Slices.size()) p.Slices[index].OwnColor = c.Color;
        }
        p.CategorySums.push_back(std::move(c));
    }
    diagram.FormClose();

    p.Inputs = ProjectInputs(form);
    p.Economics = Evaluate(p.Inputs);
    AddEngineFigures(p,
                     {form.ProjectPlan, form.ProjectFinancing, form.ProjectScenarios, form.ProjectRisk,
                      static_cast<int>(form.calendarTable.GetCellInt64(1, 0)), targetProfit},
                     [&diagram] { return InvestmentCategories(diagram.Index(), diagram.Calc()); });

    sink.Begin(p);
    for (int page = 0; page < kPageCount; ++page) {
        // A totals line the window cannot show (a figure beyond the money
        // range) is reported empty rather than with another page's figures.
        for (int c = 0; c < form.pageTotalsTable.ColCount(); ++c) form.pageTotalsTable.SetCells(c, 1, "");
        form.ShowPage(page);
        ReportPage rp;
        rp.Tab = page < static_cast<int>(form.pageTabs.Items().size()) ? form.pageTabs.Items()[static_cast<std::size_t>(page)]
                                                                 : PageTabNames()[static_cast<std::size_t>(page)];
        rp.Title = form.PageTitleLine(page);
        rp.UnforeseenEnabled = form.unforeseenCheck.Checked();
        rp.UnforeseenPercent = form.unforeseenPercentField.Text();
        rp.Shown = &form.SG;
        for (int c = 0; c < form.pageTotalsTable.ColCount(); ++c) rp.Totals.push_back(form.pageTotalsTable.Cells(c, 1));
        sink.Page(rp);
    }
    form.ShowPage(shown);
    if (row < form.SG.RowCount() && col < form.SG.ColCount() && (form.SG.Col() != col || form.SG.Row() != row))
        form.SG.FocusCell(col, row);
    if (form.SG.TopRow() != top || form.SG.LeftCol() != left) form.SG.SetTopLeft(left, top);
    sink.End(p);
}

ReportPicture CollectReport(TMainWindow& form, TCategoryChooser& chooser, TDiagramWindow& diagram, TCostSummaryWindow& costs,
                            TProductWindow& product, const std::string& file, int formatVersion,
                            std::optional<Extended> targetProfit) {
    PictureSink sink;
    StreamReport(form, chooser, diagram, costs, product, file, formatVersion, targetProfit, sink);
    return std::move(sink.picture);
}

}  // namespace kalmeto
