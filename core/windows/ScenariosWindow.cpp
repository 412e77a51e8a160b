/*
 * Shows scenarios side by side, critical values and a risk simulation, and takes the user's edits.
 * Refresh reads the project through the callbacks in Project, evaluates it into figures_ and
 * critical_, fills the tables and finally starts the simulation. Timer then polls runner_ until
 * ShowRisk can display the result. Edits are made on a copy: Refuse warns and repaints the kept
 * state, while ChangeScenarios and ChangeRisk pass accepted ones to the project. The scenarios
 * table, shownRows_, best_ and figures_ are matched by position and must be rebuilt together.
 */
#include "windows/ScenariosWindow.h"

#include <algorithm>

#include "ports/Dialogs.h"
#include "windows/AnalysisWindow.h"
#include "windows/FinancingTexts.h"
#include "components/SettingsSections.h"

namespace kalmeto {

namespace {

constexpr int kBaseCol = 1;
constexpr int kNameRow = 0;
constexpr int kFirstChangeRow = 1;
// The rate row follows the last factor. It exists only with a plan; without one the first figure
// takes this row, so code that tests for kRateRow must also look at plan_.
constexpr int kRateRow = kFirstChangeRow + kFactorCount;
constexpr int kRunsRow = 0, kSeedRow = 1;

constexpr Color kBestColor = 0x008000;  // dark green

std::string RangeRule() {
    return "значение должно быть от " + FormatWholeNumber(static_cast<Int64>(kFactorChangeRange.Low)) + " до " +
           FormatWholeNumber(static_cast<Int64>(kFactorChangeRange.High)) + " %";
}

// A change typed in percent within the factors' range.
bool ReadChange(const std::string& text, Currency& out) {
    // The form of the text is tested first, yet a well-formed number can still be too large to
    // read, hence the catch below.
    if (!IsExactNumberText(text, TNumberKind::Money)) return false;
    try {
        out = ReadMoney(text);
    } catch (const ArithmeticError&) {
        return false;
    }
    const Extended x = out.ToExtended();
    // Both ends are allowed. The output is already written when this gives false, so callers must
    // drop it then.
    return x >= kFactorChangeRange.Low && x <= kFactorChangeRange.High;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // A text of blanks alone has no first character to keep and becomes empty, which the rate cell
    // takes as "use the plan's rate".
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Every column as wide as its widest text (the view measures them), at
// least `least`.
void FitColumns(TMathSG& grid, int least) {
    for (int col = 0; col < grid.ColCount(); ++col) {
        int width = least;
        // Until a view supplies the measuring function, the columns simply get the least width.
        // The 12 added to each text is room around it.
        if (grid.TextWidth)
            for (int row = 0; row < grid.RowCount(); ++row)
                width = std::max(width, grid.TextWidth(grid.ShownText(col, row)) + 12);
        grid.SetColWidths(col, width);
    }
}

// Figures as numbers (in digit groups where the windows show them), other
// texts as texts.
TNumberKind FigureKind(const TMathSG& grid, int col, int row) {
    return IsExactNumberText(grid.Cells(col, row), TNumberKind::Money) ? TNumberKind::Money : TNumberKind::None;
}

}  // namespace

// An empty clock is replaced by the steady one, because the runner calls its clock at each start
// and calling an empty std::function throws.
TScenariosWindow::TScenariosWindow(Dialogs* dialogs, TRiskRunner::Clock clock)
    : dialogs_(dialogs), runner_(clock ? std::move(clock) : TRiskRunner::Clock([] { return std::chrono::steady_clock::now(); })) {
    Name = settings_section::kScenariosWindow;
    SetCaption("Сценарии");
    ClientWidth = 820;
    ClientHeight = 560;

    PC.SetItems({"Сценарии", "Критические значения", "Риск"});
    PC.SetItemIndex(stScenarios);
    LReason.SetVisible(false);

    scenariosTable.SetFixedCols(1);
    scenariosTable.SetFixedRows(0);
    scenariosTable.SetDefaultRowHeight(20);
    scenariosTable.SetOption(goEditing, true);
    scenariosTable.SetHint("Сценарии: название и изменения факторов можно править; изменение каждого значения можно отменить");
    scenariosTable.OnSetEditText = [this](int col, int row, const std::string& text) { ScenarioEdited(col, row, text); };
    // The title column cannot become current, so the buttons, which act on the current column,
    // find either the base or a scenario there.
    scenariosTable.OnSelectCell = [this](int col, int row, bool& canSelect) { canSelect = col >= kBaseCol && row >= 0; };
    scenariosTable.CellTextColor = [this](int col, int row) -> std::optional<Color> {
        if (col >= kBaseCol && BestColumn(row) == col) return kBestColor;
        return std::nullopt;
    };
    scenariosTable.CellNumberKind = [this](int col, int row) {
        if (row == kNameRow) return TNumberKind::None;
        // The rows between the name and the first figure hold changes and, with a plan, the rate:
        // money numbers that can be typed. Below them the kind depends on the text, since a figure
        // may also be a word.
        if (row < firstFigureRow_) return TNumberKind::Money;
        // The first cash gap is a period's label ("2024", "янв 2025").
        if (row == RowOf(ScenarioRow::FirstCashGap)) return TNumberKind::None;
        return FigureKind(scenariosTable, col, row);
    };

    // The buttons follow the current column.
    scenariosTable.GridChanged.Connect([this](const TGridChange& change) {
        if (change.What == TGridChange::Current) ShowButtons();
    });

    BAdd.Caption = "&Добавить";
    BAdd.SetHint("Новый сценарий без изменений (не больше 10)");
    BAdd.OnClick = [this] { BAddClick(); };
    BDelete.Caption = "&Удалить";
    BDelete.SetHint("Удалить сценарий текущего столбца");
    BDelete.OnClick = [this] { BDeleteClick(); };
    BApply.Caption = "&Применить";
    BApply.SetHint("Перенести изменения сценария текущего столбца в проект");
    BApply.OnClick = [this] { BApplyClick(); };

    criticalTable.SetFixedCols(1);
    criticalTable.SetFixedRows(1);
    criticalTable.SetRowCount(1 + kFactorCount);
    criticalTable.SetDefaultRowHeight(20);
    criticalTable.SetOption(goEditing, false);
    criticalTable.CellNumberKind = [this](int col, int row) { return FigureKind(criticalTable, col, row); };
    criticalTable.SetHint("Изменение фактора, при котором показатель становится равным нулю, и запас прочности");

    rangesTable.SetColCount(4);
    rangesTable.SetRowCount(1 + kFactorCount);
    rangesTable.SetFixedCols(1);
    rangesTable.SetFixedRows(1);
    rangesTable.SetDefaultRowHeight(20);
    rangesTable.SetOption(goEditing, true);
    rangesTable.SetHint("Треугольное распределение изменения каждого фактора, %; при трех равных значениях фактор не меняется");
    rangesTable.SetCells(0, 0, "Фактор");
    rangesTable.SetCells(1, 0, "Минимум, %");
    rangesTable.SetCells(2, 0, "Наиболее вероятное, %");
    rangesTable.SetCells(3, 0, "Максимум, %");
    // Row f + 1 belongs to factor f, as row 0 is the heading. RangeEdited and ShowRiskSettings
    // count on the same shift.
    for (int f = 0; f < kFactorCount; ++f)
        rangesTable.SetCells(0, f + 1, FactorName(kSensitivityFactors[static_cast<std::size_t>(f)]));
    rangesTable.OnSetEditText = [this](int col, int row, const std::string& text) { RangeEdited(col, row, text); };

    riskSettingsTable.SetColCount(2);
    riskSettingsTable.SetRowCount(2);
    riskSettingsTable.SetFixedCols(1);
    riskSettingsTable.SetFixedRows(0);
    riskSettingsTable.SetDefaultRowHeight(20);
    riskSettingsTable.SetOption(goEditing, true);
    riskSettingsTable.SetCells(0, kRunsRow, "Число прогонов");
    riskSettingsTable.SetCells(0, kSeedRow, "Начальное число");
    riskSettingsTable.CellNumberKind = [](int, int) { return TNumberKind::Whole; };
    riskSettingsTable.SetHint("Одно и то же начальное число дает одни и те же результаты");
    riskSettingsTable.OnSetEditText = [this](int col, int row, const std::string& text) { RiskSettingEdited(col, row, text); };

    riskTable.SetColCount(5);
    riskTable.SetFixedCols(1);
    riskTable.SetFixedRows(1);
    riskTable.SetDefaultRowHeight(20);
    riskTable.SetOption(goEditing, false);
    riskTable.CellNumberKind = [this](int col, int row) { return FigureKind(riskTable, col, row); };
    ranksTable.CellNumberKind = [this](int col, int row) { return FigureKind(ranksTable, col, row); };
    riskTable.SetCells(0, 0, "Показатель");
    riskTable.SetCells(1, 0, "Среднее");
    riskTable.SetCells(2, 0, "P10");
    riskTable.SetCells(3, 0, "P50");
    riskTable.SetCells(4, 0, "P90");

    ranksTable.SetColCount(2);
    ranksTable.SetFixedCols(1);
    ranksTable.SetFixedRows(1);
    ranksTable.SetDefaultRowHeight(20);
    ranksTable.SetOption(goEditing, false);
    ranksTable.SetCells(0, 0, "Фактор");
    ranksTable.SetHint("Ранговая корреляция фактора с результатом: чем ближе к 1 или −1, тем сильнее фактор влияет");

    // The worker does not call the window; its result is noticed only at a tick. A shorter
    // interval than the runner's progress delay lets quick runs finish without a progress text.
    Timer.Interval = 50;
    Timer.OnTimer = [this] { TimerTick(); };

    // Fills the settings tables from the initial risk_, so they have contents before a project is
    // read.
    ShowRiskSettings();
    RefreshWhenShown();
}

// ---- what is shown ----------------------------------------------------------------

void TScenariosWindow::Refresh() {
    // Taking a scenario over changes the project many times: shown once, after.
    if (applying_) return;
    // Each callback may be unset. Without this one the window keeps its own list, which
    // ChangeScenarios has already updated.
    if (Project.Scenarios) scenarios_ = Project.Scenarios();
    plan_ = Project.Plan ? Project.Plan() : std::nullopt;
    const FinancingSettings financing = Project.Financing ? Project.Financing() : FinancingSettings{};
    // Loans count only together with a plan; without one the loan rows stay hidden and no
    // financing is passed on.
    loans_ = plan_ && !financing.Loans.empty();
    // A missing Inputs counts as a failed calculation, so the branch below can call it without
    // another test.
    failed_ = (Project.CalculationFailed && Project.CalculationFailed()) || !Project.Inputs;
    if (Project.Risk) {
        // Without stored ranges the window keeps the runs and seed typed.
        if (const std::optional<RiskSettings> stored = Project.Risk())
            risk_ = *stored;
        else
            risk_.Ranges = {};
    }

    figures_.clear();
    critical_ = CriticalValues{};
    if (!failed_) {
        const EconomicInputs inputs = Project.Inputs();
        const PlanSettings* plan = plan_ ? &*plan_ : nullptr;
        const FinancingSettings* loans = loans_ ? &financing : nullptr;
        // The unchanged project comes first, so figures_[0] is the base and figures_[i + 1]
        // belongs to scenarios_[i]. The columns of the table follow the same order.
        figures_.push_back(EvaluateScenario(inputs, plan, BaseScenario(), loans));
        for (const Scenario& s : scenarios_) figures_.push_back(EvaluateScenario(inputs, plan, s, loans));
        critical_ = FindCriticalValues(inputs, plan);
    } else {
        ScenarioFigures failed;
        failed.CalculationError = true;
        // One failed entry for the base and one per scenario: ShowScenarios indexes figures_ by
        // column and needs the full length even now.
        figures_.assign(scenarios_.size() + 1, failed);
    }
    LReason.SetCaption(failed_ ? "Расчет проекта заканчивается ошибкой: показателей сценариев нет." : "");
    LReason.SetVisible(failed_);
    ShowScenarios();
    ShowCritical();
    ShowRiskSettings();
    // Comes last because it uses the failed_, plan_, loans_ and risk_ set above. It cancels a run
    // for the earlier state of the project.
    StartRisk();
}

// Turns a kind of row into its place in the table as now shown. A hidden row gives -1, which
// matches no cell.
int TScenariosWindow::RowOf(ScenarioRow row) const {
    for (std::size_t i = 0; i < shownRows_.size(); ++i)
        if (shownRows_[i] == row) return firstFigureRow_ + static_cast<int>(i);
    return -1;
}

// BestScenario counts from the base as 0, while the table has a title column before it, so a best
// index of 2 is column 3. Rows above the figures and rows without a single best give -1, and no
// cell is coloured.
int TScenariosWindow::BestColumn(int gridRow) const {
    const int i = gridRow - firstFigureRow_;
    if (gridRow < firstFigureRow_ || i >= static_cast<int>(best_.size())) return -1;
    const int best = best_[static_cast<std::size_t>(i)];
    return best < 0 ? -1 : kBaseCol + best;
}

bool TScenariosWindow::Editable(int col, int row) const {
    // The base column is the project itself and is changed there, not here. Figures cannot be
    // edited either, as the rows allowed below end with the rate.
    if (col <= kBaseCol || ScenarioOfColumn(col) < 0) return false;
    if (row == kNameRow || (row >= kFirstChangeRow && row < kRateRow)) return true;
    return row == kRateRow && plan_.has_value();
}

void TScenariosWindow::ShowScenarios() {
    shownRows_.clear();
    for (const ScenarioRowText& r : ScenarioRows())
        if (ScenarioRowShown(r, plan_.has_value(), loans_)) shownRows_.push_back(r.Row);
    // Set before the row count and the figures, which are placed from it. With a plan the rate row
    // pushes the figures down by one.
    firstFigureRow_ = kRateRow + (plan_ ? 1 : 0);
    const int cols = kBaseCol + 1 + static_cast<int>(scenarios_.size());
    scenariosTable.SetColCount(cols);
    scenariosTable.SetRowCount(firstFigureRow_ + static_cast<int>(shownRows_.size()));

    scenariosTable.SetCells(0, kNameRow, "Сценарий");
    for (int f = 0; f < kFactorCount; ++f)
        scenariosTable.SetCells(0, kFirstChangeRow + f,
                                FactorName(kSensitivityFactors[static_cast<std::size_t>(f)]) + ", изменение, %");
    if (plan_) scenariosTable.SetCells(0, kRateRow, "Ставка дисконтирования, % (пусто — ставка плана)");
    for (std::size_t i = 0; i < shownRows_.size(); ++i)
        for (const ScenarioRowText& r : ScenarioRows())
            if (r.Row == shownRows_[i]) scenariosTable.SetCells(0, firstFigureRow_ + static_cast<int>(i), r.Name);

    best_.clear();
    // Kept parallel to shownRows_, so that BestColumn can look up a row by its distance from
    // firstFigureRow_.
    for (ScenarioRow row : shownRows_) best_.push_back(BestScenario(figures_, row));

    for (int col = kBaseCol; col < cols; ++col) {
        const std::size_t i = static_cast<std::size_t>(col - kBaseCol);
        const Scenario s = i == 0 ? BaseScenario() : scenarios_[i - 1];
        scenariosTable.SetCells(col, kNameRow, s.Name);
        for (int f = 0; f < kFactorCount; ++f)
            scenariosTable.SetCells(col, kFirstChangeRow + f, FormatMoney(s.Changes[static_cast<std::size_t>(f)]));
        if (plan_) {
            std::string rate;
            // The base shows the plan's rate. A scenario shows a rate only if it has its own; a
            // blank cell means that the plan's applies.
            if (i == 0)
                rate = FormatMoney(plan_->DiscountRate);
            else if (s.OwnDiscountRate)
                rate = FormatMoney(s.DiscountRate);
            scenariosTable.SetCells(col, kRateRow, rate);
        }
        const ScenarioTexts texts = TextsOf(figures_[i]);
        for (std::size_t r = 0; r < shownRows_.size(); ++r) {
            std::string value = ScenarioRowValue(texts, shownRows_[r]);
            // The gap is known as a period number and is replaced by the period's label. When the
            // text is empty there is no number to look up, and the value from ScenarioRowValue
            // stays.
            if (shownRows_[r] == ScenarioRow::FirstCashGap && !texts.FirstCashGap.empty() && plan_) {
                value = FinancingPeriodLabel(figures_[i].FirstCashGap, *plan_, Project.Year ? Project.Year() : 0);
            }
            // Overrides whatever text was chosen, so a scenario that failed shows the error in
            // each figure row while its changes remain visible.
            if (figures_[i].CalculationError) value = "ошибка";
            scenariosTable.SetCells(col, firstFigureRow_ + static_cast<int>(r), value);
        }
    }
    // The titles whole; the columns as wide as their figures.
    FitColumns(scenariosTable, 110);
    // Deleting a scenario can leave the current column past the end. With two scenarios there are
    // four columns; after deleting the one in column 3, three remain and column 2 becomes current.
    if (scenariosTable.Col() >= cols) scenariosTable.SetCol(cols - 1);
    ShowButtons();
}

void TScenariosWindow::ShowButtons() {
    // The base column has no scenario, so it can be neither deleted nor applied. Applying also
    // needs a project whose calculation works.
    const bool scenario = ScenarioOfColumn(scenariosTable.Col()) >= 0;
    BAdd.SetEnabled(scenarios_.size() < static_cast<std::size_t>(kMaxScenarios));
    BDelete.SetEnabled(scenario);
    BApply.SetEnabled(scenario && !failed_);
}

void TScenariosWindow::ShowCritical() {
    // The plan's two columns appear only when the search succeeded and had a plan. The cells of
    // columns 3 and 4 are written under the same flag.
    const bool plan = critical_.Available && critical_.HasPlan;
    criticalTable.SetColCount(plan ? 5 : 3);
    criticalTable.SetCells(0, 0, "Фактор");
    criticalTable.SetCells(1, 0, "Прибыль за год = 0 при, %");
    criticalTable.SetCells(2, 0, "Запас прочности по прибыли");
    if (plan) {
        criticalTable.SetCells(3, 0, "ЧДД = 0 при, %");
        criticalTable.SetCells(4, 0, "Запас прочности по ЧДД");
    }
    // A profit of exactly zero does not count as profit, while an NPV of zero still counts as good
    // below. The loss captions in ShowRisk draw the line at the same places.
    const bool profitNow = !figures_.empty() && !figures_[0].CalculationError && figures_[0].NetPerYear.Exists() &&
                           figures_[0].NetPerYear.Value > 0;
    const bool npvNow = !figures_.empty() && figures_[0].Npv.Exists() && figures_[0].Npv.Value >= 0;
    for (int f = 0; f < kFactorCount; ++f) {
        const auto k = static_cast<std::size_t>(f);
        const SensitivityFactor factor = kSensitivityFactors[k];
        const int row = f + 1;
        criticalTable.SetCells(0, row, FactorName(factor));
        const auto value = [](const CriticalValue& v) {
            return v.Exists ? PlanMoneyText(v.Percent) : std::string(kNoCriticalValue);
        };
        if (!critical_.Available) {
            // The factor names stay and only the figures are emptied, so that values from an
            // earlier state are not left standing.
            for (int c = 1; c < criticalTable.ColCount(); ++c) criticalTable.SetCells(c, row, "");
            continue;
        }
        criticalTable.SetCells(1, row, value(critical_.ProfitZero[k]));
        criticalTable.SetCells(2, row, SafetyText(factor, critical_.ProfitZero[k], profitNow));
        if (plan) {
            criticalTable.SetCells(3, row, value(critical_.NpvZero[k]));
            criticalTable.SetCells(4, row, SafetyText(factor, critical_.NpvZero[k], npvNow));
        }
    }
    FitColumns(criticalTable, 90);
}

// Writes the kept settings over whatever the cells hold. This also removes a refused text and
// shows the neighbours that RangeEdited moved.
void TScenariosWindow::ShowRiskSettings() {
    for (int f = 0; f < kFactorCount; ++f) {
        const FactorRange& r = risk_.Ranges[static_cast<std::size_t>(f)];
        rangesTable.SetCells(1, f + 1, FormatMoney(r.Min));
        rangesTable.SetCells(2, f + 1, FormatMoney(r.Likely));
        rangesTable.SetCells(3, f + 1, FormatMoney(r.Max));
    }
    riskSettingsTable.SetCells(1, kRunsRow, FormatWholeNumber(risk_.Runs));
    riskSettingsTable.SetCells(1, kSeedRow, FormatWholeNumber(static_cast<Int64>(risk_.Seed)));
    FitColumns(rangesTable, 70);
    FitColumns(riskSettingsTable, 90);
}

void TScenariosWindow::StartRisk() {
    // Emptied first, so that the chart of the earlier settings is not shown as current while the
    // new run is going.
    Histogram = RiskHistogram{};
    if (failed_ || !risk_.AnyRange()) {
        // A run may still be going for the earlier settings; without the cancel its result could
        // be taken over after the tables are emptied.
        runner_.Cancel();
        Timer.SetEnabled(false);
        LRiskState.SetCaption(failed_ ? "Расчет проекта заканчивается ошибкой: моделирования нет."
                                      : "Задайте диапазон хотя бы одного фактора (минимум меньше максимума).");
        // One blank row is kept under the fixed heading row instead of none.
        riskTable.SetRowCount(2);
        for (int c = 0; c < riskTable.ColCount(); ++c) riskTable.SetCells(c, 1, "");
        ranksTable.SetRowCount(2);
        ranksTable.SetCells(0, 1, "");
        ranksTable.SetCells(1, 1, "");
        LLoss.SetCaption("");
        HistogramChanged.Notify();
        return;
    }
    const FinancingSettings financing = Project.Financing ? Project.Financing() : FinancingSettings{};
    // The runner copies what it gets, so the project may be edited meanwhile. Refresh marks a
    // project without Inputs as failed, and the early return above then keeps this call from being
    // reached.
    runner_.Start(Project.Inputs(), plan_, risk_, 0, loans_ ? std::optional<FinancingSettings>(financing) : std::nullopt);
    LRiskState.SetCaption("");
    Timer.SetEnabled(true);
    HistogramChanged.Notify();
}

void TScenariosWindow::TimerTick() {
    // Asked before Running, because taking a result over also ends the job: in the other order a
    // finished run would be taken for none at all and ShowRisk would be skipped.
    if (runner_.Poll()) {
        Timer.SetEnabled(false);
        ShowRisk();
        return;
    }
    // Nothing is left to wait for, so the ticking ends until StartRisk enables it again.
    if (!runner_.Running()) {
        Timer.SetEnabled(false);
        return;
    }
    if (runner_.ProgressShown())
        LRiskState.SetCaption("Идет расчет: " + FormatWholeNumber(runner_.ProgressPercent()) + " %");
}

void TScenariosWindow::ShowRisk() {
    const RiskResult& r = runner_.Result();
    Histogram = HistogramOf(r);
    // The run came back without figures. The reason goes into the state line, and HistogramOf has
    // already given an empty histogram for it.
    if (!r.Available()) {
        LRiskState.SetCaption("Моделирования нет: " + RiskReason(r) + ".");
        LLoss.SetCaption("");
        riskTable.SetRowCount(2);
        for (int c = 0; c < riskTable.ColCount(); ++c) riskTable.SetCells(c, 1, "");
        HistogramChanged.Notify();
        return;
    }
    LRiskState.SetCaption("Прогонов: " + FormatWholeNumber(r.Runs) + ", начальное число " +
                          FormatWholeNumber(static_cast<Int64>(r.Seed)));
    // The pointers lead into the runner's own result. They are used only within this call, before
    // another run can replace it.
    std::vector<std::pair<std::string, const RiskFigures*>> rows = {{"Чистая прибыль за год", &r.AnnualProfit}};
    if (r.HasNpv) rows.push_back({"ЧДД", &r.Npv});
    if (r.HasMinDscr) rows.push_back({"Наименьший DSCR", &r.MinDscr});
    riskTable.SetRowCount(1 + static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const RiskFigures& f = *rows[i].second;
        riskTable.SetCells(0, row, rows[i].first);
        riskTable.SetCells(1, row, PlanMoneyText(f.Mean));
        riskTable.SetCells(2, row, PlanMoneyText(f.P10));
        riskTable.SetCells(3, row, PlanMoneyText(f.P50));
        riskTable.SetCells(4, row, PlanMoneyText(f.P90));
    }
    // The wording follows the figure by which the loss is judged: the NPV when there is one,
    // otherwise the annual profit. The axis of the histogram is chosen by the same test.
    LLoss.SetCaption(std::string(r.HasNpv ? "Вероятность убытка (ЧДД < 0): " : "Вероятность убытка (прибыль ≤ 0): ") +
                     PlanMoneyText(r.LossPercent) + " %");
    ranksTable.SetCells(1, 0, r.HasNpv ? "Ранговая корреляция с ЧДД" : "Ранговая корреляция с прибылью");
    // At least one row stays under the heading; without ranks it is blanked just below.
    ranksTable.SetRowCount(1 + std::max<int>(1, static_cast<int>(r.Ranks.size())));
    if (r.Ranks.empty()) {
        ranksTable.SetCells(0, 1, "");
        ranksTable.SetCells(1, 1, "");
    }
    for (std::size_t i = 0; i < r.Ranks.size(); ++i) {
        ranksTable.SetCells(0, static_cast<int>(i) + 1, FactorName(r.Ranks[i].Factor));
        ranksTable.SetCells(1, static_cast<int>(i) + 1, PlanMoneyText(r.Ranks[i].RankCorrelation));
    }
    FitColumns(riskTable, 90);
    FitColumns(ranksTable, 90);
    HistogramChanged.Notify();
}

// ---- edits ------------------------------------------------------------------------

void TScenariosWindow::Refuse(const std::string& text) {
    if (dialogs_) dialogs_->Warn(text);
    // The grid still holds the refused text. Both tables are filled again from the kept values,
    // since the edit may have come from either.
    ShowScenarios();
    ShowRiskSettings();
}

void TScenariosWindow::ChangeScenarios(std::vector<Scenario> list, const std::string& step) {
    // Nothing changed in value, so the project gets no new step. The redraw is still needed, as
    // the typed text may differ from the way the value is shown.
    if (list == scenarios_) return ShowScenarios();
    if (Project.SetScenarios) Project.SetScenarios(list, step);
    // Moved only after the project was given the list. Refresh then reads it back where the
    // project supplies scenarios, and otherwise works with this copy.
    scenarios_ = std::move(list);
    Refresh();
}

void TScenariosWindow::ScenarioEdited(int col, int row, const std::string& text) {
    const int index = ScenarioOfColumn(col);
    if (!Editable(col, row) || index < 0) return ShowScenarios();
    // The edit goes into a copy of the list. Each refusal below returns before ChangeScenarios, so
    // scenarios_ still holds the values that Refuse puts back.
    std::vector<Scenario> list = scenarios_;
    Scenario& s = list[static_cast<std::size_t>(index)];
    if (row == kNameRow) {
        s.Name = Trimmed(text);
        // The new name is already in the list here, so the check sees the list as it would become.
        const PlanSettingsProblem problem = CheckScenarios(list);
        if (problem.Exists()) return Refuse("Название сценария: " + problem.Rule + ".");
    } else if (row == kRateRow) {
        const std::string rate = Trimmed(text);
        if (rate.empty()) {
            // A blank cell gives up the scenario's own rate, and ShowScenarios then leaves the
            // cell blank again.
            s.OwnDiscountRate = false;
            s.DiscountRate = Currency();
        } else {
            Currency value;
            bool ok = IsExactNumberText(rate, TNumberKind::Money);
            try {
                value = ReadMoney(rate);
            } catch (const ArithmeticError&) {
                ok = false;
            }
            // The flag is tested first: after a failed reading the value is still the initial one
            // and means nothing. Both limits themselves are accepted.
            if (!ok || value.ToExtended() < kDiscountRange.Low || value.ToExtended() > kDiscountRange.High)
                return Refuse("Ставка дисконтирования сценария: значение должно быть от 0 до 1000 (пусто — ставка плана).");
            s.OwnDiscountRate = true;
            s.DiscountRate = value;
        }
    } else {
        Currency value;
        // The factors start one row under the name, so row 1 is factor 0.
        const int f = row - kFirstChangeRow;
        if (!ReadChange(text, value))
            return Refuse(FactorName(kSensitivityFactors[static_cast<std::size_t>(f)]) + ": " + RangeRule() + ".");
        s.Changes[static_cast<std::size_t>(f)] = value;
    }
    ChangeScenarios(std::move(list), "изменение сценария");
}

void TScenariosWindow::BAddClick() {
    // Tested here as well as in ShowButtons, so a call that does not come from the enabled button
    // keeps the limit too.
    if (scenarios_.size() >= static_cast<std::size_t>(kMaxScenarios)) {
        if (dialogs_) dialogs_->Warn("Сценариев может быть не больше " + FormatWholeNumber(kMaxScenarios) + ".");
        return;
    }
    Scenario s;
    // Counting starts after the present number of scenarios and goes on while the name is taken.
    // If the first of two was deleted and "Сценарий 2" remains, 2 is tried, found in use, and 3 is
    // chosen. The list is finite, so a free number is found.
    for (int n = static_cast<int>(scenarios_.size()) + 1;; ++n) {
        s.Name = "Сценарий " + FormatWholeNumber(n);
        if (std::none_of(scenarios_.begin(), scenarios_.end(), [&s](const Scenario& o) { return o.Name == s.Name; }))
            break;
    }
    std::vector<Scenario> list = scenarios_;
    list.push_back(s);
    ChangeScenarios(std::move(list), "новый сценарий");
    // The list has been updated by now, so its size leads to the new last column: with three
    // scenarios that is column 4. The name is focused, ready to be typed over.
    scenariosTable.FocusCell(kBaseCol + static_cast<int>(scenarios_.size()), kNameRow);
    ShowButtons();
}

void TScenariosWindow::BDeleteClick() {
    const int index = ScenarioOfColumn(scenariosTable.Col());
    if (index < 0) {
        if (dialogs_) dialogs_->Warn("Сценарий «Базовый» — сам проект; его удалить нельзя.");
        return;
    }
    std::vector<Scenario> list = scenarios_;
    // The index counts scenarios, not columns, and is not negative here. ShowScenarios later moves
    // the current column back if it was the last.
    list.erase(list.begin() + index);
    ChangeScenarios(std::move(list), "удаление сценария");
}

void TScenariosWindow::BApplyClick() {
    const int index = ScenarioOfColumn(scenariosTable.Col());
    if (index < 0 || failed_) return;
    // A copy, so the scenario being applied does not depend on the list while the project changes.
    const Scenario s = scenarios_[static_cast<std::size_t>(index)];
    const std::string question = "Применить сценарий «" + s.Name +
                                 "» к проекту? Цена, партия и затраты на страницах изменятся на его проценты" +
                                 std::string(s.OwnDiscountRate && plan_ ? ", ставка плана станет его ставкой" : "") +
                                 "; это действие можно отменить.";
    // Without a dialogs object there is no question, and the scenario is applied at once.
    if (dialogs_ && !dialogs_->AskOkCancel(question)) return;
    applying_ = true;
    try {
        if (Project.Apply) Project.Apply(s);
    } catch (...) {
        // Must be cleared on a failure too, or Refresh would return at its first line from then on
        // and the window would stop following the project.
        applying_ = false;
        throw;
    }
    applying_ = false;
    // Makes up for the refreshes held back while the flag was set. The flag has to be down first,
    // otherwise this call would do nothing.
    Refresh();
}

void TScenariosWindow::ChangeRisk(const RiskSettings& settings) {
    if (settings == risk_) return ShowRiskSettings();
    // Taken before risk_ is replaced: it tells whether the project may hold ranges that now have
    // to be removed.
    const bool wasStored = risk_.AnyRange();
    risk_ = settings;
    // Ranges that do not vary are nothing to store; the runs and the seed
    // wait in the window for a range.
    if (Project.SetRisk && (wasStored || risk_.AnyRange()))
        Project.SetRisk(risk_.AnyRange() ? std::optional<RiskSettings>(risk_) : std::nullopt);
    ShowRiskSettings();
    StartRisk();
}

void TScenariosWindow::RangeEdited(int col, int row, const std::string& text) {
    if (col < 1 || col > 3 || row < 1 || row > kFactorCount) return ShowRiskSettings();
    const auto f = static_cast<std::size_t>(row - 1);
    Currency value;
    if (!ReadChange(text, value)) return Refuse(FactorName(kSensitivityFactors[f]) + ": " + RangeRule() + ".");
    RiskSettings s = risk_;
    FactorRange& r = s.Ranges[f];
    // The other two follow, so that minimum <= most likely <= maximum.
    if (col == 1) {
        // The most likely value is raised before the maximum is compared with it. From -5, 0, 5 a
        // minimum of 3 gives 3, 3, 5, and a minimum of 8 gives 8, 8, 8.
        r.Min = value;
        r.Likely = std::max(r.Likely, value);
        r.Max = std::max(r.Max, r.Likely);
    } else if (col == 2) {
        // Only the side that was passed moves: from -5, 0, 5 a value of 8 gives -5, 8, 8.
        r.Likely = value;
        r.Min = std::min(r.Min, value);
        r.Max = std::max(r.Max, value);
    } else {
        // The mirror of the first case: from -5, 0, 5 a maximum of -2 gives -5, -2, -2, and a
        // maximum of -10 gives -10, -10, -10.
        r.Max = value;
        r.Likely = std::min(r.Likely, value);
        r.Min = std::min(r.Min, r.Likely);
    }
    ChangeRisk(s);
}

void TScenariosWindow::RiskSettingEdited(int col, int row, const std::string& text) {
    if (col != 1 || (row != kRunsRow && row != kSeedRow)) return ShowRiskSettings();
    RiskSettings s = risk_;
    const std::string t = Trimmed(text);
    const bool whole = IsExactNumberText(t, TNumberKind::Whole);
    // A text that is not a whole number is not read at all; the -1 only fills the variable, as
    // both branches refuse on the flag first.
    const Int64 value = whole ? ReadWholeNumber(t) : -1;
    if (row == kRunsRow) {
        if (!whole || value < kMinRuns || value > kMaxRuns)
            return Refuse("Число прогонов: целое число от " + FormatWholeNumber(kMinRuns) + " до " +
                          FormatWholeNumber(kMaxRuns) + ".");
        s.Runs = static_cast<int>(value);
    } else {
        // The sign is tested before the cast, because a negative number would turn into a huge
        // unsigned one.
        if (!whole || value < 0 || static_cast<std::uint64_t>(value) > kMaxSeed)
            return Refuse("Начальное число: целое число от 0 до " + FormatWholeNumber(static_cast<Int64>(kMaxSeed)) + ".");
        s.Seed = static_cast<std::uint64_t>(value);
    }
    ChangeRisk(s);
}

}  // namespace kalmeto
