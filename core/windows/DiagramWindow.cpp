/*
 * Gathers the project's costs by category and shows them as a list, a pie and two tables.
 * TCategoryIndex holds the cost rows of the pages, with their texts replaced by numbers, and lists
 * or groups them when asked. Activation makes a TCategoryNode for each known category, which
 * collects its rows from the index as money per unit; FillDiagram then sorts the nodes, gives them
 * slices and shows the first. The index and the known categories have to be up to date before
 * that. Nodes point into the window's item texts, so they are freed before those texts.
 */
#include "windows/DiagramWindow.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>
#include <utility>

#include "base/ProgramPaths.h"
#include "base/Cp1251.h"
#include "windows/PeriodRows.h"
#include "base/IniFile.h"
#include "components/Placement.h"
#include "windows/CategoryChooser.h"
#include "components/SettingsSections.h"

namespace kalmeto {

namespace {

constexpr std::size_t kMaxTextChars = 255;

std::string_view CutView(std::string_view text) {
    return text.size() > kMaxTextChars ? Utf8Prefix(text, kMaxTextChars) : text;
}

std::string Cut(std::string_view text) {
    // 255 bytes are at most 255 characters: nothing to cut.
    if (text.size() <= kMaxTextChars) return std::string(text);
    return std::string(Utf8Prefix(text, kMaxTextChars));
}

// The period row writer, but a value too large to be shown as money empties
// the row instead of breaking off the showing half-way.
void SafePeriodRow(TMathSG& grid, int col, int row, Extended x, const TCalcState& calc) {
    try {
        WritePeriodRow(grid, col, row, x, calc);
    } catch (const ArithmeticError&) {
        // A period row is nine cells from col on; all nine are emptied, including those written
        // before the error.
        for (int c = col; c < col + 9; ++c) grid.SetCells(c, row, std::string());
    }
}

std::string SafeMoneyText(Extended x) {
    try {
        return FormatMoney(RoundMoney(x));
    } catch (const ArithmeticError&) {
        return std::string();
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// TCategoryIndex

void TCategoryIndex::ClearPage(int page) {
    // Slot kPageCount takes no entries: the writers turn it away here, while PageCategories and
    // EntriesOf look there without a test and find an empty page.
    if (Checked(page) == kPageCount) return;
    Page& p = pages_[page];
    // Only the count goes to 0. The entries stay allocated, and Add writes over them.
    p.count = 0;
    p.categories.clear();
    p.groups.clear();
    // The list and the groups of an empty page are empty, so both are already up to date.
    p.listed = true;
    p.grouped = true;
}

void TCategoryIndex::ReservePage(int page, std::size_t entries) {
    if (Checked(page) == kPageCount) return;
    Page& p = pages_[page];
    if (entries > p.entries.capacity()) p.entries.reserve(entries);
}

void TCategoryIndex::Add(int page, std::string_view category, std::string_view subcategory,
                         Currency cost) {
    if (Checked(page) == kPageCount) return;
    Page& p = pages_[page];
    // Entries beyond count are left over from earlier fillings and are used again before the
    // vector grows.
    if (p.count == p.entries.size()) p.entries.emplace_back();
    // The entry is counted before its texts are interned: the second Intern may compact the index,
    // and Compact renumbers only counted entries. Uncounted, the entry would lose the category
    // number just stored.
    TStoredIndexEntry& e = p.entries[p.count++];
    e.Category = Intern(CutView(category));
    e.Subcategory = Intern(CutView(subcategory));
    e.Cost = cost;
    p.listed = false;
    p.grouped = false;
}

void TCategoryIndex::FeedPage(int page, TIndexPageFeed&& feed) {
    if (Checked(page) == kPageCount) return;
    // Clearing first makes the page's old entries count as dead when the next line decides on
    // compaction.
    ClearPage(page);
    CompactWhenMostlyDead();
    // The feed numbers its texts from 1, and 0 means no text. With the texts "A" and "B", an entry
    // holding 2 gets the index's number for "B" from numbers[2]. An entry may not hold a number
    // above the count of texts.
    std::vector<std::uint32_t> numbers(feed.Texts.size() + 1, 0);
    // Compaction is barred here: the numbers gathered so far are not yet held by any page, so
    // Compact would drop their texts or renumber them unnoticed.
    for (std::size_t i = 0; i < feed.Texts.size(); ++i) numbers[i + 1] = Intern(CutView(feed.Texts[i]), false);
    for (TStoredIndexEntry& e : feed.Entries) {
        e.Category = numbers[e.Category];
        e.Subcategory = numbers[e.Subcategory];
    }
    Page& p = pages_[page];
    p.entries = std::move(feed.Entries);
    p.count = p.entries.size();
    p.listed = p.grouped = p.count == 0;
}

void TCategoryIndex::CompactWhenMostlyDead() {
    if (texts_.size() < 4096) return;
    std::size_t live = 0;
    for (const Page& p : pages_) live += p.count;
    // An entry has two texts, so 2 * live is the most that can be in use, and compaction waits
    // until twice as many are stored. With 1000 entries at most 2000 texts are live, and a store
    // of 4096 exceeds the limit of 4000.
    if (texts_.size() > 2 * 2 * live) Compact();
}

std::uint32_t TCategoryIndex::Intern(std::string_view text, bool mayCompact) {
    // Number 0 is kept for the empty text and doubles as the mark of an unused slot in recent_.
    if (text.empty()) return 0;
    // The key is made of the text's address and length, not its letters, so a caller passing the
    // same string again skips the hashing of its content. The top eight bits of the product choose
    // a slot from 0 to 255.
    const std::uint64_t where = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text.data())) ^
                                 (static_cast<std::uint64_t>(text.size()) << 48)) *
                                0x9E3779B97F4A7C15ull;
    std::uint32_t& recent = recent_[static_cast<std::size_t>(where >> 56)];
    // The slot is only a guess: other texts can share it, and an address can be used again for a
    // different text. The comparison of the content decides.
    if (recent != 0 && views_[recent] == text) return recent;
    if (const auto found = interned_.find(text); found != interned_.end()) return recent = found->second;
    // This may renumber all texts. It comes before the new number is taken and after the lookup,
    // so a text already stored never sets it off.
    if (mayCompact) CompactWhenMostlyDead();
    // A deque leaves its strings in place as it grows at the end, so the views in views_ and the
    // keys of interned_ stay valid.
    const std::string& kept = texts_.emplace_back(text);
    const auto number = static_cast<std::uint32_t>(views_.size());
    views_.push_back(kept);
    interned_.emplace(kept, number);
    return recent = number;
}

// Copies the texts still in use into new tables and renumbers the entries to match, in the order
// they are met. If the first entry holds 7 and 3, text 7 becomes 1 and text 3 becomes 2. Numbers
// held outside the pages are void afterwards.
void TCategoryIndex::Compact() {
    std::deque<std::string> texts;
    // Slot 0 is there from the start for the empty text.
    std::vector<std::string_view> views(1);
    std::unordered_map<std::string_view, std::uint32_t> interned;
    // Old number -> new number, 0 while not yet kept.
    std::vector<std::uint32_t> renumbered(views_.size(), 0);
    auto keep = [&](std::uint32_t& number) {
        if (number == 0) return;
        std::uint32_t& kept = renumbered[number];
        if (kept == 0) {
            kept = static_cast<std::uint32_t>(views.size());
            views.push_back(texts.emplace_back(views_[number]));
            interned.emplace(views.back(), kept);
        }
        number = kept;
    };
    for (Page& p : pages_) {
        for (std::size_t i = 0; i < p.entries.size(); ++i) {
            TStoredIndexEntry& e = p.entries[i];
            if (i < p.count) {
                keep(e.Category);
                keep(e.Subcategory);
            } else {
                // The old numbers of unused entries would point at other texts, or past the end of
                // the new table.
                e.Category = e.Subcategory = 0;
            }
        }
        // The grouping points at the texts: it is made again when asked.
        p.categories.clear();
        p.groups.clear();
        p.listed = false;
        p.grouped = false;
    }
    // Moving the deque hands over its storage without moving the strings, so the new views remain
    // good.
    texts_ = std::move(texts);
    views_ = std::move(views);
    interned_ = std::move(interned);
    // The remembered numbers belong to the old table.
    recent_.fill(0);
}

void TCategoryIndex::Clear() {
    // The pages go first, because their lists and groups hold views into the texts freed below.
    for (int page = kPageCount - 1; page >= 0; --page) ClearPage(page);
    texts_.clear();
    views_.assign(1, std::string_view());
    interned_.clear();
    recent_.fill(0);
}

void TCategoryIndex::Group(const Page& page) const {
    // A list already made stays as it is (a caller may be going through it).
    const bool list = !page.listed;
    if (list) page.categories.clear();
    page.groups.clear();
    // A page holds few distinct categories: the groups met last are found
    // again by a cheap key (length and last letters) before any hashing.
    struct Recent {
        std::string_view category;
        std::vector<int>* group = nullptr;
    };
    std::array<Recent, 64> recent{};
    for (std::size_t i = 0; i < page.count; ++i) {
        const std::string_view category = views_[page.entries[i].Category];
        const std::size_t n = category.size();
        // For "ab" the key is 2 * 31 + 98 * 7 + 97 = 845, which gives slot 845 & 63 = 13. A
        // one-letter category uses its letter twice.
        const unsigned key = n == 0 ? 0u
                                    : static_cast<unsigned>(n) * 31u +
                                          static_cast<unsigned char>(category[n - 1]) * 7u +
                                          static_cast<unsigned char>(category[n > 1 ? n - 2 : 0]);
        Recent& slot = recent[key & 63u];
        // Different categories can share a slot, so the whole text is compared; a clash costs only
        // the lookup in the map.
        if (slot.group && slot.category == category) {
            slot.group->push_back(static_cast<int>(i));
            continue;
        }
        auto [it, inserted] = page.groups.try_emplace(category);
        // The list keeps the order in which the categories first appear on the page, the same as
        // List makes.
        if (inserted && list) page.categories.push_back(it->first);
        it->second.push_back(static_cast<int>(i));
        slot.category = it->first;
        // An unordered_map does not move its elements when it rehashes, so this pointer outlives
        // later insertions.
        slot.group = &it->second;
    }
    page.listed = true;
    page.grouped = true;
}

void TCategoryIndex::ForgetGroups() {
    for (Page& p : pages_) {
        if (!p.grouped) continue;
        // Swapping with an empty map also gives back the bucket table, which clear() would keep.
        // The category lists stay as they are.
        std::unordered_map<std::string_view, std::vector<int>>().swap(p.groups);
        p.grouped = false;
    }
}

void TCategoryIndex::List(const Page& page) const {
    // The same list as the grouping makes, without the groups: the known
    // categories need only these, the diagram the groups as well.
    page.categories.clear();
    // Equal texts share one number, so one mark per number finds the repeats without hashing.
    seen_.assign(views_.size(), false);
    for (std::size_t i = 0; i < page.count; ++i) {
        const std::uint32_t number = page.entries[i].Category;
        if (seen_[number]) continue;
        seen_[number] = true;
        page.categories.push_back(views_[number]);
    }
    seen_.clear();
    page.listed = true;
}

const std::vector<std::string_view>& TCategoryIndex::PageCategories(int page) const {
    const Page& p = pages_[Checked(page)];
    // The list is made on the first request after a change. Its views hold until the page is
    // cleared or the index compacted.
    if (!p.listed) List(p);
    return p.categories;
}

const std::vector<int>* TCategoryIndex::EntriesOf(int page, std::string_view category) const {
    const Page& p = pages_[Checked(page)];
    if (!p.grouped) Group(p);
    const auto it = p.groups.find(category);
    // Null means that no row of the page has the category. A pointer returned here is void once
    // the page changes, the index is compacted or ForgetGroups runs.
    return it == p.groups.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// TCategoryNode

TCategoryNode::TCategoryNode(TDiagramWindow& form, std::string name)
    : CategoryName(std::move(name)), form_(form), keepItems_(form.keepItems_) {}

TCategoryNode* TCategoryNode::CreateNamed(TDiagramWindow& form, std::string_view name) {
    // The line reads as a space followed by the name.
    std::string line = Cut(" " + std::string(name));
    std::unique_ptr<TCategoryNode> node(new TCategoryNode(form, Cut(name)));
    // The list takes ownership on the next line. The node itself does not move, so the plain
    // pointer stays good until the list deletes it.
    TCategoryNode* raw = node.get();
    form.LB.Add(std::move(line), std::move(node));
    raw->CollectItems();
    return raw;
}

// Makes one item for each page whose unforeseen multiplier is not 1, worth what the page's total
// has beyond its sum: a sum of 200 and a total of 220 give an item of 20, which AddItem then
// converts. Without such pages the node stays empty and Activate removes it.
TCategoryNode* TCategoryNode::CreateUnforeseen(TDiagramWindow& form) {
    const std::string& name = UnforeseenCategoryName();
    std::unique_ptr<TCategoryNode> node(new TCategoryNode(form, name));
    TCategoryNode* raw = node.get();
    form.LB.Add(name, std::move(node));
    const TCalcState& calc = form.Calc();
    for (int page = 0; page < kPageCount; ++page) {
        if (calc.UnforeseenMultiplier[page] != 1)
            raw->AddItem("-", page, calc.PageTotal[page] - calc.PageSum[page]);
    }
    return raw;
}

void TCategoryNode::AddItem(std::string_view subcategory, int page, Extended amount) {
    if (page < 0 || page >= kPageCount) return;
    // A node that keeps only sums passes an empty text, so nothing is stored in the window's item
    // texts for it. Page 0 is taken as it is; on another page an amount of 300 with a factor of
    // 0.02 counts as 6.
    AddValue(keepItems_ ? form_.ItemText(subcategory) : std::string_view(), page,
             page == 0 ? amount : amount * form_.factors_[static_cast<std::size_t>(page)]);
}

void TCategoryNode::AddValue(std::string_view subcategory, int page, Extended value) {
    if (page == 0) {
        InvestmentSum += value;
    } else {
        PeriodicSum += value;
        ++periodicCount_;
    }
    // LastValue is the smallest value so far, which is also the last item once the items are
    // sorted. Values 5, 3, 3 arrive in order and need no sorting; in 5, 3, 4 the 4 is above 3 and
    // clears the flag.
    if (ItemCount == 0 || value <= LastValue) {
        LastValue = value;
    } else {
        sorted_ = false;
    }
    if (keepItems_) items_.push_back(TCategoryItem{subcategory, page, value});
    ++ItemCount;
}

const std::vector<TCategoryItem>& TCategoryNode::Items() const {
    if (!sorted_) {
        // The sort waits until the items are wanted. Being stable, it leaves equal values in the
        // order they were added, by page and then by row.
        std::stable_sort(items_.begin(), items_.end(),
                         [](const TCategoryItem& a, const TCategoryItem& b) { return a.Value > b.Value; });
        sorted_ = true;
    }
    return items_;
}

bool TCategoryNode::ReadItem(TCategoryItem& item) {
    const auto& items = Items();
    // Each call goes on where the last one stopped. At the end it returns false and leaves the
    // item untouched.
    if (readPos_ >= items.size()) return false;
    item = items[readPos_++];
    return true;
}

void TCategoryNode::CollectItems() {
    // Rows without a category stand in the index under the empty text, while the list shows them
    // under the untitled name. RebuildKnownCategories makes the opposite exchange.
    const std::string_view wanted =
        CategoryName == UntitledCategoryName() ? std::string_view() : std::string_view(CategoryName);
    const TCategoryIndex& index = form_.Index();
    if (keepItems_) {
        // The rows are counted beforehand so that items_ is allocated once. The groups made for
        // the count serve the second walk as well.
        std::size_t count = items_.size();
        for (int page = 0; page < kPageCount; ++page)
            if (const std::vector<int>* rows = index.EntriesOf(page, wanted)) count += rows->size();
        items_.reserve(count);
    }
    // The index keeps each text once, so that the window's copy of the texts
    // met last is found by where the index keeps them (stable during this
    // walk) before any hashing.
    struct Recent {
        const char* data = nullptr;
        std::size_t size = 0;
        std::string_view kept;
    };
    std::array<Recent, 16> recent{};
    for (int page = 0; page < kPageCount; ++page) {
        const std::vector<int>* rows = index.EntriesOf(page, wanted);
        if (!rows) continue;
        const TIndexEntries entries = index.Entries(page);
        // As AddItem converts: page 0 as it is, the others by the page's factor.
        const Extended factor = form_.factors_[static_cast<std::size_t>(page)];
        for (int i : *rows) {
            const TIndexEntry e = entries[static_cast<std::size_t>(i)];
            std::string_view text;
            if (keepItems_) {
                Recent& slot = recent[(reinterpret_cast<std::uintptr_t>(e.Subcategory.data()) >> 4) & 15u];
                if (slot.data != e.Subcategory.data() || slot.size != e.Subcategory.size())
                    slot = Recent{e.Subcategory.data(), e.Subcategory.size(), form_.ItemText(e.Subcategory)};
                text = slot.kept;
            }
            const Extended amount = e.Cost.ToExtended();
            AddValue(text, page, page == 0 ? amount : amount * factor);
        }
    }
}

void TCategoryNode::ShowCategory() {
    TDiagramWindow& f = form_;
    // Move the highlight from the previous category's slice to this one's.
    if (f.HighlightedSlice != -1) f.pieChart.SetSliceColor(f.HighlightedSlice, f.HighlightedSliceColor);
    // The old slice has its colour back by now; overwriting the index before that would leave it
    // highlighted. Choosing the same category again works too, since the colour is taken from the
    // node and not from the chart.
    f.HighlightedSlice = SliceIndex;
    if (SliceIndex != -1) {
        f.HighlightedSliceColor = PieSliceColor;
        f.pieChart.SetSliceColor(SliceIndex, kHighlightColor);
    }

    const std::string suffix = Cut(" по категории " + Quoted(CategoryName));
    f.costsBox.Caption = "Затраты" + suffix;
    f.investmentsBox.Caption = f.PageName(0) + suffix;
    f.costsBox.Changed.Notify();
    f.investmentsBox.Changed.Notify();

    const TCalcState& calc = f.Calc();
    const auto& items = Items();
    const int periodic = periodicCount_;
    // Items that are not periodic are those of page 0.
    const int investments = ItemCount - periodic;

    TMathSG& sg = f.categoryCostsTable;
    sg.BeginUpdate();
    // The header and the total line come first, then the items. Of 7 items with 3 on page 0, this
    // table gets 6 rows and the investments table 5 columns. A node with sums alone has no items
    // to show.
    sg.SetRowCount(keepItems_ ? 2 + periodic : 2);
    sg.SetHint("Периодические затраты\r\n" + suffix + "\r\n% выр. — доля в выручке");
    SafePeriodRow(sg, 2, 1, PeriodicSum, calc);

    TMathSG& raz = f.categoryInvestmentTable;
    raz.BeginUpdate();
    raz.SetColCount(keepItems_ ? 2 + investments : 2);
    raz.SetCells(1, 1, SafeMoneyText(InvestmentSum));
    raz.SetHint("Разовые вложения\r\n" + suffix);

    // Positions 0 and 1 hold headings and totals in both tables. One pass fills both, so each
    // shows its items by falling value.
    int row = 2;
    int col = 2;
    for (const auto& item : items) {
        if (item.Page != 0) {
            sg.SetCells(0, row, std::string(item.Subcategory));
            sg.SetCells(1, row, f.PageName(item.Page));
            SafePeriodRow(sg, 2, row, item.Value, calc);
            ++row;
        } else {
            raz.SetCells(col, 0, std::string(item.Subcategory));
            raz.SetCells(col, 1, SafeMoneyText(item.Value));
            ++col;
        }
    }
    raz.EndUpdate();
    sg.EndUpdate();

    f.SB.SetPanelText(0, "Категория " + Quoted(CategoryName));
    f.SB.SetPanelText(1, FormatWholeNumber(ItemCount) + " пунктов всего");
    f.SB.SetPanelText(2, FormatWholeNumber(periodic) + " — в разделе " + " " + Quoted("Затраты"));
    f.SB.SetPanelText(3, FormatWholeNumber(investments) + " — в разделе " + " " + Quoted(f.PageName(0)));
}

// ---------------------------------------------------------------------------
// TCategoryList

TCategoryNode* TCategoryList::Object(int i) const {
    // The result is also null for a line whose node FreeObjects has released, so callers test it.
    if (i < 0 || i >= Count()) return nullptr;
    return objects_[static_cast<std::size_t>(i)].get();
}

void TCategoryList::Sync() {
    // Within an update the control keeps its old lines; the outermost EndUpdate hands over the new
    // ones.
    if (updating_ == 0) SetItems(lines_);
}

void TCategoryList::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0) Sync();
}

