// The cost pages: the page store behind the one cost table, the page totals,
// the row commands, and the category cell.
#include "windows/CostRow.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Cp1251.h"
#include "base/FlagScope.h"
#include "base/StringConstant.h"
#include "components/MathSG.h"
#include "mainwindow/MainWindow.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {

namespace {

constexpr int kPrice = 1, kQuantity = 2, kCost = 3, kCategory = 4, kSubcategory = 5;

// The page tabs take no click while a page is being switched; enabled again
// also when the switch fails.
class TabsOffScope {
public:
    explicit TabsOffScope(TTabControl& tabs) : tabs_(tabs) { tabs_.SetEnabled(false); }
    ~TabsOffScope() { tabs_.SetEnabled(true); }
    TabsOffScope(const TabsOffScope&) = delete;
    TabsOffScope& operator=(const TabsOffScope&) = delete;

private:
    TTabControl& tabs_;
};

// At most 255 characters (one byte each in the files' code page).
std::string_view Cut255(std::string_view text) {
    return text.size() <= 255 ? text : Utf8Prefix(text, 255);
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

// ---- page store -------------------------------------------------------------------

void TMainWindow::CommitEdit() {
    // A cell still being edited reaches the table before a command touches it.
    if (SG.EditorMode()) SG.SetEditorMode(false);
}

void TMainWindow::SwitchPage() {
    CommitEdit();
    const TabsOffScope tabsOff(pageTabs);
    const int left = CurrentPage;
    // The tab, CurrentPage and the table always tell of the same page: should
    // a step fail, the tab goes back to the page the table still holds, so
    // that the next switch cannot store one page's rows into another.
    auto backToLeftPage = [&] {
        pageTabs.SetItemIndex(left);
        ShowTitle();
    };
    try {
        StorePage(left);
    } catch (...) {
        backToLeftPage();
        throw;
    }
    int selected = pageTabs.TabIndex();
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

bool TMainWindow::SwitchToShownPage() {
    int selected = pageTabs.TabIndex();
    if (selected < 0 || selected >= kPageCount) selected = 0;
    if (CurrentPage != selected || cleanPage_ != selected || tableDirty_ || SG.EditorMode()) return false;
    if (!RecordAsMarked(selected)) return false;
    const TabsOffScope tabsOff(pageTabs);
    // The rows are in the record already: only its box and percentage change.
    StorePage(selected);
    ShowTitle();
    {
        FlagScope loading(Loading, true);
        ShowUnforeseenOfRecord(PageStore[selected]);
        ShowPageTotals(selected);
    }
    CurrentPage = selected;
    return true;
}

void TMainWindow::MarkTableClean(int page) {
    // Shared, not copied: the record is as large as the table.
    cleanRecord_ = PageStore[page].Share();
    cleanPage_ = page;
    tableDirty_ = false;
}

bool TMainWindow::ShowChangedRecord(int page, std::shared_ptr<const std::vector<std::uint8_t>> record) {
    if (!record || page < 0 || page >= kPageCount || page != CurrentPage || page != pageTabs.TabIndex()) return false;
    if (cleanPage_ != page || tableDirty_ || SG.EditorMode() || !RecordAsMarked(page)) return false;
    if (page == 7 && FormatVersion == 1) return false;
    const bool usualKinds = SG.GetColKind(kPrice) == ckMoney && SG.GetColKind(kQuantity) == ckText &&
                            SG.GetColKind(kCost) == ckMoney && SG.GetColKind(kCategory) == ckText &&
                            SG.GetColKind(kSubcategory) == ckText;
    const std::vector<std::uint8_t>& shown = PageStore[page].Bytes();
    if (!usualKinds || shown.size() < kPageRecordHead || record->size() < kPageRecordHead) return false;
    {
        FlagScope loading(Loading, true);
        if (!SG.ShowChangedCells(shown.data() + kPageRecordHead, shown.size() - kPageRecordHead,
                                 record->data() + kPageRecordHead, record->size() - kPageRecordHead))
            return false;
        PageStore[page].AdoptShared(std::move(record));
        ShowUnforeseenOfRecord(PageStore[page]);
    }
    PageStore[page].SetPosition(PageStore[page].Size());
    MarkTableClean(page);
    return true;
}

bool TMainWindow::RecordAsMarked(int page) const {
    if (!cleanRecord_) return false;
    const std::vector<std::uint8_t>& bytes = PageStore[page].Bytes();
    const std::vector<std::uint8_t>& marked = *cleanRecord_;
    const std::size_t block = marked.size() > kPageRecordHead ? marked.size() - kPageRecordHead : 0;
    if (bytes.size() != kPageRecordHead + block) return false;
    if (&bytes == &marked) return true;
    return std::equal(marked.end() - static_cast<std::ptrdiff_t>(block), marked.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(kPageRecordHead));
}

void TMainWindow::StorePage(int page) {
    if (page < 0 || page >= kPageCount) return;
    TMathStream& record = PageStore[page];
    Currency percent;
    try {
        percent = unforeseenPercentField.TextCurr();
    } catch (const ArithmeticError&) {
        // A percentage the record cannot hold is stored as 0; the page's
        // figures were made with the multiplier of 0 % already.
        percent = Currency();
        Calc.PercentUnreadable[page] = false;
    }
    if (page == cleanPage_ && !tableDirty_ && RecordAsMarked(page)) {
        // The rows are in the record already. A header that stays as it is
        // is not written: the record may be shared (an undo step keeps it).
        std::uint8_t head[kPageRecordHead];
        const std::int64_t units = percent.Units();
        for (std::size_t i = 0; i < 8; ++i) head[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(units) >> (8 * i));
        head[8] = unforeseenCheck.Checked() ? 1 : 0;
        const std::vector<std::uint8_t>& bytes = record.Bytes();
        if (bytes.size() >= kPageRecordHead && std::equal(head, head + kPageRecordHead, bytes.begin())) {
            record.SetPosition(kPageRecordHead);
            return;
        }
        record.SetPosition(0);
        record.WriteMoney(percent);
        record.WriteBool(unforeseenCheck.Checked());
        return;
    }
    auto write = [&] {
        record.Clear();
        record.WriteMoney(percent);
        record.WriteBool(unforeseenCheck.Checked());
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
    if (SG.LastBlockLostCharacters())
        KeepPageTexts(page);
    else
        keptTexts_[static_cast<std::size_t>(page)].clear();
    MarkTableClean(page);
}

namespace {

// Whether the cost table a page record was just shown from stores back as
// exactly these bytes, so that storing it may be skipped: no cell marked
// present with an empty text (it shows empty and is stored as absent), no
// mask bit past the last row, at least one row (the table always shows one),
// money that reads back from its text as the same units, and values that
// fill the block. The kinds are the caller's to check.
bool StoresAsShown(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t header = 9;
    if (size < header + 12) return false;
    const std::uint8_t* const block = data + header;
    std::int32_t length = 0, cols = 0, rows = 0;
    std::memcpy(&length, block, 4);
    std::memcpy(&cols, block + 4, 4);
    std::memcpy(&rows, block + 8, 4);
    if (length < 12 || static_cast<std::size_t>(length) != size - header || cols != kSubcategory || rows < 1)
        return false;
    const std::size_t end = static_cast<std::size_t>(length);
    std::size_t at = 12;
    for (int c = 0; c < cols; ++c) {
        if (at >= end) return false;
        const std::uint8_t kind = block[at++];
        if (kind != ckText && kind != ckMoney) return false;
        for (std::int32_t group = 0; group < rows; group += 8) {
            if (at >= end) return false;
            const unsigned inGroup = static_cast<unsigned>(std::min<std::int32_t>(8, rows - group));
            const unsigned mask = block[at++];
            if (mask >> inGroup) return false;
            for (unsigned bits = mask; bits != 0; bits &= bits - 1) {
                if (kind == ckText) {
                    if (at >= end || block[at] == 0 || 1u + block[at] > end - at) return false;
                    at += 1u + block[at];
                    continue;
                }
                if (8 > end - at) return false;
                std::int64_t units = 0;
                std::memcpy(&units, block + at, 8);
                // Up to 14 integer digits the money text reads back as these units.
                if (units <= -1000000000000000000LL || units >= 1000000000000000000LL) return false;
                at += 8;
            }
        }
    }
    return at == end;
}

}  // namespace

void TMainWindow::ShowPage(int page) {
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
        unforeseenCheck.SetChecked(false);
        unforeseenPercentField.SetTextCurr(Currency());
        SG.SetRowCount(SG.FixedRows() + 1);
        EmptyRow(1);
        tableDirty_ = true;  // the grid tells of the change only at the end of the update
        StorePage(7);
    } else {
        TMathStream& record = PageStore[page];
        const bool header = ShowUnforeseenOfRecord(record);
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
        if (loaded) PutBackPageTexts(page);
        update.End();
        if (loaded && usualKinds && record.Position() == record.Size() && StoresAsShown(record.Data(), record.Size()))
            MarkTableClean(page);
        else
            tableDirty_ = true;
    }
    update.End();
    ShowPageTotals(page);
}

// ---- texts the file cannot hold ---------------------------------------------------

namespace {

// A cell's text as its page record gives it back: at most 255 bytes of
// Windows-1251, "?" for each character the code page lacks.
std::string AsRecordHolds(std::string_view text) {
    std::string bytes = Utf8ToCp1251(text);
    if (bytes.size() > 255) bytes.resize(255);
    return Cp1251ToUtf8(bytes);
}

// The cells of a table whose texts the file cannot hold as they are; a
// number column keeps its numbers only.
std::vector<TMainWindow::TKeptText> KeptCells(const TMathSG& grid) {
    std::vector<TMainWindow::TKeptText> kept;
    std::vector<int> texts;
    for (int c = grid.FixedCols(); c < grid.ColCount(); ++c)
        if (grid.GetColKind(c) == ckText) texts.push_back(c);
    // Row by row, as the table keeps its cells.
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
        for (const int c : texts) {
            const std::string& text = grid.Cells(c, r);
            if (!Cp1251Holds(text)) kept.push_back(TMainWindow::TKeptText{c, r, text});
        }
    return kept;
}

// Only where the table still holds what the text was stored as.
void PutBackCells(TMathSG& grid, const std::vector<TMainWindow::TKeptText>& kept) {
    for (const TMainWindow::TKeptText& k : kept)
        if (k.Row < grid.RowCount() && k.Col < grid.ColCount() && grid.Cells(k.Col, k.Row) == AsRecordHolds(k.Text))
            grid.SetCells(k.Col, k.Row, k.Text);
}

}  // namespace

void TMainWindow::KeepPageTexts(int page) { keptTexts_[static_cast<std::size_t>(page)] = KeptCells(SG); }

void TMainWindow::PutBackPageTexts(int page) { PutBackCells(SG, keptTexts_[static_cast<std::size_t>(page)]); }

TMainWindow::TKeptTexts TMainWindow::KeptTexts() const {
    TKeptTexts kept;
    const std::string& currency = calendarTable.Cells(1, 4);
    if (!Cp1251Holds(currency)) kept.Currency = currency;
    if (!Cp1251Holds(productNameField.Text())) kept.Product = productNameField.Text();
    for (const std::string& line : notes.Lines())
        if (!Cp1251Holds(line)) {
            kept.Notes = notes.Lines();
            break;
        }
    if (productWindow) kept.Aux = KeptCells(productWindow->SG2);
    kept.Pages = keptTexts_;
    return kept;
}

void TMainWindow::PutBackTexts(const TKeptTexts& kept) {
    FlagScope loading(Loading, true);
    keptTexts_ = kept.Pages;
    if (!kept.Currency.empty() && calendarTable.Cells(1, 4) == AsStoredInCp1251(kept.Currency)) {
        calendarTable.SetCells(1, 4, kept.Currency);
        ShowTitle();
    }
    if (!kept.Product.empty() && productNameField.Text() == AsStoredInCp1251(kept.Product)) productNameField.SetText(kept.Product);
    if (!kept.Notes.empty() && notes.Lines().size() == kept.Notes.size()) {
        bool same = true;
        for (std::size_t i = 0; same && i < kept.Notes.size(); ++i)
            same = notes.Lines()[i] == AsStoredInCp1251(kept.Notes[i]);
        if (same) notes.SetLines(kept.Notes);
    }
    if (productWindow) PutBackCells(productWindow->SG2, kept.Aux);
    PutBackPageTexts(CurrentPage);
    FeedCategoryIndex();
}

void TMainWindow::ForgetKeptTexts() {
    for (auto& kept : keptTexts_) kept.clear();
}

std::string TMainWindow::UnstorableCharacters() {
    CommitEdit();
    std::string all = CurrencyName() + productNameField.Text();
    for (const std::string& line : notes.Lines()) all += line;
    for (int p = 0; p < kPageCount; ++p) {
        if (p == CurrentPage) continue;  // the table tells of it
        for (const TKeptText& k : keptTexts_[static_cast<std::size_t>(p)]) all += k.Text;
    }
    for (const TKeptText& k : KeptCells(SG)) all += k.Text;
    if (productWindow)
        for (const TKeptText& k : KeptCells(productWindow->SG2)) all += k.Text;
    return Cp1251Lacks(all);
}

void TMainWindow::KeepTextsAsStored() {
    FlagScope loading(Loading, true);
    const bool modified = Modified;
    if (!Cp1251Holds(calendarTable.Cells(1, 4))) calendarTable.SetCells(1, 4, AsStoredInCp1251(calendarTable.Cells(1, 4)));
    if (!Cp1251Holds(productNameField.Text())) productNameField.SetText(AsStoredInCp1251(productNameField.Text()));
    std::vector<std::string> lines = notes.Lines();
    for (std::string& line : lines) line = AsStoredInCp1251(line);
    notes.SetLines(std::move(lines));
    auto grid = [](TMathSG& g) {
        for (const TKeptText& k : KeptCells(g)) g.SetCells(k.Col, k.Row, AsRecordHolds(k.Text));
    };
    grid(SG);
    if (productWindow) grid(productWindow->SG2);
    ForgetKeptTexts();
    ShowTitle();  // the currency's name is in it
    FeedCategoryIndex();
    // What the file holds now: no change of the project.
    SetModified(modified);
}

std::string TMainWindow::PageTitleLine(int page) const {
    if (page < 0 || page >= kPageCount) page = 0;
    const std::string unit =
        page >= 9 ? "\"%\"" : "денежная единица \"" + CurrencyName() + "\"";
    return "   " + PageTitles()[page] + "." + "    " + "Единица измерения" + " — " + unit;
}

void TMainWindow::ShowTitle() {
    const std::string line = PageTitleLine(pageTabs.TabIndex());
    if (pageTitlePanel.Caption != line) {
        pageTitlePanel.Caption = line;
        pageTitlePanel.Changed.Notify();
    }
}

// ---- totals -----------------------------------------------------------------------

void TMainWindow::UpdatePageTotals(bool sum, bool unforeseen, int page) {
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
        if (unforeseenPercentField.Enabled()) {
            try {
                multiplier = UnforeseenMultiplier(unforeseenPercentField.TextCurr(), true);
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
                investmentField.SetTextCurr(investments);
            else
                investmentField.SetText(std::string());
        }
        ShowPageTotals(page);
    }
    if (unforeseen) UnforeseenHint();
}

bool TMainWindow::PageFiguresKnown(int page) const {
    return !Calc.CostUnreadable[page] && !Calc.PercentUnreadable[page];
}

bool TMainWindow::PageFiguresFitMoney(int page) const {
    if (page < 0 || page >= kPageCount) return true;
    const Extended sum = Calc.PageSum[page];
    return PageFiguresKnown(page) && FitsMoney(sum) &&
           FitsMoney((Calc.UnforeseenMultiplier[page] - 1) * sum) && FitsMoney(Calc.PageTotal[page]);
}

void TMainWindow::ShowPageTotals(int page) {
    if (page < 0 || page >= kPageCount) return;
    // A figure that is not known or does not fit money is left empty; the
    // recalculation shows the error indicator for it.
    const Extended sum = Calc.PageSum[page];
    const bool sumKnown = !Calc.CostUnreadable[page];
    const bool known = PageFiguresKnown(page);
    pageTotalsTable.SetCells(0, 1, sumKnown ? MoneyTextOrEmpty(sum) : std::string());
    pageTotalsTable.SetCells(1, 1,
                             known ? MoneyTextOrEmpty((Calc.UnforeseenMultiplier[page] - 1) * sum) : std::string());
    pageTotalsTable.SetCells(2, 1, known ? MoneyTextOrEmpty(Calc.PageTotal[page]) : std::string());
}

// ---- editing ------------------------------------------------------------------------

void TMainWindow::CostTextSet(int col, int row, const std::string& /*text*/) {
    NameStep("ввод в ячейку");
    RowEdited(col, row);
}

void TMainWindow::RowEdited(int col, int row) {
    if (col >= kPrice && col <= kCost) {
        CompleteCostRow(SG, col, row);
        if (col == kCost) EnsureCostForCategory(row);
        Recalculate(TReread::PageSum);
    }
    FeedCategoryIndex();
}

// The unforeseen box from a page record's header (percentage and switch);
// leaves the record just behind the header. False when the header is cut.
bool TMainWindow::ShowUnforeseenOfRecord(TMathStream& record) {
    record.SetPosition(0);
    Currency percent;
    bool enabled = false;
    const bool header = record.ReadMoney(percent) && record.ReadBool(enabled);
    unforeseenPercentField.SetTextCurr(header ? percent : Currency());
    unforeseenCheck.SetChecked(header && enabled);
    unforeseenPercentField.SetEnabled(unforeseenCheck.Checked());
    return header;
}

void TMainWindow::EmptyRow(int row) { SG.ClearRow(row); }

void TMainWindow::AddRow() {
    CommitEdit();
    const int row = SG.RowCount();
    // A page of more rows could not be saved and opened again.
    if (row - SG.FixedRows() >= kMaxTableRows) {
        Warn(Dlg, RowLimitWarning());
        return;
    }
    NameStep("добавление строки");
    SG.SetRowCount(row + 1);
    SG.ClearRow(row);
    SG.SetCells(0, row, FormatWholeNumber(row));
    // The new row is where the work goes on.
    SG.FocusCell(std::clamp(SG.Col(), kPrice, kSubcategory), row);
    SetModified(true);
}

void TMainWindow::StepPage(int delta) {
    const int count = static_cast<int>(pageTabs.Items().size());
    if (count == 0) return;
    const int now = pageTabs.TabIndex() < 0 ? 0 : pageTabs.TabIndex();
    pageTabs.UserSelect(((now + delta) % count + count) % count);
}

void TMainWindow::DeleteCostCells() {
    CommitEdit();
    const TGridRect s = SG.Selection();
    NameStep("удаление ячеек");
    bool categories = false;
    // Right to left: the category goes before the cost it would keep at 0,
    // and the figures empty each other as typed ones do.
    for (int r = s.Top; r <= s.Bottom; ++r)
        for (int c = std::min(s.Right, kSubcategory); c >= std::max(s.Left, kPrice); --c) {
            if (SG.Cells(c, r).empty()) continue;
            if (c == kCategory) {
                SG.SetCells(c, r, std::string());
                categories = true;
            } else {
                SG.CommitEditText(c, r, std::string());
            }
        }
    if (categories) {
        SetModified(true);
        FeedCategoryIndex();
    }
}

void TMainWindow::PasteCostRows(const std::string& text) {
    CommitEdit();
    const auto lines = ParseTabText(text);
    if (lines.empty()) return;
    NameStep("вставка");
    const int firstCol = std::clamp(SG.Col(), kPrice, kSubcategory);
    const int firstRow = std::max(SG.Row(), SG.FixedRows());
    std::size_t dropped = 0;
    bool categories = false;
    bool beyondLimit = false;
    for (std::size_t i = 0; i < lines.size() && !beyondLimit; ++i) {
        const int row = firstRow + static_cast<int>(i);
        while (row >= SG.RowCount()) {
            if (SG.RowCount() - SG.FixedRows() >= kMaxTableRows) {
                beyondLimit = true;
                break;
            }
            const int added = SG.RowCount();
            SG.SetRowCount(added + 1);
            SG.ClearRow(added);
            SG.SetCells(0, added, FormatWholeNumber(added));
            SetModified(true);
        }
        if (beyondLimit) break;
        const auto& cells = lines[i];
        for (std::size_t j = 0; j < cells.size(); ++j) {
            const int col = firstCol + static_cast<int>(j);
            if (col > kSubcategory) {
                dropped = std::max(dropped, cells.size() - j);
                break;
            }
            // An empty cell is not typed: the row's completion fills what
            // its figures give, and nothing already there is emptied.
            if (cells[j].empty()) continue;
            if (col == kCategory) {
                const std::string tidy = TCategoryChooser::TidyCategory(cells[j]);
                SG.SetCells(kCategory, row, tidy != UntitledCategoryName() ? tidy : std::string());
                EnsureCostForCategory(row);
                categories = true;
            } else {
                SG.CommitEditText(col, row, cells[j]);
            }
        }
    }
    if (categories) {
        SetModified(true);
        FeedCategoryIndex();
    }
    if (beyondLimit) Warn(Dlg, PasteRowLimitWarning());
    if (dropped > 0 && Commands.ShowStatus)
        Commands.ShowStatus("Вставлено без лишних столбцов: в таблице нет места ещё для " +
                            FormatWholeNumber(static_cast<Int64>(dropped)));
}

void TMainWindow::DeleteRow(bool ask) {
    CommitEdit();
    const int count = SG.RowCount();
    if (count <= SG.FixedRows()) return;
    int row = SG.Row();
    if (row < SG.FixedRows() || row >= count) row = SG.FixedRows();
    const bool ok = !ask || AskOkCancel(Dlg, DeleteRowQuestion(SG.Cells(0, row)));
    if (ok) {
        NameStep("удаление строки");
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
    Recalculate(TReread::PageSum);
    FeedCategoryIndex();
}

void TMainWindow::ClearTable(bool ask) {
    CommitEdit();
    if (ask && !AskOkCancel(Dlg, texts::ClearTableQuestion)) return;
    NameStep("очистка страницы");
    SG.SetRowCount(SG.FixedRows() + 1);
    DeleteRow(false);
}

void TMainWindow::RowUp() {
    CommitEdit();
    NameStep("перемещение строки");
    const int row = SG.Row();
    SG.SwapRows(row, row - 1, false, false, true);
    SetModified(true);
}

void TMainWindow::RowDown() {
    CommitEdit();
    NameStep("перемещение строки");
    const int row = SG.Row();
    SG.SwapRows(row, row + 1, false, false, true);
    SetModified(true);
}

// ---- unforeseen costs -------------------------------------------------------------

void TMainWindow::UnforeseenChanged() {
    NameStep("непредвиденные затраты");
    unforeseenPercentField.SetEnabled(unforeseenCheck.Checked());
    Recalculate(TReread::Unforeseen);
}

// ---- the category cell ------------------------------------------------------------

void TMainWindow::CostCellSelecting(int col, int /*row*/, bool& /*canSelect*/) {
    // The category is set only through the chooser.
    SG.SetOption(goEditing, col != kCategory);
}

void TMainWindow::CostTableDoubleClick() {
    if (SG.Col() == kCategory) OpenCategoryChooser(SG.Row());
}

void TMainWindow::CostTableKeyPress(char32_t& key) {
    if (SG.Col() != kCategory) return;
    if (key == U'\r') {
        OpenCategoryChooser(SG.Row());
        key = 0;
    } else if (key >= 32 && key != 127) {
        // Typing over the cell: the chooser takes the character as its text
        // and lists the categories that hold it.
        std::string typed;
        AppendUtf8(typed, key);
        OpenCategoryChooser(SG.Row(), TCategoryChooser::TListOnOpen::Matching, &typed);
        key = 0;
    }
}

void TMainWindow::CostTableKeyDown(int& key, TShiftState shift) {
    // Alt+Down on the category cell: the chooser with its list open.
    if (key == vk::Down && (shift & ssAlt) && SG.Col() == kCategory) {
        OpenCategoryChooser(SG.Row(), TCategoryChooser::TListOnOpen::All);
        key = 0;
    }
}

TMainWindow::TChooserPlace TMainWindow::ChooserPlaceFor(int row) const {
    const TGridRect cell = SG.CellRect(kCategory, row);
    TChooserPlace place;
    place.Left = SG.ClientOriginX + cell.Left - 1;
    place.Top = SG.ClientOriginY + cell.Top - 2;
    place.Width = SG.ShownColWidth(kSubcategory) + SG.ShownColWidth(kCategory) + 5;
    return place;
}

void TMainWindow::OpenCategoryChooser(int row, TCategoryChooser::TListOnOpen list, const std::string* typed) {
    if (!categoryChooser) return;
    if (row < SG.FixedRows() || row >= SG.RowCount()) return;
    {
        // The category cell becomes current without the selection handler.
        TSelectCellEvent saved = std::move(SG.OnSelectCell);
        SG.OnSelectCell = nullptr;
        SG.FocusCell(kCategory, row);
        SG.OnSelectCell = std::move(saved);
    }
    const TChooserPlace place = ChooserPlaceFor(row);
    categoryChooser->Left = place.Left;
    categoryChooser->Top = place.Top;
    categoryChooser->Width = place.Width;
    categoryChooser->CB.Text = typed ? *typed : SG.Cells(kCategory, row);
    categoryChooser->ListOnOpen = list;
    categoryChooser->Row = row;
    categoryChooser->SetVisible(true);
    categoryChooser->FormActivate();
}

void TMainWindow::CategoryChosen() {
    if (!categoryChooser) return;
    const int row = categoryChooser->Row;
    // The table may have changed under an open chooser.
    if (row < SG.FixedRows() || row >= SG.RowCount()) return;
    NameStep("выбор категории");
    const std::string& text = categoryChooser->CB.Text;
    SG.SetCells(kCategory, row, text != UntitledCategoryName() ? text : std::string());
    EnsureCostForCategory(row);
    FeedCategoryIndex();
}

void TMainWindow::EnsureCostForCategory(int row) {
    if (SG.Cells(kCost, row).empty() && !SG.Cells(kCategory, row).empty())
        SG.SetCellCurr(kCost, row, Currency());
}

void TMainWindow::IndexShownPage(int page) {
    if (!diagramWindow || page < 0 || page >= kPageCount) return;
    diagramWindow->ClearIndexPage(page, static_cast<std::size_t>(std::max(0, SG.RowCount() - SG.FixedRows())));
    for (int r = SG.RowCount() - 1; r >= SG.FixedRows(); --r) {
        if (SG.Cells(kCost, r).empty()) continue;
        Currency cost;
        try {
            cost = SG.GetCellCurr(kCost, r);
        } catch (const ArithmeticError&) {
            continue;  // a cost beyond the money range has no place in the index
        }
        diagramWindow->AddIndexEntry(page, Cut255(SG.Cells(kCategory, r)),
                                     Cut255(SG.Cells(kSubcategory, r)), cost);
    }
}

namespace {

// One row of a page record as the figures and the index need it: where the
// category and subcategory texts are (their length byte, 0 when the cell is
// empty) and what the cost cell reads as.
struct RecordRow {
    std::uint32_t category = 0, subcategory = 0;
    std::int64_t cost = 0;
    bool costShown = false;    // the cost cell's text is not empty
    bool costReadable = true;  // it reads as money
};

// The rows of a page record's cost table, read without a table. Only the
// page's own column kinds are taken (the cost as money or as the text it was
// typed as, category and subcategory as text); false for anything else, or
// for a block the table would not load.
bool ScanRecordRows(const std::uint8_t* data, std::size_t size, std::vector<RecordRow>& out, std::int32_t& rowCount) {
    if (size < kPageRecordHead) return false;
    const std::uint8_t* const block = data + kPageRecordHead;
    CellBlockHead head;
    if (!ReadCellBlockHead(block, size - kPageRecordHead, head)) return false;
    if (head.cols != kSubcategory) return false;
    // The table's own limit on the cells a block may make.
    if (6 * (static_cast<std::int64_t>(head.rows) + 1) > 64 * static_cast<std::int64_t>(head.length) + 64) return false;
    thread_local std::vector<CellColumn> columns;
    if (WalkCellBlock(block, head, columns, [](std::int32_t, std::uint8_t stored) { return stored; }) == 0) return false;
    const CellColumn& costs = columns[kCost - 1];
    if (costs.kind != ckMoney && costs.kind != ckText) return false;
    if (columns[kCategory - 1].kind != ckText || columns[kSubcategory - 1].kind != ckText) return false;

    out.assign(static_cast<std::size_t>(head.rows), RecordRow{});
    CellColumnCursor cost(block, costs), category(block, columns[kCategory - 1]),
        subcategory(block, columns[kSubcategory - 1]);
    std::string text;
    for (RecordRow& row : out) {
        if (const std::uint8_t* value = category.Next()) row.category = static_cast<std::uint32_t>(value - block);
        if (const std::uint8_t* value = subcategory.Next()) row.subcategory = static_cast<std::uint32_t>(value - block);
        const std::uint8_t* const value = cost.Next();
        if (!value) continue;
        if (costs.kind == ckMoney) {
            const std::int64_t units = CellBlockInt64(value);
            row.costShown = true;
            // Up to 14 integer digits the money text reads back as exactly
            // these units; beyond, as the text does.
            if (units > -1000000000000000000LL && units < 1000000000000000000LL) {
                row.cost = units;
            } else {
                try {
                    row.cost = ReadMoney(FormatMoney(Currency::FromUnits(units))).Units();
                } catch (const ArithmeticError&) {
                    row.costReadable = false;
                }
            }
        } else if (value[0] > 0) {
            text.clear();
            AppendCp1251AsUtf8(text, std::string_view(reinterpret_cast<const char*>(value + 1), value[0]));
            row.costShown = true;
            try {
                row.cost = ReadMoney(text).Units();
            } catch (const ArithmeticError&) {
                row.costReadable = false;
            }
        }
    }
    rowCount = head.rows;
    return true;
}

}  // namespace

bool TMainWindow::TakePageFigures(int page, int* rows) {
    if (page < 0 || page >= kPageCount) return false;
    if (!TakesScannedPages()) return false;
    const TMathStream& record = PageStore[page];
    return TakeScannedPage(page, ScanPageRecord(record.Data(), record.Size(), diagramWindow != nullptr), rows);
}

TMainWindow::TPageScan TMainWindow::ScanPageRecord(const std::uint8_t* data, std::size_t size, bool index) {
    TPageScan scan;
    thread_local std::vector<RecordRow> scanned;
    // The rows of a large page are let go afterwards rather than kept for
    // the thread's whole life.
    struct LetGo {
        std::vector<RecordRow>& rows;
        ~LetGo() {
            if (rows.capacity() > 4096) std::vector<RecordRow>().swap(rows);
        }
    } letGo{scanned};
    std::int32_t rowCount = 0;
    if (!ScanRecordRows(data, size, scanned, rowCount)) return scan;
    scan.Taken = true;
    scan.Rows = rowCount > 0 ? rowCount + 1 : 2;

    // The sum as the table's cost column gives it: an empty cell counts 0.
    __int128 units = 0;
    bool unreadable = false;
    for (auto r = scanned.rbegin(); r != scanned.rend(); ++r) {
        if (r->costReadable) units += r->cost;
        else unreadable = true;
    }
    scan.Sum = static_cast<Extended>(units) / 10000;
    scan.CostUnreadable = unreadable;
    if (!index) return scan;

    scan.Indexed = true;
    std::size_t entries = 0;
    for (const RecordRow& r : scanned) entries += r.costShown && r.costReadable ? 1 : 0;
    std::vector<TStoredIndexEntry>& out = scan.Index.Entries;
    std::vector<std::string>& texts = scan.Index.Texts;
    out.reserve(entries);
    const std::uint8_t* const block = data + kPageRecordHead;
    // A page holds few distinct category texts: each is converted once and
    // found again by its stored bytes. Categories and subcategories have
    // caches of their own, so the two texts of a row never share a slot.
    struct Converted {
        std::string_view stored;  // the Windows-1251 bytes, in the record
        std::uint32_t number = 0;
        bool used = false;
    };
    using Cache = std::array<Converted, 256>;
    Cache categories{}, subcategories{};
    // The texts met so far by their stored bytes, for a slot taken by another.
    std::unordered_map<std::string_view, std::uint32_t> numbered;
    auto numberAt = [&](Cache& cache, std::uint32_t at) -> std::uint32_t {
        if (at == 0) return 0;
        const std::string_view stored(reinterpret_cast<const char*>(block + at + 1), block[at]);
        // Texts that differ mostly differ in their length, first or last letters.
        const std::size_t n = stored.size();
        std::uint32_t key = 0;
        if (n > 0) {
            key = static_cast<std::uint32_t>(n) * 0x9E3779B1u;
            key ^= static_cast<std::uint8_t>(stored[n - 1]) * 0x85EBCA77u;
            key ^= static_cast<std::uint8_t>(stored[n > 1 ? n - 2 : 0]) * 0xC2B2AE3Du;
            key ^= static_cast<std::uint8_t>(stored[0]) * 0x27D4EB2Fu;
            key ^= key >> 15;
            key *= 0x2C1B3C6Du;
            key >>= 24;
        }
        Converted& slot = cache[key & 255u];
        if (!slot.used || slot.stored != stored) {
            auto [found, fresh] = numbered.try_emplace(stored, 0);
            if (fresh) {
                std::string text;
                AppendCp1251AsUtf8(text, stored);
                const std::string_view cut = Cut255(text);
                // An empty text is number 0, as an empty cell's.
                if (!cut.empty()) {
                    texts.emplace_back(cut);
                    found->second = static_cast<std::uint32_t>(texts.size());
                }
            }
            slot.stored = stored;
            slot.number = found->second;
            slot.used = true;
        }
        return slot.number;
    };
    for (auto r = scanned.rbegin(); r != scanned.rend(); ++r) {
        if (!r->costShown || !r->costReadable) continue;
        TStoredIndexEntry& e = out.emplace_back();
        e.Category = numberAt(categories, r->category);
        e.Subcategory = numberAt(subcategories, r->subcategory);
        e.Cost = Currency::FromUnits(r->cost);
    }
    return scan;
}

bool TMainWindow::TakeScannedPage(int page, TPageScan&& scan, int* rows) {
    if (page < 0 || page >= kPageCount || !scan.Taken) return false;
    if (rows) *rows = scan.Rows;
    Calc.PageSum[page] = scan.Sum;
    Calc.CostUnreadable[page] = scan.CostUnreadable;
    {
        // The record's percentage and box, as showing the page sets them.
        FlagScope loading(Loading, true);
        ShowUnforeseenOfRecord(PageStore[page]);
    }
    UpdatePageTotals(false, true, page);
    if (!diagramWindow) return true;
    if (scan.Indexed) {
        diagramWindow->FeedIndexPage(page, std::move(scan.Index));
        return true;
    }
    // Read without its entries: the page is read again for them.
    TPageScan indexed = ScanPageRecord(PageStore[page].Data(), PageStore[page].Size(), true);
    diagramWindow->FeedIndexPage(page, std::move(indexed.Index));
    return true;
}

void TMainWindow::FeedCategoryIndex() {
    if (!diagramWindow) return;
    IndexShownPage(CurrentPage);
    diagramWindow->RebuildKnownCategories();
}

}  // namespace kalmeto
