// The plan window's tab "Финансирование" in the whole program: a loan added,
// edited and deleted, each change one undo step that marks the project; a
// value out of its rules refused with the rule; own funds and the threshold;
// the periods and indicators as the engine computes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeDialogs.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "project/PlanLink.h"
#include "project/ProgramModels.h"
#include "project/UndoHistory.h"
#include "windows/FinancingTexts.h"

namespace kalmeto {
namespace {

using test::FakeDialogs;

// Drives the financing tab through its grids and buttons inside a complete set of program windows
// opened on a demo project, then checks the stored settings, the tab's tables and the messages
// shown. An edit goes through the grid's cell editor, and the test itself calls Commit to close an
// undo step, so whatever changed between two commits is undone together. Expected figures are not
// written out: the engine is run again on the project as it stands and its results are compared as
// text with the cells.
class FinancingTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(",");
        history = std::make_unique<TUndoHistory>(form);
        form.FormActivate({test::SourcePath("data/Demos/Demo1.biz")});
        // Comes after the project is opened, so the opened demo is the state that undo leads back
        // to; the first test relies on this when it ends with an unmodified project.
        history->Reset();
        form.MPlanShow.Click();
    }
    static void Edit(TMathSG& grid, int col, int row, const std::string& text) {
        grid.UserSelectCell(col, row);
        grid.SetEditorMode(true);
        // A failed ASSERT leaves only this helper, not the test that called it, so the lines after
        // a failed Edit still run.
        ASSERT_TRUE(grid.EditorMode()) << "cell " << col << "," << row << " is not editable";
        grid.EditorTextChanged(text);
        grid.SetEditorMode(false);
    }
    // The financing as the engine makes it from the project as it stands.
    FinancingPicture Expected() const {
        // A project may hold no plan settings; the defaults then stand in for them.
        const PlanSettings s = form.ProjectPlan ? *form.ProjectPlan : PlanSettings();
        return Financing(Plan(ProjectInputs(form), s), s, form.ProjectFinancing,
                         InvestmentCategories(form.diagramWindow->Index(), form.diagramWindow->Calc()));
    }

    // Order matters: program is built on dialogs, form and tab refer into program, and history,
    // declared last, is destroyed first while the form it was given still exists.
    FakeDialogs dialogs;
    ProgramModels program{dialogs};
    TMainWindow& form = program.form;
    TPlanFinancing& tab = program.plan.Financing;
    std::unique_ptr<TUndoHistory> history;
};

TEST_F(FinancingTabTest, ALoanAddedEditedAndDeletedStepByStep) {
    EXPECT_EQ(program.plan.PC.Items().back(), "Финансирование");
    EXPECT_TRUE(tab.LReason.Visible());  // no loans yet
    EXPECT_EQ(tab.periodsTable.RowCount(), 2);

    tab.BAddLoan.Click();
    history->Commit();
    ASSERT_EQ(form.ProjectFinancing.Loans.size(), 1u);
    EXPECT_TRUE(form.ProjectPlan);  // the plan shown is stored with it
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(history->UndoName(), "финансирование плана");
    EXPECT_EQ(tab.loansTable.Cells(lcName, 1), "Кредит 1");
    EXPECT_EQ(tab.loansTable.Cells(lcKind, 1), "аннуитетный");
    EXPECT_FALSE(tab.LReason.Visible());
    // Six periods of the default plan, each as the engine has it.
    const FinancingPicture expected = Expected();
    // Stops the test here if there is no picture, because Periods[1] is read below.
    ASSERT_TRUE(expected.Available());
    // One heading row and six periods, so table row r shows Periods[r - 1]: row 2 is Periods[1],
    // the year 2024.
    EXPECT_EQ(tab.periodsTable.RowCount(), 7);
    EXPECT_EQ(tab.periodsTable.Cells(0, 2), "2024");
    EXPECT_EQ(tab.periodsTable.Cells(2, 2), PlanMoneyText(expected.Periods[1].Interest));
    EXPECT_EQ(tab.periodsTable.Cells(6, 2), DscrText(expected.Periods[1]));
    EXPECT_EQ(tab.indicatorsTable.Cells(1, 0), PlanFigureText(expected.EquityNpv));
    EXPECT_EQ(tab.Chart.size(), 6u);

    Edit(tab.loansTable, lcRate, 1, "20");
    Edit(tab.loansTable, lcKind, 1, "равными долями");
    history->Commit();
    EXPECT_EQ(form.ProjectFinancing.Loans[0].Rate, ReadMoney("20"));
    EXPECT_EQ(form.ProjectFinancing.Loans[0].Kind, LoanKind::EqualPrincipal);
    // Computed anew, since the picture taken above still has the loan's earlier rate and kind.
    EXPECT_EQ(tab.periodsTable.Cells(2, 2), PlanMoneyText(Expected().Periods[1].Interest));

    tab.loansTable.UserSelectCell(lcName, 1);
    tab.BDeleteLoan.Click();
    history->Commit();
    EXPECT_TRUE(form.ProjectFinancing.Loans.empty());
    form.MUndo.Click();
    ASSERT_EQ(form.ProjectFinancing.Loans.size(), 1u);
    EXPECT_EQ(tab.loansTable.Cells(lcRate, 1), "20");
    // The first undo above brought the deleted loan back. Of these two, one takes back rate and
    // kind together, as they shared a commit, and the other the added loan along with the plan
    // settings stored with it.
    form.MUndo.Click();
    form.MUndo.Click();
    EXPECT_TRUE(form.ProjectFinancing.Loans.empty());
    EXPECT_FALSE(form.ProjectPlan);
    EXPECT_FALSE(form.Modified);
    EXPECT_TRUE(tab.LReason.Visible());
}

