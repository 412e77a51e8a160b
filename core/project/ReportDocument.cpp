#include "project/ReportDocument.h"

#include "windows/PlanTexts.h"

#include <algorithm>

#include "base/Cp1251.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "windows/FinancingTexts.h"

namespace kalmeto {

std::string PrintableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c >= 0x20 ? c != 0x7F : c == '\n') out.push_back(static_cast<char>(c));
            else if (c == '\t') out.push_back(' ');
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int n = DecodeUtf8(text, i, cp);
        if (n <= 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            if (cp >= 0xA0) out.append(text, i, static_cast<std::size_t>(n));  // C1 controls dropped
            i += static_cast<std::size_t>(n);
        }
    }
    return out;
}

std::string ReportPageFooter(int page, int pageCount) {
    return "стр. " + FormatWholeNumber(page) + " из " + FormatWholeNumber(pageCount);
}

bool ReportHasPie(const ReportPicture& p) { return !p.Slices.empty(); }

bool ReportHasBreakEvenChart(const ReportPicture& p) { return p.Analysis.Available && !p.Analysis.Chart.empty(); }

ReportChart BreakEvenChart(const ReportPicture& p) {
    ReportChart chart;
    const EconomicAnalysis& a = p.Analysis;
    if (!ReportHasBreakEvenChart(p)) return chart;
    chart.Line = a.Chart;
    std::vector<Extended> extra{a.Batch};
    if (a.BreakEven) extra.push_back(*a.BreakEven);
    for (Extended q : extra) chart.Line.push_back(ChartAt(a, q));
    std::sort(chart.Line.begin(), chart.Line.end(),
              [](const ChartPoint& x, const ChartPoint& y) { return x.Batch < y.Batch; });
    if (a.BreakEven) {
        const ChartPoint pt = ChartAt(a, *a.BreakEven);
        chart.Marks.push_back({static_cast<double>(pt.Batch), static_cast<double>(pt.Revenue),
                               "Точка безубыточности: " + FigureText(MoneyFigure(*a.BreakEven)) + " ед."});
    }
    const ChartPoint b = ChartAt(a, a.Batch);
    chart.Marks.push_back({static_cast<double>(b.Batch), static_cast<double>(b.Profit),
                           "Партия проекта: " + FigureText(MoneyFigure(a.Batch)) + " ед."});
    chart.AxisBatch = "Партия, ед. " + p.BatchPeriod;
    std::string currency;
    for (const auto& row : p.Calendar)
        if (row.size() >= 2 && row[0] == "Денежная единица") currency = row[1];
    chart.AxisMoney = currency.empty() ? std::string("За год") : "За год, " + currency;
    return chart;
}

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool HasContent(const std::vector<std::string>& row, std::size_t from) {
    for (std::size_t i = from; i < row.size(); ++i)
        if (!row[i].empty()) return true;
    return false;
}

// A label column and nine of figures.
const std::vector<int> kPeriodWidths = {15, 8, 11, 10, 10, 9, 9, 9, 9, 10};

class Builder {
public:
    ReportDocument doc;
    ReportBlock& Add(ReportBlock::Kind kind, const std::string& text = {}) {
        doc.Blocks.emplace_back();
        doc.Blocks.back().Type = kind;
        doc.Blocks.back().Text = PrintableText(text);
        return doc.Blocks.back();
    }
    void Paragraph(const std::string& text, bool bold = false) { Add(ReportBlock::Paragraph, text).Bold = bold; }
    // Label and value lines.
    void Pairs(const ReportTable& rows, int labelWidth = 45) {
        ReportBlock& b = Add(ReportBlock::Table);
        b.Rows = Clean(rows);
        b.Widths = {labelWidth, 100 - labelWidth};
        b.Figures = {false, true};
    }
    // A table of a window's grid: its row 0 is the header.
    void Grid(const ReportTable& grid, const std::vector<int>& widths, bool small) {
        if (grid.empty()) return;
        ReportBlock& b = Add(ReportBlock::Table);
        for (const auto& cell : grid.front()) b.Header.push_back(PrintableText(cell));
        b.Rows = Clean(ReportTable(grid.begin() + 1, grid.end()));
        b.Widths = widths;
        b.Figures.assign(widths.size(), true);
        b.Figures[0] = false;
        b.FirstColumnBold = true;
        b.Small = small;
    }
    static ReportTable Clean(const ReportTable& rows) {
        ReportTable out;
        out.reserve(rows.size());
        for (const auto& row : rows) {
            std::vector<std::string> cells;
            cells.reserve(row.size());
            for (const auto& cell : row) cells.push_back(PrintableText(cell));
            out.push_back(std::move(cells));
        }
        return out;
    }
};

