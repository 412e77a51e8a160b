// The report as CSV blocks.
#include "project/Report.h"

#include <sstream>

#include "base/Numbers.h"
#include "project/ReportWriting.h"
#include "windows/FinancingTexts.h"
#include "windows/PlanTexts.h"

namespace kalmeto {

namespace {

// A text that is valid UTF-8 and has no comma, semicolon, quote or line break is returned as it
// is. Otherwise CleanUtf8 runs first and the separators are looked for again in its result, so the
// quoting is decided on the text that is really written. The text a"b comes out as "a""b", with
// the outer quotes included.
std::string CsvField(const std::string& raw) {
    if (raw.find_first_of(",\"\r\n;") == std::string::npos && IsValidUtf8(raw)) return raw;
    const std::string s = CleanUtf8(raw);
    if (s.find_first_of(",\"\r\n;") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += "\"\"";
        else out.push_back(c);
    }
    return out + "\"";
}

// The field as CsvField gives it, put straight into out.
void AppendCsvField(std::string& out, const std::string& raw) {
    // Valid UTF-8 without a separator, quote or line break goes in as it is.
    if (PlainUtf8(raw, [](unsigned char c) { return c == ',' || c == '"' || c == '\r' || c == '\n' || c == ';'; })) {
        out += raw;
        return;
    }
    // Broken UTF-8 takes the slower way through CsvField, which cleans the text before it quotes
    // it. Below this point raw is valid but holds a character that needs quotes.
    if (!IsValidUtf8(raw)) {
        out += CsvField(raw);
        return;
    }
    // Quoted, each quote doubled.
    out.push_back('"');
    std::size_t from = 0;
    // Copies up to and including the quote found, then adds its twin. For a"b the loop appends a"
    // and one more quote and sets from to 2; the tail after the loop adds b. Without a quote in
    // raw the loop does nothing and the tail is the whole text.
    for (std::size_t q = raw.find('"'); q != std::string::npos; q = raw.find('"', q + 1)) {
        out.append(raw, from, q + 1 - from);
        out.push_back('"');
        from = q + 1;
    }
    out.append(raw, from, std::string::npos);
    out.push_back('"');
}

// A template, so that the rows handed out by EachPageRow go in as they come, without being turned
// into a vector of strings first. A row with no cells still ends its line and then looks like the
// empty line between two blocks.
template <class Cells>
void CsvCells(std::string& out, const Cells& row) {
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (c) out.push_back(',');
        AppendCsvField(out, row[c]);
    }
    out += "\r\n";
}

void CsvRow(std::string& out, const std::vector<std::string>& row) { CsvCells(out, row); }

// Blocks are parted by an empty line.
void CsvHeading(std::string& out, const std::string& name, bool first) {
    if (!first) out += "\r\n";
    out += CsvField(name) + "\r\n";
}

// Only the opening block passes first as true, so the text does not start with an empty line; a
// later block brings its separator in front of its own heading.
void CsvBlock(std::string& out, const std::string& name, const ReportTable& rows, bool first = false) {
    CsvHeading(out, name, first);
    for (const auto& row : rows) CsvRow(out, row);
}

std::string Flag(bool b) { return b ? "1" : "0"; }

// The plan's blocks, only for a project with plan settings.
void PlanCsv(std::string& out, const ReportPicture& p) {
    if (!p.PlanSettingsApplied) return;
    CsvBlock(out, "План: допущения", PlanSettingsRows(*p.PlanSettingsApplied));
    if (!p.Plan.Available()) {
        // A plan without results leaves one cell with the reason, in a block named differently
        // from the two tables it replaces.
        CsvBlock(out, "План", {{PlanReason(p.Plan)}});
        return;
    }
    CsvBlock(out, "План: денежный поток", PlanPeriodRows(p));
    CsvBlock(out, "План: показатели", PlanIndicatorRows(p.Plan));
}

// The financing's blocks, only for a plan with loans.
void FinancingCsv(std::string& out, const ReportPicture& p) {
    if (!p.FinancingApplied || !p.PlanSettingsApplied) return;
    CsvBlock(out, "Финансирование: условия", FinancingSettingsRows(p));
    if (!p.Financing.Available()) {
        CsvBlock(out, "Финансирование", {{FinancingReason(p.Financing, p.Plan)}});
        return;
    }
    for (std::size_t k = 0; k < p.FinancingApplied->Loans.size(); ++k)
        CsvBlock(out, "Финансирование: график платежей: " + LoanTitle(*p.FinancingApplied, k), LoanScheduleRows(p, k));
    CsvBlock(out, "Финансирование: по периодам", FinancingPeriodRows(p));
    CsvBlock(out, "Финансирование: показатели", FinancingIndicatorTable(p));
    CsvBlock(out, "Финансирование: источники и направления", SourcesAndUsesRows(p));
    // Gathered before anything is written, because the heading must not appear when there is no
    // warning.
    ReportTable warnings;
    for (const std::string& w :
         FinancingWarnings(p.Financing, *p.FinancingApplied, *p.PlanSettingsApplied, p.PlanFirstYear))
        warnings.push_back({w});
    if (!warnings.empty()) CsvBlock(out, "Финансирование: внимание", warnings);
}

// Builds its text in the inherited buffer out and calls Drain at the end of Begin, Page and End.
// The order of calls matters: Begin writes the block that has no empty line before it, the pages
// follow one by one, and End adds the blocks that come after them.
class CsvWriter : public BufferedWriter {
public:
    explicit CsvWriter(std::ostream& stream) : BufferedWriter(stream) {}
    void Begin(const ReportPicture& p) override {
        CsvBlock(out, "Проект", {{"Файл", p.File}, {"Версия файла", FormatWholeNumber(p.FormatVersion)},
                                 {"Ошибка расчёта", Flag(p.CalculationError)}}, true);
        // Copied because p is const and the status line joins the table as its last row.
        ReportTable calendar = p.Calendar;
        calendar.push_back(p.StatusLine);
        CsvBlock(out, "Время и деньги", calendar);
        CsvBlock(out, "Продукция", {{"Название", p.ProductName}, {"Партия", p.Batch}, {"Период партии", p.BatchPeriod},
                                    {"Цена", p.Price}});
        CsvBlock(out, "Прибыль", p.ProfitTable);
        CsvBlock(out, "Безубыточность", {{"Точка безубыточности", p.BreakEvenValue}, {"Период", p.BreakEvenPeriod},
                                         {"Можно принять", Flag(p.TakeEnabled)}});
        ReportTable payback = {{"Разовые вложения", p.Investments}, {"Годовая прибыль", p.AnnualProfit}};
        payback.insert(payback.end(), p.PaybackTable.begin(), p.PaybackTable.end());
        CsvBlock(out, "Окупаемость", payback);
        CsvBlock(out, "Затраты по страницам", p.CostSummary);
        CsvBlock(out, "Продукция по периодам", p.ProductTable);
        CsvBlock(out, "Побочная продукция", p.AuxProducts);
        Drain();
    }

