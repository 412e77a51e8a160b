#pragma once
// The numeric grid: every table of the program. Three layers, as the toolkit
// the program came from has them:
//   TStringGrid  the platform's string grid: text cells, fixed rows and columns,
//                sizes, the current cell, the in-place editor's state;
//   TVStringGrid deferred commit of edits, clearing, row exchange, header lines,
//                column widths in the settings file;
//   TMathSG      typed cell access, column kinds, numbering, fitting, and the
//                cell block in which a grid's data travels in project files.
// The grid draws nothing: gui/MathSGView shows it and forwards the user's input
// through the "input from the view" operations below.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/CellBlock.h"
#include "base/Numbers.h"
#include "components/CellTexts.h"
#include "components/Controls.h"
#include "components/Notify.h"

namespace kalmeto {

class TMathStream;
class TIniFile;

// Tab-separated text as a spreadsheet or a text editor puts it on the
// clipboard: lines of cells; a final line break ends the last line; a cell in
// double quotes may hold tabs, line breaks and doubled quotes.
std::vector<std::vector<std::string>> ParseTabText(const std::string& text);

// Options of the grid that the program switches (a bit set).
using TGridOptions = unsigned;
constexpr TGridOptions goFixedVertLine = 1u << 0, goFixedHorzLine = 1u << 1, goVertLine = 1u << 2,
                       goHorzLine = 1u << 3, goRangeSelect = 1u << 4, goDrawFocusSelected = 1u << 5,
                       goRowSizing = 1u << 6, goColSizing = 1u << 7, goRowMoving = 1u << 8,
                       goColMoving = 1u << 9, goEditing = 1u << 10, goTabs = 1u << 11,
                       goRowSelect = 1u << 12, goAlwaysShowEditor = 1u << 13,
                       goThumbTracking = 1u << 14;
constexpr TGridOptions kDefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// What changed in a grid, for its view.
struct TGridChange {
    enum Kind {
        CellText,   // one cell's text: Col, Row
        AllTexts,   // any number of texts
        Layout,     // counts, fixed counts, sizes, options, scroll bars, grid lines
        Current,    // the current cell
        Editor,     // the in-place editor opened or closed
    };
    Kind What = AllTexts;
    int Col = -1;
    int Row = -1;
};

class TGridNotifier {
public:
    using Listener = std::function<void(const TGridChange&)>;
    int Connect(Listener listener) {
        const int id = nextId_++;
        listeners_.emplace(id, std::move(listener));
        return id;
    }
    void Disconnect(int id) { listeners_.erase(id); }
    void Notify(const TGridChange& change) const {
        if (listeners_.empty()) return;
        const auto copy = listeners_;
        for (const auto& entry : copy) entry.second(change);
    }
private:
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
};

// A rectangle in the grid's client coordinates, right and bottom exclusive.
struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

using TSetEditEvent = std::function<void(int col, int row, const std::string& text)>;
using TSelectCellEvent = std::function<void(int col, int row, bool& canSelect)>;
// key 0 after the handler: the key is swallowed.
using TKeyPressEvent = std::function<void(char32_t& key)>;
using TKeyEvent = std::function<void(int& key, TShiftState shift)>;
using TMouseMoveEvent = std::function<void(TShiftState shift, int x, int y)>;

// ---------------------------------------------------------------------------
// The platform's string grid.
class TStringGrid : public TControl {
public:
    explicit TStringGrid(std::string name = {});
    ~TStringGrid() override;

    // --- cells ------------------------------------------------------------
    // Outside the grid a cell reads as empty and a write is ignored.
    const std::string& Cells(int col, int row) const;
    void SetCells(int col, int row, std::string text);
    void* Objects(int col, int row) const;
    void SetObjects(int col, int row, void* object);

