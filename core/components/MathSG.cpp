/*
 * Keeps a grid of texts stored row after row, together with its sizes, current cell, selection and
 * in-place editor, and turns the data cells into a binary block and back. A change is reported
 * through NotifyGrid, which discards outdated figure widths, and TellGrid, which tells GridChanged
 * or, inside an update, remembers the kind of change until the outermost EndUpdate. TVStringGrid
 * holds typed text back until the editor closes; TMathSG stores cells by a kind per column. A
 * block is walked in full before the grid is changed. Code that writes cells through CellRef has
 * to notify by itself.
 */
#include "components/MathSG.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/CellBlock.h"
#include "base/Cp1251.h"
#include "base/IniFile.h"
#include "base/Parallel.h"
#include "base/VMathStream.h"

namespace kalmeto {

namespace {

// Cells returns a reference, so a position outside the grid needs an empty string that outlives
// the call.
const std::string kEmpty;

// Writes the lowest byte first on every host: the value 258 becomes 2, 1 and six zeros. The block
// format depends on this order, so both branches must give the same bytes.
void PutLittle64(std::uint8_t* out, std::uint64_t value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(out, &value, 8);
#else
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
#endif
}

// FormatMoney straight into the cell's own string (no temporary). Kept out
// of line: inlined into the block reading, the compiler takes it for a cold
// path and divides by 10 the slow way.
__attribute__((noinline)) void AssignMoney(std::string& cell, Currency value) {
    const std::string& separator = DecimalSeparator();
    // The fast path below writes exactly one separator character; a separator of another length is
    // left to FormatMoney.
    if (separator.size() != 1) {
        cell = FormatMoney(value);
        return;
    }
    // The magnitude is taken in unsigned arithmetic because the lowest 64-bit value has no
    // positive counterpart and negating it as signed would overflow.
    const std::int64_t units = value.Units();
    const std::uint64_t magnitude =
        units < 0 ? 0ULL - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    char text[32];
    char* p = text;
    if (units < 0) *p++ = '-';
    // The whole part has at most 15 digits, since the largest magnitude divided by 10000 is
    // 922337203685477. With the sign, the separator and four decimals it stays well inside the 32
    // characters.
    p = std::to_chars(p, text + 21, magnitude / 10000).ptr;
    const auto fraction = static_cast<unsigned>(magnitude % 10000);
    // Units are ten-thousandths: 12500 gives the whole part 1 and the fraction 2500, whose digits
    // lose their trailing zeros, so the cell reads 1, the separator, 25. A zero fraction writes no
    // separator at all, and a nonzero one guarantees that the trimming loop stops at a digit.
    if (fraction != 0) {
        *p++ = separator[0];
        const char digits[4] = {static_cast<char>('0' + fraction / 1000), static_cast<char>('0' + fraction / 100 % 10),
                                static_cast<char>('0' + fraction / 10 % 10), static_cast<char>('0' + fraction % 10)};
        std::size_t count = 4;
        while (digits[count - 1] == '0') --count;
        std::memcpy(p, digits, count);
        p += count;
    }
    cell.assign(text, static_cast<std::size_t>(p - text));
}

// A grid of so many rows or more is filled and looked through in parts of
// rows side by side.
constexpr std::size_t kRowsPerPart = 8192;

// Holds the grid's notifications back until the outermost scope ends.
class UpdateScope {
public:
    // Scopes may be nested, as BeginUpdate only counts. Ending the update in the destructor keeps
    // the count balanced on an early return or an exception.
    explicit UpdateScope(TStringGrid& grid) : grid_(grid) { grid_.BeginUpdate(); }
    ~UpdateScope() { grid_.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;
private:
    TStringGrid& grid_;
};

}  // namespace

// ===========================================================================
// TStringGrid

TStringGrid::TStringGrid(std::string name) : TControl(std::move(name)) {
    // The cell store, the widths and the heights must match the two counts from the start, because
    // the other methods index them after checking only the counts.
    cells_.resize(static_cast<std::size_t>(colCount_) * static_cast<std::size_t>(rowCount_));
    colWidths_.assign(static_cast<std::size_t>(colCount_), defaultColWidth_);
    rowHeights_.assign(static_cast<std::size_t>(rowCount_), defaultRowHeight_);
}

TStringGrid::~TStringGrid() = default;

// A position outside the grid reads as an empty text instead of failing. The reference points into
// the cell store, so it must not be kept over a change of the row or column count.
const std::string& TStringGrid::Cells(int col, int row) const {
    if (!InGrid(col, row)) return kEmpty;
    // Rows lie one after another: with 5 columns, column 2 of row 3 is at index 3 * 5 + 2 = 17.
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(colCount_) +
                  static_cast<std::size_t>(col)];
}

// Does nothing outside the grid or for an equal text, so no notification follows a write that
// changes nothing. When the column's widest figure is already known it is updated from this one
// cell; otherwise NotifyGrid leaves it to be measured later.
void TStringGrid::SetCells(int col, int row, std::string text) {
    if (!InGrid(col, row)) return;
    std::string& cell = CellRef(col, row);
    if (cell == text) return;
    if (!TextWidth || figureWidths_.size() != static_cast<std::size_t>(colCount_) ||
        figureWidths_[static_cast<std::size_t>(col)] < 0) {
        cell = std::move(text);
        NotifyGrid(TGridChange::CellText, col, row);
        return;
    }
    // The column's widest figure follows the one cell: it grows with a wider
    // text, and only when the widest itself gets narrower is the column
    // looked through again.
    int& figure = figureWidths_[static_cast<std::size_t>(col)];
    // The old width has to be measured before the new text is moved in. With a widest figure of
    // 40, a cell going from 40 to 30 sets it to -1, to be measured again, while a cell going from
    // 20 to 30 leaves it at 40.
    const int before = CellFigureWidth(col, row);
    cell = std::move(text);
    const int after = CellFigureWidth(col, row);
    if (after >= figure)
        figure = after;
    else if (before > 0 && before >= figure)
        figure = -1;
    // TellGrid is called directly because NotifyGrid would mark the column as unmeasured and throw
    // away the width just worked out.
    TellGrid(TGridChange::CellText, col, row);
}

// Gives 0 for an empty cell and for words, which therefore never widen a column. The text is
// measured as it is shown, with digit groups when they are on. TextWidth must be set; SetCells
// checks that first.
int TStringGrid::CellFigureWidth(int col, int row) const {
    const std::string& text = Cells(col, row);
    if (text.empty() || !IsFigureText(text)) return 0;
    return TextWidth(ShowDigitGroups() ? ShownText(col, row) : text);
}

void* TStringGrid::Objects(int col, int row) const {
    const auto it = objects_.find({col, row});
    return it == objects_.end() ? nullptr : it->second;
}

// A null object removes the entry, so the map holds only cells that do have an object and
// HasObjects can serve as a quick test for the loading code.
void TStringGrid::SetObjects(int col, int row, void* object) {
    if (!InGrid(col, row)) return;
    if (object)
        objects_[{col, row}] = object;
    else
        objects_.erase({col, row});
}

void TStringGrid::ClearObject(int col, int row) {
    if (!objects_.empty()) objects_.erase({col, row});
}

void TStringGrid::EraseObjectsOutside() {
    // Erasing gives the iterator of the next entry, so the loop steps forward by itself only when
    // it keeps an entry.
    for (auto it = objects_.begin(); it != objects_.end();) {
        if (!InGrid(it->first.first, it->first.second))
            it = objects_.erase(it);
        else
            ++it;
    }
}

// Keeps at least one column, and at least one that is not fixed. The limits of the fixed columns
// are settled before ClampCurrent, which clamps between the fixed count and the last column and
// needs that range to be valid.
void TStringGrid::SetColCount(int count) {
    count = std::max(count, 1);
    if (count == colCount_) return;
    const std::size_t newCols = static_cast<std::size_t>(count);
    // Adding or removing columns moves the start of every row after the first, so the store is
    // reshaped with both the old and the new column count, before colCount_ changes.
    cells_.Reshape(static_cast<std::size_t>(rowCount_), static_cast<std::size_t>(colCount_), newCols);
    colCount_ = count;
    colWidths_.resize(newCols, defaultColWidth_);
    if (fixedCols_ > colCount_ - 1) fixedCols_ = colCount_ - 1;
    EraseObjectsOutside();
    ClampCurrent();
    NotifyGrid(TGridChange::Layout);
}

void TStringGrid::SetRowCount(int count) {
    count = std::max(count, 1);
    if (count == rowCount_) return;
    // Rows are appended or cut at the end of the row-ordered store, so a plain resize leaves the
    // remaining cells in place. When shrinking, the spare memory is asked to be given back.
    cells_.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(colCount_));
    if (count < rowCount_) cells_.shrink_to_fit();
    rowCount_ = count;
    ++rowRevision_;
    rowHeights_.resize(static_cast<std::size_t>(count), defaultRowHeight_);
    if (fixedRows_ > rowCount_ - 1) fixedRows_ = rowCount_ - 1;
    EraseObjectsOutside();
    ClampCurrent();
    NotifyGrid(TGridChange::Layout);
}

