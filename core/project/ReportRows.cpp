// The texts the writers share and the report's tables as rows.
#include "project/Report.h"

#include <sstream>

#include "base/Numbers.h"
#include "project/ReportWriting.h"
#include "windows/AnalysisWindow.h"
#include "windows/FinancingTexts.h"
#include "windows/PlanTexts.h"
#include "windows/ScenarioTexts.h"

namespace kalmeto {

// Valid text comes back as it is. Otherwise each sequence DecodeUtf8 accepts is copied whole and
// each byte it rejects becomes U+FFFD: the three bytes 'a', 0xFF, 'b' give 'a', U+FFFD, 'b', five
// bytes in all.
std::string CleanUtf8(const std::string& text) {
    if (IsValidUtf8(text)) return text;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const int n = DecodeUtf8(text, i, cp);
        // No character starts at this byte. Stepping one byte, not more, lets decoding pick up
        // again at the very next one, and it also guarantees that the loop ends.
        if (n <= 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, static_cast<std::size_t>(n));
            i += static_cast<std::size_t>(n);
        }
    }
    return out;
}

// Replaces control characters by U+FFFD, line breaks, tabs and the escape character among them, so
// a value can neither break its line nor steer the terminal. Line ends that the report needs must
// therefore be added after this call, not passed through it.
std::string TerminalText(const std::string& text) {
    // Cleaning comes first: in valid UTF-8 the byte 0xC2 can only start a two-byte character,
    // which the C1 test below relies on.
    const std::string clean = CleanUtf8(text);
    std::string out;
    // Only a first guess at the size: a replaced C0 control or DEL grows from one byte to three.
    out.reserve(clean.size());
    for (std::size_t i = 0; i < clean.size();) {
        const unsigned char c = static_cast<unsigned char>(clean[i]);
        if (c < 0x20 || c == 0x7F) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else if (c == 0xC2 && i + 1 < clean.size() && static_cast<unsigned char>(clean[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(clean[i + 1]) <= 0x9F) {
            out += "\xEF\xBF\xBD";  // C1 controls, U+0080 to U+009F
            // Both bytes go together; stepping over one would leave a stray continuation byte in
            // the output.
            i += 2;
        } else {
            // Longer characters pass through here byte by byte. Their continuation bytes lie
            // between 0x80 and 0xBF, so neither test above can match in the middle of a character.
            out.push_back(clean[i]);
            ++i;
        }
    }
    return out;
}

// Strips spaces only; tabs and line breaks stay. For "  ab " the first kept index is 2 and the
// last is 3, so two characters are taken.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    // Empty or all-space text has to leave here, since substr throws when its start is npos.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Runs a writer through its required order: Begin, the pages as they stand in the picture, then
// End. The writer must have been built on this same text stream, and must have passed on what it
// buffered by the time End returns, because the result is read straight afterwards.
std::string Written(ReportSink&& writer, std::ostringstream& text, const ReportPicture& p) {
    writer.Begin(p);
    for (const ReportPage& page : p.Pages) writer.Page(page);
    writer.End(p);
    // The string is taken from the stream as an rvalue, so the caller should not read the stream
    // again.
    return std::move(text).str();
}

std::vector<std::string> MoneyTexts(const std::vector<Currency>& values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (Currency v : values) texts.push_back(FormatMoney(v));
    return texts;
}

// The calculated own funds win once the financing is available; until then the entered amount is
// shown, or a blank if none was given. FinancingApplied must be set when the financing is
// unavailable, as it is dereferenced without a check; FinancingSettingsRows tests it first.
std::string OwnFundsText(const ReportPicture& p) {
    if (p.Financing.Available()) return PlanMoneyText(p.Financing.OwnFunds);
    return p.FinancingApplied->OwnFundsGiven ? FormatMoney(p.FinancingApplied->OwnFunds) : std::string();
}

// The two reasons AnalysisUnavailable chooses between. They carry no brackets or line end, so that
// each writer can frame them in its own way.
const char* const kAnalysisUnavailableError = "анализ недоступен: ошибка при вводе данных";
const char* const kAnalysisUnavailableBatch = "анализ недоступен: расчетная партия должна быть больше нуля";

// The analysis' figures as label and value rows.
ReportTable AnalysisFigureRows(const ReportPicture& p) {
    const EconomicAnalysis& a = p.Analysis;
    ReportTable rows = {{"Маржинальный доход на единицу", FigureText(a.Margin)},
                        {"Постоянные затраты за год", FigureText(a.FixedCosts)},
                        {"Продукции за год, ед.", FigureText(a.Units)}};
    // Without a margin of safety its three rows shrink to a single one with a blank value, so the
    // rows after it have no fixed index: the operating leverage is row 6 in one case and row 4 in
    // the other, counted from 0.
    if (a.MarginOfSafety) {
        rows.push_back({"Запас финансовой прочности, %", FigureText(a.MarginOfSafety->Percent)});
        rows.push_back({"Запас финансовой прочности, ед.", FigureText(a.MarginOfSafety->Units)});
        rows.push_back({"Запас финансовой прочности в выручке за год", FigureText(a.MarginOfSafety->RevenuePerYear)});
    } else {
        rows.push_back({"Запас финансовой прочности", ""});
    }
    rows.push_back({"Операционный рычаг", FigureText(a.OperatingLeverage)});
    rows.push_back({"Минимальная цена", FigureText(a.MinimumPrice)});
    // These rows depend on the question, not on the answer: when a target was asked for but the
    // analysis holds none, the label still appears with a blank value.
    if (p.TargetAsked) {
        rows.push_back({"Целевая прибыль за год", a.TargetProfit ? FigureText(MoneyFigure(*a.TargetProfit)) : ""});
        rows.push_back({"Партия для целевой прибыли", FigureText(a.TargetBatch)});
        rows.push_back({"Цена для целевой прибыли", FigureText(a.TargetPrice)});
    }
    return rows;
}

// Nine cells in each row. The last column has a blank header and is filled only for a row whose
// calculation failed, so an error is marked without shifting the figures.
ReportTable SensitivityRows(const EconomicAnalysis& a) {
    ReportTable rows = {{"Фактор", "Изменение", "Годовая прибыль", "Чистая прибыль", "Безубыточность", "лет",
                         "месяцев", "дней", ""}};
    for (const SensitivityRow& row : a.Sensitivity) {
        const TSensitivityTexts t = SensitivityTexts(row);
        rows.push_back({FactorName(row.Factor), ChangeText(row.ChangePercent), t.AnnualProfit, t.NetProfit,
                        t.BreakEven, t.Payback[0], t.Payback[1], t.Payback[2],
                        row.CalculationError ? "ошибка расчета" : ""});
    }
    return rows;
}

// Amounts are wrapped by MoneyFigure first because FigureText formats figures, not plain money.
// The order of the cells must follow the header row.
ReportTable ChartRows(const EconomicAnalysis& a) {
    ReportTable rows = {{"Партия", "Выручка", "Затраты", "Постоянные", "Прибыль"}};
    for (const ChartPoint& pt : a.Chart)
        rows.push_back({FigureText(MoneyFigure(pt.Batch)), FigureText(MoneyFigure(pt.Revenue)),
                        FigureText(MoneyFigure(pt.TotalCosts)), FigureText(MoneyFigure(pt.FixedCosts)),
                        FigureText(MoneyFigure(pt.Profit))});
    return rows;
}

// Rows differ in length here: a name, then one value for a single setting or several for a series.
// Readers must go by the size of each row; the text writer joins everything after the first cell.
ReportTable PlanSettingsRows(const PlanSettings& s) {
    // The values arrive as the lambda's own copy, so the name can be put in front without touching
    // the settings.
    auto row = [](const char* key, std::vector<std::string> values) {
        values.insert(values.begin(), PlanSettingName(key));
        return values;
    };
    return {
        row("horizon_years", {FormatWholeNumber(s.HorizonYears)}),
        row("step", {s.Step == PlanStep::Month ? "по месяцам" : "по годам"}),
        row("discount_rate", {FormatMoney(s.DiscountRate)}),
        row("volume", MoneyTexts(s.Volume)),
        row("seasonality", MoneyTexts({s.Seasonality.begin(), s.Seasonality.end()})),
        row("price_growth", MoneyTexts(s.PriceGrowth)),
        row("unit_cost_growth", MoneyTexts(s.UnitCostGrowth)),
        row("fixed_cost_growth", MoneyTexts(s.FixedCostGrowth)),
        row("investment_schedule", MoneyTexts(s.Schedule)),
        row("residual_percent", {FormatMoney(s.ResidualPercent)}),
    };
}

// Gives no rows at all, not even a header, when there is no plan or it could not be calculated.
// The header and the periods both walk PlanColumns(), which keeps every figure under its name when
// that list changes.
ReportTable PlanPeriodRows(const ReportPicture& p) {
    ReportTable rows;
    if (!p.PlanSettingsApplied || !p.Plan.Available()) return rows;
    std::vector<std::string> header = {"Период"};
    for (const PlanColumn& c : PlanColumns()) header.push_back(c.Name);
    rows.push_back(std::move(header));
    for (const PlanPeriod& e : p.Plan.Periods) {
        std::vector<std::string> row = {PlanPeriodLabel(e, p.PlanSettingsApplied->Step, p.PlanFirstYear)};
        // Field is a pointer to a member of the period, so a column's own entry decides which
        // figure is read.
        for (const PlanColumn& c : PlanColumns()) row.push_back(PlanMoneyText(e.*c.Field));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Scenarios run across and figures run down. Result 0 is the base case and result i belongs to
// Scenarios[i - 1], the order AddEngineFigures stores them in: two scenarios give three results,
// and result 2 takes its name from Scenarios[1].
ReportTable ScenarioTableRows(const ReportPicture& p) {
    ReportTable rows;
    if (p.Scenarios.empty()) return rows;
    std::vector<ScenarioTexts> texts;
    std::vector<std::string> header = {"Сценарий"};
    for (std::size_t i = 0; i < p.ScenarioResults.size(); ++i) {
        header.push_back(i == 0 ? std::string(kBaseScenarioName) : p.Scenarios[i - 1].Name);
        texts.push_back(TextsOf(p.ScenarioResults[i]));
    }
    rows.push_back(header);
    // Changes is indexed by a factor's position in kSensitivityFactors, so both must keep the same
    // order. The base column has no entry in Scenarios and shows a default Currency instead.
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
        std::vector<std::string> row = {FactorName(kSensitivityFactors[f]) + ", изменение"};
        for (std::size_t i = 0; i < p.ScenarioResults.size(); ++i)
            row.push_back(i == 0 ? ChangePercentText(Currency()) : ChangePercentText(p.Scenarios[i - 1].Changes[f]));
        rows.push_back(row);
    }
    const bool plan = p.PlanSettingsApplied.has_value();
    if (plan) {
        std::vector<std::string> row = {"Ставка дисконтирования, %"};
        for (std::size_t i = 0; i < p.ScenarioResults.size(); ++i) {
            // The test i > 0 must come first: for the base column i - 1 would wrap round to a huge
            // index. A scenario without a rate of its own shows the plan's rate.
            const bool own = i > 0 && p.Scenarios[i - 1].OwnDiscountRate;
            row.push_back(FormatMoney(own ? p.Scenarios[i - 1].DiscountRate : p.PlanSettingsApplied->DiscountRate));
        }
        rows.push_back(row);
    }
    const bool loans = p.FinancingApplied.has_value();
    for (const ScenarioRowText& r : ScenarioRows()) {
        // Rows that need a plan or loans can be left out here, so the table's height depends on
        // what the project has.
        if (!ScenarioRowShown(r, plan, loans)) continue;
        std::vector<std::string> row = {r.Name};
        // An index into the results, and so into texts as well. A value that matches no column
        // simply leaves the row unmarked.
        const int best = BestScenario(p.ScenarioResults, r.Row);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::string value = ScenarioRowValue(texts[i], r.Row);
            if (static_cast<int>(i) == best) value += " *";
            row.push_back(value);
        }
        rows.push_back(row);
    }
    return rows;
}

// Two columns, or three with a plan. HasPlan is asked for the header and again for each row, and
// the two places must agree or the cells would not match the header.
ReportTable CriticalValueRows(const ReportPicture& p) {
    ReportTable rows;
    if (!p.Critical.Available) return rows;
    std::vector<std::string> header = {"Фактор", "Прибыль за год = 0, %"};
    if (p.Critical.HasPlan) header.push_back("ЧДД = 0, %");
    rows.push_back(header);
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
        // A missing critical value gets a fixed text, so it can't be mistaken for a change of zero
        // percent.
        const auto text = [](const CriticalValue& v) { return v.Exists ? PlanMoneyText(v.Percent) : std::string(kNoCriticalValue); };
        std::vector<std::string> row = {FactorName(kSensitivityFactors[f]), text(p.Critical.ProfitZero[f])};
        if (p.Critical.HasPlan) row.push_back(text(p.Critical.NpvZero[f]));
        rows.push_back(row);
    }
    return rows;
}

// Rows of mixed length: settings with two cells, a lone reason if the simulation gave nothing,
// otherwise a five-cell header with its figures, followed by pairs again. The run count and the
// seed come first, so they are shown even when there is no result.
ReportTable RiskRows(const ReportPicture& p) {
    ReportTable rows;
    if (!p.RiskApplied) return rows;
    const RiskResult& r = p.Risk;
    rows.push_back({"Прогонов", FormatWholeNumber(p.RiskApplied->Runs)});
    rows.push_back({"Начальное число", FormatWholeNumber(static_cast<Int64>(p.RiskApplied->Seed))});
    if (!r.Available()) {
        rows.push_back({RiskReason(r)});
        return rows;
    }
    rows.push_back({"", "Среднее", "P10", "P50", "P90"});
    const auto figures = [](const char* name, const RiskFigures& f) {
        return std::vector<std::string>{name, PlanMoneyText(f.Mean), PlanMoneyText(f.P10), PlanMoneyText(f.P50),
                                        PlanMoneyText(f.P90)};
    };
    rows.push_back(figures("Чистая прибыль за год", r.AnnualProfit));
    if (r.HasNpv) rows.push_back(figures("ЧДД", r.Npv));
    if (r.HasMinDscr) rows.push_back(figures("Наименьший DSCR", r.MinDscr));
    // The label has to name the measure behind the percentage: net present value below zero if
    // there is one, otherwise a profit of zero or less. Zero itself counts as a loss only in the
    // second wording.
    rows.push_back({r.HasNpv ? "Вероятность убытка (ЧДД < 0), %" : "Вероятность убытка (прибыль <= 0), %",
                    PlanMoneyText(r.LossPercent)});
    for (const FactorRank& k : r.Ranks)
        rows.push_back({"Ранговая корреляция: " + FactorName(k.Factor), PlanMoneyText(k.RankCorrelation)});
    return rows;
}

// Both the value and the gap text are passed on, in cells 1 and 2, and the writer decides which to
// show. PlanText takes the gap only when the value is empty.
ReportTable PlanIndicatorRows(const PlanPicture& plan) {
    ReportTable rows;
    for (const PlanIndicatorText& t : PlanIndicatorTexts()) {
        const std::string value = PlanIndicatorValue(plan, t.Indicator);
        rows.push_back({t.Name, value, PlanIndicatorGap(plan, t.Indicator)});
    }
    return rows;
}

// Two settings of two cells are followed by an eight-column table of loans with its own header,
// all in one ReportTable.
ReportTable FinancingSettingsRows(const ReportPicture& p) {
    ReportTable rows;
    if (!p.FinancingApplied) return rows;
    const FinancingSettings& s = *p.FinancingApplied;
    rows.push_back({FinancingSettingName("own_funds"), OwnFundsText(p)});
    rows.push_back({FinancingSettingName("dscr_threshold"), FormatMoney(s.DscrThreshold)});
    rows.push_back({"Кредит", "Сумма", "Ставка, % в год", "Срок, мес.", "Льготный период, мес.", "Погашение",
                    "Платежей в год", "Год получения"});
    for (std::size_t k = 0; k < s.Loans.size(); ++k) {
        const Loan& l = s.Loans[k];
        rows.push_back({LoanTitle(s, k), FormatMoney(l.Amount), FormatMoney(l.Rate), FormatWholeNumber(l.TermMonths),
                        FormatWholeNumber(l.GraceMonths), LoanKindName(l.Kind), FormatWholeNumber(l.PaymentsPerYear),
                        FormatWholeNumber(l.StartYear)});
    }
    return rows;
}

// The plan settings are dereferenced here without a check. That holds because AddEngineFigures
// sets FinancingApplied only in the branch that has already set PlanSettingsApplied.
ReportTable FinancingPeriodRows(const ReportPicture& p) {
    ReportTable rows;
    if (!p.FinancingApplied || !p.Financing.Available()) return rows;
    std::vector<std::string> header = {"Период"};
    for (const FinancingColumn& c : FinancingColumns()) {
        // The DSCR is not one of FinancingColumns(), so it is slipped in just before net profit.
        // The loop over the periods repeats the same test; changing only one of them would shift
        // the figures against the header.
        if (std::string(c.Key) == "net_profit") header.push_back(kDscrColumnName);
        header.push_back(c.Name);
    }
    rows.push_back(std::move(header));
    for (const FinancingPeriod& e : p.Financing.Periods) {
        std::vector<std::string> row = {FinancingPeriodLabel(e.Period, *p.PlanSettingsApplied, p.PlanFirstYear)};
        for (const FinancingColumn& c : FinancingColumns()) {
            if (std::string(c.Key) == "net_profit") row.push_back(DscrText(e));
            row.push_back(PlanMoneyText(e.*c.Field));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

ReportTable FinancingIndicatorTable(const ReportPicture& p) {
    ReportTable rows;
    if (!p.FinancingApplied) return rows;
    for (const FinancingIndicatorRow& r :
         FinancingIndicatorRows(p.Financing, *p.PlanSettingsApplied, p.PlanFirstYear))
        rows.push_back({r.Name, r.Value, r.Gap});
    return rows;
}

// The index counts from 0, and one past the last loan gives an empty table. The schedule isn't
// kept in the picture: each call works it out from the loan, the horizon and the step.
ReportTable LoanScheduleRows(const ReportPicture& p, std::size_t loan) {
    ReportTable rows;
    if (!p.FinancingApplied || loan >= p.FinancingApplied->Loans.size()) return rows;
    rows.push_back({"Платёж", "Дата", "Проценты", "Погашение долга", "Остаток долга"});
    const PlanSettings& plan = *p.PlanSettingsApplied;
    for (const LoanPayment& pay : LoanSchedule(p.FinancingApplied->Loans[loan], plan.HorizonYears, plan.Step))
        rows.push_back({FormatWholeNumber(pay.Number), PaymentDate(pay.Month, p.PlanFirstYear),
                        PlanMoneyText(pay.Interest), PlanMoneyText(pay.Principal), PlanMoneyText(pay.Balance)});
    return rows;
}

// Folds the payments into one row per year by running through the schedule once. This needs the
// payments in month order; otherwise a year could appear twice. A year without payments gets no
// row.
ReportTable LoanScheduleByYears(const ReportPicture& p, std::size_t loan) {
    ReportTable rows;
    if (!p.FinancingApplied || loan >= p.FinancingApplied->Loans.size()) return rows;
    rows.push_back({"Год", "Проценты", "Погашение долга", "Остаток долга на конец года"});
    const PlanSettings& plan = *p.PlanSettingsApplied;
    const std::vector<LoanPayment> schedule = LoanSchedule(p.FinancingApplied->Loans[loan], plan.HorizonYears, plan.Step);
    for (std::size_t i = 0; i < schedule.size();) {
        // Months count from 1, so 1 to 12 give year 0 and 13 gives year 1. With a first plan year
        // of 2030, month 13 is shown under 2031.
        const int year = (schedule[i].Month - 1) / 12;
        Extended interest = 0, principal = 0, balance = 0;
        // The outer index moves here. The first payment always belongs to its own year, so each
        // round takes at least one and the outer loop ends.
        for (; i < schedule.size() && (schedule[i].Month - 1) / 12 == year; ++i) {
            interest += schedule[i].Interest;
            principal += schedule[i].Principal;
            // Overwritten, not added up: what stays is the debt after the year's last payment.
            balance = schedule[i].Balance;
        }
        rows.push_back({FormatWholeNumber(static_cast<Int64>(p.PlanFirstYear) + year), PlanMoneyText(interest),
                        PlanMoneyText(principal), PlanMoneyText(balance)});
    }
    return rows;
}

// Uses come first, then sources, then the shortfall. Only the uses have a year; the other rows
// leave that cell blank to keep three columns.
ReportTable SourcesAndUsesRows(const ReportPicture& p) {
    ReportTable rows;
    if (!p.FinancingApplied || !p.Financing.Available()) return rows;
    const FinancingPicture& f = p.Financing;
    rows.push_back({"Статья", "Год", "Сумма"});
    for (const FundsUse& u : f.Uses)
        rows.push_back({"Направление: " + u.Category, FormatWholeNumber(u.Year), PlanMoneyText(u.Amount)});
    // Source 0 has a name of its own and is not a loan, so source k takes the title of loan k - 1:
    // source 1 is the loan at index 0.
    for (std::size_t k = 0; k < f.Sources.size(); ++k)
        rows.push_back({"Источник: " + (k == 0 ? f.Sources[0].Name : LoanTitle(*p.FinancingApplied, k - 1)), "",
                        PlanMoneyText(f.Sources[k].Amount)});
    rows.push_back({"Не хватает источников", "", PlanFigureText(f.Shortfall)});
    return rows;
}

// Only meaningful when the analysis is not available. An error in either the project's calculation
// or the analysis itself comes first; the batch is blamed when neither is flagged.
const char* AnalysisUnavailable(const ReportPicture& p) {
    return p.CalculationError || p.Analysis.CalculationError ? kAnalysisUnavailableError : kAnalysisUnavailableBatch;
}

// Expects Inputs and CalculationError to be filled in already, and ScenarioResults to be empty,
// since results are appended and index 0 must be the base case. After a failed calculation the
// plan, scenarios and risk are marked as failed, while the analysis and the critical values are
// left untouched.
void AddEngineFigures(ReportPicture& p, const ReportSettings& s,
                      const std::function<std::vector<InvestmentCategory>()>& investments) {
    const EconomicInputs& inputs = p.Inputs;
    p.TargetAsked = s.TargetProfit.has_value();
    if (!p.CalculationError) p.Analysis = Analyze(inputs, s.TargetProfit);
    if (s.Plan) {
        p.PlanSettingsApplied = s.Plan;
        p.PlanFirstYear = s.FirstYear;
        if (p.CalculationError)
            p.Plan.Unavailable = PlanUnavailable::CalculationError;
        else
            p.Plan = Plan(inputs, *s.Plan);
        // Loans count only together with a plan, and the investments are asked for only when there
        // are loans. The financing is worked out even from an unavailable plan, so the plan must
        // be set first.
        if (!s.Financing.Loans.empty()) {
            p.FinancingApplied = s.Financing;
            p.Financing = Financing(p.Plan, *s.Plan, s.Financing, investments());
        }
    }
    // Null stands for no plan or no loans. Both pointers look into the settings passed in, so they
    // must not be kept beyond this call.
    const PlanSettings* plan = s.Plan ? &*s.Plan : nullptr;
    const FinancingSettings* loans = s.Financing.Loans.empty() ? nullptr : &s.Financing;
    p.Scenarios = s.Scenarios;
    if (!p.Scenarios.empty()) {
        p.ScenarioResults.push_back(EvaluateScenario(inputs, plan, BaseScenario(), loans));
        for (const Scenario& scenario : p.Scenarios)
            p.ScenarioResults.push_back(EvaluateScenario(inputs, plan, scenario, loans));
        // The results are blanked rather than removed: the scenario table still needs one for the
        // base case and one for each scenario. The comma keeps both assignments inside the loop.
        if (p.CalculationError)
            for (ScenarioFigures& f : p.ScenarioResults) f = ScenarioFigures{}, f.CalculationError = true;
    }
    if (!p.CalculationError) p.Critical = FindCriticalValues(inputs, plan);
    p.RiskApplied = s.Risk;
    if (p.RiskApplied) {
        if (p.CalculationError)
            p.Risk.Unavailable = RiskUnavailable::CalculationError;
        else
            p.Risk = Simulate(inputs, plan, *p.RiskApplied, {}, loans);
    }
}

// Takes the low 24 bits, four at a time from the top, and ignores anything above them: 0x1A2B3C
// gives "#1a2b3c", and small values keep their leading zeros.
std::string ColorText(Color color) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "#";
    for (int shift = 20; shift >= 0; shift -= 4) out.push_back(digits[(color >> shift) & 0xF]);
    return out;
}

// The names must match exactly, in lower case. Anything else, an unknown or empty name included,
// gets the text writer without an error.
std::unique_ptr<ReportSink> ReportWriter(const std::string& format, std::ostream& out) {
    if (format == "json") return JsonReportWriter(out);
    if (format == "csv") return CsvReportWriter(out);
    return TextReportWriter(out);
}

}  // namespace kalmeto