    void Page(const ReportPage& page) override {
        CsvHeading(out, "Страница " + page.Tab + ": " + Trimmed(page.Title), false);
        CsvRow(out, {CostTableHeaders().begin(), CostTableHeaders().end()});
        // Draining at kDrainBytes keeps a long page from having to fit in the buffer whole.
        EachPageRow(page, [this](const auto& row) {
            CsvCells(out, row);
            if (out.size() >= kDrainBytes) Drain();
        });
        // The percentage is written even when the flag is 0, so the row has three cells either
        // way.
        CsvRow(out, {"Непредвиденные", Flag(page.UnforeseenEnabled), page.UnforeseenPercent});
        std::vector<std::string> totals = {"Итог"};
        totals.insert(totals.end(), page.Totals.begin(), page.Totals.end());
        CsvRow(out, totals);
        Drain();
    }

    void End(const ReportPicture& p) override {
        ReportTable categories;
        for (const auto& c : p.Categories) categories.push_back({c});
        CsvBlock(out, "Категории", categories);
        ReportTable slices = {{"Угол", FormatWholeNumber(p.RotationAngle)}, {"Порядок", FormatWholeNumber(p.SortOrder)}};
        for (const auto& line : p.DiagramList) slices.push_back({"Список", line});
        for (const auto& s : p.Slices) slices.push_back({s.Label, s.Value, s.Color});
        CsvBlock(out, "Диаграмма", slices);
        ReportTable notes;
        for (const auto& n : p.Notes) notes.push_back({n});
        CsvBlock(out, "Заметки", notes);
        PlanCsv(out, p);
        FinancingCsv(out, p);
        if (!p.Scenarios.empty()) CsvBlock(out, "Сценарии", ScenarioTableRows(p));
        if (p.Critical.Available) CsvBlock(out, "Критические значения", CriticalValueRows(p));
        if (p.RiskApplied) CsvBlock(out, "Риск", RiskRows(p));
        // This early way out needs its own Drain, or the blocks added since the last page would
        // stay in the buffer.
        if (!p.Analysis.Available) {
            CsvBlock(out, "Анализ", {{AnalysisUnavailable(p)}});
            Drain();
            return;
        }
        CsvBlock(out, "Анализ", AnalysisFigureRows(p));
        CsvBlock(out, "Анализ: Чувствительность", SensitivityRows(p.Analysis));
        CsvBlock(out, "Анализ: График безубыточности", ChartRows(p.Analysis));
        Drain();
    }

};

}  // namespace

std::unique_ptr<ReportSink> CsvReportWriter(std::ostream& out) { return std::make_unique<CsvWriter>(out); }

// Runs the same CsvWriter as the streaming way, here over a string stream, so the blocks and their
// order are defined once.
std::string ReportCsv(const ReportPicture& p) {
    std::ostringstream text;
    return Written(CsvWriter(text), text, p);
}

}  // namespace kalmeto