void TStringGrid::SetFixedCols(int count) {
    // The count stops one short of the number of columns, so a column for data remains. A real
    // change also sends scrolling and the current cell back to the first data cell through
    // ResetTopLeft.
    count = std::clamp(count, 0, colCount_ - 1);
    if (count == fixedCols_) return;
    fixedCols_ = count;
    ResetTopLeft();
    NotifyGrid(TGridChange::Layout);
}

void TStringGrid::SetFixedRows(int count) {
    count = std::clamp(count, 0, rowCount_ - 1);
    if (count == fixedRows_) return;
    fixedRows_ = count;
    ResetTopLeft();
    NotifyGrid(TGridChange::Layout);
}

int TStringGrid::ColWidths(int col) const {
    if (col < 0 || col >= colCount_) return defaultColWidth_;
    return colWidths_[static_cast<std::size_t>(col)];
}

void TStringGrid::SetColWidths(int col, int width) {
    if (col < 0 || col >= colCount_) return;
    width = std::max(width, 0);
    int& w = colWidths_[static_cast<std::size_t>(col)];
    if (w == width) return;
    w = width;
    NotifyGrid(TGridChange::Layout);
}

int TStringGrid::RowHeights(int row) const {
    if (row < 0 || row >= rowCount_) return defaultRowHeight_;
    return rowHeights_[static_cast<std::size_t>(row)];
}

void TStringGrid::SetRowHeights(int row, int height) {
    if (row < 0 || row >= rowCount_) return;
    height = std::max(height, 0);
    int& h = rowHeights_[static_cast<std::size_t>(row)];
    if (h == height) return;
    h = height;
    ++rowRevision_;
    NotifyGrid(TGridChange::Layout);
}

// Overwrites the width of every column, including those set one by one. It has no early return for
// an equal default, so calling it again with the same value also evens out individual widths.
// FitCells relies on this by setting the last column afterwards.
void TStringGrid::SetDefaultColWidth(int width) {
    width = std::max(width, 0);
    defaultColWidth_ = width;
    std::fill(colWidths_.begin(), colWidths_.end(), width);
    NotifyGrid(TGridChange::Layout);
}

void TStringGrid::SetDefaultRowHeight(int height) {
    height = std::max(height, 0);
    defaultRowHeight_ = height;
    std::fill(rowHeights_.begin(), rowHeights_.end(), height);
    ++rowRevision_;
    NotifyGrid(TGridChange::Layout);
}

void TStringGrid::SetGridLineWidth(int width) {
    width = std::max(width, 0);
    if (width == gridLineWidth_) return;
    gridLineWidth_ = width;
    NotifyGrid(TGridChange::Layout);
}

void TStringGrid::SetOptions(TGridOptions options) {
    if (options == options_) return;
    options_ = options;
    NotifyGrid(TGridChange::Layout);
}

void TStringGrid::SetScrollBars(TScrollStyle style) {
    if (style == scrollBars_) return;
    scrollBars_ = style;
    NotifyGrid(TGridChange::Layout);
}

void TStringGrid::SetParentColor(bool on) {
    if (on == parentColor_) return;
    parentColor_ = on;
    NotifyGrid(TGridChange::Layout);
}

// The current cell moves without asking SelectCell, so no handler can refuse it, and an open edit
// is closed without handing over its text.
void TStringGrid::ResetTopLeft() {
    // As the platform grid does when its fixed counts change: scrolling and the
    // current cell start again at the first data cell.
    if (editorOpen_) DropEditor();
    leftCol_ = fixedCols_;
    topRow_ = fixedRows_;
    ApplyCurrent(fixedCols_, fixedRows_);
}

// Pulls the current cell and the scroll position back into the data area after the grid has
// changed shape. It expects the fixed counts to be below the full counts already. An open editor
// is dropped only when its own cell no longer exists.
void TStringGrid::ClampCurrent() {
    const int col = std::clamp(col_, fixedCols_, colCount_ - 1);
    const int row = std::clamp(row_, fixedRows_, rowCount_ - 1);
    leftCol_ = std::clamp(leftCol_, fixedCols_, colCount_ - 1);
    topRow_ = std::clamp(topRow_, fixedRows_, rowCount_ - 1);
    if (editorOpen_ && !InGrid(editorCol_, editorRow_)) DropEditor();
    if (col != col_ || row != row_) {
        col_ = col;
        row_ = row;
        NotifyGrid(TGridChange::Current);
    }
}

// Moves the current cell without asking whether it may; FocusCell and UserSelectCell put the
// question first through SelectCell.
void TStringGrid::ApplyCurrent(int col, int row) {
    if (col == col_ && row == row_) return;
    col_ = col;
    row_ = row;
    NotifyGrid(TGridChange::Current);
}

void TStringGrid::FocusCell(int col, int row) {
    if (!InGrid(col, row) || col < fixedCols_ || row < fixedRows_) return;
    if (col == col_ && row == row_) return;
    if (SelectCell(col, row)) ApplyCurrent(col, row);
}

// The result tells whether the selection was allowed, which is also true for the cell that is
// already current. SelectCell is virtual, and in TVStringGrid it commits an open edit before the
// handler is asked.
bool TStringGrid::UserSelectCell(int col, int row) {
    if (!InGrid(col, row) || col < fixedCols_ || row < fixedRows_) return false;
    if (col == col_ && row == row_) return true;
    if (!SelectCell(col, row)) return false;
    // The selection handler may itself have moved the cell or changed the grid.
    if (InGrid(col, row) && col >= fixedCols_ && row >= fixedRows_) ApplyCurrent(col, row);
    return true;
}

// Clamps to the data area and sends no notification, so the caller has to know that the position
// moved.
void TStringGrid::SetTopLeft(int leftCol, int topRow) {
    leftCol_ = std::clamp(leftCol, fixedCols_, colCount_ - 1);
    topRow_ = std::clamp(topRow, fixedRows_, rowCount_ - 1);
}

