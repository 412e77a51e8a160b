#pragma once
// The diagram window: the project's costs by category. It owns the category
// index the cost pages feed while the user edits, builds the known categories
// from it (the chooser's list), and while it is shown holds one TCategoryNode node
// per category, a pie with one slice per category that has periodic costs, and
// the tables of the selected category.
#include <array>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Numbers.h"
#include "windows/CalcState.h"
#include "windows/IndexFeed.h"
#include "base/StringConstant.h"
#include "components/Controls.h"
#include "components/MathSG.h"

namespace kalmeto {

class TMainLink;
class TIniFile;
class TDiagramWindow;

// ---------------------------------------------------------------------------
// Category index: per cost page the costs with their category texts, in the
// order the page's rows were visited (from the last row up).
// The texts are the index's own, each distinct text kept once however many
// rows carry it; they stay until the index is fed again. An entry is stored
// as the numbers of its two texts and its cost, and read as a TIndexEntry.
struct TIndexEntry {
    std::string_view Category;  // empty: the row has no category
    std::string_view Subcategory;
    Currency Cost;
};

// The entries of one page, in index order.
class TIndexEntries {
public:
    TIndexEntries(const TStoredIndexEntry* data, std::size_t size, const std::string_view* texts)
        : data_(data), size_(size), texts_(texts) {}
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TIndexEntry operator[](std::size_t i) const {
        const TStoredIndexEntry& e = data_[i];
        return TIndexEntry{texts_[e.Category], texts_[e.Subcategory], e.Cost};
    }
    class Iterator {
    public:
        Iterator(const TIndexEntries& entries, std::size_t at) : entries_(&entries), at_(at) {}
        TIndexEntry operator*() const { return (*entries_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        const TIndexEntries* entries_;
        std::size_t at_;
    };
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, size_); }

private:
    const TStoredIndexEntry* data_;
    std::size_t size_;
    const std::string_view* texts_;
};

class TCategoryIndex {
public:
    TCategoryIndex() { views_.emplace_back(); }
    // The grouping points into the entries: no copies.
    TCategoryIndex(const TCategoryIndex&) = delete;
    TCategoryIndex& operator=(const TCategoryIndex&) = delete;

    void ClearPage(int page);
    // Room for that many entries of a page fed next, so that a large page
    // takes no more memory than its entries need.
    void ReservePage(int page, std::size_t entries);
    void Add(int page, std::string_view category, std::string_view subcategory, Currency cost);
    // The page's entries replaced by the feed's, as ClearPage and an Add for
    // each would make them; the feed's storage becomes the page's.
    void FeedPage(int page, TIndexPageFeed&& feed);
    // Pages 10 down to 0.
    void Clear();

    TIndexEntries Entries(int page) const {
        const Page& p = pages_[Checked(page)];
        return TIndexEntries(p.entries.data(), p.count, views_.data());
    }
    int Count(int page) const { return static_cast<int>(pages_[Checked(page)].count); }

    // The distinct category texts of a page, in the order first met.
    const std::vector<std::string_view>& PageCategories(int page) const;
    // The entries of one category (exact comparison) on a page, in index order;
    // null when the page has none.
    const std::vector<int>* EntriesOf(int page, std::string_view category) const;
    // Lets the grouping go (the list of categories stays); EntriesOf makes it again.
    void ForgetGroups();

private:
    struct Page {
        // The first count entries are the page's; the rest keep their storage
        // for the next feed of the page (a feed follows every edit).
        std::vector<TStoredIndexEntry> entries;
        std::size_t count = 0;
        // The distinct categories, and the grouping by category, each made
        // again when asked after a change of the page.
        mutable bool listed = true;
        mutable bool grouped = true;
        mutable std::vector<std::string_view> categories;
        mutable std::unordered_map<std::string_view, std::vector<int>> groups;
    };
    // The number of the text, kept once for every entry that carries it.
    // Texts no entry carries any more are let go first when they are the most
    // (mayCompact: the numbers handed out so far may change).
    std::uint32_t Intern(std::string_view text, bool mayCompact = true);
    void CompactWhenMostlyDead();
    // Keeps only the texts the entries still carry.
    void Compact();

    // Pages outside 0 to 10 reach a spare page that stays empty.
    static int Checked(int page) { return page >= 0 && page < kPageCount ? page : kPageCount; }
    void Group(const Page& page) const;
    void List(const Page& page) const;

