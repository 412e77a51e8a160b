#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "base/Numbers.h"
#include "TestSupport.h"
#include "base/ProgramPaths.h"
#include "project/Lifecycle.h"
#include "project/ProgramModels.h"
#include "project/ProjectFile.h"
#include "project/UndoHistory.h"

namespace kalmeto {
namespace {

namespace fs = std::filesystem;

class UndoTest : public test::MainWindowModelTest {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kalmeto_undo_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        life.Install();
        Start();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    void OpenDemo1() {
        fs::copy_file(test::SourcePath("data/Demos/Demo1.biz"), Path("Demo1.biz"));
        life.OpenProject(Path("Demo1.biz"));
        ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    }
    // The project's image as a save would write it now.
    std::vector<std::uint8_t> Image() {
        form.StoreShownPage();
        return StoredProjectImage(form);
    }
    struct Where {
        int page, col, row;
        friend bool operator==(const Where& a, const Where& b) {
            return a.page == b.page && a.col == b.col && a.row == b.row;
        }
    };
    // What the steps hold, counted afresh over the states met walking the
    // history to its first state and its last and back to where it was: the
    // bytes each step changed between its two states, before and after.
    std::size_t HeldByWalking() {
        const std::size_t back = history->StepsBack();
        while (history->StepsBack() > 0) history->Undo();
        std::vector<ImageParts> states{history->CurrentParts()};
        while (history->StepsAhead() > 0) {
            history->Redo();
            states.push_back(history->CurrentParts());
        }
        while (history->StepsBack() > back) history->Undo();
        std::size_t bytes = 0;
        for (std::size_t i = 1; i < states.size(); ++i) bytes += ImageChangeBytes(DiffImages(states[i - 1], states[i]));
        return bytes;
    }
    Where Now() const { return {form.pageTabs.TabIndex(), form.SG.Col(), form.SG.Row()}; }

