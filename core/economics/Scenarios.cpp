// The scenarios and the critical values evaluate the changed project as the
// analysis does; the simulation evaluates each run's project the same way
// and follows the plan's periods for its ЧДД without building the plan's
// tables and rates. The generator and its transforms use only operations
// that IEEE arithmetic rounds exactly (this file is compiled without fused
// multiply-adds), so that a seed gives the same numbers everywhere.
#include "economics/Scenarios.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <thread>

namespace kalmeto {

// Turns percentage changes of a project's factors into changed inputs, evaluates those, and
// reports the figures of a scenario, the changes at which a figure reaches zero, and the spread of
// outcomes over many random runs. One scenario goes through the full plan and, with loans, the
// financing. The searches and the simulation instead share one prepared period track, which is
// read without being modified, so that threads can use it together. Random numbers are a function
// of seed, run and factor, so a result does not depend on which thread computed which run.
// Settings are checked before they are used, because the later steps index arrays and take square
// roots that rely on them.
const char* const kBaseScenarioName = "Базовый";

// The stored rate counts only when the scenario uses its own, so two scenarios that differ just in
// an unused DiscountRate are equal.
bool operator==(const Scenario& a, const Scenario& b) {
    return a.Name == b.Name && a.Changes == b.Changes && a.OwnDiscountRate == b.OwnDiscountRate &&
           (!a.OwnDiscountRate || a.DiscountRate == b.DiscountRate);
}

// Takes the changes as Extended, so the simulation's draws are applied without first being rounded
// to money precision. Each change is made on a fresh copy of the project, from which just the
// figures belonging to that factor are carried over. A factor added to kSensitivityFactors needs
// its own case here, or its change would be computed and dropped.
EconomicInputs ScenarioInputs(const EconomicInputs& inputs,
                              const std::array<Extended, kSensitivityFactors.size()>& changes) {
    EconomicInputs in = inputs;
    // Each factor changes its own figures, from the project's values: the
    // order does not matter.
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
        // An unchanged factor keeps the project's own figures bit for bit and saves a call.
        if (changes[f] == 0) continue;
        const EconomicInputs one = ChangedInputs(inputs, kSensitivityFactors[f], changes[f]);
        switch (kSensitivityFactors[f]) {
            case SensitivityFactor::Price: in.AuxPerUnit = one.AuxPerUnit; break;
            case SensitivityFactor::Batch:
                in.Batch = one.Batch;
                // The flag travels with the batch: left behind, it would describe the project's
                // batch and not the changed one.
                in.BatchBeyondMoney = one.BatchBeyondMoney;
                break;
            case SensitivityFactor::UnitCosts: in.PageTotal[1] = one.PageTotal[1]; break;
            case SensitivityFactor::FixedCosts:
                for (int p = 2; p <= 8; ++p) in.PageTotal[p] = one.PageTotal[p];
                break;
            case SensitivityFactor::Investments: in.PageTotal[0] = one.PageTotal[0]; break;
        }
    }
    return in;
}

// The stored changes are money percentages; converting them lets scenarios and random runs share
// one path.
EconomicInputs ScenarioInputs(const EconomicInputs& inputs, const FactorChanges& changes) {
    std::array<Extended, kSensitivityFactors.size()> percent{};
    for (std::size_t f = 0; f < percent.size(); ++f) percent[f] = changes[f].ToExtended();
    return ScenarioInputs(inputs, percent);
}

namespace {

// Kept in one place so that scenarios, critical values and the simulation judge the same yearly
// profit.
Extended NetPerYearOf(const EconomicPicture& p) { return p.NetProfitPerUnit * p.UnitsPerPeriod[1]; }

}  // namespace

