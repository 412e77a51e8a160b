// The remembered window placement: what a stored value means, and that a
// saved placement comes back unchanged.
#include "TempFolder.h"
#include "components/Placement.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/IniFile.h"

namespace kalmeto {
namespace {

// Gives the tests a window with a known design placement and an ini file in a temporary folder.
// The placement set here is also the expected result wherever a stored value is absent or cannot
// be used, so changing these numbers means changing the expectations below.
class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ini_ = std::make_unique<TIniFile>(dir_ / "Kalmeto.ini");
        // The name picks the ini section: the tests store their values under [MainForm], and
        // RestorePlacement finds them through the window's Name.
        window_.Name = "MainForm";
        window_.Left = 100;
        window_.Top = 80;
        window_.Width = 740;
        window_.Height = 600;
    }

    // Declared before ini_, so it is constructed first and destroyed last: the ini object is gone
    // before its folder object is.
    test::TempFolder dir_{"placement"};
    std::unique_ptr<TIniFile> ini_;
    TForm window_;
};

TEST_F(PlacementTest, NothingStoredKeepsTheDesignPlacement) {
    RestorePlacement(window_, *ini_, true);
    EXPECT_EQ(window_.Left, 100);
    EXPECT_EQ(window_.Top, 80);
    EXPECT_EQ(window_.Width, 740);
    EXPECT_EQ(window_.Height, 600);
    EXPECT_EQ(window_.WindowState, TWindowState::wsNormal);
}

TEST_F(PlacementTest, EachStoredValueMeansWhatItSays) {
    struct Case {
        const char* key;
        const char* stored;
        bool withSize;
        int left, top, width, height;
    };
    // In the last row the dollar sign marks a hexadecimal number: $190 is 1*256 + 9*16 = 400, so
    // the height becomes 400.
    const Case cases[] = {
        {"Top", "-22222", true, 100, 80, 740, 600},   // the marker itself: nothing stored
        {"Top", "15", true, 100, 15, 740, 600},
        {"Left", "-5", true, -5, 80, 740, 600},        // off-screen positions are kept as stored
        {"Width", "900", true, 100, 80, 900, 600},
        {"Width", "900", false, 100, 80, 740, 600},    // a window placed without size keeps its own
        {"Height", "abc", true, 100, 80, 740, 600},   // not an integer: the default, i.e. nothing stored
        {"Height", "$190", true, 100, 80, 740, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        // Removes the key of the case before, so that one stored value at a time acts on the
        // window. Otherwise Top=15 would still shift the Left=-5 case.
        ini_->EraseSection("MainForm");
        ini_->WriteString("MainForm", c.key, c.stored);
        // A fresh window per case, since a restored value stays in the form and would pass for the
        // default of the next case.
        TForm w;
        w.Name = "MainForm";
        w.Left = 100, w.Top = 80, w.Width = 740, w.Height = 600;
        RestorePlacement(w, *ini_, c.withSize);
        EXPECT_EQ(w.Left, c.left);
        EXPECT_EQ(w.Top, c.top);
        EXPECT_EQ(w.Width, c.width);
        EXPECT_EQ(w.Height, c.height);
    }
}

TEST_F(PlacementTest, WsMaximizesAndZeroRestoresTheNormalState) {
    ini_->WriteString("MainForm", "WS", "1");
    RestorePlacement(window_, *ini_, true);
    EXPECT_EQ(window_.WindowState, TWindowState::wsMaximized);

    // The same window is still maximized here, so the check shows that a stored 0 sets the normal
    // state actively and does not merely leave the state alone.
    ini_->WriteString("MainForm", "WS", "0");
    ini_->WriteInteger("MainForm", "Width", 800);
    RestorePlacement(window_, *ini_, true);
    EXPECT_EQ(window_.WindowState, TWindowState::wsNormal);
    EXPECT_EQ(window_.Width, 800);
}

TEST_F(PlacementTest, SavedPlacementComesBackInItsOwnSection) {
    window_.WindowState = TWindowState::wsMaximized;
    SavePlacement(window_, *ini_);
    // The comparison includes the order of the keys, so it also fixes the order in which they
    // appear in the section.
    EXPECT_EQ(ini_->ReadSection("MainForm"),
              (std::vector<std::string>{"WS", "Width", "Height", "Top", "Left"}));
    EXPECT_FALSE(ini_->SectionExists("ResumeForm"));

    // This form has a name but no placement of its own, so the numbers checked below can come only
    // from the ini file.
    TForm back;
    back.Name = "MainForm";
    RestorePlacement(back, *ini_, true);
    EXPECT_EQ(back.Left, 100);
    EXPECT_EQ(back.Top, 80);
    EXPECT_EQ(back.Width, 740);
    EXPECT_EQ(back.Height, 600);
    EXPECT_EQ(back.WindowState, TWindowState::wsMaximized);
}

}  // namespace
}  // namespace kalmeto
