/*
 * Turns the open project, as its windows show it, into a report written as JSON, aligned text or
 * CSV. StreamReport reads the figures outside the cost pages first, hands them to a sink's Begin,
 * then shows the pages one after another and passes each to Page before End closes the report. The
 * sinks therefore depend on that order, and a page's rows are read from the live table while Page
 * runs. A picture collected whole can be played through the same writers later, so both ways share
 * one formatting code.
 */
#include "project/Report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <sstream>

#include "base/Cp1251.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "mainwindow/MainWindow.h"
#include "project/AnalysisLink.h"
#include "windows/AnalysisWindow.h"
#include "windows/FinancingTexts.h"
#include "windows/PlanTexts.h"
#include "windows/ScenarioTexts.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {

namespace {

// A writer hands its text on to the stream in pieces of about this size.
constexpr std::size_t kDrainBytes = 1 << 16;

// Copies the grid's texts row by row, each row as wide as the grid has columns. With the default
// firstRow of 0 the heading rows come along, so the writers print such a table without adding a
// heading of their own.
ReportTable AllCells(const TStringGrid& grid, int firstRow = 0) {
    ReportTable table;
    for (int r = firstRow; r < grid.RowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < grid.ColCount(); ++c) row.push_back(grid.Cells(c, r));
        table.push_back(std::move(row));
    }
    return table;
}

std::string ColorText(Color color) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "#";
    // Takes the low 24 bits four at a time from the top, so the shifts run 20, 16, 12, 8, 4, 0:
    // the value 0x3366CC gives "#3366cc". Bits above the 24th are dropped by the shifts and the
    // mask.
    for (int shift = 20; shift >= 0; shift -= 4) out.push_back(digits[(color >> shift) & 0xF]);
    return out;
}

std::string MoneyText(Extended value) {
    // A value that cannot be rounded to money raises ArithmeticError; it is then written as a
    // plain real number, so that one huge figure does not end the whole report.
    try {
        return FormatMoney(RoundMoney(value));
    } catch (const ArithmeticError&) {
        return FormatReal(value);
    }
}

// Texts typed by a user may hold broken UTF-8: written out, they must not
// break the output's encoding.
std::string CleanUtf8(const std::string& text) {
    // The usual case, returned unchanged. The loop below runs just for text with at least one
    // broken byte.
    if (IsValidUtf8(text)) return text;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const int n = DecodeUtf8(text, i, cp);
        // A byte that begins no valid character is replaced by U+FFFD and skipped alone, so
        // decoding picks up again at the very next byte. "a", 0xFF, "b" becomes "a", the
        // replacement character, "b"; two broken bytes in a row give two replacement characters.
        if (n <= 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, static_cast<std::size_t>(n));
            i += static_cast<std::size_t>(n);
        }
    }
    return out;
}

// The text report goes to a terminal: a control character from a file (an
// escape sequence, a carriage return) must neither drive the terminal nor
// break the columns, so it is shown as the replacement character.
std::string TerminalText(const std::string& text) {
    // Cleaning comes first because the loop below goes byte by byte and relies on valid UTF-8:
    // there the continuation bytes lie in 0x80 to 0xBF, so neither the test for control bytes nor
    // the one for 0xC2 can hit the middle of a character.
    const std::string clean = CleanUtf8(text);
    std::string out;
    out.reserve(clean.size());
    for (std::size_t i = 0; i < clean.size();) {
        const unsigned char c = static_cast<unsigned char>(clean[i]);
        if (c < 0x20 || c == 0x7F) {
            // One control byte grows to three bytes here, so the result can be longer than the
            // input. AlignedRows allows for this when it makes room for a cleaned cell.
            out += "\xEF\xBF\xBD";
            ++i;
        } else if (c == 0xC2 && i + 1 < clean.size() && static_cast<unsigned char>(clean[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(clean[i + 1]) <= 0x9F) {
            out += "\xEF\xBF\xBD";  // C1 controls, U+0080 to U+009F
            i += 2;
        } else {
            out.push_back(clean[i]);
            ++i;
        }
    }
    return out;
}

// Whether the text is valid UTF-8 without any of the ASCII bytes special
// picks. ASCII and two-byte characters are checked here, anything else by
// the general check.
template <class Special>
bool PlainUtf8(const std::string& s, Special special) {
    // One pass in the usual case: the loop both decodes and looks for special bytes. Bytes of
    // two-byte characters are not shown to special, which is right as long as it picks ASCII bytes
    // alone, as both callers' tests do.
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (special(c)) return false;
            ++i;
            continue;
        }
        // Lead bytes 0xC0 and 0xC1 are left out since they could only start overlong forms, which
        // UTF-8 forbids. They fall through to the general check, which also gets longer characters
        // and a lead byte at the end of the text.
        if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        // The general check knows nothing of special bytes, so the rest of the text is searched
        // for them first. What lies before i has been searched already, but the validity check
        // takes the whole text again.
        for (std::size_t j = i; j < n; ++j)
            if (special(static_cast<unsigned char>(s[j]))) return false;
        return IsValidUtf8(s);
    }
    return true;
}

// Removes spaces (0x20) from both ends and nothing else: tabs and no-break spaces stay, which is
// why StreamReport strips the latter itself.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    // Without this return a text of spaces alone would reach substr with npos as its start, which
    // throws.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// One row of a page read from the table showing it: its six texts, not copied.
struct ShownRow {
    // Pointers into the table's own cells, good until the table changes. EachPageRow refills the
    // same ShownRow for each row, so a visitor that wants to keep a row must copy the texts, as
    // PictureSink does. size() and operator[] make it usable wherever a vector of strings is.
    std::array<const std::string*, 6> cells;
    std::size_t size() const { return cells.size(); }
    const std::string& operator[](std::size_t c) const { return *cells[c]; }
};

// Hands each row of the page to visit: the kept rows as they are, or those
// of the table showing the page.
template <class Visit>
void EachPageRow(const ReportPage& page, Visit&& visit) {
    // No table means the page was kept whole and its rows were copied. The two branches give visit
    // different row types, so a visitor has to be a generic lambda or a template.
    if (!page.Shown) {
        for (const auto& row : page.Rows) visit(row);
        return;
    }
    const TStringGrid& grid = *page.Shown;
    ShownRow row;
    // The fixed rows at the top hold the table's headings and are not part of the page. The text
    // and CSV writers put CostTableHeaders() above the rows themselves, and the JSON has none.
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
        for (int c = 0; c <= 5; ++c) row.cells[static_cast<std::size_t>(c)] = &grid.Cells(c, r);
        visit(static_cast<const ShownRow&>(row));
    }
}

}  // namespace

