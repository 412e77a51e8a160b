#include "project/Workbook.h"

#include <xlsxwriter.h>

#include <dlfcn.h>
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
#include <type_traits>
#include <vector>

#include "base/ProgramPaths.h"
#include "base/StringConstant.h"

namespace kalmeto {

bool ReadShownNumber(const std::string& text, double& value, bool& percent, bool& fraction) {
    std::string digits;
    percent = false;
    fraction = false;
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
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
    if (digits[0] == '+') digits.erase(0, 1);
    double v = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(v)) return false;
    value = percent ? v / 100 : v;
    return true;
}

namespace {

// libxlsxwriter is opened when the first workbook is written, not with the
// program: it brings libcrypto and minizip along, and loading them made every
// start of the program wait, though few runs write a workbook. The functions
// the writer calls are named once, for the table and for their lookup.
#define KALMETO_XLSXWRITER_FUNCTIONS(X)                                                                   \
    X(workbook_new_opt) X(workbook_add_format) X(workbook_add_worksheet) X(workbook_close) X(format_set_bold) \
    X(format_set_num_format) X(worksheet_write_string) X(worksheet_write_number)                        \
    X(worksheet_write_formula_num) X(worksheet_freeze_panes) X(worksheet_set_column) X(lxw_strerror)

struct XlsxWriter {
#define KALMETO_XLSXWRITER_FIELD(name) decltype(&::name) name;
    KALMETO_XLSXWRITER_FUNCTIONS(KALMETO_XLSXWRITER_FIELD)
#undef KALMETO_XLSXWRITER_FIELD
};

// The library's functions, or null with the reason in why. Opened once and
// kept for the rest of the run.
const XlsxWriter* OpenXlsxWriter(std::string& why) {
    struct Opened {
        XlsxWriter functions{};
        std::string error;
        bool ok = false;
    };
    static const Opened opened = [] {
        Opened o;
        void* library = ::dlopen(KALMETO_XLSXWRITER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* e = ::dlerror();
            o.error = e ? e : KALMETO_XLSXWRITER_LIBRARY;
            return o;
        }
        bool all = true;
        auto find = [&](auto& function, const char* name) {
            void* symbol = ::dlsym(library, name);
            if (!symbol) {
                if (all) o.error = std::string(KALMETO_XLSXWRITER_LIBRARY) + ": " + name;
                all = false;
            }
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
        };
        XlsxWriter& f = o.functions;
#define KALMETO_XLSXWRITER_FIND(name) find(f.name, #name);
        KALMETO_XLSXWRITER_FUNCTIONS(KALMETO_XLSXWRITER_FIND)
#undef KALMETO_XLSXWRITER_FIND
        o.ok = all;
        return o;
    }();
    if (!opened.ok) {
        why = "не загружена библиотека таблиц Excel (" + opened.error + ")";
        return nullptr;
    }
    return &opened.functions;
}

// The library writes its numbers (the cells, the column widths, the page
// margins) with the C runtime's printf, which follows the locale of the
// thread: the window's start gives the process the user's, and under a
// Russian one a cell held "330,9195", which spreadsheets refuse or cut to
// 330. While the object lives the thread formats in the C locale; its own
// comes back after, and other threads never see the change.
class CNumbersOnThisThread {
public:
    CNumbersOnThisThread() : c_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (c_) previous_ = ::uselocale(c_);
    }
    ~CNumbersOnThisThread() {
        if (!c_) return;
        ::uselocale(previous_);
        ::freelocale(c_);
    }
    CNumbersOnThisThread(const CNumbersOnThisThread&) = delete;
    CNumbersOnThisThread& operator=(const CNumbersOnThisThread&) = delete;
    bool Taken() const { return c_ != static_cast<locale_t>(nullptr); }

private:
    locale_t c_;
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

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
    for (unsigned char c : s)
        if (c >= 0x20 || c == '\n' || c == '\t') out.push_back(static_cast<char>(c));
    return out;
}

class Sheet {
public:
    Sheet(const XlsxWriter& x, lxw_workbook* book, lxw_worksheet* sheet, lxw_format* bold, lxw_format* whole,
          lxw_format* decimal, lxw_format* percent, lxw_format* boldDecimal)
        : x_(x), book_(book), sheet_(sheet), bold_(bold), whole_(whole), decimal_(decimal), percent_(percent),
          boldDecimal_(boldDecimal) {}

