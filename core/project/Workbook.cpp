/*
 * Turns a collected report picture into an xlsx book whose computed figures are mostly live
 * formulas, each stored with the program's own result as its cached value. The collectors stream
 * the report into a sink that packs the cost rows; WriteReportWorkbook takes those packed rows, or
 * packs them from the picture's pages, has Write fill a scratch file sheet by sheet and copies its
 * bytes over the target. Sheets reach each other's cells through defined names, so a name's
 * spelling must agree in each formula that uses it. Rows must be written in ascending order, and
 * one Steps object carries progress and a stop through the whole run.
 */
#include "project/Workbook.h"

#include <xlsxwriter.h>

#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <charconv>
#include <cmath>
#include <string>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "base/ProgramPaths.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "project/ReportWriting.h"
#include "components/MathSG.h"
#include "windows/FinancingTexts.h"
#include "windows/PlanTexts.h"
#include "windows/ScenarioTexts.h"
#include "windows/AnalysisWindow.h"

namespace kalmeto {

// Reads a figure as tables show it: blanks and no-break spaces are skipped, a comma or a full stop
// is the decimal sign. "1 234,5" gives 1234.5, and "12,5%" gives 0.125 with percent set. On
// failure value keeps what it held, while percent and fraction may already be set, so callers look
// at them after a true result.
bool ReadShownNumber(const std::string& text, double& value, bool& percent, bool& fraction) {
    std::string digits;
    percent = false;
    fraction = false;
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    // The sign is cut off by moving end back, so the loop below never meets it; a "%" anywhere
    // else is an unknown character and makes the whole text no number.
    if (end > 0 && text[end - 1] == '%') {
        percent = true;
        --end;
    }
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == ' ') continue;
        if (c == '\xC2' && i + 1 < end && text[i + 1] == '\xA0') {  // a no-break space
            ++i;
            continue;
        }
        if (c == ',' || c == '.') {
            // A second decimal sign means the text is no plain number: "1,234.5" is refused here
            // instead of being read with one of the signs as a group separator.
            if (fraction) return false;
            fraction = true;
            digits.push_back('.');
        } else if ((c >= '0' && c <= '9') || ((c == '-' || c == '+') && digits.empty()) ||
                   ((c == 'E' || c == 'e') && !digits.empty())) {
            digits.push_back(c);
        } else {
            return false;
        }
    }
    if (digits.empty() || digits == "-" || digits == "+") return false;
    // from_chars takes a leading minus but no leading plus, so "+5" has to become "5" before the
    // call.
    if (digits[0] == '+') digits.erase(0, 1);
    double v = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // The parse must use up all the characters. "1E" would otherwise pass as 1, because from_chars
    // stops before an exponent without digits; a value beyond the double range comes back as an
    // error code.
    if (ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(v)) return false;
    value = percent ? v / 100 : v;
    return true;
}

// The cost pages' rows as the book writes them: each cell empty, a number
// or a text (each text kept once, cleaned for a cell), with the page sums
// and each category's sum on each page, as the program counts them.
struct WorkbookRows {
    // Zero stands for an empty cell, so a freshly made Row is an empty row without further work.
    // The first stored text is cell 2, and a cell has to be 2 or more before 2 is taken off to
    // index texts.
    static constexpr std::uint32_t kEmpty = 0, kNumber = 1;  // a text: its index + 2
    // One kept row in compact form. Columns 0 to 3 have a slot in values, which counts where the
    // cell's code is kNumber; columns 4 and 5 are texts or empty and have no slot.
    struct Row {
        std::array<double, 4> values{};  // №, price, quantity, cost, where numbers
        std::array<std::uint32_t, 6> cells{};
    };
    struct Page {
        std::vector<Row> rows;  // the rows with anything beyond their number
        long long allRows = 0;  // every row of the page, for the progress
        long long units = 0;    // the sum of the costs, in money units
        bool sumFits = true;    // every cost within the money range
    };
    std::vector<Page> pages;
    std::vector<std::string> texts;
    // Runs parallel to texts: the same index gives a text and its length, so a column can be
    // widened without counting the characters again for each row that repeats the text.
    std::vector<std::size_t> chars;  // each text's length in characters
    // Keyed by the text as it came in, before cleaning, so a lookup needs the raw text too. Two
    // texts that differ just in dropped control characters keep separate cells, though both look
    // the same in the book.
    std::unordered_map<std::string, std::uint32_t> index;
    // The costs of each category (its text, kEmpty for none) on each page, in money units.
    std::map<std::uint32_t, std::array<long long, kEconomicPages>> byCategory;

    const std::string& TextOf(std::uint32_t cell) const { return texts[cell - 2]; }
    // The text's cell, or kEmpty when the book holds no such text.
    std::uint32_t Find(const std::string& text) const {
        const auto found = index.find(text);
        return found == index.end() ? kEmpty : found->second;
    }
};

namespace {

// The library writes its numbers (the cells, the column widths, the page
// margins) with the C runtime's printf, which follows the locale of the
// thread: the window's start gives the process the user's, and under a
// Russian one a cell held "330,9195", which spreadsheets refuse or cut to
// 330. While the object lives the thread formats in the C locale; its own
// comes back after, and other threads never see the change.
class CNumbersOnThisThread {
public:
    // uselocale changes the calling thread alone and returns what was in force before. If
    // newlocale fails, the thread is left as it was, Taken() tells so, and errno still holds the
    // reason for the message in Write.
    CNumbersOnThisThread() : c_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (c_) previous_ = ::uselocale(c_);
    }
    ~CNumbersOnThisThread() {
        // The thread goes back to its former locale before this one is freed, because a locale
        // still in use by a thread may not be freed. Nothing is undone when the constructor took
        // nothing.
        if (!c_) return;
        ::uselocale(previous_);
        ::freelocale(c_);
    }
    // A copy would free the same locale a second time and put the old one back too early, so the
    // object cannot be copied.
    CNumbersOnThisThread(const CNumbersOnThisThread&) = delete;
    CNumbersOnThisThread& operator=(const CNumbersOnThisThread&) = delete;
    bool Taken() const { return c_ != static_cast<locale_t>(nullptr); }

private:
    locale_t c_;
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

// Counts UTF-8 characters by leaving out the continuation bytes, whose top bits are 10: "год" has
// six bytes and counts 3. Column widths are built on this, so a byte count would make Cyrillic
// columns twice as wide.
std::size_t Chars(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Sheet texts: control characters a cell may not hold are dropped.
std::string CellText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // The bytes are taken as unsigned: those of a Cyrillic letter are 0x80 and above, and as
    // signed values they would fall below 0x20 and be dropped with the control characters.
    for (unsigned char c : s)
        if (c >= 0x20 || c == '\n' || c == '\t') out.push_back(static_cast<char>(c));
    return out;
}

// ---- the book's cells --------------------------------------------------------------

std::string CellName(int row, int col) {
    // Takes a row and column counted from 0 and gives the A1 form. Column letters have no zero
    // digit, hence the c - 1 at each step: column 27 starts as c = 28, gives B, then c = 1 gives
    // A, so row 4 is named AB5.
    std::string name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name + std::to_string(row + 1);
}

// The same address with both parts fixed, as in $B$5. Defined names need this form: a relative
// address in a name would shift with the cell that uses the name.
std::string AbsoluteCell(int row, int col) {
    std::string letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return "$" + letters + "$" + std::to_string(row + 1);
}

// A text as a formula's string literal.
std::string Literal(const std::string& text) {
    // The text is cleaned just as cell texts are, so that an EXACT comparison with a cell written
    // from the same text holds. Inside a formula a quote is written twice, or it would end the
    // literal.
    std::string out = "\"";
    for (char c : CellText(text)) {
        if (c == '"') out += "\"\"";
        else out.push_back(c);
    }
    return out + "\"";
}

double D(Extended x) { return static_cast<double>(x); }
double D(Currency c) { return static_cast<double>(c.ToExtended()); }
// Rounded as money where it is one, else as it is (the program then shows none).
double Rounded(Extended x) {
    try {
        return D(RoundMoney(x));
    } catch (const ArithmeticError&) {
        return D(x);
    }
}

// The cell formats of one book. The workbook owns them and frees them when it closes; the sheets
// keep a reference to this struct, so it has to outlive them and be filled before they write.
struct Formats {
    lxw_format *bold = nullptr, *note = nullptr, *inputNumber = nullptr, *inputText = nullptr, *number = nullptr,
               *whole = nullptr, *inputWhole = nullptr, *percent = nullptr, *boldNumber = nullptr;
};

// Writes one worksheet and remembers the longest content of each column. Finish turns those
// lengths into widths, so it comes after the last write, on the same object that did the writing,
// since a copy of a Sheet gathers its own widths. The object holds plain pointers into the book
// and may not be used once the book is closed.
class Sheet {
public:
    // The name is put in apostrophes for references because a sheet name with a blank needs them.
    // An apostrophe inside a name would have to be doubled; the names given here have none.
    Sheet(lxw_workbook* book, const std::string& name, const Formats& f)
        : book_(book), sheet_(::workbook_add_worksheet(book, name.c_str())), f_(f), quoted_("'" + name + "'!") {}

    void Text(int row, int col, const std::string& text, lxw_format* format = nullptr, bool widen = true) {
        // An empty text writes nothing and the cell stays truly blank, which functions such as MIN
        // or ISNUMBER treat differently from a cell with an empty string result.
        if (text.empty()) return;
        const std::string t = CellText(text);
        ::worksheet_write_string(sheet_, R(row), C(col), t.c_str(), format);
        if (widen) Widen(col, Chars(t));
    }
    // A text already fit for a cell, its length in characters known.
    void Clean(int row, int col, const std::string& text, std::size_t chars, lxw_format* format) {
        ::worksheet_write_string(sheet_, R(row), C(col), text.c_str(), format);
        Widen(col, chars);
    }
    // Passing a pointer picks the overload with the format, since it matches lxw_format* exactly
    // and bool just by conversion; otherwise this method would call itself.
    void Text(int row, int col, const std::string& text, bool bold) { Text(row, col, text, bold ? f_.bold : nullptr); }
    void Bold(int row, int col, const std::string& text, bool widen = true) { Text(row, col, text, f_.bold, widen); }
    // A table as the program shows it, its figures as fixed numbers: a number
    // where the text is one (a percentage as its fraction), else the text.
    void Value(int row, int col, const std::string& text, bool bold = false) {
        double v = 0;
        bool percent = false, fraction = false;
        if (!ReadShownNumber(text, v, percent, fraction)) {
            Text(row, col, text, bold);
            return;
        }
        // A percentage is written as its fraction under the percent format, so "12,5%" is stored
        // as 0.125 and still shown as 12.5 percent. The percent format goes before bold: a bold
        // percentage comes out in the plain percent format.
        Number(row, col, v, percent ? f_.percent : bold ? f_.boldNumber : f_.number);
    }
    void Row(int row, const std::vector<std::string>& cells, bool header = false, int firstCol = 0) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const int col = firstCol + static_cast<int>(c);
            // Headers and the first column are written as text even when they look like numbers,
            // so a year used as a row label does not become a figure. The other cells go through
            // Value.
            if (header || c == 0) Text(row, col, cells[c], true);
            else Value(row, col, cells[c]);
        }
    }
    // A header row: bold texts from column 0 on.
    void Header(int row, const std::vector<std::string>& texts) {
        for (std::size_t c = 0; c < texts.size(); ++c) Bold(row, static_cast<int>(c), texts[c]);
    }
    void Note(int row, int col, const std::string& text) { Text(row, col, text, f_.note, false); }
    void Number(int row, int col, double v, lxw_format* format) {
        ::worksheet_write_number(sheet_, R(row), C(col), v, format);
        // The text a number format will produce is not known here, so twelve characters are
        // assumed; longer figures widen the column only if some text in it does.
        Widen(col, 12);
    }
    // A row's number, as wide as its digits.
    void RowNumber(int row, int col, double v) {
        ::worksheet_write_number(sheet_, R(row), C(col), v, nullptr);
        // Counts digits by dividing: 1234 passes the loop three times and gives 4. A column of row
        // numbers so stays narrow instead of taking the twelve characters of Number.
        std::size_t digits = 1;
        for (double d = v; d >= 10; d /= 10) ++digits;
        Widen(col, digits);
    }
    // A figure the program computed, at its full precision: formulas built on
    // it then count as the program does, not from its rounded text.
    void Exact(int row, int col, Extended v) { Number(row, col, static_cast<double>(v), f_.number); }
    // An input of the project: its fill tells it from what is computed.
    void Input(int row, int col, double v) { Number(row, col, v, f_.inputNumber); }
    void InputWhole(int row, int col, double v) { Number(row, col, v, f_.inputWhole); }
    void InputText(int row, int col, const std::string& text) {
        // Unlike Text, an empty text is written too: the library turns it into a blank cell with
        // the format, so the fill still marks the place as one to be filled in.
        const std::string t = CellText(text);
        ::worksheet_write_string(sheet_, R(row), C(col), t.c_str(), f_.inputText);
        Widen(col, Chars(t));
    }
    // A number as the table shows it: a number where the text is one, else the text.
    void Shown(int row, int col, const std::string& text, bool input) {
        double v = 0;
        bool percent = false, fraction = false;
        if (text.empty()) return;
        // A percentage stays the text it was, unlike in Value: "5%" in a price or quantity column
        // is not turned into 0.05.
        if (!ReadShownNumber(text, v, percent, fraction) || percent) {
            input ? InputText(row, col, text) : Text(row, col, text);
            return;
        }
        Number(row, col, v, input ? f_.inputNumber : f_.number);
    }
    // The cached value is what a reader shows when it does not recalculate, so it must be the
    // program's result for the same formula. Infinity and NaN have no form in a number cell and
    // are replaced by 0. The library drops a leading "=", so callers may pass the formula with or
    // without it.
    void Formula(int row, int col, const std::string& formula, double cached, lxw_format* format = nullptr) {
        ::worksheet_write_formula_num(sheet_, R(row), C(col), formula.c_str(), format ? format : f_.number,
                                       std::isfinite(cached) ? cached : 0);
        Widen(col, 12);
    }
    void FormulaText(int row, int col, const std::string& formula, const std::string& cached) {
        const std::string t = CellText(cached);
        ::worksheet_write_formula_str(sheet_, R(row), C(col), formula.c_str(), f_.note, t.c_str());
    }
    // A figure that exists only when condition holds: the cell is empty
    // (an empty text) otherwise.
    void Figure(int row, int col, const std::string& condition, const std::string& value, bool exists, double cached,
                lxw_format* format = nullptr) {
        // Whether the figure exists is decided twice: by condition in the spreadsheet and by
        // exists in the program. Both must say the same, as exists chooses between a cached number
        // and a cached empty text. The empty text, not 0, lets later formulas ask ISNUMBER.
        const std::string formula = "IF(" + condition + "," + value + ",\"\")";
        if (exists) Formula(row, col, formula, cached, format);
        else FormulaText(row, col, formula, "");
    }
    // The note beside such a figure: empty while it exists, why not else.
    void Why(int row, int col, const std::string& condition, bool exists, const std::string& why) {
        FormulaText(row, col, "IF(" + condition + ",\"\"," + Literal(why) + ")", exists ? std::string() : why);
    }
    // A name of the book for a cell or a column of cells of this sheet.
    void Name(const std::string& name, int row, int col, int lastRow = -1) {
        // Gives a reference such as ='Анализ'!$B$5, or a range $B$5:$B$9 when lastRow lies below
        // row. With the default, or a last row equal to the first, the name is a single cell,
        // which SUM and SUMPRODUCT accept as well.
        std::string ref = "=" + quoted_ + AbsoluteCell(row, col);
        if (lastRow > row) ref += ":" + AbsoluteCell(lastRow, col);
        ::workbook_define_name(book_, name.c_str(), ref.c_str());
    }
    std::string Ref(int row, int col) const { return quoted_ + AbsoluteCell(row, col); }
    void Width(int col, std::size_t chars) { Widen(col, chars); }
    // Frozen header rows (and columns), widths fitted to the contents.
    void Finish(int frozenRows, int frozenCols = 0) {
        ::worksheet_freeze_panes(sheet_, R(frozenRows), C(frozenCols));
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            // Each character counts as 1.1 units plus 2 for the margins, held between 6 and 60: 20
            // characters give 24, while a column nothing has widened gets 6 and a very long text
            // stops at 60.
            const double width = std::min<double>(60, std::max<double>(6, static_cast<double>(widths_[c]) * 1.1 + 2));
            ::worksheet_set_column(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
        }
    }
    const Formats& F() const { return f_; }