// The plan: its settings, the flows by years (months added up into their
// year), the indicators.
void PlanSection(Builder& h, const ReportPicture& p) {
    const PlanPicture& plan = p.Plan;
    h.Add(ReportBlock::Heading, "План денежных потоков");
    h.Add(ReportBlock::Subheading, "Допущения");
    ReportTable settings;
    for (const auto& row : PlanSettingsRows(*p.PlanSettingsApplied)) {
        std::string values;
        for (std::size_t i = 1; i < row.size(); ++i) values += (i > 1 ? "; " : "") + row[i];
        settings.push_back({row[0], values});
    }
    h.Pairs(settings, 40);
    if (!plan.Available()) {
        h.Paragraph(PlanReason(plan));
        return;
    }
    h.Add(ReportBlock::Subheading, "Денежный поток по годам");
    ReportBlock& b = h.Add(ReportBlock::Table);
    b.Header = {"Год", "Выручка", "Затраты", "Чистая прибыль", "Вложения", "Остаточ. стоимость", "Денежный поток",
                "Накопл. поток", "Дисконт. поток", "Накопл. дисконт."};
    b.Widths = {8, 11, 11, 10, 9, 8, 11, 11, 10, 11};
    b.Figures.assign(b.Widths.size(), true);
    b.Small = true;
    struct Year {
        std::string label;
        Extended revenue = 0, costs = 0, net = 0, investments = 0, residual = 0, flow = 0, discounted = 0;
        Extended cumulative = 0, discountedCumulative = 0;
    };
    std::vector<Year> years;
    for (const PlanPeriod& e : plan.Periods) {
        // Period 0, then each year's first period, begins a line.
        if (e.Period == 0 || e.Month == 1) {
            years.push_back({});
            years.back().label = PlanPeriodLabel(e, PlanStep::Year, p.PlanFirstYear);
        }
        Year& y = years.back();
        y.revenue += e.Revenue;
        y.costs += e.UnitCosts + e.TurnoverCosts + e.FixedCosts + e.ProfitCosts;
        y.net += e.NetProfit;
        y.investments += e.Investments;
        y.residual += e.Residual;
        y.flow += e.CashFlow;
        y.discounted += e.Discounted;
        y.cumulative = e.Cumulative;
        y.discountedCumulative = e.DiscountedCumulative;
    }
    for (const Year& y : years)
        b.Rows.push_back({y.label, PlanMoneyText(y.revenue), PlanMoneyText(y.costs), PlanMoneyText(y.net),
                          PlanMoneyText(y.investments), PlanMoneyText(y.residual), PlanMoneyText(y.flow),
                          PlanMoneyText(y.cumulative), PlanMoneyText(y.discounted), PlanMoneyText(y.discountedCumulative)});
    b.Rows = Builder::Clean(b.Rows);
    h.Add(ReportBlock::Subheading, "Показатели");
    ReportTable indicators;
    for (const auto& row : PlanIndicatorRows(plan)) indicators.push_back({row[0], row[1].empty() ? row[2] : row[1]});
    h.Pairs(indicators, 60);
    if (plan.Irr.size() > 1) h.Paragraph(kPlanSeveralRates);
}

