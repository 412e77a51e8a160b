// The economics alone: one evaluation of a project's figures, as every
// recalculation and each line of an analysis asks for it.
#include <benchmark/benchmark.h>

#include "economics/Economics.h"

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

void EvaluateProject(benchmark::State& state) {
    EconomicInputs in = Project();
    int i = 0;
    for (auto _ : state) {
        // A different batch each time, as an analysis varies it.
        in.Batch = Currency::FromUnits(10000000 + 10000 * (++i % 64));
        benchmark::DoNotOptimize(Evaluate(in));
    }
}
BENCHMARK(EvaluateProject)->Unit(benchmark::kMicrosecond);

}  // namespace