bool TStringGrid::CanEditCell(int col, int row) const {
    return HasOption(goEditing) && Enabled() && InGrid(col, row) && col >= fixedCols_ &&
           row >= fixedRows_;
}

// Opening copies the cell's text into the editor and does nothing when the cell may not be edited.
// Closing hands the editor's text to SetEditText one last time; DropEditor is the way to close
// without that.
void TStringGrid::SetEditorMode(bool open) {
    if (open == editorOpen_) return;
    if (open) {
        if (!CanEditCell(col_, row_)) return;
        editorOpen_ = true;
        editorCol_ = col_;
        editorRow_ = row_;
        editorText_ = Cells(col_, row_);
        NotifyGrid(TGridChange::Editor);
        return;
    }
    // Marked closed before the last hand-over, so that the edit commits at once.
    editorOpen_ = false;
    NotifyGrid(TGridChange::Editor);
    // Cell and text are copied first, because the notification above or a handler reached through
    // SetEditText may open the editor elsewhere and overwrite these members.
    const int col = editorCol_, row = editorRow_;
    const std::string text = editorText_;
    SetEditText(col, row, text);
}

void TStringGrid::DropEditor() {
    if (!editorOpen_) return;
    editorOpen_ = false;
    NotifyGrid(TGridChange::Editor);
}

// Passes each change of the typed text on. TStringGrid::SetEditText stores it in the cell at once,
// while the TVStringGrid version only remembers it, since the editor is still open.
void TStringGrid::EditorTextChanged(const std::string& text) {
    if (!editorOpen_ || text == editorText_) return;
    editorText_ = text;
    SetEditText(editorCol_, editorRow_, text);
}

// Puts the cell's present text back into the editor and closes in the normal way. In TVStringGrid
// the cell still has its old text, so the closing hand-over replaces the pending edit and finds
// nothing to commit.
void TStringGrid::CancelEditor() {
    if (!editorOpen_) return;
    editorText_ = Cells(editorCol_, editorRow_);
    SetEditorMode(false);
}

void TStringGrid::KeyDown(int& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(key, shift);
}

// The handler runs first and may change the key; what it leaves there decides whether Enter is
// handled below.
void TStringGrid::KeyPress(char32_t& key) {
    if (OnKeyPress) OnKeyPress(key);
    if (key == U'\r' && !HasOption(goAlwaysShowEditor)) {
        // As in a spreadsheet: Enter ends the edit and goes down one row, past
        // the last one into a new row; on a cell not being edited it opens
        // the editor. An empty last row gets none below it.
        const bool editing = editorOpen_;
        SetEditorMode(!editing);
        // Zero tells the caller that the key has been used up. It is set for both uses of Enter,
        // opening the editor and ending the edit.
        key = 0;
        if (!editing) return;
        if (row_ + 1 < rowCount_) {
            UserSelectCell(col_, row_ + 1);
        } else if (OnAppendRow) {
            // Only data columns count here, so a row that holds nothing but its number in a fixed
            // column is still taken as empty and no row is appended.
            bool holdsText = false;
            for (int c = fixedCols_; c < colCount_ && !holdsText; ++c) holdsText = !Cells(c, row_).empty();
            if (holdsText) OnAppendRow();
        }
    }
}

void TStringGrid::DblClick() {
    Fire(OnDblClick);
    if (!editorOpen_ && CanEditCell(col_, row_)) SetEditorMode(true);
}

void TStringGrid::Click() { Fire(OnClick); }

void TStringGrid::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(shift, x, y);
}

void TStringGrid::Resize(int width, int height, int clientWidth, int clientHeight) {
    if (width == Width && height == Height && clientWidth == ClientWidth &&
        clientHeight == ClientHeight)
        return;
    Width = width;
    Height = height;
    ClientWidth = clientWidth;
    ClientHeight = clientHeight;
    Fire(OnResize);
}

// Splits tab-separated text into lines of cells, the counterpart of SelectionText. The lines may
// differ in length. Quotes let a cell contain tabs and line breaks: a, tab, then "b<newline>c" in
// quotes gives one line with two cells, the second one holding the line break.
std::vector<std::vector<std::string>> ParseTabText(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> line;
    std::string cell;
    bool lineOpen = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto endCell = [&] {
        line.push_back(std::move(cell));
        cell.clear();
    };
    while (i < n) {
        lineOpen = true;
        // A quote opens a quoted cell only at the very start of the cell; after other characters
        // it is ordinary text.
        if (cell.empty() && text[i] == '"') {
            // A quoted cell: up to the quote that is not doubled.
            std::size_t j = i + 1;
            std::string quoted;
            bool closed = false;
            while (j < n) {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        quoted += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                quoted += text[j++];
            }
            // The closing quote must be followed by a separator or the end. For "5" mm it is not,
            // so i stays where it was and the cell is read again character by character, quotes
            // included.
            if (closed && (j == n || text[j] == '\t' || text[j] == '\n' || text[j] == '\r')) {
                cell = std::move(quoted);
                i = j;
                continue;
            }
            // Not a quoted cell after all: the quote is a character of it.
        }
        const char c = text[i++];
        if (c == '\t') {
            endCell();
        } else if (c == '\n' || c == '\r') {
            // A carriage return with a line feed after it ends one line, not two; either of them
            // alone ends a line as well.
            if (c == '\r' && i < n && text[i] == '\n') ++i;
            endCell();
            lines.push_back(std::move(line));
            line.clear();
            lineOpen = false;
        } else {
            cell += c;
        }
    }
    // Keeps a last line that has no line break. Text ending in a break leaves lineOpen false, so
    // no extra empty line is added.
    if (lineOpen) {
        endCell();
        lines.push_back(std::move(line));
    }
    return lines;
}

