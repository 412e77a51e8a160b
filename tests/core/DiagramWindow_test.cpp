// The diagram window as the user works it: the list orders, the pie's slices,
// selecting by list and by slice, turning the pie, closing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "windows/CalcState.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "windows/CategoryChooser.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {
namespace {

using ::testing::ElementsAre;

class FakeLink : public TMainLink {
public:
    FakeLink() { names = PageTabNames(); }
    TCalcState& CalcState() override { return calc; }
    void SetModified(bool value) override { modified += value ? 1 : 0; }
    void Recalculate(TReread) override {}
    void CategoryChosen() override {}
    const std::array<std::string, kPageCount>& PageNames() const override { return names; }

    TCalcState calc;
    std::array<std::string, kPageCount> names;
    int modified = 0;
};

class DiagramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(",");
        for (int k = 1; k <= 8; ++k) link.calc.UnitsPerPeriod[k] = 1;
        for (int p = 0; p < kPageCount; ++p) link.calc.UnforeseenMultiplier[p] = 1;
        link.calc.RevenuePerUnit = 100;
        link.calc.TotalCostPerUnit = 100;
        form.SetMainLink(&link);
        form.ChooserList = &chooser.CB;
        form.RotateSwitch = &rotate;
        form.pieChart.Width = 200;
        form.pieChart.Height = 100;
        form.FormCreate(nullptr);
    }

    // Categories with their cost per unit (page 1), as the cost page feeds them.
    void Categories(const std::vector<std::pair<std::string, std::string>>& costs, int page = 1) {
        form.ClearIndexPage(page);
        for (auto it = costs.rbegin(); it != costs.rend(); ++it)
            form.AddIndexEntry(page, it->first, "", ReadMoney(it->second));
        form.RebuildKnownCategories();
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (int i = 0; i < form.LB.Count(); ++i) out.push_back(form.LB.Line(i));
        return out;
    }

    std::vector<Color> SliceColors() const {
        std::vector<Color> out;
        for (const auto& s : form.pieChart.Slices()) out.push_back(s.SliceColor);
        return out;
    }

    bool rotate = true;
    FakeLink link;
    TCategoryChooser chooser;
    TDiagramWindow form;
};

TEST_F(DiagramWindowTest, SliceColoursFollowTheListOrder) {
    // A costs 1 per unit, B 2 ... I 9.
    std::vector<std::pair<std::string, std::string>> costs;
    for (int i = 0; i < 9; ++i) costs.push_back({std::string(1, static_cast<char>('A' + i)), std::to_string(i + 1)});
    Categories(costs);
    form.ShowModal();

    EXPECT_EQ(form.SortMode, 0);
    EXPECT_EQ(form.RGSort.ItemIndex(), 0);
    EXPECT_EQ(form.LB.Line(0), " I");
    ASSERT_EQ(form.pieChart.Slices().size(), 9u);
    // The first slice is red, but I is selected and so highlighted in dark blue.
    EXPECT_THAT(SliceColors(), ElementsAre(kHighlightColor, 0x00FF00, 0x0000FF, 0xFF00FF, 0xFFFF00, 0x008000,
                                           0x00FFFF, 0xC0C0C0, 0xFFFFFF));
    EXPECT_EQ(form.HighlightedSliceColor, 0xFF0000u);
    EXPECT_EQ(form.pieChart.Slices()[0].Label, "I 9%");
    EXPECT_EQ(form.pieChart.Slices()[0].Value, 9);
    EXPECT_EQ(form.pieChart.Slices()[8].Label, "A 1%");

    // Alphabetical order reverses the list: now A is red and I white.
    form.RGSort.UserSelect(1);
    EXPECT_EQ(form.SortMode, 1);
    EXPECT_EQ(link.modified, 1);
    EXPECT_EQ(form.LB.Line(0), " A");
    EXPECT_EQ(form.HighlightedSliceColor, 0xFF0000u);
    EXPECT_EQ(form.pieChart.Slices()[0].Label, "A 1%");
    form.PieSliceClicked(8);
    EXPECT_EQ(form.LB.ItemIndex(), 8);
    EXPECT_EQ(form.HighlightedSliceColor, 0xFFFFFFu);
    EXPECT_EQ(form.pieChart.Slices()[0].SliceColor, 0xFF0000u);
}

