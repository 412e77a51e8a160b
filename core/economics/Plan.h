#pragma once
// The project over time: a cash-flow plan by years or by months built on the
// economic picture of the project as it stands, with the indicators an
// investment is judged by (net cash, net present value, the internal rates of
// return, the modified rate, the profitability index and both paybacks).
// Everything is computed in Extended and rounded only where it is shown.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "economics/Economics.h"

namespace kalmeto {

enum class PlanStep : std::uint8_t { Year = 0, Month = 1 };

constexpr int kPlanMinYears = 1;
constexpr int kPlanMaxYears = 30;
constexpr int kPlanDefaultYears = 5;

// The plan's assumptions, as the project stores them. Percentages are money
// (1/10000 of a percent). Arrays are kept at their full lengths for the
// horizon: Volume and Schedule N values (years 1..N), the growth rates N - 1
// (years 2..N), Seasonality always 12.
struct PlanSettings {
    int HorizonYears = kPlanDefaultYears;
    PlanStep Step = PlanStep::Year;
    Currency DiscountRate = Currency::FromUnits(150000);
    std::vector<Currency> Volume;
    std::array<Currency, 12> Seasonality{};
    std::vector<Currency> PriceGrowth, UnitCostGrowth, FixedCostGrowth;
    std::vector<Currency> Schedule;  // paid at the start of year k + 1
    Currency ResidualPercent;

    PlanSettings();  // the defaults of a new plan
    friend bool operator==(const PlanSettings& a, const PlanSettings& b);
    friend bool operator!=(const PlanSettings& a, const PlanSettings& b) { return !(a == b); }
};

// The settings for another horizon: added years take the last year's volume
// (100 % for an empty list), no growth and no investment; dropped years are
// cut off, their investment shares joining the last year kept.
PlanSettings WithHorizon(const PlanSettings& settings, int years);

// One broken rule of the settings: the key it concerns (as the report names
// it) and what the rule asks, in words.
struct PlanSettingsProblem {
    std::string Key;
    std::string Rule;
    bool Exists() const { return !Key.empty(); }
};
// The first rule the settings break; none for valid settings. Ranges and
// lengths are the form of the settings; the totals (the investment shares add
// up to 100, the seasonality's mean is 100) are checked with withTotals.
PlanSettingsProblem CheckPlanSettings(const PlanSettings& settings, bool withTotals = true);

// The range of each kind of value, in percent.
struct PlanRange {
    Extended Low, High;
};
constexpr PlanRange kDiscountRange{0, 1000};
constexpr PlanRange kVolumeRange{0, 1000};
constexpr PlanRange kSeasonalityRange{0, 1200};
constexpr PlanRange kGrowthRange{-99, 1000};
constexpr PlanRange kShareRange{0, 100};

struct PlanPeriod {
    int Period = 0;  // t = 0..T
    int Year = 0;    // y = 1..N (0 for period 0)
    int Month = 0;   // 1..12 by months, 1 by years (0 for period 0)
    Extended Units = 0, Revenue = 0, UnitCosts = 0, TurnoverCosts = 0, FixedCosts = 0;
    Extended BeforeProfitCosts = 0, ProfitCosts = 0, NetProfit = 0;
    Extended Investments = 0, Residual = 0, CashFlow = 0, Cumulative = 0;
    Extended DiscountFactor = 1, Discounted = 0, DiscountedCumulative = 0;
};

enum class PlanGap : std::uint8_t {
    None,
    BeyondMoney,    // the figure lies beyond the money range
    NoSignChange,   // the flows do not change sign: no rate of return
    NoFlows,        // MIRR: no positive or no negative flow
    NoInvestments,  // PI: no investments, or their present value not above 0
    NotPaidBack,    // the cumulative flow is below 0 at the end of the horizon
};

struct PlanFigure {
    Extended Value = 0;
    PlanGap Gap = PlanGap::None;
    bool Exists() const { return Gap == PlanGap::None; }
};

enum class PlanUnavailable : std::uint8_t {
    None,
    CalculationError,  // the project's calculation ends with an error
    NoBatch,           // the batch is not above 0
    Settings,          // the settings break a rule (PlanPicture::Problem)
};

struct PlanPicture {
    PlanUnavailable Unavailable = PlanUnavailable::None;
    bool Available() const { return Unavailable == PlanUnavailable::None; }
    PlanSettingsProblem Problem;

    // The basis, from Evaluate: R, c, s, r, F, Q, I.
    Extended RevenuePerUnit = 0, UnitCosts = 0, TurnoverShare = 0, ProfitShare = 0;
    Extended FixedPerYear = 0, UnitsPerYear = 0, Investments = 0;
    Extended PeriodYears = 1;  // L

    std::vector<PlanPeriod> Periods;  // t = 0..T

    PlanFigure NetCash, Npv, Mirr, Pi, Payback, DiscountedPayback;
    std::vector<Extended> Irr;  // percent per year, ascending
};

PlanPicture Plan(const EconomicInputs& inputs, const PlanSettings& settings);

// Σ flow_t (1 + rate/100)^(−t·years) over t = 0..T.
Extended PresentValue(const std::vector<Extended>& flows, Extended periodYears, Extended ratePercent);

// Every rate i, −99 % < i ≤ 10 000 % (in percent), at which the present value
// of the flows changes sign, ascending.
std::vector<Extended> RatesOfReturn(const std::vector<Extended>& flows, Extended periodYears);

// A figure of the plan with the money range checked.
PlanFigure PlanMoneyFigure(Extended value);
// The figure rounded as money in the general money format; "" when it does
// not exist or lies beyond the money range.
std::string PlanFigureText(const PlanFigure& figure);
std::string PlanMoneyText(Extended value);

}  // namespace kalmeto
