/*
 * Shows the cash-flow plan and lets its assumptions be edited. Each accepted edit takes one path:
 * a handler copies settings_, alters the copy and gives it to Change, which stores it through
 * Project.SetSettings and calls Refresh. Refresh reads the settings back from the project, works
 * out plan_ and refills the tables, the indicators and the chart data. A refused or ineffective
 * cell edit ends in ShowSettings, which overwrites the typed text from settings_. The functions in
 * Project may be unset, and each is tested before it is called.
 */
#include "windows/PlanWindow.h"

#include <algorithm>

#include "base/IniFile.h"
#include "components/Placement.h"
#include "ports/Dialogs.h"
#include "components/SettingsSections.h"

namespace kalmeto {

namespace {

// Column 0 holds the names, so year y stands in column kFirstYearCol + y - 1: year 3 in column 3.
constexpr int kFirstYearCol = 1;

const char* const kMonths[12] = {"янв", "фев", "мар", "апр", "май", "июн",
                                 "июл", "авг", "сен", "окт", "ноя", "дек"};

// The keys must be ones PlanSettingName knows, since the row's label and the refusal messages are
// both looked up through them.
const char* RowKey(int row) {
    switch (row) {
        case prHorizon: return "horizon_years";
        case prDiscount: return "discount_rate";
        case prVolume: return "volume";
        case prPriceGrowth: return "price_growth";
        case prUnitCostGrowth: return "unit_cost_growth";
        case prFixedCostGrowth: return "fixed_cost_growth";
        case prSchedule: return "investment_schedule";
        case prResidual: return "residual_percent";
        default: return "";
    }
}

// Both ends belong to the range: SettingEdited refuses only values below Low or above High.
PlanRange RowRange(int row) {
    switch (row) {
        case prDiscount: return kDiscountRange;
        case prVolume: return kVolumeRange;
        case prPriceGrowth:
        case prUnitCostGrowth:
        case prFixedCostGrowth: return kGrowthRange;
        case prSchedule:
        case prResidual: return kShareRange;
        default: return {kPlanMinYears, kPlanMaxYears};
    }
}

// The casts drop any fraction, so the text matches the checked limits only while these are whole
// numbers.
std::string RangeText(const PlanRange& r) {
    return "от " + FormatWholeNumber(static_cast<Int64>(r.Low)) + " до " + FormatWholeNumber(static_cast<Int64>(r.High));
}

// The list a row of years shows, and the year its first cell is.
std::vector<Currency>* RowList(PlanSettings& s, int row, int& firstYear) {
    // Set before the switch, so it has a value even when the result is null. Growth lists have no
    // entry for year 1: their index 0 is year 2. The pointer leads into s, so writing through it
    // changes s, and s must outlive it.
    firstYear = 1;
    switch (row) {
        case prVolume: return &s.Volume;
        case prSchedule: return &s.Schedule;
        case prPriceGrowth: firstYear = 2; return &s.PriceGrowth;
        case prUnitCostGrowth: firstYear = 2; return &s.UnitCostGrowth;
        case prFixedCostGrowth: firstYear = 2; return &s.FixedCostGrowth;
        default: return nullptr;
    }
}

}  // namespace

// Builds the controls and binds them to the public handlers. The handlers capture this, so the
// window must stay at its address while its controls can fire. Project is still unset here, so the
// first ShowSettings draws the default settings with years counted from 0; Refresh puts in the
// real ones.
TPlanWindow::TPlanWindow(Dialogs* dialogs) : dialogs_(dialogs) {
    Name = settings_section::kPlanWindow;
    SetCaption("План");
    ClientWidth = 760;
    ClientHeight = 560;

    PC.SetItems({"Допущения", "Денежный поток", "Показатели", "График", "Финансирование"});
    Financing.SetDialogs(dialogs);
    PC.SetItemIndex(0);
    LReason.SetVisible(false);

    LStep.SetCaption("Шаг плана");
    CBStep.SetItems({"по годам", "по месяцам"});
    CBStep.SetItemIndex(0);
    CBStep.SetHint("Периоды плана: годы или месяцы");
    CBStep.OnChange = [this] { CBStepChange(); };

    settingsTable.SetFixedCols(1);
    settingsTable.SetFixedRows(1);
    // The row enum starts at 1, leaving row 0 for the headings, so prRowCount already includes the
    // heading row: eight settings, nine rows.
    settingsTable.SetRowCount(prRowCount);
    settingsTable.SetDefaultRowHeight(20);
    settingsTable.SetOption(goEditing, true);
    settingsTable.SetHint("Допущения плана по годам; изменение каждого значения можно отменить");
    settingsTable.OnSetEditText = [this](int col, int row, const std::string& text) { SettingEdited(col, row, text); };
    // CellInUse decides here which cells can be selected, and again in SettingEdited which ones
    // can be written.
    settingsTable.OnSelectCell = [this](int col, int row, bool& canSelect) { canSelect = CellInUse(col, row); };

    LSeason.SetCaption("Сезонность, % по месяцам (в среднем 100)");
    // The name column and twelve months: month m, counted from 0, stands in column m + 1, and
    // SeasonEdited takes the 1 off again.
    seasonTable.SetColCount(13);
    seasonTable.SetRowCount(2);
    seasonTable.SetFixedCols(1);
    seasonTable.SetFixedRows(1);
    seasonTable.SetDefaultRowHeight(20);
    seasonTable.SetOption(goEditing, true);
    seasonTable.SetCells(0, 1, "Сезонность, %");
    seasonTable.SetColWidths(0, 100);
    for (int m = 0; m < 12; ++m) {
        seasonTable.SetCells(m + 1, 0, kMonths[m]);
        seasonTable.SetColWidths(m + 1, 50);
    }
    seasonTable.OnSetEditText = [this](int col, int row, const std::string& text) { SeasonEdited(col, row, text); };

    BFillRight.Caption = "Заполнить &вправо";
    BFillRight.SetHint("Значение текущей ячейки — во все ячейки правее неё в той же строке");
    BFillRight.OnClick = [this] { BFillRightClick(); };

    flowTable.SetFixedCols(1);
    flowTable.SetFixedRows(1);
    flowTable.SetColCount(1 + static_cast<int>(PlanColumns().size()));
    flowTable.SetDefaultRowHeight(20);
    flowTable.SetOption(goEditing, false);
    flowTable.SetCells(0, 0, "Период");
    for (std::size_t c = 0; c < PlanColumns().size(); ++c)
        flowTable.SetCells(static_cast<int>(c) + 1, 0, PlanColumns()[c].Name);

    for (const PlanIndicatorText& t : PlanIndicatorTexts()) {
        // fields_ owns the fields and Fields lists the same ones for outside use. Each is
        // allocated on its own, so the plain pointers stay valid when the vector grows.
        fields_.push_back(std::make_unique<TPlanField>(t.Key));
        TPlanField& f = *fields_.back();
        f.Caption.SetCaption(t.Name);
        f.Meaning.SetCaption(t.Meaning);
        Fields.push_back(&f);
    }
    LRates.SetCaption(kPlanSeveralRates);
    LRates.SetVisible(false);

    ShowSettings();
    // Shown again: what it shows is brought up to date first.
    RefreshWhenShown();
}

// settings_ is replaced before the plan is worked out, because ShowPlan labels the periods by
// settings_.Step and must use the step plan_ was made with.
void TPlanWindow::Refresh() {
    // A project with no plan shows the defaults. They are not stored from here, so a mere refresh
    // adds no plan to the project.
    std::optional<PlanSettings> stored = Project.Settings ? Project.Settings() : std::nullopt;
    settings_ = stored ? *stored : PlanSettings();
    ShowSettings();
    // Tested before Inputs, so the inputs are not asked for while the calculation is in error.
    if (Project.CalculationFailed && Project.CalculationFailed()) {
        // A fresh picture, so that no periods or rates of the last plan remain behind the reason.
        plan_ = PlanPicture{};
        plan_.Unavailable = PlanUnavailable::CalculationError;
    } else if (!Project.Inputs) {
        plan_ = PlanPicture{};
        plan_.Unavailable = PlanUnavailable::NoBatch;
    } else {
        plan_ = Plan(Project.Inputs(), settings_);
    }
    ShowPlan();
}

// With a horizon of 5, the volume and the schedule use columns 1 to 5, the growth rows columns 2
// to 5, and the horizon, the discount rate and the residual only column 1.
bool TPlanWindow::CellInUse(int col, int row) const {
    if (row < 1 || row >= prRowCount || col < kFirstYearCol) return false;
    const int year = col - kFirstYearCol + 1;
    switch (row) {
        case prHorizon:
        case prDiscount:
        case prResidual: return year == 1;
        case prPriceGrowth:
        case prUnitCostGrowth:
        case prFixedCostGrowth: return year >= 2 && year <= settings_.HorizonYears;
        default: return year <= settings_.HorizonYears;
    }
}

// Rewrites the settings controls from settings_ alone, which is why it also serves to take back
// typed text that was not accepted.
void TPlanWindow::ShowSettings() {
    const PlanSettings& s = settings_;
    const int n = s.HorizonYears;
    settingsTable.SetColCount(kFirstYearCol + n);
    const int firstYear = Project.Year ? Project.Year() : 0;
    settingsTable.SetCells(0, 0, "Допущение");
    for (int y = 1; y <= n; ++y) settingsTable.SetCells(kFirstYearCol + y - 1, 0, FormatWholeNumber(firstYear + y - 1));
    for (int row = 1; row < prRowCount; ++row) {
        settingsTable.SetCells(0, row, PlanSettingName(RowKey(row)));
        // Blanked first, because the rows with one value and year 1 of the growth rows are not
        // written below and would keep old text.
        for (int col = kFirstYearCol; col < kFirstYearCol + n; ++col) settingsTable.SetCells(col, row, std::string());
    }
    settingsTable.SetCells(kFirstYearCol, prHorizon, FormatWholeNumber(n));
    settingsTable.SetCells(kFirstYearCol, prDiscount, FormatMoney(s.DiscountRate));
    settingsTable.SetCells(kFirstYearCol, prResidual, FormatMoney(s.ResidualPercent));
    // RowList takes a settings object it may hand out for writing, so it gets a copy here; the
    // list references below lead into that copy.
    PlanSettings copy = s;
    for (int row : {prVolume, prPriceGrowth, prUnitCostGrowth, prFixedCostGrowth, prSchedule}) {
        int from = 1;
        // The five rows named in the loop are just those for which RowList returns a list, so the
        // pointer is not null.
        const std::vector<Currency>& list = *RowList(copy, row, from);
        // Index 0 goes to the column of the list's first year: column 1 for the volume, column 2
        // for growth.
        for (std::size_t i = 0; i < list.size(); ++i)
            settingsTable.SetCells(kFirstYearCol + from - 1 + static_cast<int>(i), row, FormatMoney(list[i]));
    }
    // The names whole; the years as wide as a percentage needs.
    int names = 240;
    // Text can be measured only where TextWidth is set; otherwise the width stays 240. A longest
    // name of 250 gives 258, one of 200 leaves 240.
    if (settingsTable.TextWidth)
        for (int row = 0; row < prRowCount; ++row) names = std::max(names, settingsTable.TextWidth(settingsTable.Cells(0, row)) + 8);
    settingsTable.SetColWidths(0, names);
    for (int col = kFirstYearCol; col < settingsTable.ColCount(); ++col) settingsTable.SetColWidths(col, 72);
    CBStep.SetItemIndex(s.Step == PlanStep::Month ? 1 : 0);
    const bool months = s.Step == PlanStep::Month;
    // The yearly step only hides the seasonality. Its values stay in the settings and are still
    // written to the table below, ready for a switch back to months.
    LSeason.SetVisible(months);
    seasonTable.SetVisible(months);
    for (int m = 0; m < 12; ++m) seasonTable.SetCells(m + 1, 1, FormatMoney(s.Seasonality[static_cast<std::size_t>(m)]));
}

// Fills the reason, the flow table, the indicators and the chart data from plan_. An unavailable
// plan takes the same path, so each part has to cope with having no periods and no figures.
void TPlanWindow::ShowPlan() {
    const PlanPicture& p = plan_;
    const std::string reason = PlanReason(p);
    LReason.SetCaption(reason);
    LReason.SetVisible(!reason.empty());

    const auto& columns = PlanColumns();
    // Every heading whole (the figures widen their columns themselves).
    for (int c = 0; c < flowTable.ColCount(); ++c) {
        const int text = flowTable.TextWidth ? flowTable.TextWidth(flowTable.Cells(c, 0)) + 8 : 110;
        flowTable.SetColWidths(c, std::max(c == 0 ? 70 : 90, text));
    }
    // At least one row stays under the headings even without periods: none give 2 rows, 12 give
    // 13.
    flowTable.SetRowCount(1 + std::max<int>(1, static_cast<int>(p.Periods.size())));
    // With no periods the table has just this one row, and the loop below would leave the old
    // figures in it.
    if (p.Periods.empty())
        for (int c = 0; c < flowTable.ColCount(); ++c) flowTable.SetCells(c, 1, std::string());
    const int firstYear = Project.Year ? Project.Year() : 0;
    for (std::size_t t = 0; t < p.Periods.size(); ++t) {
        const PlanPeriod& e = p.Periods[t];
        const int row = static_cast<int>(t) + 1;
        flowTable.SetCells(0, row, PlanPeriodLabel(e, settings_.Step, firstYear));
        for (std::size_t c = 0; c < columns.size(); ++c)
            flowTable.SetCells(static_cast<int>(c) + 1, row, PlanMoneyText(e.*columns[c].Field));
    }

    const auto& texts = PlanIndicatorTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        TPlanField& f = *fields_[i];
        f.Value.SetText(PlanIndicatorValue(p, texts[i].Indicator));
        const std::string gap = PlanIndicatorGap(p, texts[i].Indicator);
        // The gap text takes the place of the meaning, also for several rates, where the value
        // itself is shown.
        f.Value.SetHint(gap.empty() ? texts[i].Meaning : gap);
    }
    LRates.SetVisible(p.Available() && p.Irr.size() > 1);

