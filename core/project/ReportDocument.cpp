/*
 * Turns a ReportPicture into a ReportDocument, a flat list of headings, paragraphs, tables and
 * pictures, and computes the data of the charts. BuildReportDocument reads the currency first,
 * runs the section functions in printing order on one shared Builder, then fills the contents with
 * the block indexes of the headings. Figures arrive as text and pass through the Printed
 * functions, which round or group them and give back unchanged what they cannot read as a number.
 * Tables of costs are kept as PackedRows, and TableRow hides from a reader which of the two forms
 * a table has.
 */
#include "project/ReportDocument.h"
#include "project/ReportWriting.h"

#include <algorithm>

#include "base/Cp1251.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "windows/AnalysisWindow.h"
#include "windows/FinancingTexts.h"
#include "windows/PlanTexts.h"
#include "windows/ScenarioTexts.h"

namespace kalmeto {

// Makes one pass over the bytes and keeps what can be printed: a tab becomes a space, a line feed
// stays, and other control characters go, the carriage return and the zero byte included. So
// "a\tb\r\n" becomes "a b\n". PackedRows relies on the zero byte being dropped here.
std::string PrintableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // From 0x20 up everything but 0x7F passes; below 0x20 only the line feed does.
            if (c >= 0x20 ? c != 0x7F : c == '\n') out.push_back(static_cast<char>(c));
            else if (c == '\t') out.push_back(' ');
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int n = DecodeUtf8(text, i, cp);
        // An undecodable byte gives one replacement character and the scan moves on by a single
        // byte. That keeps the loop from standing still and lets a valid character right after the
        // bad byte still be read.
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

namespace {

// Strips plain spaces only; tabs, line feeds and no-break spaces stay. A text of nothing but
// spaces gives an empty one.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The whole digits in groups of three.
std::string Grouped(const std::string& digits) {
    std::string out;
    // A separator goes in where the number of digits still to come is a multiple of three. For
    // 1234567 that is before the digits at 1 and 4, which gives 1 234 567; the test i > 0 keeps
    // 123456 from starting with a separator.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += kPrintedGroupSeparator;
        out.push_back(digits[i]);
    }
    return out;
}

// A figure text read as money, when it is one.
bool ReadFigure(const std::string& text, Currency& value) {
    const std::string t = Trim(text);
    // The format is checked before ReadMoney, so words and empty fields are turned away here. A
    // number can still be too large for money, and that comes as the exception caught below. In
    // both cases the callers show the text as it was.
    if (t.empty() || !IsExactNumberText(t, TNumberKind::Real)) return false;
    try {
        value = ReadMoney(t);
    } catch (const ArithmeticError&) {
        return false;
    }
    return true;
}

// units (1/10000) rounded to `decimals` (2 or 4) half away from zero, written.
std::string Written(Int64 units, int decimals) {
    const bool negative = units < 0;
    // The magnitude as unsigned: the lowest count has no positive twin.
    std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    // Adding half of the dropped hundred before dividing rounds the magnitude, and the sign comes
    // back later, hence half away from zero. 12345 units (1.2345) become 123 and print as 1.23;
    // 12350 become 124 and print as 1.24.
    if (decimals == 2) m = (m + 50) / 100;
    const std::uint64_t scale = decimals == 2 ? 100 : 10000;
    std::string fraction = std::to_string(m % scale);
    // Puts back the leading zeros that to_string loses: with two decimals m = 105 leaves 5, which
    // has to read 05 to give 1.05 and not 1.5.
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    const std::string text = Grouped(std::to_string(m / scale)) + DecimalSeparator() + fraction;
    // The sign is decided after rounding: -49 units round to 0 at two decimals and print without a
    // minus.
    return negative && m != 0 ? "-" + text : text;
}

}  // namespace

std::string PrintedMoney(const std::string& text) {
    Currency v;
    return ReadFigure(text, v) ? Written(v.Units(), 2) : text;
}

// Shows two decimals unless that would lose more than a thousandth of the amount, so small costs
// per unit stay readable. 0.0123 is 123 units and would lose 23; 23000 is more than 123, so four
// decimals are shown. 1234.5678 would lose 22 of 12345678 units and prints as 1 234.57.
std::string PrintedPerUnit(const std::string& text) {
    Currency v;
    if (!ReadFigure(text, v)) return text;
    const Int64 units = v.Units();
    const Int64 magnitude = units < 0 ? -units : units;
    // What rounding to two decimals drops (at most 50 of 1/10000), against a
    // thousandth of the amount.
    const Int64 dropped = std::min(magnitude % 100, 100 - magnitude % 100);
    return Written(units, dropped * 1000 > magnitude ? 4 : 2);
}

// Takes the percent sign off so that the rest can be read as a number, and puts it back after a
// group separator: 12.345% prints as 12.35 %. A text without the sign gets none, and one that is
// no number is returned with its sign and spaces untouched.
std::string PrintedPercent(const std::string& text) {
    std::string t = Trim(text);
    bool sign = false;
    if (!t.empty() && t.back() == '%') {
        sign = true;
        t = Trim(t.substr(0, t.size() - 1));
    }
    Currency v;
    if (!ReadFigure(t, v)) return text;
    return Written(v.Units(), 2) + (sign ? std::string(kPrintedGroupSeparator) + "%" : std::string());
}

std::string PrintedRatio(const std::string& text) {
    Currency v;
    return ReadFigure(text, v) ? Written(v.Units(), 2) : text;
}

// Works on the text instead of a money value, so nothing is rounded and a quantity beyond the
// money range can still be printed. The whole digits are grouped and the digits after them kept as
// they stand: -1234567.125 becomes -1 234 567.125.
std::string PrintedQuantity(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty() || !IsExactNumberText(t, TNumberKind::Real)) return text;
    const std::size_t start = t[0] == '-' ? 1 : 0;
    std::size_t end = start;
    while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
    std::string out = t.substr(0, start) + Grouped(t.substr(start, end - start));
    // The character at end is replaced by DecimalSeparator(), so it is skipped when the rest is
    // copied. If nothing follows it, it is dropped: "12." prints as 12.
    if (end + 1 < t.size()) out += DecimalSeparator() + t.substr(end + 1);
    return out;
}

// The last space parts the name from its share, because a name may hold spaces of its own. Only
// the share is printed anew; a label without a space is just trimmed.
std::string PrintedSliceLabel(const std::string& label) {
    const std::string t = Trim(label);
    const auto space = t.rfind(' ');
    if (space == std::string::npos) return t;
    const std::string share = PrintedPercent(t.substr(space + 1));
    return t.substr(0, space) + " " + share;
}