// Runs in three stages: read what does not depend on the shown page, compute the analysis, plan,
// financing, scenarios and risk from the project's inputs, then walk the pages through the sink.
// It works on the live windows: it stores and switches pages and opens and closes the diagram, so
// it puts back the page, cell and scrolling it found. The sink gets the same picture object in
// Begin and End, without the pages in it.
void StreamReport(TMainWindow& form, TCategoryChooser& chooser, TDiagramWindow& diagram, TCostSummaryWindow& costs,
                  TProductWindow& product, const std::string& file, int formatVersion,
                  std::optional<Extended> targetProfit, ReportSink& sink) {
    ReportPicture p;
    p.File = file;
    p.ProjectName = form.ProjectName;
    // Options may be null; the author then keeps its initial value.
    if (form.Options) p.Author = form.Options->Author;
    p.FormatVersion = formatVersion;
    // Read once and used below as the switch for the whole computing part: with the flag set the
    // analysis, plan, scenarios and risk are marked or left without figures instead of being
    // computed from input that is in error.
    p.CalculationError = form.ErrorIndicatorOn();
    for (int r = 0; r < form.calendarTable.RowCount(); ++r) p.Calendar.push_back({form.calendarTable.Cells(0, r), form.calendarTable.Cells(1, r)});
    // Two entries, left and right part of the status line. The text writer addresses both by
    // index, so the count must stay at two or more.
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
    // Taken before the first ShowPage, since showing other pages moves the cell and the scrolling
    // these remember.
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
    // The list and the slices are read right after the window was activated and before the loop
    // below shows single categories.
    for (int i = 0; i < diagram.LB.Count(); ++i) p.DiagramList.push_back(diagram.LB.Line(i));
    // The slice's colour goes in twice: the second is the slice's own colour, a default that the
    // category loop below replaces where a category is found to belong to the slice.
    for (const TPieSlice& slice : diagram.pieChart.Slices())
        p.Slices.push_back({slice.Label, MoneyText(slice.Value), ColorText(slice.SliceColor), ColorText(slice.SliceColor)});
    // Each category shown in turn, as a click on its line shows it.
    for (int i = 0; i < diagram.LB.Count(); ++i) {
        // A line of the list without a category behind it has no node. It stays in DiagramList but
        // gets no entry in CategorySums, so the indexes of the two lists need not agree.
        TCategoryNode* node = diagram.LB.Object(i);
        if (!node) continue;
        // The name is trimmed, then leading no-break spaces (two bytes each, C2 A0) are cut off
        // with the trimming repeated after each. So "\xC2\xA0 Rent " first loses its last space,
        // then the two bytes, then the space after them, and "Rent" is left.
        ReportCategory c;
        // The list sets its own line apart with a no-break space in front.
        c.Name = Trimmed(diagram.LB.Line(i));
        while (c.Name.rfind("\xC2\xA0", 0) == 0) c.Name = Trimmed(c.Name.substr(2));
        // Has to come before the reads below: the two category tables are shared by all categories
        // and hold the figures of the one shown last.
        node->ShowCategory();
        const TMathSG& sg = diagram.categoryCostsTable;
        // Cells (3, 1) and (10, 1) exist only in a table of at least 2 rows and 11 columns. In a
        // smaller one PerYear and PerUnit stay empty.
        if (sg.RowCount() > 1 && sg.ColCount() > 10) {
            c.PerYear = sg.Cells(3, 1);
            c.PerUnit = sg.Cells(10, 1);
        }
        if (diagram.categoryInvestmentTable.RowCount() > 1 && diagram.categoryInvestmentTable.ColCount() > 1) c.OneTime = diagram.categoryInvestmentTable.Cells(1, 1);
        // Taken anew for each category, after it has been shown, rather than kept across the
        // ShowCategory calls.
        const auto& slices = diagram.pieChart.Slices();
        // An index below zero or past the slices means the category has no slice of its own; Color
        // and Share then stay empty.
        if (node->SliceIndex >= 0 && node->SliceIndex < static_cast<int>(slices.size())) {
            const auto index = static_cast<std::size_t>(node->SliceIndex);
            c.Color = ColorText(node->PieSliceColor);
            c.Share = MoneyText(slices[index].Value) + "%";
            // p.Slices was copied before the loop while slices is the chart's present list, so the
            // index is checked against the copy separately.
            if (index < p.Slices.size()) p.Slices[index].OwnColor = c.Color;
        }
        p.CategorySums.push_back(std::move(c));
    }
    // The counterpart of ActivateSumsOnly above. The chart, the list and the category tables have
    // been read by now.
    diagram.FormClose();

    // Kept apart from the analysis' own target, so that the writers can tell "no target was asked
    // for" (nothing is written) from "asked for, but without a figure" (an empty text).
    p.TargetAsked = targetProfit.has_value();
    p.Inputs = ProjectInputs(form);
    p.Economics = Evaluate(p.Inputs);
    // With an error the analysis is left as constructed, and p.CalculationError tells
    // AnalysisUnavailable which reason to give.
    if (!p.CalculationError) p.Analysis = Analyze(ProjectInputs(form), targetProfit);
    if (form.ProjectPlan) {
        p.PlanSettingsApplied = form.ProjectPlan;
        // The first calendar year stands in column 1 of the calendar table's first row. The plan's
        // period labels and payment dates count from it.
        p.PlanFirstYear = static_cast<int>(form.calendarTable.GetCellInt64(1, 0));
        // The plan's settings are reported even when the project is in error; just the figures are
        // replaced by the reason they are absent.
        if (p.CalculationError)
            p.Plan.Unavailable = PlanUnavailable::CalculationError;
        else
            p.Plan = Plan(ProjectInputs(form), *form.ProjectPlan);
        // Sitting inside the plan's branch and asking for at least one loan gives two rules the
        // table builders lean on: FinancingApplied set implies PlanSettingsApplied set, and its
        // loan list is not empty.
        if (!form.ProjectFinancing.Loans.empty()) {
            p.FinancingApplied = form.ProjectFinancing;
            // Needs the plan computed above, so the order counts. It is called for an unavailable
            // plan too, and FinancingReason later gets both pictures to word the reason.
            p.Financing = Financing(p.Plan, *form.ProjectPlan, form.ProjectFinancing,
                                    InvestmentCategories(diagram.Index(), diagram.Calc()));
        }
    }
    {
        const EconomicInputs inputs = ProjectInputs(form);
        // Null stands for "no plan" and "no loans" in the calls below. The pointers lead into the
        // form's own settings, which must not change until the last call has returned.
        const PlanSettings* plan = form.ProjectPlan ? &*form.ProjectPlan : nullptr;
        const FinancingSettings* loans = form.ProjectFinancing.Loans.empty() ? nullptr : &form.ProjectFinancing;
        p.Scenarios = form.ProjectScenarios;
        // Without scenarios both lists stay empty. Otherwise ScenarioResults has one entry more
        // than Scenarios: entry 0 is the base case and entry i belongs to Scenarios[i - 1].
        // ScenariosJson and ScenarioTableRows index by this rule.
        if (!p.Scenarios.empty()) {
            p.ScenarioResults.push_back(EvaluateScenario(inputs, plan, BaseScenario(), loans));
            for (const Scenario& s : p.Scenarios) p.ScenarioResults.push_back(EvaluateScenario(inputs, plan, s, loans));
            // The figures are blanked and flagged but the entries stay, so the count still fits
            // the index rule and the scenarios are listed by name.
            if (p.CalculationError)
                for (ScenarioFigures& f : p.ScenarioResults) f = ScenarioFigures{}, f.CalculationError = true;
        }
        if (!p.CalculationError) p.Critical = FindCriticalValues(inputs, plan);
        p.RiskApplied = form.ProjectRisk;
        // As with the plan, the settings are copied even when the calculation failed, so the
        // report shows what was asked for beside the reason for the absent figures.
        if (p.RiskApplied) {
            if (p.CalculationError)
                p.Risk.Unavailable = RiskUnavailable::CalculationError;
            else
                p.Risk = Simulate(inputs, plan, *p.RiskApplied, {}, loans);
        }
    }

    // From here on p does not change; a sink may copy it now, as PictureSink does, and ignore End.
    sink.Begin(p);
    for (int page = 0; page < kPageCount; ++page) {
        // A totals line the window cannot show (a figure beyond the money
        // range) is reported empty rather than with another page's figures.
        for (int c = 0; c < form.pageTotalsTable.ColCount(); ++c) form.pageTotalsTable.SetCells(c, 1, "");
        form.ShowPage(page);
        ReportPage rp;
        // The name comes from the window's tab. Should there be fewer tabs than pages, the
        // built-in name of the same index is used.
        rp.Tab = page < static_cast<int>(form.pageTabs.Items().size()) ? form.pageTabs.Items()[static_cast<std::size_t>(page)]
                                                                 : PageTabNames()[static_cast<std::size_t>(page)];
        rp.Title = form.PageTitleLine(page);
        rp.UnforeseenEnabled = form.unforeseenCheck.Checked();
        rp.UnforeseenPercent = form.unforeseenPercentField.Text();
        // A pointer to the window's table, not a copy: the next ShowPage fills that table anew, so
        // the sink has to use up or copy the rows before Page returns.
        rp.Shown = &form.SG;
        // Row 1 of the totals table, read after ShowPage has filled it. The text writer takes the
        // entries as sum, unforeseen costs and grand total, in this order.
        for (int c = 0; c < form.pageTotalsTable.ColCount(); ++c) rp.Totals.push_back(form.pageTotalsTable.Cells(c, 1));
        sink.Page(rp);
    }
    // Shows the page the user had open from the copy stored at the start.
    form.ShowPage(shown);
    // The remembered cell is focused only if it lies within the table as it is now, and only if
    // the table is not there already.
    if (row < form.SG.RowCount() && col < form.SG.ColCount() && (form.SG.Col() != col || form.SG.Row() != row))
        form.SG.FocusCell(col, row);
    // Comes after the focus, so that scrolling caused by moving the cell does not last.
    if (form.SG.TopRow() != top || form.SG.LeftCol() != left) form.SG.SetTopLeft(left, top);
    sink.End(p);
}

namespace {

// Keeps the whole picture, pages included.
class PictureSink : public ReportSink {
public:
    // Filled by Begin and Page, then moved out by CollectReport once the stream has ended.
    ReportPicture picture;
    void Begin(const ReportPicture& p) override { picture = p; }
    void Page(const ReportPage& page) override {
        // The page is copied with its pointer to the live table. When there is no such table the
        // copy already has its rows and is complete.
        ReportPage& kept = picture.Pages.emplace_back(page);
        if (!kept.Shown) return;
        // Cleared in the copy alone. Left set, it would make later readers of the picture take the
        // rows of whatever page the window shows by then. The rows are read through page below,
        // whose pointer is still there.
        kept.Shown = nullptr;
        // Guards against a table with fewer rows than fixed ones: a negative count turned into
        // size_t would ask for an enormous reservation.
        kept.Rows.reserve(static_cast<std::size_t>(std::max(0, page.Shown->RowCount() - page.Shown->FixedRows())));
        EachPageRow(page, [&kept](const auto& row) {
            std::vector<std::string>& cells = kept.Rows.emplace_back();
            cells.reserve(row.size());
            for (std::size_t c = 0; c < row.size(); ++c) cells.push_back(row[c]);
        });
    }
    // Nothing to do: Begin has copied the same picture.
    void End(const ReportPicture&) override {}
};

// Gives a whole picture to a writer as the collection would.
std::string Written(ReportSink&& writer, std::ostringstream& text, const ReportPicture& p) {
    // text must be the stream the writer was built on. Its content is whole after End, because
    // each writer hands on its buffer at the end of every call.
    writer.Begin(p);
    for (const ReportPage& page : p.Pages) writer.Page(page);
    writer.End(p);
    return std::move(text).str();
}

}  // namespace

// The same reading as StreamReport, with the page rows copied into the result, so the picture
// stays good after the windows have changed. The price is that all pages are held in memory at
// once.
ReportPicture CollectReport(TMainWindow& form, TCategoryChooser& chooser, TDiagramWindow& diagram, TCostSummaryWindow& costs,
                            TProductWindow& product, const std::string& file, int formatVersion,
                            std::optional<Extended> targetProfit) {
    PictureSink sink;
    StreamReport(form, chooser, diagram, costs, product, file, formatVersion, targetProfit, sink);
    return std::move(sink.picture);
}

// ---- JSON -------------------------------------------------------------------------

