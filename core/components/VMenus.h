#pragma once
// TMenuList: the recent projects list. Keeps the most recently used file
// names (entry 0 the newest), shows them as items of a linked submenu and
// reports the picked one. Stored in the settings file between runs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/Controls.h"
#include "components/SettingsSections.h"

namespace kalmeto {

class Dialogs;
class TIniFile;

// Raised with the picked file name.
using TMCEvent = std::function<void(const std::string& StringValue)>;

class TMenuList {
public:
    static constexpr int kMaxEntries = 30;

    // dialogs may be null: the range error of MaxCount is then not shown.
    explicit TMenuList(std::string name = settings_section::kRecentProjects, Dialogs* dialogs = nullptr);
    ~TMenuList();
    TMenuList(const TMenuList&) = delete;
    TMenuList& operator=(const TMenuList&) = delete;

    std::string Name;          // the settings file section
    TMCEvent MenuItemClick;
    Notifier Changed;          // the submenu was rebuilt
    Dialogs* Dialog = nullptr;
    // Where the list's own settings file goes when none is attached; empty
    // means the program folder.
    std::string OwnIniFolder;

    bool Add(const std::string& fileName);
    void Remove(const std::string& fileName);
    int Count() const { return static_cast<int>(entries_.size()); }
    std::string GetEntry(int index) const;
    const std::vector<std::string>& Entries() const { return entries_; }

    int MaxCount() const { return maxCount_; }
    void SetMaxCount(int value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    void SetLinkMenuItem(TMenuItem* item);
    void SetZeroString(std::string text);

    // A file given is attached, not owned; none makes the list's own file
    // (folder + Name + ".ini"). Then the list is loaded from it.
    void AttachIni(TIniFile* file);
    void LoadFromIni();
    void SaveToIni();
    bool Attached() const { return ini_ != nullptr; }

    // The menu item of entry i, when the menu shows it.
    const TMenuItem* EntryItem(int index) const;

    // A click on a menu item the list made (the item's OnClick calls it).
    void ItemClick(const TMenuItem* sender);

private:
    bool InsertFirst(const std::string& fileName);
    void DeleteEntry(std::size_t index);
    void ClearMenu();
    void RebuildMenu();
    void DetachFromLink(const TMenuItem* item);

    bool ownsIni_ = false;
    TIniFile* ini_ = nullptr;
    std::unique_ptr<TIniFile> ownIni_;
    int maxCount_ = 15;
    int imageIndex_ = -1;
    TMenuItem* link_ = nullptr;
    std::unique_ptr<TMenuItem> emptyItem_;
    std::string zeroString_;
    std::vector<std::string> entries_;
    std::vector<std::unique_ptr<TMenuItem>> items_;  // parallel to entries_, may be null
    // Items taken off the menu while one of them is being clicked: the click
    // that removed them is still running inside one, so they are freed later.
    int clicking_ = 0;
    std::vector<std::unique_ptr<TMenuItem>> retired_;
};

}  // namespace kalmeto
