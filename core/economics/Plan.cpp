// The plan keeps every figure in Extended from the project's picture to the
// indicators; only the texts round them as money.
#include "economics/Plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalmeto {

namespace {

constexpr Currency Percent(std::int64_t whole) { return Currency::FromUnits(whole * 10000); }

Extended Share(Currency percent) { return percent.ToExtended() / 100; }

}  // namespace

PlanSettings::PlanSettings()
    : Volume(kPlanDefaultYears, Percent(100)),
      PriceGrowth(kPlanDefaultYears - 1),
      UnitCostGrowth(kPlanDefaultYears - 1),
      FixedCostGrowth(kPlanDefaultYears - 1),
      Schedule(kPlanDefaultYears) {
    Seasonality.fill(Percent(100));
    Schedule[0] = Percent(100);
}

bool operator==(const PlanSettings& a, const PlanSettings& b) {
    return a.HorizonYears == b.HorizonYears && a.Step == b.Step && a.DiscountRate == b.DiscountRate &&
           a.Volume == b.Volume && a.Seasonality == b.Seasonality && a.PriceGrowth == b.PriceGrowth &&
           a.UnitCostGrowth == b.UnitCostGrowth && a.FixedCostGrowth == b.FixedCostGrowth &&
           a.Schedule == b.Schedule && a.ResidualPercent == b.ResidualPercent;
}

PlanSettings WithHorizon(const PlanSettings& settings, int years) {
    PlanSettings s = settings;
    years = std::clamp(years, kPlanMinYears, kPlanMaxYears);
    s.HorizonYears = years;
    const auto n = static_cast<std::size_t>(years);
    const Currency lastVolume = s.Volume.empty() ? Percent(100) : s.Volume.back();
    s.Volume.resize(n, lastVolume);
    for (auto* growth : {&s.PriceGrowth, &s.UnitCostGrowth, &s.FixedCostGrowth}) growth->resize(n - 1);
    // The shares of the years cut off are paid in the last year kept, so
    // that the schedule still pays all of the investments.
    std::int64_t dropped = 0;
    for (std::size_t k = n; k < s.Schedule.size(); ++k) dropped += s.Schedule[k].Units();
    s.Schedule.resize(n);
    s.Schedule[n - 1] = Currency::FromUnits(s.Schedule[n - 1].Units() + dropped);
    return s;
}

namespace {

PlanSettingsProblem Problem(std::string key, std::string rule) { return {std::move(key), std::move(rule)}; }

std::string RangeRule(const PlanRange& r) {
    return "значение должно быть от " + FormatWholeNumber(static_cast<Int64>(r.Low)) + " до " +
           FormatWholeNumber(static_cast<Int64>(r.High));
}

bool InRange(Currency value, const PlanRange& r) {
    const Extended x = value.ToExtended();
    return x >= r.Low && x <= r.High;
}

PlanSettingsProblem CheckList(const std::string& key, const Currency* values, std::size_t count,
                              std::size_t wanted, const PlanRange& range) {
    if (count != wanted)
        return Problem(key, "нужно значений: " + FormatWholeNumber(static_cast<Int64>(wanted)));
    for (std::size_t i = 0; i < count; ++i)
        if (!InRange(values[i], range)) return Problem(key, RangeRule(range));
    return {};
}

}  // namespace