    void Text(int row, int col, const std::string& text, bool bold = false) {
        if (text.empty()) return;
        const std::string t = CellText(text);
        x_.worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), t.c_str(),
                               bold ? bold_ : nullptr);
        Widen(col, Chars(t));
    }
    // A number where the text is one, else the text.
    void Value(int row, int col, const std::string& text, bool bold = false) {
        double v = 0;
        bool percent = false, fraction = false;
        if (!ReadShownNumber(text, v, percent, fraction)) {
            Text(row, col, text, bold);
            return;
        }
        lxw_format* format = percent ? percent_ : fraction ? (bold ? boldDecimal_ : decimal_) : whole_;
        x_.worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), v, format);
        Widen(col, Chars(text) + 2);
    }
    void Formula(int row, int col, const std::string& formula, const std::string& shown) {
        double v = 0;
        bool percent = false, fraction = false;
        if (!ReadShownNumber(shown, v, percent, fraction)) v = 0;
        x_.worksheet_write_formula_num(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), formula.c_str(),
                                    boldDecimal_, v);
        Widen(col, Chars(shown) + 2);
    }
    void Row(int row, const std::vector<std::string>& cells, bool header = false, int firstCol = 0) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const int col = firstCol + static_cast<int>(c);
            if (header || c == 0) Text(row, col, cells[c], true);
            else Value(row, col, cells[c]);
        }
    }
    // Frozen header rows (and columns), widths fitted to the contents.
    void Finish(int frozenRows, int frozenCols = 0) {
        x_.worksheet_freeze_panes(sheet_, static_cast<lxw_row_t>(frozenRows), static_cast<lxw_col_t>(frozenCols));
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            const double width = std::min<double>(60, std::max<double>(6, static_cast<double>(widths_[c]) * 1.1 + 2));
            x_.worksheet_set_column(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
        }
    }
    lxw_worksheet* Raw() { return sheet_; }

private:
    void Widen(int col, std::size_t chars) {
        if (widths_.size() <= static_cast<std::size_t>(col)) widths_.resize(static_cast<std::size_t>(col) + 1, 0);
        widths_[static_cast<std::size_t>(col)] = std::max(widths_[static_cast<std::size_t>(col)], chars);
    }
    const XlsxWriter& x_;
    lxw_workbook* book_;
    lxw_worksheet* sheet_;
    lxw_format *bold_, *whole_, *decimal_, *percent_, *boldDecimal_;
    std::vector<std::size_t> widths_;
};

std::string CellName(int row, int col) {
    std::string name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name + std::to_string(row + 1);
}

bool HasContent(const std::vector<std::string>& row, std::size_t from) {
    for (std::size_t i = from; i < row.size(); ++i)
        if (!row[i].empty()) return true;
    return false;
}