void TCategoryList::Add(std::string line, std::unique_ptr<TCategoryNode> node) {
    // lines_ and objects_ run in parallel: place i in both belongs to the same category, and each
    // change has to touch both.
    lines_.push_back(std::move(line));
    objects_.push_back(std::move(node));
    Sync();
}

void TCategoryList::Delete(int i) {
    if (i < 0 || i >= Count()) return;
    lines_.erase(lines_.begin() + i);
    objects_.erase(objects_.begin() + i);
    // A selection left past the end by the removal is dropped.
    if (ItemIndex() >= Count()) SetItemIndex(-1);
    Sync();
}

void TCategoryList::Clear() {
    lines_.clear();
    objects_.clear();
    SetItemIndex(-1);
    Sync();
}

void TCategoryList::FreeObjects() {
    // The lines stay in the list with null nodes, so a closed window keeps its texts without the
    // memory of the items.
    for (auto& node : objects_) node.reset();
}

// The order has to name each place exactly once, because lines and nodes are moved out of their
// old places. The order {2, 0, 1} puts the old third line first.
void TCategoryList::Reorder(const std::vector<std::size_t>& order) {
    std::vector<std::string> lines;
    std::vector<std::unique_ptr<TCategoryNode>> objects;
    lines.reserve(order.size());
    objects.reserve(order.size());
    for (std::size_t i : order) {
        lines.push_back(std::move(lines_[i]));
        objects.push_back(std::move(objects_[i]));
    }
    lines_ = std::move(lines);
    objects_ = std::move(objects);
    Sync();
}

