// The report as JSON.
#include "project/Report.h"

#include <sstream>

#include "base/Numbers.h"
#include "project/ReportWriting.h"
#include "windows/AnalysisWindow.h"
#include "windows/FinancingTexts.h"
#include "windows/PlanTexts.h"
#include "windows/ScenarioTexts.h"

namespace kalmeto {

namespace {

// Whether the text goes into a JSON string as it is: valid UTF-8 with
// nothing to escape.
bool JsonPlain(const std::string& s) {
    // The test takes unsigned bytes, so the bytes of Cyrillic letters, 0x80 and above, are not
    // mistaken for control characters and such text goes in unescaped.
    return PlainUtf8(s, [](unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; });
}

// Builds indented JSON text by appending. Three fields carry the layout: the nesting depth,
// whether the open container is still empty, and whether a key awaits its value. Nothing checks
// the nesting, so callers must pair each Open with a Close and follow each Key with exactly one
// value.
class Json {
public:
    // May be emptied by the owner between calls: the layout depends on the private fields, not on
    // the text already written.
    std::string out;
    // Appends the quoted text alone, without comma or indent, which is why it serves for keys as
    // well as values. Text that is not valid UTF-8 goes through CleanUtf8 first, since JSON has to
    // be valid UTF-8.
    void Str(const std::string& raw) {
        if (JsonPlain(raw)) {
            out.push_back('"');
            out += raw;
            out.push_back('"');
        } else if (IsValidUtf8(raw)) {
            Escaped(raw);
        } else {
            Escaped(CleanUtf8(raw));
        }
    }
    // Separates the pair from the one before it, so the value that comes next must add no comma or
    // line break of its own.
    void Key(const char* key) {
        Comma();
        Indent();
        Str(key);
        out += ": ";
        afterKey_ = true;  // the value follows on the same line
    }
    // Value() has to come before the depth grows, so that the bracket is indented as an item of
    // the outer container.
    void Open(char bracket) {
        Value();
        out.push_back(bracket);
        ++depth_;
        first_ = true;
    }
    // The depth drops first, to line the bracket up with the line that opened it. Passing false
    // keeps the bracket on the current line, which gives "[]" for an empty list. Afterwards the
    // closed container counts as an item of its parent, so the next item gets a comma.
    void Close(char bracket, bool multiline = true) {
        --depth_;
        if (multiline) {
            out.push_back('\n');
            Indent();
        }
        out.push_back(bracket);
        first_ = false;
    }
    void String(const std::string& s) { Value(); Str(s); }
    void Bool(bool b) { Value(); out += b ? "true" : "false"; }
    void Null() { Value(); out += "null"; }
    void Int(long long v) { Value(); out += FormatWholeNumber(v); }
    // Puts the whole list on one line, as in ["a", "b"]; an empty list becomes [].
    template <class Items>
    void Strings(const Items& items) {
        Value();
        out.push_back('[');
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) out += ", ";
            Str(items[i]);
        }
        out.push_back(']');
        first_ = false;
    }
    void Table(const ReportTable& rows) {
        Open('[');
        for (const auto& row : rows) Row(row);
        Close(']', !rows.empty());
    }
    // One row of a table opened with Open('[').
    template <class Cells>
    void Row(const Cells& row) {
        // Texts that go in as they are (the usual case) are put in at once.
        std::size_t length = 0;
        // Measures the row while checking it. Per cell, 4 covers two quotes and two more
        // characters: n cells need n - 1 separators of two characters plus two brackets, together
        // 2n. The cells a and bc take 3 + 8 = 11 characters: ["a", "bc"].
        bool plain = true;
        for (std::size_t c = 0; c < row.size() && plain; ++c) {
            plain = JsonPlain(row[c]);
            length += row[c].size() + 4;  // quoted, and ", " or the brackets
        }
        // A row with a text to escape has no known length, and for an empty row the count above
        // would miss the brackets, so both take the ordinary way.
        if (!plain || row.size() == 0) {
            Comma();
            Indent();
            // The separator is already written; with this flag set, Value() inside Strings clears
            // it and adds none of its own.
            afterKey_ = true;
            Strings(row);
            return;
        }
        const std::size_t indent = static_cast<std::size_t>(depth_) * 2;
        const std::size_t at = out.size();
        // Grows the text once by the exact number of characters written below. At depth 2, after
        // another row, the 11-character row above needs 1 + 1 + 4 + 11 = 17. Any change to what is
        // written through p must be matched here and in the length count.
        out.resize(at + (first_ ? 0 : 1) + (depth_ > 0 ? 1 : 0) + indent + length);
        char* p = &out[at];
        // The same separator as Comma() and Indent() make, written in place.
        if (!first_) *p++ = ',';
        if (depth_ > 0) *p++ = '\n';
        p = std::fill_n(p, indent, ' ');
        *p++ = '[';
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) {
                *p++ = ',';
                *p++ = ' ';
            }
            const std::string& cell = row[c];
            *p++ = '"';
            p = std::copy(cell.begin(), cell.end(), p);
            *p++ = '"';
        }
        *p++ = ']';
        // Comma() and Value() were bypassed, so their bookkeeping is done by hand; otherwise the
        // next row would get no comma.
        first_ = false;
        afterKey_ = false;
    }

