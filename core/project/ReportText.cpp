// The report as aligned text for a terminal.
#include "project/Report.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "project/ReportWriting.h"
#include "windows/FinancingTexts.h"
#include "windows/PlanTexts.h"
#include "windows/ScenarioTexts.h"

namespace kalmeto {

namespace {

// Counts characters by leaving out UTF-8 continuation bytes, those of the form 10xxxxxx: "Да" has
// four bytes and a width of 2. Wide or combining characters count as one each.
std::size_t Width(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Judges by the characters alone, for alignment: "-1 234,50" and "1e5" pass, and so would a date
// of digits and dots. "-" fails for want of a digit and "12 %" because of the percent sign.
bool LooksNumeric(const std::string& s) {
    if (s.empty()) return false;
    bool digit = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '-' && c != ',' && c != '.' && c != ' ' && c != 'E' && c != 'e' && c != '+') return false;
    }
    return digit;
}

// Whether the terminal gets the text as it is: valid UTF-8 without control
// characters (C0, DEL and C1).
bool ShownAsIsSlowly(const std::string& s) {
    // These tests must match the ones in TerminalText. A text accepted here is written without
    // going through it, so a character added there has to be refused here too.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9F)
            return false;
    }
    return IsValidUtf8(s);
}

// The width in characters of a text the terminal gets as it is, or
// kNotAsIs. ASCII and two-byte characters are checked here, anything else
// the slow way.
constexpr std::size_t kNotAsIs = static_cast<std::size_t>(-1);
// Checks and measures in one pass, as this runs for each table cell. ASCII and two-byte
// characters, Cyrillic among them, never leave the loop.
std::size_t WidthAsIs(const std::string& s) {
    const std::size_t n = s.size();
    std::size_t width = 0;
    // Width grows once per character, also after continue, while i moves by the character's bytes.
    for (std::size_t i = 0; i < n; ++width) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return kNotAsIs;
            ++i;
            continue;
        }
        // Catches stray continuation bytes, the invalid leads 0xC0 and 0xC1, longer characters and
        // a pair cut off at the end. The slow check starts again from the first byte, so the width
        // counted so far is dropped and not added.
        if (c < 0xC2 || c > 0xDF || i + 1 >= n) return ShownAsIsSlowly(s) ? Width(s) : kNotAsIs;
        const auto next = static_cast<unsigned char>(s[i + 1]);
        if ((next & 0xC0) != 0x80) return kNotAsIs;   // not UTF-8
        // The line above has already made sure that next is at least 0x80, so the upper bound is
        // enough.
        if (c == 0xC2 && next <= 0x9F) return kNotAsIs;  // C1 controls, U+0080 to U+009F
        i += 2;
    }
    return width;
}