// The progress of one book: a step a row of the long tables, as many again
// for packing the book at its close. Once stopped, it stays stopped.
class Steps {
public:
    Steps(const ReportPicture& p, const WorkbookProgress& progress) : progress_(progress) {
        long long rows = static_cast<long long>(p.ProfitTable.size() + p.CostSummary.size() + p.CategorySums.size());
        for (const ReportPage& page : p.Pages) rows += static_cast<long long>(page.Rows.size());
        total_ = 2 * rows + 1;
    }
    bool Row() {
        if (stopped_) return false;
        ++done_;
        return done_ % 4096 != 0 || Tell();
    }
    bool Tell() {
        if (progress_ && !stopped_ && !progress_(done_, total_)) stopped_ = true;
        return !stopped_;
    }
    bool Packed() {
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

bool Grid(Sheet& sheet, const ReportTable& grid, Steps& steps) {
    for (std::size_t r = 0; r < grid.size(); ++r) {
        sheet.Row(static_cast<int>(r), grid[r], r == 0);
        if (!steps.Row()) return false;
    }
    sheet.Finish(1, 1);
    return true;
}

bool Write(const ReportPicture& p, const std::string& path, std::string scratchFolder, Steps& steps,
           std::string& error) {
    const XlsxWriter* library = OpenXlsxWriter(error);
    if (!library) return false;
    const XlsxWriter& x = *library;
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
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratchFolder.data();
    lxw_workbook* book = x.workbook_new_opt(path.c_str(), &options);
    if (!book) {
        error = "книга не создана";
        return false;
    }
    lxw_format* bold = x.workbook_add_format(book);
    x.format_set_bold(bold);
    lxw_format* whole = x.workbook_add_format(book);
    x.format_set_num_format(whole, "#,##0");
    lxw_format* decimal = x.workbook_add_format(book);
    x.format_set_num_format(decimal, "#,##0.00##");
    lxw_format* percent = x.workbook_add_format(book);
    x.format_set_num_format(percent, "0.00##%");
    lxw_format* boldDecimal = x.workbook_add_format(book);
    x.format_set_num_format(boldDecimal, "#,##0.00##");
    x.format_set_bold(boldDecimal);
    auto add = [&](const char* name) {
        return Sheet(x, book, x.workbook_add_worksheet(book, name), bold, whole, decimal, percent, boldDecimal);
    };

    // Итоги: the inputs and the results, a label and a value a line.
    {
        Sheet s = add("Итоги");
        int r = 0;
        s.Row(r++, {"Показатель", "Значение", ""}, true);
        s.Text(r, 0, "Проект", true);
        s.Text(r++, 1, p.ProjectName);
        s.Text(r, 0, "Продукция", true);
        s.Text(r++, 1, p.ProductName);
        for (const auto& row : p.Calendar)
            if (row.size() >= 2) s.Row(r++, {row[0], row[1]});
        s.Text(r, 0, "Партия", true);
        s.Value(r, 1, p.Batch);
        s.Text(r++, 2, p.BatchPeriod);
        s.Row(r++, {"Цена за единицу", p.Price});
        if (p.CalculationError) s.Row(r++, {"Ошибка расчёта", texts::InputError});
        ++r;
        s.Text(r, 0, "Точка безубыточности", true);
        s.Value(r, 1, p.BreakEvenValue);
        if (!p.BreakEvenValue.empty()) s.Text(r, 2, "ед. " + p.BreakEvenPeriod);
        ++r;
        s.Row(r++, {"Разовые вложения", p.Investments});
        s.Row(r++, {"Годовая прибыль", p.AnnualProfit});
        for (const auto& row : p.PaybackTable)
            if (row.size() >= 2) s.Row(r++, {"Окупаемость, " + row[0], row[1]});
        ++r;
        if (p.Analysis.Available) {
            for (const auto& row : AnalysisFigureRows(p)) s.Row(r++, row);
        } else {
            s.Row(r++, {"Анализ", AnalysisUnavailable(p)});
        }
        s.Finish(1);
    }

    // Затраты: every cost row of every page, each page closed by its totals.
    {
        Sheet s = add("Затраты");
        std::vector<std::string> header = {"Страница"};
        header.insert(header.end(), CostTableHeaders().begin(), CostTableHeaders().end());
        s.Row(0, header, true);
        int r = 1;
        for (const ReportPage& page : p.Pages) {
            const int first = r;
            for (const auto& row : page.Rows) {
                if (!steps.Row()) break;
                if (!HasContent(row, 1)) continue;
                s.Text(r, 0, page.Tab);
                for (std::size_t c = 0; c < row.size() && c < 6; ++c) {
                    const int col = static_cast<int>(c) + 1;
                    if (c >= 4) s.Text(r, col, row[c]);
                    else s.Value(r, col, row[c]);
                }
                ++r;
            }
            if (steps.Stopped()) break;
            if (r == first) continue;
            const int sum = r;
            s.Text(r, 0, page.Tab, true);
            s.Text(r, 1, "Сумма", true);
            s.Formula(r, 4, "=SUM(" + CellName(first, 4) + ":" + CellName(r - 1, 4) + ")",
                      page.Totals.size() > 0 ? page.Totals[0] : "");
            ++r;
            const int unforeseen = r;
            s.Text(r, 0, page.Tab, true);
            s.Text(r, 1, "Непредвиденные", true);
            if (page.UnforeseenEnabled) s.Value(r, 2, page.UnforeseenPercent + "%");
            s.Formula(r, 4,
                      page.UnforeseenEnabled ? "=ROUND(" + CellName(sum, 4) + "*" + CellName(r, 2) + ",4)" : "=0",
                      page.Totals.size() > 1 ? page.Totals[1] : "");
            ++r;
            s.Text(r, 0, page.Tab, true);
            s.Text(r, 1, "Всего", true);
            s.Formula(r, 4, "=" + CellName(sum, 4) + "+" + CellName(unforeseen, 4),
                      page.Totals.size() > 2 ? page.Totals[2] : "");
            r += 2;
        }
        s.Finish(1);
    }

    if (!steps.Stopped()) {
        Sheet s = add("Прибыль по периодам");
        Grid(s, p.ProfitTable, steps);
    }
    if (!steps.Stopped()) {
        Sheet s = add("Затраты по периодам");
        Grid(s, p.CostSummary, steps);
    }
    if (!steps.Stopped()) {
        Sheet s = add("Категории");
        s.Row(0, {"Категория", "Доля", "Затраты за год", "На ед. продукции", "Разовые вложения"}, true);
        int r = 1;
        for (const ReportCategory& c : p.CategorySums) {
            s.Row(r++, {c.Name, c.Share, c.PerYear, c.PerUnit, c.OneTime});
            if (!steps.Row()) break;
        }
        s.Finish(1);
    }
    // Сценарии: the scenarios side by side, the critical values and the risk
    // simulation, for a project with scenarios or ranges.
    if (!steps.Stopped() && (!p.Scenarios.empty() || p.RiskApplied)) {
        Sheet s = add("Сценарии");
        int r = 0;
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
                    if (row[c].rfind(minus, 0) == 0) row[c] = "-" + row[c].substr(minus.size());
                    const std::string mark = " *";
                    if (row[c].size() > mark.size() && row[c].compare(row[c].size() - mark.size(), mark.size(), mark) == 0) {
                        row[c].resize(row[c].size() - mark.size());
                        best.push_back(static_cast<int>(c));
                    }
                }
                s.Row(r, row, header && i == 0);
                for (int c : best) s.Value(r, c, row[static_cast<std::size_t>(c)], true);
                ++r;
            }
            ++r;
        };
        block("Сценарии", ScenarioTableRows(p), true);
        block("Критические значения: изменение фактора, %", CriticalValueRows(p), true);
        block("Риск", RiskRows(p), false);
        s.Finish(0, 1);
    }
    // A stopped book is still closed (its files and memory go with it).
    if (!steps.Stopped()) steps.Tell();
    const lxw_error status = x.workbook_close(book);
    if (steps.Stopped()) return false;
    if (status != LXW_NO_ERROR) {
        error = x.lxw_strerror(status);
        return false;
    }
    return true;
}

}  // namespace

