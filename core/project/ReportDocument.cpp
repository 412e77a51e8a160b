#include "project/ReportDocument.h"

#include <algorithm>

#include "base/Cp1251.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"

namespace kalmeto {

std::string HtmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\n': out += "<br>"; break;
                default:
                    if (c >= 0x20 && c != 0x7F) out.push_back(static_cast<char>(c));
            }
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

bool LooksNumeric(const std::string& s) {
    bool digit = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '-' && c != ',' && c != '.' && c != ' ' && c != '%' && c != 'E' && c != 'e' && c != '+')
            return false;
    }
    return digit;
}

struct Html {
    std::string out;
    void Heading(int level, const std::string& text, bool newPage = false) {
        const std::string tag = "h" + std::to_string(level);
        out += "<" + tag + (newPage ? " style=\"page-break-before: always\"" : "") + ">" + HtmlText(text) + "</" + tag +
               ">\n";
    }
    void Paragraph(const std::string& html) { out += "<p>" + html + "</p>\n"; }
    // A table whose first header rows repeat on every page it reaches;
    // numbers to the right. widths: percentages of the columns, may be empty.
    void Table(const std::vector<std::vector<std::string>>& header, const std::vector<std::vector<std::string>>& rows,
               const std::vector<int>& widths = {}, bool firstColumnBold = false, bool small = false) {
        const std::string open = small ? "<span style=\"font-size: 7pt\">" : "", close = small ? "</span>" : "";
        out += "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
               "style=\"border-collapse: collapse; border-color: #a0a0a0\">\n";
        if (!header.empty()) {
            out += "<thead>";
            for (const auto& row : header) {
                out += "<tr>";
                for (std::size_t c = 0; c < row.size(); ++c) {
                    out += "<th bgcolor=\"#e8e8e8\"";
                    if (c < widths.size() && widths[c] > 0) out += " width=\"" + std::to_string(widths[c]) + "%\"";
                    out += ">" + open + HtmlText(row[c]) + close + "</th>";
                }
                out += "</tr>";
            }
            out += "</thead>\n";
        }
        bool firstRow = true;
        for (const auto& row : rows) {
            out += "<tr>";
            for (std::size_t c = 0; c < row.size(); ++c) {
                out += "<td";
                if (firstRow && c < widths.size() && widths[c] > 0)
                    out += " width=\"" + std::to_string(widths[c]) + "%\"";
                // A number is never broken over two lines.
                if (c > 0 && LooksNumeric(row[c])) out += " align=\"right\" style=\"white-space: nowrap\"";
                out += ">" + open;
                const bool bold = firstColumnBold && c == 0;
                if (bold) out += "<b>";
                out += HtmlText(row[c]);
                if (bold) out += "</b>";
                out += close + "</td>";
            }
            firstRow = false;
            out += "</tr>\n";
        }
        out += "</table>\n";
    }
    // A table of a grid: its row 0 is the header.
    void Grid(const ReportTable& grid, const std::vector<int>& widths = {}) {
        if (grid.empty()) return;
        // Ten columns of figures: a smaller type keeps each on one line.
        Table({grid.front()}, ReportTable(grid.begin() + 1, grid.end()), widths, true, true);
    }
};

// A label column and nine of figures.
const std::vector<int> kPeriodWidths = {15, 8, 11, 10, 10, 9, 9, 9, 9, 10};

const char* kStyle =
    "body { font-family: 'DejaVu Sans', 'Liberation Sans', sans-serif; font-size: 8.5pt; }\n"
    "h1 { font-size: 16pt; margin-bottom: 2px; }\n"
    "h2 { font-size: 12.5pt; margin-top: 14px; margin-bottom: 4px; color: #1f3f7f; }\n"
    "h3 { font-size: 10pt; margin-top: 10px; margin-bottom: 3px; }\n"
    "th { font-weight: bold; }\n"
    "p { margin-top: 2px; margin-bottom: 2px; }\n";

}  // namespace