private:
    // The runs of plain characters go in whole.
    void Escaped(const std::string& s) {
        out.push_back('"');
        // Start of the run of characters not copied yet. It is flushed before each escape and once
        // more after the loop, for the tail.
        std::size_t plain = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            out.append(s, plain, i - plain);
            plain = i + 1;
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default: {
                    static const char digits[] = "0123456789abcdef";
                    out += "\\u00";
                    out.push_back(digits[c >> 4]);
                    out.push_back(digits[c & 0xF]);
                }
            }
        }
        out.append(s, plain, std::string::npos);
        out.push_back('"');
    }
    // At depth 0 there is no line break, so the document does not begin with an empty line.
    void Comma() {
        if (!first_) out.push_back(',');
        if (depth_ > 0) out.push_back('\n');
        first_ = false;
    }
    // Called before every value. After a key it only uses up the flag, as the key has placed the
    // separator; in a list it starts a new line for the item.
    void Value() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        Comma();
        Indent();
    }
    void Indent() { out.append(static_cast<std::size_t>(depth_) * 2, ' '); }
    int depth_ = 0;
    // True until the open container gets its first item. One flag serves all levels, because Close
    // sets it to false for the parent.
    bool first_ = true;
    bool afterKey_ = false;
};

// The financing of the plan: null without loans.
void FinancingJson(Json& j, const ReportPicture& p) {
    // The plan's settings are required too, as the schedules and period labels below are made from
    // its horizon and step.
    if (!p.FinancingApplied || !p.PlanSettingsApplied) {
        j.Null();
        return;
    }
    const FinancingSettings& s = *p.FinancingApplied;
    const PlanSettings& plan = *p.PlanSettingsApplied;
    const FinancingPicture& f = p.Financing;
    j.Open('{');
    j.Key("settings"); j.Open('{');
    j.Key("own_funds"); j.String(OwnFundsText(p));
    j.Key("dscr_threshold"); j.String(FormatMoney(s.DscrThreshold));
    j.Key("loans"); j.Open('[');
    for (const Loan& l : s.Loans) {
        j.Open('{');
        j.Key("name"); j.String(l.Name);
        // Amounts, rates and counts here are written as JSON strings holding the formatted text,
        // not as JSON numbers; readers have to expect strings.
        j.Key("amount"); j.String(FormatMoney(l.Amount));
        j.Key("rate"); j.String(FormatMoney(l.Rate));
        j.Key("term_months"); j.String(FormatWholeNumber(l.TermMonths));
        j.Key("grace_months"); j.String(FormatWholeNumber(l.GraceMonths));
        j.Key("kind"); j.String(LoanKindKey(l.Kind));
        j.Key("payments_per_year"); j.String(FormatWholeNumber(l.PaymentsPerYear));
        j.Key("start_year"); j.String(FormatWholeNumber(l.StartYear));
        j.Close('}');
    }
    j.Close(']');
    j.Close('}');
    j.Key("reason"); j.String(FinancingReason(f, p.Plan));
    // A second list under the same key, beside the settings and not inside them: the payment
    // schedules, in the order of the loans in the settings.
    j.Key("loans"); j.Open('[');
    for (std::size_t k = 0; k < s.Loans.size(); ++k) {
        j.Open('{');
        j.Key("name"); j.String(LoanTitle(s, k));
        j.Key("schedule"); j.Open('[');
        // The schedule is worked out here from the applied settings and is not taken from the
        // picture.
        const std::vector<LoanPayment> schedule = LoanSchedule(s.Loans[k], plan.HorizonYears, plan.Step);
        for (const LoanPayment& pay : schedule) {
            j.Open('{');
            j.Key("payment"); j.String(FormatWholeNumber(pay.Number));
            j.Key("date"); j.String(PaymentDate(pay.Month, p.PlanFirstYear));
            j.Key("interest"); j.String(PlanMoneyText(pay.Interest));
            j.Key("principal"); j.String(PlanMoneyText(pay.Principal));
            j.Key("balance"); j.String(PlanMoneyText(pay.Balance));
            j.Close('}');
        }
        j.Close(']', !schedule.empty());
        j.Close('}');
    }
    j.Close(']');
    j.Key("periods"); j.Open('[');
    for (const FinancingPeriod& e : f.Periods) {
        j.Open('{');
        j.Key("period"); j.String(FormatWholeNumber(e.Period));
        j.Key("label"); j.String(FinancingPeriodLabel(e.Period, plan, p.PlanFirstYear));
        // Keys and values come from the column table, each column naming a member of the period,
        // so a column added there appears here too.
        for (const FinancingColumn& c : FinancingColumns()) {
            // The coverage ratio is no column of the table; it is slipped in just before
            // net_profit, and without that column it would not be written. The std::string makes
            // == compare the characters, not the pointers.
            if (std::string(c.Key) == "net_profit") {
                j.Key("dscr");
                j.String(DscrText(e));
            }
            j.Key(c.Key);
            j.String(PlanMoneyText(e.*c.Field));
        }
        j.Close('}');
    }
    j.Close(']', !f.Periods.empty());
    j.Key("indicators");
    // The periods above are written even then; the indicators and the sources and uses become
    // null.
    if (!f.Available()) {
        j.Null();
    } else {
        // A negative period number stands for "none" and becomes null. The key is already written,
        // so something has to follow it.
        auto period = [&j](int t) {
            if (t < 0)
                j.Null();
            else
                j.String(FormatWholeNumber(t));
        };
        j.Open('{');
        j.Key("equity_npv"); j.String(PlanFigureText(f.EquityNpv));
        // A list because a cash flow that changes sign more than once can have several internal
        // rates of return; with none it is [].
        std::vector<std::string> rates;
        for (Extended rate : f.EquityIrr) rates.push_back(PlanMoneyText(rate));
        j.Key("equity_irr"); j.Strings(rates);
        j.Key("min_dscr"); j.String(PlanFigureText(f.MinDscr));
        j.Key("min_dscr_period"); period(f.MinDscrPeriod);
        std::vector<std::string> below;
        for (int t : f.PeriodsBelowThreshold) below.push_back(FormatWholeNumber(t));
        j.Key("periods_below_threshold"); j.Strings(below);
        j.Key("first_cash_gap_period"); period(f.FirstCashGap);
        j.Key("lowest_cash_balance"); j.String(PlanFigureText(f.LowestCashBalance));
        j.Key("debt_left_at_horizon"); j.String(PlanFigureText(f.DebtLeftAtHorizon));
        j.Close('}');
    }
    j.Key("sources_and_uses");
    if (!f.Available()) {
        j.Null();
    } else {
        j.Open('{');
        j.Key("uses"); j.Open('[');
        for (const FundsUse& u : f.Uses) {
            j.Open('{');
            j.Key("category"); j.String(u.Category);
            j.Key("year"); j.String(FormatWholeNumber(u.Year));
            j.Key("amount"); j.String(PlanMoneyText(u.Amount));
            j.Close('}');
        }
        j.Close(']', !f.Uses.empty());
        j.Key("sources"); j.Open('[');
        for (std::size_t k = 0; k < f.Sources.size(); ++k) {
            j.Open('{');
            // Source 0 goes by its own name, and source k belongs to loan k - 1: source 2 takes
            // the title of loan 1, counted from 0. The sources may therefore outnumber the loans
            // by one at most.
            j.Key("name"); j.String(k == 0 ? f.Sources[0].Name : LoanTitle(s, k - 1));
            j.Key("amount"); j.String(PlanMoneyText(f.Sources[k].Amount));
            j.Close('}');
        }
        j.Close(']');
        j.Key("shortfall"); j.String(PlanFigureText(f.Shortfall));
        j.Close('}');
    }
    j.Close('}');
}

