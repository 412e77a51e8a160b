#pragma once
// What the report's writers share: the rows of a page as they come, the
// texts made safe for their output, the buffering of the text and CSV
// writers and the rows both of them print.
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <cstddef>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Cp1251.h"
#include "base/Numbers.h"
#include "components/MathSG.h"
#include "model/Project.h"
#include "project/Report.h"

namespace kalmeto {

// A writer hands its text on to the stream in pieces of about this size.
constexpr std::size_t kDrainBytes = 1 << 16;

// Texts typed by a user may hold broken UTF-8: written out, they must not
// break the output's encoding.
std::string CleanUtf8(const std::string& text);
// The text report goes to a terminal: a control character from a file (an
// escape sequence, a carriage return) must neither drive the terminal nor
// break the columns, so it is shown as the replacement character.
std::string TerminalText(const std::string& text);
std::string Trimmed(const std::string& s);

// Whether the text is valid UTF-8 without any of the ASCII bytes special
// picks. ASCII and two-byte characters are checked here, anything else by
// the general check.
template <class Special>
bool PlainUtf8(const std::string& s, Special special) {
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (special(c)) return false;
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        for (std::size_t j = i; j < n; ++j)
            if (special(static_cast<unsigned char>(s[j]))) return false;
        return IsValidUtf8(s);
    }
    return true;
}

// One row of a page read from the table showing it: its six texts, not copied.
struct ShownRow {
    std::array<const std::string*, 6> cells;
    std::size_t size() const { return cells.size(); }
    const std::string& operator[](std::size_t c) const { return *cells[c]; }
};

// One line of a page of the model: its number, then its texts.
struct LineRow {
    std::array<std::string, 6> cells;
    std::size_t size() const { return cells.size(); }
    const std::string& operator[](std::size_t c) const { return cells[c]; }
};

// Whether a row has a text in a column from `from` on.
template <class Cells>
bool HasContent(const Cells& row, std::size_t from) {
    for (std::size_t i = from; i < row.size(); ++i)
        if (!row[i].empty()) return true;
    return false;
}

// Hands each row of the page to visit: the kept rows as they are, the lines
// of the model, or the rows of the table showing the page.
template <class Visit>
void EachPageRow(const ReportPage& page, Visit&& visit) {
    if (page.Lines) {
        LineRow row;
        Int64 number = 0;
        for (const CostLine& line : *page.Lines) {
            row.cells[0] = FormatWholeNumber(++number);
            for (int c = 1; c <= 5; ++c) row.cells[static_cast<std::size_t>(c)] = line.Text(c);
            visit(static_cast<const LineRow&>(row));
        }
        return;
    }
    if (!page.Shown) {
        for (const auto& row : page.Rows) visit(row);
        return;
    }
    const TStringGrid& grid = *page.Shown;
    ShownRow row;
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
        for (int c = 0; c <= 5; ++c) row.cells[static_cast<std::size_t>(c)] = &grid.Cells(c, r);
        visit(static_cast<const ShownRow&>(row));
    }
}

// Keeps the whole picture, pages and their rows included.
class PictureSink : public ReportSink {
public:
    ReportPicture picture;
    void Begin(const ReportPicture& p) override { picture = p; }
    void Page(const ReportPage& page) override {
        ReportPage& kept = picture.Pages.emplace_back(page);
        if (!kept.Shown && !kept.Lines) return;
        kept.Shown = nullptr;
        kept.Lines = nullptr;
        kept.Rows.reserve(page.Lines ? page.Lines->size()
                                     : static_cast<std::size_t>(std::max(0, page.Shown->RowCount() - page.Shown->FixedRows())));
        EachPageRow(page, [&kept](const auto& row) {
            std::vector<std::string>& cells = kept.Rows.emplace_back();
            cells.reserve(row.size());
            for (std::size_t c = 0; c < row.size(); ++c) cells.push_back(row[c]);
        });
    }
    void End(const ReportPicture&) override {}
};

// Gives a whole picture to a writer as the collection would.
std::string Written(ReportSink&& writer, std::ostringstream& text, const ReportPicture& p);

// A sink that builds each part in a buffer and hands it to the stream as a whole.
class BufferedWriter : public ReportSink {
protected:
    explicit BufferedWriter(std::ostream& stream) : stream_(stream) {}
    void Drain() {
        stream_ << out;
        out.clear();
    }
    std::string out;

private:
    std::ostream& stream_;
};

// The project's settings the engine's figures of the report follow.
struct ReportSettings {
    const std::optional<PlanSettings>& Plan;
    const FinancingSettings& Financing;
    const std::vector<Scenario>& Scenarios;
    const std::optional<RiskSettings>& Risk;
    int FirstYear = 0;  // the project's year, the plan's first
    std::optional<Extended> TargetProfit;
};
// Adds to a picture whose Inputs and CalculationError are set what the
// engine makes of them: the analysis, the plan with its financing (the
// investments by category asked for only then), the scenarios, the critical
// values and the risk simulation.
void AddEngineFigures(ReportPicture& p, const ReportSettings& settings,
                      const std::function<std::vector<InvestmentCategory>()>& investments);

// "#rrggbb"
std::string ColorText(Color color);

std::unique_ptr<ReportSink> JsonReportWriter(std::ostream& out);
std::unique_ptr<ReportSink> TextReportWriter(std::ostream& out);
std::unique_ptr<ReportSink> CsvReportWriter(std::ostream& out);

// Money texts of a list of values, the own funds of the financing and the
// analysis' tables, as the writers print them.
std::vector<std::string> MoneyTexts(const std::vector<Currency>& values);
std::string OwnFundsText(const ReportPicture& p);
ReportTable SensitivityRows(const EconomicAnalysis& a);
ReportTable ChartRows(const EconomicAnalysis& a);

}  // namespace kalmeto