TEST_F(DiagramWindowTest, OrdersByCostsKeepingTheAlphabeticalOrderOfEqualSums) {
    Categories({{"бетон", "5"}, {"Аренда", "5"}, {"вода", "7"}, {"Газ", "5"}, {"аванс", "1"}});
    form.SortMode = 1;
    form.ShowModal();
    EXPECT_THAT(Lines(), ElementsAre(" аванс", " Аренда", " бетон", " вода", " Газ"));
    form.RGSort.UserSelect(0);
    EXPECT_THAT(Lines(), ElementsAre(" вода", " Аренда", " бетон", " Газ", " аванс"));
    // The slices were rebuilt in the new order.
    EXPECT_EQ(form.pieChart.Slices()[0].Label, "вода 7%");
    EXPECT_EQ(form.LB.ItemIndex(), 0);
}

TEST_F(DiagramWindowTest, SlicesOnlyForPeriodicCosts) {
    Categories({{"Станок", "5000"}}, 0);
    Categories({{"Сырьё", "30"}, {"Возврат", "-10"}});
    link.calc.TotalCostPerUnit = 20;
    form.ShowModal();
    // By costs: Сырьё 30, Станок 0, Возврат -10.
    EXPECT_THAT(Lines(), ElementsAre(" Сырьё", " Станок", " Возврат"));
    ASSERT_EQ(form.pieChart.Slices().size(), 2u);
    EXPECT_EQ(form.pieChart.Slices()[0].Label, "Сырьё 150%");
    EXPECT_EQ(form.pieChart.Slices()[1].Label, "Возврат -50%");
    EXPECT_EQ(form.pieChart.Slices()[1].SliceColor, kNegativeSliceColor);
    EXPECT_EQ(form.LB.Object(1)->SliceIndex, -1);

    // The investments-only category: empty periodic table, its investment shown.
    form.LB.UserSelect(1);
    EXPECT_EQ(form.categoryCostsTable.RowCount(), 2);
    EXPECT_EQ(form.categoryCostsTable.Cells(2, 1), "0%");
    EXPECT_EQ(form.categoryInvestmentTable.Cells(2, 1), "5000");
    // Its selection took the highlight away from the first slice.
    EXPECT_EQ(form.pieChart.Slices()[0].SliceColor, 0xFF0000u);
    EXPECT_EQ(form.HighlightedSlice, -1);
}

TEST_F(DiagramWindowTest, ShareIsZeroWhenTheTotalCostPerUnitIsZero) {
    // After a recalculation that failed early the total can be 0 while the
    // categories still hold costs.
    Categories({{"Сырьё", "30"}});
    link.calc.TotalCostPerUnit = 0;
    form.ShowModal();
    ASSERT_EQ(form.pieChart.Slices().size(), 1u);
    EXPECT_EQ(form.pieChart.Slices()[0].Label, "Сырьё 0%");
    EXPECT_EQ(form.pieChart.Slices()[0].Value, 0);

    // A share too large for money is taken as 0 too.
    link.calc.TotalCostPerUnit = 1e-18L;
    form.FormActivate();
    EXPECT_EQ(form.pieChart.Slices()[0].Label, "Сырьё 0%");
}