namespace {

// Whether the text goes into a JSON string as it is: valid UTF-8 with
// nothing to escape.
bool JsonPlain(const std::string& s) {
    // JSON asks for an escape just for characters below 0x20, the quote and the backslash. DEL and
    // non-ASCII characters may stand in a string as they are.
    return PlainUtf8(s, [](unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; });
}

// Builds indented JSON text piece by piece. Members are written as Key followed by one value call
// (String, Bool, Int, Strings, Table, Open and so on); in an array the value calls stand alone.
// The three private fields decide the comma, line break and indentation before each element, so
// callers only have to pair each Open with a Close of the matching bracket. The text may be taken
// from out and cleared between calls, since no state depends on its content.
class Json {
public:
    std::string out;
    // Quotes a text without putting a separator before it; that is the work of the callers. Text
    // that is plain goes in whole, valid text is escaped, and broken text is cleaned first,
    // because Escaped passes the bytes from 0x20 up through.
    void Str(const std::string& raw) {
        if (JsonPlain(raw)) {
            out.push_back('"');
            out += raw;
            out.push_back('"');
        } else if (IsValidUtf8(raw)) {
            Escaped(raw);
        } else {
            Escaped(CleanUtf8(raw));
        }
    }
    void Key(const char* key) {
        Comma();
        Indent();
        Str(key);
        out += ": ";
        // Value() sees this and leaves out the comma, line break and indentation it would
        // otherwise write between key and value.
        afterKey_ = true;  // the value follows on the same line
    }
    // Value() places the bracket as an element of the level around it, and only then does the
    // depth grow and the new level start with no element.
    void Open(char bracket) {
        Value();
        out.push_back(bracket);
        ++depth_;
        first_ = true;
    }
    // With multiline false the bracket follows directly on what was written last. Callers pass it
    // for an array that stayed empty, which gives "[]" instead of brackets on two lines.
    void Close(char bracket, bool multiline = true) {
        // Lowered before the indentation, so the closing bracket lines up with the line that
        // opened it.
        --depth_;
        if (multiline) {
            out.push_back('\n');
            Indent();
        }
        out.push_back(bracket);
        // first_ is one flag for all levels. The container just closed is itself an element of the
        // level around it, so whatever comes next there needs a comma.
        first_ = false;
    }
    void String(const std::string& s) { Value(); Str(s); }
    void Bool(bool b) { Value(); out += b ? "true" : "false"; }
    void Null() { Value(); out += "null"; }
    void Int(long long v) { Value(); out += FormatWholeNumber(v); }
    // The whole list on one line, as in ["a", "b"]; an empty list gives []. Works for anything
    // with size() and an index that yields a string.
    template <class Items>
    void Strings(const Items& items) {
        Value();
        out.push_back('[');
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) out += ", ";
            Str(items[i]);
        }
        out.push_back(']');
        first_ = false;
    }
    // One row to a line, each written as a list on that line.
    void Table(const ReportTable& rows) {
        Open('[');
        for (const auto& row : rows) Row(row);
        Close(']', !rows.empty());
    }
    // One row of a table opened with Open('[').
    template <class Cells>
    void Row(const Cells& row) {
        // Texts that go in as they are (the usual case) are put in at once.
        std::size_t length = 0;
        // The loop stops at the first cell that needs escaping, so length is complete, and used,
        // only when all cells are plain.
        bool plain = true;
        for (std::size_t c = 0; c < row.size() && plain; ++c) {
            plain = JsonPlain(row[c]);
            // Four bytes beyond the text come out exact over the row: two quotes a cell, two bytes
            // between neighbours and two brackets. Cells a and bc: (1 + 4) + (2 + 4) = 11, the
            // length of ["a", "bc"].
            length += row[c].size() + 4;  // quoted, and ", " or the brackets
        }
        // An empty row takes this way too: length would be 0 for it, leaving no room for its
        // brackets.
        if (!plain || row.size() == 0) {
            Comma();
            Indent();
            // The separator has just been written here; the flag keeps Strings from writing it a
            // second time through Value().
            afterKey_ = true;
            Strings(row);
            return;
        }
        const std::size_t indent = static_cast<std::size_t>(depth_) * 2;
        const std::size_t at = out.size();
        // Grows the text by exactly what is written below: a comma unless this is the first row, a
        // line break inside a container, the indentation and the row. At depth 2 after another row
        // that is 1 + 1 + 4 + length. If one of the writes below changes, this sum has to change
        // with it, or bytes are left over or overrun.
        out.resize(at + (first_ ? 0 : 1) + (depth_ > 0 ? 1 : 0) + indent + length);
        // Taken after the resize, which may have moved the text.
        char* p = &out[at];
        if (!first_) *p++ = ',';
        if (depth_ > 0) *p++ = '\n';
        p = std::fill_n(p, indent, ' ');
        *p++ = '[';
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) {
                *p++ = ',';
                *p++ = ' ';
            }
            const std::string& cell = row[c];
            *p++ = '"';
            p = std::copy(cell.begin(), cell.end(), p);
            *p++ = '"';
        }
        *p++ = ']';
        // The separators were written by hand, so the state has to be left as Comma() would leave
        // it.
        first_ = false;
        afterKey_ = false;
    }

private:
    // The runs of plain characters go in whole.
    void Escaped(const std::string& s) {
        // Expects valid UTF-8; Str sees to that.
        out.push_back('"');
        // Start of the run of plain characters not yet copied. It is copied up to the next
        // character to escape and then begins anew behind it.
        std::size_t plain = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            out.append(s, plain, i - plain);
            plain = i + 1;
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default: {
                    static const char digits[] = "0123456789abcdef";
                    out += "\\u00";
                    out.push_back(digits[c >> 4]);
                    out.push_back(digits[c & 0xF]);
                }
            }
        }
        // The run after the last escape. If the text ended with an escaped character, plain equals
        // the size and nothing is added.
        out.append(s, plain, std::string::npos);
        out.push_back('"');
    }
    // At depth 0 no line break is written, so the document begins with its opening bracket and not
    // with an empty line.
    void Comma() {
        if (!first_) out.push_back(',');
        if (depth_ > 0) out.push_back('\n');
        first_ = false;
    }
    void Value() {
        // A value after a key stays on the key's line. The flag is used up here, so the next value
        // gets a separator again.
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        Comma();
        Indent();
    }
    // Two spaces for each open container.
    void Indent() { out.append(static_cast<std::size_t>(depth_) * 2, ' '); }
    int depth_ = 0;
    // True while the level being written has no element yet.
    bool first_ = true;
    // True between a key and its value.
    bool afterKey_ = false;
};

}  // namespace

namespace {

std::vector<std::string> MoneyTexts(const std::vector<Currency>& values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (Currency v : values) texts.push_back(FormatMoney(v));
    return texts;
}

std::string OwnFundsText(const ReportPicture& p) {
    // The figure the financing worked with, if there is one. Otherwise the amount entered, or an
    // empty text when none was given, which needs FinancingApplied to be set; the callers check
    // that before.
    if (p.Financing.Available()) return PlanMoneyText(p.Financing.OwnFunds);
    return p.FinancingApplied->OwnFundsGiven ? FormatMoney(p.FinancingApplied->OwnFunds) : std::string();
}

// The financing of the plan: null without loans.
void FinancingJson(Json& j, const ReportPicture& p) {
    // Both are needed below: the loans for the settings and the plan for horizon, step and dates.
    // With them present the settings, the reason and the loan schedules are written even if the
    // financing has no figures; indicators and sources_and_uses are null then.
    if (!p.FinancingApplied || !p.PlanSettingsApplied) {
        j.Null();
        return;
    }
    const FinancingSettings& s = *p.FinancingApplied;
    const PlanSettings& plan = *p.PlanSettingsApplied;
    const FinancingPicture& f = p.Financing;
    j.Open('{');
    j.Key("settings"); j.Open('{');
    j.Key("own_funds"); j.String(OwnFundsText(p));
    j.Key("dscr_threshold"); j.String(FormatMoney(s.DscrThreshold));
    j.Key("loans"); j.Open('[');
    for (const Loan& l : s.Loans) {
        j.Open('{');
        j.Key("name"); j.String(l.Name);
        j.Key("amount"); j.String(FormatMoney(l.Amount));
        j.Key("rate"); j.String(FormatMoney(l.Rate));
        j.Key("term_months"); j.String(FormatWholeNumber(l.TermMonths));
        j.Key("grace_months"); j.String(FormatWholeNumber(l.GraceMonths));
        j.Key("kind"); j.String(LoanKindKey(l.Kind));
        j.Key("payments_per_year"); j.String(FormatWholeNumber(l.PaymentsPerYear));
        j.Key("start_year"); j.String(FormatWholeNumber(l.StartYear));
        j.Close('}');
    }
    j.Close(']');
    j.Close('}');
    j.Key("reason"); j.String(FinancingReason(f, p.Plan));
    j.Key("loans"); j.Open('[');
    for (std::size_t k = 0; k < s.Loans.size(); ++k) {
        j.Open('{');
        // Here the title LoanTitle makes from the loan's place in the list, while the settings
        // above give the name as it was entered.
        j.Key("name"); j.String(LoanTitle(s, k));
        j.Key("schedule"); j.Open('[');
        // Computed from the loan and the plan's horizon and step, not read from the financing
        // picture, so it does not depend on the financing being available.
        const std::vector<LoanPayment> schedule = LoanSchedule(s.Loans[k], plan.HorizonYears, plan.Step);
        for (const LoanPayment& pay : schedule) {
            j.Open('{');
            j.Key("payment"); j.String(FormatWholeNumber(pay.Number));
            j.Key("date"); j.String(PaymentDate(pay.Month, p.PlanFirstYear));
            j.Key("interest"); j.String(PlanMoneyText(pay.Interest));
            j.Key("principal"); j.String(PlanMoneyText(pay.Principal));
            j.Key("balance"); j.String(PlanMoneyText(pay.Balance));
            j.Close('}');
        }
        j.Close(']', !schedule.empty());
        j.Close('}');
    }
    j.Close(']');
    j.Key("periods"); j.Open('[');
    for (const FinancingPeriod& e : f.Periods) {
        j.Open('{');
        j.Key("period"); j.String(FormatWholeNumber(e.Period));
        j.Key("label"); j.String(FinancingPeriodLabel(e.Period, plan, p.PlanFirstYear));
        for (const FinancingColumn& c : FinancingColumns()) {
            // DSCR is not among the columns, which are plain members reached through c.Field; it
            // is worded from the whole period. It is put in just before net_profit, the same place
            // as in FinancingPeriodRows, so JSON and tables keep one order.
            if (std::string(c.Key) == "net_profit") {
                j.Key("dscr");
                j.String(DscrText(e));
            }
            j.Key(c.Key);
            j.String(PlanMoneyText(e.*c.Field));
        }
        j.Close('}');
    }
    j.Close(']', !f.Periods.empty());
    j.Key("indicators");
    if (!f.Available()) {
        j.Null();
    } else {
        // A negative number says that there is no such period and becomes null. Period 0 counts as
        // a period and is written.
        auto period = [&j](int t) {
            if (t < 0)
                j.Null();
            else
                j.String(FormatWholeNumber(t));
        };
        j.Open('{');
        j.Key("equity_npv"); j.String(PlanFigureText(f.EquityNpv));
        // A list, since a cash flow that changes its sign more than once can have several rates;
        // with none it is empty.
        std::vector<std::string> rates;
        for (Extended rate : f.EquityIrr) rates.push_back(PlanMoneyText(rate));
        j.Key("equity_irr"); j.Strings(rates);
        j.Key("min_dscr"); j.String(PlanFigureText(f.MinDscr));
        j.Key("min_dscr_period"); period(f.MinDscrPeriod);
        std::vector<std::string> below;
        for (int t : f.PeriodsBelowThreshold) below.push_back(FormatWholeNumber(t));
        j.Key("periods_below_threshold"); j.Strings(below);
        j.Key("first_cash_gap_period"); period(f.FirstCashGap);
        j.Key("lowest_cash_balance"); j.String(PlanFigureText(f.LowestCashBalance));
        j.Key("debt_left_at_horizon"); j.String(PlanFigureText(f.DebtLeftAtHorizon));
        j.Close('}');
    }
    j.Key("sources_and_uses");
    if (!f.Available()) {
        j.Null();
    } else {
        j.Open('{');
        j.Key("uses"); j.Open('[');
        for (const FundsUse& u : f.Uses) {
            j.Open('{');
            j.Key("category"); j.String(u.Category);
            j.Key("year"); j.String(FormatWholeNumber(u.Year));
            j.Key("amount"); j.String(PlanMoneyText(u.Amount));
            j.Close('}');
        }
        j.Close(']', !f.Uses.empty());
        j.Key("sources"); j.Open('[');
        for (std::size_t k = 0; k < f.Sources.size(); ++k) {
            j.Open('{');
            // The first source is not a loan and has a name of its own. Source k after it belongs
            // to loan k - 1, so with two loans the sources 1 and 2 take the titles of loans 0 and
            // 1.
            j.Key("name"); j.String(k == 0 ? f.Sources[0].Name : LoanTitle(s, k - 1));
            j.Key("amount"); j.String(PlanMoneyText(f.Sources[k].Amount));
            j.Close('}');
        }
        j.Close(']');
        j.Key("shortfall"); j.String(PlanFigureText(f.Shortfall));
        j.Close('}');
    }
    j.Close('}');
}

void PlanJson(Json& j, const ReportPicture& p) {
    // Null tells a project without plan settings from one whose plan could not be computed: the
    // latter has its settings, a reason, an empty list of periods and null indicators.
    if (!p.PlanSettingsApplied) {
        j.Null();
        return;
    }
    const PlanSettings& s = *p.PlanSettingsApplied;
    j.Open('{');
    j.Key("settings"); j.Open('{');
    j.Key("horizon_years"); j.String(FormatWholeNumber(s.HorizonYears));
    j.Key("step"); j.String(PlanStepKey(s.Step));
    j.Key("discount_rate"); j.String(FormatMoney(s.DiscountRate));
    j.Key("volume"); j.Strings(MoneyTexts(s.Volume));
    // Copied into a vector because MoneyTexts takes one, while the settings keep the seasonality
    // in another container.
    j.Key("seasonality"); j.Strings(MoneyTexts({s.Seasonality.begin(), s.Seasonality.end()}));
    j.Key("price_growth"); j.Strings(MoneyTexts(s.PriceGrowth));
    j.Key("unit_cost_growth"); j.Strings(MoneyTexts(s.UnitCostGrowth));
    j.Key("fixed_cost_growth"); j.Strings(MoneyTexts(s.FixedCostGrowth));
    j.Key("investment_schedule"); j.Strings(MoneyTexts(s.Schedule));
    j.Key("residual_percent"); j.String(FormatMoney(s.ResidualPercent));
    j.Close('}');
    const PlanPicture& plan = p.Plan;
    j.Key("reason"); j.String(PlanReason(plan));
    j.Key("periods"); j.Open('[');
    for (const PlanPeriod& e : plan.Periods) {
        j.Open('{');
        j.Key("period"); j.String(FormatWholeNumber(e.Period));
        j.Key("label"); j.String(PlanPeriodLabel(e, s.Step, p.PlanFirstYear));
        // The columns come from one table shared with PlanPeriodRows: c.Field points to a member
        // of the period, so a column added there appears in the JSON and in the tables alike.
        for (const PlanColumn& c : PlanColumns()) {
            j.Key(c.Key);
            j.String(PlanMoneyText(e.*c.Field));
        }
        j.Close('}');
    }
    j.Close(']', !plan.Periods.empty());
    j.Key("indicators");
    if (!plan.Available()) {
        j.Null();
    } else {
        j.Open('{');
        for (const PlanIndicatorText& t : PlanIndicatorTexts()) {
            j.Key(t.Key);
            // The one indicator that may have several values, written as a list of rates. The
            // others are single texts.
            if (t.Indicator == PlanIndicator::Irr) {
                std::vector<std::string> rates;
                for (Extended rate : plan.Irr) rates.push_back(PlanMoneyText(rate));
                j.Strings(rates);
            } else {
                j.String(PlanIndicatorValue(plan, t.Indicator));
            }
        }
        j.Close('}');
    }
    j.Key("financing");
    // Nested in the plan, as the financing exists only on top of one. It writes null itself when
    // there are no loans.
    FinancingJson(j, p);
    j.Close('}');
}

void ScenariosJson(Json& j, const ReportPicture& p) {
    if (p.Scenarios.empty()) {
        j.Null();
        return;
    }
    j.Open('[');
    for (std::size_t i = 0; i < p.ScenarioResults.size(); ++i) {
        // Result 0 is the base case, which is not stored among the project's scenarios; result i
        // takes its name and changes from scenario i - 1.
        const Scenario s = i == 0 ? BaseScenario() : p.Scenarios[i - 1];
        const ScenarioTexts t = TextsOf(p.ScenarioResults[i]);
        j.Open('{');
        j.Key("name"); j.String(s.Name);
        j.Key("changes"); j.Open('{');
        // Changes is parallel to kSensitivityFactors: entry f of the one belongs to entry f of the
        // other.
        for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
            j.Key(FactorKey(kSensitivityFactors[f]));
            j.String(FormatMoney(s.Changes[f]));
        }
        j.Close('}');
        // Empty when the scenario has no rate of its own.
        j.Key("discount_rate"); j.String(s.OwnDiscountRate ? FormatMoney(s.DiscountRate) : std::string());
        j.Key("figures"); j.Open('{');
        j.Key("annual_profit"); j.String(t.AnnualProfit);
        j.Key("break_even"); j.String(t.BreakEven);
        j.Key("payback"); j.Strings(std::vector<std::string>(t.Payback.begin(), t.Payback.end()));
        j.Key("npv"); j.String(t.Npv);
        j.Key("irr"); j.Strings(t.Irr);
        j.Key("discounted_payback_years"); j.String(t.DiscountedPayback);
        j.Key("min_dscr"); j.String(t.MinDscr);
        j.Key("first_cash_gap_period"); j.String(t.FirstCashGap);
        j.Close('}');
        j.Close('}');
    }
    // Needs no test for emptiness: without scenarios the function has returned above, and with
    // them there is at least the base case.
    j.Close(']');
}