// The settings and the reason are written whenever a plan was applied, even if its indicators
// could not be had, so the output still tells what was asked for.
void PlanJson(Json& j, const ReportPicture& p) {
    if (!p.PlanSettingsApplied) {
        j.Null();
        return;
    }
    const PlanSettings& s = *p.PlanSettingsApplied;
    j.Open('{');
    j.Key("settings"); j.Open('{');
    j.Key("horizon_years"); j.String(FormatWholeNumber(s.HorizonYears));
    j.Key("step"); j.String(PlanStepKey(s.Step));
    j.Key("discount_rate"); j.String(FormatMoney(s.DiscountRate));
    j.Key("volume"); j.Strings(MoneyTexts(s.Volume));
    j.Key("seasonality"); j.Strings(MoneyTexts({s.Seasonality.begin(), s.Seasonality.end()}));
    j.Key("price_growth"); j.Strings(MoneyTexts(s.PriceGrowth));
    j.Key("unit_cost_growth"); j.Strings(MoneyTexts(s.UnitCostGrowth));
    j.Key("fixed_cost_growth"); j.Strings(MoneyTexts(s.FixedCostGrowth));
    j.Key("investment_schedule"); j.Strings(MoneyTexts(s.Schedule));
    j.Key("residual_percent"); j.String(FormatMoney(s.ResidualPercent));
    j.Close('}');
    const PlanPicture& plan = p.Plan;
    j.Key("reason"); j.String(PlanReason(plan));
    j.Key("periods"); j.Open('[');
    for (const PlanPeriod& e : plan.Periods) {
        j.Open('{');
        j.Key("period"); j.String(FormatWholeNumber(e.Period));
        j.Key("label"); j.String(PlanPeriodLabel(e, s.Step, p.PlanFirstYear));
        for (const PlanColumn& c : PlanColumns()) {
            j.Key(c.Key);
            j.String(PlanMoneyText(e.*c.Field));
        }
        j.Close('}');
    }
    j.Close(']', !plan.Periods.empty());
    j.Key("indicators");
    if (!plan.Available()) {
        j.Null();
    } else {
        j.Open('{');
        for (const PlanIndicatorText& t : PlanIndicatorTexts()) {
            j.Key(t.Key);
            // The rate of return is written as a list, the other indicators as one text each.
            if (t.Indicator == PlanIndicator::Irr) {
                std::vector<std::string> rates;
                for (Extended rate : plan.Irr) rates.push_back(PlanMoneyText(rate));
                j.Strings(rates);
            } else {
                j.String(PlanIndicatorValue(plan, t.Indicator));
            }
        }
        j.Close('}');
    }
    // Nested in the plan, so a report without a plan has no "financing" key at all, while a plan
    // without loans has it as null.
    j.Key("financing");
    FinancingJson(j, p);
    j.Close('}');
}