namespace {

// Quotes only a text that ParseTabText would otherwise split or misread, and doubles the quotes
// inside: a"b becomes "a""b".
std::string TabCell(const std::string& text) {
    if (text.find_first_of("\t\n\r\"") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// A form's OnDeleteCells replaces the deletion completely. Otherwise each filled cell is emptied
// through SetEditText, so OnSetEditText hears of it as it does of typing. While the editor is open
// nothing is deleted from the grid.
void TStringGrid::DeleteSelection() {
    if (editorOpen_) return;
    if (OnDeleteCells) {
        OnDeleteCells();
        return;
    }
    const TGridRect s = Selection();
    for (int r = s.Top; r <= s.Bottom; ++r)
        for (int c = s.Left; c <= s.Right; ++c)
            if (CanEditCell(c, r) && !Cells(c, r).empty()) SetEditText(c, r, std::string());
}

std::string TStringGrid::SelectionText() const {
    const TGridRect s = Selection();
    std::string out;
    for (int r = s.Top; r <= s.Bottom; ++r) {
        for (int c = s.Left; c <= s.Right; ++c) {
            if (c > s.Left) out += '\t';
            out += TabCell(Cells(c, r));
        }
        out += '\n';
    }
    return out;
}

std::string TStringGrid::SelectionHtml() const {
    const TGridRect s = Selection();
    std::string out = "<html><head><meta charset=\"utf-8\"></head><body><table>";
    for (int r = s.Top; r <= s.Bottom; ++r) {
        out += "<tr>";
        for (int c = s.Left; c <= s.Right; ++c) out += "<td>" + HtmlEscaped(Cells(c, r)) + "</td>";
        out += "</tr>";
    }
    return out + "</table></body></html>";
}

void TStringGrid::Paste(const std::string& text) {
    if (editorOpen_) return;
    if (OnPaste) {
        OnPaste(text);
        return;
    }
    const auto lines = ParseTabText(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = 0; j < lines[i].size(); ++j) {
            // The first pasted cell lands on the current cell. Cells that would fall past the last
            // row or column fail CanEditCell and are dropped: the grid does not grow here.
            const int c = col_ + static_cast<int>(j), r = row_ + static_cast<int>(i);
            if (CanEditCell(c, r)) SetEditText(c, r, lines[i][j]);
        }
}

int TStringGrid::ShownColWidth(int col) const { return std::max(ColWidths(col), FigureWidth(col)); }

// Gives the width of the widest figure in the column, measured on first use and kept in
// figureWidths_, where -1 means not measured. Without TextWidth, or outside the grid, it is 0, so
// ShownColWidth falls back to the set width.
int TStringGrid::FigureWidth(int col) const {
    if (!TextWidth || col < 0 || col >= colCount_) return 0;
    if (figureWidths_.size() != static_cast<std::size_t>(colCount_))
        figureWidths_.assign(static_cast<std::size_t>(colCount_), -1);
    int& figure = figureWidths_[static_cast<std::size_t>(col)];
    if (figure >= 0) return figure;
    figure = 0;
    const std::size_t rows = static_cast<std::size_t>(rowCount_);
    std::vector<std::string_view> texts;
    // The grouped texts, kept beside (room for all: never moved).
    std::vector<std::string> grouped;
    if (ShowDigitGroups()) {
        // The figures as they are shown, some in digit groups: one pass in order.
        grouped.reserve(rows);
        for (int r = 0; r < rowCount_; ++r) {
            const std::string& text = cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(colCount_) +
                                             static_cast<std::size_t>(col)];
            if (text.empty() || !IsFigureText(text)) continue;
            std::string shown = ShownText(col, r);
            // Grouping only adds characters, so an equal size means that nothing was grouped and
            // the cell's own text can be viewed. A grouped text is stored first and viewed
            // afterwards, as the view needs a string that stays in place.
            if (shown.size() == text.size()) {
                texts.push_back(text);
            } else {
                grouped.push_back(std::move(shown));
                texts.push_back(grouped.back());
            }
        }
    } else {
        // The figures of the column in the order of its rows; a long column
        // is looked through in parts side by side.
        const std::size_t each = PartSize(rows, kRowsPerPart);
        std::array<std::vector<std::string_view>, kMaxParts> parts;
        // The parts' room is made here: memory taken on the parts' threads
        // would stay with them.
        if (each < rows)
            for (std::size_t part = 0; part * each < rows; ++part) parts[part].reserve(std::min(each, rows - part * each));
        // Each part writes to its own list, chosen by begin / each, so the threads share nothing
        // they change. Joining the lists in part order afterwards gives the order of the rows
        // again.
        ForEachPart(rows, kRowsPerPart, 1, [&](std::size_t begin, std::size_t end) {
            std::vector<std::string_view>& found = parts[begin / each];
            for (std::size_t r = begin; r < end; ++r) {
                const std::string& text = cells_[r * static_cast<std::size_t>(colCount_) + static_cast<std::size_t>(col)];
                if (!text.empty() && IsFigureText(text)) found.push_back(text);
            }
        });
        std::size_t count = 0;
        for (const auto& found : parts) count += found.size();
        texts.reserve(count);
        for (const auto& found : parts) texts.insert(texts.end(), found.begin(), found.end());
    }
    // WidestTextWidth, when set, measures the whole list in one call. It is not called for an
    // empty list, which leaves the width at 0.
    if (WidestTextWidth) {
        if (!texts.empty()) figure = WidestTextWidth(texts);
    } else {
        // A long page repeats its figures: each distinct text is measured once.
        std::unordered_set<std::string_view> seen;
        for (std::string_view text : texts)
            if (seen.insert(text).second) figure = std::max(figure, TextWidth(std::string(text)));
    }
    return figure;
}

void TStringGrid::RemeasureFigures() {
    if (figureWidths_.empty()) return;  // nothing measured yet
    figureWidths_.clear();
    NotifyGrid(TGridChange::Layout);
}

// A stored selection counts only while the current cell lies inside it. Once that cell moves out,
// the answer is the current cell alone, so the places that move it need not reset selection_. The
// result is cut to the data area, because the grid may have shrunk since the selection was made.
TGridRect TStringGrid::Selection() const {
    const TGridRect& s = selection_;
    const bool holdsCurrent = s.Left <= col_ && col_ <= s.Right && s.Top <= row_ && row_ <= s.Bottom;
    if (!holdsCurrent) return TGridRect{col_, row_, col_, row_};
    return TGridRect{std::max(s.Left, fixedCols_), std::max(s.Top, fixedRows_), std::min(s.Right, colCount_ - 1),
                     std::min(s.Bottom, rowCount_ - 1)};
}

void TStringGrid::SetSelection(int left, int top, int right, int bottom) {
    // The corners may come in any order, as when dragging up or to the left; Selection expects
    // left and top to be the smaller ones.
    selection_ = TGridRect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// A number mark takes precedence; the mark for text that cannot be stored is looked for only when
// the number check has nothing to say.
std::string TStringGrid::CellMark(int col, int row) const {
    if ((!CellNumberKind && !MarksUnstorableTexts) || !InGrid(col, row)) return {};
    const std::string& text = Cells(col, row);
    if (text.empty()) return {};
    std::string mark = CellNumberKind ? NumberMark(text, CellNumberKind(col, row)) : std::string();
    if (mark.empty() && MarksUnstorableTexts) mark = UnstorableTextMark(text);
    return mark;
}

std::string TStringGrid::ShownText(int col, int row) const {
    if (!InGrid(col, row)) return {};
    const std::string& text = Cells(col, row);
    // Fixed cells are shown as they are, so headings and row numbers get no digit groups.
    if (!ShowDigitGroups() || text.empty() || col < fixedCols_ || row < fixedRows_) return text;
    TNumberKind kind = TNumberKind::Real;  // a table of results: its cells are figures or words
    if (CellNumberKind) {
        kind = CellNumberKind(col, row);
        if (kind == TNumberKind::None) return text;
    }
    return ShownNumber(text, kind);
}

// Walks the fixed columns first and then those from the scroll position on, skipping what is
// scrolled away. With widths of 64, a line of 1, one fixed column and leftCol_ 3, x = 70 lies past
// the first edge at 65 and before the next at 130, so it is column 3. A line belongs to the cell
// before it; past the last cell the result is -1.
void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
    const int line = gridLineWidth_;
    auto find = [line](int pos, int fixed, int first, int count, const std::vector<int>& sizes) {
        if (pos < 0) return -1;
        int edge = 0;
        for (int i = 0; i < fixed; ++i) {
            edge += sizes[static_cast<std::size_t>(i)] + line;
            if (pos < edge) return i;
        }
        for (int i = first; i < count; ++i) {
            edge += sizes[static_cast<std::size_t>(i)] + line;
            if (pos < edge) return i;
        }
        return -1;
    };
    col = find(x, fixedCols_, leftCol_, colCount_, ShownWidths());
    row = find(y, fixedRows_, topRow_, rowCount_, rowHeights_);
}

TGridRect TStringGrid::CellRect(int col, int row) const {
    TGridRect rect;
    if (!InGrid(col, row)) return rect;
    // A data cell scrolled off to the left or above has no place on the screen, so the default
    // rectangle is returned.
    if ((col >= fixedCols_ && col < leftCol_) || (row >= fixedRows_ && row < topRow_)) return rect;
    const int line = gridLineWidth_;
    // For a fixed index only the first loop counts, as first is never below the fixed count. In
    // the example of MouseToCell, column 4 starts at 65 + 65 = 130. Right and Bottom leave out the
    // line that MouseToCell assigns to the cell.
    auto start = [line](int index, int fixed, int first, const std::vector<int>& sizes) {
        int edge = 0;
        for (int i = 0; i < std::min(index, fixed); ++i) edge += sizes[static_cast<std::size_t>(i)] + line;
        for (int i = first; i < index; ++i) edge += sizes[static_cast<std::size_t>(i)] + line;
        return edge;
    };
    const std::vector<int> widths = ShownWidths();
    rect.Left = start(col, fixedCols_, leftCol_, widths);
    rect.Top = start(row, fixedRows_, topRow_, rowHeights_);
    rect.Right = rect.Left + widths[static_cast<std::size_t>(col)];
    rect.Bottom = rect.Top + rowHeights_[static_cast<std::size_t>(row)];
    return rect;
}

// Without a handler every cell may be selected; a handler refuses by clearing canSelect.
bool TStringGrid::SelectCell(int col, int row) {
    bool canSelect = true;
    if (OnSelectCell) OnSelectCell(col, row, canSelect);
    return canSelect;
}

void TStringGrid::SetEditText(int col, int row, const std::string& text) {
    // The platform grid stores every change of the editor at once.
    if (Cells(col, row) != text) SetCells(col, row, text);
    // The handler is called even when the text is the same as before, unlike in
    // TVStringGrid::CommitEditText.
    if (OnSetEditText) OnSetEditText(col, row, text);
}

// A changed cell invalidates its own column, and a change of all texts invalidates every column. A
// layout change drops the measured widths only when the number of columns no longer matches, so
// resizing a column does not cause the texts to be measured again.
void TStringGrid::NotifyGrid(TGridChange::Kind kind, int col, int row) {
    // Measured figure widths follow the texts at once, whenever the view hears of it.
    if (kind == TGridChange::CellText) {
        if (col >= 0 && static_cast<std::size_t>(col) < figureWidths_.size())
            figureWidths_[static_cast<std::size_t>(col)] = -1;
    } else if (kind == TGridChange::AllTexts ||
               (kind == TGridChange::Layout && figureWidths_.size() != static_cast<std::size_t>(colCount_))) {
        figureWidths_.clear();
    }
    TellGrid(kind, col, row);
}

void TStringGrid::TellGrid(TGridChange::Kind kind, int col, int row) {
    // During an update only the kind of change is remembered. Single cells lose their position
    // here and are reported later as one change of all texts.
    if (updateDepth_ > 0) {
        switch (kind) {
        case TGridChange::CellText:
        case TGridChange::AllTexts: pendingTexts_ = true; break;
        case TGridChange::Layout: pendingLayout_ = true; break;
        case TGridChange::Current: pendingCurrent_ = true; break;
        case TGridChange::Editor: pendingEditor_ = true; break;
        }
        return;
    }
    GridChanged.Notify(TGridChange{kind, col, row});
}

void TStringGrid::BeginUpdate() { ++updateDepth_; }

void TStringGrid::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, and inner levels only lower the
    // count.
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    const bool layout = pendingLayout_, texts = pendingTexts_, current = pendingCurrent_,
               editor = pendingEditor_;
    // The flags are copied and cleared before anyone is told, so a handler that starts an update
    // of its own does not find old changes in them. Layout goes first, and it also brings a
    // Current change, since the cell's place may have moved.
    pendingLayout_ = pendingTexts_ = pendingCurrent_ = pendingEditor_ = false;
    if (layout) GridChanged.Notify(TGridChange{TGridChange::Layout});
    if (texts) GridChanged.Notify(TGridChange{TGridChange::AllTexts});
    if (editor) GridChanged.Notify(TGridChange{TGridChange::Editor});
    if (current || layout) GridChanged.Notify(TGridChange{TGridChange::Current});
}

// Exchanges the strings without copying their characters. Objects stay at their positions. Both
// rows are reported, because each of them shows a new text.
void TStringGrid::SwapCellTexts(int col, int rowA, int rowB) {
    std::swap(CellRef(col, rowA), CellRef(col, rowB));
    NotifyGrid(TGridChange::CellText, col, rowA);
    NotifyGrid(TGridChange::CellText, col, rowB);
}

// ===========================================================================
// TVStringGrid

TVStringGrid::TVStringGrid(std::string name) : TStringGrid(std::move(name)) {}

// Saves the widths to the file last given to LoadColsFromIni, which must therefore outlive the
// grid. With no file nothing is written.
TVStringGrid::~TVStringGrid() { SaveColsToIni(iniFile_); }

// While the editor is open the text is only remembered. SetEditorMode marks the editor closed
// before its last call here, and that call commits the text.
void TVStringGrid::SetEditText(int col, int row, const std::string& text) {
    editCell_.Pending = EditorMode();
    if (editCell_.Pending) {
        // The cell keeps its old text while the user types.
        editCell_.Col = col;
        editCell_.Row = row;
        editCell_.Text = text;
        return;
    }
    CommitEditText(col, row, text);
}

// Commits the open edit before the handler is asked, so OnSelectCell sees the finished cell, and
// the edit stands even if the move is refused.
bool TVStringGrid::SelectCell(int col, int row) {
    CommitPendingEdit();
    return TStringGrid::SelectCell(col, row);
}

// Closing the editor normally commits through SetEditText and leaves nothing pending. The second
// step covers a text still pending after the editor was closed.
void TVStringGrid::CommitPendingEdit() {
    if (EditorMode()) SetEditorMode(false);
    if (editCell_.Pending) {
        // Cleared before the commit, so that a handler leading back here does not commit the same
        // text again.
        editCell_.Pending = false;
        CommitEditText(editCell_.Col, editCell_.Row, editCell_.Text);
    }
    editCell_.Pending = false;
}

// Forgets the remembered text together with the editor; otherwise a later CommitPendingEdit would
// write it into a cell that may be gone or may hold something else.
void TVStringGrid::DropEditor() {
    TStringGrid::DropEditor();
    editCell_.Pending = false;
}

void TVStringGrid::CommitEditText(int col, int row, const std::string& text) {
    if (Cells(col, row) == text) return;
    SetCells(col, row, text);
    if (OnSetEditText) OnSetEditText(col, row, text);
}

void TVStringGrid::LoadColsFromIni(TIniFile* file) {
    // Remembered even when it is null: passing null also stops the destructor from saving.
    iniFile_ = file;
    if (!file) return;
    // Makes one layout notification out of the whole series of widths. A column's present width
    // serves as the default for its entry.
    UpdateScope scope(*this);
    for (int i = 0; i < ColCount(); ++i)
        SetColWidths(i, file->ReadInteger(Name, "colw" + std::to_string(i), ColWidths(i)));
}

void TVStringGrid::SaveColsToIni(TIniFile* file) {
    if (!file) return;
    for (int i = 0; i < ColCount(); ++i)
        file->WriteInteger(Name, "colw" + std::to_string(i), ColWidths(i));
}

void TVStringGrid::Clear() {
    {
        // The inner block ends the update before OnClear, so the view has heard of the empty table
        // when the handler runs.
        UpdateScope scope(*this);
        // The table is emptied as a whole: an edit still open belongs to what goes.
        DropEditor();
        // One data row always remains, since the grid does not go without one; it is the first
        // data row, and ClearRow then empties it.
        SetRowCount(FixedRows() + 1);
        ClearRow(FixedRows());
    }
    Fire(OnClear);
}

// Empties the data cells and removes their objects; the fixed columns, such as a row number, keep
// their texts.
void TVStringGrid::ClearRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    UpdateScope scope(*this);
    for (int c = FixedCols(); c < ColCount(); ++c) {
        SetCells(c, row, std::string());
        ClearObject(c, row);
    }
}