    // --- structure ----------------------------------------------------------
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    // At least 1; fixed counts shrink so that they stay below the count.
    void SetColCount(int count);
    void SetRowCount(int count);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    // Clamped to 0 .. count - 1. A change puts the current cell and the
    // scrolling back to the first data cell.
    void SetFixedCols(int count);
    void SetFixedRows(int count);

    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int height);
    int DefaultColWidth() const { return defaultColWidth_; }
    int DefaultRowHeight() const { return defaultRowHeight_; }
    // As the platform grid does: setting a default size gives every column
    // (row) that size.
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int width);
    // The width a column is shown at: its width, or more where a figure in it
    // needs more (a number shown cut would be a wrong number). Hit tests and
    // cell rectangles count with it. Equal to ColWidths without TextWidth.
    int ShownColWidth(int col) const;
    // The width the widest figure of a column needs as it is shown (0 when
    // it holds none or without TextWidth).
    int FigureWidth(int col) const;
    // The view's measure of a text in pixels, the cell's margins included.
    std::function<int(const std::string&)> TextWidth;
    // The view's measure of the widest of these texts (a text may come more
    // than once); without it each distinct text is measured by TextWidth.
    std::function<int(const std::vector<std::string_view>&)> WidestTextWidth;
    // Forgets the measured figure widths (the view's font changed).
    void RemeasureFigures();

    // Changes whenever a row height or the row count changes, so that a view
    // of many rows can skip them when only columns changed.
    unsigned RowHeightsRevision() const { return rowRevision_; }

    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions options);
    bool HasOption(TGridOptions option) const { return (options_ & option) == option; }
    void SetOption(TGridOptions option, bool on) { SetOptions(on ? (options_ | option) : (options_ & ~option)); }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);
    // Draw the data cells in the parent's (window) colour.
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool on);

    // --- current cell -------------------------------------------------------
    int Col() const { return col_; }
    int Row() const { return row_; }
    // As by the program: the selection check (SelectCell) runs and may refuse;
    // a cell outside the grid or in the fixed area is ignored.
    void SetCol(int col) { FocusCell(col, row_); }
    void SetRow(int row) { FocusCell(col_, row); }
    void FocusCell(int col, int row);
    // The first visible data row and column, as the view reports its scrolling.
    int TopRow() const { return topRow_; }
    int LeftCol() const { return leftCol_; }
    void SetTopLeft(int leftCol, int topRow);

    // The selected block of cells, as the view reports it (the current cell
    // alone when nothing else is selected); clipped to the data area.
    TGridRect Selection() const;  // Right and Bottom inclusive
    void SetSelection(int left, int top, int right, int bottom);

    // How the text of a cell is counted, for marking text that does not read
    // exactly as a number (None: a text cell).
    std::function<TNumberKind(int col, int row)> CellNumberKind;
    // Whether the grid's texts go into the project file: a text the file's
    // code page cannot hold is marked then.
    bool MarksUnstorableTexts = false;
    // "" or what the cell's text counts as ("Учтено как 12"), or which of
    // its characters the project file cannot store.
    std::string CellMark(int col, int row) const;
    // The text as the window shows it: a figure in digit groups while the
    // windows show them (ShownNumber), except in the fixed cells and in the
    // cells CellNumberKind calls text. The cell keeps its own text.
    std::string ShownText(int col, int row) const;
    // A colour of its own for a cell's text (none: the table's); a marked
    // cell is red whatever this says.
    std::function<std::optional<Color>(int col, int row)> CellTextColor;

    // --- in-place editor ----------------------------------------------------
    bool EditorMode() const { return editorOpen_; }
    // true opens the editor on the current cell when editing is allowed there;
    // false closes it and hands its text over through SetEditText.
    void SetEditorMode(bool open);
    // Whether the in-place editor may open on that cell.
    bool CanEditCell(int col, int row) const;
    // The editor's cell and text while it is open.
    int EditorCol() const { return editorCol_; }
    int EditorRow() const { return editorRow_; }
    const std::string& EditorText() const { return editorText_; }

    // --- geometry -----------------------------------------------------------
    // Outer Width/Height are TControl's; the client size as the view reports it.
    int ClientWidth = 0;
    int ClientHeight = 0;
    // The screen position of the client area's top-left corner, as the view
    // reports it before it forwards input (the category chooser is placed by it).
    int ClientOriginX = 0;
    int ClientOriginY = 0;
    // The cell under a point of the client area, -1 where there is none.
    void MouseToCell(int x, int y, int& col, int& row) const;
    // The cell's rectangle in client coordinates (from the current scrolling);
    // empty for a cell scrolled out of view.
    TGridRect CellRect(int col, int row) const;

    // --- events ---------------------------------------------------------------
    TSetEditEvent OnSetEditText;
    TSelectCellEvent OnSelectCell;
    NotifyEvent OnResize;
    NotifyEvent OnDblClick;
    NotifyEvent OnClick;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;
    // Keys the table answers itself ahead of its window's menu keys (a tool
    // window shares those of the window it belongs to); they reach OnKeyDown.
    std::function<bool(int key, TShiftState shift)> TakesKey;
    TMouseMoveEvent OnMouseMove;

    // The view's notification (TControl::Changed covers visibility, enabled
    // state and hint).
    TGridNotifier GridChanged;

    // Many changes as one: the view hears of them once, at the outermost end.
    void BeginUpdate();
    void EndUpdate();

    // --- input from the view ----------------------------------------------------
    // The user moves to a cell: the selection check decides.
    bool UserSelectCell(int col, int row);
    // The in-place editor's text changed while it is open.
    void EditorTextChanged(const std::string& text);
    // Escape: the editor's text goes back to the cell's and the editor closes.
    void CancelEditor();
    void KeyDown(int& key, TShiftState shift);
    // Runs OnKeyPress; Enter then opens or closes the editor. Enter that
    // ends an edit goes down one row; on the last row, when that row holds
    // something, it raises OnAppendRow (the owner adds a row and moves into it).
    void KeyPress(char32_t& key);
    NotifyEvent OnAppendRow;
    void DblClick();
    void Click();
    void MouseMove(TShiftState shift, int x, int y);
    // The view's sizes after a resize; raises OnResize.
    void Resize(int width, int height, int clientWidth, int clientHeight);
    // Called by the view after each paint.
    virtual void Paint() {}
    // Delete: every editable selected cell is emptied as if the user had typed
    // it empty (OnDeleteCells, when set, does it instead).
    void DeleteSelection();
    NotifyEvent OnDeleteCells;
    // The selection as tab-separated lines, and as an HTML table.
    std::string SelectionText() const;
    std::string SelectionHtml() const;
    // Tab-separated text pasted at the current cell: OnPaste when set, else
    // the editable cells that exist take the texts as typed ones.
    void Paste(const std::string& text);
    std::function<void(const std::string& text)> OnPaste;