private:
    static lxw_row_t R(int row) { return static_cast<lxw_row_t>(row); }
    static lxw_col_t C(int col) { return static_cast<lxw_col_t>(col); }
    void Widen(int col, std::size_t chars) {
        // The list grows to the highest column asked for; the columns skipped on the way start at
        // 0. A width can grow but not shrink.
        if (widths_.size() <= static_cast<std::size_t>(col)) widths_.resize(static_cast<std::size_t>(col) + 1, 0);
        widths_[static_cast<std::size_t>(col)] = std::max(widths_[static_cast<std::size_t>(col)], chars);
    }
    lxw_workbook* book_;
    lxw_worksheet* sheet_;
    const Formats& f_;
    std::string quoted_;
    std::vector<std::size_t> widths_;
};

// The progress of one book: a step a row of the long tables, as many again
// for packing the book at its close. Once stopped, it stays stopped.
class Steps {
public:
    // The total is the rows counted twice plus one: 1000 rows make 2001, of which writing can
    // reach about half and the close of the book takes the rest. Rows without content are counted
    // though they are not written, so done_ can lag; Packed makes up for it. The progress function
    // is held by reference and must outlive the object.
    Steps(const ReportPicture& p, const WorkbookRows& pages, const WorkbookProgress& progress) : progress_(progress) {
        long long rows = static_cast<long long>(p.ProfitTable.size() + p.CostSummary.size() + p.CategorySums.size());
        for (const WorkbookRows::Page& page : pages.pages) rows += page.allRows;
        total_ = 2 * rows + 1;
    }
    bool Row() {
        if (stopped_) return false;
        // The progress function is asked on each 4096th row, so 10,000 rows ask it twice. A stop
        // is therefore noticed up to 4095 rows late, in exchange for no call per row.
        ++done_;
        return done_ % 4096 != 0 || Tell();
    }
    bool Tell() {
        // A false from the progress function is the request to stop. With an empty function
        // nothing can stop the book. After a stop the function is not called again.
        if (progress_ && !stopped_ && !progress_(done_, total_)) stopped_ = true;
        return !stopped_;
    }
    bool Packed() {
        // Jumps to the full count and asks one last time, so the caller sees the end reached and
        // can still refuse before the target is touched.
        done_ = total_;
        return Tell();
    }
    bool Stopped() const { return stopped_; }

private:
    const WorkbookProgress& progress_;
    long long done_ = 0;
    long long total_ = 1;
    bool stopped_ = false;
};

// ---- what the sheets say ----------------------------------------------------------

constexpr int kPeriods = kEconomicPeriods;
const std::array<const char*, kPeriods> kPeriodLabels = {"год", "месяц", "неделя", "сутки", "р. день", "смена", "р. час"};
// In the same order as the labels above, spelled as parts of defined names ("Длина_" or "Ед_" plus
// the key). Names allow no blanks, hence the underscore where the label has a dot and a blank.
const std::array<const char*, kPeriods> kPeriodKeys = {"год", "месяц", "неделя", "сутки", "р_день", "смена", "р_час"};
// One title for each of the seven periods, then the single unit: the eight value columns
// PeriodFormulas writes, in that order.
const std::array<const char*, 8> kColumnTitles = {"за год",     "за месяц", "за неделю", "за сутки",
                                                  "за р. день", "за смену", "за р. час", "ед. продукции"};
const char* const kInputsSheet = "Исходные данные";

// A page in the book's names: its tab with "_" for a blank.
std::string PageKey(int page) {
    // Several formulas spell such names out in full, among them Итог_Вклады, Итог_На_единицу,
    // Итог_Оборот, Итог_Прибыль and На_ед_Оборот. If a tab is renamed, those formulas must be
    // changed with it, or they point to a name the book does not define.
    std::string key = PageTabNames()[static_cast<std::size_t>(page)];
    for (char& c : key)
        if (c == ' ') c = '_';
    return key;
}
// The units of value column k (1..8): a name, or 1 for one unit.
std::string Units(int k) { return k == 8 ? std::string("1") : std::string("Ед_") + kPeriodKeys[static_cast<std::size_t>(k - 1)]; }

// The program's money reading of a cell, as it counts it; false beyond the money range.
bool MoneyOf(const std::string& text, Currency& value) {
    try {
        // If reading throws, the assignment does not take place and value keeps what the caller
        // gave it. Callers either act on the false or set their own default.
        value = ReadMoney(text);
        return true;
    } catch (const ArithmeticError&) {
        return false;
    }
}

// The cell of a text: kept once, as a cell may hold it.
std::uint32_t TextCell(WorkbookRows& rows, const std::string& text) {
    if (text.empty()) return WorkbookRows::kEmpty;
    const auto found = rows.index.find(text);
    if (found != rows.index.end()) return found->second;
    // Taken before the text is added, so it names the slot about to be filled: the first text gets
    // 0 + 2 = 2, clear of the two reserved codes.
    const auto cell = static_cast<std::uint32_t>(rows.texts.size() + 2);
    std::string clean = CellText(text);
    // The length is taken before the next line moves the text away. Both lists grow together,
    // which keeps one index good for both.
    rows.chars.push_back(Chars(clean));
    rows.texts.push_back(std::move(clean));
    rows.index.emplace(text, cell);
    return cell;
}