void TCategoryList::SortByText() {
    std::vector<std::size_t> order(lines_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Places are sorted and not the lines themselves, so that Reorder can carry the nodes along.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return CategoryTextLess(lines_[a], lines_[b]);
    });
    Reorder(order);
}

void TCategoryList::SortByPeriodicSum() {
    std::vector<std::size_t> order(lines_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto sum = [this](std::size_t i) {
        // A line whose node was freed counts as 0.
        return objects_[i] ? objects_[i]->PeriodicSum : Extended(0);
    };
    std::stable_sort(order.begin(), order.end(),
                     [&sum](std::size_t a, std::size_t b) { return sum(a) > sum(b); });
    Reorder(order);
}

// ---------------------------------------------------------------------------
// TPieChart

void TPieChart::Notify() {
    // Changes inside an update are only noted, and the outermost EndUpdate sends one notice for
    // all of them, or none if nothing changed.
    if (updating_ > 0)
        pending_ = true;
    else
        Changed.Notify();
}

void TPieChart::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        Changed.Notify();
    }
}

void TPieChart::Clear() {
    if (slices_.empty()) return;
    slices_.clear();
    Notify();
}

int TPieChart::AddSlice(Extended value, std::string label, Color color) {
    const int index = static_cast<int>(slices_.size());
    slices_.push_back(TPieSlice{value, std::move(label), color, index});
    Notify();
    // The number stays good until Clear, since slices are not removed singly. The nodes keep it as
    // SliceIndex.
    return index;
}

