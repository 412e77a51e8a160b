/*
 * Turns the numbers of scenarios, critical values and risk runs into the texts and histogram bins
 * to be shown. TextsOf prepares a scenario's texts and ScenarioRowValue picks one out by row,
 * while BestScenario goes back to the numbers to compare the scenarios. ScenarioRows is the common
 * table behind both: it gives the order of the rows, when they are shown and which direction is
 * better. The functions keep no state between calls apart from that constant table.
 */
#include "windows/ScenarioTexts.h"

#include <algorithm>
#include <cmath>

#include "base/StringConstant.h"

namespace kalmeto {

const char* const kNoCriticalValue = "нет";

ScenarioTexts TextsOf(const ScenarioFigures& f) {
    ScenarioTexts t;
    // Everything stays empty, and Financing stays false, so the cash gap row also shows nothing
    // instead of claiming that there is no gap.
    if (f.CalculationError) return t;
    t.AnnualProfit = FigureText(f.NetPerYear);
    if (f.HasBreakEven) t.BreakEven = FormatMoney(f.BreakEven);
    if (f.HasPayback)
        t.Payback = {FormatWholeNumber(f.PaybackYears), FormatWholeNumber(f.PaybackMonths), FormatMoney(f.PaybackDays)};
    else
        t.Payback = {texts::NoPayback, texts::NoPayback, texts::NoPayback};
    // Having a plan is not enough: its figures may still be unavailable, and then their texts
    // remain empty.
    if (f.HasPlan && f.PlanMissing == PlanUnavailable::None) {
        t.Npv = PlanFigureText(f.Npv);
        for (Extended rate : f.Irr) t.Irr.push_back(PlanMoneyText(rate));
        t.DiscountedPayback = PlanFigureText(f.DiscountedPayback);
        if (f.HasFinancing) {
            t.Financing = true;
            t.MinDscr = PlanFigureText(f.MinDscr);
            if (f.FirstCashGap >= 0) t.FirstCashGap = FormatWholeNumber(f.FirstCashGap);
        }
    }
    return t;
}

const std::vector<ScenarioRowText>& ScenarioRows() {
    static const std::vector<ScenarioRowText> rows = {
        {ScenarioRow::AnnualProfit, "Чистая прибыль за год", false, true},
        {ScenarioRow::BreakEven, "Точка безубыточности (партия)", false, false},
        {ScenarioRow::Payback, "Срок окупаемости (лет, месяцев, дней)", false, false},
        {ScenarioRow::Npv, "ЧДД", true, true},
        {ScenarioRow::Irr, "ВНД, %", true, true},
        {ScenarioRow::DiscountedPayback, "Дисконтированный срок окупаемости, лет", true, false},
        {ScenarioRow::MinDscr, "Наименьший DSCR", true, true, true},
        // A gap later (or none) is better.
        {ScenarioRow::FirstCashGap, "Первый кассовый разрыв (период)", true, true, true},
    };
    return rows;
}

bool ScenarioRowShown(const ScenarioRowText& row, bool plan, bool loans) {
    // A loan row needs the plan as well, so loans without a plan do not bring it up.
    return (!row.PlanOnly || plan) && (!row.LoansOnly || (plan && loans));
}

std::string ScenarioRowValue(const ScenarioTexts& t, ScenarioRow row) {
    switch (row) {
        case ScenarioRow::AnnualProfit: return t.AnnualProfit;
        case ScenarioRow::BreakEven: return t.BreakEven;
        case ScenarioRow::Payback:
            // The first text decides for all three: it is empty after a failed calculation, and
            // without a payback the same words stand in each, so they are given once and not
            // joined by slashes.
            if (t.Payback[0].empty() || t.Payback[0] == texts::NoPayback) return t.Payback[0];
            return t.Payback[0] + " / " + t.Payback[1] + " / " + t.Payback[2];
        case ScenarioRow::Npv: return t.Npv;
        case ScenarioRow::Irr: {
            std::string text;
            for (const std::string& r : t.Irr) text += (text.empty() ? "" : "; ") + r;
            return text;
        }
        case ScenarioRow::DiscountedPayback: return t.DiscountedPayback;
        case ScenarioRow::MinDscr: return t.MinDscr;
        case ScenarioRow::FirstCashGap:
            // An empty gap has two meanings: with known financing there is no gap, otherwise
            // nothing is known and the text stays empty.
            return t.Financing && t.FirstCashGap.empty() ? std::string(kNoCriticalValue) : t.FirstCashGap;
    }
    return {};
}

namespace {

// The figure a row compares, when the scenario has one.
bool Compared(const ScenarioFigures& f, ScenarioRow row, Extended& value) {
    if (f.CalculationError) return false;
    const bool plan = f.HasPlan && f.PlanMissing == PlanUnavailable::None;
    switch (row) {
        case ScenarioRow::AnnualProfit:
            value = f.NetPerYear.Value;
            return f.NetPerYear.Exists();
        case ScenarioRow::BreakEven:
            value = f.BreakEven.ToExtended();
            return f.HasBreakEven;
        case ScenarioRow::Payback:
            value = static_cast<Extended>(f.PaybackYears) * 365 + f.PaybackMonths * 31 + f.PaybackDays.ToExtended();
            return f.HasPayback;
        case ScenarioRow::Npv:
            value = f.Npv.Value;
            return plan && f.Npv.Exists();
        case ScenarioRow::Irr:
            // Only a single rate says which variant earns more.
            if (!plan || f.Irr.size() != 1) return false;
            value = f.Irr[0];
            return true;
        case ScenarioRow::DiscountedPayback:
            value = f.DiscountedPayback.Value;
            return plan && f.DiscountedPayback.Exists();
        case ScenarioRow::MinDscr:
            value = f.MinDscr.Value;
            return plan && f.HasFinancing && f.MinDscr.Exists();
        case ScenarioRow::FirstCashGap:
            // No gap beats any period: one past the longest plan.
            value = f.FirstCashGap < 0 ? Extended(kPlanMaxYears * 12 + 1) : Extended(f.FirstCashGap);
            return plan && f.HasFinancing;
    }
    return false;
}

// As shown: two figures that show alike are alike.
Extended Shown(Extended x) {
    try {
        return RoundMoney(x).ToExtended();
    } catch (const ArithmeticError&) {
        // A figure too large to round still takes part in the comparison, unrounded.
        return x;
    }
}

}  // namespace

int BestScenario(const std::vector<ScenarioFigures>& figures, ScenarioRow row) {
    bool higher = true;
    for (const ScenarioRowText& r : ScenarioRows())
        if (r.Row == row) higher = r.HigherBetter;
    int best = -1, count = 0;
    Extended bestValue = 0;
    bool tie = false;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        Extended v = 0;
        if (!Compared(figures[i], row, v)) continue;
        v = Shown(v);
        ++count;
        // A strictly better figure clears an earlier tie. Where higher is better, 10, 10, 12 gives
        // column 2, while 12, 12, 10 ends in a tie and gives -1.
        if (best < 0 || (higher ? v > bestValue : v < bestValue)) {
            best = static_cast<int>(i);
            bestValue = v;
            tie = false;
        } else if (v == bestValue) {
            tie = true;
        }
    }
    // A lone figure is not marked as best, since it has nothing to beat.
    return count >= 2 && !tie ? best : -1;
}