void ScenariosJson(Json& j, const ReportPicture& p) {
    if (p.Scenarios.empty()) {
        j.Null();
        return;
    }
    j.Open('[');
    for (std::size_t i = 0; i < p.ScenarioResults.size(); ++i) {
        // Result 0 belongs to the base scenario, which is not in the project's list, so result i
        // goes with scenario i - 1. The results must not exceed the scenarios by more than one.
        const Scenario s = i == 0 ? BaseScenario() : p.Scenarios[i - 1];
        const ScenarioTexts t = TextsOf(p.ScenarioResults[i]);
        j.Open('{');
        j.Key("name"); j.String(s.Name);
        j.Key("changes"); j.Open('{');
        for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
            j.Key(FactorKey(kSensitivityFactors[f]));
            // The changes are stored in the order of kSensitivityFactors; the same index must
            // serve for the key and the value.
            j.String(FormatMoney(s.Changes[f]));
        }
        j.Close('}');
        // Without a rate of its own the scenario gets an empty string here, not null.
        j.Key("discount_rate"); j.String(s.OwnDiscountRate ? FormatMoney(s.DiscountRate) : std::string());
        j.Key("figures"); j.Open('{');
        j.Key("annual_profit"); j.String(t.AnnualProfit);
        j.Key("break_even"); j.String(t.BreakEven);
        j.Key("payback"); j.Strings(std::vector<std::string>(t.Payback.begin(), t.Payback.end()));
        j.Key("npv"); j.String(t.Npv);
        j.Key("irr"); j.Strings(t.Irr);
        j.Key("discounted_payback_years"); j.String(t.DiscountedPayback);
        j.Key("min_dscr"); j.String(t.MinDscr);
        j.Key("first_cash_gap_period"); j.String(t.FirstCashGap);
        j.Close('}');
        j.Close('}');
    }
    j.Close(']');
}