void CriticalValuesJson(Json& j, const ReportPicture& p) {
    const CriticalValues& v = p.Critical;
    if (!v.Available) {
        j.Null();
        return;
    }
    j.Open('{');
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
        j.Key(FactorKey(kSensitivityFactors[f])); j.Open('{');
        j.Key("profit_zero_percent"); j.String(CriticalText(v.ProfitZero[f]));
        // Empty without a plan, because the question has no meaning there. The key is still
        // written, so each factor has the same two members.
        j.Key("npv_zero_percent"); j.String(v.HasPlan ? CriticalText(v.NpvZero[f]) : std::string());
        j.Close('}');
    }
    j.Close('}');
}

void RiskFiguresJson(Json& j, const RiskFigures& f) {
    j.Open('{');
    j.Key("mean"); j.String(PlanMoneyText(f.Mean));
    j.Key("p10"); j.String(PlanMoneyText(f.P10));
    j.Key("p50"); j.String(PlanMoneyText(f.P50));
    j.Key("p90"); j.String(PlanMoneyText(f.P90));
    j.Close('}');
}

void RiskJson(Json& j, const ReportPicture& p) {
    // Null means that no simulation was set up. If it was, runs and seed are written even when it
    // gave no figures, and the figures are null.
    if (!p.RiskApplied) {
        j.Null();
        return;
    }
    const RiskResult& r = p.Risk;
    j.Open('{');
    j.Key("runs"); j.Int(p.RiskApplied->Runs);
    j.Key("seed"); j.Int(static_cast<long long>(p.RiskApplied->Seed));
    j.Key("annual_profit");
    if (r.Available()) RiskFiguresJson(j, r.AnnualProfit); else j.Null();
    j.Key("npv");
    // Being available is not enough: the figure exists only if the simulated project had what it
    // is computed from, and the flag of the result says so. min_dscr is treated alike.
    if (r.Available() && r.HasNpv) RiskFiguresJson(j, r.Npv); else j.Null();
    j.Key("min_dscr");
    if (r.Available() && r.HasMinDscr) RiskFiguresJson(j, r.MinDscr); else j.Null();
    j.Key("loss_probability"); j.String(r.Available() ? PlanMoneyText(r.LossPercent) : std::string());
    j.Key("factor_ranks"); j.Open('[');
    for (const FactorRank& k : r.Ranks) {
        j.Open('{');
        j.Key("factor"); j.String(FactorKey(k.Factor));
        j.Key("rank_correlation"); j.String(PlanMoneyText(k.RankCorrelation));
        j.Close('}');
    }
    j.Close(']', !r.Ranks.empty());
    j.Close('}');
}

void AnalysisJson(Json& j, const ReportPicture& p) {
    const EconomicAnalysis& a = p.Analysis;
    // The reason is not given here; the calculation_error at the top of the document tells an
    // error from the other case.
    if (!a.Available) {
        j.Null();
        return;
    }
    j.Open('{');
    j.Key("margin_per_unit"); j.String(FigureText(a.Margin));
    j.Key("fixed_costs_per_year"); j.String(FigureText(a.FixedCosts));
    j.Key("units_per_year"); j.String(FigureText(a.Units));
    j.Key("margin_of_safety");
    if (a.MarginOfSafety) {
        j.Open('{');
        j.Key("percent"); j.String(FigureText(a.MarginOfSafety->Percent));
        j.Key("units"); j.String(FigureText(a.MarginOfSafety->Units));
        j.Key("revenue_per_year"); j.String(FigureText(a.MarginOfSafety->RevenuePerYear));
        j.Close('}');
    } else {
        j.Null();
    }
    j.Key("operating_leverage"); j.String(FigureText(a.OperatingLeverage));
    j.Key("minimum_price"); j.String(FigureText(a.MinimumPrice));
    // The key is left out entirely when no target was asked for, unlike margin_of_safety, which is
    // written as null when absent.
    if (p.TargetAsked) {
        j.Key("target_profit"); j.Open('{');
        j.Key("annual_profit"); j.String(a.TargetProfit ? FigureText(MoneyFigure(*a.TargetProfit)) : std::string());
        j.Key("batch"); j.String(FigureText(a.TargetBatch));
        j.Key("price"); j.String(FigureText(a.TargetPrice));
        j.Close('}');
    }
    j.Key("sensitivity"); j.Open('[');
    for (const SensitivityRow& row : a.Sensitivity) {
        // SensitivityTexts words the row's figures, the payback as three texts: years, months and
        // days, as the headings in SensitivityRows show. The table for text and CSV uses the same
        // texts.
        const TSensitivityTexts t = SensitivityTexts(row);
        j.Open('{');
        j.Key("factor"); j.String(FactorKey(row.Factor));
        j.Key("change_percent"); j.Int(row.ChangePercent);
        j.Key("annual_profit"); j.String(t.AnnualProfit);
        j.Key("net_profit"); j.String(t.NetProfit);
        j.Key("break_even"); j.String(t.BreakEven);
        j.Key("payback"); j.Strings(std::vector<std::string>(t.Payback.begin(), t.Payback.end()));
        // The error belongs to this single row: one change of a factor may fail while the rest of
        // the table has figures.
        j.Key("calculation_error"); j.Bool(row.CalculationError);
        j.Close('}');
    }
    j.Close(']');
    j.Key("chart"); j.Open('{');
    j.Key("points"); j.Open('[');
    for (const ChartPoint& pt : a.Chart) {
        j.Open('{');
        j.Key("batch"); j.String(FigureText(MoneyFigure(pt.Batch)));
        j.Key("revenue"); j.String(FigureText(MoneyFigure(pt.Revenue)));
        j.Key("total_costs"); j.String(FigureText(MoneyFigure(pt.TotalCosts)));
        j.Key("fixed_costs"); j.String(FigureText(MoneyFigure(pt.FixedCosts)));
        j.Key("profit"); j.String(FigureText(MoneyFigure(pt.Profit)));
        j.Close('}');
    }
    j.Close(']');
    j.Close('}');
    j.Close('}');
}

}  // namespace