void TPieChart::SetSliceColor(int index, Color color) {
    if (index < 0 || index >= static_cast<int>(slices_.size())) return;
    auto& slice = slices_[static_cast<std::size_t>(index)];
    // An unchanged colour sends no notice and so causes no redrawing.
    if (slice.SliceColor == color) return;
    slice.SliceColor = color;
    Notify();
}

void TPieChart::SetRotationAngle(int angle) {
    // A stored angle outside 0..359 (a damaged file) is taken modulo 360.
    angle %= 360;
    // The remainder keeps the sign in C++: -30 becomes 330.
    if (angle < 0) angle += 360;
    if (angle == rotation_) return;
    rotation_ = angle;
    Notify();
}

// The step is reduced before it is added, so a large one cannot overflow. From 10, a step of 359
// gives 369 and then 9.
void TPieChart::Rotate(int by) { SetRotationAngle(rotation_ + by % 360); }

// ---------------------------------------------------------------------------

Color SliceColor(int k, Currency percent) {
    static constexpr Color kByNumber[8] = {0xFFFFFF, 0x00FF00, 0x0000FF, 0xFF00FF,
                                           0xFFFF00, 0x008000, 0x00FFFF, 0xC0C0C0};
    // The sign is tested before the number, so a negative share gets its own colour in the first
    // place too.
    if (percent.Units() < 0) return kNegativeSliceColor;
    // The first slice has a colour outside the table. Entry 0 first comes up at k = 8, and k = 9
    // repeats the colour of k = 1.
    if (k == 0) return 0xFF0000;
    return kByNumber[k % 8];
}

