/*
 * Edits the cost lines and product fields of a project model and records each edit so that it can
 * be undone and redone. A line edit checks its position, copies the lines about to change, alters
 * them and compares the result: if nothing differs, the change comes back empty and the page keeps
 * its stored record; otherwise the record is dropped. Typed, emptied and pasted cells share one
 * path, which also completes price, quantity and cost. Undo and redo swap the kept lines by
 * position and count, so they need the page as the edit left it or found it, with later changes
 * taken back first.
 */
#include "model/Operations.h"

#include <algorithm>
#include <utility>

namespace kalmeto {

namespace {

// What a money text reads as, for a step that needs it.
Extended Read(const MoneyText& m) {
    // A text that does not fit has Value 0; without the throw it would be computed with as a real
    // 0.
    if (!m.Fits()) throw InvalidOperationError();
    return m.Value().ToExtended();
}

// Every column but price and quantity yields the cost, so callers deal with category and
// subcategory before they get here.
MoneyText& FigureOf(CostLine& line, int column) {
    return column == kCostPrice ? line.Price : column == kCostQuantity ? line.Quantity : line.Cost;
}

// Strings with a capacity up to 15 count as 0, since such short texts sit inside the string
// object, which sizeof(CostLine) already covers.
std::size_t TextBytes(const CostLine& l) {
    const auto held = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() : 0; };
    return l.Price.HeldBytes() + l.Quantity.HeldBytes() + l.Cost.HeldBytes() + held(l.Category) +
           held(l.Subcategory);
}

// A change of lines [first, first + count) of the page: the lines before it,
// kept before anything is done to them.
ModelChange LinesChange(const ProjectModel& model, int page, std::size_t first, std::size_t count) {
    ModelChange c;
    c.Page = page;
    c.First = first;
    const auto& lines = model.Pages[static_cast<std::size_t>(page)].Lines;
    // The caller guarantees that first + count stays within the page. A count of 0 is fine and
    // keeps nothing, as for an added line.
    c.Before.assign(lines.begin() + static_cast<std::ptrdiff_t>(first),
                    lines.begin() + static_cast<std::ptrdiff_t>(first + count));
    c.StoredBefore = model.Pages[static_cast<std::size_t>(page)].Stored;
    return c;
}

// The lines after the change, and the page no longer as read (unless it
// ended up as it was).
void Finish(ProjectModel& model, ModelChange& c, std::size_t count) {
    // Here count is the number of lines after the edit, which may differ from Before.size():
    // clearing a page of 5 lines passes 1.
    CostPage& p = model.Pages[static_cast<std::size_t>(c.Page)];
    c.After.assign(p.Lines.begin() + static_cast<std::ptrdiff_t>(c.First),
                   p.Lines.begin() + static_cast<std::ptrdiff_t>(c.First + count));
    // An edit without effect becomes a change with Page -1, so Empty() holds and the page keeps
    // its record for writing back byte for byte.
    if (c.Before == c.After) {
        c = ModelChange();
        return;
    }
    p.Stored.reset();
}

// Puts the lines of with in place of count lines at first. The overlap is copied over, then the
// surplus is erased or the rest inserted: 3 lines replaced by 1 copy one and erase two, 1 replaced
// by 3 copies one and inserts two.
void Replace(ProjectModel& model, int page, std::size_t first, std::size_t count, const std::vector<CostLine>& with,
             const StoredBytes& stored) {
    auto& lines = model.Pages[static_cast<std::size_t>(page)].Lines;
    const auto at = lines.begin() + static_cast<std::ptrdiff_t>(first);
    const std::size_t common = std::min(count, with.size());
    std::copy(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(common), at);
    if (count > with.size())
        lines.erase(at + static_cast<std::ptrdiff_t>(common), at + static_cast<std::ptrdiff_t>(count));
    else
        lines.insert(at + static_cast<std::ptrdiff_t>(common), with.begin() + static_cast<std::ptrdiff_t>(common),
                     with.end());
    // Undo hands in the record kept before the change, as the rows match it again; redo hands in
    // null, as they no longer do.
    model.Pages[static_cast<std::size_t>(page)].Stored = stored;
}

bool ValidPage(int page) { return page >= 0 && page < kPageCount; }

// A typed cell with its completion, on a line.
void TypeCell(CostLine& line, int column, std::string text) {
    if (column == kCostCategory) {
        // The untitled category is kept as an empty string, so tests for a category need only
        // empty().
        line.Category = text != UntitledCategoryName() ? std::move(text) : std::string();
    } else if (column == kCostSubcategory) {
        line.Subcategory = std::move(text);
        return;
    } else {
        FigureOf(line, column).Set(std::move(text));
        // The result can be ignored: on failure the typed text stays and the other figures are
        // untouched.
        CompleteCostLine(line, column);
        // Only a typed cost or a category goes on to the rule below; price and quantity end here.
        if (column != kCostAmount) return;
    }
    // A categorised line always has a cost.
    if (line.Cost.Empty() && !line.Category.empty()) line.Cost = MoneyText::Of(Currency());
}

}  // namespace