TEST_F(DiagramWindowTest, ClickingSlicesMovesTheHighlight) {
    Categories({{"A", "3"}, {"B", "2"}, {"C", "1"}});
    form.ShowModal();
    form.PieSliceClicked(2);
    EXPECT_EQ(form.LB.ItemIndex(), 2);
    EXPECT_EQ(form.pieChart.Slices()[2].SliceColor, kHighlightColor);
    EXPECT_EQ(form.pieChart.Slices()[0].SliceColor, 0xFF0000u);
    form.PieSliceClicked(1);
    EXPECT_EQ(form.pieChart.Slices()[2].SliceColor, 0x0000FFu);
    EXPECT_EQ(form.pieChart.Slices()[1].SliceColor, kHighlightColor);
    EXPECT_EQ(form.SB.PanelText(0), "Категория \"B\"");
    // Missing the pie or a slice nobody carries changes nothing.
    form.PieSliceClicked(-1);
    form.PieSliceClicked(7);
    EXPECT_EQ(form.LB.ItemIndex(), 1);
}

TEST_F(DiagramWindowTest, ThePieTellsItsViewOncePerFill) {
    std::vector<std::pair<std::string, std::string>> costs;
    for (int i = 0; i < 20; ++i) costs.push_back({"К" + std::to_string(i), std::to_string(i + 1)});
    Categories(costs);
    form.ShowModal();
    int told = 0;
    form.pieChart.Changed.Connect([&] { ++told; });
    form.RGSort.UserSelect(1);
    // The fill, then the highlight of the shown category.
    EXPECT_LE(told, 2);
    EXPECT_EQ(form.pieChart.Slices().size(), 20u);
}

TEST_F(DiagramWindowTest, EmptyDiagram) {
    form.categoryCostsTable.ClientWidth = 571;
    form.ShowModal();
    EXPECT_EQ(form.LB.Count(), 0);
    EXPECT_TRUE(form.pieChart.Slices().empty());
    EXPECT_EQ(form.LB.ItemIndex(), -1);
    EXPECT_EQ(form.categoryCostsTable.ColWidths(1), 43);  // the column fitting still ran
}

TEST_F(DiagramWindowTest, TurningThePie) {
    Categories({{"A", "3"}});
    form.PieAngle = 10;
    form.ShowModal();
    EXPECT_EQ(form.pieChart.RotationAngle(), 10);
    EXPECT_TRUE(form.rotationTimer.Enabled());
    EXPECT_EQ(form.rotationTimer.Interval, 90);

    form.rotationTimer.Tick();
    EXPECT_EQ(form.pieChart.RotationAngle(), 9);
    EXPECT_EQ(form.PieAngle, 10);
    EXPECT_EQ(link.modified, 0);

    // Left button down at the right of the centre (90 degrees), drag to below it (180).
    form.PieMouseDown(ssLeft, 150, 50);
    EXPECT_FALSE(form.rotationTimer.Enabled());
    form.PieMouseMove(0, 100, 90);  // no button held: nothing
    EXPECT_EQ(form.pieChart.RotationAngle(), 9);
    form.PieMouseMove(ssLeft, 100, 90);
    EXPECT_EQ(form.pieChart.RotationAngle(), 99);
    EXPECT_EQ(form.PieAngle, 99);
    EXPECT_EQ(link.modified, 1);
    // Back past the start: the turn is taken modulo 360.
    form.PieMouseMove(ssLeft, 100, 10);
    EXPECT_EQ(form.pieChart.RotationAngle(), 279);
    form.PieMouseUp(ssLeft, 100, 10);
    EXPECT_TRUE(form.rotationTimer.Enabled());

    // A right button press does not stop the turning.
    form.PieMouseDown(ssRight, 100, 10);
    EXPECT_TRUE(form.rotationTimer.Enabled());
}