// Fills the figures in stages, each depending on the one before: the economics, then the plan if
// one is given, then the financing if it has loans. A failed calculation returns with the error
// flag alone, the other figures at their defaults. Without a plan the loans are not looked at,
// since the financing is built on the plan's picture.
ScenarioFigures EvaluateScenario(const EconomicInputs& inputs, const PlanSettings* plan, const Scenario& scenario,
                                 const FinancingSettings* financing) {
    ScenarioFigures f;
    const EconomicInputs in = ScenarioInputs(inputs, scenario.Changes);
    const EconomicPicture p = Evaluate(in);
    if (p.Failed()) {
        f.CalculationError = true;
        return f;
    }
    f.NetPerYear = MoneyFigure(NetPerYearOf(p));
    f.HasBreakEven = p.HasBreakEven;
    f.BreakEven = p.BreakEvenShown;
    f.HasPayback = p.HasPayback;
    f.PaybackYears = p.PaybackYears;
    f.PaybackMonths = p.PaybackMonths;
    f.PaybackDays = p.PaybackDaysShown;
    if (plan) {
        f.HasPlan = true;
        // A copy, so that the scenario's own rate does not reach the project's plan or the next
        // scenario.
        PlanSettings settings = *plan;
        if (scenario.OwnDiscountRate) settings.DiscountRate = scenario.DiscountRate;
        const PlanPicture pp = Plan(in, settings);
        // The reason and the broken rule are passed on with the figures, so the caller can tell
        // why a plan is absent.
        f.PlanMissing = pp.Unavailable;
        f.PlanProblem = pp.Problem;
        f.Npv = pp.Npv;
        f.DiscountedPayback = pp.DiscountedPayback;
        f.Irr = pp.Irr;
        // Kept apart from HasFinancing: loans may be present while their figures could not be
        // worked out.
        f.HasLoans = financing && !financing->Loans.empty();
        if (f.HasLoans) {
            // The loans' figures do not depend on the discount rate.
            const FinancingPicture fp = Financing(pp, settings, *financing, {});
            f.HasFinancing = fp.Available();
            f.MinDscr = fp.MinDscr;
            f.FirstCashGap = fp.FirstCashGap;
        }
    }
    return f;
}

namespace {

PlanSettingsProblem Broken(std::string key, std::string rule) { return {std::move(key), std::move(rule)}; }

// The text is built from the range that InChangeRange tests, so changing the range changes the
// message with it. The ends are cast to integers, which suits whole percentages.
std::string ChangeRangeRule() {
    return "значение должно быть от " + FormatWholeNumber(static_cast<Int64>(kFactorChangeRange.Low)) + " до " +
           FormatWholeNumber(static_cast<Int64>(kFactorChangeRange.High));
}

// Both ends are allowed values.
bool InChangeRange(Currency c) {
    const Extended x = c.ToExtended();
    return x >= kFactorChangeRange.Low && x <= kFactorChangeRange.High;
}

}  // namespace

// Stops at the first broken rule, going scenario by scenario and, within one, through name,
// changes and discount rate. The index in the key counts from 0, so a fault in the second scenario
// is reported under scenarios[1].
PlanSettingsProblem CheckScenarios(const std::vector<Scenario>& scenarios) {
    if (scenarios.size() > static_cast<std::size_t>(kMaxScenarios))
        return Broken("scenarios", "не больше " + FormatWholeNumber(kMaxScenarios) + " сценариев");
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        const Scenario& s = scenarios[i];
        const std::string key = "scenarios[" + FormatWholeNumber(static_cast<Int64>(i)) + "]";
        if (s.Name.empty()) return Broken(key + ".name", "нужно название сценария");
        if (s.Name == kBaseScenarioName) return Broken(key + ".name", "название \"Базовый\" занято самим проектом");
        // Comparing with earlier scenarios alone puts the problem on the later of two equal names:
        // if the first and third match, the key is scenarios[2].name.
        for (std::size_t j = 0; j < i; ++j)
            if (scenarios[j].Name == s.Name) return Broken(key + ".name", "названия сценариев не должны повторяться");
        for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f)
            if (!InChangeRange(s.Changes[f]))
                return Broken(key + ".changes." + FactorKey(kSensitivityFactors[f]), ChangeRangeRule());
        // A rate that is not in use is not checked, in keeping with the comparison of scenarios.
        if (s.OwnDiscountRate) {
            const Extended d = s.DiscountRate.ToExtended();
            if (d < kDiscountRange.Low || d > kDiscountRange.High)
                return Broken(key + ".discount_rate", "значение должно быть от 0 до 1000");
        }
    }
    return {};
}

// ---- the plan's ЧДД, period by period -------------------------------------------

