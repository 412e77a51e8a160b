// The scenarios window on the worked example: its edits reach the project as
// one undo step each and bad ones are refused, "Применить" makes the
// project give the scenario's figures and is undone as one step, and the
// simulation it runs gives the figures of a direct one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "MainWindowFixture.h"
#include "project/AnalysisLink.h"
#include "project/Lifecycle.h"
#include "project/ProjectFile.h"
#include "project/ScenariosLink.h"
#include "project/UndoHistory.h"
#include "windows/ScenariosWindow.h"

namespace kalmeto {
namespace {

class ScenariosWindowTest : public test::MainWindowModelTest {
protected:
    void SetUp() override {
        life.Install();
        Start();
        WorkedExampleProject();
        history->Reset();
        ConnectScenarios(form, window);
        window.SetVisible(true);
    }
    std::vector<std::uint8_t> Image() {
        form.StoreShownPage();
        return StoredProjectImage(form);
    }
    // An edit of the scenarios' table, committed as the view commits it.
    void EditScenario(int col, int row, const std::string& text) {
        window.scenariosTable.FocusCell(col, row);
        window.ScenarioEdited(col, row, text);
        history->Commit();
    }
    // Polls as the view's timer does until the simulation has its result.
    void WaitForRisk() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (window.Timer.Enabled() && std::chrono::steady_clock::now() < until) {
            window.Timer.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(window.Timer.Enabled());
    }
    std::string Cell(int col, ScenarioRow row) const { return window.scenariosTable.Cells(col, window.RowOf(row)); }