// A row's number as a number when it is a plain whole one.
bool WholeNumberOf(const std::string& text, double& value) {
    // Fifteen digits is the limit up to which a double holds each whole number exactly. Longer
    // numbers, and any with a sign, blank or letter, stay text as shown.
    if (text.empty() || text.size() > 15) return false;
    double v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// One row of a cost page (its six texts as shown) into the book's rows: the
// price and quantity a number where they read as one (no percentage), the
// cost where it is money, as the calculation takes it.
template <class Cells>
void AddCostRow(WorkbookRows& rows, std::size_t pageIndex, const Cells& cells) {
    WorkbookRows::Page& page = rows.pages[pageIndex];
    // Counted before the content check below, so the progress total includes rows the book leaves
    // out.
    ++page.allRows;
    Currency cost;
    const bool hasCost = cells.size() > 3 && !cells[3].empty();
    const bool costFits = hasCost && MoneyOf(cells[3], cost);
    if (hasCost) {
        // The sum is kept in whole money units, so no rounding error builds up over a long page. A
        // cost beyond the money range adds nothing and is later written as text; SUM in the book
        // skips texts, so the formula and its cached value agree.
        if (costFits) page.units += cost.Units();
        else page.sumFits = false;
    }
    if (costFits) {
        const std::uint32_t category = cells.size() > 4 ? TextCell(rows, cells[4]) : WorkbookRows::kEmpty;
        // A category met for the first time starts with zeros on all pages. The page index is in
        // range because AddPageRows turns away pages past kEconomicPages. Costs without a category
        // gather under kEmpty.
        rows.byCategory[category][pageIndex] += cost.Units();
    }
    // A row with nothing but its number is dropped here, so in the book the rows of a page close
    // up over such gaps.
    if (!HasContent(cells, 1)) return;
    WorkbookRows::Row& row = page.rows.emplace_back();
    const std::size_t n = std::min<std::size_t>(cells.size(), 6);
    for (std::size_t c = 0; c < n; ++c) {
        const std::string& text = cells[c];
        std::uint32_t& cell = row.cells[c];
        // Columns 4 and 5 share the last slot just to give the reference something to bind to.
        // Neither is ever a number below, so the cost in that slot is not overwritten.
        double& value = row.values[std::min<std::size_t>(c, 3)];
        if (text.empty()) continue;
        bool number = false;
        if (c == 0) {
            number = WholeNumberOf(text, value);
        } else if (c == 1 || c == 2) {
            bool percent = false, fraction = false;
            // For "5%" the slot is already filled with 0.05 when the percentage is refused. That
            // does no harm: the cell is then coded as a text and its slot is not read.
            number = ReadShownNumber(text, value, percent, fraction) && !percent;
        } else if (c == 3) {
            // The cost goes by the money reading, not by ReadShownNumber, so the number in the
            // cell is the very amount that went into the page and category sums.
            number = costFits;
            if (number) value = D(cost);
        }
        cell = number ? WorkbookRows::kNumber : TextCell(rows, text);
    }
}

// The rows of a page into the book's rows: those it keeps, the model's lines
// or those of the table showing it.
void AddPageRows(WorkbookRows& rows, const ReportPage& page) {
    const std::size_t index = rows.pages.size();
    // The page is added before the range check, so that the packed pages stay parallel to the
    // picture's pages by index. A page past the last one calculated stays empty.
    rows.pages.emplace_back();
    if (index >= static_cast<std::size_t>(kEconomicPages)) return;
    EachPageRow(page, [&](const auto& row) { AddCostRow(rows, index, row); });
}

// For a picture that was not collected through the sink below and carries its rows in its pages:
// packs them into the same form on the spot.
std::shared_ptr<const WorkbookRows> RowsOf(const std::vector<ReportPage>& pages) {
    auto rows = std::make_shared<WorkbookRows>();
    for (const ReportPage& page : pages) AddPageRows(*rows, page);
    return rows;
}

// Keeps the picture with the pages' headers, their rows in the book's rows.
class WorkbookRowsSink : public ReportSink {
public:
    ReportPicture picture;
    std::shared_ptr<WorkbookRows> rows = std::make_shared<WorkbookRows>();
    // Replaces the whole picture, so it has to come before the first page; a later call would lose
    // the pages already gathered.
    void Begin(const ReportPicture& p) override { picture = p; }
    void Page(const ReportPage& page) override {
        // The page's rows are deliberately not copied into the kept picture: just the headers and
        // totals are, and the rows go into the packed form. The two lists get one entry each per
        // page and so share their index.
        ReportPage& kept = picture.Pages.emplace_back();
        kept.Tab = page.Tab;
        kept.Title = page.Title;
        kept.UnforeseenEnabled = page.UnforeseenEnabled;
        kept.UnforeseenPercent = page.UnforeseenPercent;
        kept.Totals = page.Totals;
        AddPageRows(*rows, page);
    }
    // The rows are handed over at the very end. Until then the picture has page headers without
    // rows and would give a book with empty cost pages.
    void End(const ReportPicture&) override { picture.BookRows = rows; }
};

// Takes blanks and no-break spaces in any mix off the front and plain blanks off the end; a name
// of blanks alone becomes empty. Used to match the program's two special category names with the
// names in the category list, which carry no such indent.
std::string Bare(std::string name) {
    for (;;) {
        const auto first = name.find_first_not_of(' ');
        name = first == std::string::npos ? std::string() : name.substr(first);
        if (name.rfind("\xC2\xA0", 0) != 0) break;
        name.erase(0, 2);
    }
    const auto last = name.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

double CachedOf(const MoneyCell& cell) { return D(cell.Value); }

// One row of a per-period table: the share of the revenue (when share) and
// the eight value columns, each a formula over the per-unit figure x. Empty
// cells where the program shows none: without revenue (share rows), in a
// period without units, and everywhere when alsoEmpty holds.
void PeriodFormulas(Sheet& s, int row, int col, const std::string& x, const PeriodRow& shown, bool share,
                    const std::string& alsoEmpty = {}) {
    // Cell 0 is the share of the revenue; cells 1 to 8 are the value columns in the order of
    // kColumnTitles.
    auto cell = [&](int i) -> const MoneyCell& { return shown.Cells[static_cast<std::size_t>(i)]; };
    std::vector<std::string> none;
    // The share divides by the revenue per unit, so a share row goes empty as a whole when that is
    // 0, value columns included.
    if (share) none.push_back("Выручка_на_единицу=0");
    if (!alsoEmpty.empty()) none.push_back(alsoEmpty);
    auto condition = [&](const std::string& extra) {
        // Joins the reasons for an empty cell into one test. No reason gives TRUE, one gives
        // NOT(Ед_год=0), two give NOT(OR(Выручка_на_единицу=0,Ед_год=0)). The comma form is the
        // one stored in the file, whatever separator a spreadsheet shows its user.
        std::vector<std::string> all = none;
        if (!extra.empty()) all.push_back(extra);
        std::string c;
        for (const auto& a : all) c += (c.empty() ? "" : ",") + a;
        if (all.empty()) return std::string("TRUE");
        return all.size() == 1 ? "NOT(" + c + ")" : "NOT(OR(" + c + "))";
    };
    int c = col;
    if (share) {
        s.Figure(row, c++, condition(""), "ROUND(" + x + "/Выручка_на_единицу*100,4)", cell(0).Shown, CachedOf(cell(0)));
    }
    for (int k = 1; k <= 8; ++k) {
        const std::string units = Units(k);
        const std::string value = k == 8 ? "ROUND(" + x + ",4)" : "ROUND(" + x + "*" + units + ",4)";
        const std::string cond = condition(k == 8 ? "" : units + "=0");
        // A cell that cannot be empty gets the bare formula without IF. For the others the
        // program's Shown flag says whether the cached value is a number or an empty text.
        if (cond == "TRUE") s.Formula(row, c++, value, CachedOf(cell(k)));
        else s.Figure(row, c++, cond, value, cell(k).Shown, CachedOf(cell(k)));
    }
}

void PeriodHeader(Sheet& s, int row, const std::string& first, bool share) {
    // Has to be called with the same share flag as the rows under it: the percent column pushes
    // the value columns one to the right.
    s.Bold(row, 0, first);
    int c = 1;
    if (share) s.Bold(row, c++, "%");
    for (const char* t : kColumnTitles) s.Bold(row, c++, t);
}

// Where the cost pages are on the first sheet.
struct PageBlock {
    int firstRow = 0, lastRow = 0;  // the rows of the costs (lastRow >= firstRow)
    int col = 0;                    // its first column
    const WorkbookRows::Page* rows = nullptr;
    Currency sum;                   // the program's page sum
    bool sumFits = true;
    bool unforeseenOn = false;
    Currency percent;
};

// Payback in calendar days counts only within a 32-bit count of days (the
// program shows none beyond, from a tiny profit): days as a formula that is
// an empty text past it.
constexpr const char* kLongestPayback = "2147483647";
std::string WithinDayCount(const std::string& days) {
    // The empty text past the limit is what the split into years, months and days relies on: those
    // cells ask ISNUMBER of this one and go empty with it.
    return "IF(TRUNC(" + days + ")<=" + kLongestPayback + "," + days + ",\"\")";
}
const char* const kNoPayback = "нет: нет прибыли или вложения меньше нуля";
const char* const kPaybackTooLong = "нет: больше 2 147 483 647 суток";
// The note beside the days: why there are none, if there are none.
std::string PaybackNote(const std::string& pays, const std::string& days) {
    // The order of the tests carries the meaning: if the days are no number although a payback is
    // possible, the count was too long; only otherwise is the lack of profit, or investments below
    // zero, to blame.
    return "IF(ISNUMBER(" + days + "),\"\",IF(" + pays + "," + Literal(kPaybackTooLong) + "," + Literal(kNoPayback) + "))";
}
// The same for the cached value: pays tells profit and investments allow a payback.
std::string PaybackGap(bool pays) { return pays ? kPaybackTooLong : kNoPayback; }

// A payback of changed figures, cell k of four: the calendar days (where
// pays holds and within the count of days; cell k = 0), then years, months
// and days of the days in the cell named days.
struct Payback {
    std::string pays, calendarDays;
    bool has = false;
    double cachedDays = 0;
    int years = 0, months = 0;
    double days = 0;
};
void PaybackCell(Sheet& s, int k, int row, int col, const std::string& days, const Payback& b) {
    // Cell 0 holds the calendar days themselves; cells 1 to 3 read that cell through its address
    // in days, so it must be written with the same payback and at that address.
    if (k == 0) {
        s.Figure(row, col, b.pays, WithinDayCount(b.calendarDays), b.has, b.cachedDays);
        return;
    }
    // Whole days are split into years of 365 days and months of 31, and the fraction goes back to
    // the days. For 400.5 days w is 400 and rest is 35, so the cells show 1 year, 1 month and 35 -
    // 31 + 0.5 = 4.5 days.
    const std::string counted = "ISNUMBER(" + days + ")", w = "TRUNC(" + days + ")",
                      rest = "(" + w + "-365*TRUNC(" + w + "/365))";
    if (k == 1) s.Figure(row, col, counted, "TRUNC(" + w + "/365)", b.has, b.years, s.F().whole);
    else if (k == 2) s.Figure(row, col, counted, "TRUNC(" + rest + "/31)", b.has, b.months, s.F().whole);
    else s.Figure(row, col, counted, "ROUND(" + rest + "-31*TRUNC(" + rest + "/31)+(" + days + "-" + w + "),4)", b.has, b.days);
}

// A number as a formula takes it: a full stop whatever the locale.
std::string FormatForFormula(Extended x) {
    // to_chars gives the shortest text that reads back as the same double, in far fewer than 64
    // characters, so the buffer cannot run out.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(x));
    return std::string(buf, r.ptr);
}

// The plan's financing: own funds and the threshold, then the periods, whose
// debt service, balance, DSCR and cash balance are formulas of the figures
// beside them, then the indicators as formulas over those columns; every
// formula's cached value is the program's.
void FinancingSheet(Sheet& s, const ReportPicture& p) {
    // A figure's cached value: the program's, 0 where there is none.
    auto cached = [](const PlanFigure& figure) { return figure.Exists() ? D(figure.Value) : 0.0; };
    const FinancingPicture& f = p.Financing;
    // Both optional settings are read without a check here and further down; Write calls this
    // sheet when both are set and the financing is available.
    const FinancingSettings& settings = *p.FinancingApplied;
    s.Text(0, 0, FinancingSettingName("own_funds"), true);
    // The first three rows are fixed places that the formulas below address directly: own funds in
    // B1, the threshold in B2, the discount rate in B3. Adding a row above them means changing
    // those addresses.
    s.Exact(0, 1, f.OwnFunds);
    s.Text(1, 0, FinancingSettingName("dscr_threshold"), true);
    s.Number(1, 1, D(settings.DscrThreshold), s.F().number);
    s.Text(2, 0, PlanSettingName("discount_rate"), true);
    s.Number(2, 1, D(p.PlanSettingsApplied->DiscountRate), s.F().number);
    // Row 0 is the header and row t + 1 belongs to period t; just the header and the period's
    // label are taken from the table, the figures come from the periods at full precision.
    const ReportTable rows = FinancingPeriodRows(p);
    const int head = 4, first = head + 1;
    s.Row(head, rows.front(), true);
    // Columns: 0 period, 1 received, 2 interest, 3 principal, 4 debt service,
    // 5 balance, 6 DSCR, 7 net profit, 8 the owner's flow, 9 the cash balance.
    for (std::size_t t = 0; t < f.Periods.size(); ++t) {
        const FinancingPeriod& e = f.Periods[t];
        const std::vector<std::string>& cells = rows[t + 1];
        const int r = first + static_cast<int>(t);
        s.Text(r, 0, cells[0], true);
        s.Exact(r, 1, e.Received);
        s.Exact(r, 2, e.Interest);
        s.Exact(r, 3, e.Principal);
        s.Exact(r, 7, e.NetProfit);
        s.Exact(r, 8, e.EquityCashFlow);
        s.Formula(r, 4, "=" + CellName(r, 2) + "+" + CellName(r, 3), D(e.DebtService));
        // The balance is the one before plus what was received less the principal paid; the first
        // period starts from nothing. With 1000 received and then 100 paid back per period it runs
        // 1000, 900, 800.
        s.Formula(r, 5, "=" + (t == 0 ? std::string() : CellName(r - 1, 5) + "+") + CellName(r, 1) + "-" + CellName(r, 3), D(e.Balance));
        // A period without a DSCR keeps a blank cell. That avoids a division by a debt service of
        // 0, and MIN over the column skips blanks.
        if (e.HasDscr)
            s.Formula(r, 6, "=(" + CellName(r, 7) + "+" + CellName(r, 2) + ")/" + CellName(r, 4), D(e.Dscr));
        // The running cash starts from the own funds in B1. With own funds of 100 and flows of -30
        // and 50 the column shows 70 and 120.
        s.Formula(r, 9, "=" + (t == 0 ? CellName(0, 1) : CellName(r - 1, 9)) + "+" + CellName(r, 8), D(e.CashBalance));
    }
    const int last = first + static_cast<int>(f.Periods.size()) - 1;
    int r = last + 2;
    auto range = [&](int col) { return CellName(first, col) + ":" + CellName(last, col); };
    // The owner's NPV: period 0 as it is, the rest at the rate of one period.
    const std::string rate = "(1+" + CellName(2, 1) + "/100)^" +
                             (p.PlanSettingsApplied->Step == PlanStep::Month ? "(1/12)" : "1") + "-1";
    s.Text(r, 0, "ЧДД собственника", true);
    if (f.Periods.size() > 1)
        s.Formula(r++, 1, "=" + CellName(first, 8) + "+NPV(" + rate + "," + CellName(first + 1, 8) + ":" +
                              CellName(last, 8) + ")",
                  cached(f.EquityNpv));
    // No period number means no period had a DSCR; the line is then left out, because MIN over a
    // blank column would show 0 as if it were a result.
    if (f.MinDscrPeriod >= 0) {
        s.Text(r, 0, "Наименьший DSCR", true);
        s.Formula(r++, 1, "=MIN(" + range(6) + ")", cached(f.MinDscr));
    }
    s.Text(r, 0, "Наименьший остаток денежных средств", true);
    s.Formula(r++, 1, "=MIN(" + range(9) + ")", cached(f.LowestCashBalance));
    s.Text(r, 0, "Остаток долга на конец горизонта", true);
    s.Formula(r++, 1, "=" + CellName(last, 5), cached(f.DebtLeftAtHorizon));
    s.Finish(first, 1);
}

// The plan: its settings, the periods with the flows as formulas over the
// figures of each period, and the indicators as the spreadsheet's own
// functions (NPV with period 0 outside it, IRR, MIRR), their cached values
// the program's. The paybacks are the program's figures.
// An indicator of the plan as the program has it: the first rate of
// several; false where there is none.
bool IndicatorValue(const PlanPicture& plan, PlanIndicator indicator, Extended& value) {
    if (indicator == PlanIndicator::Irr) {
        if (plan.Irr.empty()) return false;
        value = plan.Irr.front();
        return true;
    }
    const PlanFigure* figure = indicator == PlanIndicator::NetCash ? &plan.NetCash
                               : indicator == PlanIndicator::Npv  ? &plan.Npv
                               : indicator == PlanIndicator::Mirr ? &plan.Mirr
                               : indicator == PlanIndicator::Pi   ? &plan.Pi
                               : indicator == PlanIndicator::Payback ? &plan.Payback
                               : indicator == PlanIndicator::DiscountedPayback ? &plan.DiscountedPayback
                                                                               : nullptr;
    // An indicator not in the list above gives a null pointer and is treated like a figure that
    // does not exist.
    if (!figure || !figure->Exists()) return false;
    value = figure->Value;
    return true;
}

// The sheet comes by value, and this copy gathers the widths that its own Finish applies. The
// plan's settings must be set, which the caller has checked. If the plan is not available, the
// sheet ends after the assumptions with the reason; otherwise the periods follow, then the
// indicators, whose formulas refer back to the rows remembered on the way down.
void PlanSheet(Sheet s, const ReportPicture& p) {
    // A formula with the program's figure as its value.
    const auto formula = [&s](int row, int col, const std::string& text, Extended value) {
        s.Formula(row, col, text, D(value));
    };
    const PlanSettings& settings = *p.PlanSettingsApplied;
    const PlanPicture& plan = p.Plan;
    int r = 0;
    s.Row(r++, {"Допущение", "Значение"}, true);
    // The rows of the rate and of the period's length are remembered because all the discounting
    // below refers to these two cells. A changed rate in the sheet thus moves the factors, the NPV
    // and the MIRR.
    const int rateRow = r;
    s.Bold(r, 0, PlanSettingName("discount_rate"));
    s.Number(r++, 1, D(settings.DiscountRate), s.F().number);
    const int lengthRow = r;
    s.Text(r, 0, "Длина периода, лет", true);
    formula(r++, 1, settings.Step == PlanStep::Month ? "=1/12" : "=1", plan.PeriodYears);
    for (const auto& row : PlanSettingsRows(settings))
        if (row.size() >= 2 && row[0] != PlanSettingName("discount_rate")) s.Row(r++, row);
    ++r;
    if (!plan.Available()) {
        s.Row(r++, {"План", PlanReason(plan)});
        s.Finish(1);
        return;
    }
    // Puts a dollar sign before and after the column letter, B2 becoming $B$2. That works because
    // the cell is in column B; a column of two letters would need the sign one place further on.
    const std::string rate = "$" + CellName(rateRow, 1).insert(1, "$");
    const std::string length = "$" + CellName(lengthRow, 1).insert(1, "$");
    // Turns the yearly rate into the rate of one period by compounding, not by division: at 12 % a
    // year a month has 1.12^(1/12) - 1, about 0.95 %, not 1 %.
    const std::string periodRate = "(1+" + rate + "/100)^" + length + "-1";
    // A, B: the period; C..H the figures; then the formulas.
    std::vector<std::string> header = {"Период", "t"};
    for (const PlanColumn& c : PlanColumns()) header.push_back(c.Name);
    s.Row(r++, header, true);
    const int first = r;
    // Finds a column by its key in the plan's column list; the 2 added are the period's label and
    // number in front. The keys here must match the list, since -1 for an unknown key is no usable
    // column.
    const auto columnOf = [](const char* key) {
        const auto& columns = PlanColumns();
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (std::string(columns[c].Key) == key) return static_cast<int>(c) + 2;
        return -1;
    };
    const int revenue = columnOf("revenue"), unitCosts = columnOf("unit_costs"), turnover = columnOf("turnover_costs"),
              fixed = columnOf("fixed_costs"), profitCosts = columnOf("profit_costs"), net = columnOf("net_profit"),
              investments = columnOf("investments"), residual = columnOf("residual"), flow = columnOf("cash_flow"),
              cumulative = columnOf("cumulative"), factor = columnOf("discount_factor"),
              discounted = columnOf("discounted"), discountedCumulative = columnOf("discounted_cumulative");
    // Holds r by reference, so the same helper names cells of whichever row the loop has reached.
    auto at = [&r](int col) { return CellName(r, col); };
    for (const PlanPeriod& e : plan.Periods) {
        s.Text(r, 0, PlanPeriodLabel(e, settings.Step, p.PlanFirstYear), true);
        s.Number(r, 1, e.Period, s.F().whole);
        const auto& columns = PlanColumns();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const int col = static_cast<int>(c) + 2;
            if (col == net || col == flow || col == cumulative || col == factor || col == discounted ||
                col == discountedCumulative)
                continue;
            // What is not computed from other columns is written as a fixed figure at full
            // precision, through the field pointer the column description carries. The six columns
            // skipped above follow as formulas.
            s.Exact(r, col, e.*columns[c].Field);
        }
        formula(r, net, "=" + at(revenue) + "-" + at(unitCosts) + "-" + at(turnover) + "-" + at(fixed) + "-" + at(profitCosts),
                  e.NetProfit);
        formula(r, flow, "=" + at(net) + "-" + at(investments) + "+" + at(residual), e.CashFlow);
        // The first period has no row above to add to: the cell there is the header, so its
        // cumulative is its own flow.
        formula(r, cumulative, r == first ? "=" + at(flow) : "=" + CellName(r - 1, cumulative) + "+" + at(flow),
                  e.Cumulative);
        // The exponent is the period's number times its length in years. At 12 % in months, period
        // 12 gives 1.12^-1 = 0.8929, and period 0 gives 1.
        formula(r, factor, "=(1+" + rate + "/100)^(-" + at(1) + "*" + length + ")", e.DiscountFactor);
        formula(r, discounted, "=" + at(flow) + "*" + at(factor), e.Discounted);
        formula(r, discountedCumulative,
                  r == first ? "=" + at(discounted) : "=" + CellName(r - 1, discountedCumulative) + "+" + at(discounted),
                  e.DiscountedCumulative);
        ++r;
    }
    const int last = r - 1;
    const std::string flows = CellName(first, flow) + ":" + CellName(last, flow);
    ++r;
    s.Row(r++, {"Показатель", "Значение", "Пояснение"}, true);
    // Set when the NPV's row is written. The profitability index divides by that cell and so
    // relies on NPV standing earlier in the list; were it not, the index would be written as a
    // plain number.
    int npvRow = -1;
    for (const PlanIndicatorText& t : PlanIndicatorTexts()) {
        const std::string value = PlanIndicatorValue(plan, t.Indicator);
        const std::string gap = PlanIndicatorGap(plan, t.Indicator);
        s.Text(r, 0, t.Name, true);
        std::string cell;
        switch (t.Indicator) {
            case PlanIndicator::NetCash: cell = "=SUM(" + flows + ")"; break;
            case PlanIndicator::Npv:
                npvRow = r;
                // Period 0 is not discounted: it stands outside NPV().
                cell = last > first ? "=" + CellName(first, flow) + "+NPV(" + periodRate + "," +
                                             CellName(first + 1, flow) + ":" + CellName(last, flow) + ")"
                                       : "=" + CellName(first, flow);
                break;
            case PlanIndicator::Irr:
                if (!plan.Irr.empty()) {
                    // Where the flows change sign several times there can be several rates, and
                    // IRR returns the one its search meets. The program's first rate, turned into
                    // a rate per period, is the starting guess that steers it to the same one.
                    const Extended guess = std::pow(1 + plan.Irr.front() / 100, plan.PeriodYears) - 1;
                    // IRR answers per period, so the result is compounded back to a year: 1 % a
                    // month becomes (1.01^12 - 1) * 100, about 12.68 %.
                    cell = "=((1+IRR(" + flows + "," + FormatForFormula(guess) + "))^(1/" + length + ")-1)*100";
                }
                break;
            case PlanIndicator::Mirr:
                // The period's discount rate is used both for financing and for reinvestment, and
                // the result is then compounded to a year as the IRR is.
                cell = "=((1+MIRR(" + flows + "," + periodRate + "," + periodRate + "))^(1/" + length + ")-1)*100";
                break;
            case PlanIndicator::Pi:
                if (npvRow >= 0)
                    cell = "=1+" + CellName(npvRow, 1) + "/SUMPRODUCT(" + CellName(first, investments) + ":" +
                           CellName(last, investments) + "," + CellName(first, factor) + ":" + CellName(last, factor) +
                           ")";
                break;
            case PlanIndicator::Payback:
            case PlanIndicator::DiscountedPayback: {
                // The last period whose cumulative is below 0, then the part
                // of the next period's flow that makes it up, in years; none
                // when the horizon ends below 0.
                const bool discountedOne = t.Indicator == PlanIndicator::DiscountedPayback;
                const int cum = discountedOne ? discountedCumulative : cumulative;
                const int step = discountedOne ? discounted : flow;
                const std::string cums = CellName(first, cum) + ":" + CellName(last, cum);
                const std::string steps = CellName(first, step) + ":" + CellName(last, step);
                // Gives the number of the last period whose cumulative is below 0: the comparison
                // makes 1 or 0, the product with the period's number leaves those periods, MAX
                // takes the last. SUMPRODUCT around it makes the spreadsheet calculate over the
                // whole column without an array formula.
                const std::string below = "SUMPRODUCT(MAX((" + cums + "<0)*" + CellName(first, 1) + ":" + CellName(last, 1) + "))";
                const PlanFigure& figure = discountedOne ? plan.DiscountedPayback : plan.Payback;
                // Example of the formula below: flows -100, 60, 60 give cumulatives -100, -40, 20.
                // The last period below 0 is 1, INDEX counts from 1, so + 1 finds its -40 and + 2
                // the next flow of 60: 1 + 40/60 = 1.67 periods, times the length in years.
                const double cachedYears = figure.Exists() ? D(figure.Value) : 0;
                s.Figure(r, 1, "INDEX(" + cums + ",ROWS(" + cums + "))>=0",
                         "IF(COUNTIF(" + cums + ",\"<0\")=0,0,(" + below + "+ABS(INDEX(" + cums + "," + below +
                             "+1))/INDEX(" + steps + "," + below + "+2))*" + length + ")",
                         figure.Exists(), cachedYears);
                if (!figure.Exists() && !gap.empty()) s.Text(r, 2, gap);
                ++r;
                // The row is complete and r has moved on, so the common ending below must be
                // skipped or it would write into the next indicator's row.
                continue;
            }
        }
        // The first rate of several is the formula's; the note names the rest.
        Extended figure = 0;
        const bool exists = IndicatorValue(plan, t.Indicator, figure);
        // A formula is written when there is one and the program has the figure, so the cached
        // value is real. Failing that the program's number stands alone, and failing that its
        // text.
        if (!cell.empty() && exists) formula(r, 1, cell, figure);
        else if (exists) s.Number(r, 1, D(figure), s.F().boldNumber);
        else if (!value.empty()) s.Text(r, 1, value, true);
        if (t.Indicator == PlanIndicator::Irr && plan.Irr.size() > 1)
            s.Text(r, 2, std::string(kPlanSeveralRates) + " Все ставки: " + value);
        else if (!gap.empty() && value.empty())
            s.Text(r, 2, gap);
        ++r;
    }
    s.Finish(1, 1);
}

// The scenarios side by side, the base first: each column the project with
// the scenario's changes (its filled cells), its figures the calculation
// again in formulas, as the sensitivity's rows have it. The plan's figures
// of a scenario (a plan of its own each) are the program's. The best figure
// of a row is in bold.
void ScenarioFormulas(Sheet& s, const ReportPicture& p, int& r) {
    if (p.Scenarios.empty()) return;
    // The results hold the base first and then the scenarios, hence the + 1; the smaller count
    // guards against results that do not cover them all.
    const std::size_t n = std::min(p.ScenarioResults.size(), p.Scenarios.size() + 1);
    s.Bold(r++, 0, "Сценарии");
    s.Bold(r, 0, "Сценарий");
    for (std::size_t i = 0; i < n; ++i)
        s.Bold(r, 1 + static_cast<int>(i), i == 0 ? std::string(kBaseScenarioName) : p.Scenarios[i - 1].Name);
    ++r;
    // Row changes + f holds the change of factor f. The formulas below count on the order 0 price,
    // 1 batch, 2 unit costs, 3 fixed costs, 4 investments; another order in kSensitivityFactors
    // would apply the changes to the wrong figures.
    const int changes = r;
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
        s.Bold(r, 0, FactorName(kSensitivityFactors[f]) + ", изменение, %");
        for (std::size_t i = 0; i < n; ++i) {
            const int c = 1 + static_cast<int>(i);
            if (i == 0) s.Number(r, c, 0, s.F().number);
            else s.Input(r, c, D(p.Scenarios[i - 1].Changes[f]));
        }
        ++r;
    }
    if (p.PlanSettingsApplied) {
        s.Bold(r, 0, "Ставка дисконтирования, %");
        for (std::size_t i = 0; i < n; ++i) {
            // A scenario's own rate gets the fill of an input; a rate taken over from the plan is
            // shown plain, which tells the two apart.
            const bool own = i > 0 && p.Scenarios[i - 1].OwnDiscountRate;
            const double rate = D(own ? p.Scenarios[i - 1].DiscountRate : p.PlanSettingsApplied->DiscountRate);
            if (own) s.Input(r, 1 + static_cast<int>(i), rate);
            else s.Number(r, 1 + static_cast<int>(i), rate, s.F().number);
        }
        ++r;
    }
    // Each scenario's figures, then the rows one after the other (the book
    // is written row by row).
    struct Column {
        const ScenarioFigures* fig;
        EconomicInputs changed;
        EconomicPicture q;
    };
    std::vector<Column> columns;
    for (std::size_t i = 0; i < n; ++i) {
        Column& col = columns.emplace_back();
        col.fig = &p.ScenarioResults[i];
        // For a scenario that failed, changed and q stay at their defaults. The row loop writes a
        // note for it and does not read them.
        if (col.fig->CalculationError) continue;
        col.changed = ScenarioInputs(p.Inputs, i == 0 ? FactorChanges{} : p.Scenarios[i - 1].Changes);
        col.q = Evaluate(col.changed);
    }
    const int first = r;
    // Addresses row k of the label list below, in the scenario's own column. The numbers in the
    // calls and in the switch are positions in that list, so a label put in between shifts all
    // that follow.
    const auto at = [&](int k, int c) { return CellName(first + k, c); };
    const auto change = [&](std::size_t f, int c) { return "(1+" + CellName(changes + static_cast<int>(f), c) + "/100)"; };
    // The scenario's batch over the project's, by which the units of a year or day are scaled: a
    // batch raised from 100 to 120 gives 1.2, so 1200 units a year become 1440.
    const auto share = [&](int c) { return "IF(Партия=0,0," + at(1, c) + "/Партия)"; };
    const int bestProfit = BestScenario(p.ScenarioResults, ScenarioRow::AnnualProfit);
    const int bestBreakEven = BestScenario(p.ScenarioResults, ScenarioRow::BreakEven);
    const std::vector<std::string> labels = {"Выручка на ед.", "Партия", "Затраты «На единицу» на ед.",
                                             "Постоянные на ед.", "Разовые вложения", "Маржинальный доход на ед.",
                                             "Прибыль до «Прибыль» на ед.", "Чистая прибыль на ед.",
                                             "Чистая прибыль за год", "Точка безубыточности (партия)",
                                             "Окупаемость, сутки", "Окупаемость, лет", "Окупаемость, месяцев",
                                             "Окупаемость, дней", "Окупаемость: почему нет"};
    for (int k = 0; k < static_cast<int>(labels.size()); ++k) {
        const int row = first + k;
        s.Bold(row, 0, labels[static_cast<std::size_t>(k)]);
        for (std::size_t i = 0; i < n; ++i) {
            const int c = 1 + static_cast<int>(i);
            const Column& col = columns[i];
            const ScenarioFigures& fig = *col.fig;
            if (fig.CalculationError) {
                // One note in the first row marks the failed column; its other rows stay blank.
                if (k == 0) s.Note(row, c, "ошибка расчета");
                continue;
            }
            const EconomicPicture& q = col.q;
            // Picks the best profit's column in row 8 and the best break-even's in any other row;
            // the flag is read in rows 8 and 9 alone.
            const bool best = static_cast<int>(i) == (k == 8 ? bestProfit : bestBreakEven);
            switch (k) {
                // Just the price carries the change, not the by-products' part of the revenue:
                // price 200, by-products 10 and a change of 5 % give 210 + 200 * 5 / 100 = 220.
                case 0: s.Formula(row, c, "Выручка_на_единицу+Цена*" + CellName(changes, c) + "/100", D(q.RevenuePerUnit)); break;
                case 1: s.Formula(row, c, "ROUND(Партия*" + change(1, c) + ",4)", D(col.changed.Batch)); break;
                case 2: s.Formula(row, c, "Итог_На_единицу*" + change(2, c), D(q.PageCostPerUnit[1])); break;
                case 3:
                    // Fixed costs are the same in total, so per unit they move against the batch:
                    // 30 per unit at a batch of 100 becomes 30 * 100 / 120 = 25 at 120. An empty
                    // batch gives 0 instead of a division by zero.
                    s.Formula(row, c, "IF(" + at(1, c) + "=0,0,Постоянные_на_единицу*" + change(3, c) + "*Партия/" + at(1, c) + ")",
                              D(q.Margin - q.ProfitAfterFixed));
                    break;
                case 4: s.Formula(row, c, "Итог_Вклады*" + change(4, c), D(col.changed.PageTotal[0])); break;
                // The costs taken as a share of the revenue follow the scenario's revenue in row
                // 0, so a price change moves them as well.
                case 5: s.Formula(row, c, at(0, c) + "-" + at(2, c) + "-(Итог_Оборот/100)*" + at(0, c), D(q.Margin)); break;
                case 6: s.Formula(row, c, at(5, c) + "-" + at(3, c), D(q.ProfitAfterFixed)); break;
                case 7:
                    // The share of the profit is taken from a profit alone; a loss passes through
                    // unchanged.
                    s.Formula(row, c, at(6, c) + "-IF(" + at(6, c) + ">0,(Итог_Прибыль/100)*" + at(6, c) + ",0)",
                              D(q.NetProfitPerUnit));
                    break;
                case 8:
                    s.Formula(row, c, "ROUND(" + at(7, c) + "*Ед_год*" + share(c) + ",4)",
                              fig.NetPerYear.Exists() ? Rounded(fig.NetPerYear.Value) : D(fig.NetPerYear.Value),
                              best ? s.F().boldNumber : nullptr);
                    break;
                case 9:
                    s.Figure(row, c, "AND(" + at(5, c) + ">0," + at(3, c) + ">0)",
                             "ROUND(" + at(3, c) + "*" + at(1, c) + "/" + at(5, c) + ",4)", fig.HasBreakEven,
                             D(fig.BreakEven), best ? s.F().boldNumber : nullptr);
                    break;
                case 14:
                    s.FormulaText(row, c, PaybackNote("AND(" + at(7, c) + ">0," + at(4, c) + ">=0)", at(10, c)),
                                  fig.HasPayback ? std::string()
                                                 : PaybackGap(q.NetProfitPerUnit > 0 && col.changed.PageTotal[0] >= 0));
                    break;
                default: {
                    // Rows 10 to 13 are the four payback cells. Row 10 divides the investments by
                    // the net profit of a day at the scenario's batch; the other three read row 10
                    // through its address.
                    const Payback b{"AND(" + at(7, c) + ">0," + at(4, c) + ">=0)",
                                    at(4, c) + "/(" + at(7, c) + "*Ед_в_сутки*" + share(c) + ")", fig.HasPayback,
                                    D(q.PaybackCalendarDays), fig.PaybackYears, fig.PaybackMonths, D(fig.PaybackDays)};
                    PaybackCell(s, k - 10, row, c, at(10, c), b);
                }
            }
        }
    }
    // The plan's rows of the program's table: its numbers, its text where there is none.
    std::vector<ScenarioRowText> planRows;
    for (const ScenarioRowText& row : ScenarioRows())
        if (row.PlanOnly && p.PlanSettingsApplied) planRows.push_back(row);
    const int planFirst = first + static_cast<int>(labels.size());
    const ReportTable shown = ScenarioTableRows(p);
    for (std::size_t k = 0; k < planRows.size(); ++k) {
        const int row = planFirst + static_cast<int>(k);
        const ScenarioRow which = planRows[k].Row;
        s.Bold(row, 0, planRows[k].Name);
        const int bestColumn = BestScenario(p.ScenarioResults, which);
        for (std::size_t i = 0; i < n; ++i) {
            const int c = 1 + static_cast<int>(i);
            const ScenarioFigures& fig = *columns[i].fig;
            // The plan's figures of a scenario count just when the calculation held, a plan was
            // made and nothing was missing for it; otherwise the program's text is copied below.
            const bool plan = !fig.CalculationError && fig.HasPlan && fig.PlanMissing == PlanUnavailable::None;
            const bool best = bestColumn == static_cast<int>(i);
            lxw_format* format = best ? s.F().boldNumber : s.F().number;
            if (plan && which == ScenarioRow::Npv && fig.Npv.Exists()) {
                s.Number(row, c, D(fig.Npv.Value), format);
            } else if (plan && which == ScenarioRow::DiscountedPayback && fig.DiscountedPayback.Exists()) {
                s.Number(row, c, D(fig.DiscountedPayback.Value), format);
            } else if (plan && which == ScenarioRow::Irr && fig.Irr.size() == 1) {
                s.Number(row, c, D(fig.Irr.front()), format);
            } else if (plan && which == ScenarioRow::MinDscr && fig.HasFinancing && fig.MinDscr.Exists()) {
                s.Number(row, c, D(fig.MinDscr.Value), format);
            } else if (plan && which == ScenarioRow::FirstCashGap && fig.HasFinancing && fig.FirstCashGap >= 0) {
                s.Number(row, c, fig.FirstCashGap, s.F().whole);
            } else {
                // Where there is no single number, such as several rates or a missing figure, the
                // text comes from the program's own table, found by the row's name. Its mark " *"
                // for the best figure is cut off, since bold says the same here.
                for (const auto& line : shown)
                    if (!line.empty() && line[0] == planRows[k].Name && line.size() > 1 + i) {
                        std::string text = line[1 + i];
                        if (text.size() > 2 && text.compare(text.size() - 2, 2, " *") == 0) text.resize(text.size() - 2);
                        s.Text(row, c, text, best);
                    }
            }
        }
    }
    r = planFirst + static_cast<int>(planRows.size()) + 1;
}

