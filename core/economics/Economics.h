#pragma once
// The economics of one product: the project's figures in, its economic
// picture out. Per unit of product: from the revenue per unit the per-unit
// costs of the pages are taken in a fixed order; per-period figures are the
// per-unit ones times the units of product in the period. Plain values and
// one pure function: no tables, no windows, no settings.
//
// Pages: 0 one-time investments, 1 per unit, 2..8 per year, month, week,
// calendar day, working day, shift and working hour, 9 a percentage of the
// turnover, 10 a percentage of the profit. Periods: 0..6 year .. working hour.
// Arrays indexed by a value column (1..8: year .. working hour, one unit) keep
// that numbering, index 0 unused.
#include <array>
#include <cstdint>

#include "base/Numbers.h"

namespace kalmeto {

constexpr int kEconomicPages = 11;
constexpr int kEconomicPeriods = 7;

struct EconomicInputs {
    // Length of each period in calendar days; 0 where the calendar has no
    // such period (no working days, shifts or hours).
    std::array<Extended, kEconomicPeriods> DaysPerPeriod{};
    Currency Batch;                 // units made per batch period
    int BatchPeriod = 0;            // 0..6; anything else is an error
    Currency Price;                 // per unit
    Extended AuxPerUnit = 0;        // the auxiliary products' value per unit
    // Each page's total after its unforeseen costs (pages 9 and 10: percent).
    std::array<Extended, kEconomicPages> PageTotal{};
    // Figures the project holds that do not read as money: the calculation
    // ends with an error at the step that needs them.
    bool BatchBeyondMoney = false;
    bool PriceBeyondMoney = false;
    std::array<bool, kEconomicPages> PageBeyondMoney{};  // a cost, sum, share or total
};

// The steps of the calculation, in order; the picture names the one where an
// arithmetic error ended it (None: it ran to the end).
enum class EconomicStep : std::uint8_t {
    None = 0,
    PageTotals,     // a page's figures beyond money
    Batch,          // the batch beyond money
    BatchPeriod,    // no batch period
    UnitsPerDay,    // the batch period has no length
    Revenue,        // the price beyond money
    ProductRows,    // units and revenue per period, the revenue row
    VariableCosts,  // pages 1 and 9
    FixedCosts,     // pages 8 down to 2
    BreakEven,
    ProfitPage,     // page 10
    TotalCosts,
    NetProfit,
    AnnualProfit,
    Payback,
};

// One money cell as shown: empty when not Shown.
struct MoneyCell {
    bool Shown = false;
    Currency Value;
};

// One row of a per-period table: cell 0 the share of the revenue per unit
// (percent), cells 1..8 the amount per year .. per working hour and per unit.
// A period without units, or a row while the revenue is 0, shows empty cells.
// Reached: the cells the calculation got to, in order from cell 0; all 9
// unless it ended with an error in this row or before it (0: row not reached).
// The product window's rows have no share: their cell 0 is never shown.
struct PeriodRow {
    std::array<MoneyCell, 9> Cells{};
    int Reached = 0;
    bool Complete() const { return Reached == 9; }
};

struct EconomicPicture {
    // ---- the error state ----
    EconomicStep Error = EconomicStep::None;
    bool Failed() const { return Error != EconomicStep::None; }
    // Whether the calculation got past step s (all of it was computed).
    bool Passed(EconomicStep s) const {
        return Error == EconomicStep::None || static_cast<int>(Error) > static_cast<int>(s);
    }

    // ---- units (after Revenue) ----
    Extended UnitsPerDay = 0;
    std::array<Extended, 9> UnitsPerPeriod{0, 0, 0, 0, 0, 0, 0, 0, 1};  // [1..8], [8] = 1
    // Turns an amount of page p into one per unit: [1] = 1; [2..8] = 1 / units
    // of the page's period (0 without units); [10] per profit percent (after
    // BreakEven); [9] is not set here.
    std::array<Extended, kEconomicPages> PerUnitFactor{0, 1};
    Extended RevenuePerUnit = 0;

    // ---- per unit ----
    // Page p's cost per unit of product (pages 1..10; 0 for a fixed page whose
    // period has no units, which bears nothing: PageCounted false).
    std::array<Extended, kEconomicPages> PageCostPerUnit{};
    std::array<bool, kEconomicPages> PageCounted{};
    Extended Margin = 0;             // revenue less pages 1 and 9 (contribution margin)
    Extended ProfitAfterFixed = 0;   // margin less pages 2..8
    Extended NetProfitPerUnit = 0;   // after page 10 (a loss bears none of it)
    Extended TotalCostPerUnit = 0;   // revenue less the net profit
    // The running profit per unit where the calculation ended (the net profit
    // when it ran to the end).
    Extended ProfitPerUnit = 0;

    // ---- rows as shown ----
    PeriodRow Units;                 // product window: units per period (no share)
    PeriodRow Revenue;               // product window: revenue per period (no share)
    PeriodRow RevenueRow;            // profit table "Прибыль от продукции"
    std::array<PeriodRow, kEconomicPages> CostRows{};  // cost summary rows 1..10
    PeriodRow TotalCostRow;          // cost summary "Всего", profit table "Затраты"
    PeriodRow NetProfitRow;          // profit table "Чистая прибыль"

    // ---- business results ----
    // The break-even batch, in the batch period: fixed costs per batch period
    // over the margin per unit; only with a margin and fixed costs.
    bool HasBreakEven = false;
    Extended BreakEvenBatch = 0;
    Currency BreakEvenShown;
    // The net profit per year; only with a net profit ("нет прибыли" else).
    bool HasAnnualProfit = false;
    Extended AnnualProfit = 0;
    Currency AnnualProfitShown;
    // The payback of the one-time investments out of the net profit: only
    // with a net profit and investments not negative, and within a 32-bit
    // count of days (PaybackCalendarDays is set beyond it too).
    bool HasPayback = false;
    Extended PaybackCalendarDays = 0;
    std::int32_t PaybackYears = 0;
    std::int32_t PaybackMonths = 0;
    Currency PaybackDaysShown;       // the days with the day's fraction
};

EconomicPicture Evaluate(const EconomicInputs& inputs);

// Period lengths in calendar days from the days of the year, the working days
// per year, the shifts per working day and the hours per shift: a working
// day, a shift and an hour of length 0 where their divisor is 0.
std::array<Extended, kEconomicPeriods> PeriodLengths(Extended yearDays, Extended workingDays, Extended shifts,
                                                     Extended hours);

// A page's total is its sum times this: 1 + percent / 100 while its
// unforeseen costs are switched on, else exactly 1.
Extended UnforeseenMultiplier(Currency percent, bool enabled);

}  // namespace kalmeto
