// The recalculation asks the economics engine and writes its picture. These
// tests run the recalculation that computed and wrote in one go beside it
// (with the mends made since), on the demos and on generated projects,
// errors included, and compare every cell, field and figure the windows show.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RecalculateAsBefore.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "ports/ConsoleDialogs.h"
#include "project/ProgramModels.h"

namespace kalmeto {
namespace {

struct Warnings {
    std::ostringstream warnings;
    ConsoleDialogs dialogs{warnings};
};

struct Program : Warnings, ProgramModels {
    Program() : ProgramModels(dialogs) { form.FormActivate({}); }
};

std::string Bits(Extended x) {
    char text[64];
    std::snprintf(text, sizeof text, "%La", x);
    return text;
}

using Seen = std::map<std::string, std::string>;

void AddGrid(Seen& out, const std::string& name, const TMathSG& grid) {
    for (int r = 0; r < grid.RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < grid.ColCount(); ++c) row += grid.Cells(c, r) + "|";
        out[name + ".row" + std::to_string(r)] = row;
    }
}

Seen Observe(Program& program) {
    TMainWindow& form = program.form;
    Seen out;
    const TCalcState& calc = form.Calc;
    std::string state = Bits(calc.UnitsPerDay) + " " + Bits(calc.RevenuePerUnit) + " " + Bits(calc.ProfitPerUnit) +
                        " " + Bits(calc.TotalCostPerUnit) + " " + std::to_string(calc.Batch.Units());
    for (Extended x : calc.DaysPerPeriod) state += " " + Bits(x);
    for (Extended x : calc.UnitsPerPeriod) state += " " + Bits(x);
    for (Extended x : calc.PerUnitFactor) state += " " + Bits(x);
    for (Extended x : calc.PageTotal) state += " " + Bits(x);
    out["calc"] = state;
    AddGrid(out, "SGPribyl", form.profitTable);
    AddGrid(out, "SGOkup", form.paybackTable);
    AddGrid(out, "SGStrRes", form.pageTotalsTable);
    AddGrid(out, "costs", program.costs.SG);
    AddGrid(out, "product", program.product.SG);
    out["EBezubyl"] = form.breakEvenField.Text() + (form.takeBreakEvenButton.Enabled() ? " button" : "");
    out["EGPrib"] = form.annualProfitField.Text();
    out["ERaz"] = form.investmentField.Text();
    out["error"] = form.ErrorIndicatorOn() ? "on" : "off";
    out["modified"] = form.Modified ? "yes" : "no";
    return out;
}

// Both ways: `now` through the program's recalculation, `old` through the
// recalculation as it was.
struct Pair {
    Program old, now;

    template <typename F>
    void Both(F&& change) {
        change(old.form);
        change(now.form);
    }
    void Recalculate(TReread what) {
        RecalculateAsBefore(old.form, Has(what, TReread::Calendar), Has(what, TReread::Product),
                            Has(what, TReread::PageSum), Has(what, TReread::Unforeseen));
        now.form.Recalculate(what);
    }
    // The number of differing entries (the first few are reported).
    int Compare(const std::string& what) {
        const Seen a = Observe(old), b = Observe(now);
        int differing = 0;
        for (const auto& [key, value] : a) {
            const std::string& other = b.at(key);
            if (other != value && differing++ < 5)
                ADD_FAILURE() << what << ": " << key << "\n  before: " << value << "\n  now:    " << other;
        }
        return differing;
    }
};

// A project's inputs as the window holds them, put in without recalculating.
struct Inputs {
    std::string year = "2023", workingDays = "250", shifts = "1", hours = "8";
    std::string batch = "1000", price = "10";
    int period = 1;
    Extended aux = 0;
    std::array<Extended, kPageCount> sum{}, multiplier{};
    Inputs() { multiplier.fill(1); }
};

void PutInputs(TMainWindow& form, const Inputs& in) {
    form.Loading = true;
    form.calendarTable.SetCells(1, 0, in.year);
    form.CalendarEdited(0);
    form.calendarTable.SetCells(1, 1, in.workingDays);
    form.calendarTable.SetCells(1, 2, in.shifts);
    form.calendarTable.SetCells(1, 3, in.hours);
    form.batchField.SetText(in.batch);
    form.priceField.SetText(in.price);
    form.CB.SetItemIndex(in.period);
    if (form.productWindow) form.productWindow->AuxSum = in.aux;
    for (std::size_t p = 0; p < kPageCount; ++p) {
        form.Calc.PageSum[p] = in.sum[p];
        form.Calc.UnforeseenMultiplier[p] = in.multiplier[p];
        form.Calc.PageTotal[p] = in.multiplier[p] * in.sum[p];
    }
    form.Loading = false;
}

template <typename T>
const T& Pick(std::mt19937& random, const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

// Inputs from small sets that reach every rule: no working days, shifts or
// hours, no batch, no price, losses, negative figures, money at its edges.
Inputs Generated(std::mt19937& random) {
    Inputs in;
    in.year = Pick(random, std::vector<std::string>{"2023", "2024", "1900", "-1"});
    in.workingDays = Pick(random, std::vector<std::string>{"250", "0", "365", "1", "-20"});
    in.shifts = Pick(random, std::vector<std::string>{"1", "2", "0", "1,5", "-1"});
    in.hours = Pick(random, std::vector<std::string>{"8", "0", "7,5", "24"});
    in.batch = Pick(random, std::vector<std::string>{"1000", "0", "1", "12,3457", "-40", "500000000",
                                                    "900000000000000", "9999999999999999"});
    in.price = Pick(random, std::vector<std::string>{"10", "0", "0,0001", "250,5", "-3", "700000000000",
                                                    "9999999999999999"});
    in.period = std::uniform_int_distribution<int>(0, 6)(random);
    in.aux = Pick(random, std::vector<Extended>{0, 0, 2.5L, -1, 1e13L});
    const std::vector<Extended> costs = {0, 0, 0, 1, 12.5L, 3000, 250000, -700, 1e9L, 9e14L, 1e16L};
    const std::vector<Extended> percents = {0, 0, 5, 10, 55.5L, 100, 150, -10};
    for (std::size_t p = 0; p < kPageCount; ++p) {
        in.sum[p] = p >= 9 ? Pick(random, percents) : Pick(random, costs);
        in.multiplier[p] = Pick(random, std::vector<Extended>{1, 1, 1.1L, 0.75L, 3});
    }
    return in;
}

class EngineEquivalenceTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator(","); }
};