void CriticalValuesJson(Json& j, const ReportPicture& p) {
    const CriticalValues& v = p.Critical;
    if (!v.Available) {
        j.Null();
        return;
    }
    j.Open('{');
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f) {
        j.Key(FactorKey(kSensitivityFactors[f])); j.Open('{');
        j.Key("profit_zero_percent"); j.String(CriticalText(v.ProfitZero[f]));
        // The key stays when there is no plan, with an empty string for its value, so each factor
        // has the same two keys.
        j.Key("npv_zero_percent"); j.String(v.HasPlan ? CriticalText(v.NpvZero[f]) : std::string());
        j.Close('}');
    }
    j.Close('}');
}

// Shared by the three risk results. The caller writes the key first and puts null itself when the
// result is not there.
void RiskFiguresJson(Json& j, const RiskFigures& f) {
    j.Open('{');
    j.Key("mean"); j.String(PlanMoneyText(f.Mean));
    j.Key("p10"); j.String(PlanMoneyText(f.P10));
    j.Key("p50"); j.String(PlanMoneyText(f.P50));
    j.Key("p90"); j.String(PlanMoneyText(f.P90));
    j.Close('}');
}

void RiskJson(Json& j, const ReportPicture& p) {
    if (!p.RiskApplied) {
        j.Null();
        return;
    }
    const RiskResult& r = p.Risk;
    j.Open('{');
    // Runs and seed are JSON numbers taken from the settings, so they are present even when the
    // simulation gave no result.
    j.Key("runs"); j.Int(p.RiskApplied->Runs);
    j.Key("seed"); j.Int(static_cast<long long>(p.RiskApplied->Seed));
    j.Key("annual_profit");
    if (r.Available()) RiskFiguresJson(j, r.AnnualProfit); else j.Null();
    j.Key("npv");
    // Net present value and coverage ratio have flags of their own: either can be null while the
    // annual profit is given.
    if (r.Available() && r.HasNpv) RiskFiguresJson(j, r.Npv); else j.Null();
    j.Key("min_dscr");
    if (r.Available() && r.HasMinDscr) RiskFiguresJson(j, r.MinDscr); else j.Null();
    // An unavailable probability is an empty string, unlike the nulls above.
    j.Key("loss_probability"); j.String(r.Available() ? PlanMoneyText(r.LossPercent) : std::string());
    j.Key("factor_ranks"); j.Open('[');
    for (const FactorRank& k : r.Ranks) {
        j.Open('{');
        j.Key("factor"); j.String(FactorKey(k.Factor));
        j.Key("rank_correlation"); j.String(PlanMoneyText(k.RankCorrelation));
        j.Close('}');
    }
    j.Close(']', !r.Ranks.empty());
    j.Close('}');
}