PlanSettingsProblem CheckPlanSettings(const PlanSettings& s, bool withTotals) {
    if (s.HorizonYears < kPlanMinYears || s.HorizonYears > kPlanMaxYears)
        return Problem("horizon_years", "целое число лет от 1 до 30");
    if (s.Step != PlanStep::Year && s.Step != PlanStep::Month)
        return Problem("step", "шаг \"year\" или \"month\"");
    if (!InRange(s.DiscountRate, kDiscountRange)) return Problem("discount_rate", RangeRule(kDiscountRange));
    const auto n = static_cast<std::size_t>(s.HorizonYears);
    struct List {
        const char* key;
        const std::vector<Currency>* values;
        std::size_t wanted;
        PlanRange range;
    };
    const List lists[] = {
        {"volume", &s.Volume, n, kVolumeRange},
        {"price_growth", &s.PriceGrowth, n - 1, kGrowthRange},
        {"unit_cost_growth", &s.UnitCostGrowth, n - 1, kGrowthRange},
        {"fixed_cost_growth", &s.FixedCostGrowth, n - 1, kGrowthRange},
        {"investment_schedule", &s.Schedule, n, kShareRange},
    };
    for (const List& l : lists) {
        if (l.key == std::string("investment_schedule")) {
            // The seasonality comes before the schedule, as the report lists them.
            auto p = CheckList("seasonality", s.Seasonality.data(), s.Seasonality.size(), 12, kSeasonalityRange);
            if (p.Exists()) return p;
        }
        auto p = CheckList(l.key, l.values->data(), l.values->size(), l.wanted, l.range);
        if (p.Exists()) return p;
    }
    if (!InRange(s.ResidualPercent, kShareRange)) return Problem("residual_percent", RangeRule(kShareRange));
    if (withTotals) {
        std::int64_t seasons = 0;
        for (Currency m : s.Seasonality) seasons += m.Units();
        // A mean of 100 within 0.0001: the twelve within 0.0012 of 1200.
        if (std::llabs(seasons - 12 * Percent(100).Units()) > 12)
            return Problem("seasonality", "среднее по месяцам должно быть равно 100");
        std::int64_t shares = 0;
        for (Currency w : s.Schedule) shares += w.Units();
        if (shares != Percent(100).Units())
            return Problem("investment_schedule", "доли вложений в сумме должны составлять 100");
    }
    return {};
}

Extended PresentValue(const std::vector<Extended>& flows, Extended periodYears, Extended ratePercent) {
    const Extended v = std::pow(1 + ratePercent / 100, -periodYears);
    Extended sum = 0;
    for (auto it = flows.rbegin(); it != flows.rend(); ++it) sum = sum * v + *it;
    return sum;
}