// ---------------------------------------------------------------------------
// TDiagramWindow

TDiagramWindow::TDiagramWindow()
    : upperPanel("Panel1"),
      categoriesBox("GBKategorys"),
      LB("LB"),
      optionsPanel("Panel2"),
      RGSort("RGSort"),
      cbRotate("cbRotate"),
      PSg("PSg"),
      costsBox("GBZatraty"),
      categoryCostsTable("SGResume"),
      investmentsBox("GBRaz"),
      categoryInvestmentTable("SGRaz"),
      SB("SB"),
      pieChart("Chart1") {
    Name = settings_section::kDiagramWindow;
    SetCaption("Диаграмма");
    Width = 645;
    Height = 481;

    upperPanel.Height = 225;
    categoriesBox.Width = 199;
    categoriesBox.Caption = "Категории";
    LB.SetHint("Список категорий");
    LB.OnClick = [this] { LBClick(); };
    optionsPanel.Height = 86;
    RGSort.Height = 58;
    RGSort.Caption = "упорядочить";
    // The places of these two items are the sort orders themselves: FillDiagram takes 0 as by
    // costs and 1 as by alphabet.
    RGSort.SetItems({"по затратам", "по алфавиту"});
    RGSort.SetHint("Выбор порядка показа категорий в списке");
    RGSort.OnClick = [this] { RGSortClick(); };
    cbRotate.Left = 8;
    cbRotate.Top = 64;
    cbRotate.Width = 185;
    cbRotate.Height = 17;
    cbRotate.Caption = "Вращение диаграммы";
    cbRotate.OnClick = [this] { cbRotateClick(); };
    costsBox.Caption = "Затраты";
    investmentsBox.Height = 64;
    investmentsBox.Caption = "Вклады";

    categoryCostsTable.SetColCount(11);
    categoryCostsTable.SetRowCount(2);
    categoryCostsTable.SetFixedRows(1);
    categoryCostsTable.SetFixedCols(0);
    categoryCostsTable.SetTopLeft(0, categoryCostsTable.FixedRows());  // no fixed column: column 0 is in view
    categoryCostsTable.SetDefaultRowHeight(20);
    categoryCostsTable.SetColWidths(0, 131);
    for (int c = 1; c < 11; ++c) categoryCostsTable.SetColWidths(c, 44);
    categoryCostsTable.SetScrollBars(TScrollStyle::ssVertical);
    categoryCostsTable.SetOption(goEditing, false);
    categoryCostsTable.OnResize = [this] { PSgResize(); };

    // This table lies on its side: row 0 holds the names and row 1 the amounts, with the headings
    // in column 0 and the total in column 1.
    categoryInvestmentTable.SetColCount(3);
    categoryInvestmentTable.SetRowCount(2);
    categoryInvestmentTable.SetFixedRows(0);
    categoryInvestmentTable.SetFixedCols(1);
    categoryInvestmentTable.SetTopLeft(1, 0);  // no fixed row: row 0 is in view
    categoryInvestmentTable.SetDefaultRowHeight(20);
    categoryInvestmentTable.SetColWidths(0, 99);
    categoryInvestmentTable.SetColWidths(1, 64);
    categoryInvestmentTable.SetColWidths(2, 64);
    categoryInvestmentTable.SetScrollBars(TScrollStyle::ssNone);
    categoryInvestmentTable.SetOption(goEditing, false);

    SB.Height = 25;
    SB.Panels.resize(4);

    rotationTimer.Interval = 90;
    rotationTimer.OnTimer = [this] { RotateStep(); };

    // Table headers.
    std::vector<std::string> header{"Субкатегория", "страница"};
    // The first period title is left out, as the two headings above stand in its place.
    const auto& titles = PeriodColumnHeaders();
    header.insert(header.end(), titles.begin() + 1, titles.end());
    // The table's shares are of the revenue, the pie's of the costs: each says which.
    header[2] = "% выр.";
    categoryCostsTable.ToLine(0, false, header);
    categoryCostsTable.SetCells(0, 1, "Всего");
    categoryInvestmentTable.ToLine(0, true, {"Субкатегория", "Стоимость"});
    categoryInvestmentTable.SetCells(1, 0, "Всего");
}