namespace {

// The plan's periods with what does not depend on the factors worked out
// once: the indices, the shares and the discount factors, each by the same
// operations as the plan makes them, so that ЧДД comes out as the plan's.
class PlanTrack {
public:
    // With loans the debt service of every period is worked out once too
    // (it does not depend on the factors), in the financing's order.
    explicit PlanTrack(const PlanSettings& s, const FinancingSettings* financing = nullptr) {
        // The indexing below relies on the list lengths this check establishes. After a failure
        // the object stays unfilled and Npv refuses to work.
        valid_ = !CheckPlanSettings(s).Exists();
        if (!valid_) return;
        // Financing with a broken rule is treated like no loans: ЧДД is still available, but there
        // is no debt service coverage.
        if (financing && !financing->Loans.empty() && !CheckFinancingSettings(*financing, s.HorizonYears).Exists())
            Loans(s, *financing);
        N_ = s.HorizonYears;
        months_ = s.Step == PlanStep::Month;
        perYear_ = months_ ? 12 : 1;
        T_ = N_ * perYear_;
        // The length of a period in years; yearly amounts are multiplied by it to get a period's
        // part.
        L_ = months_ ? 1.0L / 12 : 1.0L;
        const Extended base = 1 + Share(s.DiscountRate);
        std::array<Extended, 13> inYear{};
        inYear[0] = 1;
        // The discount of one period. By months it is the twelfth root of the yearly one, so
        // twelve months compound to a year's discount up to rounding.
        const Extended month = months_ ? std::pow(base, -L_) : 1 / base;
        for (int m = 1; m <= perYear_; ++m) inYear[m] = inYear[m - 1] * month;
        // By years the seasonality is left out: the single period of a year takes the factor 1.
        for (std::size_t m = 0; m < 12; ++m) season_[m] = months_ ? Share(s.Seasonality[m]) : 1;
        // The first share of the schedule is paid at period 0, before any operations.
        startShare_ = Share(s.Schedule[0]);
        residualShare_ = Share(s.ResidualPercent);
        Extended priceIndex = 1, unitIndex = 1, fixedIndex = 1, yearFactor = 1;
        years_.resize(static_cast<std::size_t>(N_));
        discount_.resize(static_cast<std::size_t>(T_) + 1);
        discount_[0] = 1;
        for (int y = 1; y <= N_; ++y) {
            // Growth starts with year 2, so the lists hold one value less than the years and year
            // y reads element y - 2. The indices compound: growth of 10 % in years 2 and 3 gives
            // 1, 1.1 and 1.21.
            if (y > 1) {
                const auto g = static_cast<std::size_t>(y - 2);
                priceIndex = priceIndex * (1 + Share(s.PriceGrowth[g]));
                unitIndex = unitIndex * (1 + Share(s.UnitCostGrowth[g]));
                fixedIndex = fixedIndex * (1 + Share(s.FixedCostGrowth[g]));
                // Holds the discount at the start of year y, that is 1 / base to the power y - 1.
                yearFactor = yearFactor / base;
            }
            Year& e = years_[static_cast<std::size_t>(y - 1)];
            e.price = priceIndex;
            e.unit = unitIndex;
            e.fixed = fixedIndex;
            e.volume = Share(s.Volume[static_cast<std::size_t>(y - 1)]);
            // Schedule element y is the investment of year y + 1, charged in the last period of
            // year y. With shares of 60, 30 and 10 % over three years, 60 % falls on period 0, 30
            // % on the end of year 1, 10 % on the end of year 2, and year 3 has none.
            e.hasNext = y < N_;
            e.nextShare = y < N_ ? Share(s.Schedule[static_cast<std::size_t>(y)]) : 0;
            // Start-of-year discount times the discount within the year. By years at 15 %, year 2
            // gets 1/1.15 times 1/1.15, about 0.756.
            for (int m = 1; m <= perYear_; ++m)
                discount_[static_cast<std::size_t>((y - 1) * perYear_ + m)] = yearFactor * inYear[static_cast<std::size_t>(m)];
        }
    }

    bool Valid() const { return valid_; }
    // Some period has debt service: each run has its smallest DSCR.
    bool HasDebtService() const { return debtService_; }