namespace {

constexpr const char* kScratchPrefix = "kalmeto-xlsx-";

// "kalmeto-xlsx-PID-XXXXXX": the scratch folder of an export by process PID.
bool ScratchFolderOf(const std::string& name, pid_t& pid) {
    const std::string prefix = kScratchPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || dash > 9 || rest.size() - dash - 1 != 6) return false;
    for (std::size_t i = 0; i < dash; ++i)
        if (rest[i] < '0' || rest[i] > '9') return false;
    pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    return pid > 0;
}

// Removes the scratch folders of the user's exports whose process no longer
// runs (killed before it removed its own); a folder of a running export, a
// link, another user's folder and any other name are left alone.
void RemoveLeftScratchFolders(const std::string& base) {
    std::error_code ec;
    std::vector<std::filesystem::path> left;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        pid_t pid = 0;
        if (!ScratchFolderOf(it->path().filename().string(), pid) || pid == ::getpid()) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // that export may still be running
        left.push_back(it->path());
    }
    // What is inside is the library's files alone; links in it are removed, not followed.
    for (const auto& folder : left) std::filesystem::remove_all(folder, ec);
}

}  // namespace

bool WriteReportWorkbook(const ReportPicture& picture, const std::string& path, std::string& error,
                         const WorkbookProgress& progress, bool* cancelled) {
    if (cancelled) *cancelled = false;
    Steps steps(picture, progress);
    // The library writes a file by name: into a private folder first (the
    // user's alone, named after this process so that what a killed export
    // left is known as such), then the bytes go over the target as a
    // project save puts them.
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp ? tmp : "/tmp";
    RemoveLeftScratchFolders(base);
    std::string pattern = base + "/" + kScratchPrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = path + ": " + SystemErrorText(errno);
        return false;
    }
    const std::string scratch = pattern + "/book.xlsx";
    // Made here first, so that the library writes into a file of the user's alone.
    const int made0600 = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made0600 >= 0) ::close(made0600);
    std::string content, why;
    const bool made = Write(picture, scratch, pattern, steps, why) && ReadWholeFile(scratch, content, &why);
    ::unlink(scratch.c_str());
    ::rmdir(pattern.c_str());
    // The last word before the target is replaced: stopped now, nothing changes.
    if (made) steps.Packed();
    if (steps.Stopped()) {
        if (cancelled) *cancelled = true;
        return false;
    }
    if (!made) {
        error = path + ": " + why;
        return false;
    }
    return WriteFileAtomically(path, content, &error);
}

}  // namespace kalmeto