    Chart.clear();
    // Cleared first, since they are set again only if the plan is available and the figure exists;
    // an old payback would otherwise stay on the chart.
    PaybackYears.reset();
    DiscountedPaybackYears.reset();
    PeriodYears = p.PeriodYears;
    for (const PlanPeriod& e : p.Periods)
        Chart.push_back({PlanPeriodLabel(e, settings_.Step, firstYear), e.CashFlow, e.Cumulative, e.DiscountedCumulative});
    if (p.Available() && p.Payback.Exists()) PaybackYears = p.Payback.Value;
    if (p.Available() && p.DiscountedPayback.Exists()) DiscountedPaybackYears = p.DiscountedPayback.Value;
    // Sent last, so that a listener reads points, period length and paybacks of the same plan.
    ChartChanged.Notify();
}

// settings_ has not been touched at this point, so redrawing brings the previous value back.
// Without dialogs the text is restored with no message.
void TPlanWindow::Refuse(const std::string& text) {
    if (dialogs_) dialogs_->Warn(text);
    ShowSettings();
}

// The project has the last word: Refresh reads the settings back through Project.Settings, so a
// change lasts only if the project has stored it. Callers pass a changed copy, not settings_
// itself.
void TPlanWindow::Change(const PlanSettings& settings) {
    settings_ = settings;
    if (Project.SetSettings) Project.SetSettings(settings_);
    Refresh();
}