// The critical values: the change of each factor that brings the figure to
// 0, the program's numbers ("нет" where there is none).
void CriticalValueFigures(Sheet& s, const ReportPicture& p, int& r) {
    const ReportTable rows = CriticalValueRows(p);
    if (rows.empty()) return;
    s.Bold(r++, 0, "Критические значения: изменение фактора, %");
    s.Header(r++, rows.front());
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
        s.Bold(r, 0, FactorName(kSensitivityFactors[f]));
        // Writes one cell: the change that brings the figure to 0 as a number, or the standing
        // text when there is none. The column for the NPV is filled only when a plan was part of
        // the search.
        const auto put = [&](int col, const CriticalValue& v) {
            if (v.Exists) s.Number(r, col, D(v.Percent), s.F().number);
            else s.Text(r, col, kNoCriticalValue);
        };
        put(1, p.Critical.ProfitZero[f]);
        if (p.Critical.HasPlan) put(2, p.Critical.NpvZero[f]);
        ++r;
    }
    ++r;
}

// The risk simulation: its runs and seed, each figure's mean and quantiles,
// the chance of a loss and the factors' rank correlations, the program's
// numbers under the report's labels. False (nothing written) where the
// report's table has rows this does not know.
bool RiskNumbers(Sheet& s, const ReportPicture& p, int& r) {
    if (!p.RiskApplied) return true;
    const ReportTable rows = RiskRows(p);
    const RiskResult& k = p.Risk;
    // In the order of the report's rows; the labels are fetched from those rows one after another,
    // so the two orders must stay the same.
    std::vector<const RiskFigures*> figures = {&k.AnnualProfit};
    if (k.HasNpv) figures.push_back(&k.Npv);
    if (k.HasMinDscr) figures.push_back(&k.MinDscr);
    // With a result the table has runs, seed and header, then the figures, the chance of a loss
    // and the ranks: two figures and five ranks make 3 + 2 + 1 + 5 = 11. Without one it has runs,
    // seed and the reason.
    const std::size_t expected = k.Available() ? 3 + figures.size() + 1 + k.Ranks.size() : 3;
    // Checked before the first write, so that after a false the caller can put the whole block out
    // in its general form without finding half of it there.
    if (rows.size() != expected) return false;
    s.Bold(r++, 0, "Риск");
    s.Bold(r, 0, rows[0][0]);
    s.Number(r++, 1, p.RiskApplied->Runs, s.F().whole);
    s.Bold(r, 0, rows[1][0]);
    s.Number(r++, 1, static_cast<double>(p.RiskApplied->Seed), s.F().whole);
    if (!k.Available()) {
        s.Note(r++, 0, rows[2][0]);
        ++r;
        return true;
    }
    s.Header(r++, rows[2]);
    std::size_t i = 3;
    for (const RiskFigures* f : figures) {
        s.Bold(r, 0, rows[i++][0]);
        int c = 1;
        for (Extended v : {f->Mean, f->P10, f->P50, f->P90}) s.Number(r, c++, D(v), s.F().number);
        ++r;
    }
    s.Bold(r, 0, rows[i++][0]);
    s.Number(r++, 1, D(k.LossPercent), s.F().number);
    for (const FactorRank& rank : k.Ranks) {
        s.Bold(r, 0, rows[i++][0]);
        s.Number(r++, 1, D(rank.RankCorrelation), s.F().number);
    }
    ++r;
    return true;
}