// Returns false for a row outside the grid, or for a fixed row unless allowFixed is set, and then
// changes nothing. Equal rows count as success, and the open edit is committed in that case too.
// Without allColumns the texts of the fixed columns stay, so row numbers keep their order.
bool TVStringGrid::SwapRows(int rowA, int rowB, bool allColumns, bool allowFixed, bool selectB) {
    const int last = RowCount() - 1;
    if (rowA < 0 || rowB < 0 || rowA > last || rowB > last) return false;
    if (!allowFixed && (rowA < FixedRows() || rowB < FixedRows())) return false;
    // An edit still open belongs to the row it was typed in: commit it first.
    CommitPendingEdit();
    {
        UpdateScope scope(*this);
        const int first = allColumns ? 0 : FixedCols();
        if (rowA != rowB)
            for (int c = ColCount() - 1; c >= first; --c) SwapCellTexts(c, rowA, rowB);
    }
    if (selectB) SetRow(rowB);
    return true;
}

// Fills a row, or a column when vertical, from its first cell on, fixed cells included. Empty
// entries are skipped and leave the old text there, and entries beyond the grid are ignored.
void TVStringGrid::ToLine(int index, bool vertical, const std::vector<std::string>& list) {
    UpdateScope scope(*this);
    const std::size_t count =
        std::min(static_cast<std::size_t>(vertical ? RowCount() : ColCount()), list.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (list[i].empty()) continue;
        if (vertical)
            SetCells(index, static_cast<int>(i), list[i]);
        else
            SetCells(static_cast<int>(i), index, list[i]);
    }
}