std::size_t ModelChange::KeptBytes() const {
    // Capacity is counted, not size, because it is what the vectors really occupy.
    std::size_t bytes = (Before.capacity() + After.capacity()) * sizeof(CostLine);
    for (const CostLine& l : Before) bytes += TextBytes(l);
    for (const CostLine& l : After) bytes += TextBytes(l);
    return bytes;
}

void UndoChange(ProjectModel& model, const ModelChange& c) {
    if (c.Page >= 0) {
        // After an unforeseen-only change both lists are empty, so no line moves and just the
        // record pointer is set.
        Replace(model, c.Page, c.First, c.After.size(), c.Before, c.StoredBefore);
        if (c.UnforeseenBefore) {
            CostPage& p = model.Pages[static_cast<std::size_t>(c.Page)];
            p.UnforeseenPercent = c.UnforeseenBefore->Percent;
            p.UnforeseenEnabled = c.UnforeseenBefore->Enabled;
        }
    }
    if (c.BatchBefore) model.Item.Batch = *c.BatchBefore;
    if (c.PriceBefore) model.Item.Price = *c.PriceBefore;
}

void RedoChange(ProjectModel& model, const ModelChange& c) {
    if (c.Page >= 0) {
        // An unforeseen-only change must skip Replace, which would drop the stored record although
        // the rows still match it.
        const bool linesChanged = !c.Before.empty() || !c.After.empty();
        if (linesChanged) Replace(model, c.Page, c.First, c.Before.size(), c.After, nullptr);
        if (c.UnforeseenAfter) {
            CostPage& p = model.Pages[static_cast<std::size_t>(c.Page)];
            p.UnforeseenPercent = c.UnforeseenAfter->Percent;
            p.UnforeseenEnabled = c.UnforeseenAfter->Enabled;
        }
    }
    if (c.BatchAfter) model.Item.Batch = *c.BatchAfter;
    if (c.PriceAfter) model.Item.Price = *c.PriceAfter;
}

bool CompleteCostLine(CostLine& line, int col) {
    // Category and subcategory take no part in the arithmetic, so there is nothing to complete and
    // nothing fails.
    if (col < kCostPrice || col > kCostAmount) return true;
    try {
        if (col == kCostAmount) {
            // Cost 12 at price 3 gives quantity 4. A price that is empty or 0 leaves the quantity
            // alone, avoiding a division by zero. An emptied cost reads as 0, so the quantity
            // becomes 0, not empty.
            const Extended price = Read(line.Price);
            if (price != 0) line.Quantity = MoneyText::Of(RoundMoney(Read(line.Cost) / price));
            return true;
        }
        MoneyText& typed = FigureOf(line, col);
        MoneyText& other = FigureOf(line, col == kCostPrice ? kCostQuantity : kCostPrice);
        // Everything is computed before anything is written, so that a number
        // beyond the money range leaves the line exactly as typed.
        if (typed.Empty()) {
            // Emptying price or quantity empties its partner too; the cost stays as a sum of its
            // own.
            other = MoneyText();
        } else if (!other.Empty()) {
            // With both present the cost always follows: price 3 and quantity 4 give 12, replacing
            // whatever cost stood there.
            line.Cost = MoneyText::Of(RoundMoney(Read(line.Price) * Read(line.Quantity)));
        } else {
            const Extended value = Read(typed);
            // With no cost to divide, or a divisor of 0, the cost is set from the typed value
            // itself: a price of 5 in an otherwise empty line gives cost 5. A typed 0 overwrites
            // an existing cost with 0.
            if (line.Cost.Empty() || value == 0) {
                const Currency cost = RoundMoney(value * 1);
                other = MoneyText::Of(Currency::FromUnits(10000));
                line.Cost = MoneyText::Of(cost);
            } else {
                // The known cost is shared out: with cost 12, a typed price of 4 gives quantity 3,
                // and a typed quantity of 4 gives price 3.
                other = MoneyText::Of(RoundMoney(Read(line.Cost) / value));
            }
        }
        return true;
    } catch (const ArithmeticError&) {
        return false;
    }
}