protected:
    // The hooks the derived grids override.
    virtual bool SelectCell(int col, int row);
    virtual void SetEditText(int col, int row, const std::string& text);

    void NotifyGrid(TGridChange::Kind kind, int col = -1, int row = -1);
    // The same without forgetting the measured figure widths.
    void TellGrid(TGridChange::Kind kind, int col, int row);
    // The shown width of a cell's text when it is a figure, else 0.
    int CellFigureWidth(int col, int row) const;
    // Closes the editor without handing its text over and forgets a waiting
    // edit: for content that is replaced as a whole.
    virtual void DropEditor();
    bool InGrid(int col, int row) const {
        return col >= 0 && row >= 0 && col < colCount_ && row < rowCount_;
    }
    // Direct cell access for bulk operations (no range check, no notification).
    std::string& CellRef(int col, int row) {
        return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(colCount_) +
                      static_cast<std::size_t>(col)];
    }
    void SwapCellTexts(int col, int rowA, int rowB);
    void EraseObjectsOutside();
    void ClearObject(int col, int row);
    // Whether any cell holds an object.
    bool HasObjects() const { return !objects_.empty(); }

private:
    void ClampCurrent();
    void ResetTopLeft();
    std::vector<int> ShownWidths() const {
        if (!TextWidth) return colWidths_;
        std::vector<int> widths(colWidths_.size());
        for (int c = 0; c < colCount_; ++c) widths[static_cast<std::size_t>(c)] = ShownColWidth(c);
        return widths;
    }
    void ApplyCurrent(int col, int row);

    CellTexts cells_;  // row-major, colCount_ per row
    std::map<std::pair<int, int>, void*> objects_;
    int colCount_ = 5, rowCount_ = 5;
    int fixedCols_ = 1, fixedRows_ = 1;
    std::vector<int> colWidths_, rowHeights_;
    mutable std::vector<int> figureWidths_;  // -1: not measured yet
    TGridRect selection_{1, 1, 1, 1};
    int defaultColWidth_ = 64, defaultRowHeight_ = 24;
    int gridLineWidth_ = 1;
    TGridOptions options_ = kDefaultGridOptions;
    TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
    bool parentColor_ = false;
    int col_ = 1, row_ = 1;
    int topRow_ = 1, leftCol_ = 1;
    bool editorOpen_ = false;
    int editorCol_ = -1, editorRow_ = -1;
    std::string editorText_;
    int updateDepth_ = 0;
    unsigned rowRevision_ = 0;
    bool pendingLayout_ = false, pendingTexts_ = false, pendingCurrent_ = false,
         pendingEditor_ = false;
};