// The plan's financing, for a plan with loans: its terms, sources and uses,
// each loan's schedule by years, the periods with DSCR and the cash balance,
// the indicators and the warnings.
void FinancingSection(Builder& h, const ReportPicture& p) {
    if (!p.FinancingApplied || !p.PlanSettingsApplied) return;
    h.Add(ReportBlock::Heading, "Финансирование");
    ReportTable terms = FinancingSettingsRows(p);
    h.Pairs({terms[0], terms[1]}, 60);
    h.Grid(ReportTable(terms.begin() + 2, terms.end()), {22, 12, 10, 9, 12, 13, 10, 12}, true);
    if (!p.Financing.Available()) {
        h.Paragraph(FinancingReason(p.Financing, p.Plan));
        return;
    }
    for (const std::string& w : FinancingWarnings(p.Financing, *p.FinancingApplied, *p.PlanSettingsApplied,
                                                  p.PlanFirstYear))
        h.Paragraph("Внимание: " + w, true);
    h.Add(ReportBlock::Subheading, "Источники и направления");
    {
        const ReportTable rows = SourcesAndUsesRows(p);
        ReportBlock& b = h.Add(ReportBlock::Table);
        b.Header = rows.front();
        b.Rows = Builder::Clean(ReportTable(rows.begin() + 1, rows.end()));
        b.Widths = {60, 15, 25};
        b.Figures = {false, true, true};
    }
    for (std::size_t k = 0; k < p.FinancingApplied->Loans.size(); ++k) {
        h.Add(ReportBlock::Subheading, "График платежей по годам: " + LoanTitle(*p.FinancingApplied, k));
        h.Grid(LoanScheduleByYears(p, k), {16, 28, 28, 28}, false);
    }
    h.Add(ReportBlock::Subheading, "DSCR и остаток денежных средств по периодам");
    h.Grid(FinancingPeriodRows(p), {10, 10, 9, 10, 10, 10, 7, 12, 11, 11}, true);
    h.Add(ReportBlock::Subheading, "Показатели финансирования");
    ReportTable figures;
    for (const auto& row : FinancingIndicatorTable(p))
        figures.push_back({row[0], row[1].empty() ? (row[2].empty() ? std::string("—") : row[2]) : row[1]});
    h.Pairs(figures, 45);
}

}  // namespace