// Fills the book at path sheet after sheet and closes it. A false has two meanings: after a stop
// error is left as it was, and otherwise it names the reason, so the caller asks steps first. The
// book is closed on each way out once it exists, since the close is what frees its memory and
// temporary files.
bool Write(const ReportPicture& p, const WorkbookRows& bookRows, const std::string& path, std::string scratchFolder,
           Steps& steps, std::string& error) {
    // Every call of the library below, up to its close, formats in the C locale.
    const CNumbersOnThisThread cNumbers;
    if (!cNumbers.Taken()) {
        error = "числа книги не записать: " + SystemErrorText(errno);
        return false;
    }
    // Rows go to the library's own files in the scratch folder as they are
    // written (every sheet is written row after row), so a long project's
    // workbook is not held in memory whole.
    lxw_workbook_options options{};
    // In this mode a row is sent to disk when a later one begins, and a cell written to an earlier
    // row afterwards is dropped. That is why tables standing side by side are written with the row
    // in the outer loop and the page or scenario in the inner one.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratchFolder.data();
    lxw_workbook* book = ::workbook_new_opt(path.c_str(), &options);
    if (!book) {
        error = "книга не создана";
        return false;
    }
    Formats f;
    f.bold = ::workbook_add_format(book);
    ::format_set_bold(f.bold);
    f.note = ::workbook_add_format(book);
    ::format_set_italic(f.note);
    ::format_set_font_color(f.note, 0x595959);
    constexpr lxw_color_t kInputFill = 0xFFF2CC;
    f.inputNumber = ::workbook_add_format(book);
    ::format_set_num_format(f.inputNumber, "#,##0.####");
    ::format_set_pattern(f.inputNumber, LXW_PATTERN_SOLID);
    ::format_set_bg_color(f.inputNumber, kInputFill);
    f.inputWhole = ::workbook_add_format(book);
    ::format_set_num_format(f.inputWhole, "0");
    ::format_set_pattern(f.inputWhole, LXW_PATTERN_SOLID);
    ::format_set_bg_color(f.inputWhole, kInputFill);
    f.inputText = ::workbook_add_format(book);
    ::format_set_pattern(f.inputText, LXW_PATTERN_SOLID);
    ::format_set_bg_color(f.inputText, kInputFill);
    f.number = ::workbook_add_format(book);
    ::format_set_num_format(f.number, "#,##0.00##");
    f.percent = ::workbook_add_format(book);
    ::format_set_num_format(f.percent, "0.00##%");
    f.boldNumber = ::workbook_add_format(book);
    ::format_set_num_format(f.boldNumber, "#,##0.00##");
    ::format_set_bold(f.boldNumber);
    const auto add = [&](const char* name) { return Sheet(book, name, f); };
    f.whole = ::workbook_add_format(book);
    ::format_set_num_format(f.whole, "#,##0");

    const EconomicInputs& in = p.Inputs;
    const EconomicPicture& e = p.Economics;
    const std::size_t pageCount = std::min<std::size_t>(p.Pages.size(), kEconomicPages);
    // Filled on the first sheet and read again by the calculation and the categories, which take
    // their sums and percentages from here.
    std::vector<PageBlock> blocks(pageCount);

    // Исходные данные: every figure the calculation starts from.
    {
        Sheet s(book, kInputsSheet, f);
        int r = 0;
        s.Bold(r++, 0, "Исходные данные проекта " + Quoted(p.ProjectName), false);
        s.Text(r++, 0, "Ячейки с цветной заливкой — исходные данные: их можно менять.", nullptr, false);
        s.Text(r++, 0, "Всё остальное в книге вычисляется формулами из них (листы «Расчёт», «Категории», «Анализ»).",
               nullptr, false);
        ++r;
        s.Bold(r++, 0, "Календарь");
        // Each calendar row is a label and a value; a row or value that is absent reads as an
        // empty text instead of reaching past the table.
        auto calendar = [&](std::size_t i) { return i < p.Calendar.size() && p.Calendar[i].size() > 1 ? p.Calendar[i][1] : std::string(); };
        auto label = [&](std::size_t i, const char* fallback) {
            return i < p.Calendar.size() && !p.Calendar[i].empty() && !p.Calendar[i][0].empty() ? p.Calendar[i][0] : std::string(fallback);
        };
        s.Bold(r, 0, label(0, "Год"));
        s.InputWhole(r, 1, static_cast<double>(ReadWholeNumber(calendar(0))));
        s.Name("Год", r++, 1);
        s.Bold(r, 0, label(1, "Рабочих дней"));
        s.InputWhole(r, 1, static_cast<double>(ReadWholeNumber(calendar(1))));
        s.Name("Рабочих_дней", r++, 1);
        const std::array<const char*, 2> moneyRows = {"Смен_в_день", "Часов_в_смену"};
        for (std::size_t i = 2; i <= 3; ++i) {
            s.Bold(r, 0, label(i, i == 2 ? "Смен в рабочий день" : "Рабочих часов в смену"));
            Currency v;
            // A number beyond the money range is kept as the text typed, so what was entered is
            // still visible in the book.
            if (MoneyOf(calendar(i), v)) s.Input(r, 1, D(v));
            else s.InputText(r, 1, calendar(i));
            s.Name(moneyRows[i - 2], r++, 1);
        }
        s.Bold(r, 0, label(4, "Денежная единица"));
        s.InputText(r++, 1, calendar(4));
        ++r;
        s.Bold(r++, 0, "Продукция");
        s.Bold(r, 0, "Наименование");
        s.InputText(r++, 1, p.ProductName);
        s.Bold(r, 0, "Расчётная партия");
        if (in.BatchBeyondMoney) s.InputText(r, 1, p.Batch);
        else s.Input(r, 1, D(in.Batch));
        s.Name("Партия", r++, 1);
        s.Bold(r, 0, "Период партии");
        // The program counts periods from 0, while INDEX over the period lengths on the next sheet
        // counts from 1, so the cell holds one more.
        s.InputWhole(r, 1, in.BatchPeriod + 1);
        s.Note(r, 2, "1 — в год, 2 — в месяц, 3 — в неделю, 4 — в сутки, 5 — в р. день, 6 — в смену, 7 — в р. час");
        s.Name("Период_партии", r++, 1);
        s.Bold(r, 0, "Цена за единицу");
        if (in.PriceBeyondMoney) s.InputText(r, 1, p.Price);
        else s.Input(r, 1, D(in.Price));
        s.Name("Цена", r++, 1);
        ++r;
        s.Bold(r++, 0, "Вспомогательная продукция на единицу основной");
        s.Header(r++, {"Наименование", "Цена", "Количество", "Стоимость"});
        const int auxFirst = r;
        // Row 0 is the table's header and is passed over; rows without content are left out.
        for (std::size_t i = 1; i < p.AuxProducts.size(); ++i) {
            const auto& row = p.AuxProducts[i];
            if (!HasContent(row, 0)) continue;
            if (!row.empty()) s.InputText(r, 0, row[0]);
            if (row.size() > 1) s.Shown(r, 1, row[1], true);
            if (row.size() > 2) s.Shown(r, 2, row[2], true);
            Currency cost;
            if (row.size() > 3 && !row[3].empty()) {
                if (MoneyOf(row[3], cost)) s.Input(r, 3, D(cost));
                else s.InputText(r, 3, row[3]);
            }
            ++r;
        }
        if (r == auxFirst) ++r;  // an empty row: the sum of none is 0
        s.Name("Стоимость_вспомогательной", auxFirst, 3, r - 1);
        ++r;
        s.Bold(r++, 0, "Страницы затрат (Стоимость — то, что входит в сумму страницы)");

        // The pages side by side, each in its block of columns: a page may
        // hold up to 100,000 rows, eleven of them one under the other would
        // not fit a sheet.
        const int top = r;
        std::size_t longest = 0;
        for (std::size_t pg = 0; pg < pageCount; ++pg) {
            PageBlock& b = blocks[pg];
            const ReportPage& page = p.Pages[pg];
            // Six columns per page and one blank between: page 0 starts in column A, page 1 in
            // column H.
            b.col = static_cast<int>(pg) * 7;
            // The packed pages are taken by the picture's page index, so there must be at least as
            // many of them; the pointer stays good as the rows are not changed while the book is
            // written.
            b.rows = &bookRows.pages[pg];
            b.sum = Currency::FromUnits(b.rows->units);
            b.sumFits = b.rows->sumFits;
            b.unforeseenOn = page.UnforeseenEnabled;
            // A percentage that is beyond the money range counts as 0 rather than stopping the
            // book.
            if (!MoneyOf(page.UnforeseenPercent, b.percent)) b.percent = Currency();
            longest = std::max(longest, b.rows->rows.size());
            b.firstRow = top + 4;
            // A page without rows still gets one, so its names cover a real cell and its sum is 0.
            // Starting at row 34, no rows give 34 to 34 and three rows give 34 to 36.
            b.lastRow = b.firstRow + std::max<int>(1, static_cast<int>(b.rows->rows.size())) - 1;
        }
        // One short loop for each heading row, not one loop for each page: the pages stand side by
        // side, and a row may not be returned to once the next has begun.
        for (std::size_t pg = 0; pg < pageCount; ++pg) {
            const ReportPage& page = p.Pages[pg];
            const int c = blocks[pg].col;
            const std::string title = page.Title.empty() ? PageTitles()[pg] : page.Title;
            s.Bold(top, c, Quoted(page.Tab) + " — " + PageTitles()[pg], false);
        }
        for (std::size_t pg = 0; pg < pageCount; ++pg) {
            const int c = blocks[pg].col;
            s.Text(top + 1, c, "Непредвиденные включены (1 — да, 0 — нет)", nullptr, false);
            s.InputWhole(top + 1, c + 3, blocks[pg].unforeseenOn ? 1 : 0);
            s.Name("Непредвиденные_" + PageKey(static_cast<int>(pg)), top + 1, c + 3);
        }
        for (std::size_t pg = 0; pg < pageCount; ++pg) {
            const int c = blocks[pg].col;
            s.Text(top + 2, c, "Непредвиденные, %", nullptr, false);
            s.Input(top + 2, c + 3, D(blocks[pg].percent));
            s.Name("Процент_" + PageKey(static_cast<int>(pg)), top + 2, c + 3);
        }
        for (std::size_t pg = 0; pg < pageCount; ++pg) {
            const int c = blocks[pg].col;
            const auto& headers = CostTableHeaders();
            for (std::size_t h = 0; h < headers.size() && h < 6; ++h) s.Bold(top + 3, c + static_cast<int>(h), headers[h]);
        }
        for (std::size_t i = 0; i < longest && !steps.Stopped(); ++i) {
            const int row = top + 4 + static_cast<int>(i);
            for (std::size_t pg = 0; pg < pageCount; ++pg) {
                const PageBlock& b = blocks[pg];
                // A page shorter than the longest has no cells left in this row.
                if (i >= b.rows->rows.size()) continue;
                // Leaves the loop over the pages; the outer loop then ends by its own test for a
                // stop.
                if (!steps.Row()) break;
                const WorkbookRows::Row& cells = b.rows->rows[i];
                for (int k = 0; k < 6; ++k) {
                    const std::uint32_t cell = cells.cells[static_cast<std::size_t>(k)];
                    if (cell == WorkbookRows::kEmpty) continue;
                    const int c = b.col + k;
                    if (cell == WorkbookRows::kNumber) {
                        // Safe to index by the column here, since number codes are given just in
                        // the first four columns, the ones that have a slot.
                        const double v = cells.values[static_cast<std::size_t>(k)];
                        if (k == 0) s.RowNumber(row, c, v);
                        else s.Input(row, c, v);
                    } else {
                        const std::size_t t = cell - 2;
                        s.Clean(row, c, bookRows.texts[t], bookRows.chars[t], k == 0 ? nullptr : f.inputText);
                    }
                }
            }
        }
        for (std::size_t pg = 0; pg < pageCount; ++pg) {
            const PageBlock& b = blocks[pg];
            // The costs and categories of a page get names over the same rows, which the sums by
            // category need: they multiply the two ranges cell by cell.
            s.Name("Стоимость_" + PageKey(static_cast<int>(pg)), b.firstRow, b.col + 3, b.lastRow);
            s.Name("Категория_" + PageKey(static_cast<int>(pg)), b.firstRow, b.col + 4, b.lastRow);
        }
        s.Finish(0);
    }
    if (steps.Stopped()) {
        ::workbook_close(book);
        return false;
    }

    // Расчёт: the calculation step after step, each figure from the ones before.
    const bool failed = e.Failed();
    {
        Sheet s(book, "Расчёт", f);
        int r = 0;
        s.Bold(r++, 0, "Расчёт: каждая цифра — формула из исходных данных и строк выше", false);
        ++r;
        s.Bold(r++, 0, "Страницы затрат");
        s.Header(r++, {"Страница", "Затраты", "Непредвиденные", "Всего затрат", "Всего без округления", "На ед. продукции"});
        int perUnitFirst = 0;
        for (std::size_t pg = 0; pg < pageCount; ++pg) {
            const PageBlock& b = blocks[pg];
            const std::string key = PageKey(static_cast<int>(pg));
            const Extended multiplier = UnforeseenMultiplier(b.percent, b.unforeseenOn);
            const Extended sum = b.sum.ToExtended();
            s.Bold(r, 0, Quoted(p.Pages[pg].Tab));
            s.Formula(r, 1, "ROUND(SUM(Стоимость_" + key + "),4)", D(b.sum));
            s.Name("Сумма_" + key, r, 1);
            // Each shown column is rounded on its own from the exact figures, so the rounded sum
            // and extra need not add up to the rounded total in the last digit.
            const double unforeseen = Rounded((multiplier - 1) * sum), total = Rounded(in.PageTotal[pg]);
            s.Formula(r, 2, "ROUND(Сумма_" + key + "*IF(Непредвиденные_" + key + "<>0,Процент_" + key + "/100,0),4)",
                      unforeseen);
            s.Formula(r, 3, "ROUND(Итог_" + key + ",4)", total);
            s.Formula(r, 4, "Сумма_" + key + "*IF(Непредвиденные_" + key + "<>0,1+Процент_" + key + "/100,1)",
                      D(in.PageTotal[pg]));
            // The name goes to the unrounded total. All later formulas build on it, while the
            // rounded one beside it is for reading.
            s.Name("Итог_" + key, r, 4);
            // Page 0 holds one-time investments and has no cost per unit; after a failed
            // calculation there are no figures to cache for any page.
            if (pg >= 1 && !failed) {
                std::string formula;
                // Page 1 is already per unit. Pages 2 to 8 divide by the units of their period, 9
                // is a percentage of the revenue, 10 a percentage of the profit left before it and
                // nothing at a loss. A yearly total of 12000 at 1200 units gives 10 per unit.
                // Names defined further down may be used already, since names do not depend on the
                // order of writing.
                if (pg == 1) formula = "Итог_" + key;
                else if (pg == 9) formula = "Итог_" + key + "/100*Выручка_на_единицу";
                else if (pg == 10) formula = "IF(Прибыль_до_отчислений>0,Итог_" + key + "/100*Прибыль_до_отчислений,0)";
                else {
                    const std::string units = Units(static_cast<int>(pg) - 1);
                    formula = "IF(" + units + "=0,0,Итог_" + key + "/" + units + ")";
                }
                s.Formula(r, 5, formula, D(e.PageCostPerUnit[pg]));
                s.Name("На_ед_" + key, r, 5);
                // Remembers the row of the first period page; the fixed costs below sum this row
                // and the six after it.
                if (pg == 2) perUnitFirst = r;
            }
            ++r;
        }
        ++r;
        if (failed) {
            s.Bold(r, 0, texts::InputError);
            s.Note(r + 1, 0, "Расчёт программы остановился на ошибке: дальнейших цифр нет.");
            s.Finish(0);
        } else {
            s.Bold(r++, 0, "Календарь и выпуск");
            s.Header(r++, {"Период", "Длина, сутки", "Единиц продукции", "Доля единицы в периоде"});
            const int lengthsFirst = r;
            // In the order of kPeriodKeys, each shorter period built from the one above. A year of
            // 365 days with 250 working days makes 1.46 days per working day, two shifts make 0.73
            // and eight hours 0.09125. A zero divisor gives a length of 0, not an error.
            const std::array<std::string, kPeriods> lengths = {
                "IF(MOD(Год,4)=0,366,365)",
                "Длина_год/12",
                "7",
                "1",
                "IF(Рабочих_дней=0,0,Длина_год/Рабочих_дней)",
                "IF(Смен_в_день=0,0,Длина_р_день/Смен_в_день)",
                "IF(Часов_в_смену=0,0,Длина_смена/Часов_в_смену)"};
            for (int i = 0; i < kPeriods; ++i) {
                const std::string key = kPeriodKeys[static_cast<std::size_t>(i)];
                s.Bold(r, 0, kPeriodLabels[static_cast<std::size_t>(i)]);
                s.Formula(r, 1, lengths[static_cast<std::size_t>(i)], D(in.DaysPerPeriod[static_cast<std::size_t>(i)]));
                s.Name("Длина_" + key, r, 1);
                s.Formula(r, 2, "Ед_в_сутки*Длина_" + key, D(e.UnitsPerPeriod[static_cast<std::size_t>(i + 1)]));
                s.Name("Ед_" + key, r, 2);
                // The program's factors are indexed by page, and the page of the first period is
                // 2, hence i + 2, while the units just above are offset by one.
                s.Formula(r, 3, "IF(Ед_" + key + "=0,0,1/Ед_" + key + ")", D(e.PerUnitFactor[static_cast<std::size_t>(i + 2)]));
                ++r;
            }
            // The seven lengths as one column, in the order in which the batch period on the first
            // sheet is numbered.
            s.Name("Длины_периодов", lengthsFirst, 1, r - 1);
            s.Bold(r, 0, "Единиц продукции в сутки");
            // The batch spread over the days of its period: 100 a month in a year of 365 days is
            // 100 / 30.4167, about 3.29 a day. The units of all periods above are built from this
            // one cell.
            s.Formula(r, 1, "Партия/INDEX(Длины_периодов,Период_партии)", D(e.UnitsPerDay));
            s.Name("Ед_в_сутки", r++, 1);
            ++r;
            s.Bold(r++, 0, "Выручка");
            s.Bold(r, 0, "Вспомогательная продукция на единицу");
            s.Formula(r, 1, "SUM(Стоимость_вспомогательной)", D(in.AuxPerUnit));
            s.Name("Вспомогательная", r++, 1);
            s.Bold(r, 0, "Выручка на единицу");
            s.Formula(r, 1, "Цена+Вспомогательная", D(e.RevenuePerUnit));
            s.Name("Выручка_на_единицу", r++, 1);
            ++r;
            PeriodHeader(s, r++, "Основная продукция", false);
            s.Bold(r, 0, "Единиц продукции");
            // The row of units uses the same formulas with 1 as the figure per unit, so each
            // column shows the units of its period.
            PeriodFormulas(s, r++, 1, "1", e.Units, false);
            s.Bold(r, 0, "Выручка");
            PeriodFormulas(s, r++, 1, "Выручка_на_единицу", e.Revenue, false);
            ++r;
            s.Bold(r++, 0, "Прибыль на единицу продукции");
            auto line = [&](const char* label, const char* name, const std::string& formula, Extended cached) {
                s.Bold(r, 0, label);
                s.Formula(r, 1, formula, D(cached));
                if (name) s.Name(name, r, 1);
                ++r;
            };
            line("Маржинальный доход (выручка − «На единицу» − «Оборот»)", "Маржа",
                 "Выручка_на_единицу-На_ед_На_единицу-На_ед_Оборот", e.Margin);
            // Sums the per-unit costs of the seven period pages, which stand one under the other
            // in the table above. The cached value is the step between two profits the program
            // already has.
            line("Постоянные затраты («Год» … «Час»)", "Постоянные_на_единицу",
                 "SUM(" + CellName(perUnitFirst, 5) + ":" + CellName(perUnitFirst + 6, 5) + ")",
                 e.Margin - e.ProfitAfterFixed);
            line("Прибыль до затрат «Прибыль»", "Прибыль_до_отчислений", "Маржа-Постоянные_на_единицу", e.ProfitAfterFixed);
            line("Чистая прибыль", "Чистая_прибыль_на_единицу", "Прибыль_до_отчислений-На_ед_Прибыль", e.NetProfitPerUnit);
            line("Затраты всего", "Затраты_на_единицу", "Выручка_на_единицу-Чистая_прибыль_на_единицу", e.TotalCostPerUnit);
            ++r;
            PeriodHeader(s, r++, "Прибыль", true);
            s.Bold(r, 0, "Прибыль от продукции");
            PeriodFormulas(s, r++, 1, "Выручка_на_единицу", e.RevenueRow, true);
            s.Bold(r, 0, "Затраты");
            PeriodFormulas(s, r++, 1, "Затраты_на_единицу", e.TotalCostRow, true);
            s.Bold(r, 0, "Чистая прибыль");
            PeriodFormulas(s, r++, 1, "Чистая_прибыль_на_единицу", e.NetProfitRow, true);
            steps.Row();
            ++r;
            PeriodHeader(s, r++, "Затраты по страницам", true);
            for (std::size_t pg = 1; pg < pageCount; ++pg) {
                s.Bold(r, 0, Quoted(p.Pages[pg].Tab));
                // On the pages tied to a period the row also goes empty when that period has no
                // units, since its cost per unit would then be 0 without meaning it.
                const std::string none = pg >= 2 && pg <= 8 ? Units(static_cast<int>(pg) - 1) + "=0" : std::string();
                PeriodFormulas(s, r++, 1, "На_ед_" + PageKey(static_cast<int>(pg)), e.CostRows[pg], true, none);
                steps.Row();
            }
            s.Bold(r, 0, "Всего");
            PeriodFormulas(s, r++, 1, "Затраты_на_единицу", e.TotalCostRow, true);
            ++r;
            s.Bold(r++, 0, "Результаты");
            const std::string breakEven = "AND(Маржа>0,Постоянные_на_единицу>0)";
            s.Bold(r, 0, "Точка безубыточности, ед. " + p.BreakEvenPeriod);
            s.Figure(r, 1, breakEven, "ROUND(Постоянные_на_единицу*Партия/Маржа,4)", e.HasBreakEven, D(e.BreakEvenShown));
            s.Name("Точка_безубыточности", r, 1);
            s.Why(r++, 2, breakEven, e.HasBreakEven, "нет: нет маржинального дохода или постоянных затрат");
            s.Bold(r, 0, "Разовые вложения");
            s.Formula(r, 1, "ROUND(Итог_Вклады,4)", Rounded(in.PageTotal[0]));
            s.Name("Разовые_вложения", r++, 1);
            s.Bold(r, 0, "Годовая прибыль");
            s.Figure(r, 1, "Чистая_прибыль_на_единицу>0", "ROUND(Чистая_прибыль_на_единицу*Ед_год,4)",
                     e.HasAnnualProfit, D(e.AnnualProfitShown));
            s.Name("Годовая_прибыль", r, 1);
            s.Why(r++, 2, "Чистая_прибыль_на_единицу>0", e.HasAnnualProfit, texts::NoProfit);
            const std::string payback = "AND(Чистая_прибыль_на_единицу>0,Итог_Вклады>=0)";
            s.Bold(r, 0, "Окупаемость, сутки");
            s.Figure(r, 1, payback, WithinDayCount("Итог_Вклады/(Чистая_прибыль_на_единицу*Ед_сутки)"), e.HasPayback,
                     D(e.PaybackCalendarDays));
            s.Name("Окупаемость_сутки", r, 1);
            s.FormulaText(r++, 2, PaybackNote(payback, "Окупаемость_сутки"), e.HasPayback ? "" : PaybackGap(e.NetProfitPerUnit > 0 && in.PageTotal[0] >= 0));
            // Whole days split into years of 365 days and months of 31.
            const std::string counted = "ISNUMBER(Окупаемость_сутки)";
            const std::string whole = "TRUNC(Окупаемость_сутки)";
            const std::string rest = "(" + whole + "-365*TRUNC(" + whole + "/365))";
            s.Bold(r, 0, "Окупаемость, лет");
            s.Figure(r, 1, counted, "TRUNC(" + whole + "/365)", e.HasPayback, e.PaybackYears, f.whole);
            s.Name("Окупаемость_лет", r++, 1);
            s.Bold(r, 0, "Окупаемость, месяцев");
            s.Figure(r, 1, counted, "TRUNC(" + rest + "/31)", e.HasPayback, e.PaybackMonths, f.whole);
            s.Name("Окупаемость_месяцев", r++, 1);
            s.Bold(r, 0, "Окупаемость, дней");
            s.Figure(r, 1, counted,
                     "ROUND(" + rest + "-31*TRUNC(" + rest + "/31)+(Окупаемость_сутки-" + whole + "),4)", e.HasPayback,
                     D(e.PaybackDaysShown));
            s.Name("Окупаемость_дней", r++, 1);
            s.Finish(0);
        }
    }
    if (steps.Stopped()) {
        ::workbook_close(book);
        return false;
    }

    // Категории: each category's costs on every page, turned into money per unit.
    {
        Sheet s(book, "Категории", f);
        int r = 0;
        s.Header(r, {"Категория", "Доля, %", "Затраты за год", "На ед. продукции", "Разовые вложения"});
        // Five summary columns come first, then one column for each page.
        constexpr int kFirstPage = 5;
        for (std::size_t pg = 0; pg < pageCount; ++pg) s.Bold(r, kFirstPage + static_cast<int>(pg), Quoted(p.Pages[pg].Tab));
        ++r;
        if (failed) {
            s.Note(r, 0, texts::InputError);
        } else {
            // This row holds, under each page's column, what turns the page's amount into money
            // per unit. Each category row multiplies its amounts by it.
            const int factors = r;
            s.Note(r, 0, "Пересчёт затрат страницы на ед. продукции");
            for (std::size_t pg = 1; pg < pageCount; ++pg) {
                std::string formula;
                double cached = D(e.PerUnitFactor[pg]);
                // The page of yearly costs has 1 / units a year, so 1200 units give 0.000833. The
                // two percentage pages take a hundredth of their base; page 10 gives 0 without
                // profit or without revenue.
                if (pg == 1) formula = "1";
                else if (pg == 9) formula = "Выручка_на_единицу*0.01", cached = D(e.RevenuePerUnit * 0.01L);
                else if (pg == 10) formula = "IF(AND(Прибыль_до_отчислений>0,Выручка_на_единицу<>0),Прибыль_до_отчислений*0.01,0)";
                else formula = "IF(" + Units(static_cast<int>(pg) - 1) + "=0,0,1/" + Units(static_cast<int>(pg) - 1) + ")";
                s.Formula(r, kFirstPage + static_cast<int>(pg), formula, cached);
            }
            ++r;
            const std::string untitled = Bare(UntitledCategoryName()), unforeseen = Bare(UnforeseenCategoryName());
            for (const ReportCategory& c : p.CategorySums) {
                if (!steps.Row()) break;
                s.InputText(r, 0, c.Name);
                const bool isUnforeseen = c.Name == unforeseen;
                // Costs without a category stand in the list under a name of their own but have
                // blank cells on the pages, so they are searched for with an empty text, which
                // EXACT finds equal to a blank cell.
                const std::string key = c.Name == untitled ? std::string() : c.Name;
                Extended periodic = 0, oneTime = 0;
                for (std::size_t pg = 0; pg < pageCount; ++pg) {
                    const std::string pk = PageKey(static_cast<int>(pg));
                    std::string formula;
                    Extended amount = 0;
                    // The extra for unforeseen costs is not in the cost rows: it is the page's
                    // total less its sum, and 0 when the multiplier is 1.
                    if (isUnforeseen) {
                        formula = "Итог_" + pk + "-Сумма_" + pk;
                        const Extended m = UnforeseenMultiplier(blocks[pg].percent, blocks[pg].unforeseenOn);
                        if (m != 1) amount = in.PageTotal[pg] - blocks[pg].sum.ToExtended();
                    } else {
                        // EXACT tells capitals from small letters, which a plain "=" in a
                        // spreadsheet does not; two categories differing in that alone stay apart
                        // as they do in the packed rows.
                        formula = "SUMPRODUCT(EXACT(Категория_" + pk + "," + Literal(key) + ")*Стоимость_" + pk + ")";
                        // The program's sum of the category on the page, for the value.
                        const std::uint32_t cell = key.empty() ? WorkbookRows::kEmpty : bookRows.Find(key);
                        // Find answers kEmpty for a text the book does not hold, and kEmpty is
                        // also the key of the costs without a category. The test keeps an unknown
                        // name from being given their sum.
                        const auto found = key.empty() || cell != WorkbookRows::kEmpty ? bookRows.byCategory.find(cell)
                                                                                        : bookRows.byCategory.end();
                        if (found != bookRows.byCategory.end())
                            amount = Currency::FromUnits(found->second[pg]).ToExtended();
                    }
                    s.Formula(r, kFirstPage + static_cast<int>(pg), formula, D(amount));
                    // One-time investments stay out of the cost per unit and get their own column.
                    // The rest is turned per unit with the same factors as the row at the top.
                    if (pg == 0) oneTime = amount;
                    else periodic += amount * (pg == 9 ? e.RevenuePerUnit * 0.01L : e.PerUnitFactor[pg]);
                }
                // The weighted sum starts at page 1, leaving out the one-time page, and uses
                // relative cells for the category against fixed ones for the factors.
                const std::string firstPage = CellName(r, kFirstPage + 1);
                const std::string lastPage = CellName(r, kFirstPage + static_cast<int>(pageCount) - 1);
                const std::string sum = "SUMPRODUCT(" + firstPage + ":" + lastPage + "," + AbsoluteCell(factors, kFirstPage + 1) + ":" +
                                        AbsoluteCell(factors, kFirstPage + static_cast<int>(pageCount) - 1) + ")";
                // The figures of the diagram's list, from the sums above.
                s.Figure(r, 1, "AND(" + sum + "<>0,Затраты_на_единицу<>0)", "ROUND(" + sum + "/Затраты_на_единицу*100,4)",
                         periodic != 0 && e.TotalCostPerUnit != 0,
                         e.TotalCostPerUnit != 0 ? Rounded(periodic / e.TotalCostPerUnit * 100) : 0);
                s.Figure(r, 2, "AND(Выручка_на_единицу<>0,Ед_год<>0)", "ROUND(" + sum + "*Ед_год,4)",
                         e.RevenuePerUnit != 0 && e.UnitsPerPeriod[1] != 0, Rounded(periodic * e.UnitsPerPeriod[1]));
                s.Figure(r, 3, "Выручка_на_единицу<>0", "ROUND(" + sum + ",4)", e.RevenuePerUnit != 0, Rounded(periodic));
                const double v = Rounded(oneTime);
                s.Formula(r, 4, "ROUND(" + CellName(r, kFirstPage) + ",4)", v);
                ++r;
            }
        }
        s.Finish(1, 1);
    }
    if (steps.Stopped()) {
        ::workbook_close(book);
        return false;
    }

    // Анализ: the analysis' figures, the sensitivity and the chart's points.
    {
        Sheet s(book, "Анализ", f);
        const EconomicAnalysis& a = p.Analysis;
        int r = 0;
        s.Bold(r++, 0, "Анализ");
        if (!a.Available) {
            s.Note(r, 0, AnalysisUnavailable(p));
            s.Finish(1);
        } else {
            // The fixed costs of a year as a piece of formula. It is put in brackets because it is
            // inserted after minus and division signs below.
            const std::string F = "(Постоянные_на_единицу*Ед_год)";
            // Writes a labelled figure with its formula, name and reason. An empty condition means
            // the figure exists in any case and gets a bare formula without a note.
            auto figure = [&](const char* label, const std::string& condition, const std::string& value,
                              const AnalysisFigure& fig, const char* name, const char* why) {
                s.Bold(r, 0, label);
                double cached = 0;
                bool exists = fig.Exists();
                if (exists) {
                    try {
                        cached = D(RoundMoney(fig.Value));
                    } catch (const ArithmeticError&) {
                        // A figure too large for money is shown by the program as none, so it is
                        // cached as missing.
                        exists = false;
                    }
                }
                if (condition.empty()) s.Formula(r, 1, value, cached);
                else s.Figure(r, 1, condition, value, exists, cached);
                if (name) s.Name(name, r, 1);
                if (!condition.empty() && why) s.Why(r, 2, condition, exists, why);
                ++r;
            };
            s.Bold(r, 0, "Партий в год");
            s.Formula(r, 1, "Ед_год/Партия", D(a.BatchesPerYear));
            s.Name("Партий_в_год", r++, 1);
            figure("Маржинальный доход на единицу", "", "ROUND(Маржа,4)", a.Margin, nullptr, nullptr);
            figure("Постоянные затраты за год", "", "ROUND(" + F + ",4)", a.FixedCosts, "Постоянные_за_год", nullptr);
            figure("Продукции за год, ед.", "", "ROUND(Ед_год,4)", a.Units, nullptr, nullptr);
            const std::string be = "AND(Маржа>0,Постоянные_на_единицу>0)";
            // The break-even batch without rounding. The margins of safety are rounded once at
            // their end, so the rounded figure of the previous sheet is not used for them.
            const std::string exactBe = "(Постоянные_на_единицу*Партия/Маржа)";
            const AnalysisFigure none = MissingFigure(AnalysisGap::NoBreakEven);
            const auto& safety = a.MarginOfSafety;
            figure("Запас финансовой прочности, %", be, "ROUND((Партия-" + exactBe + ")/Партия*100,4)",
                   safety ? safety->Percent : none, "Запас_прочности", "нет точки безубыточности");
            figure("Запас финансовой прочности, ед.", be, "ROUND(Партия-" + exactBe + ",4)", safety ? safety->Units : none,
                   nullptr, "нет точки безубыточности");
            figure("Запас финансовой прочности в выручке за год", be,
                   "ROUND(Выручка_на_единицу*Партий_в_год*(Партия-" + exactBe + "),4)",
                   safety ? safety->RevenuePerYear : none, nullptr, "нет точки безубыточности");
            // The margin of a year over the margin less the fixed costs: 50 per unit at 1000 units
            // and fixed costs of 30000 give 50000 / 20000 = 2.5. A difference of 0 leaves the cell
            // empty.
            figure("Операционный рычаг", "Маржа*Ед_год-" + F + "<>0",
                   "ROUND(Маржа*Ед_год/(Маржа*Ед_год-" + F + "),4)", a.OperatingLeverage, "Операционный_рычаг",
                   "нет: прибыль равна нулю");
            const std::string s9 = "(Итог_Оборот/100)", r10 = "(Итог_Прибыль/100)";
            // The price at which the profit is just 0. Fixed costs of 30 and unit costs of 40 make
            // 70; with 30 % of the revenue going to turnover costs that needs a revenue of 100,
            // and by-products worth 10 leave a price of 90.
            figure("Минимальная цена", "AND(Ед_год>0," + s9 + "<1)",
                   "ROUND((" + F + "/Ед_год+Итог_На_единицу)/(1-" + s9 + ")-Вспомогательная,4)", a.MinimumPrice,
                   "Минимальная_цена", "нет: нет выпуска или «Оборот» берёт 100 % выручки");
            if (p.TargetAsked && a.TargetProfit) {
                s.Bold(r, 0, "Целевая прибыль за год");
                s.Input(r, 1, D(*a.TargetProfit));
                s.Name("Целевая_прибыль", r++, 1);
                // The exact batch and price the target needs; when either is
                // the project's own as far as it is held (to 1/10000), the
                // project reaches the target and both are the project's own.
                const std::string batchFor = "AND(" + r10 + "<1,Маржа>0)",
                                  priceFor = "AND(Ед_год>0," + r10 + "<1," + s9 + "<1)";
                // The target is first raised by the share that the profit costs will take. For
                // 16000 at 20 % that is 20000; with fixed costs of 30000, a margin of 50 and 10
                // batches a year the batch is 50000 / 500 = 100.
                const std::string batch = "((Целевая_прибыль/(1-" + r10 + ")+" + F + ")/(Маржа*Партий_в_год))";
                const std::string price = "(((Целевая_прибыль/(1-" + r10 + ")+" + F + ")/Ед_год+Итог_На_единицу)/(1-" + s9 +
                                          ")-Вспомогательная)";
                const auto heldAs = [](const std::string& x, const std::string& held) {
                    // Half of the last held digit, 0.00005, plus a tiny part of the value itself
                    // for the error of double arithmetic in large figures.
                    return "ABS(" + x + "-" + held + ")<=0.00005+ABS(" + x + ")*1E-15";
                };
                // The program's own answer to the same question, for the cached value: it gave the
                // project's own price or batch as the one the target needs.
                const bool held = (a.TargetPrice.Exists() && a.TargetPrice.Value == in.Price.ToExtended()) ||
                                  (a.TargetBatch.Exists() && a.TargetBatch.Value == a.Batch);
                s.Bold(r, 0, "Цель достигается самим проектом (1 — да, 0 — нет)");
                s.Formula(r, 1,
                          "IF(OR(IF(" + priceFor + "," + heldAs(price, "Цена") + ",FALSE),IF(" + batchFor + "," +
                              heldAs(batch, "Партия") + ",FALSE)),1,0)",
                          held ? 1 : 0, f.whole);
                // The two figures below read this flag: when it is 1 they repeat the project's own
                // batch and price, so a target already reached does not come out a rounding step
                // away from them.
                const std::string reached = CellName(r++, 1) + "=1";
                figure("Партия для целевой прибыли", batchFor, "IF(" + reached + ",Партия,ROUND(" + batch + ",4))",
                       a.TargetBatch, "Партия_для_цели", "нет: нет маржинального дохода или «Прибыль» берёт 100 %");
                figure("Цена для целевой прибыли", priceFor, "IF(" + reached + ",Цена,ROUND(" + price + ",4))",
                       a.TargetPrice, "Цена_для_цели", "нет: нет выпуска или доля затрат 100 %");
            }
            ++r;
            // Sensitivity: each row the calculation again with one factor changed.
            s.Bold(r++, 0, "Чувствительность");
            const std::vector<std::string> head = {"Фактор", "Изменение, %", "Выручка на ед.", "Партия",
                                                   "Затраты «На единицу»", "Постоянные на ед.", "Разовые вложения",
                                                   "Маржинальный доход на ед.", "Прибыль до «Прибыль» на ед.",
                                                   "Чистая прибыль на ед.", "Годовая прибыль", "Чистая прибыль за год",
                                                   "Безубыточность", "Окупаемость, сутки", "лет", "месяцев", "дней"};
            s.Header(r++, head);
            for (const SensitivityRow& row : a.Sensitivity) {
                s.Bold(r, 0, FactorName(row.Factor));
                s.Number(r, 1, row.ChangePercent, f.whole);
                if (row.CalculationError) {
                    s.Note(r++, 2, "ошибка расчета");
                    continue;
                }
                // The analysis row holds just the final figures. The calculation is run again with
                // the same change to get cached values for the columns in between.
                const EconomicInputs changed = ChangedInputs(in, row.Factor, row.ChangePercent);
                const EconomicPicture q = Evaluate(changed);
                const std::string change = "(1+" + CellName(r, 1) + "/100)";
                auto cell = [&](int col) { return CellName(r, col); };
                const SensitivityFactor fa = row.Factor;
                // In each of the next columns the changed formula stands only in the rows of the
                // factor it belongs to; the other rows take the project's figure by name.
                s.Formula(r, 2, fa == SensitivityFactor::Price ? "Выручка_на_единицу+Цена*" + cell(1) + "/100" : "Выручка_на_единицу",
                          D(q.RevenuePerUnit));
                s.Formula(r, 3, fa == SensitivityFactor::Batch ? "ROUND(Партия*" + change + ",4)" : "Партия", D(changed.Batch));
                s.Formula(r, 4, fa == SensitivityFactor::UnitCosts ? "Итог_На_единицу*" + change : "Итог_На_единицу",
                          D(q.PageCostPerUnit[1]));
                s.Formula(r, 5,
                          fa == SensitivityFactor::FixedCosts ? "Постоянные_на_единицу*" + change
                          : fa == SensitivityFactor::Batch    ? "Постоянные_на_единицу*Партия/" + cell(3)
                                                              : "Постоянные_на_единицу",
                          D(q.Margin - q.ProfitAfterFixed));
                s.Formula(r, 6, fa == SensitivityFactor::Investments ? "Итог_Вклады*" + change : "Итог_Вклады",
                          D(changed.PageTotal[0]));
                s.Formula(r, 7, cell(2) + "-" + cell(4) + "-" + s9 + "*" + cell(2), D(q.Margin));
                s.Formula(r, 8, cell(7) + "-" + cell(5), D(q.ProfitAfterFixed));
                s.Formula(r, 9, cell(8) + "-IF(" + cell(8) + ">0," + r10 + "*" + cell(8) + ",0)", D(q.NetProfitPerUnit));
                // The units of a year grow with the batch: 1200 a year at a batch of 100 become
                // 1440 at 120.
                const std::string units = "(Ед_год*" + cell(3) + "/Партия)";
                s.Figure(r, 10, cell(9) + ">0", "ROUND(" + cell(9) + "*" + units + ",4)", row.HasAnnualProfit,
                         D(row.AnnualProfit));
                s.Formula(r, 11, "ROUND(" + cell(9) + "*" + units + ",4)", Rounded(row.NetPerYear));
                s.Figure(r, 12, "AND(" + cell(7) + ">0," + cell(5) + ">0)", "ROUND(" + cell(5) + "*" + cell(3) + "/" + cell(7) + ",4)",
                         row.HasBreakEven, D(row.BreakEven));
                const std::string pays = "AND(" + cell(9) + ">0," + cell(6) + ">=0)";
                const Payback b{pays, cell(6) + "/(" + cell(9) + "*Ед_в_сутки*" + cell(3) + "/Партия)", row.HasPayback,
                                D(q.PaybackCalendarDays), row.PaybackYears, row.PaybackMonths, D(row.PaybackDays)};
                // Days, years, months and the remaining days go into columns 13 to 16; the last
                // three read the days in column 13.
                for (int k = 0; k < 4; ++k) PaybackCell(s, k, r, 13 + k, cell(13), b);
                ++r;
            }
            ++r;
            // The break-even chart's points over a year.
            s.Bold(r++, 0, "График безубыточности (за год)");
            s.Bold(r, 0, "Конец графика, партия");
            // The chart reaches twice the larger of the batch and the break-even, which keeps both
            // in its first half: a batch of 100 and a break-even of 60 give 200.
            s.Formula(r, 1, "2*IF(" + be + ",MAX(Партия," + exactBe + "),Партия)", D(a.ChartEnd));
            s.Name("Конец_графика", r++, 1);
            const std::vector<std::string> chartHead = {"Точка", "Партия", "Выручка", "Затраты", "Постоянные", "Прибыль"};
            s.Header(r++, chartHead);
            for (std::size_t i = 0; i < a.Chart.size(); ++i) {
                const ChartPoint& pt = a.Chart[i];
                s.Number(r, 0, static_cast<double>(i), f.whole);
                // Point i lies at i twentieths of the end: with an end of 200, point 5 is a batch
                // of 50.
                const std::string q = "(Конец_графика*" + CellName(r, 0) + "/20)";
                const std::string units = "(Партий_в_год*" + q + ")";
                const std::string revenue = "Выручка_на_единицу*" + units;
                // Total costs are the fixed ones, the costs that grow with each unit (revenue less
                // margin) and the share taken from the profit, which MAX keeps at 0 below the
                // break-even.
                const std::string total = F + "+(Выручка_на_единицу-Маржа)*" + units + "+" + r10 + "*MAX(0,Маржа*" +
                                          units + "-" + F + ")";
                const auto money = Rounded;
                s.Formula(r, 1, "ROUND(" + q + ",4)", money(pt.Batch));
                s.Formula(r, 2, "ROUND(" + revenue + ",4)", money(pt.Revenue));
                s.Formula(r, 3, "ROUND(" + total + ",4)", money(pt.TotalCosts));
                s.Formula(r, 4, "ROUND(" + F + ",4)", money(pt.FixedCosts));
                s.Formula(r, 5, "ROUND(" + revenue + "-(" + total + "),4)", money(pt.Profit));
                ++r;
            }
            s.Finish(1);
        }
    }
    // Сценарии: the scenarios side by side, the critical values and the risk
    // simulation, for a project with scenarios or ranges.
    if (!steps.Stopped() && (!p.Scenarios.empty() || p.RiskApplied)) {
        Sheet s = add("Сценарии");
        int r = 0;
        // Writes a table of the report as it stands, its numbers read back from the texts. It
        // serves when RiskNumbers refuses a table whose rows it does not recognise.
        const auto block = [&](const char* title, const ReportTable& rows, bool header) {
            if (rows.empty()) return;
            s.Text(r++, 0, title, true);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                std::vector<std::string> row = rows[i];
                // The best figure of a row is marked in bold here, not by a sign.
                std::vector<int> best;
                for (std::size_t c = 1; c < row.size(); ++c) {
                    // A change with the printed minus sign is a number here too.
                    const std::string minus = "\xE2\x88\x92";
                    // The printed minus is another character than the hyphen, and ReadShownNumber
                    // would take such a change for a text.
                    if (row[c].rfind(minus, 0) == 0) row[c] = "-" + row[c].substr(minus.size());
                    const std::string mark = " *";
                    if (row[c].size() > mark.size() && row[c].compare(row[c].size() - mark.size(), mark.size(), mark) == 0) {
                        row[c].resize(row[c].size() - mark.size());
                        best.push_back(static_cast<int>(c));
                    }
                }
                s.Row(r, row, header && i == 0);
                // Overwrites the cells just written with bold ones. That is possible because the
                // row has not been left yet.
                for (int c : best) s.Value(r, c, row[static_cast<std::size_t>(c)], true);
                ++r;
            }
            ++r;
        };
        ScenarioFormulas(s, p, r);
        CriticalValueFigures(s, p, r);
        if (!RiskNumbers(s, p, r)) block("Риск", RiskRows(p), false);
        s.Finish(0, 1);
    }
    if (!steps.Stopped() && p.PlanSettingsApplied) PlanSheet(add("План"), p);
    if (!steps.Stopped() && p.FinancingApplied && p.PlanSettingsApplied && p.Financing.Available()) {
        Sheet s = add("Финансирование");
        FinancingSheet(s, p);
    }
    // A stopped book is still closed (its files and memory go with it).
    if (!steps.Stopped()) steps.Tell();
    // The close puts the sheets together and packs the file, so an error such as a full disk may
    // first show here. The stop is tested before the status, as a stopped book is reported as
    // cancelled and not as failed.
    const lxw_error status = ::workbook_close(book);
    if (steps.Stopped()) return false;
    if (status != LXW_NO_ERROR) {
        error = ::lxw_strerror(status);
        return false;
    }
    return true;
}

}  // namespace