// Tells apart slices that share a colour by their place in the pie, counted from 1; a slice with a
// colour of its own gets an empty string. Colours red, blue, red give "1", "" and "3". The result
// has one entry per slice, so it can be indexed like p.Slices.
std::vector<std::string> PieSliceNumbers(const ReportPicture& p) {
    std::vector<std::string> numbers(p.Slices.size());
    for (std::size_t i = 0; i < p.Slices.size(); ++i) {
        // The colour set while its category was shown comes first; a slice that got none there is
        // compared by its listed colour.
        const auto own = [&](std::size_t k) {
            return p.Slices[k].OwnColor.empty() ? p.Slices[k].Color : p.Slices[k].OwnColor;
        };
        for (std::size_t k = 0; k < p.Slices.size(); ++k)
            if (k != i && own(k) == own(i)) numbers[i] = FormatWholeNumber(static_cast<Int64>(i + 1));
    }
    return numbers;
}

// BuildReportDocument's heading and picture and TornadoChart itself go by this one test, so a
// chart is not announced without data.
bool ReportHasTornado(const ReportPicture& p) { return p.Analysis.Available && !p.Analysis.Sensitivity.empty(); }

ReportTornado TornadoChart(const ReportPicture& p) {
    ReportTornado chart;
    if (!ReportHasTornado(p)) return chart;
    std::string currency;
    for (const auto& row : p.Calendar)
        if (row.size() >= 2 && row[0] == "Денежная единица") currency = row[1];
    chart.Axis = "Изменение годовой прибыли" + (currency.empty() ? std::string() : ", " + currency);
    for (const TornadoSwing& b : TornadoSwings(p.Analysis)) {
        ReportTornadoBar bar;
        bar.Factor = FactorName(b.Factor);
        // A gain gets an explicit plus so that both ends of a bar show their direction; a loss has
        // its minus from PrintedMoney already.
        const auto text = [](Extended v) {
            const std::string t = PrintedMoney(FigureText(MoneyFigure(v)));
            return v > 0 ? "+" + t : t;
        };
        // Either end of a swing may be absent. The flag tells a missing end from an end at zero,
        // since the number alone would be 0 in both cases.
        if (b.Minus) {
            bar.HasMinus = true;
            bar.Minus = static_cast<double>(*b.Minus);
            bar.MinusText = text(*b.Minus);
        }
        if (b.Plus) {
            bar.HasPlus = true;
            bar.Plus = static_cast<double>(*b.Plus);
            bar.PlusText = text(*b.Plus);
        }
        chart.Bars.push_back(bar);
    }
    return chart;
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
    BreakEvenChartPoints points = BreakEvenPoints(a);
    // Only Line is moved out of points; its BreakEven and Batch are still read below.
    chart.Line = std::move(points.Line);
    // The label reads *a.BreakEven while the test is on points.BreakEven, so BreakEvenPoints may
    // set its point only when the analysis has a break-even figure.
    if (points.BreakEven)
        chart.Marks.push_back({static_cast<double>(points.BreakEven->Batch), static_cast<double>(points.BreakEven->Revenue),
                               "Точка безубыточности: " + PrintedQuantity(FigureText(MoneyFigure(*a.BreakEven))) + " ед."});
    chart.Marks.push_back({static_cast<double>(points.Batch.Batch), static_cast<double>(points.Batch.Profit),
                           "Партия проекта: " + PrintedQuantity(FigureText(MoneyFigure(a.Batch))) + " ед."});
    chart.AxisBatch = "Партия, ед. " + p.BatchPeriod;
    std::string currency;
    for (const auto& row : p.Calendar)
        if (row.size() >= 2 && row[0] == "Денежная единица") currency = row[1];
    chart.AxisMoney = currency.empty() ? std::string("За год") : "За год, " + currency;
    return chart;
}


namespace {

// The plan's periods by years: period 0, then each year's periods added up.
struct PlanYearSums {
    std::string label;
    // Amounts of a period, added up over the year.
    Extended revenue = 0, costs = 0, net = 0, investments = 0, residual = 0, flow = 0, discounted = 0;
    // Running totals, which take the value of the year's last period instead of a sum.
    Extended cumulative = 0, discountedCumulative = 0;
};

// Folds the periods into one line per year in a single pass, with period 0 on a line of its own.
// Period 0 followed by 24 months gives three lines. The periods must be in order and start with
// period 0 or a first month, since years.back() needs a line to add to.
std::vector<PlanYearSums> PlanYears(const ReportPicture& p) {
    std::vector<PlanYearSums> years;
    for (const PlanPeriod& e : p.Plan.Periods) {
        // Period 0, then each year's first period, begins a line.
        if (e.Period == 0 || e.Month == 1) {
            years.push_back({});
            years.back().label = PlanPeriodLabel(e, PlanStep::Year, p.PlanFirstYear);
        }
        PlanYearSums& y = years.back();
        y.revenue += e.Revenue;
        // The four kinds of cost share one column in the report.
        y.costs += e.UnitCosts + e.TurnoverCosts + e.FixedCosts + e.ProfitCosts;
        y.net += e.NetProfit;
        y.investments += e.Investments;
        y.residual += e.Residual;
        y.flow += e.CashFlow;
        y.discounted += e.Discounted;
        // Overwritten, not added: these figures already include the earlier periods. Running
        // totals of -100, -40 and 20 within a year must leave 20, not -120.
        y.cumulative = e.Cumulative;
        y.discountedCumulative = e.DiscountedCumulative;
    }
    return years;
}

std::string PaybackText(const PlanFigure& f) {
    return PrintedRatio(PlanFigureText(f)) + " " + "г.";
}

}  // namespace

// An empty list of periods counts as no chart, even when the plan itself is available.
bool ReportHasPlanChart(const ReportPicture& p) {
    return p.PlanSettingsApplied && p.Plan.Available() && !p.Plan.Periods.empty();
}