namespace {

// Writes one JSON document across several calls: Begin leaves the outer object and its "pages"
// array open, each Page adds an element and End closes both. The calls must come in that order,
// and without End the document is not complete. The builder j keeps its depth and separators from
// call to call, although its text is emptied between them.
class JsonWriter : public ReportSink {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}
    void Begin(const ReportPicture& p) override {
        j.Open('{');
        j.Key("file"); j.String(p.File);
        j.Key("format_version"); j.Int(p.FormatVersion);
        j.Key("calculation_error"); j.Bool(p.CalculationError);
        j.Key("calendar"); j.Table(p.Calendar);
        j.Key("status_line"); j.Strings(p.StatusLine);
        j.Key("product"); j.Open('{');
        j.Key("name"); j.String(p.ProductName);
        j.Key("batch"); j.String(p.Batch);
        j.Key("batch_period"); j.String(p.BatchPeriod);
        j.Key("price"); j.String(p.Price);
        j.Close('}');
        // Stays open until End closes it.
        j.Key("pages"); j.Open('[');
        Drain();
    }
    void Page(const ReportPage& page) override {
        j.Open('{');
        j.Key("tab"); j.String(page.Tab);
        j.Key("title"); j.String(page.Title);
        j.Key("unforeseen_enabled"); j.Bool(page.UnforeseenEnabled);
        j.Key("unforeseen_percent"); j.String(page.UnforeseenPercent);
        j.Key("rows"); j.Open('[');
        // The number of rows is not known before they have been visited, so this notes whether
        // there was one, for the form of the closing bracket.
        bool any = false;
        EachPageRow(page, [this, &any](const auto& row) {
            j.Row(row);
            any = true;
            // Checked after each whole row, so the buffer stays near 64 KiB (65536 bytes and the
            // rest of one row) however long the page is.
            if (j.out.size() >= kDrainBytes) Drain();
        });
        j.Close(']', any);
        j.Key("totals"); j.Strings(page.Totals);
        j.Close('}');
        Drain();
    }
    void End(const ReportPicture& p) override {
        // Closes "pages", opened in Begin.
        j.Close(']');
        j.Key("profit_table"); j.Table(p.ProfitTable);
        j.Key("cost_summary"); j.Table(p.CostSummary);
        j.Key("product_table"); j.Table(p.ProductTable);
        j.Key("aux_products"); j.Table(p.AuxProducts);
        j.Key("break_even"); j.Open('{');
        j.Key("value"); j.String(p.BreakEvenValue);
        j.Key("period"); j.String(p.BreakEvenPeriod);
        j.Key("take_enabled"); j.Bool(p.TakeEnabled);
        j.Close('}');
        j.Key("payback"); j.Open('{');
        j.Key("investments"); j.String(p.Investments);
        j.Key("annual_profit"); j.String(p.AnnualProfit);
        j.Key("table"); j.Table(p.PaybackTable);
        j.Close('}');
        j.Key("notes"); j.Strings(p.Notes);
        j.Key("categories"); j.Strings(p.Categories);
        j.Key("diagram"); j.Open('{');
        j.Key("rotation_angle"); j.Int(p.RotationAngle);
        j.Key("sort_order"); j.Int(p.SortOrder);
        j.Key("list"); j.Strings(p.DiagramList);
        j.Key("slices"); j.Open('[');
        // The brace closing a slice stays on the line of its last member.
        for (const ReportSlice& s : p.Slices) {
            j.Open('{');
            j.Key("label"); j.String(s.Label);
            j.Key("value"); j.String(s.Value);
            j.Key("color"); j.String(s.Color);
            j.Close('}', false);
        }
        j.Close(']', !p.Slices.empty());
        j.Close('}');
        j.Key("analysis");
        AnalysisJson(j, p);
        j.Key("plan");
        PlanJson(j, p);
        j.Key("scenarios");
        ScenariosJson(j, p);
        j.Key("critical_values");
        CriticalValuesJson(j, p);
        j.Key("risk");
        RiskJson(j, p);
        j.Close('}');
        // The document ends with a line break.
        j.out.push_back('\n');
        Drain();
    }

private:
    void Drain() {
        out_ << j.out;
        // Clears the text and leaves the builder's depth and flags alone; the next element still
        // gets its comma.
        j.out.clear();
    }
    Json j;
    // Not owned: the stream must outlive the writer.
    std::ostream& out_;
};

}  // namespace

// The text of a picture already collected, made by the same writer that streams from the windows.
std::string ReportJson(const ReportPicture& p) {
    std::ostringstream text;
    return Written(JsonWriter(text), text, p);
}

// ---- text ---------------------------------------------------------------------------

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which for valid text is the
// number of characters: "Цена" has 8 bytes and a width of 4. Each character counts as one column.
std::size_t Width(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Decides whether a cell is set to the right. At least one digit is needed and nothing beyond
// digits, signs, separators, spaces and the E of an exponent: "1 250,50" and "-3E5" count, while
// "-", "12 %" and an empty cell do not.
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
    // The search for control characters can go by bytes, because text that is not valid is refused
    // at the end anyway.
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
std::size_t WidthAsIs(const std::string& s) {
    const std::size_t n = s.size();
    std::size_t width = 0;
    // width grows in the loop's header, which a continue runs too, so each character counts once
    // whether it took one byte or two.
    for (std::size_t i = 0; i < n; ++width) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return kNotAsIs;
            ++i;
            continue;
        }
        // Longer characters, wrong lead bytes and a lead byte at the end of the text. The slow
        // check starts over from the first byte, so the width counted so far is dropped.
        if (c < 0xC2 || c > 0xDF || i + 1 >= n) return ShownAsIsSlowly(s) ? Width(s) : kNotAsIs;
        const auto next = static_cast<unsigned char>(s[i + 1]);
        if ((next & 0xC0) != 0x80) return kNotAsIs;   // not UTF-8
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
    // One number a cell, row after row: the width in the low 30 bits, above it the two flags. The
    // second pass reads them back in the same order, so each must hand out the same rows with the
    // same cells on both calls.
    std::vector<std::uint32_t> cells;
    std::vector<std::size_t> widths;
    std::string cleaned;
    each([&](const auto& row) {
        // Rows may differ in length; the widths grow to the longest row, and a shorter one simply
        // ends early.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string* shown = &row[c];
            std::size_t width = WidthAsIs(*shown);
            std::uint32_t flags = 0;
            if (width == kNotAsIs) {
                // A cell with broken or control characters is measured as it will be shown. The
                // text itself is not kept but made again in the second pass, which is cheap as
                // such cells are rare.
                cleaned = TerminalText(*shown);
                shown = &cleaned;
                width = Width(cleaned);
                flags |= kCleaned;
            }
            if (LooksNumeric(*shown)) flags |= kNumeric;
            // Cut to 2^30 - 1, so that an enormous width cannot spill into the flags.
            cells.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(width, kWidth)) | flags);
            widths[c] = std::max(widths[c], width);
        }
    });
    std::size_t lineWidth = 0;  // in bytes, beyond the cells' own: the padding
    // Column widths and two spaces between columns: widths 5, 3 and 4 give 5 + (3 + 2) + (4 + 2) =
    // 16. As no cell gets more padding than its column's width, this much beside the cells' own
    // bytes is enough for a line.
    for (std::size_t c = 0; c < widths.size(); ++c) lineWidth += widths[c] + (c ? 2 : 0);
    std::size_t next = 0;
    each([&](const auto& row) {
        // Made in place: room for the cells and the padding at once.
        const std::size_t start = out.size();
        std::size_t bytes = indent.size() + lineWidth;
        for (std::size_t c = 0; c < row.size(); ++c) bytes += row[c].size();
        // More than the line needs, as a rule; the surplus is cut off after the last cell.
        out.resize(start + bytes);
        char* p = &out[start];
        p = std::copy(indent.begin(), indent.end(), p);
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::uint32_t cell = cells[next++];
            const std::string* shown = &row[c];
            // The resize may move the text, so p is kept as an offset and made anew. The cleaned
            // text's full size is added on top of the room reserved for the original cell.
            if (cell & kCleaned) {
                // A cleaned text is longer than the cell: the room grows.
                cleaned = TerminalText(*shown);
                shown = &cleaned;
                const std::size_t at = static_cast<std::size_t>(p - out.data());
                out.resize(out.size() + cleaned.size());
                p = &out[at];
            }
            // The difference is in characters while the copying goes by bytes; padding by byte
            // counts would push Cyrillic columns out of line.
            const std::size_t pad = widths[c] - (cell & kWidth);
            if (c) p = std::fill_n(p, 2, ' ');
            // The first column holds labels and is set left even when a label reads as a number.
            if (c > 0 && (cell & kNumeric)) {
                p = std::fill_n(p, pad, ' ');
                p = std::copy(shown->begin(), shown->end(), p);
            } else {
                p = std::copy(shown->begin(), shown->end(), p);
                p = std::fill_n(p, pad, ' ');
            }
        }
        // The line ends after its last character that is not a space: padding behind the last cell
        // and unused room go together. The search stops at start, so it cannot eat into the line
        // before.
        std::size_t end = static_cast<std::size_t>(p - out.data());
        while (end > start && out[end - 1] == ' ') --end;
        out.resize(end);
        out += '\n';
        // flush may empty out, as the page writer's does. That is allowed between lines only, and
        // it is why start is taken from out.size() anew for each row.
        flush();
    });
}