    // ЧДД of the project as the picture p of its inputs shows it; false
    // where the plan has none. minDscr: the smallest debt service coverage
    // of the periods, as the financing works it out (with debt service only).
    bool Npv(const EconomicInputs& in, const EconomicPicture& p, Extended& npv, Extended* minDscr = nullptr) const {
        // The outputs are left untouched on this path, so callers must look at the result before
        // reading them.
        if (!valid_ || p.Failed() || !(in.Batch.ToExtended() > 0)) return false;
        const Extended Q = p.UnitsPerPeriod[1];
        const Extended R = p.RevenuePerUnit, c = in.PageTotal[1];
        const Extended s = FromPercent(in.PageTotal[9]), r = FromPercent(in.PageTotal[10]);
        // The margin less the profit after fixed costs is the fixed cost of one unit; times the
        // units of a year it gives the yearly amount.
        const Extended F = (p.Margin - p.ProfitAfterFixed) * Q;
        const Extended I = in.PageTotal[0];
        // Period 0 holds just the first investment share and has a discount factor of 1, so the
        // sum can start from it.
        Extended sum = -(I * startShare_);
        std::size_t t = 0;
        bool anyDscr = false;
        // Not a usable minimum until anyDscr is set: an initial 0 would otherwise beat every
        // positive ratio. It is what the caller receives when no period has debt service.
        Extended lowest = 0;
        for (const Year& y : years_) {
            const Extended fixed = F * y.fixed * L_;
            const Extended nextShare = y.hasNext ? I * y.nextShare : 0;
            const Extended price = R * y.price, unit = c * y.unit, units = Q * y.volume;
            for (int m = 1; m <= perYear_; ++m) {
                ++t;
                // Units follow the season while fixed costs, worked out above, are spread evenly
                // over the year's periods.
                const Extended u = units * season_[static_cast<std::size_t>(m - 1)] * L_;
                const Extended revenue = price * u;
                const Extended before = revenue - unit * u - s * revenue - fixed;
                // Costs taken as a share of profit apply to a positive result only; a loss is
                // carried into the flow in full, with no relief.
                Extended flow = before - r * std::max<Extended>(0, before);
                // The debtService_ test has to come before service_[t], because that list is empty
                // when no loans were loaded.
                if (minDscr && debtService_ && service_[t] > 0) {
                    // Interest lowers the profit the r share is taken from, then is added back, as
                    // it is part of what the debt service must be covered by. With 100 before,
                    // interest 20, principal 30 and r of 0.2: 80 less 16 is 64, plus 20 is 84,
                    // over 50 gives 1.68. The project's own flow above stays free of interest, so
                    // loans do not alter ЧДД.
                    const Extended withInterest = before - interest_[t];
                    const Extended net = withInterest - r * std::max<Extended>(0, withInterest);
                    const Extended dscr = (net + interest_[t]) / service_[t];
                    if (!anyDscr || dscr < lowest) lowest = dscr;
                    anyDscr = true;
                }
                // The next year's investment belongs to the last period of this year and is
                // discounted with it.
                if (m == perYear_) flow = flow - nextShare;
                // The residual is a share of the whole investment, not of what was paid last, and
                // comes in with the final period.
                if (t == static_cast<std::size_t>(T_)) flow = flow + I * residualShare_;
                sum += flow * discount_[t];
            }
        }
        npv = sum;
        if (minDscr) *minDscr = lowest;
        return true;
    }

private:
    // Adds up the payments of the loans by period. It runs before N_ and T_ are set, so the number
    // of periods is worked out here from the settings: five years by months give 61 entries,
    // period 0 included.
    void Loans(const PlanSettings& s, const FinancingSettings& financing) {
        const auto periods = static_cast<std::size_t>(s.HorizonYears * (s.Step == PlanStep::Month ? 12 : 1)) + 1;
        std::vector<Extended> principal(periods, 0);
        interest_.assign(periods, 0);
        for (const Loan& loan : financing.Loans)
            for (const LoanPayment& pay : LoanSchedule(loan, s.HorizonYears, s.Step)) {
                // A negative period ends the reading of this loan's schedule; the next loan is
                // still taken.
                if (pay.Period < 0) break;
                interest_[static_cast<std::size_t>(pay.Period)] += pay.Interest;
                principal[static_cast<std::size_t>(pay.Period)] += pay.Principal;
            }
        service_.resize(periods);
        for (std::size_t t = 0; t < periods; ++t) {
            service_[t] = interest_[t] + principal[t];
            // Period 0 is the start: it has no operations to cover anything.
            if (t > 0 && service_[t] > 0) debtService_ = true;
        }
    }

    static Extended Share(Currency percent) { return percent.ToExtended() / 100; }
    // What one year multiplies the base figures by: compounded price and cost indices, the volume
    // share, and the part of the investment paid at its end for the following year.
    struct Year {
        Extended price = 1, unit = 1, fixed = 1, volume = 1, nextShare = 0;
        bool hasNext = false;
    };
    bool valid_ = false, months_ = false;
    int N_ = 0, perYear_ = 1, T_ = 0;
    Extended L_ = 1, startShare_ = 0, residualShare_ = 0;
    std::array<Extended, 12> season_{};
    std::vector<Year> years_;
    std::vector<Extended> discount_;
    bool debtService_ = false;
    std::vector<Extended> interest_, service_;
};

}  // namespace

// Leaves out unwritten when the calculation fails, which the search below reads as a point where
// the figure does not exist.
bool ChangedNetPerYear(const EconomicInputs& inputs, SensitivityFactor factor, Extended percent, Extended& out) {
    const EconomicPicture p = Evaluate(ChangedInputs(inputs, factor, percent));
    if (p.Failed()) return false;
    out = NetPerYearOf(p);
    return true;
}