    std::array<Page, kPageCount + 1> pages_;
    std::deque<std::string> texts_;       // a deque: its strings never move
    std::vector<std::string_view> views_;  // by number: 0 is empty, then texts_
    std::unordered_map<std::string_view, std::uint32_t> interned_;
    // The numbers of texts interned lately, by where the caller keeps the
    // text: a page fed from a few converted texts finds each without
    // hashing it (the text is still compared).
    std::array<std::uint32_t, 256> recent_{};
    mutable std::vector<bool> seen_;  // by text number, while listing
};

// ---------------------------------------------------------------------------
// One category's costs gathered from every page, each as money per unit of
// product (page 0: money), the largest first. The subcategory text is the
// diagram window's own copy, kept once for all the items that carry it while
// the window holds its nodes.
struct TCategoryItem {
    std::string_view Subcategory;
    int Page = 0;
    Extended Value = 0;
};

class TCategoryNode {
public:
    // A user's category or the untitled one; appends its line to the list.
    static TCategoryNode* CreateNamed(TDiagramWindow& form, std::string_view name);
    // The unforeseen surcharges of every page that has them.
    static TCategoryNode* CreateUnforeseen(TDiagramWindow& form);
    ~TCategoryNode() = default;

    std::string CategoryName;
    std::int32_t ItemCount = 0;
    Extended PeriodicSum = 0;    // pages 1 to 10, per unit of product
    Extended InvestmentSum = 0;  // page 0
    Extended LastValue = 0;      // the smallest value, while ItemCount > 0
    Color PieSliceColor = 0;
    std::int32_t SliceIndex = -1;

    // Converts the amount (page 0 as it is, else by the page's per-unit factor)
    // and inserts the item behind every item of greater or equal value.
    void AddItem(std::string_view subcategory, int page, Extended amount);
    // The item at the read position, which then moves on; false past the end.
    bool ReadItem(TCategoryItem& item);
    void ResetRead() { readPos_ = 0; }
    // The items in stored order.
    const std::vector<TCategoryItem>& Items() const;
    // Adds every index entry of the node's category.
    void CollectItems();
    // Fills the window's tables, captions, hints and status bar; a node that
    // keeps no items fills the tables' totals only.
    void ShowCategory();
    // Whether the node keeps its items, or only their sums and counts.
    bool KeepsItems() const { return keepItems_; }

private:
    TCategoryNode(TDiagramWindow& form, std::string name);
    // Inserts an item whose value is already converted and whose text is the
    // window's own (TDiagramWindow::ItemText).
    void AddValue(std::string_view subcategory, int page, Extended value);

    TDiagramWindow& form_;
    const bool keepItems_;
    std::int32_t periodicCount_ = 0;  // the items of pages 1 to 10
    // Kept in order of adding; put in stored order when read (a stable sort by
    // value, largest first, is exactly the order of inserting one by one).
    mutable std::vector<TCategoryItem> items_;
    mutable bool sorted_ = true;
    std::size_t readPos_ = 0;
};

// The list of categories: each line carries its node.
class TCategoryList : public TListBox {
public:
    using TListBox::TListBox;
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& Line(int i) const { return lines_[static_cast<std::size_t>(i)]; }
    // Null for a line whose node was destroyed (after the window closed).
    TCategoryNode* Object(int i) const;
    void Add(std::string line, std::unique_ptr<TCategoryNode> node);
    void Delete(int i);
    // Empties the list and destroys the nodes.
    void Clear();
    // Destroys the nodes; the lines stay.
    void FreeObjects();
    // Once, by the line texts ignoring case; equal lines keep their order.
    void SortByText();
    // Largest periodic sum first; equal sums keep their order (the selection
    // sort that keeps the first of equal sums gives exactly this order).
    void SortByPeriodicSum();
    // Many changes, one notification of the view.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

private:
    void Sync();
    void Reorder(const std::vector<std::size_t>& order);

    std::vector<std::string> lines_;
    std::vector<std::unique_ptr<TCategoryNode>> objects_;
    int updating_ = 0;
};

// ---------------------------------------------------------------------------
// The pie as data: the view only draws it.
struct TPieSlice {
    Extended Value = 0;
    std::string Label;
    Color SliceColor = 0;
    int Index = 0;
};

class TPieChart : public TControl {
public:
    using TControl::TControl;

    void Clear();
    // Returns the new slice's index (0, 1, 2 ... in the order added).
    int AddSlice(Extended value, std::string label, Color color);
    void SetSliceColor(int index, Color color);
    const std::vector<TPieSlice>& Slices() const { return slices_; }

    // Degrees 0 to 359.
    int RotationAngle() const { return rotation_; }
    void SetRotationAngle(int angle);
    // New angle := old + by, modulo 360.
    void Rotate(int by);

    // Many changes, one notification of the view.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

    // Fixed looks of the chart.
    std::string Title = "Соотношение затрат между собой, % всех затрат:";
    Color TitleColor = colors::Blue;
    int TitleFontHeight = 12;                 // pixels, Arial
    Color GradientStart = colors::Black, GradientEnd = colors::White;
    Color MarkBackColor = 0xFFFFDF;           // light yellow behind the slice labels
    int Elevation = 315, Rotation3D = 360, Perspective = 0;

private:
    void Notify();