void AnalysisJson(Json& j, const ReportPicture& p) {
    const EconomicAnalysis& a = p.Analysis;
    if (!a.Available) {
        j.Null();
        return;
    }
    j.Open('{');
    j.Key("margin_per_unit"); j.String(FigureText(a.Margin));
    j.Key("fixed_costs_per_year"); j.String(FigureText(a.FixedCosts));
    j.Key("units_per_year"); j.String(FigureText(a.Units));
    j.Key("margin_of_safety");
    if (a.MarginOfSafety) {
        j.Open('{');
        j.Key("percent"); j.String(FigureText(a.MarginOfSafety->Percent));
        j.Key("units"); j.String(FigureText(a.MarginOfSafety->Units));
        j.Key("revenue_per_year"); j.String(FigureText(a.MarginOfSafety->RevenuePerYear));
        j.Close('}');
    } else {
        j.Null();
    }
    j.Key("operating_leverage"); j.String(FigureText(a.OperatingLeverage));
    j.Key("minimum_price"); j.String(FigureText(a.MinimumPrice));
    // Left out altogether, not written as null, when no target was asked for. When one was asked
    // for but is not set in the analysis, its amount is an empty string.
    if (p.TargetAsked) {
        j.Key("target_profit"); j.Open('{');
        j.Key("annual_profit"); j.String(a.TargetProfit ? FigureText(MoneyFigure(*a.TargetProfit)) : std::string());
        j.Key("batch"); j.String(FigureText(a.TargetBatch));
        j.Key("price"); j.String(FigureText(a.TargetPrice));
        j.Close('}');
    }
    j.Key("sensitivity"); j.Open('[');
    for (const SensitivityRow& row : a.Sensitivity) {
        const TSensitivityTexts t = SensitivityTexts(row);
        j.Open('{');
        j.Key("factor"); j.String(FactorKey(row.Factor));
        j.Key("change_percent"); j.Int(row.ChangePercent);
        j.Key("annual_profit"); j.String(t.AnnualProfit);
        j.Key("net_profit"); j.String(t.NetProfit);
        j.Key("break_even"); j.String(t.BreakEven);
        j.Key("payback"); j.Strings(std::vector<std::string>(t.Payback.begin(), t.Payback.end()));
        j.Key("calculation_error"); j.Bool(row.CalculationError);
        j.Close('}');
    }
    j.Close(']');
    j.Key("chart"); j.Open('{');
    j.Key("points"); j.Open('[');
    // The chart's plain amounts are wrapped as figures so that FigureText formats them like the
    // other results of the analysis.
    for (const ChartPoint& pt : a.Chart) {
        j.Open('{');
        j.Key("batch"); j.String(FigureText(MoneyFigure(pt.Batch)));
        j.Key("revenue"); j.String(FigureText(MoneyFigure(pt.Revenue)));
        j.Key("total_costs"); j.String(FigureText(MoneyFigure(pt.TotalCosts)));
        j.Key("fixed_costs"); j.String(FigureText(MoneyFigure(pt.FixedCosts)));
        j.Key("profit"); j.String(FigureText(MoneyFigure(pt.Profit)));
        j.Close('}');
    }
    j.Close(']');
    j.Close('}');
    j.Close('}');
}