// The rows given by each(visit), in columns: the text left, numbers right.
// flush() follows every line.
template <class EachRow, class Flush>
void AlignedRows(std::string& out, EachRow each, const std::string& indent, Flush flush) {
    // What the first pass learns of each cell, for the second: its width,
    // whether it reads as a number and whether it is shown cleaned.
    constexpr std::uint32_t kNumeric = 1u << 30, kCleaned = 1u << 31, kWidth = kNumeric - 1;
    // One word per cell in the order visited, read back in the second pass by a running index. So
    // each() must give the same rows in the same order both times.
    std::vector<std::uint32_t> cells;
    std::vector<std::size_t> widths;
    // One buffer reused for each cleaned cell. What it holds is valid only until the next such
    // cell.
    std::string cleaned;
    each([&](const auto& row) {
        // Rows may have different lengths. The longest one sets the number of columns, and a
        // shorter one affects only the columns it has.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string* shown = &row[c];
            std::size_t width = WidthAsIs(*shown);
            std::uint32_t flags = 0;
            if (width == kNotAsIs) {
                cleaned = TerminalText(*shown);
                shown = &cleaned;
                width = Width(cleaned);
                flags |= kCleaned;
            }
            // Asked of the text as shown, so a cell with a replaced control character is never
            // aligned as a number.
            if (LooksNumeric(*shown)) flags |= kNumeric;
            // The width is capped to the low 30 bits, so an enormous cell can't spill into the two
            // flags.
            cells.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(width, kWidth)) | flags);
            widths[c] = std::max(widths[c], width);
        }
    });
    std::size_t lineWidth = 0;  // in bytes, beyond the cells' own: the padding
    // An upper bound: no cell needs more padding than its column's full width. Widths of 5 and 3
    // give 5 + 3 + 2 = 10, the 2 being the gap between the columns.
    for (std::size_t c = 0; c < widths.size(); ++c) lineWidth += widths[c] + (c ? 2 : 0);
    std::size_t next = 0;
    each([&](const auto& row) {
        // Made in place: room for the cells and the padding at once.
        const std::size_t start = out.size();
        // The indent, the most padding possible and the cells' own bytes: enough for a row without
        // cleaned cells, so the writes below stay within the string.
        std::size_t bytes = indent.size() + lineWidth;
        for (std::size_t c = 0; c < row.size(); ++c) bytes += row[c].size();
        out.resize(start + bytes);
        char* p = &out[start];
        p = std::copy(indent.begin(), indent.end(), p);
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::uint32_t cell = cells[next++];
            const std::string* shown = &row[c];
            if (cell & kCleaned) {
                // A cleaned text is longer than the cell: the room grows.
                cleaned = TerminalText(*shown);
                shown = &cleaned;
                // Growing the string may move it in memory, so the position is kept as an offset
                // and turned into a pointer again afterwards.
                const std::size_t at = static_cast<std::size_t>(p - out.data());
                out.resize(out.size() + cleaned.size());
                p = &out[at];
            }
            // Can't go below zero as long as both passes see the same rows, since the column's
            // width is the largest one found. In a column 8 wide, "12,50" gets 3 spaces.
            const std::size_t pad = widths[c] - (cell & kWidth);
            if (c) p = std::fill_n(p, 2, ' ');
            // The first column holds the labels, so it stays on the left even when it reads as a
            // number, such as a year.
            if (c > 0 && (cell & kNumeric)) {
                p = std::fill_n(p, pad, ' ');
                p = std::copy(shown->begin(), shown->end(), p);
            } else {
                p = std::copy(shown->begin(), shown->end(), p);
                p = std::fill_n(p, pad, ' ');
            }
        }
        // Cuts the spaces after the last text, then the unused room with them. Stopping at start
        // keeps the line before intact; a row of blank cells becomes an empty line.
        std::size_t end = static_cast<std::size_t>(p - out.data());
        while (end > start && out[end - 1] == ' ') --end;
        out.resize(end);
        out += '\n';
        // The flush may empty the buffer. That is harmless here because the line is complete and
        // start is taken afresh for the next row.
        flush();
    });
}

// For tables already in memory: the lambda walks the same rows in both passes, and nothing is
// flushed between lines.
void Aligned(std::string& out, const ReportTable& rows, const std::string& indent = "  ") {
    AlignedRows(out, [&rows](auto&& visit) { for (const auto& row : rows) visit(row); }, indent, [] {});
}

void Heading(std::string& out, const std::string& title) { out += "\n" + title + "\n"; }