TDiagramWindow::~TDiagramWindow() {
    // The nodes refer to this window: they go first.
    LB.FreeObjects();
}

// Without a main window the diagram works on a state of its own.
TCalcState& TDiagramWindow::Calc() { return link_ ? link_->CalcState() : ownCalc_; }

const std::string& TDiagramWindow::PageName(int page) const {
    if (page < 0 || page >= kPageCount) {
        // The function returns a reference, so the empty name has to outlive the call.
        static const std::string none;
        return none;
    }
    if (link_) return link_->PageNames()[static_cast<std::size_t>(page)];
    return PageTabNames()[static_cast<std::size_t>(page)];
}

bool TDiagramWindow::RotateOption() const {
    // RotateSwitch goes before the main window, and the window's own flag comes last.
    // SetRotateOption uses the same order, so what it writes is what is read here.
    if (RotateSwitch) return *RotateSwitch;
    return link_ ? link_->RotateOption() : ownRotate_;
}

void TDiagramWindow::SetRotateOption(bool on) {
    if (RotateSwitch)
        *RotateSwitch = on;
    else if (link_)
        link_->SetRotateOption(on);
    else
        ownRotate_ = on;
}

void TDiagramWindow::Modified() {
    if (link_) link_->SetModified(true);
}

// --- the category index ---

void TDiagramWindow::ClearIndexPage(int page, std::size_t entries) {
    index_.ClearPage(page);
    index_.ReservePage(page, entries);
}

void TDiagramWindow::AddIndexEntry(int page, std::string_view category, std::string_view subcategory,
                                   Currency cost) {
    index_.Add(page, category, subcategory, cost);
}

void TDiagramWindow::FeedIndexPage(int page, TIndexPageFeed&& feed) { index_.FeedPage(page, std::move(feed)); }

void TDiagramWindow::ClearIndex() {
    known_.clear();
    // Activate takes its names from the chooser's list when there is one, so that list is emptied
    // along with known_.
    if (ChooserList && !ChooserList->Items().empty()) ChooserList->SetItems({});
    index_.Clear();
}

// Gives the window's own copy of a text, kept once however many items use it. The items then do
// not depend on the index, which may change while they are shown. The set and the items point into
// itemTexts_, so its strings must stay where they are as it grows.
std::string_view TDiagramWindow::ItemText(std::string_view text) {
    text = CutView(text);
    if (text.empty()) return {};
    if (const auto found = itemTextSet_.find(text); found != itemTextSet_.end()) return *found;
    return *itemTextSet_.insert(itemTexts_.emplace_back(text)).first;
}

void TDiagramWindow::ClearItemTexts() {
    // The set views the strings, so it is emptied before them. Nodes that hold items have to be
    // gone by then.
    itemTextSet_.clear();
    itemTexts_.clear();
}

void TDiagramWindow::RebuildKnownCategories() {
    std::vector<std::string> known;
    // The views point into the index or at the untitled name, not into known, whose strings move
    // as it grows.
    std::unordered_set<std::string_view> seen;
    for (int page = 0; page < kPageCount; ++page) {
        for (std::string_view category : index_.PageCategories(page)) {
            const std::string_view text = category.empty() ? std::string_view(UntitledCategoryName()) : category;
            if (seen.insert(text).second) known.emplace_back(text);
        }
    }
    SortCategoryTexts(known);
    // Both lists are replaced only when they differ, so an edit that leaves the categories alone
    // does not disturb the chooser.
    if (known != known_) known_ = std::move(known);
    if (ChooserList && ChooserList->Items() != known_) ChooserList->SetItems(known_);
}