TEST_F(EngineEquivalenceTest, DemosShowTheSameEverywhere) {
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        Pair pair;
        const std::string demo = test::SourcePath("data/Demos/Demo" + std::to_string(n) + ".biz");
        pair.old.life.OpenProject(demo);
        pair.now.life.OpenProject(demo);
        pair.Recalculate(TReread::Everything);
        EXPECT_EQ(pair.Compare("open"), 0);
        // Each part alone, as the edits ask for them.
        for (unsigned flags = 1; flags < 16; flags <<= 1) {
            pair.Recalculate(static_cast<TReread>(flags));
            EXPECT_EQ(pair.Compare("flags " + std::to_string(flags)), 0);
        }
        EXPECT_EQ(pair.now.form.ErrorIndicatorOn(), false);
    }
}

TEST_F(EngineEquivalenceTest, GeneratedProjectsShowTheSameEverywhere) {
    std::mt19937 random(20261222);
    Pair pair;
    std::map<int, int> ends;  // by the step where the calculation ended
    // A break-even batch beyond money, with every row before it in range.
    Inputs beyondBreakEven;
    beyondBreakEven.batch = "900000000000000";
    beyondBreakEven.period = 0;
    beyondBreakEven.price = "0,0001";
    beyondBreakEven.sum[1] = 0.00005L;
    beyondBreakEven.sum[2] = 9e10L;
    const std::vector<Inputs> crafted = {beyondBreakEven};
    for (int i = 0; i < 3000; ++i) {
        const Inputs in = i < static_cast<int>(crafted.size()) ? crafted[static_cast<std::size_t>(i)] : Generated(random);
        pair.Both([&](TMainWindow& form) { PutInputs(form, in); });
        pair.Recalculate(TReread::Calendar | TReread::Product);
        ASSERT_EQ(pair.Compare("project " + std::to_string(i)), 0)
            << "year " << in.year << ", days " << in.workingDays << ", shifts " << in.shifts << ", hours "
            << in.hours << ", batch " << in.batch << " per " << in.period << ", price " << in.price;
        const EconomicPicture picture = Evaluate(pair.now.form.GatherEconomicInputs());
        ASSERT_EQ(picture.Failed(), pair.now.form.ErrorIndicatorOn());
        ++ends[static_cast<int>(picture.Error)];
        // A page edit: after a complete calculation it takes the rest as it
        // was, after a failed one it reads everything again.
        pair.Both([&](TMainWindow& form) {
            form.Loading = true;
            form.Calc.PageTotal[3] += 100;
            form.Loading = false;
        });
        pair.Recalculate(TReread::Nothing);
        ASSERT_EQ(pair.Compare("page edit " + std::to_string(i)), 0);
    }
    // The sets reach every way the calculation ends but a missing batch
    // period, which no window can choose.
    for (int step = 0; step <= static_cast<int>(EconomicStep::Payback); ++step) {
        const auto s = static_cast<EconomicStep>(step);
        if (s == EconomicStep::BatchPeriod) continue;
        EXPECT_GT(ends[step], 0) << "no project ended at step " << step;
    }
}

}  // namespace
}  // namespace kalmeto