TEST_F(FinancingTabTest, ValuesOutOfTheRulesAreRefused) {
    tab.BAddLoan.Click();
    history->Commit();
    const FinancingSettings before = form.ProjectFinancing;
    // An empty message marks a value that is accepted. The cases run in order on the same loan, so
    // a refused value must leave it unchanged for the next: the term stays 36 after "601" and
    // "12,5", which makes 35 the longest grace period and 36 the first one refused.
    const struct {
        int col;
        const char* text;
        const char* message;
    } cases[] = {
        {lcTerm, "601", "Кредит 1, срок, мес.: целое число месяцев от 1 до 600."},
        {lcTerm, "12,5", "Кредит 1, срок, мес.: нужно целое число."},
        {lcAmount, "0", "Кредит 1, сумма: сумма кредита должна быть больше 0."},
        {lcGrace, "36", "Кредит 1, льготный период, мес.: целое число месяцев от 0 до срока кредита без одного."},
        {lcKind, "пополам", "Кредит 1, вид погашения: «аннуитетный» или «равными долями»."},
        {lcPerYear, "4", ""},  // 36 months are 12 quarters: taken
        {lcStartYear, "6", "Кредит 1, год получения: год получения от 1 до 5 (горизонт плана)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t said = dialogs.Texts().size();
        Edit(tab.loansTable, c.col, 1, c.text);
        if (*c.message) {
            // Exactly one new message is required, and the ASSERT also keeps back() from being
            // called on an empty list.
            ASSERT_EQ(dialogs.Texts().size(), said + 1);
            EXPECT_EQ(dialogs.Texts().back(), c.message);
        } else {
            EXPECT_EQ(dialogs.Texts().size(), said);
        }
    }
    EXPECT_EQ(form.ProjectFinancing.Loans[0].PaymentsPerYear, 4);
    EXPECT_EQ(form.ProjectFinancing.Loans[0].TermMonths, before.Loans[0].TermMonths);
    EXPECT_EQ(tab.loansTable.Cells(lcStartYear, 1), "1");
}

TEST_F(FinancingTabTest, OwnFundsAndTheThreshold) {
    tab.BAddLoan.Click();
    history->Commit();
    EXPECT_EQ(tab.termsTable.Cells(1, 1), "");  // the default
    EXPECT_NE(tab.termsTable.Cells(2, 1).find("по умолчанию"), std::string::npos);
    Edit(tab.termsTable, 1, 1, "250000");
    // Typed with the decimal comma chosen in SetUp; 1.5 has an exact binary value, so the
    // threshold can be compared for equality below.
    Edit(tab.termsTable, 1, 2, "1,5");
    history->Commit();
    EXPECT_TRUE(form.ProjectFinancing.OwnFundsGiven);
    EXPECT_EQ(form.ProjectFinancing.OwnFunds, ReadMoney("250000"));
    EXPECT_EQ(form.ProjectFinancing.DscrThreshold, ReadMoney("1.5"));
    EXPECT_EQ(tab.Threshold, 1.5L);
    EXPECT_EQ(tab.periodsTable.Cells(9, 1), PlanMoneyText(Expected().Periods[0].CashBalance));
    Edit(tab.termsTable, 1, 1, "-1");
    EXPECT_EQ(dialogs.Texts().back(), "Собственные средства: значение должно быть не меньше 0.");
    // An empty cell is not read as zero or refused: it clears OwnFundsGiven, which the amount
    // entered above had set.
    Edit(tab.termsTable, 1, 1, "");  // back to the default
    history->Commit();
    EXPECT_FALSE(form.ProjectFinancing.OwnFundsGiven);
}

}  // namespace
}  // namespace kalmeto
