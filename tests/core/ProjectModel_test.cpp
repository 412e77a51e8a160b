// The project model's operations: each kind of edit with the row's
// completion, the row commands, the paste and the take-overs, what each
// change keeps for undo, and the figures computed from the model after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Numbers.h"
#include "model/Figures.h"
#include "model/Operations.h"

namespace kalmeto {
namespace {

using Texts = std::vector<std::string>;  // price, quantity, cost, category, subcategory

// Sets the three number texts directly, so nothing is completed: a line can start with a cost
// alone or with figures that don't agree. The texts must hold all five entries, because each is
// indexed without a check.
CostLine LineOf(const Texts& t) {
    CostLine l;
    l.Price.Set(t[0]);
    l.Quantity.Set(t[1]);
    l.Cost.Set(t[2]);
    l.Category = t[3];
    l.Subcategory = t[4];
    return l;
}

// Reads a line back in the order LineOf takes it. The comparisons are therefore made on the kept
// texts, where an empty field and "0" are different results.
Texts TextsOf(const CostLine& l) {
    return {l.Price.Text(), l.Quantity.Text(), l.Cost.Text(), l.Category, l.Subcategory};
}

class ProjectModelTest : public ::testing::Test {
protected:
    // The separator is state outside the model, and the texts here are written with a comma.
    // Without this, "3,5" or "0,25" would depend on whichever separator was set before the test
    // ran.
    void SetUp() override { SetDecimalSeparator(","); }
    void TearDown() override { SetDecimalSeparator(","); }
};

// Each case makes one edit on a page of a single line, then undoes and redoes it. The line must
// come back text for text, including a starting state that completion itself would not have
// produced.
TEST_F(ProjectModelTest, AnEditCompletesItsLine) {
    struct Case {
        const char* what;
        Texts before;
        int column;
        std::string typed;
        Texts after;
    };
    // Too large for money to hold, yet still kept as text. Typed as a quantity, it must leave the
    // old price of 10 and cost of 50 beside it untouched.
    const std::string beyond = "1000000000000000000000";
    // The field typed decides which one is worked out. With 10, 5, 50 on the line, typing a cost
    // of 35 gives a quantity of 35 / 10 = 3,5, while typing a quantity of 2 gives a cost of 20. A
    // rounded quantity doesn't change the cost back: 10 / 3 is kept as 3,3333 and the cost stays
    // 10, not 9,9999.
    const std::vector<Case> cases = {
        {"a price alone: one unit of it", {"", "", "", "", ""}, kCostPrice, "10", {"10", "1", "10", "", ""}},
        {"a quantity alone: at a price of 1", {"", "", "", "", ""}, kCostQuantity, "3", {"1", "3", "3", "", ""}},
        {"a price beside a cost: the quantity", {"", "", "50", "", ""}, kCostPrice, "10", {"10", "5", "50", "", ""}},
        {"a quantity beside a price: the cost", {"10", "5", "50", "", ""}, kCostQuantity, "2", {"10", "2", "20", "", ""}},
        {"a cost beside a price: the quantity", {"10", "5", "50", "", ""}, kCostAmount, "35", {"10", "3,5", "35", "", ""}},
        {"a quantity rounded as money", {"", "", "10", "", ""}, kCostPrice, "3", {"3", "3,3333", "10", "", ""}},
        {"a cost without a price stays alone", {"", "", "", "", ""}, kCostAmount, "35", {"", "", "35", "", ""}},
        {"a price emptied empties the quantity", {"10", "5", "50", "", ""}, kCostPrice, "", {"", "", "50", "", ""}},
        {"a price of 0: one unit costing 0", {"", "", "7", "", ""}, kCostPrice, "0", {"0", "1", "0", "", ""}},
        // The emptied cost reads as 0 for the quantity, then becomes 0 beside the category.
        {"a cost emptied beside a category is 0", {"10", "5", "50", "Аренда", ""}, kCostAmount, "", {"10", "0", "0", "Аренда", ""}},
        {"a category brings a cost of 0", {"", "", "", "", ""}, kCostCategory, "Аренда", {"", "", "0", "Аренда", ""}},
        {"the untitled category is no text", {"", "", "5", "Аренда", ""}, kCostCategory, UntitledCategoryName(), {"", "", "5", "", ""}},
        {"a subcategory is only its text", {"", "", "", "", ""}, kCostSubcategory, "Свет", {"", "", "", "", "Свет"}},
        {"beyond money: the line stays as typed", {"10", "5", "50", "", ""}, kCostQuantity, beyond, {"10", beyond, "50", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectModel model;
        // Replaces whatever lines the page had, so row 0 is the line under test and the only one.
        model.Pages[3].Lines = {LineOf(c.before)};
        const ModelChange change = EditCostCell(model, 3, 0, c.column, c.typed);
        EXPECT_EQ(TextsOf(model.Pages[3].Lines[0]), c.after);
        ASSERT_EQ(change.Page, 3);
        EXPECT_EQ(change.Before.size(), 1u);
        // Stops the test here if the count is wrong, since the next check reads the first element
        // of After.
        ASSERT_EQ(change.After.size(), 1u);
        EXPECT_EQ(TextsOf(change.After[0]), c.after);
        UndoChange(model, change);
        EXPECT_EQ(TextsOf(model.Pages[3].Lines[0]), c.before);
        RedoChange(model, change);
        EXPECT_EQ(TextsOf(model.Pages[3].Lines[0]), c.after);
    }
}

// Gives a whole page as texts, so that one comparison covers the number of lines, their order and
// their contents. The page index isn't checked and must be valid.
std::vector<Texts> Lines(const ProjectModel& model, int page) {
    std::vector<Texts> out;
    for (const CostLine& l : model.Pages[static_cast<std::size_t>(page)].Lines) out.push_back(TextsOf(l));
    return out;
}

// Each command runs on the same three lines of page 2, then is undone and redone. Comparing the
// whole page each time also shows that the lines beside the touched ones stayed as they were.
TEST_F(ProjectModelTest, RowCommandsAndPasteChangeOnlyTheirLinesAndUndo) {
    const std::vector<Texts> start = {{"10", "5", "50", "Аренда", ""}, {"", "", "20", "", ""}, {"2", "2", "4", "", "x"}};
    const Texts empty = {"", "", "", "", ""};
    struct Case {
        const char* what;
        std::function<ModelChange(ProjectModel&)> op;
        std::vector<Texts> after;
    };
    // Row commands take the page, then the row; a move adds its direction, so row 2 with -1
    // changes places with row 1. Emptying cells takes the first and last row, then two columns,
    // and both ends of each range are included.
    const std::vector<Case> cases = {
        {"add", [](ProjectModel& m) { return AddCostLine(m, 2); }, {start[0], start[1], start[2], empty}},
        {"delete", [](ProjectModel& m) { return DeleteCostLine(m, 2, 1); }, {start[0], start[2]}},
        {"move up", [](ProjectModel& m) { return MoveCostLine(m, 2, 2, -1); }, {start[0], start[2], start[1]}},
        {"move down", [](ProjectModel& m) { return MoveCostLine(m, 2, 0, 1); }, {start[1], start[0], start[2]}},
        {"clear", [](ProjectModel& m) { return ClearCostPage(m, 2); }, {empty}},
        // Right to left: the category goes first, so the emptied cost stays empty.
        {"empty cells", [](ProjectModel& m) { return EmptyCostCells(m, 2, 0, 1, kCostAmount, kCostCategory); },
         {{"10", "0", "", "", ""}, {"", "", "", "", ""}, start[2]}},
        {"paste past the end, a column dropped",
         [](ProjectModel& m) {
             // Starts at the category of the last line, so only two columns are left and the third
             // cell is dropped. The second row needs a new line. The function passed in cuts at
             // the first space and adds "!", which shows where it is used: "налоги  " becomes
             // "налоги!", the subcategory "НДС" is left as it is, and the empty category stays
             // empty instead of becoming "!".
             return PasteCostCells(m, 2, 2, kCostCategory, {{"налоги  ", "НДС", "лишнее"}, {"", "", ""}},
                                   [](std::string_view t) { return std::string(t.substr(0, t.find(' '))) + "!"; })
                 .Change;
         },
         {start[0], start[1], {"2", "2", "4", "налоги!", "НДС"}, empty}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectModel model;
        for (const Texts& t : start) model.Pages[2].Lines.push_back(LineOf(t));
        // A new page already holds one line. It is removed after the three are added, otherwise
        // every row number in the cases would be off by one.
        model.Pages[2].Lines.erase(model.Pages[2].Lines.begin());
        // The checks ask only whether this pointer is null, so the bytes themselves don't matter.
        // An edit drops it and undo brings it back, which means the change has to carry it along
        // with the lines.
        model.Pages[2].Stored = std::make_shared<const std::vector<std::uint8_t>>(9, 0);
        const ModelChange change = c.op(model);
        EXPECT_EQ(Lines(model, 2), c.after);
        EXPECT_EQ(model.Pages[2].Stored, nullptr) << "a changed page is no longer as read";
        // Only the lines the command touched are kept.
        EXPECT_LE(change.Before.size(), start.size());
        UndoChange(model, change);
        EXPECT_EQ(Lines(model, 2), start);
        EXPECT_NE(model.Pages[2].Stored, nullptr) << "undone, the page is as read again";
        RedoChange(model, change);
        EXPECT_EQ(Lines(model, 2), c.after);
    }
}

// A command that can't be carried out returns an empty change. Emptying the last line is not such
// a case: it changes the page and keeps one line for undo.
TEST_F(ProjectModelTest, EdgesOfTheRowCommands) {
    ProjectModel model;
    model.Pages[0].Lines = {LineOf({"1", "1", "1", "", ""})};
    // The last line is emptied, not removed; no move past the ends.
    EXPECT_EQ(DeleteCostLine(model, 0, 0).Before.size(), 1u);
    EXPECT_EQ(model.Pages[0].Lines.size(), 1u);
    EXPECT_TRUE(model.Pages[0].Lines[0].Empty());
    // With a single line on the page, row 0 is both the first and the last, so both directions are
    // refused.
    EXPECT_TRUE(MoveCostLine(model, 0, 0, -1).Empty());
    EXPECT_TRUE(MoveCostLine(model, 0, 0, 1).Empty());
    // A page or a row out of range is refused in the same way, without touching the model.
    EXPECT_TRUE(EditCostCell(model, 11, 0, kCostPrice, "1").Empty());
    EXPECT_TRUE(EditCostCell(model, 0, 5, kCostPrice, "1").Empty());
    // A page at the row limit takes no more lines, and a paste stops there.
    model.Pages[1].Lines.resize(kMaxTableRows);
    EXPECT_TRUE(AddCostLine(model, 1).Empty());
    // Starts on the last allowed row with two rows of cells: the first fits, the second would pass
    // the limit and is only reported through BeyondLimit. No category function is needed, as only
    // prices are pasted. The pasted price of 1 is completed like a typed one, to one unit costing
    // 1.
    const PasteResult paste = PasteCostCells(model, 1, kMaxTableRows - 1, kCostPrice, {{"1"}, {"2"}}, nullptr);
    EXPECT_TRUE(paste.BeyondLimit);
    EXPECT_EQ(model.Pages[1].Lines.size(), static_cast<std::size_t>(kMaxTableRows));
    EXPECT_EQ(TextsOf(model.Pages[1].Lines.back()), (Texts{"1", "1", "1", "", ""}));
    // What the paste keeps for undo is the one line it changed, not the page.
    EXPECT_EQ(paste.Change.Before.size(), 1u);
    EXPECT_LT(paste.Change.KeptBytes(), 1000u);
}

TEST_F(ProjectModelTest, PageFiguresAfterEdits) {
    struct Case {
        const char* what;
        std::vector<Texts> lines;
        bool enabled;
        std::string percent;
        struct {
            Extended Sum;
            bool CostUnreadable;
            Extended Multiplier;
            bool PercentUnreadable;
            Extended Total;
        } want;
    };
    // The figures are compared exactly, without a tolerance. The first total is therefore written
    // as 1.1L * 70 and not as 77, because 1.1 has no exact binary form and the product may differ
    // from 77 in its last digits.
    const std::vector<Case> cases = {
        {"sum, 10 % unforeseen", {{"", "", "50", "", ""}, {"", "", "20", "", ""}, {"", "", "", "", ""}}, true, "10",
         {70, false, 1.1L, false, 1.1L * 70}},
        {"switched off: the percentage counts nothing", {{"", "", "0,25", "", ""}}, false, "10", {0.25L, false, 1, false, 0.25L}},
        {"a cost beyond money is left out", {{"", "", "1000000000000000000000", "", ""}, {"", "", "3", "", ""}}, true, "0",
         {3, true, 1, false, 3}},
        {"a percentage beyond money counts 0", {{"", "", "3", "", ""}}, true, "1000000000000000000000", {3, false, 1, true, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CostPage page;
        // Removes the line a new page starts with, so the page holds just the lines of the case.
        page.Lines.clear();
        for (const Texts& t : c.lines) page.Lines.push_back(LineOf(t));
        page.UnforeseenEnabled = c.enabled;
        page.UnforeseenPercent.Set(c.percent);
        const PageFigures f = FiguresOfPage(page);
        EXPECT_EQ(f.Sum, c.want.Sum);
        EXPECT_EQ(f.CostUnreadable, c.want.CostUnreadable);
        EXPECT_EQ(f.Multiplier, c.want.Multiplier);
        EXPECT_EQ(f.PercentUnreadable, c.want.PercentUnreadable);
        EXPECT_EQ(f.Total, c.want.Total);
        EXPECT_EQ(f.FitMoney(), !c.want.CostUnreadable && !c.want.PercentUnreadable);
    }
}

// 2023, 250 working days of one shift of 8 hours; 1000 a month at 10; a
// cost of 2 a unit, 3000 a month and 10 % of the profit.
ProjectModel WorkedExample() {
    ProjectModel m;
    m.Dates.Year = 2023;
    m.Dates.WorkingDays = 250;
    m.Dates.ShiftsPerDay = 1;
    // Currency counts in ten-thousandths, so 80000 units are 8 hours.
    m.Dates.HoursPerShift = Currency::FromUnits(80000);
    m.Item.BatchPeriod = 1;
    m.Item.Batch.Set("1000");
    m.Item.Price.Set("10");
    // The page decides how a cost counts: page 1 per unit, page 3 per month, page 10 as a
    // percentage of the profit. Row 0 exists on each page of a new model, so no line has to be
    // added first.
    EditCostCell(m, 1, 0, kCostAmount, "2");
    EditCostCell(m, 3, 0, kCostAmount, "3000");
    EditCostCell(m, 10, 0, kCostAmount, "10");
    return m;
}

TEST_F(ProjectModelTest, ProjectFiguresFollowEveryKindOfChange) {
    struct Case {
        const char* what;
        std::function<void(ProjectModel&)> change;
        // Texts as shown to the user; an empty one means the figure must be absent, not zero. With
        // the monthly cost deleted there is nothing to recover and so no break-even: 10 - 2 = 8,
        // less 10 % is 7,2, times 12 000 units is 86 400, and the cost per unit is 2 + 0,8 = 2,8.
        std::string annualProfit, breakEven, totalCostPerUnit;
    };
    // Per unit: 10 - 2 - 3000 / 1000 = 5 before the 10 % of the profit, 4.5
    // after it; a year holds 12 000 units; break-even 3000 / (10 - 2) = 375.
    const std::vector<Case> cases = {
        {"as made", [](ProjectModel&) {}, "54000", "375", "5,5"},
        // 3000 * 1,2 = 3600 a month: 10 - 2 - 3,6 = 4,4; 3,96 net; 3600 / 8 = 450.
        {"20 % unforeseen per month", [](ProjectModel& m) { SetUnforeseen(m, 3, true, "20"); }, "47520", "450", "6,04"},
        // The break-even batch taken over: 375 a month cover 3000 exactly (net 0).
        {"the break-even batch taken", [](ProjectModel& m) { SetBatch(m, "375"); }, "", "375", "10"},
        // At 12: margin 10, 12 - 5 = 7 before 10 %, 6,3 net: 75 600.
        {"a price of 12", [](ProjectModel& m) { SetPrice(m, "12"); }, "75600", "300", "5,7"},
        // A by-product worth 1 a unit adds to the revenue per unit: 11 - 5 = 6, 5,4 net.
        {"a by-product of 1 a unit",
         [](ProjectModel& m) { m.Item.ByProducts = {ByProductLine{"Отходы", MoneyText("1"), "1", "1"}}; }, "64800",
         "333,3333", "5,6"},
        {"the monthly cost's line deleted", [](ProjectModel& m) { DeleteCostLine(m, 3, 0); }, "86400", "", "2,8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one change never adds to another.
        ProjectModel model = WorkedExample();
        c.change(model);
        const ProjectFigures f = EvaluateProject(model);
        const EconomicPicture& e = f.Picture;
        EXPECT_FALSE(e.Failed());
        EXPECT_EQ(e.HasAnnualProfit ? FormatMoney(e.AnnualProfitShown) : std::string(), c.annualProfit);
        EXPECT_EQ(e.HasBreakEven ? FormatMoney(e.BreakEvenShown) : std::string(), c.breakEven);
        // The cost per unit is rounded to money before it is formatted, while the other two
        // figures are already in their shown form.
        EXPECT_EQ(FormatMoney(RoundMoney(e.TotalCostPerUnit)), c.totalCostPerUnit);
    }
}

TEST_F(ProjectModelTest, CategoriesAndTheirShares) {
    ProjectModel model = WorkedExample();
    // Per unit: page 1 "Сырьё" 2; page 3 "Аренда" 3000 a month = 3; page 0 "Аренда" 500 as money.
    EditCostCell(model, 1, 0, kCostCategory, "Сырьё");
    EditCostCell(model, 3, 0, kCostCategory, "Аренда");
    EditCostCell(model, 0, 0, kCostAmount, "500");
    EditCostCell(model, 0, 0, kCostCategory, "Аренда");
    const ProjectFigures f = EvaluateProject(model);
    // The last argument chooses the order: 0 puts the largest cost first, 1 sorts by name.
    const auto byCost = CategoryBreakdown(model, f.Pages, f.Picture, 0);
    // The total cost per unit is 5,5 (with the 0,5 of the profit page, untitled).
    ASSERT_EQ(byCost.size(), 3u);
    EXPECT_EQ(byCost[0].Name, "Аренда");
    EXPECT_EQ(FormatMoney(RoundMoney(byCost[0].PeriodicSum)), "3");
    // "Аренда" stands on pages 3 and 0 but makes one row. The 500 is kept as a separate sum and
    // stays out of the share, which is 3 / 5,5 = 54,5455 %.
    EXPECT_EQ(byCost[0].InvestmentSum, 500);
    EXPECT_EQ(FormatMoney(byCost[0].Share), "54,5455");
    EXPECT_EQ(byCost[1].Name, "Сырьё");
    EXPECT_EQ(FormatMoney(byCost[1].Share), "36,3636");
    EXPECT_EQ(byCost[2].Name, UntitledCategoryName());
    EXPECT_EQ(FormatMoney(RoundMoney(byCost[2].PeriodicSum)), "0,5");
    const auto byName = CategoryBreakdown(model, f.Pages, f.Picture, 1);
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName[0].Name, UntitledCategoryName());  // its no-break space sorts as a space
    EXPECT_EQ(byName[1].Name, "Аренда");
    EXPECT_EQ(byName[2].Name, "Сырьё");
    // Each name is listed once, even though "Аренда" is used on two pages.
    EXPECT_EQ(KnownCategories(model), (std::vector<std::string>{UntitledCategoryName(), "Аренда", "Сырьё"}));
    // Unforeseen costs make a category of their own; by name its no-break
    // space sorts as the blank before the others' names.
    SetUnforeseen(model, 3, true, "10");
    // The figures must be evaluated again after the change. The earlier ones in f stay as they
    // were, and the per-period row below still relies on them.
    const ProjectFigures g = EvaluateProject(model);
    const auto withUnforeseen = CategoryBreakdown(model, g.Pages, g.Picture, 1);
    ASSERT_EQ(withUnforeseen.size(), 4u);
    EXPECT_EQ(withUnforeseen[2].Name, UnforeseenCategoryName());
    // 10 % of the 3 a unit from page 3, shown apart from the category of the line it is reckoned
    // on.
    EXPECT_EQ(FormatMoney(RoundMoney(withUnforeseen[2].PeriodicSum)), "0,3");
    EXPECT_EQ(withUnforeseen[3].Name, "Сырьё");
    // Per-period rows: 3 a unit is 30 % of the revenue, 36 000 a year.
    const PeriodRow row = PeriodRowOf(3, f.Picture);
    EXPECT_EQ(FormatMoney(row.Cells[0].Value), "30");
    EXPECT_EQ(FormatMoney(row.Cells[1].Value), "36000");
    EXPECT_EQ(FormatMoney(row.Cells[8].Value), "3");
}


// Following a change reads only its lines: the figures must be exactly those
// of a whole evaluation, after the change and after its undo.
TEST_F(ProjectModelTest, FollowingAChangeGivesTheWholeEvaluation) {
    const std::string beyond = "1000000000000000000000";
    // The operations run one after another on the same model, so their order matters. The cost
    // beyond money put on page 1 is taken away again by the later deletion, which makes the
    // unreadable mark both appear and disappear. A price of 0 comes last and is the first to be
    // undone.
    const std::vector<std::function<ModelChange(ProjectModel&)>> ops = {
        [](ProjectModel& m) { return EditCostCell(m, 3, 0, kCostAmount, "2999,5"); },
        [&](ProjectModel& m) { return EditCostCell(m, 1, 0, kCostAmount, beyond); },
        [](ProjectModel& m) { return AddCostLine(m, 3); },
        [](ProjectModel& m) { return DeleteCostLine(m, 1, 0); },
        [](ProjectModel& m) { return ClearCostPage(m, 3); },
        [](ProjectModel& m) {
            return PasteCostCells(m, 2, 0, kCostAmount, {{"100"}, {"200"}, {"0,0001"}}, nullptr).Change;
        },
        [](ProjectModel& m) { return SetUnforeseen(m, 3, true, "12,5"); },
        [](ProjectModel& m) { return SetBatch(m, "1200"); },
        [](ProjectModel& m) { return SetPrice(m, "0"); },
    };
    // Compares exactly, so a followed sum that drifted by even a rounding error would fail. The
    // page number is added to the message because the same checks repeat for every page.
    auto same = [](const ProjectFigures& a, const ProjectFigures& b) {
        for (std::size_t p = 0; p < a.Pages.size(); ++p) {
            EXPECT_EQ(a.Pages[p].Sum, b.Pages[p].Sum) << p;
            EXPECT_EQ(a.Pages[p].Total, b.Pages[p].Total) << p;
            EXPECT_EQ(a.Pages[p].CostUnreadable, b.Pages[p].CostUnreadable) << p;
            EXPECT_EQ(a.Inputs.PageBeyondMoney[p], b.Inputs.PageBeyondMoney[p]) << p;
        }
        EXPECT_EQ(a.Picture.Error, b.Picture.Error);
        EXPECT_EQ(a.Picture.NetProfitPerUnit, b.Picture.NetProfitPerUnit);
        EXPECT_EQ(a.Picture.AnnualProfit, b.Picture.AnnualProfit);
        EXPECT_EQ(a.Picture.BreakEvenBatch, b.Picture.BreakEvenBatch);
    };
    ProjectModel model = WorkedExample();
    // The only whole evaluation this copy gets; from here on it is carried forward by FollowChange
    // alone, so an error in one step would also show in the later ones.
    ProjectFigures followed = EvaluateProject(model);
    std::vector<ModelChange> done;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(i);
        done.push_back(ops[i](model));
        // The model must already hold the change when it is followed. The flag tells the
        // direction: false after doing it, true after undoing it.
        FollowChange(followed, model, done.back(), false);
        same(followed, EvaluateProject(model));
    }
    // Undone from the newest to the oldest, since the rows in a change refer to the model as that
    // change left it. The index is unsigned, so it is tested before it is decremented; a condition
    // of i >= 0 would never end the loop.
    for (std::size_t i = done.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        UndoChange(model, done[i]);
        FollowChange(followed, model, done[i], true);
        same(followed, EvaluateProject(model));
    }
}

}  // namespace
}  // namespace kalmeto