void TVStringGrid::Paint() { Fire(OnPaint); }

// ===========================================================================
// TMathSG

TMathSG::TMathSG(std::string name) : TVStringGrid(std::move(name)) {}

Int64 TMathSG::GetCellInt64(int col, int row) const { return ReadWholeNumber(Cells(col, row)); }
Extended TMathSG::GetCellExt(int col, int row) const { return ReadRealNumber(Cells(col, row)); }
Currency TMathSG::GetCellCurr(int col, int row) const { return ReadMoney(Cells(col, row)); }

void TMathSG::SetCellInt64(int col, int row, Int64 value) { SetCells(col, row, FormatWholeNumber(value)); }
void TMathSG::SetCellExt(int col, int row, Extended value) { SetCells(col, row, FormatReal(value)); }
void TMathSG::SetCellCurr(int col, int row, Currency value) { SetCells(col, row, FormatMoney(value)); }

// Columns past the end of the kind table count as text. SetColKind refuses them, and the block
// readers apply the same rule to the kinds they find stored.
std::uint8_t TMathSG::GetColKind(int col) const {
    if (col < 0 || col >= kColKindCount) return ckText;
    return colKinds_[col];
}

bool TMathSG::SetColKind(int col, std::uint8_t kind) {
    if (col < 0 || col >= kColKindCount) return false;
    colKinds_[col] = kind;
    return true;
}

bool TMathSG::SaveToStream(TMathStream& stream) {
    return WriteCells(stream, FixedCols(), FixedRows(), ColCount() - FixedCols(),
                      RowCount() - FixedRows());
}

bool TMathSG::LoadFromStream(TMathStream& stream, bool exactSize) {
    return ReadCells(stream, FixedCols(), FixedRows(), exactSize);
}

// Brings the grid from one block to another by setting only the cells that differ. The grid must
// already show the block `from`; only its shape and column kinds are compared. False means the
// case is not handled here and the grid is untouched, since every check comes before the first
// SetCells.
bool TMathSG::ShowChangedCells(const std::uint8_t* from, std::size_t fromSize, const std::uint8_t* to,
                               std::size_t toSize) {
    CellBlockHead a, b;
    if (!ReadCellBlockHead(from, fromSize, a) || !ReadCellBlockHead(to, toSize, b)) return false;
    // Loading a block removes the objects of its cells, which this method does not do, so a grid
    // with objects is refused.
    if (a.cols != b.cols || a.rows != b.rows || HasObjects()) return false;
    const int firstCol = FixedCols(), firstRow = FixedRows();
    if (a.cols != ColCount() - firstCol || a.rows != RowCount() - firstRow || a.rows == 0) return false;
    const auto kindOf = [firstCol](std::int32_t c, std::uint8_t stored) {
        return firstCol + c < kColKindCount ? stored : ckText;
    };
    std::vector<CellColumn> was, now;
    const std::size_t wasEnd = WalkCellBlock(from, a, was, kindOf);
    const std::size_t nowEnd = WalkCellBlock(to, b, now, kindOf);
    // Both walks have to end exactly at the stated length; a block that is broken or has bytes
    // left over is refused.
    if (wasEnd != static_cast<std::size_t>(a.length) || nowEnd != static_cast<std::size_t>(b.length)) return false;
    struct Change {
        int col, row;
        std::uint8_t kind;
        const std::uint8_t* value;
    };
    std::vector<Change> changes;
    for (std::size_t c = 0; c < now.size(); ++c) {
        const int col = firstCol + static_cast<int>(c);
        if (was[c].stored != now[c].stored || GetColKind(col) != now[c].stored) return false;
        // A column whose bytes are the same is left alone.
        const std::size_t wasStop = c + 1 < was.size() ? was[c + 1].at - 1 : wasEnd;
        // A column's position stands just after its kind byte, so the byte before the next
        // column's position is where this one stops.
        const std::size_t nowStop = c + 1 < now.size() ? now[c + 1].at - 1 : nowEnd;
        if (wasStop - was[c].at == nowStop - now[c].at &&
            std::memcmp(from + was[c].at, to + now[c].at, nowStop - now[c].at) == 0)
            continue;
        CellColumnCursor older(from, was[c]), newer(to, now[c]);
        const std::uint8_t kind = now[c].kind;
        const std::size_t size = CellValueSize(kind);
        for (std::int32_t r = 0; r < b.rows; ++r) {
            // Next gives null for an empty cell. Both cursors have to advance in every row, or
            // they would no longer stand at the same one.
            const std::uint8_t* const x = older.Next();
            const std::uint8_t* const y = newer.Next();
            if (!x && !y) continue;
            if (x && y && (kind == ckText ? x[0] == y[0] && std::memcmp(x, y, 1u + x[0]) == 0
                                          : std::memcmp(x, y, size) == 0))
                continue;
            // WriteCells sets no mask bit for an empty cell, so a set bit with a text of length 0
            // could not come back from the grid in the same form.
            if (y && kind == ckText && y[0] == 0) return false;
            if (y && kind == ckMoney) {
                const std::int64_t units = CellBlockInt64(y);
                if (units <= -1000000000000000000LL || units >= 1000000000000000000LL) return false;
            }
            if (y && kind != ckText && kind != ckMoney) return false;
            // The value points into the block `to`, which has to stay in place until the cells are
            // set below. A null value means that the cell becomes empty.
            changes.push_back({col, firstRow + static_cast<int>(r), kind, y});
        }
    }
    // Mask bits past the last row are not kept by the grid.
    if (b.rows % 8 != 0)
        for (const CellColumn& column : now) {
            // With 10 rows, one whole group is skipped and the last mask may use only its two
            // lowest bits: shifted right by 2 it must be 0.
            const std::size_t last = SkipCellGroups(to, column.at, column.kind, static_cast<std::size_t>(b.rows / 8));
            if (to[last] >> (b.rows % 8)) return false;
        }
    if (changes.empty()) return true;
    // A few cells tell of themselves; many at once as one change of the texts.
    std::optional<UpdateScope> scope;
    // The scope is opened only for more than 64 changes and then lasts to the end of the method,
    // so the loop below runs inside it.
    if (changes.size() > 64) scope.emplace(*this);
    for (const Change& change : changes) {
        std::string text;
        if (!change.value)
            ;
        else if (change.kind == ckText)
            AppendCp1251AsUtf8(text, std::string_view(reinterpret_cast<const char*>(change.value + 1), change.value[0]));
        else
            AssignMoney(text, Currency::FromUnits(CellBlockInt64(change.value)));
        SetCells(change.col, change.row, std::move(text));
    }
    return true;
}