// --- handlers ---

void TDiagramWindow::FormCreate(TIniFile* settings) {
    if (settings) RestorePlacement(*this, *settings, true);
    SortMode = 0;
    // Not visible yet: the box's click handler leaves the option alone.
    cbRotate.SetChecked(RotateOption());
}

void TDiagramWindow::FormDestroy(TIniFile* settings) {
    if (settings) SavePlacement(*this, *settings);
}

void TDiagramWindow::FormActivate() { Activate(true); }

void TDiagramWindow::ActivateSumsOnly() { Activate(false); }

void TDiagramWindow::Activate(bool keepItems) {
    // A node copies this flag when it is made, so it is set before the list is filled.
    keepItems_ = keepItems;
    categoryCostsTable.Clear();
    categoryCostsTable.SetCells(0, 1, "Всего");
    // The nodes go before the item texts they point to.
    LB.Clear();
    ClearItemTexts();
    // The number belongs to the old pie; kept, it would make ShowCategory recolour a slice of the
    // new one.
    HighlightedSlice = -1;

    // The factors of the last calculation; page 9's turns a percentage of
    // the turnover into money per unit.
    const TCalcState& calc = Calc();
    factors_ = calc.PerUnitFactor;
    // With a revenue of 500 per unit, an entry of 5 percent becomes 5 * 0.01 * 500 = 25.
    factors_[9] = 0.01L * calc.RevenuePerUnit;

    LB.BeginUpdate();
    const std::vector<std::string> known = ChooserList ? ChooserList->Items() : known_;
    for (const std::string& name : known) TCategoryNode::CreateNamed(*this, name);
    TCategoryNode* unforeseen = TCategoryNode::CreateUnforeseen(*this);
    // The unforeseen node was added last and nothing is sorted yet, so it is the last line.
    // Deleting the line frees the node.
    if (unforeseen->ItemCount == 0) LB.Delete(LB.Count() - 1);
    // The lines reach the control here, before FillDiagram selects one of them.
    LB.EndUpdate();

    FillDiagram(SortMode);
    // Keeping sums alone is for one activation; the nodes already made have their own copy of the
    // flag.
    keepItems_ = true;
}

void TDiagramWindow::FormClose() {
    rotationTimer.SetEnabled(false);
    // The order matters as in Activate: nodes first, then the texts they view.
    LB.FreeObjects();
    ClearItemTexts();
    HighlightedSlice = -1;
    // The index's grouping is made again when the window shows next.
    index_.ForgetGroups();
    // The categories gather every row of every page: that much goes back.
    GiveBackFreedMemory();
}

void TDiagramWindow::FormResize() {
    const int w = Width / 5;
    if (SB.Panels.size() < 4) SB.Panels.resize(4);
    // The first panel takes two fifths of the width and the others one fifth each, less a margin.
    // A width of 645 gives 250 and three times 125.
    SB.Panels[0].Width = std::max(0, 2 * w - 8);
    for (std::size_t i = 1; i < 4; ++i) SB.Panels[i].Width = std::max(0, w - 4);
    SB.Changed.Notify();
}

void TDiagramWindow::FormKeyDown(int& key, TShiftState /*shift*/) {
    if (key == vk::F8 || key == vk::Escape) {
        // A zero key marks the key as handled.
        key = 0;
        Close();
    }
}

void TDiagramWindow::PSgResize() {
    const int width = categoryCostsTable.ClientWidth;
    if (width <= 0) return;  // not laid out yet
    const int line = categoryCostsTable.GridLineWidth();
    // Column 0 has a base width of 131, and the rest is shared by the ten others. With a client
    // width of 600 and 1-pixel lines, 469 is left: ten columns of 45 and a first column of 131 + 9
    // - 2 = 138, which with 11 lines make 599.
    const int rest = width - 131;
    categoryCostsTable.BeginUpdate();
    for (int c = 1; c <= 10; ++c) categoryCostsTable.SetColWidths(c, std::max(0, rest / 10 - line));
    categoryCostsTable.SetColWidths(0, std::max(0, 131 + rest % 10 - 2 * line));
    categoryCostsTable.EndUpdate();
}

void TDiagramWindow::LBClick() {
    const int i = LB.ItemIndex();
    if (TCategoryNode* node = LB.Object(i)) node->ShowCategory();
    PSgResize();
}

void TDiagramWindow::RGSortClick() {
    FillDiagram(RGSort.ItemIndex());
    // The step is named before the change is reported. Group 0 keeps it from merging with its
    // neighbours in the undo history.
    if (link_) link_->NameStep("порядок диаграммы", 0);
    Modified();
}

void TDiagramWindow::cbRotateClick() {
    if (!Visible()) return;
    SetRotateOption(cbRotate.Checked());
    UpdateTimer();
    if (!RotateOption()) {
        // The timer turns the chart without touching PieAngle. The angle is stored when the
        // turning is switched off, so that the next FillDiagram starts from it.
        PieAngle = static_cast<std::int16_t>(pieChart.RotationAngle());
        if (link_) link_->NameStep("поворот диаграммы", 0);
        Modified();
    }
}

// A step of 359 is one degree backwards, so 360 ticks make a full turn.
void TDiagramWindow::RotateStep() { pieChart.Rotate(359); }