namespace {

constexpr const char* kScratchPrefix = "kalmeto-xlsx-";

// "kalmeto-xlsx-PID-XXXXXX": the scratch folder of an export by process PID.
bool ScratchFolderOf(const std::string& name, pid_t& pid) {
    // For "kalmeto-xlsx-4711-aB3xYz" the rest after the prefix has its dash at 4 and six
    // characters after it, the number mkdtemp fills in. Up to nine digits fit a 32-bit number, so
    // the conversion cannot overflow.
    const std::string prefix = kScratchPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || dash > 9 || rest.size() - dash - 1 != 6) return false;
    for (std::size_t i = 0; i < dash; ++i)
        if (rest[i] < '0' || rest[i] > '9') return false;
    pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    // A pid of 0 is refused: kill would take it for the caller's own process group and find it
    // running.
    return pid > 0;
}

// Removes the scratch folders of the user's exports whose process no longer
// runs (killed before it removed its own); a folder of a running export, a
// link, another user's folder and any other name are left alone.
void RemoveLeftScratchFolders(const std::string& base) {
    std::error_code ec;
    // The folders are gathered first and removed after the walk, because what an iterator does
    // about entries deleted under it is not specified.
    std::vector<std::filesystem::path> left;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        pid_t pid = 0;
        if (!ScratchFolderOf(it->path().filename().string(), pid) || pid == ::getpid()) continue;
        struct stat st {};
        // lstat looks at the entry itself, so a link to a folder is not a folder here and is left
        // alone.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // Signal 0 sends nothing and just asks whether the process exists. ESRCH alone means it is
        // gone; a refusal for lack of rights means it runs under another user.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // that export may still be running
        left.push_back(it->path());
    }
    // What is inside is the library's files alone; links in it are removed, not followed.
    for (const auto& folder : left) std::filesystem::remove_all(folder, ec);
}

}  // namespace