// The block starts with its length, column count and row count, 4 bytes each. Every column follows
// with a kind byte and, for each 8 rows, a mask byte and the values of the filled cells. One money
// column of 10 rows with rows 0 and 9 filled takes 12 + 1 + (1 + 8) + (1 + 8) = 31 bytes.
bool TMathSG::WriteCells(TMathStream& stream, int firstCol, int firstRow, int colCount, int rowCount) {
    if (colCount < 0 || rowCount < 0) return false;

    // The block is built in a buffer of its own and goes into the stream in
    // one transfer; a value that cannot be written as money still leaves in
    // the stream what was built before it.
    thread_local std::vector<std::uint8_t> buffer;
    std::size_t used = 0;
    // Makes sure n more bytes fit and returns where they go. The buffer may move when it grows, so
    // a pointer is good only until the next call; that is why the mask is remembered by index in
    // maskAt.
    auto room = [&used](std::size_t n) {
        if (used + n > buffer.size()) buffer.resize(std::max(buffer.size() * 2, used + n));
        return buffer.data() + used;
    };
    auto put32 = [&room, &used](std::int32_t value) {
        std::uint8_t* const out = room(4);
        for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
        used += 4;
    };
    const std::size_t start = stream.Position();
    auto flush = [&] { return stream.Write(buffer.data(), used) == used; };

    // Holds the place of the length, which is known only at the end and is then written over this
    // zero.
    put32(0);
    put32(colCount);
    put32(rowCount);
    lostCharacters_ = false;
    try {
        for (int c = firstCol; c < firstCol + colCount; ++c) {
            const std::uint8_t kind = GetColKind(c);
            *room(1) = kind;
            ++used;
            for (int groupStart = 0; groupStart < rowCount; groupStart += 8) {
                const std::size_t maskAt = used;
                *room(1) = 0;
                ++used;
                std::uint8_t mask = 0;
                const int groupEnd = std::min(groupStart + 8, rowCount);
                for (int i = groupStart; i < groupEnd; ++i) {
                    const int r = firstRow + i;
                    // A cell outside the grid is written like an empty one: its mask bit stays 0.
                    if (!InGrid(c, r)) continue;
                    const std::string& text = CellRef(c, r);
                    if (text.empty()) continue;
                    mask = static_cast<std::uint8_t>(mask | (1u << (i - groupStart)));
                    switch (kind) {
                    case ckText: {
                        // One length byte and up to 255 characters, the most such a byte can
                        // count. The rest of a longer text is cut off.
                        std::uint8_t* const out = room(256);
                        const std::size_t n =
                            Utf8ToCp1251Prefix(text, reinterpret_cast<char*>(out + 1), 255, &lostCharacters_);
                        out[0] = static_cast<std::uint8_t>(n);
                        used += 1 + n;
                        break;
                    }
                    case ckReal: {
                        const Real80 value = Real80::FromLongDouble(ReadRealNumber(text));
                        std::memcpy(room(10), value.bytes.data(), 10);
                        used += 10;
                        break;
                    }
                    case ckMoney:
                        // ReadMoney throws when the text is outside the money range. The handler
                        // below then writes out what has been built and passes the exception on,
                        // with the length at the start still 0.
                        PutLittle64(room(8), static_cast<std::uint64_t>(ReadMoney(text).Units()));
                        used += 8;
                        break;
                    default:
                        PutLittle64(room(8), static_cast<std::uint64_t>(ReadWholeNumber(text)));
                        used += 8;
                        break;
                    }
                }
                buffer[maskAt] = mask;
            }
        }
    } catch (const ArithmeticError&) {
        flush();
        throw;
    }
    if (!flush()) return false;
    const std::size_t length = used;
    if (length > static_cast<std::size_t>(INT32_MAX)) return false;
    // The length counts the whole block including its 12-byte head, so a reader can find the end
    // of the block from its start.
    return stream.WriteInt32At(static_cast<std::int32_t>(length), start);
}