ReportPlanChart PlanChart(const ReportPicture& p) {
    ReportPlanChart chart;
    if (!ReportHasPlanChart(p)) return chart;
    const std::string currency = [&] {
        for (const auto& row : p.Calendar)
            if (row.size() >= 2 && row[0] == "Денежная единица") return row[1];
        return std::string();
    }();
    // Without a currency in the calendar the axis title goes without the comma too.
    chart.Axis = currency.empty() ? std::string("Денежный поток") : "Денежный поток, " + currency;
    for (const PlanYearSums& y : PlanYears(p)) {
        ReportPlanYear year;
        year.Label = PrintableText(y.label);
        // The doubles are for drawing. The texts below are made from the Extended sums, so the
        // narrowing to double does not reach the printed figures.
        year.Flow = static_cast<double>(y.flow);
        year.Cumulative = static_cast<double>(y.cumulative);
        year.DiscountedCumulative = static_cast<double>(y.discountedCumulative);
        year.FlowText = PrintedMoney(PlanMoneyText(y.flow));
        year.CumulativeText = PrintedMoney(PlanMoneyText(y.cumulative));
        year.DiscountedCumulativeText = PrintedMoney(PlanMoneyText(y.discountedCumulative));
        chart.Years.push_back(std::move(year));
    }
    // The project may never pay back within the plan, and then the flag stays off and no mark is
    // set. The plain and the discounted payback are tested apart because one can exist without the
    // other.
    if (p.Plan.Payback.Exists()) {
        chart.HasPayback = true;
        chart.Payback = static_cast<double>(p.Plan.Payback.Value);
        chart.PaybackLabel = "Окупаемость: " + PaybackText(p.Plan.Payback);
    }
    if (p.Plan.DiscountedPayback.Exists()) {
        chart.HasDiscountedPayback = true;
        chart.DiscountedPayback = static_cast<double>(p.Plan.DiscountedPayback.Value);
        chart.DiscountedPaybackLabel = "Дисконт. окупаемость: " + PaybackText(p.Plan.DiscountedPayback);
    }
    return chart;
}

