// WriteCells and ReadCells of a cost page of 100,000 rows: columns 1..5 are
// price (money), quantity (text), cost (money), category and subcategory (text).
#include <benchmark/benchmark.h>

#include <string>

#include "base/Numbers.h"
#include "components/MathSG.h"
#include "base/VMathStream.h"

namespace {

using kalmeto::TMathSG;
using kalmeto::TMathStream;

// Data rows and columns count from 1, so the grid gets one row and one column more than these; row
// 0 and column 0 are left unfilled.
constexpr int kRows = 100000;
constexpr int kCols = 5;

void FillCostPage(TMathSG& grid) {
    kalmeto::SetDecimalSeparator(",");
    grid.SetColCount(kCols + 1);
    grid.SetRowCount(kRows + 1);
    // Entry c goes to column c + 1: the money columns 1 and 3 get kind 7, the text columns kind 0.
    const std::uint8_t kinds[kCols] = {7, 0, 7, 0, 0};
    for (int c = 0; c < kCols; ++c) grid.SetColKind(c + 1, kinds[c]);
    const char* categories[] = {"Аренда офиса", "Сырьё", "Зарплата", "Транспорт", "Реклама"};
    grid.BeginUpdate();
    for (int r = 1; r <= kRows; ++r) {
        grid.SetCells(1, r, std::to_string(r % 997) + ",5");
        grid.SetCells(2, r, std::to_string(r % 13 + 1));
        // The cost is built from the whole part of the price, so it is not price times quantity:
        // row 1000 gets price "3,5", quantity "13" and cost "39,25".
        grid.SetCells(3, r, std::to_string((r % 997) * (r % 13 + 1)) + ",25");
        grid.SetCells(4, r, categories[r % 5]);
        // Two rows of three leave this column unset, so the page mixes filled and empty cells.
        if (r % 3 == 0) grid.SetCells(5, r, "склад №" + std::to_string(r % 7));
    }
    grid.EndUpdate();
}

void BM_WriteCells(benchmark::State& state) {
    TMathSG grid;
    FillCostPage(grid);
    TMathStream stream;
    for (auto _ : state) {
        // Emptied each round, so that Size() after the loop is the block of one save and not a
        // growing total.
        stream.Clear();
        benchmark::DoNotOptimize(grid.SaveToStream(stream));
    }
    const double cells = static_cast<double>(kRows) * kCols;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cells));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.Size()));
    // The rate is rounds times this value per second, then inverted. With 500,000 cells the value
    // is 0.0005, so a round of 5 ms gives 0.005 / 0.0005 = 10 ns per cell.
    state.counters["ns_per_cell"] =
        benchmark::Counter(cells * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["block_bytes"] = static_cast<double>(stream.Size());
}
BENCHMARK(BM_WriteCells)->Unit(benchmark::kMillisecond);

void BM_ReadCells(benchmark::State& state) {
    TMathSG source;
    FillCostPage(source);
    TMathStream stream;
    source.SaveToStream(stream);
    TMathSG grid;
    grid.SetColCount(kCols + 1);
    for (auto _ : state) {
        // Rewound so that every round loads the same block from its start, wherever the save or
        // the previous load left the position.
        stream.SetPosition(0);
        benchmark::DoNotOptimize(grid.LoadFromStream(stream, true));
    }
    const double cells = static_cast<double>(kRows) * kCols;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cells));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.Size()));
    state.counters["ns_per_cell"] =
        benchmark::Counter(cells * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadCells)->Unit(benchmark::kMillisecond);

}  // namespace