TEST_F(DiagramWindowTest, RotationSwitch) {
    Categories({{"A", "3"}});
    // Set while the window is not shown (as at creation): ignored.
    form.cbRotate.SetChecked(false);
    EXPECT_TRUE(rotate);
    form.cbRotate.SetChecked(true);

    form.ShowModal();
    form.rotationTimer.Tick();
    form.rotationTimer.Tick();
    form.cbRotate.SetChecked(false);
    EXPECT_FALSE(rotate);
    EXPECT_FALSE(form.rotationTimer.Enabled());
    EXPECT_EQ(form.PieAngle, 358);
    EXPECT_EQ(link.modified, 1);
    form.PieMouseUp(ssLeft, 0, 0);
    EXPECT_FALSE(form.rotationTimer.Enabled());

    // Closed (F8, or Escape) and opened again, the pie stands at the stored angle.
    int key = vk::F8;
    form.FormKeyDown(key, 0);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.ModalResult, 1);
    form.ShowModal();
    key = vk::Escape;
    form.FormKeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(form.Visible());
    form.ShowModal();
    EXPECT_EQ(form.pieChart.RotationAngle(), 358);
    EXPECT_FALSE(form.rotationTimer.Enabled());

    form.cbRotate.SetChecked(true);
    EXPECT_TRUE(rotate);
    EXPECT_TRUE(form.rotationTimer.Enabled());
    EXPECT_EQ(link.modified, 1);
}

TEST_F(DiagramWindowTest, ClosingFreesTheNodesAndStopsTheTimer) {
    Categories({{"A", "3"}, {"B", "1"}});
    form.ShowModal();
    int other = vk::F7;
    form.FormKeyDown(other, 0);
    EXPECT_TRUE(form.Visible());
    form.Close();
    EXPECT_FALSE(form.rotationTimer.Enabled());
    EXPECT_EQ(form.LB.Count(), 2);  // the lines stay until the next activation
    EXPECT_EQ(form.LB.Object(0), nullptr);
    form.LB.UserSelect(1);           // a stale line selects nothing
    form.PieSliceClicked(0);
    form.ShowModal();
    EXPECT_NE(form.LB.Object(0), nullptr);
}

TEST_F(DiagramWindowTest, DamagedDiagramSettingsAreTakenSoundly) {
    Categories({{"A", "3"}});
    form.SortMode = 7;
    form.PieAngle = 400;
    form.ShowModal();
    EXPECT_EQ(form.SortMode, 0);
    EXPECT_EQ(form.RGSort.ItemIndex(), 0);
    EXPECT_EQ(form.pieChart.RotationAngle(), 40);
    form.PieAngle = -30;
    form.FormActivate();
    EXPECT_EQ(form.pieChart.RotationAngle(), 330);
}