void TDiagramWindow::PieSliceClicked(int sliceIndex) {
    // Nodes without a slice hold -1, so a click beside the slices would otherwise select the first
    // of them.
    if (sliceIndex < 0) return;
    for (int i = 0; i < LB.Count(); ++i) {
        const TCategoryNode* node = LB.Object(i);
        // Slice numbers and list places differ as soon as a category without periodic costs has no
        // slice, so the node is searched for.
        if (node && node->SliceIndex == sliceIndex) {
            LB.SetItemIndex(i);
            LBClick();
            return;
        }
    }
}

void TDiagramWindow::PieMouseDown(TShiftState button, int x, int y) {
    if (!(button & ssLeft)) return;
    DragAngle = MouseAngle(x, y);
    // Each press starts a new group, so two drags one after the other remain two undo steps.
    ++DragCount;
    // The timer would go on turning the pie under the mouse; PieMouseUp starts it again if the
    // option is on.
    rotationTimer.SetEnabled(false);
}

void TDiagramWindow::PieMouseMove(TShiftState shift, int x, int y) {
    if (!(shift & ssLeft)) return;
    const Extended previous = DragAngle;
    DragAngle = MouseAngle(x, y);
    // Halves go to the even neighbour, as the default rounding does.
    int d = static_cast<int>(std::nearbyint(DragAngle - previous));
    // A step backwards becomes the equal step forwards: -10 turns into 350. A pointer crossing the
    // seam of MouseAngle, from -89 to 269, gives 358, which is the same as 2 degrees back.
    if (d < 0)
        d += 360;
    else if (d >= 360)
        d -= 360;
    pieChart.Rotate(d);
    PieAngle = static_cast<std::int16_t>(pieChart.RotationAngle());
    // One drag turns the pie in one undo step.
    if (link_) link_->NameStep("поворот диаграммы", DragCount);
    Modified();
}

void TDiagramWindow::PieMouseUp(TShiftState /*button*/, int /*x*/, int /*y*/) { UpdateTimer(); }

// --- operations ---

void TDiagramWindow::FillDiagram(int order) {
    // A sort order other than the two known (a damaged file) counts as by costs.
    if (order != 1) order = 0;
    SortMode = static_cast<std::uint8_t>(order);
    RGSort.SetItemIndex(order);

    // The timer rests while the slices are rebuilt; UpdateTimer below sets it by the option.
    rotationTimer.SetEnabled(false);
    pieChart.BeginUpdate();
    pieChart.Clear();
    HighlightedSlice = -1;

    if (order == 1)
        LB.SortByText();
    else
        LB.SortByPeriodicSum();

    const Extended total = Calc().TotalCostPerUnit;
    // Only categories with a slice are counted, so skipped ones leave no gap in the sequence of
    // colours.
    int k = 0;
    for (int i = 0; i < LB.Count(); ++i) {
        TCategoryNode* node = LB.Object(i);
        if (!node) continue;
        // A category with investments alone, or whose periodic costs cancel out, gets no slice.
        // The -1 tells ShowCategory that there is nothing to highlight.
        if (node->PeriodicSum == 0) {
            node->SliceIndex = -1;
            continue;
        }
        // The total cost per unit can be 0 while categories hold costs (a
        // recalculation that failed early): the share is then taken as 0.
        Currency percent;
        if (total != 0) {
            try {
                // A sum of 12.5 in a total cost of 50 gives 25 percent. A share too large for the
                // money range is shown as 0.
                percent = RoundMoney(node->PeriodicSum / total * 100);
            } catch (const ArithmeticError&) {
                percent = Currency();
            }
        }
        // The colour goes by the rounded share, so a negative one that rounds to 0 gets an
        // ordinary colour.
        const Color color = SliceColor(k, percent);
        std::string label = node->CategoryName + " " + FormatMoney(percent) + "%";
        node->SliceIndex = pieChart.AddSlice(percent.ToExtended(), std::move(label), color);
        node->PieSliceColor = color;
        ++k;
    }

    // Clear leaves the chart's angle alone, so the stored one is set again in case the timer has
    // moved it.
    pieChart.SetRotationAngle(PieAngle);
    pieChart.EndUpdate();
    UpdateTimer();

    if (LB.Count() > 0) {
        // The first line is the largest category when sorting by costs. Its highlight needs the
        // slice numbers given above, so it is selected after the loop.
        LB.SetItemIndex(0);
        LBClick();
    } else {
        PSgResize();
    }
}

Extended TDiagramWindow::MouseAngle(int x, int y) const {
    const Extended dx = x - pieChart.Width / 2.0L;
    const Extended dy = y - pieChart.Height / 2.0L;
    if (dy == 0) return 90;
    constexpr Extended kDegreesPerRadian = 180.0L / 3.141592653589793238462643383279502884L;
    // Window y grows downwards, so dy is negative above the centre. In a chart of 200 by 200 the
    // point (50, 50) gives atan(1) = 45; (50, 150) gives -45, and the half turn added below the
    // centre makes it 135.
    Extended angle = std::atan(dx / dy) * kDegreesPerRadian;
    if (dy > 0) angle += 180;
    return angle;
}

void TDiagramWindow::UpdateTimer() { rotationTimer.SetEnabled(RotateOption()); }

int TDiagramWindow::ShowModal() {
    ModalResult = 0;
    SetVisible(true);
    FormActivate();
    // The hook runs while the window is open. Without one the call returns at once with 0, and the
    // window stays visible.
    if (ShowModalHook) ShowModalHook();
    return ModalResult;
}

void TDiagramWindow::Close() {
    // The nodes and item texts are released before the window hides, and ModalResult becomes 1
    // whichever way it is closed through here.
    FormClose();
    ModalResult = 1;
    SetVisible(false);
}

}  // namespace kalmeto
