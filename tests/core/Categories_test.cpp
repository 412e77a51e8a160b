// The category index, the known categories and the category nodes, driven as
// the cost pages feed them and as the diagram window's activation reads them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "windows/CalcState.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "windows/CategoryChooser.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class FakeLink : public TMainLink {
public:
    FakeLink() { names = PageTabNames(); }
    TCalcState& CalcState() override { return calc; }
    void SetModified(bool value) override { modified += value ? 1 : 0; }
    void Recalculate(TReread) override { ++recalcs; }
    void CategoryChosen() override {}
    const std::array<std::string, kPageCount>& PageNames() const override { return names; }

    TCalcState calc;
    std::array<std::string, kPageCount> names;
    int modified = 0;
    int recalcs = 0;
};

// A calendar with round unit counts: 12000 units a year, 1000 a month ...
void SetUnits(TCalcState& calc, Extended revenue) {
    const Extended units[9] = {0, 12000, 1000, 250, 40, 50, 25, 5, 1};
    for (int k = 1; k <= 8; ++k) calc.UnitsPerPeriod[k] = units[k];
    calc.PerUnitFactor[1] = 1;
    for (int page = 2; page <= 8; ++page) calc.PerUnitFactor[page] = 1 / units[page - 1];
    calc.RevenuePerUnit = revenue;
    calc.TotalCostPerUnit = revenue / 2;
    for (int p = 0; p < kPageCount; ++p) calc.UnforeseenMultiplier[p] = 1;
}

struct Row {
    std::string category, subcategory, cost;
};

// What the cost page feeds for a table: rows with a cost, from the last up.
void FeedPage(TDiagramWindow& form, int page, const std::vector<Row>& rows) {
    form.ClearIndexPage(page);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (!it->cost.empty()) form.AddIndexEntry(page, it->category, it->subcategory, ReadMoney(it->cost));
    form.RebuildKnownCategories();
}

class CategoriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(",");
        SetUnits(link.calc, 200);
        form.SetMainLink(&link);
        form.ChooserList = &chooser.CB;
    }

    TCategoryNode* Node(const std::string& name) {
        for (int i = 0; i < form.LB.Count(); ++i)
            if (form.LB.Object(i) && form.LB.Object(i)->CategoryName == name) return form.LB.Object(i);
        return nullptr;
    }

    std::vector<std::string> Subcategories(const TCategoryNode& node) {
        std::vector<std::string> out;
        for (const auto& item : node.Items()) out.emplace_back(item.Subcategory);
        return out;
    }

    FakeLink link;
    TCategoryChooser chooser;
    TDiagramWindow form;
};