// Prepares a track for a single question. Code that asks for many changes of one plan should keep
// a track and call its Npv, as the search for critical values does.
bool ChangedNpv(const EconomicInputs& inputs, const PlanSettings& plan, SensitivityFactor factor, Extended percent,
                Extended& out) {
    const PlanTrack track(plan);
    const EconomicInputs in = ChangedInputs(inputs, factor, percent);
    return track.Npv(in, Evaluate(in), out);
}

// ---- critical values ------------------------------------------------------------

namespace {

int SignOf(Extended x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

// Where the figure f changes sign nearest to a change of 0: a scan of a
// grid over the range, then halving of the bracket found down to the
// precision of Extended, and the root within the last bracket by its line
// (the figures are straight lines of the change, or steps of the batch).
template <class Figure>
CriticalValue Critical(Figure&& f) {
    // Finer near 0, where the nearest change of sign matters most. It must stay ascending, since
    // the bracket search treats neighbours in the list as neighbours on the axis.
    static constexpr Extended kGrid[] = {-99, -95, -90, -80, -70, -60, -50, -40, -30, -25, -20, -15, -10, -7.5L,
                                         -5,  -3,  -2,  -1,  -0.5L, 0,  0.5L, 1,   2,   3,   5,   7.5L, 10,  15,
                                         20,  25,  30,  40,  50,  60,  70,  80,  90,  100, 125, 150, 200, 250,
                                         300, 400, 500, 600, 700, 800, 900, 1000};
    constexpr int n = static_cast<int>(std::size(kGrid));
    // The position of the value 0 in kGrid; it has to move along with any point added or removed
    // before it.
    constexpr int zero = 19;
    struct Point {
        bool exists;
        Extended value;
    };
    std::array<Point, n> at{};
    for (int i = 0; i < n; ++i) at[static_cast<std::size_t>(i)].exists = f(kGrid[i], at[static_cast<std::size_t>(i)].value);
    const auto point = [&](int i) -> const Point& { return at[static_cast<std::size_t>(i)]; };
    // The figure is already zero for the project as it stands, and no change can be nearer.
    if (point(zero).exists && point(zero).value == 0) return {true, 0};

    // The bracket [a, b] of grid points nearest 0 on one side, walking outwards.
    const auto bracket = [&](int direction, int& a, int& b) {
        for (int i = zero; i + direction >= 0 && i + direction < n; i += direction) {
            const Point &p = point(i), &q = point(i + direction);
            // A missing point breaks the pair, not the walk: a change of sign farther out can
            // still be found.
            if (!p.exists || !q.exists) continue;
            // An exact zero at the outer point counts as found, whatever the sign beyond it.
            if (q.value == 0 || SignOf(p.value) != SignOf(q.value)) {
                a = i;
                b = i + direction;
                return true;
            }
        }
        return false;
    };
    const auto solve = [&](int ia, int ib) -> CriticalValue {
        // lo is the end nearer to 0, not the smaller number: on the left side hi lies below lo.
        // The halving works in both directions. For 200 + 50x the points -3 and -5 give 50 and
        // -50, and the first midpoint, -4, is the root.
        Extended lo = kGrid[ia], hi = kGrid[ib];
        Extended flo = point(ia).value, fhi = point(ib).value;
        if (fhi == 0) return {true, hi};
        // The limit bounds the work where one end is 0, since midpoints there can go on shrinking
        // long after the answer is precise enough.
        for (int k = 0; k < 200; ++k) {
            const Extended mid = lo + (hi - lo) / 2;
            // No number is left between the ends, so further halving would repeat itself.
            if (mid == lo || mid == hi) break;
            Extended fm = 0;
            // Where the figure stops existing inside the bracket, the answer comes from the line
            // through the ends reached so far.
            if (!f(mid, fm)) break;
            if (fm == 0) return {true, mid};
            if (SignOf(fm) == SignOf(flo)) {
                lo = mid;
                flo = fm;
            } else {
                hi = mid;
                fhi = fm;
            }
        }
        // The root of the line through the bracket's ends, kept inside it.
        Extended x = fhi != flo ? lo - flo * (hi - lo) / (fhi - flo) : lo + (hi - lo) / 2;
        // The negated test also catches a NaN, for which both comparisons are false. min and max
        // are needed because the ends may be in descending order.
        if (!(x >= std::min(lo, hi) && x <= std::max(lo, hi))) x = lo + (hi - lo) / 2;
        return {true, x};
    };
    int la = 0, lb = 0, ra = 0, rb = 0;
    const bool left = bracket(-1, la, lb), right = bracket(1, ra, rb);
    CriticalValue l, r;
    if (left) l = solve(la, lb);
    if (right) r = solve(ra, rb);
    // The smaller change wins regardless of direction; at equal distance the decrease is taken.
    if (l.Exists && r.Exists) return std::fabs(l.Percent) <= std::fabs(r.Percent) ? l : r;
    return l.Exists ? l : r;
}

}  // namespace

CriticalValues FindCriticalValues(const EconomicInputs& inputs, const PlanSettings* plan) {
    CriticalValues v;
    const EconomicPicture base = Evaluate(inputs);
    if (base.Failed()) return v;
    v.Available = true;
    // Built once and shared by the searches below, since the plan's indices and discounts do not
    // change with the factors.
    std::optional<PlanTrack> track;
    if (plan) {
        track.emplace(*plan);
        Extended npv = 0;
        // If the unchanged project has no ЧДД, the search for its zero is skipped for each factor
        // and those entries stay empty.
        v.HasPlan = track->Npv(inputs, base, npv);
    }
    for (std::size_t i = 0; i < kSensitivityFactors.size(); ++i) {
        const SensitivityFactor factor = kSensitivityFactors[i];
        v.ProfitZero[i] = Critical([&](Extended x, Extended& out) { return ChangedNetPerYear(inputs, factor, x, out); });
        if (v.HasPlan)
            v.NpvZero[i] = Critical([&](Extended x, Extended& out) {
                const EconomicInputs in = ChangedInputs(inputs, factor, x);
                return track->Npv(in, Evaluate(in), out);
            });
    }
    return v;
}

// ---- the generator --------------------------------------------------------------

namespace {
constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ULL;
}

// Gives draw number `draw` directly, without stepping through the earlier ones, so threads need no
// common generator state. The unsigned arithmetic wraps modulo 2^64, which is part of the method.
std::uint64_t SplitMix64(std::uint64_t seed, std::uint64_t draw) {
    std::uint64_t z = seed + (draw + 1) * kGamma;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The result
// is at least 0 and below 1.
double UnitUniform(std::uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1.0p-53; }

// Inverts the triangular distribution's cumulative function; needs min <= likely <= max, or a root
// could be taken of a negative number. For u = 0.5 with -10, 0 and 30 the split is 10/40 = 0.25,
// so the upper branch gives 30 - sqrt(0.5 * 40 * 30), about 5.5. If likely equals min, the split
// is 0 and the upper branch is taken throughout.
double Triangular(double u, double min, double likely, double max) {
    if (!(max > min)) return min;
    const double width = max - min;
    const double left = likely - min;
    // The share of the probability below the most likely value.
    const double split = left / width;
    if (u < split) {
        const double area = u * width;
        return min + std::sqrt(area * left);
    }
    const double right = max - likely;
    const double area = (1 - u) * width;
    return max - std::sqrt(area * right);
}

bool RiskSettings::AnyRange() const {
    return std::any_of(Ranges.begin(), Ranges.end(), [](const FactorRange& r) { return r.Varies(); });
}

// Establishes what the simulation relies on: a positive number of runs and ordered ranges for
// Triangular.
PlanSettingsProblem CheckRiskSettings(const RiskSettings& s) {
    if (s.Runs < kMinRuns || s.Runs > kMaxRuns)
        return Broken("risk.runs", "целое число прогонов от 1000 до 100000");
    if (s.Seed > kMaxSeed) return Broken("risk.seed", "целое число от 0 до 9007199254740991");
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
        const FactorRange& r = s.Ranges[f];
        const std::string key = std::string("risk.ranges.") + FactorKey(kSensitivityFactors[f]);
        if (!InChangeRange(r.Min) || !InChangeRange(r.Likely) || !InChangeRange(r.Max))
            return Broken(key, ChangeRangeRule());
        // Compared in whole money units, so no rounding can upset the order. Equal values are
        // allowed.
        if (r.Min.Units() > r.Likely.Units() || r.Likely.Units() > r.Max.Units())
            return Broken(key, "должно быть минимум <= наиболее вероятное <= максимум");
    }
    return {};
}

// Depends on nothing but its arguments, so a run can be repeated alone and gives the same changes.
std::array<Extended, kSensitivityFactors.size()> RunChanges(const RiskSettings& settings, std::uint64_t run) {
    std::array<Extended, kSensitivityFactors.size()> changes{};
    for (std::size_t f = 0; f < changes.size(); ++f) {
        const FactorRange& r = settings.Ranges[f];
        if (!r.Varies()) {
            changes[f] = r.Likely.ToExtended();
            continue;
        }
        // Each factor has a fixed place in the run's group of draws, including factors that do not
        // vary. Fixing one factor therefore leaves the random numbers of the others as they were.
        const double u = UnitUniform(SplitMix64(settings.Seed, run * changes.size() + f));
        // The percentages are money: exact in double to far beyond their range.
        changes[f] = Triangular(u, static_cast<double>(r.Min.ToExtended()), static_cast<double>(r.Likely.ToExtended()),
                                static_cast<double>(r.Max.ToExtended()));
    }
    return changes;
}

// Expects ascending values and q from 0 to 1, and interpolates between neighbours. For 1000 values
// and q = 0.1, h is 99.9, so the result lies nine tenths of the way from sorted[99] to
// sorted[100].
Extended Quantile(const std::vector<Extended>& sorted, Extended q) {
    if (sorted.empty()) return 0;
    const Extended h = static_cast<Extended>(sorted.size() - 1) * q;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    // Reached for q = 1 or a single value, where there is no upper neighbour to read.
    if (lo + 1 >= sorted.size()) return sorted.back();
    const Extended fraction = h - static_cast<Extended>(lo);
    return fraction == 0 ? sorted[lo] : sorted[lo] + fraction * (sorted[lo + 1] - sorted[lo]);
}

// ---- the simulation -------------------------------------------------------------

namespace {

// Sorts the caller's values in place, so anything that needs them in run order must be done
// before. The list must not be empty.
RiskFigures FiguresOf(std::vector<Extended>& values) {
    RiskFigures f;
    // The mean in run order (not the sorted order): compensated, so that it
    // does not drift with the number of runs.
    Extended sum = 0, carry = 0;
    for (Extended v : values) {
        const Extended t = sum + v;
        // Recovers the part of the smaller addend lost when t was rounded; which one is smaller
        // decides the order of the subtraction.
        carry += std::fabs(sum) >= std::fabs(v) ? (sum - t) + v : (v - t) + sum;
        sum = t;
    }
    f.Mean = (sum + carry) / static_cast<Extended>(values.size());
    std::sort(values.begin(), values.end());
    f.P10 = Quantile(values, 0.1L);
    f.P50 = Quantile(values, 0.5L);
    f.P90 = Quantile(values, 0.9L);
    return f;
}

// Ranks from 1, ties sharing the mean of their ranks.
template <class T>
std::vector<Extended> Ranks(const std::vector<T>& values) {
    std::vector<std::uint32_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return values[a] < values[b]; });
    std::vector<Extended> rank(values.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && values[order[j]] == values[order[i]]) ++j;
        // For 5, 7, 7, 9 the tie has i = 1 and j = 3, so both sevens get (1 + 1 + 3) / 2 = 2.5.
        const Extended shared = static_cast<Extended>(i + 1 + j) / 2;  // mean of i+1 .. j
        for (std::size_t k = i; k < j; ++k) rank[order[k]] = shared;
        i = j;
    }
    return rank;
}

