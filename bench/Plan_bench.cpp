// The cash-flow plan: 30 years by months (361 periods) with every indicator,
// as the plan window and a scenario run evaluate it.
#include <benchmark/benchmark.h>

#include "PlanProject.h"

#include "economics/Plan.h"

namespace {

using namespace kalmeto;

using bench::ThirtyYearsByMonths;

EconomicInputs Project() { return bench::PlanProject(); }

// One sign change of the flows: the rate of return is bracketed at once.
void PlanThirtyYearsByMonths(benchmark::State& state) {
    const EconomicInputs in = Project();
    PlanSettings s = ThirtyYearsByMonths();
    int i = 0;
    for (auto _ : state) {
        s.DiscountRate = Currency::FromUnits(100000 + 10000 * (++i % 16));
        benchmark::DoNotOptimize(Plan(in, s));
    }
}
BENCHMARK(PlanThirtyYearsByMonths)->Unit(benchmark::kMicrosecond);

// The investments spread over three years change the flows' sign more than
// once: every rate is then searched on the fine grid.
void PlanThirtyYearsByMonthsScheduled(benchmark::State& state) {
    const EconomicInputs in = Project();
    PlanSettings s = ThirtyYearsByMonths();
    s.Schedule[0] = ReadMoney("40");
    s.Schedule[1] = ReadMoney("30");
    s.Schedule[2] = ReadMoney("30");
    int i = 0;
    for (auto _ : state) {
        s.DiscountRate = Currency::FromUnits(100000 + 10000 * (++i % 16));
        benchmark::DoNotOptimize(Plan(in, s));
    }
}
BENCHMARK(PlanThirtyYearsByMonthsScheduled)->Unit(benchmark::kMicrosecond);

}  // namespace
