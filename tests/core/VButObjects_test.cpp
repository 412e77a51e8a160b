// The toggle button and the collapsible panel: the three views of one state
// (picture, menu check mark, panel) and its persistence.
#include "TempFolder.h"
#include "components/VButObjects.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/IniFile.h"

namespace kalmeto {
namespace {

// Gives a test its own ini file in a temporary folder. The dereference operator serves direct
// reads and writes of keys, and get() serves calls that take a pointer, where null means no ini at
// all.
class TempIni {
public:
    TempIni() : file_(std::make_unique<TIniFile>(dir_ / "Kalmeto.ini")) {}
    TIniFile& operator*() { return *file_; }
    TIniFile* get() { return file_.get(); }

private:
    // Must stay declared before file_: members are built in declaration order, and file_ takes its
    // path from this folder. Destruction runs in reverse, so the ini object goes while its folder
    // still exists.
    test::TempFolder dir_{"vbut"};
    std::unique_ptr<TIniFile> file_;
};

// Records the values an event carries, in order, so a test can check both how often it was raised
// and with what. The handler captures this, so the log must stay in place, neither moved nor
// destroyed, for as long as the event can be raised.
struct EventLog {
    std::vector<bool> values;
    TActiveEvent handler() {
        return [this](TControl*, bool v) { values.push_back(v); };
    }
};

// Picture 1 belongs to the active state and picture 0 to the inactive one, so a button that starts
// active shows HANDSHID. The plain base button starts inactive and has no picture.
TEST(AcBitBtn, StartsActiveWithTheHandPicturesAndLayout) {
    TAcBitBtn b("AcBitBtn1");
    EXPECT_TRUE(b.Active());
    EXPECT_EQ(b.Glyph(), "HANDSHID");
    EXPECT_EQ(b.GlyphName(0), "HANDSVIS");
    EXPECT_EQ(b.GlyphName(1), "HANDSHID");
    EXPECT_EQ(b.Height, 22);
    EXPECT_EQ(b.Spacing, 10);
    EXPECT_EQ(b.NumGlyphs, 2);
    EXPECT_EQ(b.Margin, 4);

    TCustomAcBitBtn plain;
    EXPECT_FALSE(plain.Active());
    EXPECT_EQ(plain.Glyph(), "");

    // Picture names are cut to 50 characters: the names of 80 and 60 letters both come out at 50.
    TCustomAcBitBtn longNames("x", std::string(80, 'a'), std::string(60, 'b'));
    EXPECT_EQ(longNames.GlyphName(1).size(), 50u);
    EXPECT_EQ(longNames.GlyphName(0).size(), 50u);
}

TEST(AcBitBtn, ProgramWritesRaiseNothingUserFlipsRaiseOnce) {
    TAcBitBtn b;
    TMenuItem item("MProductShow", "&продукция");
    b.SetMenushka(&item);
    EventLog log;
    b.OnSetActive = log.handler();
    std::vector<std::string> order;
    // The handler notes the state it finds. The button is active before the click, so finding it
    // inactive here would mean the flip came first.
    b.OnClick = [&] { order.push_back(b.Active() ? "click-before-flip" : "flipped-too-early"); };

    b.SetActive(false);
    EXPECT_TRUE(log.values.empty());
    EXPECT_FALSE(item.Checked);
    EXPECT_EQ(b.Glyph(), "HANDSVIS");

    // Back to active by a program write, which adds nothing to the log. The single false checked
    // below therefore comes from the click alone.
    b.SetActive(true);
    b.Click();  // the button's own handler runs before the flip
    EXPECT_EQ(order, std::vector<std::string>{"click-before-flip"});
    EXPECT_EQ(log.values, std::vector<bool>{false});
    EXPECT_FALSE(item.Checked);

    b.SetEnabled(false);
    b.Click();
    EXPECT_EQ(log.values.size(), 1u) << "a disabled button does not flip";
}

// Attaching an item copies the button's state into its check mark and takes over its OnClick. From
// then on a click on the item flips the button, raises OnSetActive as a user's flip does, and
// checks the item again.
TEST(AcBitBtn, MenuItemHandlerIsReplacedAndFlipsTheButton) {
    TAcBitBtn b;
    TMenuItem item("MZatratsShow", "&затраты");
    bool oldHandlerRan = false;
    item.OnClick = [&] { oldHandlerRan = true; };
    b.SetActive(false);
    b.SetMenushka(&item);
    EXPECT_FALSE(item.Checked);
    EventLog log;
    b.OnSetActive = log.handler();

    item.Click();
    EXPECT_FALSE(oldHandlerRan);
    EXPECT_TRUE(b.Active());
    EXPECT_TRUE(item.Checked);
    EXPECT_EQ(log.values, std::vector<bool>{true});
}

TEST(AcBitBtn, ItemOutlivingTheButtonIsLeftHarmless) {
    TMenuItem item("M", "m");
    {
        TAcBitBtn b;
        b.SetMenushka(&item);
        ASSERT_TRUE(item.OnClick);
    }
    // The button took its handler with it: a click reaches nothing freed.
    ASSERT_FALSE(item.OnClick);
    // Read after the button is gone, so the test relies only on the click changing nothing, not on
    // which mark the button left behind.
    const bool checked = item.Checked;
    item.Click();
    EXPECT_EQ(item.Checked, checked);
}

TEST(AcBitBtn, LoadFromIniRaisesEvenWhenUnchangedAndWritesBackOnDestruction) {
    TempIni ini;
    {
        // With a null ini the load leaves the state alone and raises nothing, and the destructor
        // has nowhere to write.
        TAcBitBtn none("B");
        EventLog log;
        none.OnSetActive = log.handler();
        none.LoadActiveFromIni(nullptr);
        EXPECT_TRUE(log.values.empty());
        EXPECT_TRUE(none.Active());
    }
    EXPECT_FALSE((*ini).SectionExists("B")) << "an unattached button keeps nothing";

    (*ini).WriteBool("B", "active", false);
    {
        TAcBitBtn b("B");
        EventLog log;
        b.OnSetActive = log.handler();
        b.LoadActiveFromIni(ini.get());
        EXPECT_FALSE(b.Active());
        EXPECT_EQ(log.values, std::vector<bool>{false});

        TAcBitBtn same("C");  // no key: the current state, still announced
        EventLog log2;
        same.OnSetActive = log2.handler();
        same.LoadActiveFromIni(ini.get());
        EXPECT_EQ(log2.values, std::vector<bool>{true});
        // Turns B from the loaded false to true. Leaving the block destroys both buttons, and that
        // is when their states reach the ini.
        b.Toggle();
    }
    // The default is false, so true can only come from a value written on destruction.
    EXPECT_TRUE((*ini).ReadBool("B", "active", false));
    EXPECT_TRUE((*ini).ReadBool("C", "active", false));
}

// Unlike the button's SetActive, the panel's SetClientShowing raises its event on a program write
// too, but only when the value changes: two changes and one repeat give two entries.
TEST(HidePanel, ClientPanelCollapsesToTheHeaderAtTheTopAndFillsAgain) {
    THidePanel p("Panel4", TAlign::alClient, 140);
    EventLog log;
    p.OnClientSetActive = log.handler();

    p.SetClientShowing(false);
    EXPECT_EQ(p.Align, TAlign::alTop);
    EXPECT_EQ(p.Height, 23);  // header 22 + bevel 1
    EXPECT_FALSE(p.Button().Active()) << "a program write keeps the button in step";

    p.SetClientShowing(true);
    EXPECT_EQ(p.Align, TAlign::alClient);
    EXPECT_EQ(p.Height, 140);
    EXPECT_EQ(log.values, (std::vector<bool>{false, true}));

    p.SetClientShowing(true);
    EXPECT_EQ(log.values.size(), 2u) << "writing the current value raises nothing";
}

TEST(HidePanel, OpenHeightAndAutoSizeAreRestored) {
    THidePanel p("PDano", TAlign::alTop, 130, /*autoSize=*/true);
    // Differs from the 130 given at construction, to show that the open height is taken at the
    // moment of collapsing. Opening again restores 127 and turns AutoSize back on.
    p.Height = 127;  // as the view reports it
    p.Button().Click();
    EXPECT_FALSE(p.ClientShowing());
    EXPECT_FALSE(p.AutoSize);
    EXPECT_EQ(p.OpenHeight(), 127);
    p.Button().Click();
    EXPECT_TRUE(p.ClientShowing());
    EXPECT_TRUE(p.AutoSize);
    EXPECT_EQ(p.Height, 127);
    EXPECT_EQ(p.Align, TAlign::alTop);
}

// The hint's verb names what the next click will do: hide while the client shows, show while it is
// collapsed. The hint, check mark and picture must agree whether the change comes from the menu
// item or from the program.
TEST(HidePanel, HintAndMenuFollowEveryPath) {
    THidePanel p("HPFunc");
    TMenuItem item("MRFunc", "&функции");
    p.SetMenushka(&item);
    p.SetButtonHint("функции");
    EXPECT_EQ(p.Button().Hint(), "Скрыть функции");
    EXPECT_TRUE(item.Checked);

    item.Click();
    EXPECT_FALSE(p.ClientShowing());
    EXPECT_EQ(p.Button().Hint(), "Показать функции");
    p.SetClientShowing(true);
    EXPECT_TRUE(item.Checked);
    EXPECT_EQ(p.Button().Glyph(), "HANDSHID");

    p.SetEnabled(false);
    EXPECT_FALSE(p.Button().Enabled());
    p.SetEnabled(true);
    EXPECT_TRUE(p.Button().Enabled());
}

TEST(HidePanel, StateComesFromAndGoesToThePanelsButtonSection) {
    TempIni ini;
    (*ini).WriteString("HPFunc_Button", "active", "0");
    std::vector<std::string> loaded;
    {
        THidePanel first("PDano"), second("HPFunc");
        TMenuItem item("MRFunc", "&функции");
        second.SetMenushka(&item);
        second.SetButtonHint("функции");
        first.OnClientSetActive = [&](TControl*, bool) { loaded.push_back("PDano"); };
        second.OnClientSetActive = [&](TControl*, bool) { loaded.push_back("HPFunc"); };

        // PDano has no section yet, so it keeps showing and stays silent. HPFunc reads 0 and
        // collapses, and its menu mark, picture and hint follow.
        LoadHidePanels(ini.get(), {&first, &second});
        EXPECT_EQ(first.Button().Name, "PDano_Button");
        EXPECT_TRUE(first.ClientShowing());
        EXPECT_FALSE(second.ClientShowing());
        EXPECT_FALSE(item.Checked);
        EXPECT_EQ(second.Button().Glyph(), "HANDSVIS");
        EXPECT_EQ(second.Button().Hint(), "Показать функции");
        // Only the change is announced; the panels are loaded last to first.
        EXPECT_EQ(loaded, std::vector<std::string>{"HPFunc"});

        first.Button().Click();
    }
    // The default is true here, so false proves that the key was written: PDano's by the click
    // above, HPFunc's from its loaded state.
    EXPECT_FALSE((*ini).ReadBool("PDano_Button", "active", true));
    EXPECT_FALSE((*ini).ReadBool("HPFunc_Button", "active", true));
}

}  // namespace
}  // namespace kalmeto