// Builds the report in the inherited buffer and hands it on with Drain at the end of Begin, Page
// and End; the section methods leave that to End. Table cells are cleaned by AlignedRows, but text
// added straight to the buffer is not, which is why file names, titles, categories and notes go
// through TerminalText.
class TextWriter : public BufferedWriter {
public:
    explicit TextWriter(std::ostream& stream) : BufferedWriter(stream) {}
    // The financing's section, only for a plan with loans.
    void FinancingText(const ReportPicture& p) {
        if (!p.FinancingApplied || !p.PlanSettingsApplied) return;
        Heading(out, "Финансирование");
        out += "  Условия:\n";
        Aligned(out, FinancingSettingsRows(p), "    ");
        // The terms are printed before this test, so the reader sees what was entered even when
        // there is no result, followed by the reason.
        if (!p.Financing.Available()) {
            out += "  (" + FinancingReason(p.Financing, p.Plan) + ")\n";
            return;
        }
        for (std::size_t k = 0; k < p.FinancingApplied->Loans.size(); ++k) {
            out += "  График платежей: " + TerminalText(LoanTitle(*p.FinancingApplied, k)) + "\n";
            Aligned(out, LoanScheduleRows(p, k), "    ");
        }
        out += "  По периодам:\n";
        Aligned(out, FinancingPeriodRows(p), "    ");
        out += "  Показатели:\n";
        // The list of periods below the threshold may be long: it goes on a
        // line of its own below the figures.
        ReportTable indicators;
        std::string below;
        for (const FinancingIndicatorRow& row :
             FinancingIndicatorRows(p.Financing, *p.PlanSettingsApplied, p.PlanFirstYear)) {
            if (std::string(row.Key) == "periods_below_threshold")
                below = "    " + row.Name + ": " + row.Value + "\n";
            else
                indicators.push_back({row.Name, row.Value.empty() ? row.Gap : row.Value});
        }
        Aligned(out, indicators, "    ");
        // Adds nothing when no such row was found, as the text is then empty.
        out += below;
        out += "  Источники и направления:\n";
        Aligned(out, SourcesAndUsesRows(p), "    ");
        for (const std::string& w : FinancingWarnings(p.Financing, *p.FinancingApplied, *p.PlanSettingsApplied,
                                                      p.PlanFirstYear))
            out += "  Внимание: " + w + "\n";
    }
    // The plan's section, only for a project with plan settings.
    void PlanText(const ReportPicture& p) {
        if (!p.PlanSettingsApplied) return;
        Heading(out, "План");
        out += "  Допущения:\n";
        ReportTable settings;
        // A series is joined into one cell, so that a long one doesn't widen the table with a
        // column per value: a name with the values a and b becomes the name and "a; b". The
        // semicolon also keeps such lists on the left, while a single number goes to the right.
        for (const auto& row : PlanSettingsRows(*p.PlanSettingsApplied)) {
            std::string values;
            for (std::size_t i = 1; i < row.size(); ++i) values += (i > 1 ? "; " : "") + row[i];
            settings.push_back({row[0], values});
        }
        Aligned(out, settings, "    ");
        if (!p.Plan.Available()) {
            out += "  (" + PlanReason(p.Plan) + ")\n";
            return;
        }
        out += "  Денежный поток:\n";
        Aligned(out, PlanPeriodRows(p), "    ");
        out += "  Показатели:\n";
        ReportTable indicators;
        // Cell 1 is the value and cell 2 the text for a missing one; only one of them is shown.
        for (const auto& row : PlanIndicatorRows(p.Plan)) indicators.push_back({row[0], row[1].empty() ? row[2] : row[1]});
        Aligned(out, indicators, "    ");
        if (p.Plan.Irr.size() > 1) out += std::string("    ") + kPlanSeveralRates + "\n";
    }
    void Begin(const ReportPicture& p) override {
        out += "Проект: " + TerminalText(p.File) + "  (версия файла " + FormatWholeNumber(p.FormatVersion) + ")\n";
        if (p.CalculationError) out += "Внимание: расчёт завершился с ошибкой (" + std::string(texts::InputError) + ")\n";

        Heading(out, "Время и деньги");
        Aligned(out, p.Calendar);
        out += "  " + TerminalText(Trimmed(p.StatusLine[0])) + "   " + TerminalText(Trimmed(p.StatusLine[1])) + "\n";

        Heading(out, "Продукция");
        Aligned(out, {{"Название", p.ProductName}, {"Партия", p.Batch + " " + p.BatchPeriod}, {"Цена за единицу", p.Price}});

        Heading(out, "Прибыль");
        Aligned(out, p.ProfitTable);

        Heading(out, "Безубыточность и окупаемость");
        // The value and its unit share a cell to keep the table at two columns.
        Aligned(out, {{"Точка безубыточности", p.BreakEvenValue + " " + p.BreakEvenPeriod},
                      {"Разовые вложения", p.Investments},
                      {"Годовая прибыль", p.AnnualProfit}});
        Aligned(out, p.PaybackTable);

        Heading(out, "Затраты по страницам");
        Aligned(out, p.CostSummary);

        Heading(out, "Продукция по периодам");
        Aligned(out, p.ProductTable);

        // Row 0 is skipped as the header, and the size test must come first, or begin() + 1 would
        // pass the end of an empty table. The section appears only if some row below it has
        // content.
        if (p.AuxProducts.size() > 1 && std::any_of(p.AuxProducts.begin() + 1, p.AuxProducts.end(),
                                                    [](const auto& row) { return HasContent(row, 0); })) {
            Heading(out, "Побочная продукция");
            Aligned(out, p.AuxProducts);
        }
        Drain();
    }