// A whole table at once, without handing on in between: meant for tables small enough to stay in
// the buffer.
void Aligned(std::string& out, const ReportTable& rows, const std::string& indent = "  ") {
    AlignedRows(out, [&rows](auto&& visit) { for (const auto& row : rows) visit(row); }, indent, [] {});
}

// The title goes in as it is; a caller with a user's text in it passes that through TerminalText
// first, as AlignedRows does for cells.
void Heading(std::string& out, const std::string& title) { out += "\n" + title + "\n"; }

// Whether a cell from the given column on has text. With from 1 the first column does not count,
// so a row that has something just there is taken as empty.
template <class Cells>
bool HasContent(const Cells& row, std::size_t from) {
    for (std::size_t i = from; i < row.size(); ++i)
        if (!row[i].empty()) return true;
    return false;
}

}  // namespace

const char* const kAnalysisUnavailableError = "анализ недоступен: ошибка при вводе данных";
const char* const kAnalysisUnavailableBatch = "анализ недоступен: расчетная партия должна быть больше нуля";

// The analysis' figures as label and value rows.
ReportTable AnalysisFigureRows(const ReportPicture& p) {
    // Shared by the text and the CSV writer. The figures are worded by FigureText; the caller has
    // to see that the analysis is available.
    const EconomicAnalysis& a = p.Analysis;
    ReportTable rows = {{"Маржинальный доход на единицу", FigureText(a.Margin)},
                        {"Постоянные затраты за год", FigureText(a.FixedCosts)},
                        {"Продукции за год, ед.", FigureText(a.Units)}};
    // Three rows with figures, or a single row with an empty value when there is no margin of
    // safety, so that its absence is visible.
    if (a.MarginOfSafety) {
        rows.push_back({"Запас финансовой прочности, %", FigureText(a.MarginOfSafety->Percent)});
        rows.push_back({"Запас финансовой прочности, ед.", FigureText(a.MarginOfSafety->Units)});
        rows.push_back({"Запас финансовой прочности в выручке за год", FigureText(a.MarginOfSafety->RevenuePerYear)});
    } else {
        rows.push_back({"Запас финансовой прочности", ""});
    }
    rows.push_back({"Операционный рычаг", FigureText(a.OperatingLeverage)});
    rows.push_back({"Минимальная цена", FigureText(a.MinimumPrice)});
    if (p.TargetAsked) {
        rows.push_back({"Целевая прибыль за год", a.TargetProfit ? FigureText(MoneyFigure(*a.TargetProfit)) : ""});
        rows.push_back({"Партия для целевой прибыли", FigureText(a.TargetBatch)});
        rows.push_back({"Цена для целевой прибыли", FigureText(a.TargetPrice)});
    }
    return rows;
}

namespace {

// The last column has no heading: it is empty in normal rows and carries the note on a row whose
// calculation failed. The payback takes three columns.
ReportTable SensitivityRows(const EconomicAnalysis& a) {
    ReportTable rows = {{"Фактор", "Изменение", "Годовая прибыль", "Чистая прибыль", "Безубыточность", "лет",
                         "месяцев", "дней", ""}};
    for (const SensitivityRow& row : a.Sensitivity) {
        const TSensitivityTexts t = SensitivityTexts(row);
        rows.push_back({FactorName(row.Factor), ChangeText(row.ChangePercent), t.AnnualProfit, t.NetProfit,
                        t.BreakEven, t.Payback[0], t.Payback[1], t.Payback[2],
                        row.CalculationError ? "ошибка расчета" : ""});
    }
    return rows;
}

ReportTable ChartRows(const EconomicAnalysis& a) {
    ReportTable rows = {{"Партия", "Выручка", "Затраты", "Постоянные", "Прибыль"}};
    for (const ChartPoint& pt : a.Chart)
        rows.push_back({FigureText(MoneyFigure(pt.Batch)), FigureText(MoneyFigure(pt.Revenue)),
                        FigureText(MoneyFigure(pt.TotalCosts)), FigureText(MoneyFigure(pt.FixedCosts)),
                        FigureText(MoneyFigure(pt.Profit))});
    return rows;
}

}  // namespace

ReportTable PlanSettingsRows(const PlanSettings& s) {
    // Puts the setting's name, looked up by its key, in front of its values, so the rows differ in
    // length: a single value for some settings, a list for others. The CSV writes the values as
    // separate fields, while PlanText joins them into one cell.
    auto row = [](const char* key, std::vector<std::string> values) {
        values.insert(values.begin(), PlanSettingName(key));
        return values;
    };
    return {
        row("horizon_years", {FormatWholeNumber(s.HorizonYears)}),
        row("step", {s.Step == PlanStep::Month ? "по месяцам" : "по годам"}),
        row("discount_rate", {FormatMoney(s.DiscountRate)}),
        row("volume", MoneyTexts(s.Volume)),
        row("seasonality", MoneyTexts({s.Seasonality.begin(), s.Seasonality.end()})),
        row("price_growth", MoneyTexts(s.PriceGrowth)),
        row("unit_cost_growth", MoneyTexts(s.UnitCostGrowth)),
        row("fixed_cost_growth", MoneyTexts(s.FixedCostGrowth)),
        row("investment_schedule", MoneyTexts(s.Schedule)),
        row("residual_percent", {FormatMoney(s.ResidualPercent)}),
    };
}

ReportTable PlanPeriodRows(const ReportPicture& p) {
    ReportTable rows;
    // Empty, without even a heading, if there is no plan or it has no figures.
    if (!p.PlanSettingsApplied || !p.Plan.Available()) return rows;
    std::vector<std::string> header = {"Период"};
    for (const PlanColumn& c : PlanColumns()) header.push_back(c.Name);
    rows.push_back(std::move(header));
    for (const PlanPeriod& e : p.Plan.Periods) {
        std::vector<std::string> row = {PlanPeriodLabel(e, p.PlanSettingsApplied->Step, p.PlanFirstYear)};
        for (const PlanColumn& c : PlanColumns()) row.push_back(PlanMoneyText(e.*c.Field));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Turned on its side: each scenario is a column and each figure a row. The heading row and the
// rows below are all built by going over ScenarioResults, so they have the same number of columns.
ReportTable ScenarioTableRows(const ReportPicture& p) {
    ReportTable rows;
    if (p.Scenarios.empty()) return rows;
    std::vector<ScenarioTexts> texts;
    std::vector<std::string> header = {"Сценарий"};
    for (std::size_t i = 0; i < p.ScenarioResults.size(); ++i) {
        header.push_back(i == 0 ? std::string(kBaseScenarioName) : p.Scenarios[i - 1].Name);
        texts.push_back(TextsOf(p.ScenarioResults[i]));
    }
    rows.push_back(header);
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
        std::vector<std::string> row = {FactorName(kSensitivityFactors[f]) + ", изменение"};
        // The base case changes nothing, so its column shows a change of zero.
        for (std::size_t i = 0; i < p.ScenarioResults.size(); ++i)
            row.push_back(i == 0 ? ChangePercentText(Currency()) : ChangePercentText(p.Scenarios[i - 1].Changes[f]));
        rows.push_back(row);
    }
    const bool plan = p.PlanSettingsApplied.has_value();
    if (plan) {
        std::vector<std::string> row = {"Ставка дисконтирования, %"};
        for (std::size_t i = 0; i < p.ScenarioResults.size(); ++i) {
            // A scenario without a rate of its own is computed with the plan's, and that is the
            // one shown. In the JSON the field is empty instead.
            const bool own = i > 0 && p.Scenarios[i - 1].OwnDiscountRate;
            row.push_back(FormatMoney(own ? p.Scenarios[i - 1].DiscountRate : p.PlanSettingsApplied->DiscountRate));
        }
        rows.push_back(row);
    }
    const bool loans = p.FinancingApplied.has_value();
    for (const ScenarioRowText& r : ScenarioRows()) {
        // Rows that need a plan or loans can be left out when the project has none.
        if (!ScenarioRowShown(r, plan, loans)) continue;
        std::vector<std::string> row = {r.Name};
        const int best = BestScenario(p.ScenarioResults, r.Row);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::string value = ScenarioRowValue(texts[i], r.Row);
            // The star marks the best value of the row; TextWriter::End explains it below the
            // table. An index that fits no column marks nothing.
            if (static_cast<int>(i) == best) value += " *";
            row.push_back(value);
        }
        rows.push_back(row);
    }
    return rows;
}

ReportTable CriticalValueRows(const ReportPicture& p) {
    ReportTable rows;
    if (!p.Critical.Available) return rows;
    std::vector<std::string> header = {"Фактор", "Прибыль за год = 0, %"};
    // The column for NPV = 0 exists only with a plan, in the heading and in the rows alike; the
    // two tests must stay the same.
    if (p.Critical.HasPlan) header.push_back("ЧДД = 0, %");
    rows.push_back(header);
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
        // A factor that cannot bring the figure to zero gets a fixed text instead of a number.
        const auto text = [](const CriticalValue& v) { return v.Exists ? PlanMoneyText(v.Percent) : std::string(kNoCriticalValue); };
        std::vector<std::string> row = {FactorName(kSensitivityFactors[f]), text(p.Critical.ProfitZero[f])};
        if (p.Critical.HasPlan) row.push_back(text(p.Critical.NpvZero[f]));
        rows.push_back(row);
    }
    return rows;
}

// Rows of different lengths: pairs for the settings, then a heading and rows of five cells, then
// pairs again. Without figures the table ends with a single cell giving the reason.
ReportTable RiskRows(const ReportPicture& p) {
    ReportTable rows;
    if (!p.RiskApplied) return rows;
    const RiskResult& r = p.Risk;
    rows.push_back({"Прогонов", FormatWholeNumber(p.RiskApplied->Runs)});
    rows.push_back({"Начальное число", FormatWholeNumber(static_cast<Int64>(p.RiskApplied->Seed))});
    if (!r.Available()) {
        rows.push_back({RiskReason(r)});
        return rows;
    }
    rows.push_back({"", "Среднее", "P10", "P50", "P90"});
    const auto figures = [](const char* name, const RiskFigures& f) {
        return std::vector<std::string>{name, PlanMoneyText(f.Mean), PlanMoneyText(f.P10), PlanMoneyText(f.P50),
                                        PlanMoneyText(f.P90)};
    };
    rows.push_back(figures("Чистая прибыль за год", r.AnnualProfit));
    if (r.HasNpv) rows.push_back(figures("ЧДД", r.Npv));
    if (r.HasMinDscr) rows.push_back(figures("Наименьший DSCR", r.MinDscr));
    // What counts as a loss depends on the figures at hand: an NPV below zero if there is one,
    // otherwise an annual profit of zero or less. The label says which was used.
    rows.push_back({r.HasNpv ? "Вероятность убытка (ЧДД < 0), %" : "Вероятность убытка (прибыль <= 0), %",
                    PlanMoneyText(r.LossPercent)});
    for (const FactorRank& k : r.Ranks)
        rows.push_back({"Ранговая корреляция: " + FactorName(k.Factor), PlanMoneyText(k.RankCorrelation)});
    return rows;
}

