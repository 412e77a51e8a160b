#pragma once
// Variants of the project: named scenarios that change the five factors of
// the sensitivity analysis at once, the critical value of each factor (the
// change at which the annual net profit, or the plan's net present value,
// becomes 0), and a seeded simulation of the factors' uncertainty.
//
// Every change is one of the sensitivity factors and changes exactly what
// that factor changes (ChangedInputs). The simulation draws its numbers from
// its own generator and transforms, so that a seed gives the same figures on
// every machine and with any number of threads.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "economics/Analysis.h"
#include "economics/Economics.h"
#include "economics/Financing.h"
#include "economics/Plan.h"

namespace kalmeto {

constexpr int kFactorCount = static_cast<int>(kSensitivityFactors.size());
using FactorChanges = std::array<Currency, kSensitivityFactors.size()>;  // percent, factor order

// The range of every change, in percent.
constexpr PlanRange kFactorChangeRange{-99, 1000};
constexpr int kMaxScenarios = 10;
// "Базовый": the project itself, always the first and not stored.
extern const char* const kBaseScenarioName;

struct Scenario {
    std::string Name;  // UTF-8
    FactorChanges Changes{};
    bool OwnDiscountRate = false;  // else the plan's
    Currency DiscountRate;

    friend bool operator==(const Scenario& a, const Scenario& b);
    friend bool operator!=(const Scenario& a, const Scenario& b) { return !(a == b); }
};

// The project's inputs with every factor changed by its percentage.
EconomicInputs ScenarioInputs(const EconomicInputs& inputs, const std::array<Extended, kSensitivityFactors.size()>& changes);
EconomicInputs ScenarioInputs(const EconomicInputs& inputs, const FactorChanges& changes);

// What a scenario gives: the main window's results and, with a plan, its
// indicators. Financing figures join here where the project has loans.
struct ScenarioFigures {
    bool CalculationError = false;  // nothing below is known
    AnalysisFigure NetPerYear;      // the annual net profit, a loss included
    bool HasBreakEven = false;
    Currency BreakEven;
    bool HasPayback = false;
    std::int32_t PaybackYears = 0, PaybackMonths = 0;
    Currency PaybackDays;
    // With a plan: why it is missing, else ЧДД, ВНД and the discounted payback.
    bool HasPlan = false;
    PlanUnavailable PlanMissing = PlanUnavailable::None;
    PlanSettingsProblem PlanProblem;
    PlanFigure Npv, DiscountedPayback;
    std::vector<Extended> Irr;
    // With loans (and the plan there): the financing's figures of the changed
    // project; HasFinancing false where its financing is not there.
    bool HasLoans = false;
    bool HasFinancing = false;
    PlanFigure MinDscr;     // missing without any debt service
    int FirstCashGap = -1;  // the first period whose cash balance is below 0; none
};

// plan: the project's plan settings, or none; financing: its financing with
// loans, or none (it counts only with a plan).
ScenarioFigures EvaluateScenario(const EconomicInputs& inputs, const PlanSettings* plan, const Scenario& scenario,
                                 const FinancingSettings* financing = nullptr);

// The first rule a list of scenarios breaks (key as the report names it,
// "scenarios[2].changes.price"); none for a valid list.
PlanSettingsProblem CheckScenarios(const std::vector<Scenario>& scenarios);

// ---- critical values --------------------------------------------------------

// The change of one factor, in percent, at which a figure becomes 0; none
// when it does not within −99..1000 %. Where it becomes 0 more than once
// the change nearest to none is taken.
struct CriticalValue {
    bool Exists = false;
    Extended Percent = 0;
};
struct CriticalValues {
    bool Available = false;  // false while the project's calculation fails
    std::array<CriticalValue, kSensitivityFactors.size()> ProfitZero{};
    bool HasPlan = false;    // the plan exists and NpvZero is filled
    std::array<CriticalValue, kSensitivityFactors.size()> NpvZero{};
};
CriticalValues FindCriticalValues(const EconomicInputs& inputs, const PlanSettings* plan);

// The annual net profit of the project with one factor changed (a loss
// included), and the plan's ЧДД; false where it does not exist.
bool ChangedNetPerYear(const EconomicInputs& inputs, SensitivityFactor factor, Extended percent, Extended& out);
bool ChangedNpv(const EconomicInputs& inputs, const PlanSettings& plan, SensitivityFactor factor, Extended percent,
                Extended& out);

// ---- the risk simulation ----------------------------------------------------

// A triangular range of a factor's change, in percent: minimum <= most
// likely <= maximum; all three equal, the factor does not vary.
struct FactorRange {
    Currency Min, Likely, Max;
    bool Varies() const { return Min != Max; }
    friend bool operator==(const FactorRange& a, const FactorRange& b) {
        return a.Min == b.Min && a.Likely == b.Likely && a.Max == b.Max;
    }
};

constexpr int kMinRuns = 1000, kMaxRuns = 100000, kDefaultRuns = 10000;
constexpr std::uint64_t kDefaultSeed = 1;
constexpr std::uint64_t kMaxSeed = (std::uint64_t{1} << 53) - 1;  // exact as a JSON number

struct RiskSettings {
    std::array<FactorRange, kSensitivityFactors.size()> Ranges{};
    int Runs = kDefaultRuns;
    std::uint64_t Seed = kDefaultSeed;
    // No factor varies: the project has no simulation to store or show.
    bool AnyRange() const;
    friend bool operator==(const RiskSettings& a, const RiskSettings& b) {
        return a.Ranges == b.Ranges && a.Runs == b.Runs && a.Seed == b.Seed;
    }
    friend bool operator!=(const RiskSettings& a, const RiskSettings& b) { return !(a == b); }
};
PlanSettingsProblem CheckRiskSettings(const RiskSettings& settings);

// SplitMix64: the state advances by the golden gamma, each output is the
// state mixed. Draw n (from 0) of the stream of a seed is Mix(seed + (n+1)·γ),
// so any run's numbers are found without the ones before.
std::uint64_t SplitMix64(std::uint64_t seed, std::uint64_t draw);
// The top 53 bits as a number in [0, 1).
double UnitUniform(std::uint64_t bits);
// The triangular distribution's inverse at u in [0, 1).
double Triangular(double u, double min, double likely, double max);
// The draws of a run: run i takes draws 5i .. 5i + 4, one per factor in
// factor order, whether the factor varies or not.
std::array<Extended, kSensitivityFactors.size()> RunChanges(const RiskSettings& settings, std::uint64_t run);

// The quantile of sorted values: with h = (n − 1)·q, the value at ⌊h⌋ (from
// 0) plus the fraction of h times the step to the next one (the rule of
// spreadsheets' PERCENTILE.INC).
Extended Quantile(const std::vector<Extended>& sorted, Extended q);

struct RiskFigures {
    Extended Mean = 0, P10 = 0, P50 = 0, P90 = 0;
};
struct FactorRank {
    SensitivityFactor Factor;
    Extended RankCorrelation = 0;
};

enum class RiskUnavailable : std::uint8_t {
    None,
    Settings,          // the settings break a rule (CheckRiskSettings)
    CalculationError,  // the project's calculation fails, or that of some run
    Cancelled,
};

struct RiskResult {
    RiskUnavailable Unavailable = RiskUnavailable::None;
    bool Available() const { return Unavailable == RiskUnavailable::None; }
    int Runs = 0;
    std::uint64_t Seed = 0;
    RiskFigures AnnualProfit;
    bool HasNpv = false;  // with a plan that exists
    RiskFigures Npv;
    // With loans: the smallest debt service coverage of each run's plan;
    // none where the loans have no debt service within the horizon.
    bool HasMinDscr = false;
    RiskFigures MinDscr;
    Extended LossPercent = 0;  // ЧДД < 0 with a plan, else the annual net profit <= 0
    // The rank correlation (Spearman's) of each factor that varies with ЧДД
    // (with the annual net profit without a plan), strongest first.
    std::vector<FactorRank> Ranks;
    // The figure the loss is judged by (ЧДД or the annual net profit) of every
    // run, ascending: for the histogram.
    std::vector<Extended> Outcomes;
};

// What the caller may watch: a flag that stops the runs, the runs done, and
// the threads to use (0: one per core).
struct RiskControl {
    const std::atomic<bool>* Cancel = nullptr;
    std::atomic<int>* Done = nullptr;
    int Threads = 0;
};

// financing: the project's financing with loans, or none (it counts only
// with a plan).
RiskResult Simulate(const EconomicInputs& inputs, const PlanSettings* plan, const RiskSettings& settings,
                    const RiskControl& control = {}, const FinancingSettings* financing = nullptr);

}  // namespace kalmeto