    fs::path dir;
    TProjectLifecycle life{form, dialogs};
    std::unique_ptr<TUndoHistory> history = std::make_unique<TUndoHistory>(form);
    void Remake(std::size_t budget, std::size_t steps) {
        history.reset();
        history = std::make_unique<TUndoHistory>(form, budget, steps);
    }
};

// Every kind of change the user makes: done, undone, redone. Undo brings
// back the project's image exactly and shows the page and cell where the
// change began; redo gives the image after the change again.
TEST_F(UndoTest, EveryKindOfChangeIsUndoneAndRedone) {
    OpenDemo1();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"ввод в ячейку", [&] { Page(2); Cost(3, 1, "777"); }},
        {"добавление строки", [&] { form.MAddRow.Click(); }},
        {"удаление строки", [&] { Page(1); Select(2); dialogs.AnswerOkCancel(true); form.MDelRow.Click(); }},
        {"очистка страницы", [&] { Page(3); dialogs.AnswerOkCancel(true); form.MClearTable.Click(); }},
        {"перемещение строки", [&] { Page(2); Select(2); form.MRowUp.Click(); }},
        {"перемещение строки", [&] { Select(1); form.MRowDown.Click(); }},
        {"выбор категории", [&] {
             form.OpenCategoryChooser(1);
             chooser.CB.Text = "Новая категория";
             chooser.AcceptChoice();
         }},
        {"изменение календаря", [&] { Calendar(2, "3"); }},
        {"изменение продукции", [&] { form.priceField.SetText("99"); }},
        {"изменение продукции", [&] { form.CB.UserSelect(2); }},
        {"изменение продукции", [&] { form.productNameField.SetText("Пирожки"); }},
        {"непредвиденные затраты", [&] { form.unforeseenCheck.SetChecked(!form.unforeseenCheck.Checked()); }},
        {"вспомогательная продукция", [&] { Edit(product.SG2, 0, 1, "Коробка"); }},
        {"вспомогательная продукция", [&] { product.bbAddClick(); }},
        {"заметки", [&] { form.notes.SetLines({"первая", "вторая"}); }},
        {"удаление ячеек", [&] { Page(2); Select(1); form.SG.SetSelection(1, 1, 5, 1); form.SG.DeleteSelection(); }},
        {"вставка", [&] { Page(1); Select(1); form.SG.Paste("5\t2\t\tСырьё\n7\t3\n"); }},
        {"установка партии", [&] { dialogs.AnswerOkCancel(true); form.takeBreakEvenButton.Click(); }},
        {"порядок диаграммы", [&] { diagram.RGSort.UserSelect(diagram.SortMode == 1 ? 0 : 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> before = Image();
        const std::size_t back = history->StepsBack();
        c.change();
        const Where began = form.StepBeforeKnown ? Where{form.StepBefore.Page, form.StepBefore.Col, form.StepBefore.Row} : Now();
        history->Commit();
        ASSERT_EQ(history->StepsBack(), back + 1);
        EXPECT_EQ(history->UndoName(), c.name);
        EXPECT_EQ(form.MUndo.Caption, std::string("&Отменить: ") + c.name);
        EXPECT_TRUE(form.MUndo.Enabled && form.ToolButtonUndo.Enabled);
        EXPECT_FALSE(form.MRedo.Enabled || form.ToolButtonRedo.Enabled);
        EXPECT_TRUE(form.Modified);
        const std::vector<std::uint8_t> after = Image();
        ASSERT_NE(after, before);
        const Where ended = Now();

        form.MUndo.Click();
        EXPECT_EQ(Image(), before);
        EXPECT_EQ(Now(), began);
        EXPECT_EQ(form.MRedo.Caption, std::string("&Повторить: ") + c.name);
        EXPECT_EQ(form.ToolButtonRedo.Hint, std::string("Правка / Повторить: ") + c.name);

        form.MRedo.Click();
        EXPECT_EQ(Image(), after);
        EXPECT_EQ(Now(), ended);
        EXPECT_FALSE(form.MRedo.Enabled);
    }
    EXPECT_TRUE(dialogs.Texts(test::BoxKind::Warn).empty());
}

// Undo recalculates: the figures shown are those of the state brought back.
// A project with a plan: opened, changed, undone and saved, its image keeps
// the plan exactly as the file held it.
TEST_F(UndoTest, ThePlanComesBackWithTheImage) {
    ProjectImage image;
    std::string demo;
    ASSERT_TRUE(ReadWholeFile(test::SourcePath("data/Demos/Demo1.biz"), demo));
    ASSERT_TRUE(ParseProjectImage(reinterpret_cast<const std::uint8_t*>(demo.data()), demo.size(), "f", image).Accepted);
    PlanSettings plan = WithHorizon(PlanSettings(), 3);
    plan.Step = PlanStep::Month;
    plan.Volume = {Currency::FromUnits(500000), Currency::FromUnits(900000), Currency::FromUnits(1000000)};
    image.Plan = plan;
    const std::vector<std::uint8_t> withPlan = BuildProjectImage(image);
    ASSERT_TRUE(WriteFileAtomically(Path("plan.biz"), std::string(withPlan.begin(), withPlan.end())));
    life.OpenProject(Path("plan.biz"));
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    ASSERT_TRUE(form.ProjectPlan);
    EXPECT_EQ(*form.ProjectPlan, plan);
    EXPECT_EQ(Image(), withPlan);

    Page(2);
    Cost(3, 1, "777");
    history->Commit();
    EXPECT_NE(Image(), withPlan);
    form.ProjectPlan.reset();  // as if lost: the undo brings it back with the rest
    form.MUndo.Click();
    EXPECT_EQ(Image(), withPlan);
    ASSERT_TRUE(form.ProjectPlan);
    EXPECT_EQ(*form.ProjectPlan, plan);
}

// The scenarios and the ranges travel with the image as the plan does.
TEST_F(UndoTest, TheScenariosComeBackWithTheImage) {
    ProjectImage image;
    std::string demo;
    ASSERT_TRUE(ReadWholeFile(test::SourcePath("data/Demos/Demo1.biz"), demo));
    ASSERT_TRUE(ParseProjectImage(reinterpret_cast<const std::uint8_t*>(demo.data()), demo.size(), "f", image).Accepted);
    Scenario worse;
    worse.Name = "Хуже";
    worse.Changes[0] = Currency::FromUnits(-100000);
    image.Scenarios = {worse};
    RiskSettings risk;
    risk.Ranges[1] = {Currency::FromUnits(-200000), Currency(), Currency::FromUnits(50000)};
    risk.Seed = 77;
    image.Risk = risk;
    const std::vector<std::uint8_t> with = BuildProjectImage(image);
    ASSERT_TRUE(WriteFileAtomically(Path("scenarios.biz"), std::string(with.begin(), with.end())));
    life.OpenProject(Path("scenarios.biz"));
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    ASSERT_EQ(form.ProjectScenarios.size(), 1u);
    EXPECT_EQ(form.ProjectScenarios[0], worse);
    EXPECT_EQ(Image(), with);

    Page(2);
    Cost(3, 1, "777");
    history->Commit();
    form.ProjectScenarios.clear();  // as if lost: the undo brings them back with the rest
    form.ProjectRisk.reset();
    form.MUndo.Click();
    EXPECT_EQ(Image(), with);
    ASSERT_TRUE(form.ProjectRisk);
    EXPECT_EQ(*form.ProjectRisk, risk);
}

// The plan's financing travels with the image as the plan does: undone,
// redone and saved exactly as the file held it.
TEST_F(UndoTest, TheFinancingComesBackWithTheImage) {
    ProjectImage image;
    std::string demo;
    ASSERT_TRUE(ReadWholeFile(test::SourcePath("data/Demos/Demo1.biz"), demo));
    ASSERT_TRUE(ParseProjectImage(reinterpret_cast<const std::uint8_t*>(demo.data()), demo.size(), "f", image).Accepted);
    image.Plan = WithHorizon(PlanSettings(), 3);
    Loan loan;
    loan.Name = "Банк";
    loan.Amount = Currency::FromUnits(5000000000);
    loan.Rate = Currency::FromUnits(140000);
    loan.TermMonths = 24;
    image.Financing.Loans = {loan};
    image.Financing.DscrThreshold = Currency::FromUnits(13000);
    const std::vector<std::uint8_t> withLoans = BuildProjectImage(image);
    ASSERT_TRUE(WriteFileAtomically(Path("loans.biz"), std::string(withLoans.begin(), withLoans.end())));
    life.OpenProject(Path("loans.biz"));
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    EXPECT_EQ(form.ProjectFinancing, image.Financing);
    EXPECT_EQ(Image(), withLoans);

    Page(2);
    Cost(3, 1, "777");
    history->Commit();
    form.ProjectFinancing = FinancingSettings();  // as if lost: the undo brings it back
    form.MUndo.Click();
    EXPECT_EQ(Image(), withLoans);
    EXPECT_EQ(form.ProjectFinancing, image.Financing);
}

TEST_F(UndoTest, UndoRecalculatesTheFigures) {
    OpenDemo1();
    Page(2);
    const std::string profit = form.annualProfitField.Text();
    const std::string total = form.pageTotalsTable.Cells(2, 1);
    Cost(3, 1, "1000000");
    history->Commit();
    ASSERT_NE(form.annualProfitField.Text(), profit);
    form.MUndo.Click();
    EXPECT_EQ(form.annualProfitField.Text(), profit);
    EXPECT_EQ(form.pageTotalsTable.Cells(2, 1), total);
    EXPECT_FALSE(form.ErrorIndicatorOn());
}

// The modified mark tells whether the project differs from its last save.
TEST_F(UndoTest, ModifiedMarkFollowsTheSavedState) {
    OpenDemo1();
    const std::string clean = form.Caption();
    Cost(3, 1, "1");
    history->Commit();
    Cost(3, 1, "2");
    history->Commit();
    EXPECT_EQ(form.Caption(), clean + " *");
    form.MUndo.Click();
    form.MUndo.Click();
    EXPECT_FALSE(form.Modified);
    EXPECT_EQ(form.Caption(), clean);
    form.MRedo.Click();
    EXPECT_TRUE(form.Modified);

    // Saved in the middle: the history stays, undo and redo move off the saved state.
    form.MFSave.Click();
    EXPECT_FALSE(form.Modified);
    EXPECT_EQ(history->StepsBack(), 1u);
    EXPECT_EQ(history->StepsAhead(), 1u);
    form.MRedo.Click();
    EXPECT_TRUE(form.Modified);
    form.MUndo.Click();
    EXPECT_FALSE(form.Modified);
    form.MUndo.Click();
    EXPECT_TRUE(form.Modified);

    // A new change after an undo drops the steps ahead, the saved one too.
    Cost(3, 1, "3");
    history->Commit();
    EXPECT_EQ(history->StepsAhead(), 0u);
    form.MUndo.Click();
    EXPECT_TRUE(form.Modified);
}

// Typing held in one field is one step; a save while typing takes it first.
TEST_F(UndoTest, HeldTypingIsOneStep) {
    OpenDemo1();
    const std::vector<std::uint8_t> before = Image();
    history->SetHeld(true);
    form.notes.Add("а");
    history->Commit();
    form.notes.Add("б");
    history->Commit();
    EXPECT_EQ(history->StepsBack(), 0u);
    EXPECT_TRUE(form.MUndo.Enabled);  // the typing can be taken back already
    EXPECT_EQ(history->UndoName(), "заметки");
    history->SetHeld(false);
    EXPECT_EQ(history->StepsBack(), 1u);
    form.MUndo.Click();
    EXPECT_EQ(Image(), before);

    // Saved while the field holds the focus: the typing is the saved state.
    history->SetHeld(true);
    form.priceField.SetText("12");
    form.MFSave.Click();
    EXPECT_FALSE(form.Modified);
    history->SetHeld(false);
    EXPECT_FALSE(form.Modified);
    EXPECT_EQ(history->StepsBack(), 1u);
    form.MUndo.Click();
    EXPECT_EQ(Image(), before);
    EXPECT_TRUE(form.Modified);
}

// Nothing to undo or redo: the commands are off and do nothing. Questions
// answered No change nothing and make no step.
TEST_F(UndoTest, NothingToUndo) {
    OpenDemo1();
    EXPECT_FALSE(form.MUndo.Enabled || form.MRedo.Enabled);
    EXPECT_EQ(form.MUndo.Caption, "&Отменить");
    EXPECT_EQ(form.ToolButtonUndo.Hint, "Правка / Отменить");
    const std::vector<std::uint8_t> before = Image();
    form.Commands.Undo();
    form.Commands.Redo();
    dialogs.AnswerOkCancel(false);
    form.MClearTable.Click();
    form.MRefresh.Click();
    history->Commit();
    EXPECT_EQ(history->StepsBack(), 0u);
    EXPECT_FALSE(form.Modified);
    EXPECT_EQ(Image(), before);
}

// New and Open start the history afresh; the start of the program too.
TEST_F(UndoTest, NewAndOpenEmptyTheHistory) {
    EXPECT_EQ(history->StepsBack(), 0u);
    Cost(3, 1, "5");
    history->Commit();
    ASSERT_EQ(history->StepsBack(), 1u);
    dialogs.AnswerYesNoCancel(1);
    form.MFNew.Click();
    EXPECT_EQ(history->StepsBack(), 0u);
    EXPECT_FALSE(form.MUndo.Enabled);

    Cost(3, 1, "6");
    history->Commit();
    dialogs.AnswerYesNoCancel(1);
    OpenDemo1();
    EXPECT_EQ(history->StepsBack(), 0u);
    EXPECT_EQ(history->StepsAhead(), 0u);
    EXPECT_FALSE(form.Modified);
}

// The oldest steps go first: by count, and by the bytes the steps hold.
TEST_F(UndoTest, StepLimitAndMemoryBudget) {
    Remake(kUndoBudget, 5);
    form.MFNew.Click();
    for (int i = 1; i <= 8; ++i) {
        Cost(3, 1, std::to_string(i));
        history->Commit();
    }
    EXPECT_EQ(history->StepsBack(), 5u);
    while (form.MUndo.Enabled) form.MUndo.Click();
    EXPECT_EQ(form.SG.Cells(3, 1), "3");
    EXPECT_TRUE(form.Modified);  // the saved state is gone from the history

    // The budget counts what the steps changed, not pages or images: the
    // cost 1 becoming 2 is the money 10000 becoming 20000, two bytes of the
    // record (0x2710 to 0x4e20), kept before and after.
    Remake(kUndoBudget, 1000);
    dialogs.AnswerYesNoCancel(1);
    form.MFNew.Click();
    EXPECT_EQ(history->BytesKept(), 0u);
    std::vector<std::size_t> steps;
    auto edits = [&] {
        steps.clear();
        for (int i = 1; i <= 8; ++i) {
            const ImageParts before = history->CurrentParts();
            Cost(3, 1, std::to_string(i));
            history->Commit();
            steps.push_back(ImageChangeBytes(DiffImages(before, history->CurrentParts())));
        }
    };
    edits();
    ASSERT_EQ(history->StepsBack(), 8u);
    EXPECT_EQ(steps[1], 4u);
    std::size_t all = 0;
    for (const std::size_t step : steps) all += step;
    EXPECT_EQ(history->BytesKept(), all);

    // One byte less: the oldest step goes, and with it what it alone held.
    Remake(all - 1, 1000);
    dialogs.AnswerYesNoCancel(1);
    form.MFNew.Click();
    edits();
    EXPECT_EQ(history->StepsBack(), 7u);
    EXPECT_EQ(history->BytesKept(), all - steps[0]);
    while (form.MUndo.Enabled) form.MUndo.Click();
    EXPECT_EQ(form.SG.Cells(3, 1), "1");

    // At least 100 steps of a usual project within the program's budget.
    Remake(kUndoBudget, kUndoSteps);
    dialogs.AnswerYesNoCancel(1);
    OpenDemo1();
    for (int i = 1; i <= 120; ++i) {
        Cost(3, 1, std::to_string(1000 + i));
        history->Commit();
    }
    EXPECT_EQ(history->StepsBack(), 120u);
    EXPECT_LE(history->BytesKept(), kUndoBudget);
}

// Whatever the steps do (new steps, a drag taken as one step, undo and a
// new step that drops what lay ahead, the oldest going for the budget, a new
// project), the bytes counted are what the steps hold, and within the budget.
TEST_F(UndoTest, BytesKeptAreWhatTheStepsHold) {
    OpenDemo1();
    const std::size_t budget = history->BytesKept() * 2;
    Remake(budget, kUndoSteps);
    life.OpenProject(Path("Demo1.biz"));
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"edit of page 2", [&] { Page(2); Cost(3, 1, "777"); }},
        {"edit of page 5", [&] { Page(5); Cost(3, 1, "55"); }},
        {"the box", [&] { form.unforeseenCheck.SetChecked(!form.unforeseenCheck.Checked()); }},
        {"a drag",
         [&] {
             diagram.PieMouseDown(ssLeft, 10, 10);
             for (int i = 1; i <= 3; ++i) {
                 diagram.PieMouseMove(ssLeft, 10 + 5 * i, 10 + 3 * i);
                 history->Commit();
             }
             diagram.PieMouseUp(ssLeft, 0, 0);
         }},
        {"two undone, a new step", [&] { history->Undo(); history->Undo(); Page(2); Cost(3, 2, "12"); }},
        {"the oldest go",
         [&] {
             Page(0);
             for (int i = 1; i <= 30; ++i) {
                 Cost(3, 1, std::to_string(100 + i));
                 history->Commit();
             }
         }},
        {"a new project", [&] { dialogs.AnswerYesNoCancel(1); form.MFNew.Click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        history->Commit();
        EXPECT_EQ(history->BytesKept(), HeldByWalking());
        EXPECT_LE(history->BytesKept(), budget);
    }
}

// A project whose image is more than half the budget keeps its undo after an
// edit: the step holds the one record it changed, not a second image. Undo
// gives back the file's bytes exactly, redo the edited project's.
TEST_F(UndoTest, ALargeProjectKeepsItsUndo) {
    ProjectImage large;
    large.Header = {2024, 247, 2, Currency::FromUnits(80000), Currency::FromUnits(15000000),
                    Currency::FromUnits(480000), 4, false};
    large.CurrencyName = "руб.";
    large.ProductName = "Хлеб";
    // Long subcategories make the image large with few rows, so that the
    // test stays quick.
    const std::string longText(200, 'x');
    for (int p = 0; p < kPageCount; ++p) {
        CellBlock table = EmptyCostTable();
        table.Rows.assign(15000, {"12,5", "2", "25", p >= 9 ? "Налоги" : "Сырье", longText});
        if (p >= 9) for (auto& row : table.Rows) row = {"", "", "0,0001", "Налоги", longText};
        large.Pages[static_cast<std::size_t>(p)].Bytes = BuildPageRecord(Currency::FromUnits(50000), false, table);
    }
    const std::vector<std::uint8_t> file = BuildProjectImage(large);
    ASSERT_GT(file.size() * 2, kUndoBudget);  // two whole images would not fit
    ASSERT_TRUE(WriteFileAtomically(Path("large.biz"), std::string(file.begin(), file.end())));
    life.OpenProject(Path("large.biz"));
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    ASSERT_EQ(Image(), file);

    Page(2);
    Cost(3, 1, "777");
    history->Commit();
    const std::vector<std::uint8_t> edited = Image();
    ASSERT_NE(edited, file);
    EXPECT_TRUE(form.MUndo.Enabled);
    EXPECT_EQ(history->StepsBack(), 1u);
    EXPECT_LE(history->BytesKept(), kUndoBudget);
    form.MUndo.Click();
    EXPECT_EQ(Image(), file);
    EXPECT_FALSE(form.Modified);
    form.MRedo.Click();
    EXPECT_EQ(Image(), edited);
}

// The image the history holds shares the page records the page store holds,
// not copies: the project just opened costs no second image, and after an
// undo or a redo the page store reads the history's records. The parts
// joined are the image a save writes.
TEST_F(UndoTest, StepsShareThePageRecordsTheyDoNotChange) {
    OpenDemo1();
    auto sharesStore = [&](const ImageParts& parts, int page) {
        return parts.Pages[static_cast<std::size_t>(page)]->data() == form.PageStore[static_cast<std::size_t>(page)].Data();
    };
    const ImageParts opened = history->CurrentParts();
    for (int p = 0; p < kPageCount; ++p) EXPECT_TRUE(sharesStore(opened, p)) << p;
    const std::vector<std::uint8_t> before = Image();
    EXPECT_EQ(history->CurrentImage(), before);
    EXPECT_EQ(opened.Size(), before.size());

    Page(2);
    Cost(3, 1, "777");
    history->Commit();
    const ImageParts edited = history->CurrentParts();
    for (int p = 0; p < kPageCount; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(edited.Pages[static_cast<std::size_t>(p)] == opened.Pages[static_cast<std::size_t>(p)], p != 2);
        EXPECT_TRUE(sharesStore(edited, p));
    }
    const std::vector<std::uint8_t> after = Image();
    EXPECT_EQ(history->CurrentImage(), after);

    // A change of the box alone rewrites the record's head: the record the
    // step keeps stays as it was.
    form.unforeseenCheck.SetChecked(!form.unforeseenCheck.Checked());
    history->Commit();
    EXPECT_NE(history->CurrentParts().Pages[2], edited.Pages[2]);
    EXPECT_EQ(history->CurrentImage(), Image());

    form.MUndo.Click();
    EXPECT_EQ(Image(), after);
    form.MUndo.Click();
    EXPECT_EQ(Image(), before);
    for (int p = 0; p < kPageCount; ++p) EXPECT_TRUE(sharesStore(history->CurrentParts(), p)) << p;
    form.MRedo.Click();
    EXPECT_EQ(Image(), after);
    for (int p = 0; p < kPageCount; ++p) EXPECT_TRUE(sharesStore(history->CurrentParts(), p)) << p;
}

// A long run of mixed changes, undos and redos (a new change dropping what
// lay ahead) gives back, at every state, exactly the bytes a save wrote then.
TEST_F(UndoTest, MixedChangesUndosAndRedosGiveBackEveryStateExactly) {
    OpenDemo1();
    std::vector<std::vector<std::uint8_t>> states{Image()};
    std::size_t at = 0;
    const std::vector<std::function<void(int)>> changes = {
        [&](int i) { Page(2); Cost(3, 1 + i % 3, std::to_string(100 + i)); },
        [&](int i) { Page(i % 2 ? 1 : 4); Cost(1, 1, std::to_string(i) + ",5"); },
        [&](int) { Page(3); form.MAddRow.Click(); },
        [&](int i) { Page(2); Cost(5, 1, i % 3 == 0 ? "Сырьё" : i % 3 == 1 ? "Тара" : "звезда ★"); },
        [&](int i) { form.priceField.SetText(std::to_string(50 + i)); },
        [&](int) { form.unforeseenCheck.SetChecked(!form.unforeseenCheck.Checked()); },
        [&](int i) { form.notes.SetLines({"заметка " + std::to_string(i)}); },
        [&](int) { Page(3); Select(1); dialogs.AnswerOkCancel(true); form.MDelRow.Click(); },
    };
    unsigned seed = 7;
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE(i);
        seed = seed * 1103515245u + 12345u;
        const unsigned roll = (seed >> 16) % 10;
        if (roll < 3 && at > 0) {
            form.MUndo.Click();
            --at;
        } else if (roll < 5 && at + 1 < states.size()) {
            form.MRedo.Click();
            ++at;
        } else {
            changes[(seed >> 8) % changes.size()](i);
            history->Commit();
            const std::vector<std::uint8_t> now = Image();
            if (now != states[at]) {
                states.resize(at + 1);
                states.push_back(now);
                ++at;
            }
        }
        ASSERT_EQ(history->StepsBack(), at);
        ASSERT_EQ(history->StepsAhead(), states.size() - 1 - at);
        ASSERT_EQ(Image(), states[at]);
        ASSERT_EQ(history->CurrentImage(), states[at]);
    }
    while (history->StepsBack() > 0) form.MUndo.Click();
    EXPECT_EQ(Image(), states[0]);
    EXPECT_FALSE(form.Modified);
}

// A drag of the pie is one step however many moves it takes; the next drag
// is another.
TEST_F(UndoTest, OneDragOneStep) {
    OpenDemo1();
    auto drag = [&](int moves) {
        diagram.PieMouseDown(ssLeft, 10, 10);
        for (int i = 1; i <= moves; ++i) {
            diagram.PieMouseMove(ssLeft, 10 + 5 * i, 10 + 3 * i);
            history->Commit();
        }
        diagram.PieMouseUp(ssLeft, 0, 0);
    };
    drag(4);
    drag(3);
    EXPECT_EQ(history->StepsBack(), 2u);
    EXPECT_EQ(history->UndoName(), "поворот диаграммы");
}

// The analysis window's take-over of a target batch or price is a step too.
TEST(UndoAnalysisTest, TakingOverATargetIsUndone) {
    SetDecimalSeparator(",");
    test::FakeDialogs dialogs;
    ProgramModels program{dialogs};
    TUndoHistory history{program.form};
    program.form.FormActivate({test::SourcePath("data/Demos/Demo1.biz")});
    program.form.analysisToggle.Click();
    program.analysis.ETarget.SetText("1000000");
    const struct {
        TButton& button;
        TMathEdit& field;
        const char* name;
    } cases[] = {{program.analysis.BTakeBatch, program.form.batchField, "партия для целевой прибыли"},
                 {program.analysis.BTakePrice, program.form.priceField, "цена для целевой прибыли"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.field.Text();
        dialogs.AnswerOkCancel(true);
        c.button.Click();
        history.Commit();
        ASSERT_NE(c.field.Text(), before);
        EXPECT_EQ(history.UndoName(), c.name);
        program.form.MUndo.Click();
        EXPECT_EQ(c.field.Text(), before);
        EXPECT_FALSE(program.form.Modified);
    }
}

// A text with characters the file lacks is held in its step as typed, not
// as the image holds it with "?": undo and redo give it back, and a change
// of only such characters is a step of its own.
TEST_F(UndoTest, TextsTheFileCannotHoldComeBackAsTyped) {
    OpenDemo1();
    Calendar(4, "₽");
    history->Commit();
    form.productNameField.SetText("Хлеб ½");
    form.notes.SetLines({"аренда 20 м²"});
    Edit(product.SG2, 0, 1, "Отруби, м³");
    Page(2);
    form.SG.UserSelectCell(5, 1);
    form.SG.Paste("Аренда м²");
    history->Commit();
    const auto texts = [&] {
        return std::vector<std::string>{form.calendarTable.Cells(1, 4), form.productNameField.Text(), form.notes.Lines().at(0),
                                        product.SG2.Cells(0, 1), form.SG.Cells(5, 1)};
    };
    const std::vector<std::string> typed = {"₽", "Хлеб ½", "аренда 20 м²", "Отруби, м³", "Аренда м²"};
    ASSERT_EQ(texts(), typed);
    Calendar(1, "200");  // an unrelated change, undone
    history->Commit();
    form.MUndo.Click();
    EXPECT_EQ(texts(), typed);
    form.MRedo.Click();
    EXPECT_EQ(texts(), typed);
    EXPECT_EQ(form.calendarTable.Cells(1, 1), "200");

    Calendar(4, "¥");  // the image stays the same: "?"
    history->Commit();
    EXPECT_EQ(history->UndoName(), "изменение календаря");
    form.MUndo.Click();
    EXPECT_EQ(form.calendarTable.Cells(1, 4), "₽");
    form.MRedo.Click();
    EXPECT_EQ(form.calendarTable.Cells(1, 4), "¥");

    // Saved with "?": the state saved is what the file holds.
    dialogs.AnswerSaveFile(Path("Saved.biz")).AnswerOkCancel(true);
    form.MFSaveAs.Click();
    EXPECT_EQ(form.calendarTable.Cells(1, 4), "?");
    form.MUndo.Click();
    EXPECT_EQ(form.calendarTable.Cells(1, 4), "₽");
    form.MRedo.Click();
    EXPECT_EQ(form.calendarTable.Cells(1, 4), "?");
    EXPECT_FALSE(form.Modified);
}

}  // namespace
}  // namespace kalmeto
