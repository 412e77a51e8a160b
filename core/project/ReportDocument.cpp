#include "project/ReportDocument.h"

#include <algorithm>

#include "base/Cp1251.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"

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

    // The scenarios side by side, the critical values and the risk
    // simulation, for a project with scenarios or ranges.
    if (!p.Scenarios.empty() || p.RiskApplied) {
        h.Add(ReportBlock::PageBreak);
        h.Add(ReportBlock::Heading, "Сценарии");
        const ReportTable scenarios = ScenarioTableRows(p);
        if (!scenarios.empty()) {
            const int columns = static_cast<int>(scenarios.front().size()) - 1;
            const int each = 64 / columns;
            std::vector<int> widths(static_cast<std::size_t>(columns), each);
            widths.insert(widths.begin(), 100 - each * columns);
            h.Grid(scenarios, widths, columns > 4);
            h.Paragraph("* — лучшее значение строки");
        }
        const ReportTable critical = CriticalValueRows(p);
        if (!critical.empty()) {
            h.Add(ReportBlock::Subheading, "Критические значения: изменение фактора, при котором показатель равен нулю");
            h.Grid(critical, critical.front().size() == 3 ? std::vector<int>{40, 30, 30} : std::vector<int>{50, 50},
                   false);
        }
        if (p.RiskApplied) {
            h.Add(ReportBlock::Subheading, "Риск");
            // Its label and value lines, and the table of the figures' quantiles.
            const ReportTable risk = RiskRows(p);
            ReportTable pairs, quantiles;
            const auto flushPairs = [&] {
                if (!pairs.empty()) h.Pairs(pairs, 60);
                pairs.clear();
            };
            for (const auto& row : risk) {
                if (row.size() == 5) {
                    flushPairs();
                    quantiles.push_back(row);
                    continue;
                }
                if (!quantiles.empty()) {
                    h.Grid(quantiles, {28, 18, 18, 18, 18}, false);
                    quantiles.clear();
                }
                pairs.push_back(row.size() == 1 ? std::vector<std::string>{row[0], ""} : row);
            }
            if (!quantiles.empty()) h.Grid(quantiles, {28, 18, 18, 18, 18}, false);
            flushPairs();
        }
    }

    if (std::any_of(p.Notes.begin(), p.Notes.end(), [](const auto& n) { return !n.empty(); })) {
        h.Add(ReportBlock::Heading, "Заметки");
        for (const auto& n : p.Notes) h.Paragraph(n);
    }
    return h.doc;
}

}  // namespace kalmeto
