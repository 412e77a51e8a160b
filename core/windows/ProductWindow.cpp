/*
 * Runs the window of the main product and of the auxiliary products made per unit of it. The user
 * edits SG2; cell edits and the commands that remove rows end in Recount, which derives AuxSum and
 * AuxCount from the table and asks link_ for a recalculation only when a user's change moved the
 * sum. Buttons, popup menu and row keys lead to the same bb methods. FormCreate has to come before
 * FormActivate, which uses the settings pointer kept there. Both link_ and dialogs_ may be null:
 * the table still works, but nothing is reported to the project and questions count as refused.
 */
#include "windows/ProductWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "windows/CalcState.h"
#include "windows/CostRow.h"
#include "base/StringConstant.h"
#include "base/IniFile.h"
#include "components/Placement.h"
#include "ports/Dialogs.h"
#include "base/VMathStream.h"
#include "components/SettingsSections.h"

namespace kalmeto {

namespace {

// Column 2, the quantity, has no name of its own but lies inside the tests from kPriceCol to
// kCostCol.
constexpr int kNameCol = 0, kPriceCol = 1, kCostCol = 3;
constexpr int kAuxCols = 4;

bool Empty(const TMathSG& grid, int col, int row) { return grid.Cells(col, row).empty(); }

// A cell as 1/10000 units, rounded as money reading rounds, but without the
// range check: a huge typed or loaded value then shows in the sum and makes
// the recalculation report its error, instead of breaking off the counting.
Extended CellUnits(const TMathSG& grid, int col, int row) {
    // 12.34567 becomes 123456.7 and then 123457 units. Adding whole units keeps decimal fractions
    // from building up an error in the sum. In the default rounding mode an exact half goes to the
    // even neighbour.
    return std::nearbyint(ReadRealNumber(grid.Cells(col, row)) * 10000.0L);
}

// The keys of the main window's row commands (Shift+Ins, Shift+Del, Ctrl+Del,
// Ctrl+Up, Ctrl+Down). This window shares the main window's menu keys, so its
// tables take these themselves: the cost table is not in view here.
bool IsRowCommandKey(int key, TShiftState shift) {
    // Other bits of the shift state are masked off, and the rest must match exactly:
    // Ctrl+Shift+Del leaves two bits, equals neither case and is not a row command.
    const TShiftState mods = shift & (ssShift | ssAlt | ssCtrl);
    if (mods == ssShift) return key == vk::Insert || key == vk::Delete;
    if (mods == ssCtrl) return key == vk::Delete || key == vk::Up || key == vk::Down;
    return false;
}

}  // namespace

// Lays out the controls, binds the handlers and writes the fixed headings. The handlers capture
// this, so the window must not move while its controls are in use. The settings come later,
// through FormCreate.
TProductWindow::TProductWindow(Dialogs* dialogs)
    : mainProductPanel("Panel2"),
      mainProductLabel("Label2"),
      SG("SG"),
      auxProductsPanel(settings_section::kAuxProductsPanel, TAlign::alNone, 265),
      bbAdd("bbAdd"),
      bbDel("bbDel"),
      bbClear("bbClear"),
      bbUp("bbUp"),
      bbDown("bbDown"),
      SG2("SG2"),
      SB("SB"),
      N1("N1", "Добавить вид продукции"),
      N2("N2", "Удалить вид продукции"),
      N3("N3", "Очистить таблицу"),
      N4("N4", "Переместить строку вверх"),
      N5("N5", "Переместить строку вниз"),
      dialogs_(dialogs) {
    Name = settings_section::kProductWindow;
    SetCaption("Продукция");
    ClientWidth = 632;
    ClientHeight = 384;

    mainProductPanel.Height = 95;
    mainProductPanel.SetHint("Панель основной продукции");
    mainProductLabel.SetCaption("Основная продукция");
    mainProductLabel.Height = 25;

    SG.Top = 25;
    SG.Width = 630;
    SG.Height = 68;
    SG.SetColCount(10);
    SG.SetRowCount(3);
    SG.SetFixedRows(1);
    SG.SetFixedCols(1);
    SG.SetDefaultRowHeight(20);
    SG.SetColWidths(0, 128);
    // 128 for the names and nine columns of 54 make 614, which fits the table's width of 630 with
    // its scroll bars off.
    for (int c = 1; c < 10; ++c) SG.SetColWidths(c, 54);
    SG.SetScrollBars(TScrollStyle::ssNone);
    SG.SetOption(goEditing, false);
    SG.OnMouseMove = [this](TShiftState shift, int x, int y) { MainTableMouseMove(shift, x, y); };
    // The main product's rows are fixed: the row keys do nothing there.
    SG.TakesKey = IsRowCommandKey;
    SG.OnKeyDown = [](int& key, TShiftState shift) {
        if (IsRowCommandKey(key, shift)) key = 0;
    };

    auxProductsPanel.Left = 0;
    // The heights add up: the panel begins under the main product at 95, ends at 95 + 265 = 360
    // where the status bar starts, and 360 + 24 gives the client height of 384. AuxPanelToggled
    // works out the same sums when the panel changes.
    auxProductsPanel.Top = 95;
    auxProductsPanel.Width = 632;
    auxProductsPanel.Height = 265;
    auxProductsPanel.SetHint("Панель вспомогательной продукции");
    auxProductsPanel.SetButtonCaption("Вспомогательная продукция на единицу основной продукции");
    auxProductsPanel.SetButtonHint("панель вспомогательной продукции");
    auxProductsPanel.OnClientSetActive = [this](TControl* sender, bool value) { AuxPanelToggled(sender, value); };

    struct ButtonLook {
        TButton* button;
        int top;
        const char* caption;
        const char* hint;
        int image;
    };
    const ButtonLook buttons[] = {
        {&bbAdd, 32, "&добавить", "Добавить строку", 4},
        {&bbDel, 80, "&удалить", "Удалить строку", 5},
        {&bbClear, 128, "&очистить", "Очистить таблицу", 6},
        {&bbUp, 176, "в&верх", "Переместить строку вверх", 8},
        {&bbDown, 224, "в&низ", "Переместить строку вниз", 9},
    };
    for (const auto& b : buttons) {
        b.button->Left = 13;
        b.button->Top = b.top;
        b.button->Width = 79;
        b.button->Height = 33;
        b.button->Caption = b.caption;
        b.button->SetHint(b.hint);
        b.button->ImageIndex = b.image;
    }
    bbAdd.OnClick = [this] { bbAddClick(); };
    bbDel.OnClick = [this] { bbDelClick(true); };
    bbClear.OnClick = [this] { bbClearClick(true); };
    bbUp.OnClick = [this] { bbUpClick(); };
    bbDown.OnClick = [this] { bbDownClick(); };

    N1.ImageIndex = 4;
    N2.ImageIndex = 5;
    N3.ImageIndex = 6;
    N4.ImageIndex = 8;
    N5.ImageIndex = 9;
    // Copies of the buttons' handlers, so these lines must follow the assignments to the buttons.
    N1.OnClick = bbAdd.OnClick;
    N2.OnClick = bbDel.OnClick;
    N3.OnClick = bbClear.OnClick;
    N4.OnClick = bbUp.OnClick;
    N5.OnClick = bbDown.OnClick;
    PopupMenu1 = {&N1, &N2, &N3, &N4, &N5};

    SG2.Left = 106;
    SG2.Top = 31;
    SG2.Width = 515;
    SG2.Height = 225;
    SG2.SetColCount(kAuxCols);
    SG2.SetRowCount(2);
    SG2.SetFixedRows(1);
    SG2.SetFixedCols(0);
    SG2.SetTopLeft(0, SG2.FixedRows());  // no fixed column: column 0 is in view
    SG2.SetDefaultRowHeight(20);
    SG2.SetColWidths(0, 233);
    SG2.SetColWidths(1, 71);
    SG2.SetColWidths(2, 127);
    SG2.SetColWidths(3, 76);
    SG2.SetOption(goEditing, true);
    SG2.SetOption(goRangeSelect, true);
    SG2.OnSetEditText = [this](int col, int row, const std::string& text) { SG2SetEditText(col, row, text); };
    SG2.OnMouseMove = [this](TShiftState shift, int x, int y) { SG2MouseMove(shift, x, y); };
    SG2.SetOption(goTabs, true);
    SG2.OnPaste = [this](const std::string& text) { PasteRows(text); };
    // Enter past the last row adds one, as the row command does.
    SG2.OnAppendRow = [this] { bbAddClick(); };
    // The row keys are this table's own row commands, as the buttons are.
    SG2.TakesKey = IsRowCommandKey;
    SG2.OnKeyDown = [this](int& key, TShiftState shift) { SG2RowKey(key, shift); };

    SB.Left = 0;
    SB.Top = 360;
    SB.Width = 632;
    SB.Height = 24;
    SB.Panels = {TStatusPanel{std::string(), 350}, TStatusPanel{std::string(), 50}};

    // Fixed texts.
    const auto& titles = PeriodColumnHeaders();
    // The column number is also the index into the titles, so the list must reach index 9; its
    // first two entries are not used here.
    for (int c = 2; c < 10; ++c) SG.SetCells(c, 0, titles[static_cast<std::size_t>(c)]);
    SG.SetCells(1, 1, "(единиц)");
    SG2.ToLine(0, false, {"Наименование продукции", "Цена", "Количество", "Стоимость"});
    SG2.SetColKind(kPriceCol, ckMoney);
    // Price, quantity and cost count as money in every row; the name column is plain text.
    SG2.CellNumberKind = [](int col, int) {
        return col >= kPriceCol && col <= kCostCol ? TNumberKind::Money : TNumberKind::None;
    };
    SG2.MarksUnstorableTexts = true;
}

// The pointer is kept for FormActivate, so the settings object must still exist at the first
// activation.
void TProductWindow::FormCreate(TIniFile* settings) {
    settings_ = settings;
    if (settings) RestorePlacement(*this, *settings, false);
}

// Only the first activation loads the panel's state; later ones leave the panel as the user has
// it.
void TProductWindow::FormActivate() {
    if (Activated) return;
    Activated = true;
    LoadHidePanelFromIni(auxProductsPanel, settings_);
}

// Keeps the toggle in step when the window is hidden by some other way than the toggle itself.
void TProductWindow::FormHide() {
    if (Toggle) Toggle->SetActive(false);
}

void TProductWindow::FormDestroy(TIniFile* settings) {
    if (settings) SavePlacement(*this, *settings);
}

bool TProductWindow::Ask(const std::string& text) {
    // Without a way to ask, nothing is removed.
    return dialogs_ && AskOkCancel(*dialogs_, text);
}

// For changes that leave the sum as it was, such as an added empty row or a moved one: Recount
// would see no difference and report nothing, so the project is marked here.
void TProductWindow::Modified() {
    if (!link_) return;
    link_->NameStep("вспомогательная продукция", 0);
    link_->SetModified(true);
}

// --- hints ---

void TProductWindow::MainTableMouseMove(TShiftState /*shift*/, int x, int y) {
    // Starts at -1, so a point outside the cells falls into the branch that empties the hint, as
    // do the headings and the first two columns.
    int col = -1, row = -1;
    SG.MouseToCell(x, y, col, row);
    if (col >= 2 && row >= 1)
        SG.SetHint(SG.Cells(0, row) + " (" + SG.Cells(col, 0) + ") = " + SG.Cells(col, row));
    else
        SG.SetHint(std::string());
}

void TProductWindow::SG2MouseMove(TShiftState /*shift*/, int x, int y) {
    int col = -1, row = -1;
    SG2.MouseToCell(x, y, col, row);
    // Outside the cells the last hint stays, unlike in the main table.
    if (col < 0 || row < 0) return;
    if (row == 0)
        SG2.SetHint("Таблица вспомогательной продукции\r\n" + SG2.Cells(col, 0) + ".");
    else
        SG2.SetHint("Строка" + FormatWholeNumber(row) + "\r\n" + SG2.Cells(col, 0) + " = " +
                    SG2.Cells(col, row));
}

// --- editing ---

void TProductWindow::SG2SetEditText(int col, int row, const std::string& /*text*/) {
    // The step is named before Recount, which may start the recalculation.
    if (link_) link_->NameStep("вспомогательная продукция", 0);
    // A changed name has no bearing on the cost. The row is completed before the recount, so that
    // the sum takes the cost cell as CompleteCostRow leaves it.
    if (col >= kPriceCol && col <= kCostCol) CompleteCostRow(SG2, col, row);
    Recount(true);
}

void TProductWindow::AuxPanelToggled(TControl* /*sender*/, bool /*value*/) {
    // The status bar moves first, since the client height is taken from its new position. A panel
    // folded to a height of 25 would put the bar at 120 and make the window 144 high.
    SB.Top = auxProductsPanel.Top + auxProductsPanel.Height;
    SB.Changed.Notify();
    // The window fits itself to its contents.
    ClientHeight = SB.Top + SB.Height;
    Changed.Notify();
}

// --- row commands ---

void TProductWindow::bbAddClick() {
    // A table of more rows could not be saved and opened again.
    if (SG2.RowCount() - SG2.FixedRows() >= kMaxTableRows) {
        if (dialogs_) Warn(*dialogs_, RowLimitWarning());
        return;
    }
    SG2.SetRowCount(SG2.RowCount() + 1);
    FitNameColumn();
    SG2.ClearRow(SG2.RowCount() - 1);
    // The focus goes to the new row in the column it was in; a negative column is taken as the
    // first.
    SG2.FocusCell(std::max(SG2.Col(), kNameCol), SG2.RowCount() - 1);
    // An empty row adds nothing to the sum or the count, so marking the project is enough and no
    // recount is needed.
    Modified();
}

// Writes tab-separated text from the current cell to the right and down, adding rows as needed up
// to kMaxTableRows. From column 2, a line of four fields fills the quantity and the cost, and the
// other two fields are dropped.
void TProductWindow::PasteRows(const std::string& text) {
    if (SG2.EditorMode()) SG2.SetEditorMode(false);
    const auto lines = ParseTabText(text);
    const int firstCol = std::max(SG2.Col(), kNameCol);
    // Pasting begins below the headings even if the current row is one of them.
    const int firstRow = std::max(SG2.Row(), SG2.FixedRows());
    bool beyondLimit = false;
    for (std::size_t i = 0; i < lines.size() && !beyondLimit; ++i) {
        const int row = firstRow + static_cast<int>(i);
        while (row >= SG2.RowCount()) {
            if (SG2.RowCount() - SG2.FixedRows() >= kMaxTableRows) {
                // The break leaves only the inner loop; the flag then stops the writing of this
                // line and the outer loop. Rows filled before the limit was met stay.
                beyondLimit = true;
                break;
            }
            SG2.SetRowCount(SG2.RowCount() + 1);
            SG2.ClearRow(SG2.RowCount() - 1);
            Modified();
        }
        if (beyondLimit) break;
        for (std::size_t j = 0; j < lines[i].size(); ++j) {
            const int col = firstCol + static_cast<int>(j);
            if (col >= kAuxCols) break;
            // An empty field is skipped, so it does not wipe out what the cell already holds.
            if (!lines[i][j].empty()) SG2.CommitEditText(col, row, lines[i][j]);
        }
    }
    FitNameColumn();
    if (beyondLimit && dialogs_) Warn(*dialogs_, PasteRowLimitWarning());
}

// With byUser false there is no question, no named step and no recalculation; bbClearClick uses it
// this way to empty the one row it has left.
void TProductWindow::bbDelClick(bool byUser) {
    const int fixed = SG2.FixedRows();
    const int dataRows = SG2.RowCount() - fixed;
    if (dataRows > 0) {
        // A current row outside the data is moved to the nearest data row. The limits are in order
        // because there is at least one data row here.
        const int row = std::clamp(SG2.Row(), fixed, SG2.RowCount() - 1);
        if (!byUser || Ask(DeleteRowQuestion(SG2.Cells(kNameCol, row)))) {
            if (byUser && link_) link_->NameStep("вспомогательная продукция", 0);
            // The last data row is emptied rather than removed, so that a row to type in remains.
            if (dataRows == 1) {
                SG2.ClearRow(fixed);
            } else {
                SG2.BeginUpdate();
                // Each later row is copied one up and the last one is cut off: deleting B from A,
                // B, C copies C over B and leaves A, C.
                for (int r = row; r + 1 < SG2.RowCount(); ++r)
                    for (int c = 0; c < SG2.ColCount(); ++c) SG2.SetCells(c, r, SG2.Cells(c, r + 1));
                SG2.SetRowCount(SG2.RowCount() - 1);
                SG2.EndUpdate();
            }
        }
    }
    // Also runs after a refused question; the sum is then unchanged and nothing is recalculated.
    Recount(byUser);
}

void TProductWindow::bbClearClick(bool byUser) {
    if (byUser && !Ask(texts::ClearTableQuestion)) return;
    if (byUser && link_) link_->NameStep("вспомогательная продукция", 0);
    // Leaves the heading and one data row, so the call below takes its branch for a single row,
    // clears it and recounts.
    SG2.SetRowCount(2);
    bbDelClick(false);
    // The recount inside bbDelClick(false) asks for no recalculation, so it is asked for here,
    // once, whether or not the sum has changed.
    if (byUser && link_) link_->Recalculate(TReread::Product);
}

void TProductWindow::SG2RowKey(int& key, TShiftState shift) {
    if (!IsRowCommandKey(key, shift)) return;
    if (SG2.EditorMode()) {
        // The open editor keeps its own Shift+Ins, Shift+Del and Ctrl+Del.
        if (key == vk::Insert || key == vk::Delete) return;
        // Moving a row needs the editor closed first, so that the text being typed is not left
        // open over a row that moves.
        SG2.SetEditorMode(false);
    }
    const int pressed = key;
    // Zeroed to mark the key as taken, before the command runs; the copy above tells which command
    // it was. Of the Delete keys, Shift deletes the row and Ctrl clears the table.
    key = 0;
    if (pressed == vk::Up) bbUpClick();
    else if (pressed == vk::Down) bbDownClick();
    else if (pressed == vk::Insert) bbAddClick();
    else if (shift & ssShift) bbDelClick(true);
    else bbClearClick(true);
}

// The order of the rows does not enter the sum, so the move only marks the project as modified.
void TProductWindow::bbUpClick() {
    const int row = SG2.Row();
    SG2.SwapRows(row, row - 1, false, false, true);
    Modified();
}

void TProductWindow::bbDownClick() {
    const int row = SG2.Row();
    SG2.SwapRows(row, row + 1, false, false, true);
    Modified();
}

// --- operations ---

void TProductWindow::Recount(bool byUser) {
    // Kept to tell whether the sum has moved. Costs of 10.5 and 2.25 are added as 105000 + 22500 =
    // 127500 units, giving 12.75.
    const Extended old = AuxSum;
    Extended units = 0;
    int count = 0;
    for (int r = SG2.RowCount() - 1; r >= SG2.FixedRows(); --r) {
        if (!Empty(SG2, kCostCol, r)) {
            ++count;
            units += CellUnits(SG2, kCostCol, r);
        } else if (!Empty(SG2, kNameCol, r)) {
            // A row with a name but no cost counts as a product and adds nothing; a row with
            // neither is not counted, even if it has a price or a quantity.
            ++count;
        }
    }
    AuxSum = units / 10000;
    AuxCount = count;
    RefreshStatus();
    // An exact comparison will do: the same cells added in the same order give the same number. A
    // change of name alters only the count and starts no recalculation.
    if (byUser && AuxSum != old && link_) link_->Recalculate(TReread::Product);
}

// Part of the text comes from cell (1, 2) of the main product's table, so this has to be called
// again when that cell changes.
void TProductWindow::RefreshStatus() {
    SB.SetPanelText(0, "Наименований дополнительной продукции — " + FormatWholeNumber(AuxCount));
    SB.SetPanelText(1, "На сумму " + SG.Cells(1, 2) + " = " + FormatReal(AuxSum));
}

void TProductWindow::FitNameColumn() {
    if (SG2.ClientWidth <= 0) return;  // not laid out yet
    // 278 takes in the other three columns, 71 + 127 + 76 = 274, and 4 more. A client width of 511
    // gives the name column its 233; below 278 it becomes 0, not negative.
    SG2.SetColWidths(0, std::max(0, SG2.ClientWidth - 278));
}

// Reads the table and brings it back to at least four columns and one data row, which the other
// methods count on.
bool TProductWindow::LoadAuxProducts(TMathStream& stream) {
    const bool read = SG2.LoadFromStream(stream, true);
    if (read) {
        // A block with no rows or fewer columns (a damaged file) must not take
        // away the header row, the one data row or a column of the table.
        if (SG2.ColCount() < kAuxCols) {
            // The number of columns that were read is kept, so that only the added ones get a
            // width below. The widths repeat those of the constructor.
            const int had = SG2.ColCount();
            SG2.SetColCount(kAuxCols);
            const int widths[kAuxCols] = {233, 71, 127, 76};
            for (int c = had; c < kAuxCols; ++c) SG2.SetColWidths(c, widths[c]);
            SG2.ToLine(0, false, {"Наименование продукции", "Цена", "Количество", "Стоимость"});
        }
        if (SG2.RowCount() < 2) {
            SG2.SetRowCount(2);
            SG2.SetFixedRows(1);
            SG2.ClearRow(1);
        }
    }
    // Done after a failed read too, so that sum and status match whatever the table now holds.
    // Loading is not a user's change, so no recalculation is asked for.
    Recount(false);
    return read;
}

}  // namespace kalmeto