    std::vector<TPieSlice> slices_;
    int rotation_ = 0;
    int updating_ = 0;
    bool pending_ = false;
};

// ---------------------------------------------------------------------------
inline constexpr Color kHighlightColor = 0x000088;  // the selected category's slice
inline constexpr Color kNegativeSliceColor = 0x808080;

// The colour of slice k (from 0, in the order added) with percentage p.
Color SliceColor(int k, Currency percent);

class TDiagramWindow : public TForm {
public:
    TDiagramWindow();
    ~TDiagramWindow() override;

    void SetMainLink(TMainLink* link) { link_ = link; }

    // --- controls ---
    TPanel upperPanel;
    TGroupBox categoriesBox;
    TCategoryList LB;
    TPanel optionsPanel;
    TRadioGroup RGSort;
    TCheckBox cbRotate;
    TPanel PSg;
    TGroupBox costsBox;
    TMathSG categoryCostsTable;
    TGroupBox investmentsBox;
    TMathSG categoryInvestmentTable;
    TStatusBar SB;
    TPieChart pieChart;
    TTimer rotationTimer;

    // --- fields ---
    Extended DragAngle = 0;
    int DragCount = 0;  // numbers the drags: each one is one undo step
    std::uint8_t SortMode = 0;     // 0 by costs, 1 alphabetical; saved with the project
    TComboBox* ChooserList = nullptr;  // the chooser's list, set by the main window
    // The program option "Rotate" (TProgramOptions::Rotate) when the main
    // window hands it over; else the link's option calls, else an own switch.
    bool* RotateSwitch = nullptr;
    std::int16_t PieAngle = 0;     // saved with the project
    // The highlighted slice (-1: none) and the colour it had before.
    int HighlightedSlice = -1;
    Color HighlightedSliceColor = 0;
    int ModalResult = 0;

    // --- the category index ---
    // entries: how many the page is fed next, when known (room is made for them).
    void ClearIndexPage(int page, std::size_t entries = 0);
    void AddIndexEntry(int page, std::string_view category, std::string_view subcategory, Currency cost);
    // The page's entries at once, made elsewhere.
    void FeedIndexPage(int page, TIndexPageFeed&& feed);
    void ClearIndex();
    void RebuildKnownCategories();
    const TCategoryIndex& Index() const { return index_; }
    const std::vector<std::string>& KnownCategories() const { return known_; }
    // The calculation state of the main window (a zero state while unlinked).
    TCalcState& Calc();

    // --- handlers ---
    // Placement with size from the settings file (may be null), the headers,
    // the rotation box from the option.
    void FormCreate(TIniFile* settings);
    void FormDestroy(TIniFile* settings);
    void FormActivate();
    // As FormActivate, but the categories keep their sums and counts only,
    // not their items: the diagram's figures for a reader that shows none of
    // the categories' rows (a click on a line then fills the totals only).
    void ActivateSumsOnly();
    void FormClose();
    void FormResize();
    void FormKeyDown(int& key, TShiftState shift);
    void PSgResize();
    void LBClick();
    void RGSortClick();
    void cbRotateClick();
    void RotateStep();
    void PieSliceClicked(int sliceIndex);
    void PieMouseDown(TShiftState button, int x, int y);
    void PieMouseMove(TShiftState shift, int x, int y);
    void PieMouseUp(TShiftState button, int x, int y);

    // --- operations ---
    void FillDiagram(int order);
    Extended MouseAngle(int x, int y) const;
    void UpdateTimer();

    // Shown modally by the main window: visible, activated, then the view's
    // loop runs in ShowModalHook (none headless). Returns the modal result.
    int ShowModal();
    std::function<void()> ShowModalHook;
    // F8 or the window's close button.
    void Close();

    // The name of page i as the main window's tab shows it.
    const std::string& PageName(int page) const;

private:
    friend class TCategoryNode;
    bool RotateOption() const;
    void SetRotateOption(bool on);
    void Modified();

    void Activate(bool keepItems);
    // The window's own copy of an item's subcategory text, cut to length;
    // kept until the nodes go (FormActivate, FormClose).
    std::string_view ItemText(std::string_view text);
    void ClearItemTexts();

    TMainLink* link_ = nullptr;
    bool keepItems_ = true;  // what the nodes made next keep
    std::deque<std::string> itemTexts_;  // a deque: its strings never move
    std::unordered_set<std::string_view> itemTextSet_;
    TCalcState ownCalc_;
    // Per page, what turns an amount into money per unit of product (page 0:
    // none), as the last activation took them.
    std::array<Extended, kPageCount> factors_{};
    TCategoryIndex index_;
    std::vector<std::string> known_;  // the known categories, also without a chooser
    bool ownRotate_ = true;
};

}  // namespace kalmeto
