// The readers run on every cell of every recalculation: measure them over a
// million texts of the kind the tables hold.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "base/Numbers.h"

namespace {

// The texts are built on the first call and shared by all benchmarks here. Callers fetch them
// before their timed loop, or the first round would pay for building a million strings.
const std::vector<std::string>& CellTexts() {
    static const std::vector<std::string> texts = [] {
        // Each of the 30 entries is equally likely, about 33,000 draws apiece; listing a text
        // again raises its share.
        const char* const mix[] = {
            "12", "1250,5", "0,0001", "-3.75", "", "abc", "1 234,56", "100", "2,5", "365",
            "15000", "0,5", "7", "", "12,3456", "99999,99", "-0,25", "250", "1.5", "Сырьё",
            "48", "3", "1000000", "0,05", "", "10%", "8", "17,5", "1", "20",
        };
        std::vector<std::string> v;
        v.reserve(1000000);
        // The fixed seed repeats the same texts on each run, so timings compare. The
        // distribution's algorithm is left to the standard library, so another library may draw
        // another order.
        std::mt19937 random(2024);
        // Both bounds are inclusive, hence the size less one.
        std::uniform_int_distribution<std::size_t> pick(0, std::size(mix) - 1);
        for (int i = 0; i < 1000000; ++i) v.emplace_back(mix[pick(random)]);
        return v;
    }();
    return texts;
}

template <typename Reader>
void RunReader(benchmark::State& state, Reader read) {
    const auto& texts = CellTexts();
    for (auto _ : state) {
        for (const auto& t : texts) benchmark::DoNotOptimize(read(t));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
    // All texts of all rounds per second, inverted, is seconds per text: 10 rounds in 0.5 s are 10
    // million texts, so 5e-8, or 50 ns.
    state.counters["ns_per_text"] = benchmark::Counter(
        static_cast<double>(state.iterations() * texts.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadWholeNumber(benchmark::State& state) {
    RunReader(state, [](const std::string& t) { return kalmeto::ReadWholeNumber(t); });
}
void BM_ReadRealNumber(benchmark::State& state) {
    RunReader(state, [](const std::string& t) { return kalmeto::ReadRealNumber(t); });
}
void BM_ReadMoney(benchmark::State& state) {
    RunReader(state, [](const std::string& t) { return kalmeto::ReadMoney(t).Units(); });
}
// The amounts are read before the loop, so only the formatting is timed.
void BM_FormatMoney(benchmark::State& state) {
    std::vector<kalmeto::Currency> values;
    for (const auto& t : CellTexts()) values.push_back(kalmeto::ReadMoney(t));
    for (auto _ : state) {
        for (auto v : values) benchmark::DoNotOptimize(kalmeto::FormatMoney(v));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

}  // namespace

BENCHMARK(BM_ReadWholeNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRealNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMoney)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatMoney)->Unit(benchmark::kMillisecond);
