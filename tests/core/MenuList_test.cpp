/*
 * Exercises TMenuList, which keeps names newest first, mirrors them into the child items of a
 * linked TMenuItem and stores them in a settings file. Tests change the list through Add, Remove,
 * clicks or AttachIni, then compare its entries with the menu captions. Error messages go to a
 * recording Dialogs stub. The list saves itself in its destructor, so tests that read the file
 * back end the list's life in an inner scope first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "components/VMenus.h"
#include "base/IniFile.h"
#include "ports/Dialogs.h"

namespace kalmeto {
namespace {

// Refuses every question and drops every message except errors, which it keeps in order, so a test
// can prove both that a message appeared and that none did.
struct ErrorRecorder : Dialogs {
    std::vector<std::pair<std::string, std::string>> errors;
    bool AskOkCancel(const std::string&) override { return false; }
    void Warn(const std::string&) override {}
    int AskYesNoCancel(const std::string&) override { return 2; }
    void ShowMessage(const std::string&, const std::string&) override {}
    void ShowError(const std::string& caption, const std::string& text) override {
        errors.emplace_back(caption, text);
    }
    bool OpenFileDialog(const std::string&, std::string&) override { return false; }
    bool SaveFileDialog(const std::string&, std::string&) override { return false; }
};

// Copies the captions, so the result stays valid when the list later frees and rebuilds its items.
std::vector<std::string> Captions(const TMenuItem& menu) {
    std::vector<std::string> out;
    for (const TMenuItem* item : menu.Items) out.push_back(item->Caption);
    return out;
}

class MenuListTest : public ::testing::Test {
protected:
    void SetUp() override {
        iniPath = dir / "Kalmeto.ini";
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next line reads it. Earlier content is replaced.
    void WriteIni(const std::string& text) { std::ofstream(iniPath, std::ios::binary) << text; }

    test::TempFolder dir{"menulist"};
    std::string iniPath;
    // The lists under test point to this recorder and to launch. As fixture members both outlive
    // the lists local to a test body, including their destructors.
    ErrorRecorder dialogs;
    TMenuItem launch{"MFLaunch", "Запуск"};
};

TEST_F(MenuListTest, AddMovesToTopAndKeepsOneCopy) {
    TMenuList list("mlFile", &dialogs);
    list.SetLinkMenuItem(&launch);
    list.Add("A");
    list.Add("B");
    // The list is B, A before this call; adding a known name moves it to the top instead of
    // storing it twice.
    list.Add("A");
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Captions(launch), (std::vector<std::string>{"A", "B"}));
    // An empty name is refused with false and leaves the count at 2.
    EXPECT_FALSE(list.Add(""));
    EXPECT_EQ(list.Count(), 2);
    list.Remove("A");
    EXPECT_EQ(Captions(launch), (std::vector<std::string>{"B"}));
}

TEST_F(MenuListTest, KeepsThirtyAndShowsMaxCount) {
    TMenuList list("mlFile", &dialogs);
    list.SetLinkMenuItem(&launch);
    list.SetMaxCount(10);
    // Names f0 to f30 are one more than the list holds, so the oldest, f0, drops off and f1 ends
    // at index 29. MaxCount limits only the menu, which shows the ten newest, f30 down to f21.
    for (int i = 0; i < 31; ++i) list.Add("f" + std::to_string(i));
    ASSERT_EQ(list.Count(), 30);
    EXPECT_EQ(list.GetEntry(0), "f30");
    EXPECT_EQ(list.GetEntry(29), "f1");
    ASSERT_EQ(launch.Items.size(), 10u);
    EXPECT_EQ(launch.Items[0]->Caption, "f30");
    EXPECT_EQ(launch.Items[9]->Caption, "f21");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(MenuListTest, EmptyListShowsZeroStringThatDoesNothing) {
    TMenuList list("mlFile", &dialogs);
    std::vector<std::string> picked;
    list.MenuItemClick = [&](const std::string& s) { picked.push_back(s); };
    list.SetImageIndex(1);
    list.SetZeroString("список проектов пуст");
    list.SetLinkMenuItem(&launch);
    ASSERT_EQ(launch.Items.size(), 1u);
    EXPECT_EQ(launch.Items[0]->Caption, "список проектов пуст");
    // The placeholder carries no image even though SetImageIndex(1) came first; real entries get
    // index 1.
    EXPECT_EQ(launch.Items[0]->ImageIndex, -1);
    launch.Items[0]->Click();
    EXPECT_TRUE(picked.empty());

    list.Add("/p/a.biz");
    list.Add("/p/b.biz");
    ASSERT_EQ(launch.Items.size(), 2u);
    EXPECT_EQ(launch.Items[1]->ImageIndex, 1);
    // The newest name sits at index 0, so item 1 is the first one added.
    launch.Items[1]->Click();
    EXPECT_EQ(picked, (std::vector<std::string>{"/p/a.biz"}));

    // A new empty text waits for the next rebuild of an empty list.
    list.SetZeroString("пусто");
    EXPECT_EQ(Captions(launch), (std::vector<std::string>{"/p/b.biz", "/p/a.biz"}));
    list.Remove("/p/a.biz");
    list.Remove("/p/b.biz");
    EXPECT_EQ(Captions(launch), (std::vector<std::string>{"пусто"}));
}

TEST_F(MenuListTest, ClickHandlerMayChangeTheList) {
    TMenuList list("mlFile", &dialogs);
    list.SetLinkMenuItem(&launch);
    list.Add("x");
    list.Add("y");
    // The list is y, x here. Clicking x makes the handler add it again, which moves it to the top
    // and rebuilds the menu in the middle of the click.
    list.MenuItemClick = [&](const std::string& s) { list.Add(s); };
    launch.Items[1]->Click();  // the item is freed while its click runs
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"x", "y"}));
}

TEST_F(MenuListTest, MaxCountIsCutIntoRangeWithItsMessage) {
    struct Case { int value; int stored; bool message; };
    // Both bounds, 1 and 30, are legal and silent; values outside are moved to the nearer bound
    // with one message. A fresh recorder for each case keeps the counts apart.
    for (const Case c : {Case{0, 1, true}, Case{50, 30, true}, Case{30, 30, false}, Case{-5, 1, true}, Case{1, 1, false}}) {
        ErrorRecorder d;
        TMenuList list("mlFile", &d);
        list.SetMaxCount(c.value);
        EXPECT_EQ(list.MaxCount(), c.stored) << c.value;
        ASSERT_EQ(d.errors.size(), c.message ? 1u : 0u) << c.value;
        if (c.message) {
            EXPECT_EQ(d.errors[0].first, "Ошибка");
            EXPECT_EQ(d.errors[0].second, "Максимальная длина списка может быть от 1 до 30");
        }
    }
}

TEST_F(MenuListTest, LoadsFromSettingsFile) {
    // count=3 admits keys 0 to 2 only, so key 3 is ignored, and the empty name under key 1 is
    // skipped.
    WriteIni("[mlFile]\nmaxcount=0\ncount=3\n0=/a.biz\n1=\n2=/c.biz\n3=/ignored.biz\n");
    TIniFile ini(iniPath);
    {
        TMenuList list("mlFile", &dialogs);
        list.SetLinkMenuItem(&launch);
        list.AttachIni(&ini);
        EXPECT_EQ(list.MaxCount(), 0);  // taken unchanged from the file
        EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/a.biz", "/c.biz"}));
        // MaxCount 0: only the empty-list item although there are entries.
        EXPECT_EQ(launch.Items.size(), 1u);
        EXPECT_TRUE(dialogs.errors.empty());
    }
    // The first list is already destroyed, so its save cannot overwrite this text. The same
    // TIniFile object has to notice the new content.
    WriteIni("[mlFile]\nmaxcount=99\ncount=2000000000\n0=/a.biz\n7=/h.biz\n");
    TMenuList list("mlFile", &dialogs);
    list.AttachIni(&ini);
    // Loading cuts 99 down to 30, although it let 0 pass above.
    EXPECT_EQ(list.MaxCount(), 30);
    // count is only an upper bound: missing keys are skipped, so 7 follows 0 directly.
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/a.biz", "/h.biz"}));
}

TEST_F(MenuListTest, LoadKeepsTheFirstThirtyStoredNames) {
    std::string text = "[mlFile]\ncount=40\n";
    for (int i = 0; i < 40; ++i) text += std::to_string(i) + "=n" + std::to_string(i) + "\n";
    WriteIni(text);
    TIniFile ini(iniPath);
    TMenuList list("mlFile", &dialogs);
    list.AttachIni(&ini);
    // Loading keeps key order with n0 on top and drops n30 to n39, whereas adding the same names
    // one by one would keep the last thirty.
    ASSERT_EQ(list.Count(), 30);
    EXPECT_EQ(list.GetEntry(0), "n0");
    EXPECT_EQ(list.GetEntry(29), "n29");
}

// A settings file at its limit holding half a million empty names and one
// real one at the end: read in one pass (it took a read of the whole file for
// each key, some twenty minutes).
TEST_F(MenuListTest, ASectionOfManyKeysLoadsAtOnce) {
    std::string text = "[mlFile]\ncount=2000000000\n";
    // The loop's spare 16 characters cover one more filler line and the digits of the final key:
    // with seven-digit indices that is 7 + 2 + 7, so the text stays within kMaxFileSize.
    int index = 0;
    const std::string last = "=/last.biz\n";
    while (text.size() + 16 + last.size() < TIniFile::kMaxFileSize) text += std::to_string(index++) + "=\n";
    text += std::to_string(index) + last;
    // Makes sure the size limit really leaves room for enough keys to make the timing below
    // meaningful.
    ASSERT_GT(index, 500000);
    WriteIni(text);
    TIniFile ini(iniPath);
    TMenuList list("mlFile", &dialogs);
    const auto start = std::chrono::steady_clock::now();
    list.AttachIni(&ini);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/last.biz"}));
}

TEST_F(MenuListTest, SaveLeavesHigherKeysOfALongerList) {
    WriteIni("[mlFile]\nmaxcount=10\ncount=5\n0=a\n1=b\n2=c\n3=d\n4=e\n");
    TIniFile ini(iniPath);
    {
        TMenuList list("mlFile", &dialogs);
        list.AttachIni(&ini);
        list.Remove("c");
        list.Remove("d");
        list.Remove("e");
    }  // the destructor writes the list back
    EXPECT_EQ(ini.ReadInteger("mlFile", "count", -1), 2);
    EXPECT_EQ(ini.ReadInteger("mlFile", "maxcount", -1), 10);
    EXPECT_EQ(ini.ReadString("mlFile", "0", ""), "a");
    EXPECT_EQ(ini.ReadString("mlFile", "1", ""), "b");
    // Keys 2 to 4 survive the save but do no harm, because count=2 stops the next load before
    // them.
    EXPECT_EQ(ini.ReadString("mlFile", "2", ""), "c");
    EXPECT_EQ(ini.ReadString("mlFile", "4", ""), "e");
}

TEST_F(MenuListTest, OwnSettingsFileIsNamedAfterTheList) {
    {
        TMenuList list("mlRecent", &dialogs);
        list.OwnIniFolder = dir.Prefix();
        // With no settings file given, the list uses its own one in OwnIniFolder, with the list's
        // name as both file name and section.
        list.AttachIni(nullptr);
        EXPECT_TRUE(list.Attached());
        list.Add("/x.biz");
    }
    TIniFile own(dir / "mlRecent.ini");
    EXPECT_EQ(own.ReadString("mlRecent", "0", ""), "/x.biz");
}

}  // namespace
}  // namespace kalmeto