TEST_F(CategoriesTest, KnownCategoriesFollowTheIndexedCosts) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::vector<std::string> known;
    };
    const std::string untitled = UntitledCategoryName();
    const std::vector<Case> cases = {
        {"no cost anywhere", {{"Аренда", "", ""}, {"", "", ""}}, {}},
        {"a cost without category", {{"", "", "50"}}, {untitled}},
        {"a category without cost is not indexed", {{"Аренда", "офис", ""}, {"Сырьё", "", "3"}}, {"Сырьё"}},
        {"case makes two categories", {{"аренда", "", "1"}, {"Аренда", "", "2"}}, {"Аренда", "аренда"}},
        {"duplicates once, sorted ignoring case", {{"склад", "", "1"}, {"Аренда", "", "1"}, {"склад", "", "2"},
                                                  {"", "", "4"}, {"Бензин", "", "0"}},
         {untitled, "Аренда", "Бензин", "склад"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.ClearIndex();
        FeedPage(form, 3, c.rows);
        EXPECT_THAT(form.KnownCategories(), ElementsAreArray(c.known));
        EXPECT_THAT(chooser.CB.Items(), ElementsAreArray(c.known));
    }
}

TEST_F(CategoriesTest, IndexKeepsRowsFromTheBottomUpAndPagesApart) {
    FeedPage(form, 2, {{"Аренда", "верх", "7"}, {"Аренда", "низ", "7"}});
    FeedPage(form, 0, {{"Аренда", "взнос", "100"}});
    ASSERT_EQ(form.Index().Count(2), 2);
    EXPECT_EQ(form.Index().Entries(2)[0].Subcategory, "низ");
    EXPECT_EQ(form.Index().Entries(2)[1].Subcategory, "верх");
    EXPECT_EQ(form.Index().Entries(2)[0].Cost, Currency::FromUnits(70000));

    // Re-indexing one page leaves the others.
    FeedPage(form, 2, {});
    EXPECT_EQ(form.Index().Count(2), 0);
    EXPECT_EQ(form.Index().Count(0), 1);
    EXPECT_THAT(form.KnownCategories(), ElementsAre("Аренда"));

    // A new project clears everything, the chooser's list too.
    form.ClearIndex();
    EXPECT_EQ(form.Index().Count(0), 0);
    EXPECT_THAT(chooser.CB.Items(), IsEmpty());

    // Pages outside 0..10 change nothing.
    form.AddIndexEntry(11, "x", "", Currency::FromUnits(1));
    form.AddIndexEntry(-1, "x", "", Currency::FromUnits(1));
    form.RebuildKnownCategories();
    EXPECT_THAT(form.KnownCategories(), IsEmpty());
}

// Each distinct text is kept once; feeding pages again and again with new
// texts lets the old ones go without touching what the entries carry.
TEST(CategoryIndexTest, TextsSurviveTheLettingGoOfThoseNoEntryCarries) {
    TCategoryIndex index;
    index.Add(2, "Аренда", "офис", Currency::FromUnits(10));
    index.Add(2, "Аренда", "склад", Currency::FromUnits(20));
    for (int round = 0; round < 6; ++round) {
        index.ClearPage(1);
        for (int i = 0; i < 3000; ++i)
            index.Add(1, "Категория " + std::to_string(round) + "-" + std::to_string(i % 1500), "sub" + std::to_string(round) + "-" + std::to_string(i),
                      Currency::FromUnits(i));
    }
    ASSERT_EQ(index.Count(1), 3000);
    EXPECT_EQ(index.Entries(1)[0].Category, "Категория 5-0");
    EXPECT_EQ(index.Entries(1)[2999].Category, "Категория 5-1499");
    EXPECT_EQ(index.Entries(1)[2999].Subcategory, "sub5-2999");
    EXPECT_EQ(index.Entries(1)[1500].Category.data(), index.Entries(1)[0].Category.data());  // kept once
    ASSERT_NE(index.EntriesOf(1, "Категория 5-7"), nullptr);
    EXPECT_EQ(*index.EntriesOf(1, "Категория 5-7"), (std::vector<int>{7, 1507}));
    EXPECT_EQ(index.EntriesOf(1, "Категория 4-7"), nullptr);
    EXPECT_EQ(index.PageCategories(1).size(), 1500u);
    ASSERT_EQ(index.Count(2), 2);
    EXPECT_EQ(index.Entries(2)[0].Subcategory, "офис");
    EXPECT_EQ(index.Entries(2)[1].Subcategory, "склад");
    EXPECT_EQ(index.PageCategories(2), (std::vector<std::string_view>{"Аренда"}));
}

// A caller that feeds its texts from one buffer it writes again (as the open
// converts a page's texts) gets each text as it was when fed, also texts that
// only differ in a letter and texts going back and forth.
TEST(CategoryIndexTest, ATextFedFromAReusedBufferIsTakenAsItIsThen) {
    TCategoryIndex index;
    std::string buffer;
    const std::vector<std::string> fed = {"Аренда", "Аренды", "Аренда", "", "Сырьё", "Аренды", "Аренда"};
    for (const std::string& text : fed) {
        buffer.assign(text);
        index.Add(0, buffer, buffer, Currency::FromUnits(1));
    }
    ASSERT_EQ(index.Count(0), static_cast<int>(fed.size()));
    for (std::size_t i = 0; i < fed.size(); ++i) {
        EXPECT_EQ(index.Entries(0)[i].Category, fed[i]) << i;
        EXPECT_EQ(index.Entries(0)[i].Subcategory, fed[i]) << i;
    }
    EXPECT_EQ(index.PageCategories(0), (std::vector<std::string_view>{"Аренда", "Аренды", "", "Сырьё"}));
}

TEST_F(CategoriesTest, LongTextsAreCutTo255Characters) {
    const std::string longName(300, 'a');
    std::string longCyrillic;
    for (int i = 0; i < 300; ++i) longCyrillic += "ж";
    FeedPage(form, 1, {{longName, longCyrillic, "1"}});
    EXPECT_EQ(form.Index().Entries(1)[0].Category.size(), 255u);
    EXPECT_EQ(form.Index().Entries(1)[0].Subcategory, longCyrillic.substr(0, 255 * 2));
    form.FormActivate();
    // The line is a space and the name, cut as a whole.
    EXPECT_EQ(form.LB.Line(0).size(), 255u);
    EXPECT_EQ(form.LB.Line(0)[0], ' ');
    EXPECT_EQ(form.LB.Object(0)->CategoryName.size(), 255u);
}

TEST_F(CategoriesTest, NodesGatherTheirCostsPerUnitOfProduct) {
    FeedPage(form, 0, {{"Аренда", "залог", "600"}});
    FeedPage(form, 3, {{"Аренда", "офис", "3000"}, {"", "прочее", "50"}});
    FeedPage(form, 9, {{"Сбыт", "агент", "5"}});
    form.FormActivate();

    TCategoryNode* rent = Node("Аренда");
    ASSERT_NE(rent, nullptr);
    EXPECT_EQ(rent->ItemCount, 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(rent->InvestmentSum), 600);
    EXPECT_DOUBLE_EQ(static_cast<double>(rent->PeriodicSum), 3);  // 3000 a month / 1000 units

    // 5 % of a revenue of 200 per unit.
    TCategoryNode* sales = Node("Сбыт");
    ASSERT_NE(sales, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<double>(sales->PeriodicSum), 10);

    // The untitled node gathers the rows without category; its line has a space in front.
    TCategoryNode* untitled = Node(UntitledCategoryName());
    ASSERT_NE(untitled, nullptr);
    EXPECT_THAT(Subcategories(*untitled), ElementsAre("прочее"));
    bool lineFound = false;
    for (int i = 0; i < form.LB.Count(); ++i) lineFound |= form.LB.Line(i) == " " + UntitledCategoryName();
    EXPECT_TRUE(lineFound);
}

TEST_F(CategoriesTest, EqualItemsKeepTheOrderOfAdding) {
    FeedPage(form, 2, {{"Аренда", "первая", "120"}, {"Аренда", "вторая", "120"}, {"Аренда", "мелочь", "12"},
                       {"Аренда", "крупная", "1200"}});
    form.FormActivate();
    TCategoryNode* rent = Node("Аренда");
    ASSERT_NE(rent, nullptr);
    // Descending; of the equal two the lower row was indexed first.
    EXPECT_THAT(Subcategories(*rent), ElementsAre("крупная", "вторая", "первая", "мелочь"));
    EXPECT_DOUBLE_EQ(static_cast<double>(rent->LastValue), 0.001);

    TCategoryItem item;
    rent->ResetRead();
    ASSERT_TRUE(rent->ReadItem(item));
    EXPECT_EQ(item.Subcategory, "крупная");
    EXPECT_EQ(item.Page, 2);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rent->ReadItem(item));
    EXPECT_FALSE(rent->ReadItem(item));
}