ModelChange EditCostCell(ProjectModel& model, int page, std::size_t line, int column, std::string text) {
    if (!ValidPage(page) || column < kCostPrice || column > kCostSubcategory) return {};
    auto& lines = model.Pages[static_cast<std::size_t>(page)].Lines;
    if (line >= lines.size()) return {};
    // The copy must be taken before typing, since completion can alter other cells of the line as
    // well.
    ModelChange c = LinesChange(model, page, line, 1);
    TypeCell(lines[line], column, std::move(text));
    Finish(model, c, 1);
    return c;
}

ModelChange EmptyCostCells(ProjectModel& model, int page, std::size_t first, std::size_t last, int left, int right) {
    if (!ValidPage(page)) return {};
    auto& lines = model.Pages[static_cast<std::size_t>(page)].Lines;
    if (first > last || first >= lines.size()) return {};
    // The check above has ruled out a page without lines, so size() - 1 cannot wrap around.
    last = std::min(last, lines.size() - 1);
    ModelChange c = LinesChange(model, page, first, last - first + 1);
    // Right to left: the category goes before the cost it would keep at 0.
    for (std::size_t r = first; r <= last; ++r)
        for (int col = std::min(right, int{kCostSubcategory}); col >= std::max(left, int{kCostPrice}); --col) {
            CostLine& l = lines[r];
            // Cells already empty are skipped because typing an empty text has effects: on an
            // empty quantity it would also wipe the price beside it.
            if (col == kCostCategory ? l.Category.empty()
                                     : col == kCostSubcategory ? l.Subcategory.empty() : FigureOf(l, col).Empty())
                continue;
            if (col == kCostCategory)
                l.Category.clear();
            else
                TypeCell(l, col, std::string());
        }
    Finish(model, c, last - first + 1);
    return c;
}

ModelChange AddCostLine(ProjectModel& model, int page) {
    if (!ValidPage(page)) return {};
    auto& lines = model.Pages[static_cast<std::size_t>(page)].Lines;
    if (lines.size() >= static_cast<std::size_t>(kMaxTableRows)) return {};
    // Before is empty and First is the old line count, so undo erases exactly the added line.
    ModelChange c = LinesChange(model, page, lines.size(), 0);
    lines.emplace_back();
    c.After.assign(1, CostLine());
    model.Pages[static_cast<std::size_t>(page)].Stored.reset();
    return c;
}

ModelChange DeleteCostLine(ProjectModel& model, int page, std::size_t line) {
    if (!ValidPage(page)) return {};
    auto& lines = model.Pages[static_cast<std::size_t>(page)].Lines;
    if (line >= lines.size()) return {};
    // A page keeps at least one line, so the last one is blanked instead of erased. If it was
    // blank already, the change is empty.
    if (lines.size() == 1) {
        ModelChange c = LinesChange(model, page, 0, 1);
        lines[0] = CostLine();
        Finish(model, c, 1);
        return c;
    }
    // After stays empty: undo inserts the kept line at its old position, and redo erases it again.
    ModelChange c = LinesChange(model, page, line, 1);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
    model.Pages[static_cast<std::size_t>(page)].Stored.reset();
    return c;
}

ModelChange ClearCostPage(ProjectModel& model, int page) {
    if (!ValidPage(page)) return {};
    auto& lines = model.Pages[static_cast<std::size_t>(page)].Lines;
    // The whole page is kept. A page of one blank line gives an empty change, while two blank
    // lines becoming one is a real change.
    ModelChange c = LinesChange(model, page, 0, lines.size());
    lines.assign(1, CostLine());
    Finish(model, c, 1);
    return c;
}

ModelChange MoveCostLine(ProjectModel& model, int page, std::size_t line, int direction) {
    if (!ValidPage(page) || (direction != -1 && direction != 1)) return {};
    auto& lines = model.Pages[static_cast<std::size_t>(page)].Lines;
    if (line >= lines.size() || (direction < 0 && line == 0) || (direction > 0 && line + 1 >= lines.size())) return {};
    const std::size_t first = direction < 0 ? line - 1 : line;
    ModelChange c = LinesChange(model, page, first, 2);
    std::swap(lines[first], lines[first + 1]);
    Finish(model, c, 2);
    return c;
}

