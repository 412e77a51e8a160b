// Financing of the plan: 30 years by months (361 periods) with five loans of
// every kind and every indicator, as the plan window evaluates it after each
// change.
#include <benchmark/benchmark.h>

#include "PlanProject.h"

#include "economics/Financing.h"

namespace {

using namespace kalmeto;

using bench::FiveLoans;
using bench::ThirtyYearsByMonths;

EconomicInputs Project() { return bench::PlanProject(); }

const std::vector<InvestmentCategory> kCategories = {{"Оборудование", 450000}, {"Здание", 120000}, {"Прочее", 30000}};

// The plan and its financing, as the window computes them after an edit
// and keeps them to show.
void PlanWithFiveLoans(benchmark::State& state) {
    const EconomicInputs in = Project();
    PlanSettings s = ThirtyYearsByMonths();
    const FinancingSettings f = FiveLoans();
    PlanPicture plan;
    FinancingPicture financing;
    int i = 0;
    for (auto _ : state) {
        s.DiscountRate = Currency::FromUnits(100000 + 10000 * (++i % 16));
        plan = Plan(in, s);
        financing = Financing(plan, s, f, kCategories);
        benchmark::DoNotOptimize(financing);
    }
}
BENCHMARK(PlanWithFiveLoans)->Unit(benchmark::kMicrosecond);

// The financing alone, on a plan made once.
void FinancingOfFiveLoans(benchmark::State& state) {
    const PlanSettings s = ThirtyYearsByMonths();
    const PlanPicture plan = Plan(Project(), s);
    FinancingSettings f = FiveLoans();
    FinancingPicture financing;
    int i = 0;
    for (auto _ : state) {
        f.Loans[0].Rate = Currency::FromUnits(100000 + 10000 * (++i % 16));
        financing = Financing(plan, s, f, kCategories);
        benchmark::DoNotOptimize(financing);
    }
}
BENCHMARK(FinancingOfFiveLoans)->Unit(benchmark::kMicrosecond);

}  // namespace