TEST_F(CategoriesTest, ItemOrderMatchesInsertingOneByOne) {
    // The stored order is defined by inserting each item before the first
    // smaller one; check the node against that rule on random values.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-5, 5);
    form.FormActivate();
    TCategoryNode* node = TCategoryNode::CreateNamed(form, "Проверка");
    std::vector<std::pair<Extended, std::string>> expected;
    for (int i = 0; i < 200; ++i) {
        const Extended v = value(random);
        const std::string name = std::to_string(i);
        node->AddItem(name, 1, v);
        auto it = expected.begin();
        if (!expected.empty() && v > expected.back().first)
            while (it != expected.end() && !(it->first < v)) ++it;
        else
            it = expected.end();
        expected.insert(it, {v, name});
    }
    std::vector<std::string> names;
    for (const auto& e : expected) names.push_back(e.second);
    EXPECT_THAT(Subcategories(*node), ElementsAreArray(names));
    EXPECT_EQ(node->ItemCount, 200);
}

TEST_F(CategoriesTest, UnforeseenNodeHoldsTheSurchargeOfPagesWithOne) {
    FeedPage(form, 0, {{"Аренда", "", "300"}});
    // Page 0 with 10 %, page 2 switched on at 0 % (multiplier exactly 1), page 4 at 5 % with no sum.
    link.calc.PageSum[0] = 300;
    link.calc.UnforeseenMultiplier[0] = 1.1L;
    link.calc.PageTotal[0] = 330;
    link.calc.UnforeseenMultiplier[4] = 1.05L;
    form.FormActivate();

    TCategoryNode* node = Node(UnforeseenCategoryName());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(form.LB.Line(form.LB.Count() - 1), UnforeseenCategoryName());
    ASSERT_EQ(node->ItemCount, 2);
    EXPECT_NEAR(static_cast<double>(node->InvestmentSum), 30, 1e-9);
    EXPECT_THAT(Subcategories(*node), ElementsAre("-", "-"));

    // Show it: the surcharge is an investment column.
    for (int i = 0; i < form.LB.Count(); ++i)
        if (form.LB.Object(i) == node) form.LB.UserSelect(i);
    EXPECT_EQ(form.categoryInvestmentTable.ColCount(), 3);
    EXPECT_EQ(form.categoryInvestmentTable.Cells(2, 0), "-");
    EXPECT_EQ(form.categoryInvestmentTable.Cells(2, 1), "30");

    // Without any surcharge the node is not listed.
    link.calc.UnforeseenMultiplier[0] = 1;
    link.calc.UnforeseenMultiplier[4] = 1;
    form.FormActivate();
    EXPECT_EQ(Node(UnforeseenCategoryName()), nullptr);
    EXPECT_EQ(form.LB.Count(), 1);
}