std::string ReportHtml(const ReportPicture& p, const ReportDocumentInfo& info) {
    Html h;
    h.out.reserve(4096 + p.Pages.size() * 2048);
    h.out += "<html><head><meta charset=\"utf-8\"><style>";
    h.out += kStyle;
    h.out += "</style></head><body>\n";

    // The header of the first page.
    h.out += "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td><h1>" + HtmlText(p.ProjectName) +
             "</h1></td><td align=\"right\" valign=\"bottom\">" + HtmlText(info.ProgramName) + "</td></tr></table>\n";
    h.Paragraph("Продукция: <b>" + HtmlText(p.ProductName) + "</b>");
    h.Paragraph("Дата печати: " + HtmlText(info.PrintDate));
    if (p.CalculationError)
        h.Paragraph("<b>Внимание: расчёт завершился с ошибкой (" + HtmlText(texts::InputError) + ").</b>");
    h.out += "<hr>\n";

    h.Heading(2, "Исходные данные");
    h.Heading(3, "Время и деньги");
    h.Table({}, p.Calendar, {40, 60});
    if (p.StatusLine.size() >= 2)
        h.Paragraph(HtmlText(Trim(p.StatusLine[0])) + "; " + HtmlText(Trim(p.StatusLine[1])));
    h.Heading(3, "Продукция");
    h.Table({}, {{"Название", p.ProductName}, {"Партия", Trim(p.Batch + " " + p.BatchPeriod)}, {"Цена за единицу", p.Price}},
            {40, 60});
    if (p.AuxProducts.size() > 1 &&
        std::any_of(p.AuxProducts.begin() + 1, p.AuxProducts.end(), [](const auto& row) { return HasContent(row, 0); })) {
        h.Heading(3, "Побочная продукция");
        ReportTable aux = {p.AuxProducts.front()};
        for (auto it = p.AuxProducts.begin() + 1; it != p.AuxProducts.end(); ++it)
            if (HasContent(*it, 0)) aux.push_back(*it);
        h.Grid(aux, {52, 16, 16, 16});
    }

    h.Heading(2, "Результаты");
    h.Heading(3, "Прибыль по периодам");
    h.Grid(p.ProfitTable, kPeriodWidths);
    if (p.ProductTable.size() > 1) {
        h.Heading(3, "Продукция по периодам");
        h.Grid(p.ProductTable, kPeriodWidths);
    }
    h.Heading(3, "Точка безубыточности");
    h.Paragraph(p.BreakEvenValue.empty() ? std::string("нет (нет маржи или нет постоянных затрат)")
                                         : "<b>" + HtmlText(p.BreakEvenValue) + "</b> ед. " + HtmlText(p.BreakEvenPeriod));
    h.Heading(3, "Окупаемость");
    ReportTable payback = {{"Разовые вложения", p.Investments}, {"Годовая прибыль", p.AnnualProfit}};
    for (const auto& row : p.PaybackTable)
        if (row.size() >= 2) payback.push_back({"окупятся через, " + row[0], row[1]});
    h.Table({}, payback, {40, 60});

    h.Heading(3, "Анализ");
    if (p.Analysis.Available) {
        ReportTable figures;
        for (const auto& row : AnalysisFigureRows(p))
            if (row.size() >= 2) figures.push_back({row[0], row[1].empty() ? std::string("—") : row[1]});
        h.Table({}, figures, {60, 40});
    } else {
        h.Paragraph(HtmlText(AnalysisUnavailable(p)));
    }

    h.Heading(2, "Затраты");
    for (const ReportPage& page : p.Pages) {
        if (std::none_of(page.Rows.begin(), page.Rows.end(), [](const auto& row) { return HasContent(row, 1); }))
            continue;
        h.Heading(3, page.Tab + ": " + Trim(page.Title));
        h.Table({{CostTableHeaders().begin(), CostTableHeaders().end()}}, page.Rows, {5, 14, 13, 14, 24, 30});
        std::string line = "Сумма <b>" + HtmlText(page.Totals.size() > 0 ? page.Totals[0] : "") + "</b>";
        if (page.UnforeseenEnabled)
            line += ", непредвиденные " + HtmlText(page.UnforeseenPercent) + " %: <b>" +
                    HtmlText(page.Totals.size() > 1 ? page.Totals[1] : "") + "</b>";
        line += ", всего <b>" + HtmlText(page.Totals.size() > 2 ? page.Totals[2] : "") + "</b>";
        h.Paragraph(line);
    }
    h.Heading(3, "Затраты по периодам");
    h.Grid(p.CostSummary, kPeriodWidths);

    h.Heading(2, "Затраты по категориям", true);
    if (ReportHasPie(p)) {
        const int w = info.PictureWidth;
        h.out += "<p align=\"center\"><img src=\"" + std::string(kPiePicture) + "\" width=\"" + std::to_string(w) +
                 "\" height=\"" + std::to_string(w * 9 / 16) + "\"></p>\n";
    }
    if (p.CategorySums.empty()) {
        h.Paragraph("Затрат по категориям нет.");
    } else {
        h.out += "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
                 "style=\"border-collapse: collapse; border-color: #a0a0a0\">\n<thead><tr>";
        const char* heads[] = {"", "Категория", "Доля", "Затраты за год", "На ед. продукции", "Разовые вложения"};
        const int widths[] = {3, 37, 12, 16, 16, 16};
        for (int c = 0; c < 6; ++c)
            h.out += std::string("<th bgcolor=\"#e8e8e8\" width=\"") + std::to_string(widths[c]) + "%\">" + heads[c] +
                     "</th>";
        h.out += "</tr></thead>\n";
        for (const ReportCategory& c : p.CategorySums) {
            h.out += "<tr><td" + (c.Color.empty() ? std::string() : " bgcolor=\"" + c.Color + "\"") + "></td><td>" +
                     HtmlText(c.Name) + "</td><td align=\"right\">" + HtmlText(c.Share) + "</td><td align=\"right\">" +
                     HtmlText(c.PerYear) + "</td><td align=\"right\">" + HtmlText(c.PerUnit) +
                     "</td><td align=\"right\">" + HtmlText(c.OneTime) + "</td></tr>\n";
        }
        h.out += "</table>\n";
    }

    if (ReportHasBreakEvenChart(p)) {
        const int w = info.PictureWidth;
        // The picture carries its title, so that the two never part at a page end.
        h.out += "<p align=\"center\"><img src=\"" + std::string(kBreakEvenPicture) + "\" width=\"" + std::to_string(w) +
                 "\" height=\"" + std::to_string(w * 5 / 8) + "\"></p>\n";
    }

    if (!p.Notes.empty() && std::any_of(p.Notes.begin(), p.Notes.end(), [](const auto& n) { return !n.empty(); })) {
        h.Heading(2, "Заметки");
        for (const auto& n : p.Notes) h.Paragraph(n.empty() ? std::string("&nbsp;") : HtmlText(n));
    }
    h.out += "</body></html>\n";
    return h.out;
}

}  // namespace kalmeto