TEST_F(DiagramWindowTest, MouseAngleAroundTheCentre) {
    struct Case {
        int x, y;
        double angle;
    };
    // Chart 200 x 100: the centre is (100, 50).
    const Case cases[] = {
        {150, 50, 90}, {50, 50, 90}, {100, 0, 0}, {100, 100, 180},
        {150, 0, -45}, {50, 0, 45}, {150, 100, 225}, {50, 100, 135}, {100, 51, 180}, {101, 50, 90},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(static_cast<double>(form.MouseAngle(c.x, c.y)), c.angle, 1e-9) << c.x << "," << c.y;
}

TEST_F(DiagramWindowTest, WidthsOfTheColumnsAndStatusPanels) {
    struct Case {
        int width, first, others;
    };
    const Case cases[] = {{571, 129, 43}, {578, 136, 43}, {131, 129, 0}, {100, 128, 0}};
    for (const auto& c : cases) {
        form.categoryCostsTable.ClientWidth = c.width;
        form.PSgResize();
        EXPECT_EQ(form.categoryCostsTable.ColWidths(0), c.first) << c.width;
        for (int col = 1; col <= 10; ++col) EXPECT_EQ(form.categoryCostsTable.ColWidths(col), c.others) << c.width;
    }
    form.Width = 645;
    form.FormResize();
    EXPECT_EQ(form.SB.Panels[0].Width, 250);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(form.SB.Panels[i].Width, 125);
}

TEST_F(DiagramWindowTest, FixedTextsOfTheWindow) {
    EXPECT_EQ(form.Caption(), "Диаграмма");
    EXPECT_EQ(form.Name, "ResumeForm");
    EXPECT_THAT(form.RGSort.Items(), ElementsAre("по затратам", "по алфавиту"));
    std::vector<std::string> header;
    for (int c = 0; c < form.categoryCostsTable.ColCount(); ++c) header.push_back(form.categoryCostsTable.Cells(c, 0));
    // The table's shares are of the revenue, the pie's of all costs.
    EXPECT_THAT(header, ElementsAre("Субкатегория", "страница", "% выр.", "за год", "за месяц", "за неделю", "за сутки",
                                    "за р. день", "за смену", "за р. час", "ед. продукции"));
    EXPECT_EQ(form.categoryInvestmentTable.Cells(0, 0), "Субкатегория");
    EXPECT_EQ(form.categoryInvestmentTable.Cells(0, 1), "Стоимость");
    EXPECT_EQ(form.categoryInvestmentTable.Cells(1, 0), "Всего");
    EXPECT_EQ(form.pieChart.Title, "Соотношение затрат между собой, % всех затрат:");
    EXPECT_TRUE(form.cbRotate.Checked());
    // The total row keeps its label through the clearing at activation.
    form.ShowModal();
    EXPECT_EQ(form.categoryCostsTable.Cells(0, 1), "Всего");
}


// The diagram opened from the main window over a project the user typed.
class DiagramWithMainWindowTest : public test::MainWindowModelTest {
protected:
    void Choose(int row, const std::string& text) {
        form.SG.UserSelectCell(4, row);
        form.SG.DblClick();
        chooser.CB.Text = text;
        char key = 13;
        chooser.CBKeyPress(key);
    }
};

TEST_F(DiagramWithMainWindowTest, ShowsTheWorkedExampleByCategory) {
    WorkedExampleProject();
    Page(3);
    Choose(1, "аренда");

    std::vector<std::string> labels;
    std::vector<std::string> status;
    diagram.ShowModalHook = [&] {
        for (const auto& slice : diagram.pieChart.Slices()) labels.push_back(slice.Label);
        status.push_back(diagram.SB.PanelText(0));
        status.push_back(diagram.categoryCostsTable.Cells(1, 2));
        status.push_back(diagram.categoryCostsTable.Cells(2, 2));
        status.push_back(diagram.categoryCostsTable.Cells(3, 2));
        int key = vk::F8;
        diagram.FormKeyDown(key, 0);
    };
    form.MDiagramShow.Click();

    // Per unit: Аренда 3 of the month's costs; the rest 2 per unit and 10 % of a profit of 5.
    EXPECT_THAT(labels, ElementsAre("Аренда 54,5455%", UntitledCategoryName() + " 45,4545%"));
    EXPECT_THAT(status, ElementsAre("Категория \"Аренда\"", "Месяц", "30%", "36000"));
    EXPECT_FALSE(diagram.Visible());
    EXPECT_FALSE(form.diagramToggle.Active());
    EXPECT_FALSE(diagram.rotationTimer.Enabled());
    EXPECT_EQ(diagram.Caption(), form.ProjectName + " — Диаграмма");
}

TEST_F(DiagramWithMainWindowTest, ShareIsZeroWhenTheCostsCancelOut) {
    // A cost and a refund of the same size: categories hold costs, the total is 0.
    form.priceField.SetText("10");
    Page(1);
    AddRows(1);
    Cost(3, 1, "2");
    Choose(1, "Сырьё");
    Cost(3, 2, "-2");
    Choose(2, "Возврат");
    ASSERT_EQ(diagram.Calc().TotalCostPerUnit, 0);

    form.MDiagramShow.Click();
    ASSERT_EQ(diagram.pieChart.Slices().size(), 2u);
    EXPECT_EQ(diagram.pieChart.Slices()[0].Label, "Сырьё 0%");
    EXPECT_EQ(diagram.pieChart.Slices()[1].Label, "Возврат 0%");
    EXPECT_EQ(diagram.pieChart.Slices()[1].Value, 0);
    EXPECT_EQ(diagram.categoryCostsTable.Cells(2, 2), "20%");
    EXPECT_EQ(diagram.categoryCostsTable.Cells(10, 2), "2");
    diagram.Close();
}

}  // namespace
}  // namespace kalmeto