// Name, value and the text for a missing value. The CSV keeps all three columns, while PlanText
// shows the third in place of an empty second.
ReportTable PlanIndicatorRows(const PlanPicture& plan) {
    ReportTable rows;
    for (const PlanIndicatorText& t : PlanIndicatorTexts()) {
        const std::string value = PlanIndicatorValue(plan, t.Indicator);
        rows.push_back({t.Name, value, PlanIndicatorGap(plan, t.Indicator)});
    }
    return rows;
}

ReportTable FinancingSettingsRows(const ReportPicture& p) {
    ReportTable rows;
    if (!p.FinancingApplied) return rows;
    const FinancingSettings& s = *p.FinancingApplied;
    rows.push_back({FinancingSettingName("own_funds"), OwnFundsText(p)});
    rows.push_back({FinancingSettingName("dscr_threshold"), FormatMoney(s.DscrThreshold)});
    // A table within the table: the two settings above are pairs, and from here on each row has
    // the eight cells of a loan.
    rows.push_back({"Кредит", "Сумма", "Ставка, % в год", "Срок, мес.", "Льготный период, мес.", "Погашение",
                    "Платежей в год", "Год получения"});
    for (std::size_t k = 0; k < s.Loans.size(); ++k) {
        const Loan& l = s.Loans[k];
        rows.push_back({LoanTitle(s, k), FormatMoney(l.Amount), FormatMoney(l.Rate), FormatWholeNumber(l.TermMonths),
                        FormatWholeNumber(l.GraceMonths), LoanKindName(l.Kind), FormatWholeNumber(l.PaymentsPerYear),
                        FormatWholeNumber(l.StartYear)});
    }
    return rows;
}

