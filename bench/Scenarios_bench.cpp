// The risk simulation: 10 000 runs of the plan of 30 years by months, on one
// thread and on several (the argument), with every factor varying; without
// and with five loans (each run's smallest DSCR too).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "PlanProject.h"
#include "economics/Scenarios.h"
#include "windows/ScenariosWindow.h"

namespace {

using namespace kalmeto;

using kalmeto::bench::ThirtyYearsByMonths;

RiskSettings EveryFactorVaries() {
    RiskSettings s;
    s.Runs = 10000;
    s.Ranges[0] = {ReadMoney("-15"), ReadMoney("0"), ReadMoney("10")};
    s.Ranges[1] = {ReadMoney("-30"), ReadMoney("-5"), ReadMoney("10")};
    s.Ranges[2] = {ReadMoney("-5"), ReadMoney("0"), ReadMoney("15")};
    s.Ranges[3] = {ReadMoney("-5"), ReadMoney("0"), ReadMoney("40")};
    s.Ranges[4] = {ReadMoney("0"), ReadMoney("10"), ReadMoney("60")};
    return s;
}

void Risk(benchmark::State& state, const FinancingSettings* loans) {
    const EconomicInputs in = kalmeto::bench::PlanProject();
    const PlanSettings plan = ThirtyYearsByMonths();
    RiskSettings s = EveryFactorVaries();
    RiskControl control;
    control.Threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        s.Seed = static_cast<std::uint64_t>(state.iterations());
        benchmark::DoNotOptimize(Simulate(in, &plan, s, control, loans));
    }
}

void RiskTenThousandRuns(benchmark::State& state) { Risk(state, nullptr); }
BENCHMARK(RiskTenThousandRuns)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void RiskTenThousandRunsWithLoans(benchmark::State& state) {
    const FinancingSettings loans = kalmeto::bench::FiveLoans();
    Risk(state, &loans);
}
BENCHMARK(RiskTenThousandRunsWithLoans)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The critical values of the five factors for the profit and for ЧДД, as the
// scenarios window finds them after every change.
void CriticalValuesThirtyYearsByMonths(benchmark::State& state) {
    const EconomicInputs in = kalmeto::bench::PlanProject();
    const PlanSettings plan = ThirtyYearsByMonths();
    for (auto _ : state) benchmark::DoNotOptimize(FindCriticalValues(in, &plan));
}
BENCHMARK(CriticalValuesThirtyYearsByMonths)->Unit(benchmark::kMillisecond);

// What the scenarios window does after each recalculation while it is shown:
// ten scenarios and the base with the plan of 30 years by months and five
// loans, and the critical values (the simulation runs on its own thread).
void ScenariosWindowRefresh(benchmark::State& state) {
    const EconomicInputs in = kalmeto::bench::PlanProject();
    const PlanSettings plan = ThirtyYearsByMonths();
    const FinancingSettings loans = kalmeto::bench::FiveLoans();
    std::vector<Scenario> list;
    for (int i = 1; i <= kMaxScenarios; ++i) {
        Scenario s;
        s.Name = "Сценарий " + std::to_string(i);
        for (std::size_t f = 0; f < s.Changes.size(); ++f)
            s.Changes[f] = Currency::FromUnits(static_cast<std::int64_t>((i * 7 + static_cast<int>(f) * 3) % 21 - 10) * 10000);
        list.push_back(s);
    }
    TScenariosWindow window;
    window.Project.Inputs = [&in] { return in; };
    window.Project.Plan = [&plan] { return std::optional<PlanSettings>(plan); };
    window.Project.Financing = [&loans] { return loans; };
    window.Project.Scenarios = [&list] { return list; };
    for (auto _ : state) window.Refresh();
}
BENCHMARK(ScenariosWindowRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