// Writes the document in step with the report's stream: Begin opens the main object and the
// "pages" list, each Page adds an item, and End closes the list and writes the rest. The calls
// must come in that order, since the brackets stay open between them.
class JsonWriter : public ReportSink {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}
    void Begin(const ReportPicture& p) override {
        j.Open('{');
        j.Key("file"); j.String(p.File);
        j.Key("format_version"); j.Int(p.FormatVersion);
        j.Key("calculation_error"); j.Bool(p.CalculationError);
        j.Key("calendar"); j.Table(p.Calendar);
        j.Key("status_line"); j.Strings(p.StatusLine);
        j.Key("product"); j.Open('{');
        j.Key("name"); j.String(p.ProductName);
        j.Key("batch"); j.String(p.Batch);
        j.Key("batch_period"); j.String(p.BatchPeriod);
        j.Key("price"); j.String(p.Price);
        j.Close('}');
        j.Key("pages"); j.Open('[');
        Drain();
    }
    void Page(const ReportPage& page) override {
        j.Open('{');
        j.Key("tab"); j.String(page.Tab);
        j.Key("title"); j.String(page.Title);
        j.Key("unforeseen_enabled"); j.Bool(page.UnforeseenEnabled);
        j.Key("unforeseen_percent"); j.String(page.UnforeseenPercent);
        j.Key("rows"); j.Open('[');
        // The rows arrive through a callback and their number is not known beforehand, so this
        // remembers whether there was one, for the closing bracket.
        bool any = false;
        EachPageRow(page, [this, &any](const auto& row) {
            j.Row(row);
            any = true;
            // Passes the text on in the middle of a page once it is large enough, so a page with
            // many rows does not pile up in memory.
            if (j.out.size() >= kDrainBytes) Drain();
        });
        j.Close(']', any);
        j.Key("totals"); j.Strings(page.Totals);
        j.Close('}');
        Drain();
    }
    void End(const ReportPicture& p) override {
        // Closes the "pages" list that Begin left open.
        j.Close(']');
        j.Key("profit_table"); j.Table(p.ProfitTable);
        j.Key("cost_summary"); j.Table(p.CostSummary);
        j.Key("product_table"); j.Table(p.ProductTable);
        j.Key("aux_products"); j.Table(p.AuxProducts);
        j.Key("break_even"); j.Open('{');
        j.Key("value"); j.String(p.BreakEvenValue);
        j.Key("period"); j.String(p.BreakEvenPeriod);
        j.Key("take_enabled"); j.Bool(p.TakeEnabled);
        j.Close('}');
        j.Key("payback"); j.Open('{');
        j.Key("investments"); j.String(p.Investments);
        j.Key("annual_profit"); j.String(p.AnnualProfit);
        j.Key("table"); j.Table(p.PaybackTable);
        j.Close('}');
        j.Key("notes"); j.Strings(p.Notes);
        j.Key("categories"); j.Strings(p.Categories);
        j.Key("diagram"); j.Open('{');
        j.Key("rotation_angle"); j.Int(p.RotationAngle);
        j.Key("sort_order"); j.Int(p.SortOrder);
        j.Key("list"); j.Strings(p.DiagramList);
        j.Key("slices"); j.Open('[');
        for (const ReportSlice& s : p.Slices) {
            j.Open('{');
            j.Key("label"); j.String(s.Label);
            j.Key("value"); j.String(s.Value);
            j.Key("color"); j.String(s.Color);
            // The brace stays on the line of the slice's last field, unlike in the other objects.
            j.Close('}', false);
        }
        j.Close(']', !p.Slices.empty());
        j.Close('}');
        // From here each helper writes the value for the key before it, and must write null when
        // it has nothing, or the JSON would break.
        j.Key("analysis");
        AnalysisJson(j, p);
        j.Key("plan");
        PlanJson(j, p);
        j.Key("scenarios");
        ScenariosJson(j, p);
        j.Key("critical_values");
        CriticalValuesJson(j, p);
        j.Key("risk");
        RiskJson(j, p);
        j.Close('}');
        // Goes past the layout functions, as the main object is closed and only the final line end
        // is left.
        j.out.push_back('\n');
        Drain();
    }

private:
    // Clears the text but not the layout state, so writing goes on as if nothing had been taken
    // out.
    void Drain() {
        out_ << j.out;
        j.out.clear();
    }
    Json j;
    std::ostream& out_;
};

}  // namespace

// The writer keeps a reference to the stream, which must live until End has been called.
std::unique_ptr<ReportSink> JsonReportWriter(std::ostream& out) { return std::make_unique<JsonWriter>(out); }

std::string ReportJson(const ReportPicture& p) {
    // The writer and Written get the same stream: the one puts the text in, the other is given it
    // along with the picture.
    std::ostringstream text;
    return Written(JsonWriter(text), text, p);
}

}  // namespace kalmeto