// The ordinary linear correlation; given ranks, as the simulation does, it becomes the rank
// correlation, which measures how steadily one value rises with the other and not how straight the
// line is.
Extended Correlation(const std::vector<Extended>& a, const std::vector<Extended>& b) {
    const auto n = static_cast<Extended>(a.size());
    Extended ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    Extended sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Extended da = a[i] - ma, db = b[i] - mb;
        sab += da * db;
        saa += da * da;
        sbb += db * db;
    }
    // A constant list has no spread to correlate, and dividing would give no number.
    if (!(saa > 0) || !(sbb > 0)) return 0;
    return sab / std::sqrt(saa * sbb);
}

}  // namespace

// Checks the settings and the unchanged project first, then lets threads fill per-run arrays, and
// draws the statistics after they have joined. Cancelling or a single failed run makes the whole
// result unavailable, so no figures come from a partial set of runs.
RiskResult Simulate(const EconomicInputs& inputs, const PlanSettings* plan, const RiskSettings& settings,
                    const RiskControl& control, const FinancingSettings* financing) {
    RiskResult result;
    result.Runs = settings.Runs;
    result.Seed = settings.Seed;
    if (CheckRiskSettings(settings).Exists()) {
        result.Unavailable = RiskUnavailable::Settings;
        return result;
    }
    const EconomicPicture base = Evaluate(inputs);
    if (base.Failed()) {
        result.Unavailable = RiskUnavailable::CalculationError;
        return result;
    }
    std::optional<PlanTrack> track;
    if (plan) {
        track.emplace(*plan, financing);
        Extended npv = 0;
        // The unchanged project decides whether the runs are judged by ЧДД or by yearly profit;
        // runs do not switch between the two.
        result.HasNpv = track->Npv(inputs, base, npv);
        result.HasMinDscr = result.HasNpv && track->HasDebtService();
    }

    const auto runs = static_cast<std::size_t>(settings.Runs);
    // The drawn changes are kept by run, because the rank correlations later pair them with the
    // outcomes.
    std::vector<std::array<double, kSensitivityFactors.size()>> drawn(runs);
    std::vector<Extended> profit(runs), npv(result.HasNpv ? runs : 0), dscr(result.HasMinDscr ? runs : 0);
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> nextBlock{0};
    constexpr std::size_t kBlock = 64;

    const auto work = [&]() {
        for (;;) {
            // Hands each block to exactly one thread. Threads then write to separate elements, so
            // the arrays need no lock.
            const std::size_t from = nextBlock.fetch_add(kBlock);
            if (from >= runs || failed.load(std::memory_order_relaxed)) return;
            if (control.Cancel && control.Cancel->load(std::memory_order_relaxed)) return;
            const std::size_t to = std::min(runs, from + kBlock);
            for (std::size_t i = from; i < to; ++i) {
                const auto changes = RunChanges(settings, i);
                for (std::size_t f = 0; f < changes.size(); ++f) drawn[i][f] = static_cast<double>(changes[f]);
                const EconomicInputs in = ScenarioInputs(inputs, changes);
                const EconomicPicture p = Evaluate(in);
                if (p.Failed() ||
                    (result.HasNpv && !track->Npv(in, p, npv[i], result.HasMinDscr ? &dscr[i] : nullptr))) {
                    // The other threads notice this when they ask for their next block.
                    failed = true;
                    return;
                }
                profit[i] = NetPerYearOf(p);
            }
            // Counts finished blocks, the last of which may be short; a block that fails is not
            // counted.
            if (control.Done) control.Done->fetch_add(static_cast<int>(to - from), std::memory_order_relaxed);
        }
    };
    int threads = control.Threads > 0 ? control.Threads : static_cast<int>(std::thread::hardware_concurrency());
    // No more threads than blocks: 1000 runs make 16. The lower limit also covers
    // hardware_concurrency returning 0.
    threads = std::clamp(threads, 1, static_cast<int>((runs + kBlock - 1) / kBlock));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does its share of the work too.
    for (int k = 1; k < threads; ++k) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();

    // Checked ahead of a failure, so a cancelled simulation is reported as cancelled even if a run
    // failed as well.
    if (control.Cancel && control.Cancel->load()) {
        result.Unavailable = RiskUnavailable::Cancelled;
        return result;
    }
    if (failed) {
        result.Unavailable = RiskUnavailable::CalculationError;
        return result;
    }

    const std::vector<Extended>& judged = result.HasNpv ? npv : profit;
    std::size_t losses = 0;
    // A ЧДД of exactly 0 is not a loss, while a yearly profit of exactly 0 is.
    for (Extended v : judged) losses += result.HasNpv ? v < 0 : v <= 0;
    result.LossPercent = static_cast<Extended>(losses) * 100 / static_cast<Extended>(runs);

    // Has to precede FiguresOf: judged refers to npv or profit itself, and once those are sorted
    // the outcomes no longer match the drawn changes by run.
    const std::vector<Extended> judgedRanks = Ranks(judged);
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
        // A fixed factor has the same value in each run, so it has no correlation to show and is
        // left out.
        if (!settings.Ranges[f].Varies()) continue;
        std::vector<double> factor(runs);
        for (std::size_t i = 0; i < runs; ++i) factor[i] = drawn[i][f];
        result.Ranks.push_back({kSensitivityFactors[f], Correlation(Ranks(factor), judgedRanks)});
    }
    // Ordered by strength whichever the sign, so -0.8 comes before 0.5. Equal strengths keep the
    // order of the factors.
    std::stable_sort(result.Ranks.begin(), result.Ranks.end(), [](const FactorRank& a, const FactorRank& b) {
        return std::fabs(a.RankCorrelation) > std::fabs(b.RankCorrelation);
    });

    result.Outcomes = judged;
    result.AnnualProfit = FiguresOf(profit);
    if (result.HasNpv) result.Npv = FiguresOf(npv);
    if (result.HasMinDscr) result.MinDscr = FiguresOf(dscr);
    std::sort(result.Outcomes.begin(), result.Outcomes.end());
    return result;
}

}  // namespace kalmeto