void TPlanWindow::SettingEdited(int col, int row, const std::string& text) {
    if (!CellInUse(col, row)) {
        ShowSettings();
        return;
    }
    PlanSettings s = settings_;
    const PlanRange range = RowRange(row);
    const std::string rule = PlanSettingName(RowKey(row)) + ": значение должно быть " + RangeText(range) + ".";
    if (row == prHorizon) {
        const Int64 years = ReadWholeNumber(text);
        // The number must be in range and the text itself must pass as a whole number, so a text
        // that merely reads as one in range is refused. The limits are written out in the message
        // below and must change together with the constants.
        if (years < kPlanMinYears || years > kPlanMaxYears || !IsExactNumberText(text, TNumberKind::Whole)) {
            Refuse(PlanSettingName(RowKey(row)) + ": целое число лет от 1 до 30.");
            return;
        }
        if (years == s.HorizonYears) return ShowSettings();
        // Not a plain assignment: ShowSettings takes the number of columns from HorizonYears and
        // their contents from the year lists, so the two have to fit each other.
        Change(WithHorizon(s, static_cast<int>(years)));
        return;
    }
    Currency value;
    try {
        value = ReadMoney(text);
    } catch (const ArithmeticError&) {
        Refuse(rule);
        return;
    }
    if (value.ToExtended() < range.Low || value.ToExtended() > range.High) {
        Refuse(rule);
        return;
    }
    if (row == prDiscount) {
        s.DiscountRate = value;
    } else if (row == prResidual) {
        s.ResidualPercent = value;
    } else {
        int from = 1;
        std::vector<Currency>* list = RowList(s, row, from);
        // From column to year to index: column 4 of a growth row is year 4, and 4 - 2 gives index
        // 2. A year before the first would wrap round to a huge index and be stopped by the size
        // check.
        const auto i = static_cast<std::size_t>(col - kFirstYearCol + 1 - from);
        if (!list || i >= list->size()) return ShowSettings();
        (*list)[i] = value;
    }
    // An edit that changes nothing stores nothing and so makes no undo step; the redraw still puts
    // the text into its usual format.
    if (s == settings_) return ShowSettings();
    Change(s);
}