TEST_F(CategoriesTest, ShowCategoryFillsTablesCaptionsHintsAndStatusBar) {
    FeedPage(form, 0, {{"Аренда", "залог", "600"}, {"Аренда", "ремонт", "150,5"}});
    FeedPage(form, 3, {{"Аренда", "офис", "3000"}});
    FeedPage(form, 8, {{"Аренда", "свет", "10"}});
    form.FormActivate();
    ASSERT_EQ(form.LB.Count(), 1);
    // The first line is shown at activation.
    const std::string suffix = " по категории \"Аренда\"";
    EXPECT_EQ(form.costsBox.Caption, "Затраты" + suffix);
    EXPECT_EQ(form.investmentsBox.Caption, "Вклады" + suffix);
    EXPECT_EQ(form.categoryCostsTable.Hint(), "Периодические затраты\r\n" + suffix + "\r\n% выр. — доля в выручке");
    EXPECT_EQ(form.categoryInvestmentTable.Hint(), "Разовые вложения\r\n" + suffix);

    // Periodic: total row, then the items largest first (2 per unit from "Час", 3 from "Месяц").
    ASSERT_EQ(form.categoryCostsTable.RowCount(), 4);
    EXPECT_EQ(form.categoryCostsTable.Cells(0, 1), "Всего");
    EXPECT_EQ(form.categoryCostsTable.Cells(2, 1), "2,5%");      // 5 of 200
    EXPECT_EQ(form.categoryCostsTable.Cells(10, 1), "5");        // per unit
    EXPECT_EQ(form.categoryCostsTable.Cells(0, 2), "офис");
    EXPECT_EQ(form.categoryCostsTable.Cells(1, 2), "Месяц");
    EXPECT_EQ(form.categoryCostsTable.Cells(4, 2), "3000");      // per month
    EXPECT_EQ(form.categoryCostsTable.Cells(0, 3), "свет");
    EXPECT_EQ(form.categoryCostsTable.Cells(1, 3), "Час");
    EXPECT_EQ(form.categoryCostsTable.Cells(9, 3), "10");        // per working hour

    // Investments sideways.
    ASSERT_EQ(form.categoryInvestmentTable.ColCount(), 4);
    EXPECT_EQ(form.categoryInvestmentTable.Cells(1, 1), "750,5");
    EXPECT_EQ(form.categoryInvestmentTable.Cells(2, 0), "залог");
    EXPECT_EQ(form.categoryInvestmentTable.Cells(2, 1), "600");
    EXPECT_EQ(form.categoryInvestmentTable.Cells(3, 0), "ремонт");

    EXPECT_EQ(form.SB.PanelText(0), "Категория \"Аренда\"");
    EXPECT_EQ(form.SB.PanelText(1), "4 пунктов всего");
    EXPECT_EQ(form.SB.PanelText(2), "2 — в разделе  \"Затраты\"");
    EXPECT_EQ(form.SB.PanelText(3), "2 — в разделе  \"Вклады\"");
}

