/*
 * Keeps a most-recently-used list of file names and mirrors its first entries as items under a
 * linked menu item. Names and menu items sit in two parallel vectors, so each insert or delete
 * touches both. Most changes to the list or its look take the old items off the menu, edit, then
 * rebuild them. A click travels from the item's handler through a pointer lookup to the owner's
 * callback, which may itself change the list. Loading replaces the names from the settings
 * section, and destruction writes them back.
 */
#include "components/VMenus.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "base/Cp1251.h"
#include "base/IniFile.h"
#include "base/ProgramPaths.h"
#include "ports/Dialogs.h"

namespace kalmeto {

namespace {

std::string Decimal(int value) {
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A key written by SaveToIni: a decimal index without leading zeros.
bool CanonicalIndexKey(const std::string& key, int& index) {
    // Nine digits at most, so the value fits an int. "0" and "12" pass, while "007" and "12a" do
    // not.
    if (key.empty() || key.size() > 9) return false;
    if (key.size() > 1 && key[0] == '0') return false;
    int value = 0;
    auto result = std::from_chars(key.data(), key.data() + key.size(), value);
    if (result.ec != std::errc() || result.ptr != key.data() + key.size()) return false;
    index = value;
    return true;
}

}  // namespace

TMenuList::TMenuList(std::string name, Dialogs* dialogs)
    : Name(std::move(name)), Dialog(dialogs) {}

// The linked menu item and an attached file must still exist here, as both are used.
TMenuList::~TMenuList() {
    // The entries are released whatever the write did.
    SaveToIni();
    ClearMenu();
}

std::string TMenuList::GetEntry(int index) const {
    if (index < 0 || index >= Count()) return {};
    return entries_[static_cast<std::size_t>(index)];
}

// Null also for an entry past the display limit, or while no menu is linked.
const TMenuItem* TMenuList::EntryItem(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

// The new entry has no menu item until RebuildMenu. Duplicates are not checked here; Add removes
// them first.
bool TMenuList::InsertFirst(const std::string& fileName) {
    if (fileName.empty()) return false;
    entries_.insert(entries_.begin(), fileName);
    items_.insert(items_.begin(), nullptr);
    while (entries_.size() > static_cast<std::size_t>(kMaxEntries)) DeleteEntry(entries_.size() - 1);
    return true;
}

void TMenuList::DeleteEntry(std::size_t index) {
    if (items_[index]) {
        DetachFromLink(items_[index].get());
        if (clicking_ > 0) retired_.push_back(std::move(items_[index]));
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Adding B to A, B, C gives B, A, C. An empty name returns false, yet the menu is still rebuilt.
bool TMenuList::Add(const std::string& fileName) {
    ClearMenu();
    // Backwards, so that an erase does not shift the indexes still to be visited.
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (entries_[i] == fileName) DeleteEntry(i);
    const bool inserted = InsertFirst(fileName);
    RebuildMenu();
    return inserted;
}

void TMenuList::Remove(const std::string& fileName) {
    ClearMenu();
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (entries_[i] == fileName) DeleteEntry(i);
    RebuildMenu();
}

// Limits only what the menu shows; entries beyond it stay in the list and are saved. 50 is stored
// as 30 and 0 as 1, before the error appears.
void TMenuList::SetMaxCount(int value) {
    const int stored = std::clamp(value, 1, kMaxEntries);
    maxCount_ = stored;
    RebuildMenu();
    if (stored != value && Dialog)
        Dialog->ShowError("Ошибка", "Максимальная длина списка может быть от 1 до " + Decimal(kMaxEntries));
}

void TMenuList::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    RebuildMenu();
}

void TMenuList::SetLinkMenuItem(TMenuItem* item) {
    // Must run while link_ is still the old item, or the list's items would stay in the old menu.
    ClearMenu();
    link_ = item;
    RebuildMenu();
}

void TMenuList::SetZeroString(std::string text) {
    zeroString_ = std::string(Utf8Prefix(text, 255));
    if (emptyItem_) {
        emptyItem_->SetCaption(zeroString_);
        if (link_) link_->Changed.Notify();
    }
}

// Matches by pointer, so items that others put in the same menu remain.
void TMenuList::DetachFromLink(const TMenuItem* item) {
    if (!link_) return;
    auto& items = link_->Items;
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

void TMenuList::ClearMenu() {
    // Retired items are freed only when no click is running, because the handler being executed is
    // stored inside its item.
    if (clicking_ == 0) retired_.clear();
    bool changed = false;
    if (emptyItem_) {
        DetachFromLink(emptyItem_.get());
        emptyItem_.reset();
        changed = true;
    }
    for (std::size_t i = items_.size(); i-- > 0;) {
        if (!items_[i]) continue;
        DetachFromLink(items_[i].get());
        if (clicking_ > 0) retired_.push_back(std::move(items_[i]));
        items_[i].reset();
        changed = true;
    }
    if (changed && link_) link_->Changed.Notify();
}

void TMenuList::RebuildMenu() {
    if (!link_) return;
    ClearMenu();
    const int shown = std::min(maxCount_, Count());
    for (int i = 0; i < shown; ++i) {
        auto item = std::make_unique<TMenuItem>();
        item->Caption = entries_[static_cast<std::size_t>(i)];
        item->ImageIndex = imageIndex_;
        // The address stays valid after the move into items_, since only ownership changes hands.
        const TMenuItem* raw = item.get();
        item->OnClick = [this, raw] { ItemClick(raw); };
        link_->Items.push_back(item.get());
        items_[static_cast<std::size_t>(i)] = std::move(item);
    }
    // Also reached with entries present when the file held a limit of zero or less, as loading
    // caps only the top.
    if (shown <= 0) {
        emptyItem_ = std::make_unique<TMenuItem>();
        emptyItem_->Caption = zeroString_;
        link_->Items.push_back(emptyItem_.get());
    }
    link_->Changed.Notify();
    Changed.Notify();
}

void TMenuList::ItemClick(const TMenuItem* sender) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Entries not shown have null items, so a null sender would otherwise match one of them.
        if (items_[i].get() == sender && sender) {
            // Copy: the handler may change the list (an open moves the name to the top).
            const std::string name = entries_[i];
            // A counter rather than a flag, so nested clicks keep items alive until the outermost
            // ends. The catch keeps it balanced when the handler throws.
            ++clicking_;
            try {
                if (MenuItemClick) MenuItemClick(name);
            } catch (...) {
                --clicking_;
                throw;
            }
            --clicking_;
            return;
        }
    }
}

void TMenuList::AttachIni(TIniFile* file) {
    if (ownsIni_) {
        ownIni_.reset();
        ownsIni_ = false;
        ini_ = nullptr;
    }
    if (file) {
        ini_ = file;
    } else {
        // The folder is joined to the name as it stands, so OwnIniFolder has to end with a
        // separator.
        const std::string folder = OwnIniFolder.empty() ? ProgramFolder() : OwnIniFolder;
        ownIni_ = std::make_unique<TIniFile>(folder + Name + ".ini");
        ini_ = ownIni_.get();
        ownsIni_ = true;
    }
    LoadFromIni();
}

void TMenuList::LoadFromIni() {
    ClearMenu();
    entries_.clear();
    items_.clear();
    if (ini_) {
        const int maxCount = ini_->ReadInteger(Name, "maxcount", kMaxEntries);
        maxCount_ = std::min(maxCount, kMaxEntries);
        const int count = ini_->ReadInteger(Name, "count", 0);
        // Only the keys present can give names, read in one pass: a huge
        // "count", or a section of a million keys, must not make the list
        // read the file billions of times. The first 30 non-empty names in
        // key order are the ones that survive the inserts.
        std::vector<std::pair<int, std::string>> indexed;
        for (auto& [key, value] : ini_->ReadSectionValues(Name)) {
            int index = 0;
            // With a count of 2 only keys 0 and 1 are taken; higher keys left by a longer list are
            // ignored.
            if (CanonicalIndexKey(key, index) && index < count && !value.empty())
                indexed.emplace_back(index, std::move(value));
        }
        std::sort(indexed.begin(), indexed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> names;
        for (auto& entry : indexed) {
            names.push_back(std::move(entry.second));
            if (names.size() == static_cast<std::size_t>(kMaxEntries)) break;
        }
        // Last name first, because each insert goes to the front: C, B, A ends as A, B, C.
        for (std::size_t i = names.size(); i-- > 0;) InsertFirst(names[i]);
    }
    RebuildMenu();
}

// Does not delete keys of a formerly longer list; the count written here makes loading skip them.
void TMenuList::SaveToIni() {
    if (!ini_) return;
    const TIniUpdate update(*ini_);  // the whole list in one rewrite
    ini_->WriteInteger(Name, "maxcount", maxCount_);
    ini_->WriteInteger(Name, "count", Count());
    for (int i = 0; i < Count(); ++i) ini_->WriteString(Name, Decimal(i), entries_[static_cast<std::size_t>(i)]);
}

}  // namespace kalmeto