// Collects the picture from the open windows, its cost rows going straight into the packed form
// instead of being kept as texts page by page.
ReportPicture CollectWorkbookReport(TMainWindow& form, TCategoryChooser& chooser, TDiagramWindow& diagram, TCostSummaryWindow& costs,
                                    TProductWindow& product, const std::string& file, int formatVersion,
                                    std::optional<Extended> targetProfit) {
    WorkbookRowsSink sink;
    StreamReport(form, chooser, diagram, costs, product, file, formatVersion, targetProfit, sink);
    // The picture is a member of the local sink, which a return does not move by itself; without
    // the move the whole picture would be copied.
    return std::move(sink.picture);
}

// The same from a project model and its computed figures, with no window needed.
ReportPicture CollectWorkbookReport(const ProjectModel& model, const ProjectFigures& figures, const ReportSource& source) {
    WorkbookRowsSink sink;
    StreamReport(model, figures, source, sink);
    return std::move(sink.picture);
}

// True means the target has been replaced. After a stop the result is false, cancelled is set and
// error is not written; after a failure error names the path and the reason. The progress function
// is asked for the last time before the target is touched, so up to that point a stop leaves the
// old file as it was.
bool WriteReportWorkbook(const ReportPicture& picture, const std::string& path, std::string& error,
                         const WorkbookProgress& progress, bool* cancelled) {
    if (cancelled) *cancelled = false;
    // Rows packed while collecting are shared, not copied; a picture without them has its pages
    // packed now.
    const std::shared_ptr<const WorkbookRows> rows = picture.BookRows ? picture.BookRows : RowsOf(picture.Pages);
    Steps steps(picture, *rows, progress);
    // The library writes a file by name: into a private folder first (the
    // user's alone, named after this process so that what a killed export
    // left is known as such), then the bytes go over the target as a
    // project save puts them, piece by piece.
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as none, or the scratch folder would be made at the root of the file
    // system.
    const std::string base = tmp && *tmp ? tmp : "/tmp";
    RemoveLeftScratchFolders(base);
    std::string pattern = base + "/" + kScratchPrefix + std::to_string(::getpid()) + "-XXXXXX";
    // mkdtemp writes the chosen letters over the six X in place, so from here on pattern is the
    // folder's real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = path + ": " + SystemErrorText(errno);
        return false;
    }
    const std::string scratch = pattern + "/book.xlsx";
    // Made here first, so that the library writes into a file of the user's alone.
    const int made0600 = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made0600 >= 0) ::close(made0600);
    std::string why;
    bool made = Write(picture, *rows, scratch, pattern, steps, why);
    // Read from an open descriptor: the scratch file and folder go at once.
    const int packed = made ? ::open(scratch.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    // The descriptor is all that is left of the book once the names are removed below, so a failed
    // open has to count as a failed book.
    if (made && packed < 0) {
        why = SystemErrorText(errno);
        made = false;
    }
    ::unlink(scratch.c_str());
    ::rmdir(pattern.c_str());
    // The last word before the target is replaced: stopped now, nothing changes.
    if (made) steps.Packed();
    if (steps.Stopped() || !made) {
        if (packed >= 0) ::close(packed);
        // Asked before the error text is used: a stop inside Write also comes back as not made,
        // but with an empty reason.
        if (steps.Stopped()) {
            if (cancelled) *cancelled = true;
            return false;
        }
        error = path + ": " + why;
        return false;
    }
    bool written = false;
    try {
        written = WriteFileAtomicallyAsMade(path, [packed](const PutPiece& put) {
            // The copy goes in pieces of one mebibyte, so a large book is not held in memory
            // whole.
            std::vector<char> piece(1 << 20);
            for (;;) {
                const ssize_t n = ::read(packed, piece.data(), piece.size());
                // A signal that interrupts the read is no failure; the same piece is asked for
                // again.
                if (n < 0 && errno == EINTR) continue;
                // Thrown rather than returned, since a plain return means the end of the file and
                // would let a shortened book replace the target.
                if (n < 0) throw std::runtime_error(SystemErrorText(errno));
                // Ends at the end of the file, or early when put refuses a piece.
                if (n == 0 || !put(std::string_view(piece.data(), static_cast<std::size_t>(n)))) return;
            }
        }, &error);
    } catch (const std::runtime_error& e) {
        error = path + ": " + e.what();
    }
    ::close(packed);
    return written;
}

}  // namespace kalmeto