// Works in two stages: the head, the resulting size and every value are checked first, and only
// then is the grid reshaped and filled. A refusal puts the stream back to where it stood and
// leaves the grid as it was. With exactSize the grid takes the size of the block; without it, it
// only grows where needed.
bool TMathSG::ReadCells(TMathStream& stream, int firstCol, int firstRow, bool exactSize) {
    const std::size_t start = stream.Position();
    auto refuse = [&stream, start]() {
        stream.SetPosition(start);
        return false;
    };
    if (firstCol < 0 || firstRow < 0) return false;

    if (start > stream.Size()) return refuse();
    const std::uint8_t* const block = stream.Data() + start;
    CellBlockHead head;
    if (!ReadCellBlockHead(block, stream.Size() - start, head)) return refuse();
    const std::int64_t length = head.length;
    const std::size_t end = start + static_cast<std::size_t>(length);
    const std::int64_t cols = head.cols, rows = head.rows;
    // Rows without columns have no bytes at all.
    if (cols == 0 && rows > 0) return refuse();
    // Computed in 64 bits, so that the sum of offset and count cannot overflow before it is
    // compared with the int range.
    if (static_cast<std::int64_t>(firstCol) + cols > INT_MAX ||
        static_cast<std::int64_t>(firstRow) + rows > INT_MAX)
        return refuse();

    // The grid's shape afterwards; it never grows beyond what the block's bytes
    // can account for.
    const std::int64_t lastCol = firstCol + cols - 1, lastRow = firstRow + rows - 1;
    std::int64_t newCols = ColCount(), newRows = RowCount();
    // At least one data column is kept: a block with no columns at firstCol 1 gives lastCol + 1 =
    // 1, and with one fixed column the result is raised to 2.
    if (exactSize || newCols < lastCol + 1) newCols = std::max<std::int64_t>(lastCol + 1, FixedCols() + 1);
    if (exactSize || newRows < lastRow + 1) newRows = std::max<std::int64_t>(lastRow + 1, FixedRows() + 1);
    const std::int64_t oldCells = static_cast<std::int64_t>(ColCount()) * RowCount();
    // A mask byte covers at most 8 cells, so the length limits how many cells a real block can
    // describe; the bound is generous. A length of 31 at column 1 and row 1 allows 2 * 2 * (16 *
    // 31 + 16) = 2048 cells, or the present number if that is larger.
    const std::int64_t allowed = std::max<std::int64_t>(
        oldCells, (static_cast<std::int64_t>(firstCol) + 1) * (firstRow + 1) * (16 * length + 16));
    if (newCols * newRows > allowed) return refuse();

    // First the whole block is walked without touching the grid: every value
    // must lie inside the stated length. Only then are the cells filled, row
    // by row, in the order the grid keeps them. Columns without a kind entry
    // read as text, as SetColKind stores them.
    std::vector<CellColumn> columns;
    const auto kindOf = [firstCol](std::int32_t c, std::uint8_t stored) {
        return firstCol + c < kColKindCount ? stored : ckText;
    };
    if (WalkCellBlock(block, head, columns, kindOf) == 0) return refuse();

    UpdateScope scope(*this);
    // The edit is dropped and not committed, because its cell is about to be given a new content.
    DropEditor();
    SetColCount(static_cast<int>(newCols));
    SetRowCount(static_cast<int>(newRows));
    // Every length is checked: the values are taken straight from the bytes.
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(cols));
    for (std::int64_t c = 0; c < cols; ++c) {
        const int col = static_cast<int>(firstCol + c);
        SetColKind(col, columns[static_cast<std::size_t>(c)].stored);
        // Read back through GetColKind, so that a column past the kind table is filled as text,
        // just as the walk measured it.
        kinds[static_cast<std::size_t>(c)] = GetColKind(col);
    }
    // Rows [begin, end) from cursors standing at row begin.
    auto fill = [&](std::int64_t begin, std::int64_t end, std::vector<CellColumnCursor>& cursors, bool objects) {
        // Takes the text of a position outside the grid. The value still has to be read, so that
        // the column's cursor moves on to the next row.
        std::string discard;
        for (std::int64_t r = begin; r < end; ++r) {
            const int row = static_cast<int>(firstRow + r);
            for (std::int64_t c = 0; c < cols; ++c) {
                const int col = static_cast<int>(firstCol + c);
                // The cell's own string is reused: no allocation for a text that fits it.
                std::string& cell = InGrid(col, row) ? CellRef(col, row) : discard;
                // Removing an object changes the shared map, so parts running side by side must
                // not do it; they pass false, and are used only when there are no objects.
                if (objects) ClearObject(col, row);
                const std::uint8_t* const value = cursors[static_cast<std::size_t>(c)].Next();
                if (!value) {
                    cell.clear();
                    continue;
                }
                switch (kinds[static_cast<std::size_t>(c)]) {
                case ckText:
                    cell.clear();
                    AppendCp1251AsUtf8(cell, std::string_view(reinterpret_cast<const char*>(value + 1), value[0]));
                    break;
                case ckReal: {
                    Real80 real;
                    std::memcpy(real.bytes.data(), value, 10);
                    cell = FormatReal(real.ToLongDouble());
                    break;
                }
                case ckMoney:
                    AssignMoney(cell, Currency::FromUnits(CellBlockInt64(value)));
                    break;
                default:
                    cell = FormatWholeNumber(CellBlockInt64(value));
                    break;
                }
            }
        }
    };
    auto cursorsAt = [&](const std::vector<CellColumn>& at) {
        std::vector<CellColumnCursor> cursors;
        cursors.reserve(at.size());
        for (const CellColumn& column : at) cursors.emplace_back(block, column);
        return cursors;
    };
    const std::size_t each = PartSize(static_cast<std::size_t>(rows), kRowsPerPart, 8);
    // A grid with objects, or a block no longer than one part, is filled in a single pass by this
    // thread.
    if (HasObjects() || each >= static_cast<std::size_t>(rows)) {
        std::vector<CellColumnCursor> cursors = cursorsAt(columns);
        fill(0, rows, cursors, true);
    } else {
        // A long block is filled in parts of rows side by side, each part
        // from where its first row's values begin in every column. No cell
        // has an object: the parts touch nothing but their own cells.
        const std::size_t parts = (static_cast<std::size_t>(rows) + each - 1) / each;
        // Every part begins with the positions of the first one. Each later start is found by
        // skipping each / 8 groups from the previous start, so the block is passed over once and
        // not from the beginning for every part.
        std::vector<std::vector<CellColumn>> starts(parts, columns);
        // Every group before a part's first row is whole (a part is a multiple of 8 rows).
        for (std::size_t c = 0; c < columns.size(); ++c)
            for (std::size_t part = 1; part < parts; ++part)
                starts[part][c].at = SkipCellGroups(block, starts[part - 1][c].at, columns[c].kind, each / 8);
        ForEachPart(static_cast<std::size_t>(rows), kRowsPerPart, 8, [&](std::size_t begin, std::size_t end) {
            std::vector<CellColumnCursor> cursors = cursorsAt(starts[begin / each]);
            fill(static_cast<std::int64_t>(begin), static_cast<std::int64_t>(end), cursors, false);
        });
    }
    stream.SetPosition(end);
    // A block without rows (or columns) still leaves the one data line a grid
    // always shows, empty.
    if (exactSize && rows == 0) ClearRow(FixedRows());
    if (exactSize && cols == 0)
        for (int r = FixedRows(); r < RowCount(); ++r) SetCells(FixedCols(), r, std::string());
    // The fill wrote the strings directly, without SetCells, so neither the view nor the measured
    // figure widths know of it yet.
    NotifyGrid(TGridChange::AllTexts);
    return true;
}

// Writes 1, 2, 3 and so on into the fixed column or row next to the data; with one fixed row, data
// row 1 gets the number 1. Without a fixed column or row there is no place for numbers and nothing
// happens.
void TMathSG::NumberLines(bool rows) {
    UpdateScope scope(*this);
    // As SetCells with FormatWholeNumber, without a string for a number the
    // cell already shows.
    auto number = [this](int col, int row, int value) {
        if (!InGrid(col, row)) return;
        char text[16];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        const std::string_view digits(text, static_cast<std::size_t>(end - text));
        std::string& cell = CellRef(col, row);
        if (cell == digits) return;
        // Written straight into the cell, so the change has to be reported here; the scope turns
        // the reports into one.
        cell.assign(digits.data(), digits.size());
        NotifyGrid(TGridChange::CellText, col, row);
    };
    if (rows) {
        const int col = FixedCols() - 1;
        if (col < 0) return;
        for (int r = FixedRows(); r < RowCount(); ++r) number(col, r, r - FixedRows() + 1);
    } else {
        const int row = FixedRows() - 1;
        if (row < 0) return;
        for (int c = FixedCols(); c < ColCount(); ++c) number(c, row, c - FixedCols() + 1);
    }
}

// Spreads the control's size over all columns, rows or both, as the bits of `which` ask. The
// default size is set first because it overwrites every column or row; the last one is set
// afterwards and takes what is left. The counts are at least 1, so the division is defined, and
// negative results are raised to 0.
void TMathSG::FitCells(int which, int margin) {
    UpdateScope scope(*this);
    const int line = GridLineWidth();
    const int extra = margin + 4;
    if (which & fcColumns) {
        const int n = ColCount();
        const int size = Width;
        const int d = std::max(0, (size - line - extra) / (n + line));
        SetDefaultColWidth(d);
        SetColWidths(n - 1, size - d * (n - 1) - line - extra);
    }
    if (which & fcRows) {
        const int n = RowCount();
        const int size = Height;
        const int d = std::max(0, (size - line - extra) / (n + line));
        SetDefaultRowHeight(d);
        SetRowHeights(n - 1, size - d * (n - 1) - line - extra);
    }
}

}  // namespace kalmeto