ReportDocument BuildReportDocument(const ReportPicture& p, const ReportDocumentInfo& info) {
    Builder h;
    h.doc.Title = PrintableText(p.ProjectName);

    // The header of the first page.
    h.Add(ReportBlock::Title, p.ProjectName);
    h.Add(ReportBlock::Paragraph, info.ProgramName).Right = true;
    h.Paragraph("Продукция: " + p.ProductName, true);
    h.Paragraph("Дата печати: " + info.PrintDate);
    if (p.CalculationError) h.Paragraph("Внимание: расчёт завершился с ошибкой (" + std::string(texts::InputError) + ").", true);

    h.Add(ReportBlock::Heading, "Исходные данные");
    h.Add(ReportBlock::Subheading, "Время и деньги");
    h.Pairs(p.Calendar);
    if (p.StatusLine.size() >= 2) h.Paragraph(Trim(p.StatusLine[0]) + "; " + Trim(p.StatusLine[1]));
    h.Add(ReportBlock::Subheading, "Продукция");
    h.Pairs({{"Название", p.ProductName}, {"Партия", Trim(p.Batch + " " + p.BatchPeriod)}, {"Цена за единицу", p.Price}});
    if (p.AuxProducts.size() > 1 &&
        std::any_of(p.AuxProducts.begin() + 1, p.AuxProducts.end(), [](const auto& row) { return HasContent(row, 0); })) {
        h.Add(ReportBlock::Subheading, "Побочная продукция");
        ReportTable aux = {p.AuxProducts.front()};
        for (auto it = p.AuxProducts.begin() + 1; it != p.AuxProducts.end(); ++it)
            if (HasContent(*it, 0)) aux.push_back(*it);
        h.Grid(aux, {52, 16, 16, 16}, false);
    }

    h.Add(ReportBlock::Heading, "Результаты");
    h.Add(ReportBlock::Subheading, "Прибыль по периодам");
    h.Grid(p.ProfitTable, kPeriodWidths, true);
    if (p.ProductTable.size() > 1) {
        h.Add(ReportBlock::Subheading, "Продукция по периодам");
        h.Grid(p.ProductTable, kPeriodWidths, true);
    }
    h.Add(ReportBlock::Subheading, "Точка безубыточности");
    h.Paragraph(p.BreakEvenValue.empty() ? std::string("нет (нет маржи или нет постоянных затрат)")
                                         : p.BreakEvenValue + " ед. " + p.BreakEvenPeriod,
                !p.BreakEvenValue.empty());
    h.Add(ReportBlock::Subheading, "Окупаемость");
    ReportTable payback = {{"Разовые вложения", p.Investments}, {"Годовая прибыль", p.AnnualProfit}};
    for (const auto& row : p.PaybackTable)
        if (row.size() >= 2) payback.push_back({"окупятся через, " + row[0], row[1]});
    h.Pairs(payback);
    h.Add(ReportBlock::Subheading, "Анализ");
    if (p.Analysis.Available) {
        ReportTable figures;
        for (const auto& row : AnalysisFigureRows(p))
            if (row.size() >= 2) figures.push_back({row[0], row[1].empty() ? std::string("—") : row[1]});
        h.Pairs(figures, 60);
    } else {
        h.Paragraph(AnalysisUnavailable(p));
    }

    if (p.PlanSettingsApplied) PlanSection(h, p);
    FinancingSection(h, p);

    h.Add(ReportBlock::Heading, "Затраты");
    for (const ReportPage& page : p.Pages) {
        ReportTable rows;
        for (const auto& row : page.Rows)
            if (HasContent(row, 1)) rows.push_back(row);
        if (rows.empty()) continue;
        h.Add(ReportBlock::Subheading, page.Tab + ": " + Trim(page.Title));
        ReportBlock& b = h.Add(ReportBlock::Table);
        b.Header = {CostTableHeaders().begin(), CostTableHeaders().end()};
        b.Rows = Builder::Clean(rows);
        b.Widths = {6, 14, 13, 14, 23, 30};
        b.Figures = {true, true, true, true, false, false};
        std::string line = "Сумма " + (page.Totals.size() > 0 ? page.Totals[0] : "");
        if (page.UnforeseenEnabled)
            line += ", непредвиденные " + page.UnforeseenPercent + " %: " + (page.Totals.size() > 1 ? page.Totals[1] : "");
        line += ", всего " + (page.Totals.size() > 2 ? page.Totals[2] : "");
        h.Paragraph(line, true);
    }
    h.Add(ReportBlock::Subheading, "Затраты по периодам");
    h.Grid(p.CostSummary, kPeriodWidths, true);

    h.Add(ReportBlock::PageBreak);
    h.Add(ReportBlock::Heading, "Затраты по категориям");
    if (ReportHasPie(p)) h.Add(ReportBlock::Picture, kPiePicture).Height = 560;
    if (p.CategorySums.empty()) {
        h.Paragraph("Затрат по категориям нет.");
    } else {
        ReportBlock& b = h.Add(ReportBlock::Table);
        b.Header = {"", "Категория", "Доля", "Затраты за год", "На ед. продукции", "Разовые вложения"};
        b.Widths = {3, 35, 13, 17, 16, 16};
        b.Figures = {false, false, true, true, true, true};
        for (const ReportCategory& c : p.CategorySums) {
            b.Rows.push_back(Builder::Clean({{"", c.Name, c.Share, c.PerYear, c.PerUnit, c.OneTime}}).front());
            b.Swatches.push_back(c.Color);
        }
    }
    if (ReportHasBreakEvenChart(p)) h.Add(ReportBlock::Picture, kBreakEvenPicture).Height = 625;

    if (std::any_of(p.Notes.begin(), p.Notes.end(), [](const auto& n) { return !n.empty(); })) {
        h.Add(ReportBlock::Heading, "Заметки");
        for (const auto& n : p.Notes) h.Paragraph(n);
    }
    return h.doc;
}

}  // namespace kalmeto
