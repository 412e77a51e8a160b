/*
 * Turns the plan's enums, keys and figures into the Russian texts the user reads; nothing here
 * changes after it is built. Two static tables, one of indicators and one of period columns, fix
 * the order and the keys, and the window loops over them instead of naming the figures itself. For
 * one indicator, PlanIndicatorValue gives the text and PlanIndicatorGap what to say about it. Both
 * ask plan.Available() first, and for an unavailable plan the value is empty and PlanReason
 * supplies the explanation. The rates of return are a list rather than one figure, so both handle
 * Irr before looking up a figure.
 */
#include "windows/PlanTexts.h"

namespace kalmeto {

// Used by PlanIndicatorGap and by the window's note label, so both say the same. The extern
// declaration in the header gives this const pointer external linkage; without it the name would
// be local to this source.
const char* const kPlanSeveralRates =
    "Денежный поток меняет знак больше одного раза: ставок, при которых ЧДД равен нулю, несколько.";

// Any step but Month reads as "year".
const char* PlanStepKey(PlanStep step) { return step == PlanStep::Month ? "month" : "year"; }

// A key not in the list comes back unchanged, so a message built from it still names the setting
// somehow. PlanReason passes the key of the problem, the window the keys of its table rows.
std::string PlanSettingName(const std::string& key) {
    if (key == "horizon_years") return "Горизонт, лет";
    if (key == "step") return "Шаг";
    if (key == "discount_rate") return "Ставка дисконтирования, % в год";
    if (key == "volume") return "Объём выпуска, % от расчётного";
    if (key == "seasonality") return "Сезонность, % по месяцам";
    if (key == "price_growth") return "Рост цены, % в год";
    if (key == "unit_cost_growth") return "Рост затрат на единицу, % в год";
    if (key == "fixed_cost_growth") return "Рост постоянных затрат, % в год";
    if (key == "investment_schedule") return "График вложений, % от вложений";
    if (key == "residual_percent") return "Остаточная стоимость, % от вложений";
    return key;
}

// Only the Settings case uses plan.Problem. The full stop is added here, so a rule is expected
// without one: the key "step" with a rule R gives "План недоступен: Шаг: R."
std::string PlanReason(const PlanPicture& plan) {
    switch (plan.Unavailable) {
        case PlanUnavailable::None: return {};
        case PlanUnavailable::CalculationError: return "План недоступен: ошибка при вводе данных.";
        case PlanUnavailable::NoBatch: return "План недоступен: расчетная партия должна быть больше нуля.";
        case PlanUnavailable::Settings:
            return "План недоступен: " + PlanSettingName(plan.Problem.Key) + ": " + plan.Problem.Rule + ".";
    }
    // Reached only for a value outside the enumerators. The switch has no default, so a compiler
    // that checks switches can point out an enumerator added later.
    return {};
}

// An empty result means there is nothing to explain; the window then shows the indicator's meaning
// as the hint instead.
std::string PlanGapText(PlanGap gap) {
    switch (gap) {
        case PlanGap::None: return {};
        case PlanGap::BeyondMoney: return "Значение выходит за пределы допустимых денежных сумм.";
        case PlanGap::NoSignChange:
            return "Денежный поток не меняет знак: ставки, при которой ЧДД равен нулю, нет.";
        case PlanGap::NoFlows: return "Нет положительных или нет отрицательных денежных потоков.";
        case PlanGap::NoInvestments: return "Нет вложений: дисконтированные вложения не больше нуля.";
        case PlanGap::NotPaidBack: return "не окупается за горизонт";
    }
    return {};
}

// Period 0 is the start, whatever its year and month say. Year counts from 1, so with firstYear
// 2024 a period of Year 2 and Month 3 gives "2025" by years and "03.2025" by months.
std::string PlanPeriodLabel(const PlanPeriod& period, PlanStep step, int firstYear) {
    if (period.Period == 0) return "начало";
    // Widened before the addition, so the sum is worked out in 64 bits.
    const std::string year = FormatWholeNumber(static_cast<Int64>(firstYear) + period.Year - 1);
    if (step == PlanStep::Year) return year;
    return (period.Month < 10 ? "0" : "") + FormatWholeNumber(period.Month) + "." + year;
}

// Built once, on the first call, and alive until the program ends, so callers may keep the
// reference. The window creates one field per entry and later pairs fields and entries by index,
// so the order here is also the order on screen.
const std::vector<PlanIndicatorText>& PlanIndicatorTexts() {
    static const std::vector<PlanIndicatorText> texts = {
        {PlanIndicator::NetCash, "net_cash", "ЧД — чистый доход",
         "Сумма денежных потоков за весь горизонт, без дисконтирования."},
        {PlanIndicator::Npv, "npv", "ЧДД — чистый дисконтированный доход",
         "Денежные потоки, приведённые к началу по ставке дисконтирования; больше нуля — проект выгоден."},
        {PlanIndicator::Irr, "irr", "ВНД — внутренняя норма доходности, % в год",
         "Ставка дисконтирования, при которой ЧДД равен нулю."},
        {PlanIndicator::Mirr, "mirr", "МВНД — модифицированная внутренняя норма доходности, % в год",
         "Доходность, если поступления вкладываются, а вложения финансируются под ставку дисконтирования."},
        {PlanIndicator::Pi, "pi", "ИД — индекс доходности",
         "Единица плюс ЧДД на единицу дисконтированных вложений (все вложения графика); больше 1 — проект выгоден."},
        {PlanIndicator::Payback, "payback_years", "Срок окупаемости, лет",
         "Когда накопленный денежный поток становится не меньше нуля и больше не опускается ниже."},
        {PlanIndicator::DiscountedPayback, "discounted_payback_years", "Дисконтированный срок окупаемости, лет",
         "То же для дисконтированного денежного потока."},
    };
    return texts;
}

namespace {

// The pointer leads into the caller's plan and is good only as long as that plan is. Irr gives
// null because its rates are a list; callers must deal with it before they dereference the result.
const PlanFigure* Figure(const PlanPicture& plan, PlanIndicator indicator) {
    switch (indicator) {
        case PlanIndicator::NetCash: return &plan.NetCash;
        case PlanIndicator::Npv: return &plan.Npv;
        case PlanIndicator::Mirr: return &plan.Mirr;
        case PlanIndicator::Pi: return &plan.Pi;
        case PlanIndicator::Payback: return &plan.Payback;
        case PlanIndicator::DiscountedPayback: return &plan.DiscountedPayback;
        case PlanIndicator::Irr: return nullptr;
    }
    return nullptr;
}

}  // namespace

std::string PlanIndicatorValue(const PlanPicture& plan, PlanIndicator indicator) {
    if (!plan.Available()) return {};
    if (indicator == PlanIndicator::Irr) {
        std::string text;
        // The separator goes in front of each rate but the first, which is known by the text still
        // being empty. Two rates A and B give "A; B", in the order of the list; no rates give an
        // empty text.
        for (Extended rate : plan.Irr) text += (text.empty() ? "" : "; ") + PlanMoneyText(rate);
        return text;
    }
    // Not null here: Irr, the one indicator without a figure, has returned above.
    return PlanFigureText(*Figure(plan, indicator));
}

// A text here does not always mean an empty value: with two or more rates the value lists them and
// this returns the note about several rates.
std::string PlanIndicatorGap(const PlanPicture& plan, PlanIndicator indicator) {
    if (!plan.Available()) return PlanReason(plan);
    if (indicator == PlanIndicator::Irr) {
        if (plan.Irr.empty()) return PlanGapText(PlanGap::NoSignChange);
        return plan.Irr.size() > 1 ? kPlanSeveralRates : std::string();
    }
    return PlanGapText(Figure(plan, indicator)->Gap);
}

// Each entry pairs a heading with a pointer to a PlanPeriod member, read as period.*Field. The
// window sizes its table from this list and puts entry c into column c + 1, after the period
// label, so a new entry brings its own column.
const std::vector<PlanColumn>& PlanColumns() {
    static const std::vector<PlanColumn> columns = {
        {"units", "Продукции, ед.", &PlanPeriod::Units},
        {"revenue", "Выручка", &PlanPeriod::Revenue},
        {"unit_costs", "Затраты на единицу", &PlanPeriod::UnitCosts},
        {"turnover_costs", "Затраты от оборота", &PlanPeriod::TurnoverCosts},
        {"fixed_costs", "Постоянные затраты", &PlanPeriod::FixedCosts},
        {"profit_costs", "Затраты от прибыли", &PlanPeriod::ProfitCosts},
        {"net_profit", "Чистая прибыль", &PlanPeriod::NetProfit},
        {"investments", "Вложения", &PlanPeriod::Investments},
        {"residual", "Остаточная стоимость", &PlanPeriod::Residual},
        {"cash_flow", "Денежный поток", &PlanPeriod::CashFlow},
        {"cumulative", "Накопленный поток", &PlanPeriod::Cumulative},
        {"discount_factor", "Коэффициент дисконтирования", &PlanPeriod::DiscountFactor},
        {"discounted", "Дисконтированный поток", &PlanPeriod::Discounted},
        {"discounted_cumulative", "Накопленный дисконтированный поток", &PlanPeriod::DiscountedCumulative},
    };
    return columns;
}

}  // namespace kalmeto