ReportTable FinancingPeriodRows(const ReportPicture& p) {
    ReportTable rows;
    if (!p.FinancingApplied || !p.Financing.Available()) return rows;
    std::vector<std::string> header = {"Период"};
    for (const FinancingColumn& c : FinancingColumns()) {
        // Has to match the same test in the rows below, or the headings shift against the figures.
        if (std::string(c.Key) == "net_profit") header.push_back(kDscrColumnName);
        header.push_back(c.Name);
    }
    rows.push_back(std::move(header));
    for (const FinancingPeriod& e : p.Financing.Periods) {
        // The plan's settings are used without a test: StreamReport sets FinancingApplied only for
        // a project that has them.
        std::vector<std::string> row = {FinancingPeriodLabel(e.Period, *p.PlanSettingsApplied, p.PlanFirstYear)};
        for (const FinancingColumn& c : FinancingColumns()) {
            if (std::string(c.Key) == "net_profit") row.push_back(DscrText(e));
            row.push_back(PlanMoneyText(e.*c.Field));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

ReportTable FinancingIndicatorTable(const ReportPicture& p) {
    ReportTable rows;
    if (!p.FinancingApplied) return rows;
    for (const FinancingIndicatorRow& r :
         FinancingIndicatorRows(p.Financing, *p.PlanSettingsApplied, p.PlanFirstYear))
        rows.push_back({r.Name, r.Value, r.Gap});
    return rows;
}

ReportTable LoanScheduleRows(const ReportPicture& p, std::size_t loan) {
    ReportTable rows;
    // An index past the last loan gives an empty table, as does a project without loans.
    if (!p.FinancingApplied || loan >= p.FinancingApplied->Loans.size()) return rows;
    rows.push_back({"Платёж", "Дата", "Проценты", "Погашение долга", "Остаток долга"});
    const PlanSettings& plan = *p.PlanSettingsApplied;
    for (const LoanPayment& pay : LoanSchedule(p.FinancingApplied->Loans[loan], plan.HorizonYears, plan.Step))
        rows.push_back({FormatWholeNumber(pay.Number), PaymentDate(pay.Month, p.PlanFirstYear),
                        PlanMoneyText(pay.Interest), PlanMoneyText(pay.Principal), PlanMoneyText(pay.Balance)});
    return rows;
}

// The schedule summed up by plan years. Interest and principal are added, while the balance is
// that of the year's last payment. A year without payments gets no row.
ReportTable LoanScheduleByYears(const ReportPicture& p, std::size_t loan) {
    ReportTable rows;
    if (!p.FinancingApplied || loan >= p.FinancingApplied->Loans.size()) return rows;
    rows.push_back({"Год", "Проценты", "Погашение долга", "Остаток долга на конец года"});
    const PlanSettings& plan = *p.PlanSettingsApplied;
    const std::vector<LoanPayment> schedule = LoanSchedule(p.FinancingApplied->Loans[loan], plan.HorizonYears, plan.Step);
    // Has no step of its own: the inner loop moves i past all payments of one year. Its first test
    // compares payment i with itself, so it advances by at least one. Payments of a year must
    // stand together for this.
    for (std::size_t i = 0; i < schedule.size();) {
        // Months count from 1: months 1 to 12 give year 0 and month 13 gives year 1, which with a
        // first year of 2010 is shown as 2011.
        const int year = (schedule[i].Month - 1) / 12;
        Extended interest = 0, principal = 0, balance = 0;
        for (; i < schedule.size() && (schedule[i].Month - 1) / 12 == year; ++i) {
            interest += schedule[i].Interest;
            principal += schedule[i].Principal;
            balance = schedule[i].Balance;
        }
        rows.push_back({FormatWholeNumber(static_cast<Int64>(p.PlanFirstYear) + year), PlanMoneyText(interest),
                        PlanMoneyText(principal), PlanMoneyText(balance)});
    }
    return rows;
}

ReportTable SourcesAndUsesRows(const ReportPicture& p) {
    ReportTable rows;
    if (!p.FinancingApplied || !p.Financing.Available()) return rows;
    const FinancingPicture& f = p.Financing;
    rows.push_back({"Статья", "Год", "Сумма"});
    for (const FundsUse& u : f.Uses)
        rows.push_back({"Направление: " + u.Category, FormatWholeNumber(u.Year), PlanMoneyText(u.Amount)});
    // Source 0 has its own name, the others take the titles of the loans in order. The middle cell
    // stays empty, as a source has no year here.
    for (std::size_t k = 0; k < f.Sources.size(); ++k)
        rows.push_back({"Источник: " + (k == 0 ? f.Sources[0].Name : LoanTitle(*p.FinancingApplied, k - 1)), "",
                        PlanMoneyText(f.Sources[k].Amount)});
    rows.push_back({"Не хватает источников", "", PlanFigureText(f.Shortfall)});
    return rows;
}

// To be asked only when the analysis is not available. An error, of the project or of the analysis
// itself, comes before the other reason, a batch that is not above zero.
const char* AnalysisUnavailable(const ReportPicture& p) {
    return p.CalculationError || p.Analysis.CalculationError ? kAnalysisUnavailableError : kAnalysisUnavailableBatch;
}

namespace {

// A sink that builds each part in a buffer and hands it to the stream as a whole.
class BufferedWriter : public ReportSink {
protected:
    explicit BufferedWriter(std::ostream& stream) : stream_(stream) {}
    void Drain() {
        // Nothing else passes the buffer on, not even the destructor, so each of Begin, Page and
        // End has to call this on every way out, early returns included.
        stream_ << out;
        out.clear();
    }
    // What has been written since the last Drain.
    std::string out;

private:
    std::ostream& stream_;
};

// The report for reading on a terminal, in sections with a heading each. Text from the project is
// cleaned of control characters on its way out: table cells by AlignedRows, texts outside a table
// by TerminalText. Begin gives the main figures, Page a section for each cost page, End the
// categories, diagram, notes, plan, scenarios, risk and analysis.
class TextWriter : public BufferedWriter {
public:
    explicit TextWriter(std::ostream& stream) : BufferedWriter(stream) {}
    // The financing's section, only for a plan with loans.
    void FinancingText(const ReportPicture& p) {
        // The terms are shown in any case; if there are no figures, the reason follows and the
        // section ends there.
        if (!p.FinancingApplied || !p.PlanSettingsApplied) return;
        Heading(out, "Финансирование");
        out += "  Условия:\n";
        Aligned(out, FinancingSettingsRows(p), "    ");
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
        out += below;
        out += "  Источники и направления:\n";
        Aligned(out, SourcesAndUsesRows(p), "    ");
        // The warnings come last, one to a line, after the tables they refer to.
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
        for (const auto& row : PlanSettingsRows(*p.PlanSettingsApplied)) {
            std::string values;
            // The list becomes one cell, the values 100, 110 and 120 being shown as "100; 110;
            // 120". Left as separate cells they would each open a column, and the longest list
            // would set the width of the whole table.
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
        for (const auto& row : PlanIndicatorRows(p.Plan)) indicators.push_back({row[0], row[1].empty() ? row[2] : row[1]});
        Aligned(out, indicators, "    ");
        // A remark that there is more than one internal rate of return, since the figure then has
        // no single meaning.
        if (p.Plan.Irr.size() > 1) out += std::string("    ") + kPlanSeveralRates + "\n";
    }
    void Begin(const ReportPicture& p) override {
        out += "Проект: " + TerminalText(p.File) + "  (версия файла " + FormatWholeNumber(p.FormatVersion) + ")\n";
        if (p.CalculationError) out += "Внимание: расчёт завершился с ошибкой (" + std::string(texts::InputError) + ")\n";

        Heading(out, "Время и деньги");
        Aligned(out, p.Calendar);
        // Outside a table nothing cleans these texts, so it is done here.
        out += "  " + TerminalText(Trimmed(p.StatusLine[0])) + "   " + TerminalText(Trimmed(p.StatusLine[1])) + "\n";

        Heading(out, "Продукция");
        Aligned(out, {{"Название", p.ProductName}, {"Партия", p.Batch + " " + p.BatchPeriod}, {"Цена за единицу", p.Price}});

        Heading(out, "Прибыль");
        Aligned(out, p.ProfitTable);

        Heading(out, "Безубыточность и окупаемость");
        Aligned(out, {{"Точка безубыточности", p.BreakEvenValue + " " + p.BreakEvenPeriod},
                      {"Разовые вложения", p.Investments},
                      {"Годовая прибыль", p.AnnualProfit}});
        Aligned(out, p.PaybackTable);

        Heading(out, "Затраты по страницам");
        Aligned(out, p.CostSummary);

        Heading(out, "Продукция по периодам");
        Aligned(out, p.ProductTable);

        // Row 0 is the heading. The section appears only if a row after it has some text; the test
        // of the size comes first, so that begin() + 1 is within the table.
        if (p.AuxProducts.size() > 1 && std::any_of(p.AuxProducts.begin() + 1, p.AuxProducts.end(),
                                                    [](const auto& row) { return HasContent(row, 0); })) {
            Heading(out, "Побочная продукция");
            Aligned(out, p.AuxProducts);
        }
        Drain();
    }

    void Page(const ReportPage& page) override {
        // The page is gone through once to see whether it has any costs, and then twice more by
        // AlignedRows. That is possible because the rows can be visited again as long as the page
        // is shown.
        bool empty = true;
        EachPageRow(page, [&empty](const auto& row) {
            if (empty && HasContent(row, 1)) empty = false;
        });
        Heading(out, page.Tab + ": " + TerminalText(Trimmed(page.Title)));
        if (empty) {
            out += "  (нет затрат)\n";
            Drain();
            return;
        }
        // Visited like a row of the page in both passes, so the headings take part in the column
        // widths.
        const std::vector<std::string> header(CostTableHeaders().begin(), CostTableHeaders().end());
        AlignedRows(out, [&](auto&& visit) {
            visit(header);
            EachPageRow(page, visit);
        }, "  ", [this] {
            // Called after each finished line, so a long page leaves in pieces of about 64 KiB.
            if (out.size() >= kDrainBytes) Drain();
        });
        // The entries are sum, unforeseen and total; one that is missing is shown empty. With
        // totals 100, 10 and 110 and a percentage of 10 the line reads "Сумма 100, непредвиденные
        // 10 %: 10, всего 110", and without unforeseen costs the middle part is left out.
        std::string line = "  Сумма " + (page.Totals.size() > 0 ? page.Totals[0] : "");
        if (page.UnforeseenEnabled)
            line += ", непредвиденные " + page.UnforeseenPercent + " %: " + (page.Totals.size() > 1 ? page.Totals[1] : "");
        line += ", всего " + (page.Totals.size() > 2 ? page.Totals[2] : "");
        out += line + "\n";
        Drain();
    }

    void End(const ReportPicture& p) override {
        // The sections from here to the analysis appear only if the project has something for
        // them. The analysis has its heading in any case, with the reason below it when there are
        // no figures.
        if (!p.Categories.empty()) {
            Heading(out, "Категории");
            for (const auto& c : p.Categories) out += "  " + TerminalText(c) + "\n";
        }
        if (!p.Slices.empty()) {
            // A sort order of 1 is alphabetical; other values are described as sorting by costs.
            Heading(out, std::string("Диаграмма затрат (") + (p.SortOrder == 1 ? "по алфавиту" : "по затратам") + ")");
            ReportTable slices;
            for (const auto& s : p.Slices) slices.push_back({s.Label, s.Value, s.Color});
            Aligned(out, slices);
        }
        if (!p.Notes.empty()) {
            Heading(out, "Заметки");
            for (const auto& n : p.Notes) out += "  " + TerminalText(n) + "\n";
        }

        PlanText(p);
        FinancingText(p);
        if (!p.Scenarios.empty()) {
            Heading(out, "Сценарии");
            Aligned(out, ScenarioTableRows(p));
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
        if (!p.Analysis.Available) {
            out += std::string("  (") + AnalysisUnavailable(p) + ")\n";
            // The early return needs its own Drain, or all of End's text would be lost.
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

// The same as ReportJson, in the aligned text form.
std::string ReportText(const ReportPicture& p) {
    std::ostringstream text;
    return Written(TextWriter(text), text, p);
}

// ---- CSV ------------------------------------------------------------------------------

namespace {

std::string CsvField(const std::string& raw) {
    // Quotes are needed for a comma, a quote, a line break and also a semicolon, so that a program
    // which splits at semicolons keeps the field whole.
    if (raw.find_first_of(",\"\r\n;") == std::string::npos && IsValidUtf8(raw)) return raw;
    const std::string s = CleanUtf8(raw);
    // Cleaning changes broken bytes alone and adds no separator, so a broken text without special
    // characters goes in unquoted.
    if (s.find_first_of(",\"\r\n;") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        // CSV writes a quote inside a quoted field twice: a"b becomes "a""b".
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
    // Broken text is rare and takes the slower way through a copy. What is left after it is valid
    // and contains a character that asks for quotes.
    if (!IsValidUtf8(raw)) {
        out += CsvField(raw);
        return;
    }
    // Quoted, each quote doubled.
    out.push_back('"');
    std::size_t from = 0;
    // Copies up to and including each quote and adds a second one. For a"b: the piece a" goes in,
    // then a quote, and from moves to 2, so the last append adds b.
    for (std::size_t q = raw.find('"'); q != std::string::npos; q = raw.find('"', q + 1)) {
        out.append(raw, from, q + 1 - from);
        out.push_back('"');
        from = q + 1;
    }
    out.append(raw, from, std::string::npos);
    out.push_back('"');
}

// Takes a vector as well as a row read straight from the table. Each row ends with CR LF, the last
// one too.
template <class Cells>
void CsvCells(std::string& out, const Cells& row) {
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (c) out.push_back(',');
        AppendCsvField(out, row[c]);
    }
    out += "\r\n";
}

// Not a template, so that a list in braces can be passed as a row.
void CsvRow(std::string& out, const std::vector<std::string>& row) { CsvCells(out, row); }

// Blocks are parted by an empty line.
void CsvHeading(std::string& out, const std::string& name, bool first) {
    // The very first block of the document has nothing to be parted from.
    if (!first) out += "\r\n";
    out += CsvField(name) + "\r\n";
}

// A block with no rows still leaves its name, so it can be told that there was nothing to list.
void CsvBlock(std::string& out, const std::string& name, const ReportTable& rows, bool first = false) {
    CsvHeading(out, name, first);
    for (const auto& row : rows) CsvRow(out, row);
}

std::string Flag(bool b) { return b ? "1" : "0"; }

}  // namespace

namespace {

// The plan's blocks, only for a project with plan settings.
void PlanCsv(std::string& out, const ReportPicture& p) {
    if (!p.PlanSettingsApplied) return;
    CsvBlock(out, "План: допущения", PlanSettingsRows(*p.PlanSettingsApplied));
    if (!p.Plan.Available()) {
        // The reason stands as the only cell of a block of its own, in place of the two blocks
        // with figures.
        CsvBlock(out, "План", {{PlanReason(p.Plan)}});
        return;
    }
    CsvBlock(out, "План: денежный поток", PlanPeriodRows(p));
    CsvBlock(out, "План: показатели", PlanIndicatorRows(p.Plan));
}

// The financing's blocks, only for a plan with loans.
void FinancingCsv(std::string& out, const ReportPicture& p) {
    // The same order as in the text: terms, then a reason or the schedules, periods, indicators,
    // sources and warnings.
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
    // The block appears only if there are warnings.
    ReportTable warnings;
    for (const std::string& w :
         FinancingWarnings(p.Financing, *p.FinancingApplied, *p.PlanSettingsApplied, p.PlanFirstYear))
        warnings.push_back({w});
    if (!warnings.empty()) CsvBlock(out, "Финансирование: внимание", warnings);
}

// The report as a sequence of named blocks, each a small table of its own width, in the same three
// stages as the text. Values are split into fields where the text joins them, and flags are
// written as 1 and 0. The figures come from the same row builders as the text, so the two stay
// alike.
class CsvWriter : public BufferedWriter {
public:
    explicit CsvWriter(std::ostream& stream) : BufferedWriter(stream) {}
    void Begin(const ReportPicture& p) override {
        CsvBlock(out, "Проект", {{"Файл", p.File}, {"Версия файла", FormatWholeNumber(p.FormatVersion)},
                                 {"Ошибка расчёта", Flag(p.CalculationError)}}, true);
        // A copy, because the status line is added to it as a last row and the picture must not
        // change.
        ReportTable calendar = p.Calendar;
        calendar.push_back(p.StatusLine);
        CsvBlock(out, "Время и деньги", calendar);
        CsvBlock(out, "Продукция", {{"Название", p.ProductName}, {"Партия", p.Batch}, {"Период партии", p.BatchPeriod},
                                    {"Цена", p.Price}});
        CsvBlock(out, "Прибыль", p.ProfitTable);
        CsvBlock(out, "Безубыточность", {{"Точка безубыточности", p.BreakEvenValue}, {"Период", p.BreakEvenPeriod},
                                         {"Можно принять", Flag(p.TakeEnabled)}});
        // The two single figures go in front of the payback table, in the same block.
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
        // The brace list makes a vector from CostTableHeaders(), whatever container that is.
        CsvRow(out, {CostTableHeaders().begin(), CostTableHeaders().end()});
        // The rows go straight from the table into the buffer, without a ReportTable in between,
        // and the buffer is handed on between rows.
        EachPageRow(page, [this](const auto& row) {
            CsvCells(out, row);
            if (out.size() >= kDrainBytes) Drain();
        });
        CsvRow(out, {"Непредвиденные", Flag(page.UnforeseenEnabled), page.UnforeseenPercent});
        // A label and then as many totals as the page has, without the wording the text gives
        // them.
        std::vector<std::string> totals = {"Итог"};
        totals.insert(totals.end(), page.Totals.begin(), page.Totals.end());
        CsvRow(out, totals);
        Drain();
    }

    void End(const ReportPicture& p) override {
        ReportTable categories;
        for (const auto& c : p.Categories) categories.push_back({c});
        CsvBlock(out, "Категории", categories);
        // One block for the whole diagram, with rows of different kinds: angle and order, the
        // lines of the list, each marked in its first cell, and the slices with label, value and
        // colour.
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
        // The reason alone, then out; the buffer has to be handed on here too.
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

std::string ReportCsv(const ReportPicture& p) {
    std::ostringstream text;
    return Written(CsvWriter(text), text, p);
}

// The writer refers to out without owning it, so the stream must live until the writer is gone. A
// format other than json and csv, an unknown one included, gives the text report.
std::unique_ptr<ReportSink> ReportWriter(const std::string& format, std::ostream& out) {
    if (format == "json") return std::make_unique<JsonWriter>(out);
    if (format == "csv") return std::make_unique<CsvWriter>(out);
    return std::make_unique<TextWriter>(out);
}

}  // namespace kalmeto
