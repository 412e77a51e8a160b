// The category chooser as the user works it: typing and Enter, Escape, a
// choice from the list, clicking elsewhere; the tidying and the list's order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/CalcState.h"
#include "base/StringConstant.h"
#include "windows/CategoryChooser.h"

namespace kalmeto {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(ChooserTidy, TrailingSpacesGoFirstLetterCapitalRestSmall) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"аренда ОФИСА  ", "Аренда офиса"},
        {"  склад", "  склад"},          // leading spaces stay, the first letter stays small
        {"   ", ""},
        {"", ""},
        {"ёЛКА", "Ёлка"},
        {"hELLO wORLD", "Hello world"},
        {"{ABC]", "[abc}"},              // the pairs after z count as letters
        {"а\u00A0", "А\u00A0"},          // only plain spaces are trailing spaces
        {"üBER", "über"},                // characters outside the code page stay
        {"1-я ЛИНИЯ", "1-я линия"},
    };
    for (const auto& c : cases) EXPECT_EQ(TCategoryChooser::TidyCategory(c.in), c.out) << c.in;

    // Cut to 255 characters before the trailing spaces are dropped.
    std::string text(250, 'a');
    text += "      b";
    EXPECT_EQ(TCategoryChooser::TidyCategory(text), "A" + std::string(249, 'a'));
    std::string cyrillic;
    for (int i = 0; i < 300; ++i) cyrillic += "Ж";
    std::string expected = "Ж";
    for (int i = 1; i < 255; ++i) expected += "ж";
    EXPECT_EQ(TCategoryChooser::TidyCategory(cyrillic), expected);
}

TEST(ChooserOrder, CaseIgnoredSpecialNamesFirstEqualTextsInArrivalOrder) {
    std::vector<std::string> texts = {"склад", "Аренда", UnforeseenCategoryName(), "аренда", "Ёлка", "Еда",
                                      "Жир",   "Bus",    UntitledCategoryName(),  "apple", "ель",  " офис"};
    SortCategoryTexts(texts);
    EXPECT_THAT(texts, ElementsAre(UntitledCategoryName(), UnforeseenCategoryName(), " офис", "apple", "Bus",
                                   "Аренда", "аренда", "Еда", "ель", "Ёлка", "Жир", "склад"));
    EXPECT_FALSE(CategoryTextLess("Аренда", "аренда"));
    EXPECT_FALSE(CategoryTextLess("аренда", "Аренда"));
    EXPECT_TRUE(CategoryTextLess("Аренд", "аренда"));
    // Bytes that are not UTF-8 do not stop the comparison.
    EXPECT_TRUE(CategoryTextLess(std::string("a\xff"), "b"));
}

class FakeLink : public TMainLink {
public:
    TCalcState& CalcState() override { return calc; }
    void SetModified(bool) override {}
    void Recalculate(TReread) override { ++recalcs; }
    void CategoryChosen() override { chosen.push_back({chooser->Row, chooser->CB.Text}); }
    const std::array<std::string, kPageCount>& PageNames() const override { return PageTabNames(); }

    struct Choice {
        int row;
        std::string text;
        bool operator==(const Choice& o) const { return row == o.row && text == o.text; }
    };
    TCalcState calc;
    TCategoryChooser* chooser = nullptr;
    std::vector<Choice> chosen;
    int recalcs = 0;
};

class ChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        link.chooser = &form;
        form.SetMainLink(&link);
        form.CB.SetItems({UntitledCategoryName(), "аренда ОФИСА", "Сырьё"});
    }

    // What the cost table does when it opens the chooser over a cell.
    void Open(int row, const std::string& cellText) {
        form.Row = row;
        form.CB.Text = cellText;
        form.SetVisible(true);
        form.FormActivate();
    }

    FakeLink link;
    TCategoryChooser form;
};

TEST_F(ChooserTest, EnterAcceptsTheTidiedText) {
    Open(3, "");
    form.CB.Text = "аренда ОФИСА  ";
    char key = 13;
    form.CBKeyPress(key);
    EXPECT_THAT(link.chosen, ElementsAre(FakeLink::Choice{3, "Аренда офиса"}));
    EXPECT_EQ(form.CB.Text, "Аренда офиса");
    EXPECT_TRUE(form.Done);
    EXPECT_FALSE(form.Visible());
    // The focus leaving as the pop-up closes adds nothing.
    form.FormDeactivate();
    EXPECT_EQ(link.chosen.size(), 1u);
    EXPECT_EQ(link.recalcs, 0);
}

TEST_F(ChooserTest, EscapeLeavesTheCellAlone) {
    Open(2, "Сырьё");
    form.CB.Text = "что-то";
    char key = 27;
    form.CBKeyPress(key);
    form.FormDeactivate();
    EXPECT_TRUE(link.chosen.empty());
    EXPECT_FALSE(form.Visible());
}

TEST_F(ChooserTest, OtherKeysGoToTheComboBox) {
    Open(1, "");
    char key = 'a';
    form.CBKeyPress(key);
    EXPECT_EQ(key, 'a');
    EXPECT_TRUE(form.Visible());
    EXPECT_FALSE(form.Done);
}

TEST_F(ChooserTest, ListChoiceIsWrittenAsListed) {
    Open(4, "");
    form.CB.UserSelect(1);
    EXPECT_THAT(link.chosen, ElementsAre(FakeLink::Choice{4, "аренда ОФИСА"}));
    // The untitled entry goes through unchanged; the cost table empties the cell for it.
    Open(5, "Сырьё");
    form.CB.UserSelect(0);
    EXPECT_EQ(link.chosen.back().text, UntitledCategoryName());
}

TEST_F(ChooserTest, ClickingElsewhereAcceptsTheTidiedText) {
    // Nothing typed: the cell's own text comes back tidied.
    Open(6, "сырьё ");
    form.FormDeactivate();
    EXPECT_THAT(link.chosen, ElementsAre(FakeLink::Choice{6, "Сырьё"}));
    // Each opening starts afresh.
    Open(7, "");
    form.CBDblClick();
    form.FormDeactivate();
    EXPECT_EQ(link.chosen.size(), 2u);
    EXPECT_EQ(link.chosen.back(), (FakeLink::Choice{7, ""}));
}

TEST_F(ChooserTest, TypingNarrowsTheListToTheCategoriesHoldingTheText) {
    const std::vector<std::string> all = {UntitledCategoryName(), "аренда ОФИСА", "Сырьё"};
    const struct {
        std::string typed;
        std::vector<std::string> listed;
    } cases[] = {
        {"", all},
        {"офис", {"аренда ОФИСА"}},
        {"А", {UntitledCategoryName(), "аренда ОФИСА"}},
        {"СЫРЬЕ", {"Сырьё"}},  // case ignored, ё as е
        {"ьё", {"Сырьё"}},
        {" (без", {UntitledCategoryName()}},  // a space for the no-break one
        {"аренда  ", {}},
        {"x", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(form.MatchingCategories(c.typed), c.listed) << c.typed;
}

TEST_F(ChooserTest, WorksWithoutTheMainWindow) {
    TCategoryChooser alone;
    alone.CB.Text = "x";
    alone.SetVisible(true);
    alone.FormActivate();
    alone.FormDeactivate();
    EXPECT_EQ(alone.CB.Text, "X");
    EXPECT_FALSE(alone.Visible());
    EXPECT_FALSE(alone.CB.DropDownList);
}

}  // namespace
}  // namespace kalmeto