    TProjectLifecycle life{form, dialogs};
    std::unique_ptr<TUndoHistory> history = std::make_unique<TUndoHistory>(form);
    TScenariosWindow window{&dialogs};
};

// Rows: 0 the name, 1..5 the changes, then the figures (no plan: no rate row).
TEST_F(ScenariosWindowTest, EachEditIsOneStepAndBadOnesAreRefused) {
    const std::vector<std::uint8_t> before = Image();
    window.BAdd.Click();
    history->Commit();
    ASSERT_EQ(form.ProjectScenarios.size(), 1u);
    EXPECT_EQ(form.ProjectScenarios[0].Name, "Сценарий 1");
    EXPECT_EQ(window.scenariosTable.ColCount(), 3);

    EditScenario(2, 0, "  Хуже ");
    EditScenario(2, 1, "-10");  // the price
    EXPECT_EQ(form.ProjectScenarios[0].Name, "Хуже");
    EXPECT_EQ(form.ProjectScenarios[0].Changes[0], Currency::FromUnits(-100000));
    // 1000 × 12 × (9 − 2) − 3000 × 12 = 48 000 before the 10 % tax on profit.
    EXPECT_EQ(Cell(2, ScenarioRow::AnnualProfit), "43200");
    // The base's profit, 60 000 × 0,9 = 54 000, is the better one.
    EXPECT_EQ(window.BestColumn(window.RowOf(ScenarioRow::AnnualProfit)), 1);

    struct Refused {
        int row;
        const char* text;
        const char* says;
    };
    const Refused refused[] = {
        {0, "Базовый", "занято"},
        {0, "", "нужно название"},
        {1, "-100", "от -99 до 1000"},
        {3, "1000,5", "от -99 до 1000"},
        {2, "много", "от -99 до 1000"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.text);
        dialogs.ClearBoxes();
        EditScenario(2, r.row, r.text);
        ASSERT_EQ(dialogs.Count(test::BoxKind::Warn), 1u);
        EXPECT_NE(dialogs.Texts(test::BoxKind::Warn)[0].find(r.says), std::string::npos) << dialogs.Texts()[0];
        EXPECT_EQ(form.ProjectScenarios[0].Name, "Хуже");
        EXPECT_EQ(form.ProjectScenarios[0].Changes[0], Currency::FromUnits(-100000));
    }
    // The base is the project: not edited, not deleted.
    EditScenario(1, 1, "50");
    EXPECT_EQ(window.scenariosTable.Cells(1, 1), "0");
    dialogs.ClearBoxes();
    window.scenariosTable.FocusCell(1, 0);
    window.BDeleteClick();
    EXPECT_EQ(dialogs.Count(test::BoxKind::Warn), 1u);
    EXPECT_FALSE(window.BDelete.Enabled());

    // Three steps, each undone alone: the change, the name, the new scenario.
    form.MUndo.Click();
    EXPECT_EQ(form.ProjectScenarios[0].Changes[0], Currency());
    form.MUndo.Click();
    EXPECT_EQ(form.ProjectScenarios[0].Name, "Сценарий 1");
    form.MUndo.Click();
    EXPECT_TRUE(form.ProjectScenarios.empty());
    EXPECT_EQ(window.scenariosTable.ColCount(), 2);
    EXPECT_EQ(Image(), before);
}

TEST_F(ScenariosWindowTest, TenAtMost) {
    for (int i = 0; i < kMaxScenarios; ++i) window.BAdd.Click();
    EXPECT_EQ(form.ProjectScenarios.size(), static_cast<std::size_t>(kMaxScenarios));
    EXPECT_FALSE(window.BAdd.Enabled());
    window.BAddClick();
    EXPECT_EQ(form.ProjectScenarios.size(), static_cast<std::size_t>(kMaxScenarios));
    EXPECT_EQ(dialogs.Count(test::BoxKind::Warn), 1u);
    // The names stay unique after a deletion in the middle.
    window.scenariosTable.FocusCell(3, 0);
    window.BDelete.Click();
    window.BAdd.Click();
    EXPECT_EQ(CheckScenarios(form.ProjectScenarios).Key, "");
}

// Every factor changed: the project afterwards gives what the scenario gave,
// to the last digit, and one undo brings the project back byte for byte.
TEST_F(ScenariosWindowTest, ApplyTakesTheScenarioOverAsOneStep) {
    window.BAdd.Click();
    history->Commit();
    const char* const changes[] = {"10", "20", "50", "10", "100"};
    for (int f = 0; f < kFactorCount; ++f) EditScenario(2, 1 + f, changes[f]);
    const std::string expected = Cell(2, ScenarioRow::AnnualProfit);
    const std::vector<std::uint8_t> before = Image();
    const int page = form.pageTabs.TabIndex();

    window.scenariosTable.FocusCell(2, 0);
    dialogs.AnswerOkCancel(false);
    window.BApply.Click();
    EXPECT_EQ(Image(), before);
    ASSERT_EQ(dialogs.Count(test::BoxKind::OkCancel), 1u);
    EXPECT_NE(dialogs.Texts(test::BoxKind::OkCancel)[0].find("«Сценарий 1»"), std::string::npos);

    dialogs.AnswerOkCancel(true);
    window.BApply.Click();
    history->Commit();
    EXPECT_EQ(form.priceField.Text(), "11");
    EXPECT_EQ(form.batchField.Text(), "1200");
    EXPECT_EQ(form.pageTabs.TabIndex(), page);
    EXPECT_EQ(Cell(1, ScenarioRow::AnnualProfit), expected);
    // 1200 × 12 × (11 − 3) − 3300 × 12 = 75 600, less 10 %.
    EXPECT_EQ(expected, "68040");
    EXPECT_EQ(history->UndoName(), "применение сценария «Сценарий 1»");
    form.MUndo.Click();
    EXPECT_EQ(Image(), before);
}

// The ranges keep their order as they are typed; the simulation the window
// runs is the direct one; the histogram holds every run.
TEST_F(ScenariosWindowTest, TheRiskRunsForTheWindow) {
    EXPECT_FALSE(window.Timer.Enabled());
    window.RangeEdited(3, 1, "20");  // the price's maximum
    ASSERT_TRUE(form.ProjectRisk);
    window.RangeEdited(1, 1, "30");  // a minimum above it takes the others up: no range left
    EXPECT_EQ(window.Risk().Ranges[0], (FactorRange{ReadMoney("30"), ReadMoney("30"), ReadMoney("30")}));
    EXPECT_FALSE(form.ProjectRisk);
    window.RangeEdited(1, 1, "-40");
    window.RangeEdited(2, 1, "-10");
    window.RiskSettingEdited(1, 0, "2000");
    window.RiskSettingEdited(1, 1, "99");
    window.RiskSettingEdited(1, 0, "999");  // too few: refused
    EXPECT_EQ(form.ProjectRisk->Runs, 2000);
    EXPECT_EQ(form.ProjectRisk->Seed, 99u);
    WaitForRisk();
    const RiskResult direct = Simulate(ProjectInputs(form), nullptr, *form.ProjectRisk);
    EXPECT_EQ(window.riskTable.Cells(3, 1), PlanMoneyText(direct.AnnualProfit.P50));
    int runs = 0;
    for (int c : window.Histogram.Counts) runs += c;
    EXPECT_EQ(runs, 2000);
    EXPECT_EQ(window.Histogram.P90, direct.AnnualProfit.P90);
    EXPECT_EQ(window.ranksTable.Cells(0, 1), "Цена");
    // Back to nothing varying: nothing stored, nothing run.
    window.RangeEdited(1, 1, "0");
    window.RangeEdited(3, 1, "0");
    EXPECT_FALSE(form.ProjectRisk);
    EXPECT_FALSE(window.Timer.Enabled());
    EXPECT_TRUE(window.Histogram.Empty());
}

}  // namespace
}  // namespace kalmeto