// ---------------------------------------------------------------------------
// The edit waiting to be committed.
struct TEditCell {
    bool Pending = false;
    std::int32_t Col = 0;
    std::int32_t Row = 0;
    std::string Text;
};

class TVStringGrid : public TStringGrid {
public:
    explicit TVStringGrid(std::string name = {});
    // Stores the column widths when a settings file was attached.
    ~TVStringGrid() override;

    NotifyEvent OnPaint;
    NotifyEvent OnClear;

    // Stores the text and raises OnSetEditText when it differs from the cell's.
    virtual void CommitEditText(int col, int row, const std::string& text);
    // Attaches the settings file (nullptr detaches) and reads the widths from the
    // section named after the grid, keys "colw0", "colw1" ...
    virtual void LoadColsFromIni(TIniFile* file);
    virtual void SaveColsToIni(TIniFile* file);

    // Row count := fixed rows + 1, that row emptied; raises OnClear.
    void Clear();
    // Every data cell of the row: empty text, no object.
    void ClearRow(int row);
    bool SwapRows(int rowA, int rowB, bool allColumns, bool allowFixed, bool selectB);
    // Fills column (vertical) or row `index` from the list; empty entries leave
    // their cell as it is.
    void ToLine(int index, bool vertical, const std::vector<std::string>& list);

    void Paint() override;

    const TEditCell& EditCell() const { return editCell_; }
    TIniFile* IniFile() const { return iniFile_; }

protected:
    bool SelectCell(int col, int row) override;
    void SetEditText(int col, int row, const std::string& text) override;
    void DropEditor() override;
    // Closes the editor and commits a waiting edit.
    void CommitPendingEdit();

private:
    TEditCell editCell_;
    TIniFile* iniFile_ = nullptr;  // not owned
};

// ---------------------------------------------------------------------------
// Column kinds (ckText ...) are those of the cell block.
constexpr int kColKindCount = 999;  // usable entries 0 .. 998

class TMathSG : public TVStringGrid {
public:
    explicit TMathSG(std::string name = {});

    Int64 GetCellInt64(int col, int row) const;
    Extended GetCellExt(int col, int row) const;
    // Throws ArithmeticError when the text's value lies outside the Currency range.
    Currency GetCellCurr(int col, int row) const;
    void SetCellInt64(int col, int row, Int64 value);
    void SetCellExt(int col, int row, Extended value);
    void SetCellCurr(int col, int row, Currency value);

    // 0 for a column outside 0 .. 998.
    std::uint8_t GetColKind(int col) const;
    // false, nothing stored, for a column outside 0 .. 998.
    bool SetColKind(int col, std::uint8_t kind);

    // The data area as one cell block.
    bool SaveToStream(TMathStream& stream);
    bool LoadFromStream(TMathStream& stream, bool exactSize);
    // The data area, loaded from the cell block `from`, shown as the block
    // `to` by changing only the cells whose values differ: both blocks of the
    // grid's shape and column kinds. Every cell changed must store back as
    // the same bytes (a text not empty, money of at most 14 integer digits),
    // so that the grid stores as `to` exactly when it stored as `from`. False,
    // nothing changed, when any of it does not hold.
    bool ShowChangedCells(const std::uint8_t* from, std::size_t fromSize, const std::uint8_t* to, std::size_t toSize);
    // One cell block at the stream's position. WriteCells throws ArithmeticError
    // when a money cell's text lies outside the Currency range.
    bool WriteCells(TMathStream& stream, int firstCol, int firstRow, int colCount, int rowCount);
    // Whether the last block written holds a text with "?" for characters
    // the code page lacks.
    bool LastBlockLostCharacters() const { return lostCharacters_; }
    // Refuses (false; grid and stream position unchanged) a block that does not
    // hold together: a length past the stream's end or too short for its
    // header, negative counts, more cells than the bytes can hold, or content
    // running past the stated length. On success the stream stands at the
    // block's end.
    bool ReadCells(TMathStream& stream, int firstCol, int firstRow, bool exactSize);

    // Numbers the data rows in the last fixed column (rows) or the data
    // columns in the last fixed row (!rows): 1, 2, 3 ...
    void NumberLines(bool rows);
    // which: fcColumns and/or fcRows.
    static constexpr int fcColumns = 1, fcRows = 2;
    void FitCells(int which, int margin);

private:
    bool lostCharacters_ = false;
    std::uint8_t colKinds_[1000] = {};
};

}  // namespace kalmeto
