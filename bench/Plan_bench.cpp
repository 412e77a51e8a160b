// The cash-flow plan: 30 years by months (361 periods) with every indicator,
// as the plan window and a scenario run evaluate it.
#include <benchmark/benchmark.h>

#include "economics/Plan.h"

namespace {

using namespace kalmeto;

EconomicInputs Project() {
    EconomicInputs in;
    in.DaysPerPeriod = {365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250 / 2, 365.0L / 250 / 2 / 8};
    in.Batch = ReadMoney("1000");
    in.BatchPeriod = 1;
    in.Price = ReadMoney("250");
    in.AuxPerUnit = 12.5L;
    in.PageTotal = {600000, 40, 120000, 30000, 2000, 300, 500, 400, 50, 5, 20};
    return in;
}

PlanSettings ThirtyYearsByMonths() {
    PlanSettings s = WithHorizon(PlanSettings(), 30);
    s.Step = PlanStep::Month;
    s.Volume[0] = ReadMoney("40");
    s.Volume[1] = ReadMoney("80");
    for (auto& g : s.PriceGrowth) g = ReadMoney("4");
    for (auto& g : s.UnitCostGrowth) g = ReadMoney("5");
    for (auto& g : s.FixedCostGrowth) g = ReadMoney("3");
    for (int m = 0; m < 12; ++m) s.Seasonality[static_cast<std::size_t>(m)] = ReadMoney(m % 2 ? "120" : "80");
    s.ResidualPercent = ReadMoney("10");
    return s;
}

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
