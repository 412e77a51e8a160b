// The cost pages: the page store behind the one cost table, the page totals,
// the row completion and the row commands, and the category cell.
#include "calc/CostPages.h"

#include <algorithm>

#include "calc/Cp1251.h"
#include "calc/StringConstant.h"
#include "components/MathSG.h"
#include "mainwindow/MainUnit.h"
#include "windows/KategorySelect.h"
#include "windows/ResumeUnit.h"

namespace kalmeto {

namespace {

constexpr int kPrice = 1, kQuantity = 2, kCost = 3, kCategory = 4, kSubcategory = 5;

// Sets a flag for the lifetime of the scope and puts back what it was.
class FlagScope {
public:
    FlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~FlagScope() { flag_ = saved_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
private:
    bool& flag_;
    bool saved_;
};

// At most 255 characters (one byte each in the files' code page).
std::string_view Cut255(std::string_view text) {
    return text.size() <= 255 ? text : Utf8Prefix(text, 255);
}

Extended Money(const TMathSG& grid, int col, int row) {
    return grid.GetCellCurr(col, row).ToExtended();
}

// x rounded as money into money; false (money untouched) when it does not fit.
bool AsMoney(Extended x, Currency& money) {
    try {
        money = RoundMoney(x);
        return true;
    } catch (const ArithmeticError&) {
        return false;
    }
}

bool FitsMoney(Extended x) {
    Currency unused;
    return AsMoney(x, unused);
}

// A figure in the general money format; empty when it does not fit money.
std::string MoneyTextOrEmpty(Extended x) {
    try {
        return FormatMoney(RoundMoney(x));
    } catch (const ArithmeticError&) {
        return std::string();
    }
}

}  // namespace

bool CompleteCostRow(TMathSG& grid, int col, int row) {
    if (col < kPrice || col > kCost) return true;
    if (row < grid.FixedRows() || row >= grid.RowCount()) return true;
    try {
        if (col == kCost) {
            const Extended price = Money(grid, kPrice, row);
            if (price != 0)
                grid.SetCellCurr(kQuantity, row, RoundMoney(Money(grid, kCost, row) / price));
            return true;
        }
        const int other = col == kPrice ? kQuantity : kPrice;
        // Everything is computed before anything is written, so that a number
        // beyond the money range leaves the row exactly as typed.
        if (grid.Cells(col, row).empty()) {
            grid.SetCells(other, row, "");
        } else if (!grid.Cells(other, row).empty()) {
            grid.SetCellCurr(kCost, row,
                             RoundMoney(Money(grid, kPrice, row) * Money(grid, kQuantity, row)));
        } else {
            const Extended value = Money(grid, col, row);
            if (grid.Cells(kCost, row).empty() || value == 0) {
                const Currency cost = RoundMoney(value * 1);
                grid.SetCellCurr(other, row, Currency::FromUnits(10000));
                grid.SetCellCurr(kCost, row, cost);
            } else {
                grid.SetCellCurr(other, row, RoundMoney(Money(grid, kCost, row) / value));
            }
        }
        return true;
    } catch (const ArithmeticError&) {
        // Numbers beyond the money range: the row stays as typed; the
        // recalculation that follows shows the error indicator.
        return false;
    }
}

// ---- page store -------------------------------------------------------------------

void TMainForm::CommitEdit() {
    // A cell still being edited reaches the table before a command touches it.
    if (SG.EditorMode()) SG.SetEditorMode(false);
}

void TMainForm::SwitchPage() {
    CommitEdit();
    TC.SetEnabled(false);
    struct Reenable {
        TTabControl& tc;
        ~Reenable() { tc.SetEnabled(true); }
    } reenable{TC};
    const int left = CurrentPage;
    // The tab, CurrentPage and the table always tell of the same page: should
    // a step fail, the tab goes back to the page the table still holds, so
    // that the next switch cannot store one page's rows into another.
    auto backToLeftPage = [&] {
        TC.SetItemIndex(left);
        ShowTitle();
    };
    try {
        StorePage(left);
    } catch (...) {
        backToLeftPage();
        throw;
    }
    int selected = TC.TabIndex();
    if (selected < 0 || selected >= kPageCount) selected = 0;
    ShowTitle();
    try {
        ShowPage(selected);
    } catch (...) {
        // The record of the page left was brought up to date just above.
        backToLeftPage();
        try {
            ShowPage(left);
        } catch (...) {
        }
        throw;
    }
    CurrentPage = selected;
}

void TMainForm::MarkTableClean(int page) {
    const std::vector<std::uint8_t>& bytes = PageStore[page].Bytes();
    constexpr std::size_t header = 9;
    cleanBlock_.assign(bytes.size() > header ? bytes.begin() + header : bytes.end(), bytes.end());
    cleanPage_ = page;
    tableDirty_ = false;
}

void TMainForm::StorePage(int page) {
    if (page < 0 || page >= kPageCount) return;
    TMathStream& record = PageStore[page];
    Currency percent;
    try {
        percent = ERash.TextCurr();
    } catch (const ArithmeticError&) {
        // A percentage the record cannot hold is stored as 0; the page's
        // figures were made with the multiplier of 0 % already.
        percent = Currency();
        Calc.PercentUnreadable[page] = false;
    }
    constexpr std::size_t header = 9;
    const std::vector<std::uint8_t>& bytes = record.Bytes();
    if (page == cleanPage_ && !tableDirty_ && bytes.size() == header + cleanBlock_.size() &&
        std::equal(cleanBlock_.begin(), cleanBlock_.end(), bytes.begin() + header)) {
        // The rows are in the record already.
        record.SetPosition(0);
        record.WriteMoney(percent);
        record.WriteBool(CBNRash.Checked());
        return;
    }
    auto write = [&] {
        record.Clear();
        record.WriteMoney(percent);
        record.WriteBool(CBNRash.Checked());
        SG.SaveToStream(record);
        record.SetSize(record.Position());
    };
    try {
        write();
    } catch (const ArithmeticError&) {
        // A money cell beyond the money range cannot travel as money: the
        // page keeps its texts as typed by storing those columns as text.
        SG.SetColKind(kPrice, ckText);
        SG.SetColKind(kCost, ckText);
        write();
        SG.SetColKind(kPrice, ckMoney);
        SG.SetColKind(kCost, ckMoney);
    }
    MarkTableClean(page);
}

void TMainForm::ShowPage(int page) {
    if (page < 0 || page >= kPageCount) return;
    FlagScope loading(Loading, true);
    // The table's update ends also when a step below fails: a table left in
    // its update would tell no view of any later change.
    struct UpdateScope {
        TMathSG& grid;
        bool open = true;
        explicit UpdateScope(TMathSG& g) : grid(g) { grid.BeginUpdate(); }
        ~UpdateScope() {
            if (!open) return;
            try {
                grid.EndUpdate();
            } catch (...) {
            }
        }
        void End() {
            if (!open) return;
            open = false;
            grid.EndUpdate();
        }
    } update(SG);
    if (page == 7 && FormatVersion == 1) {
        // First-version files have no shift page.
        CBNRash.SetChecked(false);
        ERash.SetTextCurr(Currency());
        SG.SetRowCount(SG.FixedRows() + 1);
        EmptyRow(1);
        tableDirty_ = true;  // the grid tells of the change only at the end of the update
        StorePage(7);
    } else {
        TMathStream& record = PageStore[page];
        record.SetPosition(0);
        Currency percent;
        bool enabled = false;
        const bool header = record.ReadMoney(percent) && record.ReadBool(enabled);
        ERash.SetTextCurr(header ? percent : Currency());
        CBNRash.SetChecked(header && enabled);
        ERash.SetEnabled(CBNRash.Checked());
        bool loaded = header && SG.LoadFromStream(record, true);
        // Only a block in the page's own column kinds reads back unchanged.
        const bool usualKinds = SG.GetColKind(kPrice) == ckMoney && SG.GetColKind(kQuantity) == ckText &&
                                SG.GetColKind(kCost) == ckMoney && SG.GetColKind(kCategory) == ckText &&
                                SG.GetColKind(kSubcategory) == ckText;
        if (!loaded) {
            // A record that does not hold together shows as one empty row,
            // never as the previous page's rows.
            SG.SetRowCount(SG.FixedRows() + 1);
            EmptyRow(1);
        }
        SG.NumberLines(true);
        SG.SetColKind(kPrice, ckMoney);
        SG.SetColKind(kQuantity, ckText);
        SG.SetColKind(kCost, ckMoney);
        update.End();
        if (loaded && usualKinds && record.Position() == record.Size())
            MarkTableClean(page);
        else
            tableDirty_ = true;
    }
    update.End();
    ShowPageTotals(page);
}

std::string TMainForm::PageTitleLine(int page) const {
    if (page < 0 || page >= kPageCount) page = 0;
    const std::string unit =
        page >= 9 ? "\"%\"" : "денежная единица \"" + CurrencyName() + "\"";
    return "   " + PageTitles()[page] + "." + "    " + "Единица измерения" + " — " + unit;
}

void TMainForm::ShowTitle() {
    const std::string line = PageTitleLine(TC.TabIndex());
    if (PStrTitl.Caption != line) {
        PStrTitl.Caption = line;
        PStrTitl.Changed.Notify();
    }
}

// ---- totals -----------------------------------------------------------------------

void TMainForm::UpdatePageTotals(bool sum, bool unforeseen, int page) {
    if (page < 0 || page >= kPageCount) return;
    if (sum) {
        // Summed in units of 1/10000 as the money values are; wide enough
        // that no number of rows can overflow it.
        __int128 units = 0;
        bool unreadable = false;
        for (int r = SG.RowCount() - 1; r >= SG.FixedRows(); --r) {
            try {
                units += SG.GetCellCurr(kCost, r).Units();
            } catch (const ArithmeticError&) {
                unreadable = true;  // a cost beyond the money range
            }
        }
        Calc.PageSum[page] = static_cast<Extended>(units) / 10000;
        Calc.CostUnreadable[page] = unreadable;
    }
    if (unforeseen) {
        Extended multiplier = 1;
        bool unreadable = false;
        if (ERash.Enabled()) {
            try {
                multiplier = 1 + ERash.TextCurr().ToExtended() / 100;
            } catch (const ArithmeticError&) {
                unreadable = true;  // a percentage beyond the money range
            }
        }
        Calc.UnforeseenMultiplier[page] = multiplier;
        Calc.PercentUnreadable[page] = unreadable;
    }
    if (sum || unforeseen) {
        // Once, from the new sum and the new multiplier together.
        Calc.PageTotal[page] = Calc.UnforeseenMultiplier[page] * Calc.PageSum[page];
        if (page == 0) {
            Currency investments;
            if (PageFiguresKnown(0) && AsMoney(Calc.PageTotal[0], investments))
                ERaz.SetTextCurr(investments);
            else
                ERaz.SetText(std::string());
        }
        ShowPageTotals(page);
    }
    if (unforeseen) UnforeseenHint();
}

bool TMainForm::PageFiguresKnown(int page) const {
    return !Calc.CostUnreadable[page] && !Calc.PercentUnreadable[page];
}

bool TMainForm::PageFiguresFitMoney(int page) const {
    if (page < 0 || page >= kPageCount) return true;
    const Extended sum = Calc.PageSum[page];
    return PageFiguresKnown(page) && FitsMoney(sum) &&
           FitsMoney((Calc.UnforeseenMultiplier[page] - 1) * sum) && FitsMoney(Calc.PageTotal[page]);
}

void TMainForm::ShowPageTotals(int page) {
    if (page < 0 || page >= kPageCount) return;
    // A figure that is not known or does not fit money is left empty; the
    // recalculation shows the error indicator for it.
    const Extended sum = Calc.PageSum[page];
    const bool sumKnown = !Calc.CostUnreadable[page];
    const bool known = PageFiguresKnown(page);
    SGStrRes.SetCells(0, 1, sumKnown ? MoneyTextOrEmpty(sum) : std::string());
    SGStrRes.SetCells(1, 1,
                      known ? MoneyTextOrEmpty((Calc.UnforeseenMultiplier[page] - 1) * sum) : std::string());
    SGStrRes.SetCells(2, 1, known ? MoneyTextOrEmpty(Calc.PageTotal[page]) : std::string());
}

// ---- editing ------------------------------------------------------------------------

void TMainForm::SGSetEditText(int col, int row, const std::string& /*text*/) { RowEdited(col, row); }

void TMainForm::RowEdited(int col, int row) {
    if (col >= kPrice && col <= kCost) {
        CompleteCostRow(SG, col, row);
        if (col == kCost) EnsureCostForCategory(row);
        Recalculate(false, false, true, false);
    }
    FeedCategoryIndex();
}

void TMainForm::EmptyRow(int row) { SG.ClearRow(row); }

void TMainForm::AddRow() {
    CommitEdit();
    const int row = SG.RowCount();
    SG.SetRowCount(row + 1);
    SG.ClearRow(row);
    SG.SetCells(0, row, FormatWholeNumber(row));
    SetModified(true);
}

void TMainForm::DeleteRow(bool ask) {
    CommitEdit();
    const int count = SG.RowCount();
    if (count <= SG.FixedRows()) return;
    int row = SG.Row();
    if (row < SG.FixedRows() || row >= count) row = SG.FixedRows();
    const bool ok = !ask || AskOkCancel(Dlg, DeleteRowQuestion(SG.Cells(0, row)));
    if (ok) {
        if (count == SG.FixedRows() + 1) {
            EmptyRow(row);
        } else {
            SG.BeginUpdate();
            for (int r = row; r < count - 1; ++r)
                for (int c = kPrice; c <= kSubcategory; ++c) SG.SetCells(c, r, SG.Cells(c, r + 1));
            SG.SetRowCount(count - 1);
            SG.EndUpdate();
        }
    }
    Recalculate(false, false, true, false);
    FeedCategoryIndex();
}

void TMainForm::ClearTable(bool ask) {
    CommitEdit();
    if (ask && !AskOkCancel(Dlg, texts::ClearTableQuestion)) return;
    SG.SetRowCount(SG.FixedRows() + 1);
    DeleteRow(false);
}

void TMainForm::RowUp() {
    CommitEdit();
    const int row = SG.Row();
    SG.SwapRows(row, row - 1, false, false, true);
    SetModified(true);
}

void TMainForm::RowDown() {
    CommitEdit();
    const int row = SG.Row();
    SG.SwapRows(row, row + 1, false, false, true);
    SetModified(true);
}

// ---- unforeseen costs -------------------------------------------------------------

void TMainForm::CBNRashClick() {
    ERash.SetEnabled(CBNRash.Checked());
    Recalculate(false, false, false, true);
}

// ---- the category cell ------------------------------------------------------------

void TMainForm::SGSelectCell(int col, int /*row*/, bool& /*canSelect*/) {
    // The category is set only through the chooser.
    SG.SetOption(goEditing, col != kCategory);
}

void TMainForm::SGDblClick() {
    if (SG.Col() == kCategory) OpenCategoryChooser(SG.Row());
}

void TMainForm::SGKeyPress(char32_t& key) {
    if (key == U'\r' && SG.Col() == kCategory) OpenCategoryChooser(SG.Row());
}

TMainForm::TChooserPlace TMainForm::ChooserPlaceFor(int row) const {
    const TGridRect cell = SG.CellRect(kCategory, row);
    TChooserPlace place;
    place.Left = SG.ClientOriginX + cell.Left - 1;
    place.Top = SG.ClientOriginY + cell.Top - 2;
    place.Width = SG.ColWidths(kSubcategory) + SG.ColWidths(kCategory) + 5;
    return place;
}

void TMainForm::OpenCategoryChooser(int row) {
    if (!FormCB) return;
    if (row < SG.FixedRows() || row >= SG.RowCount()) return;
    {
        // The category cell becomes current without the selection handler.
        TSelectCellEvent saved = std::move(SG.OnSelectCell);
        SG.OnSelectCell = nullptr;
        SG.FocusCell(kCategory, row);
        SG.OnSelectCell = std::move(saved);
    }
    const TChooserPlace place = ChooserPlaceFor(row);
    FormCB->Left = place.Left;
    FormCB->Top = place.Top;
    FormCB->Width = place.Width;
    FormCB->CB.Text = SG.Cells(kCategory, row);
    FormCB->FRow = row;
    FormCB->SetVisible(true);
    FormCB->FormActivate();
}

void TMainForm::CategoryChosen() {
    if (!FormCB) return;
    const int row = FormCB->FRow;
    // The table may have changed under an open chooser.
    if (row < SG.FixedRows() || row >= SG.RowCount()) return;
    const std::string& text = FormCB->CB.Text;
    SG.SetCells(kCategory, row, text != UntitledCategoryName() ? text : std::string());
    EnsureCostForCategory(row);
    FeedCategoryIndex();
}

void TMainForm::EnsureCostForCategory(int row) {
    if (SG.Cells(kCost, row).empty() && !SG.Cells(kCategory, row).empty())
        SG.SetCellCurr(kCost, row, Currency());
}

void TMainForm::IndexShownPage(int page) {
    if (!ResumeForm || page < 0 || page >= kPageCount) return;
    ResumeForm->ClearIndexPage(page);
    for (int r = SG.RowCount() - 1; r >= SG.FixedRows(); --r) {
        if (SG.Cells(kCost, r).empty()) continue;
        Currency cost;
        try {
            cost = SG.GetCellCurr(kCost, r);
        } catch (const ArithmeticError&) {
            continue;  // a cost beyond the money range has no place in the index
        }
        ResumeForm->AddIndexEntry(page, Cut255(SG.Cells(kCategory, r)),
                                  Cut255(SG.Cells(kSubcategory, r)), cost);
    }
}

void TMainForm::FeedCategoryIndex() {
    if (!ResumeForm) return;
    IndexShownPage(CurrentPage);
    ResumeForm->RebuildKnownCategories();
}

}  // namespace kalmeto
