// The plan window's model in the whole program: its toggle, the defaults it
// shows for a project without a plan, a setting edited as one undo step that
// marks the project modified, the refusal of a value out of its range, the
// horizon and the step, fill to the right, and following every recalculation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeDialogs.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "project/PlanLink.h"
#include "project/ProgramModels.h"
#include "project/UndoHistory.h"

namespace kalmeto {
namespace {

using test::FakeDialogs;

// Drives the plan window as a user would, by menu, grid and button, on a demo project, and
// compares its figures with a direct call of Plan on the same form's inputs. A hidden window
// computes nothing, so the tests click MPlanShow first. The form holds no ProjectPlan until a
// setting is changed; until then the window works from default PlanSettings. Edits reach the
// form's plan, the undo history and the recalculated tables, and undoing the first one removes the
// plan again.
class PlanWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(",");
        history = std::make_unique<TUndoHistory>(form);
        form.FormActivate({test::SourcePath("data/Demos/Demo1.biz")});
        // Proves that the demo was really loaded; a fatal failure here keeps the test body from
        // running.
        ASSERT_EQ(form.batchField.Text(), "1500");
        // Makes the opened project the starting point, so StepsBack counts only the test's own
        // edits.
        history->Reset();
    }
    // A finished edit through the grid's own commit path.
    static void Edit(TMathSG& grid, int col, int row, const std::string& text) {
        // The order matters: the editor opens on the selected cell, and closing it is what commits
        // the text. A failed ASSERT returns from this helper only, and the calling test goes on.
        grid.UserSelectCell(col, row);
        grid.SetEditorMode(true);
        ASSERT_TRUE(grid.EditorMode()) << "cell " << col << "," << row << " is not editable";
        grid.EditorTextChanged(text);
        grid.SetEditorMode(false);
    }
    std::string Indicator(PlanIndicator which) const {
        // The enumerator is used as the index, so Fields must keep the order of PlanIndicator.
        return plan.Fields[static_cast<std::size_t>(which)]->Value.Text();
    }
    // Reads the form at the moment of the call, so call it after the change being checked.
    PlanPicture Expected(const PlanSettings& s) const { return Plan(ProjectInputs(form), s); }

    FakeDialogs dialogs;
    // The order of these members matters: the references point into program, and history, declared
    // last, is destroyed before the form it was given.
    ProgramModels program{dialogs};
    TPlanWindow& plan = program.plan;
    TMainWindow& form = program.form;
    std::unique_ptr<TUndoHistory> history;
};

TEST_F(PlanWindowTest, TheToggleShowsTheDefaultsWithoutChangingTheProject) {
    EXPECT_FALSE(plan.Visible());
    EXPECT_EQ(plan.Caption(), "План");
    EXPECT_EQ(Indicator(PlanIndicator::Npv), "");  // hidden, it computes nothing
    form.MPlanShow.Click();  // "Виды" ▸ "&План" (F10)
    EXPECT_TRUE(plan.Visible());
    EXPECT_TRUE(form.planToggle.Active());
    EXPECT_EQ(form.MPlanShow.ShortCut, "F10");
    EXPECT_FALSE(form.ProjectPlan);
    EXPECT_FALSE(form.Modified);

    // Five years from the project's year, by years, 15 %.
    EXPECT_EQ(plan.settingsTable.ColCount(), 6);
    EXPECT_EQ(plan.settingsTable.Cells(1, 0), "2024");
    EXPECT_EQ(plan.settingsTable.Cells(5, 0), "2028");
    EXPECT_EQ(plan.settingsTable.Cells(1, prHorizon), "5");
    EXPECT_EQ(plan.settingsTable.Cells(1, prDiscount), "15");
    EXPECT_EQ(plan.settingsTable.Cells(1, prPriceGrowth), "");  // growth from year 2
    EXPECT_EQ(plan.settingsTable.Cells(2, prPriceGrowth), "0");
    EXPECT_EQ(plan.settingsTable.Cells(1, prSchedule), "100");
    EXPECT_FALSE(plan.seasonTable.Visible());
    // A heading, the start and five years. Row r therefore shows Periods[r - 1], which is why row
    // 2 is compared with Periods[1] below.
    EXPECT_EQ(plan.flowTable.RowCount(), 7);
    EXPECT_EQ(plan.flowTable.Cells(0, 1), "начало");
    EXPECT_EQ(plan.flowTable.Cells(0, 6), "2028");
    const PlanPicture expected = Expected(PlanSettings());
    EXPECT_EQ(Indicator(PlanIndicator::Npv), PlanFigureText(expected.Npv));
    EXPECT_EQ(plan.flowTable.Cells(10, 2), PlanMoneyText(expected.Periods[1].CashFlow));  // cash flow of 2024
    EXPECT_FALSE(plan.LReason.Visible());
    EXPECT_EQ(plan.Chart.size(), 6u);

    form.MPlanShow.Click();
    EXPECT_FALSE(plan.Visible());
    EXPECT_FALSE(form.planToggle.Active());
}