namespace {

// How a column's figures are printed.
enum class Kind { Text, Money, PerUnit, Percent, Quantity, Ratio };

// The one place where a kind is tied to its printing function. The switch has no default, and Text
// leaves it to return the text untouched.
std::string Printed(Kind kind, const std::string& text) {
    switch (kind) {
        case Kind::Money: return PrintedMoney(text);
        case Kind::PerUnit: return PrintedPerUnit(text);
        case Kind::Percent: return PrintedPercent(text);
        case Kind::Quantity: return PrintedQuantity(text);
        case Kind::Ratio: return PrintedRatio(text);
        case Kind::Text: break;
    }
    return text;
}

// The kinds of a page of costs' figures: the costs of the unit of product
// are per unit; those of the turnover and the profit (the last two pages)
// are percentages.
struct CostKinds {
    Kind cost, price;
    CostKinds(std::size_t index, std::size_t pageCount) {
        // Written as index + 2 because pageCount - 2 would wrap around for a count below two. With
        // 11 pages the pages at 9 and 10 are percentages; with fewer than 11 none is, so a shorter
        // list does not have its last pages misread.
        const bool percent = index + 2 >= pageCount && pageCount >= 11;
        cost = percent ? Kind::Percent : index == 1 ? Kind::PerUnit : Kind::Money;
        price = percent ? Kind::Percent : Kind::PerUnit;
    }
};

// The period tables (the profit table, the cost summary): a label, the
// share, seven periods and the unit of product. On A4 at a readable size
// they take two blocks of columns.
const std::vector<Kind> kPeriodKinds = {Kind::Text, Kind::Percent, Kind::Money, Kind::Money, Kind::Money,
                                        Kind::Money, Kind::Money, Kind::Money, Kind::Money, Kind::PerUnit};
// Column 0 opens both blocks so that the rows keep their labels in the second; columns 1 to 9
// appear once.
const std::vector<std::vector<std::size_t>> kPeriodBlocks = {{0, 1, 2, 3, 4}, {0, 5, 6, 7, 8, 9}};
// Shares of the table's width, adding up to 100 in each block. A list must have as many entries as
// its block has columns.
const std::vector<std::vector<int>> kPeriodWidths = {{31, 12, 19, 19, 19}, {25, 15, 15, 15, 15, 15}};

// Collects the document's blocks in order and puts text through PrintableText on the way in, so
// the sections can pass raw texts. Rows set directly on a block bypass this, which is why the
// sections that do so call Clean themselves. currency must be set before the first call of Money.
class Builder {
public:
    ReportDocument doc;
    std::string currency;
    // The reference returned is meant for finishing the block at once. A later Add appends to the
    // same list and may move the blocks, so no section keeps a reference across another Add,
    // Paragraph or Pairs.
    ReportBlock& Add(ReportBlock::Kind kind, const std::string& text = {}) {
        doc.Blocks.emplace_back();
        doc.Blocks.back().Type = kind;
        doc.Blocks.back().Text = PrintableText(text);
        return doc.Blocks.back();
    }
    void Paragraph(const std::string& text, bool bold = false) { Add(ReportBlock::Paragraph, text).Bold = bold; }
    void Indicator(const std::string& name, const std::string& value, const std::string& meaning) {
        ReportBlock& b = Add(ReportBlock::Indicator, name);
        b.Value = PrintableText(value);
        b.Meaning = PrintableText(meaning);
    }
    // Money with the currency after it.
    std::string Money(const std::string& text) const {
        const std::string printed = PrintedMoney(text);
        // A text that PrintedMoney gives back unchanged, such as a word or an empty field, gets no
        // currency after it.
        return printed == text || currency.empty() ? printed : printed + " " + currency;
    }
    // Label and value lines.
    void Pairs(const ReportTable& rows, int labelWidth = 45) {
        ReportBlock& b = Add(ReportBlock::Table);
        b.Rows = Clean(rows);
        b.Widths = {labelWidth, 100 - labelWidth};
        b.Figures = {false, true};
    }
    // A table of a window's grid (its row 0 is the header), the columns
    // printed by their kinds.
    void Grid(const ReportTable& grid, const std::vector<int>& widths, const std::vector<Kind>& kinds) {
        if (grid.empty()) return;
        std::vector<std::size_t> all;
        // The number of widths decides how many columns are printed, whatever the grid holds.
        for (std::size_t c = 0; c < widths.size(); ++c) all.push_back(c);
        // Columns beyond the end of kinds print as plain text, so an empty list leaves the whole
        // grid as it is.
        Columns(grid, all, widths, [&](std::size_t, std::size_t c) { return c < kinds.size() ? kinds[c] : Kind::Text; });
    }
    // Some columns of a grid.
    template <typename KindOf>
    void Columns(const ReportTable& grid, const std::vector<std::size_t>& columns, const std::vector<int>& widths,
                 KindOf kindOf) {
        if (grid.empty()) return;
        ReportBlock& b = Add(ReportBlock::Table);
        // A grid row shorter than the columns asked for gets empty cells, in the header as in the
        // body, so the rows of the block stay equally long.
        for (std::size_t c : columns) b.Header.push_back(c < grid[0].size() ? PrintableText(grid[0][c]) : "");
        for (std::size_t r = 1; r < grid.size(); ++r) {
            std::vector<std::string> cells;
            for (std::size_t c : columns)
                cells.push_back(c < grid[r].size() ? PrintableText(Printed(kindOf(r, c), grid[r][c])) : "");
            b.Rows.push_back(std::move(cells));
        }
        b.Widths = widths;
        b.Figures.assign(widths.size(), true);
        // The first column holds labels, not figures. This needs at least one width.
        b.Figures[0] = false;
        b.FirstColumnBold = true;
    }
    // A period table in its two blocks of columns.
    template <typename KindOf>
    void PeriodTable(const ReportTable& grid, KindOf kindOf) {
        for (std::size_t k = 0; k < kPeriodBlocks.size(); ++k) Columns(grid, kPeriodBlocks[k], kPeriodWidths[k], kindOf);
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

// The first calendar row with this label counts. Without one the result is empty, and amounts and
// headings then go without a currency.
std::string CurrencyOf(const ReportPicture& p) {
    for (const auto& row : p.Calendar)
        if (row.size() >= 2 && row[0] == "Денежная единица") return row[1];
    return {};
}

// The payback as words: "4 г. 7 мес. 20,67 дн."
std::string PaybackWords(const ReportPicture& p) {
    std::string out;
    const char* units[] = {"г.", "мес.", "дн."};
    // At most three rows are read, one for each unit in the list above.
    for (std::size_t i = 0; i < p.PaybackTable.size() && i < 3; ++i) {
        const auto& row = p.PaybackTable[i];
        // One missing part makes the whole payback empty, which KeyIndicatorsSection words as not
        // paying back; a partial duration would read as a shorter one.
        if (row.size() < 2 || Trim(row[1]).empty()) return {};
        // Years and months are printed as quantities, the days with two decimals.
        out += (out.empty() ? "" : " ") + (i == 2 ? PrintedRatio(row[1]) : PrintedQuantity(row[1])) + " " + units[i];
    }
    return out;
}

// The list "a; b" with each part printed.
template <typename Print>
std::string PrintedList(const std::string& value, Print print) {
    std::string joined;
    std::size_t from = 0;
    // An empty value gives an empty list without calling print. The last part has no "; " after
    // it; substr then takes everything to the end, and the loop stops at npos.
    while (from <= value.size() && !value.empty()) {
        const auto to = value.find("; ", from);
        joined += (joined.empty() ? "" : "; ") + print(value.substr(from, to - from));
        if (to == std::string::npos) break;
        from = to + 2;
    }
    return joined;
}

// A plan indicator as the report prints its figures: money with the
// currency, rates and ratios to two decimals ("" when it does not exist).
std::string PrintedPlanIndicator(const Builder& h, const PlanPicture& plan, PlanIndicator indicator) {
    const std::string value = PlanIndicatorValue(plan, indicator);
    switch (indicator) {
        case PlanIndicator::NetCash:
        case PlanIndicator::Npv: return h.Money(value);
        // There can be several internal rates of return in one text, so each is rounded apart; the
        // joined text would not read as a number.
        case PlanIndicator::Irr: return PrintedList(value, [](const std::string& v) { return PrintedRatio(v); });
        default: return PrintedRatio(value);
    }
}

// A financing indicator as the report prints its figures: money with the
// currency, rates and ratios to two decimals, periods as they are.
std::string PrintedFinancingIndicator(const Builder& h, const FinancingIndicatorRow& row) {
    const std::string key = row.Key;
    if (key == "equity_npv" || key == "lowest_cash_balance" || key == "debt_left_at_horizon") return h.Money(row.Value);
    if (key == "equity_irr") return PrintedList(row.Value, [](const std::string& v) { return PrintedRatio(v); });
    if (key == "min_dscr") return PrintedRatio(row.Value);
    // Keys not named above keep the text they came with.
    return row.Value;
}

// ---- the sections -------------------------------------------------------------
// Each section starts with its Heading (listed in the contents, named in the
// header line of its pages). A further section is one more function in the
// list of BuildReportDocument.

void TitleSection(Builder& h, const ReportPicture& p, const ReportDocumentInfo& info) {
    h.Add(ReportBlock::Title, p.ProjectName);
    h.Add(ReportBlock::Paragraph, info.ProgramName).Right = true;
    h.Paragraph("Оценка экономической эффективности производства продукции");
    ReportTable rows = {{"Проект", p.ProjectName}, {"Продукция", p.ProductName}, {"Дата", info.PrintDate}};
    // The line is left out when there is no author, rather than printed empty.
    if (!Trim(p.Author).empty()) rows.push_back({"Составитель", p.Author});
    ReportBlock& b = h.Add(ReportBlock::Table);
    b.Rows = Builder::Clean(rows);
    b.Widths = {25, 75};
    b.Figures = {false, false};
    b.FirstColumnBold = true;
    if (p.CalculationError) h.Paragraph("Внимание: расчёт завершился с ошибкой (" + std::string(texts::InputError) + ").", true);
    h.Add(ReportBlock::Subheading, "Содержание");
    // Goes in empty: the headings it lists do not exist yet. BuildReportDocument fills its targets
    // once the sections are done.
    h.Add(ReportBlock::Contents);
}

void KeyIndicatorsSection(Builder& h, const ReportPicture& p) {
    h.Add(ReportBlock::Heading, "Основные показатели");
    h.Indicator("Годовая прибыль", h.Money(p.AnnualProfit),
                "Сколько остаётся за год после всех затрат и отчислений от прибыли.");
    h.Indicator("Точка безубыточности",
                p.BreakEvenValue.empty() ? std::string("нет (нет маржи или нет постоянных затрат)")
                                         : PrintedQuantity(p.BreakEvenValue) + " ед. " + p.BreakEvenPeriod,
                "Столько единиц нужно продавать, чтобы выручка покрыла все затраты: меньше — убыток, больше — "
                "прибыль.");
    const std::string payback = PaybackWords(p);
    h.Indicator("Окупаемость", payback.empty() ? std::string("не окупаются") : payback,
                "За это время годовая прибыль вернёт разовые вложения (" + h.Money(p.Investments) + ").");
    const EconomicAnalysis& a = p.Analysis;
    // Three outcomes: a margin is shown in percent and units, an analysis without one gets a dash
    // and the reason, and without an analysis the indicator is left out.
    if (a.Available && a.MarginOfSafety) {
        h.Indicator("Запас финансовой прочности",
                    PrintedPercent(FigureText(a.MarginOfSafety->Percent) + "%") + " (" +
                        PrintedQuantity(FigureText(a.MarginOfSafety->Units)) + " ед.)",
                    "На столько может упасть выпуск от плана, прежде чем проект станет убыточным.");
    } else if (a.Available) {
        h.Indicator("Запас финансовой прочности", "—", "Нет точки безубыточности: запаса не с чего считать.");
    }
    // The plan's indicators, when the project has a plan.
    if (p.PlanSettingsApplied && p.Plan.Available()) {
        for (const PlanIndicatorText& t : PlanIndicatorTexts()) {
            const std::string value = PrintedPlanIndicator(h, p.Plan, t.Indicator);
            // An indicator with no value is still listed, with a dash and the reason in brackets.
            h.Indicator(t.Name, value.empty() ? "— (" + PlanIndicatorGap(p.Plan, t.Indicator) + ")" : value, t.Meaning);
        }
    }
}

void InputsSection(Builder& h, const ReportPicture& p) {
    h.Add(ReportBlock::Heading, "Исходные данные");
    h.Add(ReportBlock::Subheading, "Время и деньги");
    ReportTable calendar;
    // The year is kept out of PrintedQuantity, which would group 2024 into 2 024. Rows with fewer
    // than two cells are skipped, since both are read here.
    for (const auto& row : p.Calendar)
        if (row.size() >= 2) calendar.push_back({row[0], row[0] == "Год" ? row[1] : PrintedQuantity(row[1])});
    h.Pairs(calendar);
    if (p.StatusLine.size() >= 2) h.Paragraph(Trim(p.StatusLine[0]) + "; " + Trim(p.StatusLine[1]));
    h.Add(ReportBlock::Subheading, "Продукция");
    // Trim takes away the space that would be left over when the period or the currency is empty.
    h.Pairs({{"Название", p.ProductName},
             {"Партия", Trim(PrintedQuantity(p.Batch) + " " + p.BatchPeriod)},
             {"Цена за единицу", Trim(PrintedPerUnit(p.Price) + " " + h.currency)}});
    // Row 0 is the header, so a grid with nothing but empty rows under it prints neither a
    // subheading nor a table. The size test comes first because begin() + 1 needs a row.
    if (p.AuxProducts.size() > 1 &&
        std::any_of(p.AuxProducts.begin() + 1, p.AuxProducts.end(), [](const auto& row) { return HasContent(row, 0); })) {
        h.Add(ReportBlock::Subheading, "Побочная продукция");
        ReportTable aux = {p.AuxProducts.front()};
        for (auto it = p.AuxProducts.begin() + 1; it != p.AuxProducts.end(); ++it)
            if (HasContent(*it, 0)) aux.push_back(*it);
        h.Grid(aux, {52, 16, 16, 16}, {Kind::Text, Kind::PerUnit, Kind::Quantity, Kind::PerUnit});
    }
}

void ResultsSection(Builder& h, const ReportPicture& p) {
    h.Add(ReportBlock::Heading, "Результаты");
    const std::string in = h.currency.empty() ? std::string() : ", " + h.currency;
    h.Add(ReportBlock::Subheading, "Прибыль по периодам" + in);
    h.PeriodTable(p.ProfitTable, [](std::size_t, std::size_t c) { return c < kPeriodKinds.size() ? kPeriodKinds[c] : Kind::Text; });
    if (p.ProductTable.size() > 1) {
        // A label, its unit and eight periods; the first row counts units.
        h.Add(ReportBlock::Subheading, "Продукция по периодам");
        // The kind depends on the row as well: row 1 holds counts of units in its eight figure
        // columns, while the rows below hold money, with the figure per unit in column 9.
        const auto kind = [](std::size_t r, std::size_t c) {
            if (c < 2) return Kind::Text;
            if (r == 1) return Kind::Quantity;
            return c == 9 ? Kind::PerUnit : Kind::Money;
        };
        // Both halves repeat the label and the unit, then take four of the eight periods each.
        h.Columns(p.ProductTable, {0, 1, 2, 3, 4, 5}, {30, 10, 15, 15, 15, 15}, kind);
        h.Columns(p.ProductTable, {0, 1, 6, 7, 8, 9}, {30, 10, 15, 15, 15, 15}, kind);
    }
    h.Add(ReportBlock::Subheading, "Точка безубыточности");
    h.Paragraph(p.BreakEvenValue.empty() ? std::string("нет (нет маржи или нет постоянных затрат)")
                                         : PrintedQuantity(p.BreakEvenValue) + " ед. " + p.BreakEvenPeriod,
                !p.BreakEvenValue.empty());
    h.Add(ReportBlock::Subheading, "Окупаемость");
    ReportTable payback = {{"Разовые вложения", h.Money(p.Investments)}, {"Годовая прибыль", h.Money(p.AnnualProfit)}};
    for (const auto& row : p.PaybackTable)
        if (row.size() >= 2) payback.push_back({"окупятся через, " + row[0], PrintedQuantity(row[1])});
    h.Pairs(payback);
}

void AnalysisSection(Builder& h, const ReportPicture& p) {
    h.Add(ReportBlock::Heading, "Анализ");
    const EconomicAnalysis& a = p.Analysis;
    if (!a.Available) {
        h.Paragraph(AnalysisUnavailable(p));
        return;
    }
    // The figures in the order of AnalysisFigureRows, each by its kind.
    const std::vector<Kind> kinds = {Kind::PerUnit, Kind::Money, Kind::Quantity, Kind::Percent, Kind::Quantity,
                                     Kind::Money, Kind::Ratio, Kind::PerUnit, Kind::Money, Kind::Quantity,
                                     Kind::PerUnit};
    ReportTable figures;
    const ReportTable rows = AnalysisFigureRows(p);
    std::size_t k = 0;
    for (const auto& row : rows) {
        if (row.size() < 2) continue;
        // Without a margin of safety its three lines are one.
        if (row[0] == "Запас финансовой прочности") k += 2;
        const Kind kind = k < kinds.size() ? kinds[k] : Kind::Text;
        ++k;
        std::string value = row[1].empty() ? std::string("—") : Printed(kind, row[1]);
        // Starts again from row[1], because value is already grouped and may no longer read as a
        // number.
        if (kind == Kind::Money && value != "—") value = h.Money(row[1]);
        figures.push_back({row[0], value});
    }
    h.Pairs(figures, 60);

    h.Add(ReportBlock::Subheading, "Чувствительность");
    h.Paragraph("Что будет с результатами, если один фактор изменится, а всё остальное останется как в проекте.");
    ReportBlock& b = h.Add(ReportBlock::Table);
    b.Header = {"Фактор", "Изменение", "Годовая прибыль", "Чистая прибыль", "Безубыточность", "Окупаемость"};
    b.Widths = {22, 12, 13, 14, 17, 22};
    b.Figures = {false, true, true, true, true, true};
    b.FirstColumnBold = true;
    for (const SensitivityRow& row : a.Sensitivity) {
        const TSensitivityTexts t = SensitivityTexts(row);
        std::string payback;
        // The error is tested first, so a failed variation says so and does not show a payback.
        // Without a payback the first text stands alone as the answer.
        if (row.CalculationError) payback = "ошибка расчета";
        else if (row.HasPayback)
            payback = PrintedQuantity(t.Payback[0]) + " г. " + PrintedQuantity(t.Payback[1]) + " мес. " +
                      PrintedRatio(t.Payback[2]) + " дн.";
        else payback = t.Payback[0];
        // Clean works on whole tables, so the row goes in as a table of one and is taken out
        // again.
        b.Rows.push_back(Builder::Clean({{FactorName(row.Factor), ChangeText(row.ChangePercent),
                                          PrintedMoney(t.AnnualProfit), PrintedMoney(t.NetProfit),
                                          PrintedQuantity(t.BreakEven), payback}})
                             .front());
    }
    // The same test that TornadoChart makes, so the subheading never stands above an empty
    // picture.
    if (ReportHasTornado(p)) {
        h.Add(ReportBlock::Subheading, TornadoChart(p).Title);
        h.Add(ReportBlock::Picture, kTornadoPicture).Height = 380;
    }
    if (ReportHasBreakEvenChart(p)) {
        h.Add(ReportBlock::Subheading, BreakEvenChart(p).Title);
        h.Add(ReportBlock::Picture, kBreakEvenPicture).Height = 575;
    }
}

void CostsSection(Builder& h, const ReportPicture& p) {
    h.Add(ReportBlock::Heading, "Затраты");
    for (std::size_t index = 0; index < p.Pages.size(); ++index) {
        const ReportPage& page = p.Pages[index];
        // Uses the page's rows when they are already printed and packed; otherwise it packs them
        // here through AddPrintedCostRow, which also leaves out rows without content.
        std::shared_ptr<const PackedRows> rows = page.Printed;
        if (!rows) {
            auto packed = std::make_shared<PackedRows>();
            for (const auto& row : page.Rows) AddPrintedCostRow(*packed, index, p.Pages.size(), row);
            rows = std::move(packed);
        }
        // A page without rows prints nothing at all, not even its totals. The test has to come
        // before the move of rows into the block below.
        if (rows->empty()) continue;
        const CostKinds kinds(index, p.Pages.size());
        h.Add(ReportBlock::Subheading, page.Tab + ": " + Trim(page.Title));
        ReportBlock& b = h.Add(ReportBlock::Table);
        b.Header = {CostTableHeaders().begin(), CostTableHeaders().end()};
        b.Packed = std::move(rows);
        b.Widths = {6, 14, 13, 15, 22, 30};
        b.Figures = {true, true, true, true, false, false};
        // Totals holds the sum, the unforeseen part and the overall total at 0, 1 and 2. A shorter
        // list gives empty texts, and the figures use the page's cost kind, so they match the cost
        // column.
        const auto total = [&](std::size_t i) {
            return page.Totals.size() > i ? Printed(kinds.cost, page.Totals[i]) : std::string();
        };
        std::string line = "Сумма: " + total(0);
        if (page.UnforeseenEnabled)
            line += "; непредвиденные " + PrintedQuantity(page.UnforeseenPercent) + " %: " + total(1);
        line += "; всего: " + total(2);
        h.Paragraph(line, true);
    }
    h.Add(ReportBlock::Subheading, "Затраты по периодам" + (h.currency.empty() ? std::string() : ", " + h.currency));
    h.PeriodTable(p.CostSummary, [](std::size_t, std::size_t c) { return c < kPeriodKinds.size() ? kPeriodKinds[c] : Kind::Text; });
}

void CategoriesSection(Builder& h, const ReportPicture& p) {
    h.Add(ReportBlock::Heading, "Затраты по категориям");
    // The picture comes before the test for categories, so a pie with slices is shown even when no
    // category sums were collected.
    if (ReportHasPie(p)) h.Add(ReportBlock::Picture, kPiePicture).Height = 560;
    if (p.CategorySums.empty()) {
        h.Paragraph("Затрат по категориям нет.");
        return;
    }
    // A category's swatch carries its slice's number where the colour repeats.
    const std::vector<std::string> numbers = PieSliceNumbers(p);
    ReportBlock& b = h.Add(ReportBlock::Table);
    b.Header = {"", "Категория", "Доля", "Затраты за год", "На ед. продукции", "Разовые вложения"};
    b.Widths = {4, 34, 12, 18, 15, 17};
    b.Figures = {false, false, true, true, true, true};
    for (const ReportCategory& c : p.CategorySums) {
        // The first cell stays empty because its place is taken by the swatch.
        b.Rows.push_back(Builder::Clean({{"", c.Name, PrintedPercent(c.Share),
                                          PrintedMoney(c.PerYear), PrintedPerUnit(c.PerUnit), PrintedMoney(c.OneTime)}})
                             .front());
        // Swatches and SwatchNumbers get one entry per row, empty or not, since they are matched
        // to the rows by index.
        b.Swatches.push_back(c.Color);
        std::string number;
        for (std::size_t i = 0; i < p.Slices.size(); ++i) {
            // A slice's label ends with its share, so the part before the last space is compared
            // with the category's name: "Raw stock 12%" belongs to "Raw stock". A label without a
            // space is compared whole, and a category without a colour gets no number.
            const std::string label = Trim(p.Slices[i].Label);
            const auto space = label.rfind(' ');
            if (!c.Color.empty() && label.substr(0, space) == Trim(c.Name)) number = numbers[i];
        }
        b.SwatchNumbers.push_back(number);
    }
}

// The scenarios side by side, the critical values and the risk simulation,
// for a project with scenarios or ranges.
void ScenariosSection(Builder& h, const ReportPicture& p) {
    if (p.Scenarios.empty() && !p.RiskApplied) return;
    // A page of the scenarios, and the risk with its histogram on a page of its own.
    h.Add(ReportBlock::PageBreak, "");
    h.Add(ReportBlock::Heading, "Сценарии");
    const ReportTable scenarios = ScenarioTableRows(p);
    if (!scenarios.empty()) {
        const int columns = static_cast<int>(scenarios.front().size()) - 1;
        // The scenarios share 64 of the 100 and the label takes the rest with the rounding: three
        // of them get 21 each and leave 37 for the label. The header needs at least one cell
        // beyond the label, as this divides by their count.
        const int each = 64 / columns;
        std::vector<int> widths(static_cast<std::size_t>(columns), each);
        widths.insert(widths.begin(), 100 - each * columns);
        // No kinds are given, so the cells are printed exactly as ScenarioTableRows wrote them,
        // with the mark of the best value intact.
        h.Grid(scenarios, widths, {});
        h.Paragraph("* — лучшее значение строки");
    }
    const ReportTable critical = CriticalValueRows(p);
    if (!critical.empty()) {
        h.Add(ReportBlock::Subheading, "Критические значения: изменение фактора, при котором показатель равен нулю");
        h.Grid(critical, critical.front().size() == 3 ? std::vector<int>{40, 30, 30} : std::vector<int>{50, 50}, {});
    }
    if (p.RiskApplied) {
        // The break parts the risk from the scenarios' table; without that table the section has
        // just started a page.
        if (!scenarios.empty()) h.Add(ReportBlock::PageBreak, "");
        h.Add(ReportBlock::Subheading, "Риск");
        // Its label and value lines, and the table of the figures' quantiles.
        const ReportTable risk = RiskRows(p);
        ReportTable pairs, quantiles;
        // Label lines and quantile rows can alternate in the risk's rows. A change from one sort
        // to the other first writes out what was gathered, so at most one of the two lists is
        // filled at a time and the printed order follows RiskRows.
        const auto flushPairs = [&] {
            if (!pairs.empty()) h.Pairs(pairs, 60);
            pairs.clear();
        };
        for (const auto& row : risk) {
            // The number of cells is what tells the sorts apart: five make a row of the quantile
            // table, whose first row serves as its header.
            if (row.size() == 5) {
                flushPairs();
                quantiles.push_back(row);
                continue;
            }
            if (!quantiles.empty()) {
                h.Grid(quantiles, {28, 18, 18, 18, 18}, {});
                quantiles.clear();
            }
            // A line without a value gets an empty second cell, because Pairs lays out two
            // columns.
            pairs.push_back(row.size() == 1 ? std::vector<std::string>{row[0], ""} : row);
        }
        if (!quantiles.empty()) h.Grid(quantiles, {28, 18, 18, 18, 18}, {});
        flushPairs();
        const RiskHistogram histogram = HistogramOf(p.Risk);
        if (!histogram.Empty()) {
            h.Add(ReportBlock::Subheading, histogram.Axis + ": распределение по прогонам");
            h.Add(ReportBlock::Picture, kRiskPicture).Height = 450;
        }
    }
}

void NotesSection(Builder& h, const ReportPicture& p) {
    // One note with text is enough for the section; empty ones among the notes are then kept as
    // blank paragraphs.
    if (std::none_of(p.Notes.begin(), p.Notes.end(), [](const auto& n) { return !n.empty(); })) return;
    h.Add(ReportBlock::Heading, "Заметки");
    for (const auto& n : p.Notes) h.Paragraph(n);
}

// The plan's financing, for a plan with loans: its terms, sources and uses,
// each loan's schedule by years, the periods with DSCR and the cash balance,
// the indicators and the warnings.
void FinancingSection(Builder& h, const ReportPicture& p) {
    if (!p.FinancingApplied || !p.PlanSettingsApplied) return;
    h.Add(ReportBlock::Heading, "Финансирование");
    const ReportTable terms = FinancingSettingsRows(p);
    // The first two rows are a label with a value, the rest a table of loans that starts with its
    // own header. FinancingSettingsRows must give at least those two rows, since they are indexed
    // without a test.
    h.Pairs({{terms[0][0], h.Money(terms[0][1])}, {terms[1][0], PrintedRatio(terms[1][1])}}, 60);
    h.Grid(ReportTable(terms.begin() + 2, terms.end()), {20, 13, 9, 7, 10, 17, 12, 12},
           {Kind::Text, Kind::Money, Kind::Percent, Kind::Text, Kind::Text, Kind::Text, Kind::Text, Kind::Text});
    // The terms above are printed even when the financing has no results; the reason then stands
    // in place of the figures.
    if (!p.Financing.Available()) {
        h.Paragraph(FinancingReason(p.Financing, p.Plan));
        return;
    }
    // Grouped, without the currency: a sentence's full stop follows them.
    WarningFigures printed;
    printed.Money = [](const PlanFigure& f) { return PrintedMoney(PlanFigureText(f)); };
    printed.Threshold = [](Currency c) { return PrintedRatio(FormatMoney(c)); };
    for (const std::string& w : FinancingWarnings(p.Financing, *p.FinancingApplied, *p.PlanSettingsApplied,
                                                  p.PlanFirstYear, printed))
        h.Paragraph("Внимание: " + w, true);
    h.Add(ReportBlock::Subheading, "Источники и направления");
    h.Grid(SourcesAndUsesRows(p), {60, 15, 25}, {Kind::Text, Kind::Text, Kind::Money});
    for (std::size_t k = 0; k < p.FinancingApplied->Loans.size(); ++k) {
        h.Add(ReportBlock::Subheading, "График платежей по годам: " + LoanTitle(*p.FinancingApplied, k));
        h.Grid(LoanScheduleByYears(p, k), {16, 28, 28, 28}, {Kind::Text, Kind::Money, Kind::Money, Kind::Money});
    }
    h.Add(ReportBlock::Subheading, "DSCR и остаток денежных средств по периодам");
    // Ten columns of money do not fit the width of A4 at a readable size:
    // the debt in one block, the coverage and the cash in another.
    const ReportTable periods = FinancingPeriodRows(p);
    // The kinds go by the column of the full table, so column 6, the coverage, stays a ratio in
    // the second block, where it stands second.
    const auto periodKind = [](std::size_t, std::size_t c) {
        return c == 0 ? Kind::Text : c == 6 ? Kind::Ratio : Kind::Money;
    };
    h.Columns(periods, {0, 1, 2, 3, 4, 5}, {15, 17, 17, 17, 17, 17}, periodKind);
    h.Columns(periods, {0, 6, 7, 8, 9}, {15, 13, 24, 24, 24}, periodKind);
    h.Add(ReportBlock::Subheading, "Показатели финансирования");
    ReportTable figures;
    // A row shows its value if it has one, else the reason it is missing, else a dash.
    for (const FinancingIndicatorRow& row :
         FinancingIndicatorRows(p.Financing, *p.PlanSettingsApplied, p.PlanFirstYear))
        figures.push_back({row.Name, row.Value.empty() ? (row.Gap.empty() ? std::string("—") : row.Gap)
                                                       : PrintedFinancingIndicator(h, row)});
    h.Pairs(figures, 45);
}

// The plan: its settings, the flows by years (months added up into their
// year), the indicators.
void PlanSection(Builder& h, const ReportPicture& p) {
    const PlanPicture& plan = p.Plan;
    h.Add(ReportBlock::Heading, "План денежных потоков");
    h.Add(ReportBlock::Subheading, "Допущения");
    ReportTable settings;
    // Dereferences the settings without a test, so the caller must have checked
    // PlanSettingsApplied, as BuildReportDocument does.
    for (const auto& row : PlanSettingsRows(*p.PlanSettingsApplied)) {
        std::string values;
        // A setting may have several values, and the table has one column for them: a label
        // followed by 5 and 7 becomes the label with "5; 7".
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
    const std::vector<PlanYearSums> years = PlanYears(p);
    for (const PlanYearSums& y : years) {
        std::vector<std::string> row = {y.label};
        // This order must match the header above, where the cumulative flow stands before the
        // discounted one; it is not the order of the fields in PlanYearSums.
        for (Extended figure : {y.revenue, y.costs, y.net, y.investments, y.residual, y.flow, y.cumulative, y.discounted,
                                y.discountedCumulative})
            row.push_back(PrintedMoney(PlanMoneyText(figure)));
        b.Rows.push_back(std::move(row));
    }
    b.Rows = Builder::Clean(b.Rows);
    h.Add(ReportBlock::Subheading, "Показатели");
    ReportTable indicators;
    for (const PlanIndicatorText& t : PlanIndicatorTexts()) {
        const std::string value = PrintedPlanIndicator(h, plan, t.Indicator);
        // The reason stands in the value's place, without the dash and brackets used in
        // KeyIndicatorsSection.
        indicators.push_back({t.Name, value.empty() ? PlanIndicatorGap(plan, t.Indicator) : value});
    }
    h.Pairs(indicators, 60);
    // More than one internal rate of return needs a word of explanation under the table.
    if (plan.Irr.size() > 1) h.Paragraph(kPlanSeveralRates);
    if (ReportHasPlanChart(p)) {
        h.Add(ReportBlock::Subheading, PlanChart(p).Title);
        h.Add(ReportBlock::Picture, kPlanPicture).Height = 560;
    }
}

}  // namespace

// Stores rows in one string instead of a vector for each: starts_ keeps where a row begins, and a
// zero byte ends each cell, so {"a", "bc"} takes five bytes. A cell must not contain a zero byte
// itself, or it would be read back as two.
void PackedRows::Add(const std::vector<std::string>& cells) {
    starts_.push_back(text_.size());
    for (const std::string& cell : cells) {
        text_ += cell;
        text_ += '\0';
    }
}

// Unpacks row r into cells and reuses the strings already there, which spares allocations when a
// table is read row by row. r must be below the number of rows added.
void PackedRows::Row(std::size_t r, std::vector<std::string>& cells) const {
    // A row ends where the next one starts; the last ends with the text.
    const std::size_t end = r + 1 < starts_.size() ? starts_[r + 1] : text_.size();
    std::size_t count = 0;
    for (std::size_t at = starts_[r]; at < end; ++count) {
        const std::size_t stop = text_.find('\0', at);
        if (count < cells.size()) cells[count].assign(text_, at, stop - at);
        else cells.emplace_back(text_, at, stop - at);
        // Steps over the closing zero byte. An empty cell has stop equal to at, so it is kept as
        // an empty string and still counts.
        at = stop + 1;
    }
    // Drops the cells left over from a longer row read before.
    cells.resize(count);
}

// Takes its own copy of the row and changes it in place. Rows without content are dropped, so the
// packed count can be smaller than the page's. Price, quantity and cost are the cells at 1, 2 and
// 3, and a shorter row is printed as far as it goes.
void AddPrintedCostRow(PackedRows& rows, std::size_t index, std::size_t pageCount, std::vector<std::string> row) {
    if (!HasContent(row, 1)) return;
    const CostKinds kinds(index, pageCount);
    if (row.size() > 1) row[1] = Printed(kinds.price, row[1]);
    if (row.size() > 2) row[2] = PrintedQuantity(row[2]);
    if (row.size() > 3) row[3] = Printed(kinds.cost, row[3]);
    // Must come before Add, as it removes the zero bytes that Add uses to end cells.
    for (std::string& cell : row) cell = PrintableText(cell);
    rows.Add(row);
}

std::size_t TableRowCount(const ReportBlock& b) { return b.Packed ? b.Packed->size() : b.Rows.size(); }

// For packed rows the result refers to scratch, so the next call with the same scratch overwrites
// it; otherwise it refers into the block. Either way a caller should be done with a row before
// asking for the next.
const std::vector<std::string>& TableRow(const ReportBlock& b, std::size_t r, std::vector<std::string>& scratch) {
    if (!b.Packed) return b.Rows[r];
    b.Packed->Row(r, scratch);
    return scratch;
}

ReportDocument BuildReportDocument(const ReportPicture& p, const ReportDocumentInfo& info) {
    Builder h;
    h.doc.Title = PrintableText(p.ProjectName);
    // Set before the first section runs, because Money and several headings read it.
    h.currency = Trim(CurrencyOf(p));

    TitleSection(h, p, info);
    KeyIndicatorsSection(h, p);
    InputsSection(h, p);
    ResultsSection(h, p);
    AnalysisSection(h, p);
    // Tested here because PlanSection does not check it, unlike FinancingSection, which returns by
    // itself.
    if (p.PlanSettingsApplied) PlanSection(h, p);
    FinancingSection(h, p);
    // The section of the financing goes here.
    ScenariosSection(h, p);
    CostsSection(h, p);
    CategoriesSection(h, p);
    NotesSection(h, p);

    // The contents: every section after it.
    for (std::size_t i = 0; i < h.doc.Blocks.size(); ++i) {
        ReportBlock& contents = h.doc.Blocks[i];
        if (contents.Type != ReportBlock::Contents) continue;
        for (std::size_t k = i + 1; k < h.doc.Blocks.size(); ++k)
            if (h.doc.Blocks[k].Type == ReportBlock::Heading) contents.Targets.push_back(static_cast<int>(k));
    }
    return h.doc;
}

}  // namespace kalmeto