PasteResult PasteCostCells(ProjectModel& model, int page, std::size_t first, int firstColumn,
                           const std::vector<std::vector<std::string>>& rows, const CategoryTidy& tidy) {
    PasteResult result;
    if (!ValidPage(page) || rows.empty()) return result;
    auto& lines = model.Pages[static_cast<std::size_t>(page)].Lines;
    firstColumn = std::clamp(firstColumn, int{kCostPrice}, int{kCostSubcategory});
    // A start beyond the end is pulled back to just after the last line, so no gap of blank lines
    // arises.
    first = std::min(first, lines.size());
    const std::size_t oldCount = lines.size();
    const std::size_t wanted = first + rows.size();
    const std::size_t reach = std::min(wanted, static_cast<std::size_t>(kMaxTableRows));
    result.BeyondLimit = wanted > reach;
    const std::size_t end = std::max(oldCount, reach);
    // The lines the paste reaches, as they were; added lines count as changed.
    ModelChange c = LinesChange(model, page, first, std::min(oldCount, end) - first);
    if (lines.size() < end) lines.resize(end);
    for (std::size_t i = 0; first + i < reach; ++i) {
        const auto& cells = rows[i];
        CostLine& l = lines[first + i];
        // Cells go in left to right, each completing the line, so later ones win: price 2,
        // quantity 4, cost 10 on a blank line first gives cost 8, then quantity 5.
        for (std::size_t j = 0; j < cells.size(); ++j) {
            const int col = firstColumn + static_cast<int>(j);
            if (col > kCostSubcategory) {
                // Four cells starting at column 4 fill columns 4 and 5 and leave out 4 - 2 = 2;
                // the widest loss over all rows is reported.
                result.DroppedColumns = std::max(result.DroppedColumns, cells.size() - j);
                break;
            }
            if (cells[j].empty()) continue;
            // Without a tidy function the category goes in as pasted.
            if (col == kCostCategory)
                TypeCell(l, col, tidy ? tidy(cells[j]) : cells[j]);
            else
                TypeCell(l, col, cells[j]);
        }
    }
    c.After.assign(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
    if (c.Before == c.After)
        c = ModelChange();
    else
        model.Pages[static_cast<std::size_t>(page)].Stored.reset();
    // DroppedColumns and BeyondLimit are reported even when the change itself is empty.
    result.Change = std::move(c);
    return result;
}

ModelChange SetUnforeseen(ProjectModel& model, int page, bool enabled, std::string percent) {
    if (!ValidPage(page)) return {};
    CostPage& p = model.Pages[static_cast<std::size_t>(page)];
    MoneyText now(std::move(percent));
    if (p.UnforeseenEnabled == enabled && p.UnforeseenPercent == now) return {};
    ModelChange c;
    c.Page = page;
    c.First = 0;
    c.StoredBefore = p.Stored;
    c.UnforeseenBefore = ModelChange::Unforeseen{p.UnforeseenPercent, p.UnforeseenEnabled};
    // now is copied here and moved into the page only afterwards; the old values were likewise
    // saved before being overwritten.
    c.UnforeseenAfter = ModelChange::Unforeseen{now, enabled};
    p.UnforeseenPercent = std::move(now);
    p.UnforeseenEnabled = enabled;
    // The record's rows are still those read; its head is written anew.
    return c;
}

namespace {

// A product field takes the text; the change keeps it before and after.
ModelChange SetProductField(MoneyText& field, std::optional<MoneyText> ModelChange::*before,
                            std::optional<MoneyText> ModelChange::*after, std::string text) {
    // The member pointers choose which pair of the change is filled, so batch and price share this
    // code. Page stays -1, so undo and redo touch no cost page.
    MoneyText now(std::move(text));
    if (field == now) return {};
    ModelChange c;
    c.*before = field;
    c.*after = now;
    field = std::move(now);
    return c;
}

}  // namespace

ModelChange SetBatch(ProjectModel& model, std::string text) {
    return SetProductField(model.Item.Batch, &ModelChange::BatchBefore, &ModelChange::BatchAfter, std::move(text));
}

ModelChange SetPrice(ProjectModel& model, std::string text) {
    return SetProductField(model.Item.Price, &ModelChange::PriceBefore, &ModelChange::PriceAfter, std::move(text));
}

}  // namespace kalmeto