TEST_F(PlanWindowTest, ASettingEditedIsOneUndoStepAndMarksTheProject) {
    form.MPlanShow.Click();
    const std::string before = Indicator(PlanIndicator::Npv);
    Edit(plan.settingsTable, 1, prDiscount, "10");
    history->Commit();
    ASSERT_TRUE(form.ProjectPlan);
    EXPECT_EQ(form.ProjectPlan->DiscountRate, ReadMoney("10"));
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(history->StepsBack(), 1u);
    EXPECT_EQ(history->UndoName(), "допущения плана");
    // Only the rate differs from the defaults, so equal figures also show that creating the plan
    // left the other settings alone.
    PlanSettings ten;
    ten.DiscountRate = ReadMoney("10");
    EXPECT_EQ(Indicator(PlanIndicator::Npv), PlanFigureText(Expected(ten).Npv));
    EXPECT_NE(Indicator(PlanIndicator::Npv), before);

    // The next year's volume: a second step.
    Edit(plan.settingsTable, 2, prVolume, "80");
    history->Commit();
    EXPECT_EQ(history->StepsBack(), 2u);
    // Columns count years from 1 and the list from 0, so column 2 is Volume[1].
    EXPECT_EQ(form.ProjectPlan->Volume[1], ReadMoney("80"));

    form.MUndo.Click();
    EXPECT_EQ(form.ProjectPlan->Volume[1], ReadMoney("100"));
    EXPECT_EQ(plan.settingsTable.Cells(2, prVolume), "100");
    form.MUndo.Click();
    EXPECT_FALSE(form.ProjectPlan);  // as opened: no plan
    EXPECT_EQ(plan.settingsTable.Cells(1, prDiscount), "15");
    EXPECT_EQ(Indicator(PlanIndicator::Npv), before);
    EXPECT_FALSE(form.Modified);
    form.MRedo.Click();
    EXPECT_EQ(plan.settingsTable.Cells(1, prDiscount), "10");
}

TEST_F(PlanWindowTest, AValueOutOfItsRangeIsRefused) {
    form.MPlanShow.Click();
    // One above the limit of 1000. The refusal restores the old text and must not leave a plan
    // behind, or the project would count as modified.
    Edit(plan.settingsTable, 3, prVolume, "1001");
    EXPECT_EQ(dialogs.Texts().back(), "Объём выпуска, % от расчётного: значение должно быть от 0 до 1000.");
    EXPECT_EQ(plan.settingsTable.Cells(3, prVolume), "100");
    EXPECT_FALSE(form.ProjectPlan);
    EXPECT_FALSE(form.Modified);
    Edit(plan.settingsTable, 1, prHorizon, "31");
    EXPECT_EQ(dialogs.Texts().back(), "Горизонт, лет: целое число лет от 1 до 30.");
    // A cell that belongs to no year of the setting cannot be chosen.
    plan.settingsTable.UserSelectCell(1, prPriceGrowth);
    // Row and column are packed into one number, so the check passes if either differs from the
    // refused cell.
    EXPECT_NE(plan.settingsTable.Row() * 100 + plan.settingsTable.Col(), prPriceGrowth * 100 + 1);
}

TEST_F(PlanWindowTest, TheHorizonTheStepAndFillingToTheRight) {
    form.MPlanShow.Click();
    Edit(plan.settingsTable, 1, prHorizon, "3");
    EXPECT_EQ(plan.settingsTable.ColCount(), 4);
    EXPECT_EQ(plan.flowTable.RowCount(), 5);
    plan.CBStep.UserSelect(1);
    EXPECT_EQ(form.ProjectPlan->Step, PlanStep::Month);
    EXPECT_TRUE(plan.seasonTable.Visible());
    // A heading, the start and 3 * 12 months make 38 rows; row 2 is the first month and row 37 the
    // last.
    EXPECT_EQ(plan.flowTable.RowCount(), 1 + 37);
    EXPECT_EQ(plan.flowTable.Cells(0, 2), "01.2024");
    EXPECT_EQ(plan.flowTable.Cells(0, 37), "12.2026");

    Edit(plan.settingsTable, 2, prPriceGrowth, "7,5");
    // The fill starts from the selected cell, so it is chosen again before the click.
    plan.settingsTable.UserSelectCell(2, prPriceGrowth);
    plan.BFillRight.Click();
    // Growth starts in year 2, so three years hold two values: column 2 is the first, and the fill
    // copies it into column 3.
    EXPECT_EQ(form.ProjectPlan->PriceGrowth, (std::vector<Currency>{ReadMoney("7,5"), ReadMoney("7,5")}));

    // Shares that do not add up: the plan says why, the settings stay.
    Edit(plan.settingsTable, 1, prSchedule, "60");
    EXPECT_TRUE(plan.LReason.Visible());
    EXPECT_EQ(plan.LReason.Caption(),
              "План недоступен: График вложений, % от вложений: доли вложений в сумме должны составлять 100.");
    EXPECT_EQ(Indicator(PlanIndicator::Npv), "");
    Edit(plan.settingsTable, 2, prSchedule, "40");
    EXPECT_FALSE(plan.LReason.Visible());
    EXPECT_EQ(form.ProjectPlan->Schedule,
              (std::vector<Currency>{ReadMoney("60"), ReadMoney("40"), ReadMoney("0")}));
}

TEST_F(PlanWindowTest, ItFollowsEveryRecalculation) {
    form.MPlanShow.Click();
    const std::string before = Indicator(PlanIndicator::NetCash);
    // No plan setting is touched here: the form's recalculation alone must refresh the open
    // window, still with default settings.
    form.priceField.SetText("60");
    EXPECT_NE(Indicator(PlanIndicator::NetCash), before);
    EXPECT_EQ(Indicator(PlanIndicator::NetCash), PlanFigureText(Expected(PlanSettings()).NetCash));
    // A batch of 0 allows no plan, so the earlier figure has to be blanked and a reason shown
    // instead.
    form.batchField.SetText("0");
    EXPECT_TRUE(plan.LReason.Visible());
    EXPECT_EQ(Indicator(PlanIndicator::NetCash), "");
}

}  // namespace
}  // namespace kalmeto