// Column 1 is January, index 0 of Seasonality. Each month is checked on its own against
// kSeasonalityRange; the twelve together are not looked at here.
void TPlanWindow::SeasonEdited(int col, int row, const std::string& text) {
    if (row != 1 || col < 1 || col > 12) return ShowSettings();
    Currency value;
    try {
        value = ReadMoney(text);
    } catch (const ArithmeticError&) {
        return Refuse(PlanSettingName("seasonality") + ": значение должно быть " + RangeText(kSeasonalityRange) + ".");
    }
    if (value.ToExtended() < kSeasonalityRange.Low || value.ToExtended() > kSeasonalityRange.High)
        return Refuse(PlanSettingName("seasonality") + ": значение должно быть " + RangeText(kSeasonalityRange) + ".");
    PlanSettings s = settings_;
    s.Seasonality[static_cast<std::size_t>(col - 1)] = value;
    if (s == settings_) return ShowSettings();
    Change(s);
}

void TPlanWindow::CBStepChange() {
    PlanSettings s = settings_;
    // Index 1 is "по месяцам", by the order of the items set in the constructor; ShowSettings
    // relies on the same order.
    s.Step = CBStep.ItemIndex() == 1 ? PlanStep::Month : PlanStep::Year;
    if (s == settings_) return;
    Change(s);
}

// Works on the list rather than cell by cell, so the whole fill is one change. Volumes 100, 80,
// 90, 70 with the current cell in year 2 become 100, 80, 80, 80. Rows with a single value have no
// list and are left alone.
void TPlanWindow::BFillRightClick() {
    const int col = settingsTable.Col(), row = settingsTable.Row();
    PlanSettings s = settings_;
    int from = 1;
    std::vector<Currency>* list = RowList(s, row, from);
    if (!list || !CellInUse(col, row)) return;
    const auto i = static_cast<std::size_t>(col - kFirstYearCol + 1 - from);
    if (i >= list->size()) return;
    // The range starts at the source cell itself, which is only overwritten with its own value.
    std::fill(list->begin() + static_cast<std::ptrdiff_t>(i), list->end(), (*list)[i]);
    if (s == settings_) return;
    Change(s);
}

}  // namespace kalmeto
