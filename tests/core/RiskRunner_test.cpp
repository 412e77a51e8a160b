// The risk simulation on its worker thread: the result comes through the
// poll, a new start cancels the run going, and the progress shows only after
// 150 ms.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "HandProjects.h"
#include "windows/RiskRunner.h"

namespace kalmeto {
namespace {

using namespace std::chrono_literals;

RiskSettings PriceRange(int runs) {
    RiskSettings s;
    s.Runs = runs;
    s.Ranges[0] = {ReadMoney("-20"), ReadMoney("0"), ReadMoney("10")};
    return s;
}

bool WaitForResult(TRiskRunner& runner) {
    for (int i = 0; i < 2000; ++i) {
        if (runner.Poll()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(RiskRunner, ResultProgressAndCancel) {
    auto now = std::chrono::steady_clock::time_point{};
    TRiskRunner runner([&now] { return now; });
    const EconomicInputs project = test::NearBreakEven();
    EXPECT_FALSE(runner.Running());
    EXPECT_FALSE(runner.Poll());

    // A long run on one thread: no progress before 150 ms, then progress.
    runner.Start(project, std::nullopt, PriceRange(kMaxRuns), 1);
    EXPECT_TRUE(runner.Running());
    now += 150ms;
    EXPECT_FALSE(runner.ProgressShown());
    now += 1ms;
    EXPECT_TRUE(runner.ProgressShown());
    EXPECT_GE(runner.ProgressPercent(), 0);
    EXPECT_LE(runner.ProgressPercent(), 100);

    // A change starts it again: the first result never comes, the second is
    // the simulation of the project as it is then.
    const RiskSettings again = PriceRange(2000);
    runner.Start(project, std::nullopt, again, 2);
    EXPECT_FALSE(runner.ProgressShown()) << "the new run's time starts now";
    ASSERT_TRUE(WaitForResult(runner));
    EXPECT_FALSE(runner.Running());
    ASSERT_TRUE(runner.HasResult());
    const RiskResult direct = Simulate(project, nullptr, again);
    EXPECT_EQ(runner.Result().Runs, 2000);
    EXPECT_EQ(runner.Result().AnnualProfit.Mean, direct.AnnualProfit.Mean);
    EXPECT_EQ(runner.Result().Outcomes, direct.Outcomes);
    EXPECT_FALSE(runner.Poll()) << "a result comes once";

    // Cancelled, nothing comes; the last result stays.
    runner.Start(project, std::nullopt, PriceRange(kMaxRuns), 1);
    runner.Cancel();
    EXPECT_FALSE(runner.Running());
    EXPECT_FALSE(runner.Poll());
    EXPECT_EQ(runner.Result().Runs, 2000);
    // A runner ended while running stops its worker.
    {
        TRiskRunner ended;
        ended.Start(project, std::nullopt, PriceRange(kMaxRuns), 1);
    }
}

}  // namespace
}  // namespace kalmeto