TEST_F(CategoriesTest, CategoryWithoutInvestmentsOrWithoutRevenue) {
    FeedPage(form, 1, {{"Сырьё", "мука", "4"}});
    form.FormActivate();
    EXPECT_EQ(form.categoryInvestmentTable.ColCount(), 2);
    EXPECT_EQ(form.categoryInvestmentTable.Cells(1, 1), "0");
    EXPECT_EQ(form.SB.PanelText(3), "0 — в разделе  \"Вклады\"");
    EXPECT_EQ(form.categoryCostsTable.Cells(2, 2), "2%");

    // No revenue: the periodic rows stay empty, the item still listed.
    link.calc.RevenuePerUnit = 0;
    form.FormActivate();
    ASSERT_EQ(form.categoryCostsTable.RowCount(), 3);
    EXPECT_EQ(form.categoryCostsTable.Cells(0, 2), "мука");
    for (int c = 2; c <= 10; ++c) EXPECT_EQ(form.categoryCostsTable.Cells(c, 2), "") << c;

    // A period without units (no working hours) leaves its column empty.
    link.calc.RevenuePerUnit = 200;
    link.calc.UnitsPerPeriod[7] = 0;
    form.FormActivate();
    EXPECT_EQ(form.categoryCostsTable.Cells(9, 2), "");
    EXPECT_EQ(form.categoryCostsTable.Cells(8, 2), "100");
}

TEST_F(CategoriesTest, HugeValuesLeaveTheirCellsEmptyInsteadOfFailing) {
    // 900 trillion a year per unit times 12000 units does not fit money.
    FeedPage(form, 1, {{"Огромная", "", "900000000000000"}});
    form.FormActivate();
    // The per-year amount does not fit money: the row is left empty.
    ASSERT_EQ(form.categoryCostsTable.RowCount(), 3);
    for (int c = 2; c <= 10; ++c) EXPECT_EQ(form.categoryCostsTable.Cells(c, 1), "") << c;
    for (int c = 2; c <= 10; ++c) EXPECT_EQ(form.categoryCostsTable.Cells(c, 2), "") << c;
    EXPECT_EQ(form.categoryCostsTable.Cells(0, 2), "");
    EXPECT_EQ(form.categoryCostsTable.Cells(1, 2), "На единицу");
    EXPECT_EQ(form.SB.PanelText(0), "Категория \"Огромная\"");
}