Scenario BaseScenario() {
    Scenario s;
    s.Name = kBaseScenarioName;
    return s;
}

std::string ChangePercentText(Currency percent) {
    const std::int64_t units = percent.Units();
    if (units == 0) return "0 %";
    // Formatted without its sign, because the sign is put in front separately.
    const std::string magnitude = FormatMoney(Currency::FromUnits(units < 0 ? -units : units));
    // A real minus sign, as in print.
    return (units < 0 ? "\xE2\x88\x92" : "+") + magnitude + " %";
}

std::string CriticalText(const CriticalValue& value) {
    return value.Exists ? PlanMoneyText(value.Percent) : std::string();
}

std::string SafetyText(SensitivityFactor factor, const CriticalValue& value, bool profitNow) {
    if (!value.Exists) return kNoCriticalValue;
    const std::string amount = PlanMoneyText(std::fabs(value.Percent)) + " %";
    // Without a profit now, the value is the way to zero and keeps its sign. With a profit it is a
    // margin, and the sign becomes a word: -12.5 says that the factor may fall by 12.5.
    if (!profitNow) return "до нуля: " + std::string(value.Percent < 0 ? "\xE2\x88\x92" : "+") + amount;
    (void)factor;
    return std::string(value.Percent < 0 ? "может снизиться на " : "может вырасти на ") + amount;
}

RiskHistogram HistogramOf(const RiskResult& r, int bins) {
    RiskHistogram h;
    if (!r.Available() || r.Outcomes.empty() || bins < 1) return h;
    h.Axis = r.HasNpv ? "ЧДД" : "Чистая прибыль за год";
    const RiskFigures& f = r.HasNpv ? r.Npv : r.AnnualProfit;
    h.P10 = f.P10;
    h.P50 = f.P50;
    h.P90 = f.P90;
    const Extended lo = r.Outcomes.front(), hi = r.Outcomes.back();  // ascending
    if (!(hi > lo)) {
        // One value: a bar of some width around it.
        const Extended half = std::max<Extended>(1, std::fabs(lo) / 100);
        h.Edges = {lo - half, lo + half};
        h.Counts = {static_cast<int>(r.Outcomes.size())};
        return h;
    }
    const Extended width = (hi - lo) / bins;
    // The last edge is the largest outcome itself, so rounding in the sum cannot leave it short of
    // that value.
    for (int k = 0; k <= bins; ++k) h.Edges.push_back(k == bins ? hi : lo + width * k);
    h.Counts.assign(static_cast<std::size_t>(bins), 0);
    for (Extended x : r.Outcomes) {
        auto k = static_cast<int>(std::floor((x - lo) / width));
        // The largest outcome would fall one past the end. From 0 to 300 in 30 bins the width is
        // 10: 25 goes to bin 2, while 300 gives 30 and is clamped to 29. Every outcome is
        // therefore counted once.
        ++h.Counts[static_cast<std::size_t>(std::clamp(k, 0, bins - 1))];
    }
    return h;
}

std::string RiskReason(const RiskResult& r) {
    switch (r.Unavailable) {
        case RiskUnavailable::None: return {};
        case RiskUnavailable::Settings: return "диапазоны факторов заданы с ошибкой";
        case RiskUnavailable::CalculationError:
            return "расчет заканчивается ошибкой (у проекта или при некоторых значениях факторов)";
        case RiskUnavailable::Cancelled: return "расчет прерван";
    }
    return {};
}

}  // namespace kalmeto