    void Page(const ReportPage& page) override {
        bool empty = true;
        // The rows are visited once here and twice more by AlignedRows, so visiting them must not
        // change anything.
        EachPageRow(page, [&empty](const auto& row) {
            if (empty && HasContent(row, 1)) empty = false;
        });
        Heading(out, page.Tab + ": " + TerminalText(Trimmed(page.Title)));
        if (empty) {
            out += "  (нет затрат)\n";
            // This path returns early, so it has to drain by itself.
            Drain();
            return;
        }
        // AlignedRows takes the address of each cell as a std::string, so the header cells are
        // made into strings that outlive both passes.
        const std::vector<std::string> header(CostTableHeaders().begin(), CostTableHeaders().end());
        AlignedRows(out, [&](auto&& visit) {
            visit(header);
            EachPageRow(page, visit);
        }, "  ", [this] {
            // A long page is passed on in pieces, so the buffer doesn't grow with the number of
            // rows. This happens only between finished lines.
            if (out.size() >= kDrainBytes) Drain();
        });
        // Totals may hold fewer than three entries; each index is checked, and a missing amount is
        // left blank.
        std::string line = "  Сумма " + (page.Totals.size() > 0 ? page.Totals[0] : "");
        if (page.UnforeseenEnabled)
            line += ", непредвиденные " + page.UnforeseenPercent + " %: " + (page.Totals.size() > 1 ? page.Totals[1] : "");
        line += ", всего " + (page.Totals.size() > 2 ? page.Totals[2] : "");
        out += line + "\n";
        Drain();
    }

    void End(const ReportPicture& p) override {
        if (!p.Categories.empty()) {
            Heading(out, "Категории");
            for (const auto& c : p.Categories) out += "  " + TerminalText(c) + "\n";
        }
        if (!p.Slices.empty()) {
            Heading(out, std::string("Диаграмма затрат (") + (p.SortOrder == 1 ? "по алфавиту" : "по затратам") + ")");
            ReportTable slices;
            for (const auto& s : p.Slices) slices.push_back({s.Label, s.Value, s.Color});
            Aligned(out, slices);
        }
        if (!p.Notes.empty()) {
            Heading(out, "Заметки");
            for (const auto& n : p.Notes) out += "  " + TerminalText(n) + "\n";
        }

        // The sections from here to the risk print nothing when the project lacks them. Their
        // conditions go with those of the row functions, so no heading stands over an empty table.
        PlanText(p);
        FinancingText(p);
        if (!p.Scenarios.empty()) {
            Heading(out, "Сценарии");
            Aligned(out, ScenarioTableRows(p));
            // Explains the mark that ScenarioTableRows adds to the best value.
            out += "  (* — лучшее значение строки)\n";
        }
        if (p.Critical.Available) {
            Heading(out, "Критические значения");
            Aligned(out, CriticalValueRows(p));
        }
        if (p.RiskApplied) {
            Heading(out, "Риск");
            Aligned(out, RiskRows(p));
        }
        Heading(out, "Анализ");
        // The analysis comes last and its heading is always printed; without figures the reason
        // stands in their place, and this return needs its own Drain.
        if (!p.Analysis.Available) {
            out += std::string("  (") + AnalysisUnavailable(p) + ")\n";
            Drain();
            return;
        }
        Aligned(out, AnalysisFigureRows(p));
        out += "  Чувствительность:\n";
        Aligned(out, SensitivityRows(p.Analysis), "    ");
        out += "  График безубыточности (за год):\n";
        Aligned(out, ChartRows(p.Analysis), "    ");
        Drain();
    }

};

}  // namespace

std::unique_ptr<ReportSink> TextReportWriter(std::ostream& out) { return std::make_unique<TextWriter>(out); }

// The writer and Written get the same stream: one fills it, the other reads the finished text from
// it after End.
std::string ReportText(const ReportPicture& p) {
    std::ostringstream text;
    return Written(TextWriter(text), text, p);
}

}  // namespace kalmeto