// Gathering sums only (as the report reads the diagram) shows every category
// with the same totals, slices, captions and status bar as the full gathering,
// only without the item rows; the next activation keeps the items again.
TEST_F(CategoriesTest, SumsOnlyShowsTheSameTotalsWithoutItems) {
    FeedPage(form, 0, {{"Аренда", "залог", "600"}, {"Аренда", "ремонт", "150,5"}, {"", "касса", "-40"}});
    FeedPage(form, 2, {{"Сырьё", "мука", "120"}, {"Аренда", "склад", "33,3333"}, {"Сырьё", "соль", "0,5"}});
    FeedPage(form, 3, {{"Аренда", "офис", "3000"}, {"", "прочее", "7"}});
    FeedPage(form, 9, {{"Сбыт", "агент", "5"}, {"Сырьё", "", "0,125"}});
    link.calc.PageSum[2] = 153.8333L;
    link.calc.UnforeseenMultiplier[2] = 1.1L;
    link.calc.PageTotal[2] = 169.21663L;

    struct Shown {
        std::vector<std::string> texts;
        std::size_t items = 0;
    };
    auto showAll = [&] {
        std::vector<Shown> all;
        for (int i = 0; i < form.LB.Count(); ++i) {
            form.LB.UserSelect(i);
            const TCategoryNode* node = form.LB.Object(i);
            Shown s;
            s.texts = {form.LB.Line(i), form.costsBox.Caption, form.investmentsBox.Caption, form.categoryCostsTable.Hint(),
                       form.categoryInvestmentTable.Hint(), form.categoryInvestmentTable.Cells(0, 1), form.categoryInvestmentTable.Cells(1, 1),
                       std::to_string(node->SliceIndex), std::to_string(node->PieSliceColor),
                       std::to_string(node->ItemCount)};
            for (int c = 0; c < form.categoryCostsTable.ColCount(); ++c) s.texts.push_back(form.categoryCostsTable.Cells(c, 1));
            for (int k = 0; k < 4; ++k) s.texts.push_back(form.SB.PanelText(k));
            for (const TPieSlice& slice : form.pieChart.Slices())
                s.texts.push_back(slice.Label + " " + std::to_string(slice.SliceColor));
            s.items = node->Items().size();
            all.push_back(s);
        }
        return all;
    };

    for (int order : {0, 1}) {
        form.SortMode = static_cast<std::uint8_t>(order);
        form.FormActivate();
        const std::vector<Shown> full = showAll();
        ASSERT_EQ(full.size(), 5u);  // Аренда, Сырьё, Сбыт, untitled, unforeseen

        form.ActivateSumsOnly();
        const std::vector<Shown> sums = showAll();
        ASSERT_EQ(sums.size(), full.size());
        for (int i = 0; i < form.LB.Count(); ++i) {
            EXPECT_EQ(sums[static_cast<std::size_t>(i)].texts, full[static_cast<std::size_t>(i)].texts) << order;
            form.LB.UserSelect(i);
            EXPECT_FALSE(form.LB.Object(i)->KeepsItems());
            EXPECT_EQ(sums[static_cast<std::size_t>(i)].items, 0u);
            EXPECT_EQ(form.categoryCostsTable.RowCount(), 2);
            EXPECT_EQ(form.categoryInvestmentTable.ColCount(), 2);
        }

        form.FormActivate();
        const std::vector<Shown> again = showAll();
        ASSERT_EQ(again.size(), full.size());
        for (std::size_t i = 0; i < again.size(); ++i) {
            EXPECT_EQ(again[i].texts, full[i].texts);
            EXPECT_EQ(again[i].items, full[i].items);
        }
    }
    // Аренда: 2 investments and 2 periodic items, shown at full.
    form.FormActivate();
    EXPECT_EQ(Node("Аренда")->Items().size(), 4u);
}

// The nodes' items keep their texts while the index is fed anew under them
// (costs edited while the window holds its nodes), also when the index lets
// go of the texts it held and keeps the rest elsewhere.
TEST_F(CategoriesTest, ItemsKeepTheirTextsWhileTheIndexIsFedAnew) {
    FeedPage(form, 1, {{"Аренда", "офис", "10"}, {"Аренда", "склад", "4"}});
    form.FormActivate();
    TCategoryNode* rent = Node("Аренда");
    ASSERT_NE(rent, nullptr);
    for (int i = 0; i < 5000; ++i) FeedPage(form, 2, {{"Сырьё", "мука " + std::to_string(i), "1"}});
    FeedPage(form, 1, {{"Аренда", "гараж", "1"}});
    EXPECT_THAT(Subcategories(*rent), ElementsAre("офис", "склад"));
    rent->ShowCategory();
    EXPECT_EQ(form.categoryCostsTable.Cells(0, 2), "офис");
    EXPECT_EQ(form.categoryCostsTable.Cells(0, 3), "склад");
    // Opened again, the window shows the index as it is now.
    form.FormActivate();
    EXPECT_THAT(Subcategories(*Node("Аренда")), ElementsAre("гараж"));
}

}  // namespace
}  // namespace kalmeto