namespace {

int Sign(Extended x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

// The present value as a polynomial in v, the discount factor of one period,
// and its derivative, by Horner's rule.
struct ValueAndSlope {
    Extended value, slope;
};
ValueAndSlope Polynomial(const std::vector<Extended>& flows, Extended v) {
    Extended p = 0, dp = 0;
    for (auto it = flows.rbegin(); it != flows.rend(); ++it) {
        dp = dp * v + p;
        p = p * v + *it;
    }
    return {p, dp};
}

// The root in v within [a, b], where the polynomial has opposite signs at the
// ends: Newton's steps kept inside the bracket, halving where a step would
// leave it or shrink it too slowly; to the precision of Extended.
Extended Root(const std::vector<Extended>& flows, Extended a, Extended b, int signA) {
    constexpr Extended eps = std::numeric_limits<Extended>::epsilon();
    // lo keeps the sign of a, hi the other one.
    Extended lo = a, hi = b;
    Extended x = (lo + hi) / 2, step = hi - lo, lastStep = step;
    ValueAndSlope f = Polynomial(flows, x);
    for (int iteration = 0; iteration < 200 && f.value != 0; ++iteration) {
        if (Sign(f.value) == signA)
            lo = x;
        else
            hi = x;
        // A Newton step below the precision of x: x is the root.
        if (f.slope != 0 && std::fabs(f.value / f.slope) <= 2 * eps * std::fabs(x)) break;
        const Extended newton = f.slope != 0 ? x - f.value / f.slope : lo;
        const bool inside = (newton - lo) * (newton - hi) < 0;
        lastStep = step;
        if (!inside || std::fabs(2 * f.value) > std::fabs(lastStep * f.slope)) {
            step = (hi - lo) / 2;
            x = lo + step;
        } else {
            step = newton - x;
            x = newton;
        }
        if (std::fabs(step) <= 2 * eps * std::fabs(x) || x == lo || x == hi) break;
        f = Polynomial(flows, x);
    }
    return x;
}

constexpr Extended kLowestRate = -0.99L;   // excluded
constexpr Extended kHighestRate = 100.0L;  // 10 000 %, included
// Grid intervals: a few where the flows change sign once (one root, only to
// be bracketed), many where they change more often.
constexpr int kCoarseGrid = 64;
constexpr int kFineGrid = 1024;

class RateSearch {
public:
    RateSearch(const std::vector<Extended>& flows, Extended periodYears)
        : flows_(flows), L_(periodYears),
          vLow_(std::pow(1 + kLowestRate, -periodYears)), vHigh_(std::pow(1 + kHighestRate, -periodYears)) {}

    // Brackets from a grid even in log(1 + i), scanned in double with all
    // points advancing together through the flows; each bracket is then
    // checked and solved in Extended.
    template <int G>
    std::vector<Extended> Scan() {
        std::array<double, G + 8> v{}, value{};
        const double ratio = std::pow(static_cast<double>(vHigh_ / vLow_), 1.0 / G);
        v[0] = static_cast<double>(vLow_);
        for (int j = 1; j < G + 8; ++j) v[j] = v[j - 1] * ratio;
        for (auto it = flows_.rbegin(); it != flows_.rend(); ++it) {
            const double f = static_cast<double>(*it);
            for (int j = 0; j < G + 8; ++j) value[j] = value[j] * v[j] + f;
        }
        const auto point = [&](int j) -> Extended { return j == 0 ? vLow_ : (j == G ? vHigh_ : v[j]); };
        const auto exact = [&](int j) { return Sign(Polynomial(flows_, point(j)).value); };
        int from = -1;  // the last grid point with a value other than 0
        for (int j = 0; j <= G; ++j) {
            // The end of the range belongs to it: its sign is taken exactly.
            const int s = j == G ? exact(G) : (value[j] > 0 ? 1 : (value[j] < 0 ? -1 : 0));
            if (s == 0 && j < G) continue;
            if (from >= 0 && (s == 0 || (value[from] > 0 ? 1 : -1) != s)) {
                int a = j - 1, b = j;
                int sa = exact(a), sb = exact(b);
                if (sb == 0) {
                    Add(point(b));
                } else if (sa == 0) {
                    if (a > 0) Add(point(a));
                } else {
                    // Where double and Extended disagree the root lies at a
                    // grid point: the next interval holds it.
                    if (sa == sb && a > 0) sa = exact(--a);
                    if (sa == sb && b < G) sb = exact(++b);
                    if (sa != sb && sa != 0 && sb != 0) Add(Root(flows_, point(b), point(a), sb));
                }
            }
            if (s != 0) from = j;
        }
        std::sort(rates_.begin(), rates_.end());
        rates_.erase(std::unique(rates_.begin(), rates_.end()), rates_.end());
        return rates_;
    }

private:
    void Add(Extended v) {
        const Extended rate = v == vHigh_ ? kHighestRate : (L_ == 1 ? 1 / v : std::pow(v, -1 / L_)) - 1;
        rates_.push_back(rate * 100);
    }

    const std::vector<Extended>& flows_;
    const Extended L_;
    // v falls as the rate rises: from vLow at −99 % to vHigh at 10 000 %.
    const Extended vLow_, vHigh_;
    std::vector<Extended> rates_;
};

}  // namespace

std::vector<Extended> RatesOfReturn(const std::vector<Extended>& flows, Extended periodYears) {
    // By Descartes' rule the present value, a polynomial in the discount
    // factor, has at most as many positive roots as the flows change sign.
    int changes = 0, last = 0;
    for (Extended f : flows) {
        const int s = Sign(f);
        if (s == 0) continue;
        if (last != 0 && s != last) ++changes;
        last = s;
    }
    if (changes == 0) return {};
    RateSearch search(flows, periodYears);
    return changes == 1 ? search.Scan<kCoarseGrid>() : search.Scan<kFineGrid>();
}

PlanFigure PlanMoneyFigure(Extended value) {
    PlanFigure f;
    f.Value = value;
    try {
        RoundMoney(value);
    } catch (const ArithmeticError&) {
        f.Gap = PlanGap::BeyondMoney;
    }
    return f;
}

std::string PlanMoneyText(Extended value) {
    try {
        return FormatMoney(RoundMoney(value));
    } catch (const ArithmeticError&) {
        return {};
    }
}

std::string PlanFigureText(const PlanFigure& figure) {
    return figure.Exists() ? PlanMoneyText(figure.Value) : std::string();
}

namespace {

PlanFigure Missing(PlanGap gap) {
    PlanFigure f;
    f.Gap = gap;
    return f;
}

// The moment after which the cumulative flow stays at 0 or above, in years.
PlanFigure PaybackOf(const std::vector<PlanPeriod>& periods, Extended PlanPeriod::*cumulative,
                     Extended PlanPeriod::*flow, Extended L) {
    int below = -1;
    for (std::size_t t = 0; t < periods.size(); ++t)
        if (periods[t].*cumulative < 0) below = static_cast<int>(t);
    if (below < 0) return PlanMoneyFigure(0);
    if (below + 1 == static_cast<int>(periods.size())) return Missing(PlanGap::NotPaidBack);
    const PlanPeriod& next = periods[static_cast<std::size_t>(below) + 1];
    const Extended owed = -(periods[static_cast<std::size_t>(below)].*cumulative);
    return PlanMoneyFigure((below + owed / (next.*flow)) * L);
}

}  // namespace

PlanPicture Plan(const EconomicInputs& inputs, const PlanSettings& settings) {
    PlanPicture plan;
    const EconomicPicture p = Evaluate(inputs);
    if (p.Failed()) {
        plan.Unavailable = PlanUnavailable::CalculationError;
        return plan;
    }
    if (!(inputs.Batch.ToExtended() > 0)) {
        plan.Unavailable = PlanUnavailable::NoBatch;
        return plan;
    }
    plan.Problem = CheckPlanSettings(settings);
    if (plan.Problem.Exists()) {
        plan.Unavailable = PlanUnavailable::Settings;
        return plan;
    }

    const Extended Q = p.UnitsPerPeriod[1];
    const Extended R = p.RevenuePerUnit, c = inputs.PageTotal[1];
    const Extended s = FromPercent(inputs.PageTotal[9]), r = FromPercent(inputs.PageTotal[10]);
    // The fixed costs per unit as the break-even point takes them, over a year.
    const Extended F = (p.Margin - p.ProfitAfterFixed) * Q;
    const Extended I = inputs.PageTotal[0];
    plan.RevenuePerUnit = R;
    plan.UnitCosts = c;
    plan.TurnoverShare = s;
    plan.ProfitShare = r;
    plan.FixedPerYear = F;
    plan.UnitsPerYear = Q;
    plan.Investments = I;

    const int N = settings.HorizonYears;
    const bool months = settings.Step == PlanStep::Month;
    const int perYear = months ? 12 : 1;
    const int T = N * perYear;
    const Extended L = months ? 1.0L / 12 : 1.0L;
    plan.PeriodYears = L;

    // The discount factors: whole years times the months within one, each a
    // product of one power.
    const Extended base = 1 + Share(settings.DiscountRate);
    std::array<Extended, 13> inYear{};
    inYear[0] = 1;
    const Extended month = months ? std::pow(base, -L) : 1 / base;
    for (int m = 1; m <= perYear; ++m) inYear[m] = inYear[m - 1] * month;

    std::array<Extended, 12> season{};
    for (std::size_t m = 0; m < 12; ++m) season[m] = months ? Share(settings.Seasonality[m]) : 1;

    plan.Periods.reserve(static_cast<std::size_t>(T) + 1);
    std::vector<Extended> flows;
    flows.reserve(static_cast<std::size_t>(T) + 1);
    PlanPeriod start;
    start.Investments = I * Share(settings.Schedule[0]);
    start.CashFlow = -start.Investments;
    start.Cumulative = start.CashFlow;
    start.DiscountFactor = 1;
    start.Discounted = start.CashFlow;
    start.DiscountedCumulative = start.CashFlow;
    plan.Periods.push_back(start);
    flows.push_back(start.CashFlow);

    Extended priceIndex = 1, unitIndex = 1, fixedIndex = 1, yearFactor = 1;
    Extended presentInvestments = start.Investments;
    Extended net = start.CashFlow, npv = start.Discounted;
    Extended cumulative = start.Cumulative, discountedCumulative = start.DiscountedCumulative;
    for (int y = 1; y <= N; ++y) {
        if (y > 1) {
            const auto g = static_cast<std::size_t>(y - 2);
            priceIndex = priceIndex * (1 + Share(settings.PriceGrowth[g]));
            unitIndex = unitIndex * (1 + Share(settings.UnitCostGrowth[g]));
            fixedIndex = fixedIndex * (1 + Share(settings.FixedCostGrowth[g]));
            yearFactor = yearFactor / base;
        }
        const Extended volume = Share(settings.Volume[static_cast<std::size_t>(y - 1)]);
        const Extended fixed = F * fixedIndex * L;
        // The next year's share is paid at the start of that year: the end of this one.
        const Extended nextShare = y < N ? I * Share(settings.Schedule[static_cast<std::size_t>(y)]) : 0;
        for (int m = 1; m <= perYear; ++m) {
            const int t = (y - 1) * perYear + m;
            PlanPeriod e;
            e.Period = t;
            e.Year = y;
            e.Month = m;
            e.Units = Q * volume * season[static_cast<std::size_t>(m - 1)] * L;
            e.Revenue = R * priceIndex * e.Units;
            e.UnitCosts = c * unitIndex * e.Units;
            e.TurnoverCosts = s * e.Revenue;
            e.FixedCosts = fixed;
            e.BeforeProfitCosts = e.Revenue - e.UnitCosts - e.TurnoverCosts - e.FixedCosts;
            e.ProfitCosts = r * std::max<Extended>(0, e.BeforeProfitCosts);
            e.NetProfit = e.BeforeProfitCosts - e.ProfitCosts;
            e.DiscountFactor = yearFactor * inYear[static_cast<std::size_t>(m)];
            if (m == perYear) e.Investments = nextShare;
            if (t == T) e.Residual = I * Share(settings.ResidualPercent);
            e.CashFlow = e.NetProfit - e.Investments + e.Residual;
            cumulative += e.CashFlow;
            e.Cumulative = cumulative;
            e.Discounted = e.CashFlow * e.DiscountFactor;
            discountedCumulative += e.Discounted;
            e.DiscountedCumulative = discountedCumulative;
            presentInvestments += e.Investments * e.DiscountFactor;
            net += e.CashFlow;
            npv += e.Discounted;
            flows.push_back(e.CashFlow);
            plan.Periods.push_back(e);
        }
    }

    plan.NetCash = PlanMoneyFigure(net);
    plan.Npv = PlanMoneyFigure(npv);
    plan.Irr = RatesOfReturn(flows, L);

    // Positive flows carried to the end at d, negative ones brought to the start.
    const Extended toEnd = 1 / plan.Periods.back().DiscountFactor;
    Extended gains = 0, costs = 0;
    for (const PlanPeriod& e : plan.Periods) {
        if (e.CashFlow > 0) gains += e.CashFlow * e.DiscountFactor * toEnd;
        if (e.CashFlow < 0) costs += -e.CashFlow * e.DiscountFactor;
    }
    plan.Mirr = gains > 0 && costs > 0 ? PlanMoneyFigure((std::pow(gains / costs, 1 / (T * L)) - 1) * 100)
                                       : Missing(PlanGap::NoFlows);
    plan.Pi = presentInvestments > 0 ? PlanMoneyFigure(1 + npv / presentInvestments) : Missing(PlanGap::NoInvestments);
    plan.Payback = PaybackOf(plan.Periods, &PlanPeriod::Cumulative, &PlanPeriod::CashFlow, L);
    plan.DiscountedPayback = PaybackOf(plan.Periods, &PlanPeriod::DiscountedCumulative, &PlanPeriod::Discounted, L);
    return plan;
}

}  // namespace kalmeto
