/*
 * Turns the open project's inputs into the texts, table cells and chart data of the analysis
 * window. Refresh either replaces the contents with a single reason or stores a new result in
 * analysis_, and the Show methods read it from there instead of taking it as an argument. What
 * they write is read back later: the take-over buttons pass on the text of a target field, and the
 * table's hint is built from its cells. The table's colour callback reads analysis_ as well, so
 * cells and analysis_ must change together. Charts are left as plain data followed by a
 * notification.
 */
#include "windows/AnalysisWindow.h"

#include <algorithm>
#include <cmath>

#include "base/StringConstant.h"
#include "base/IniFile.h"
#include "components/Placement.h"
#include "components/SettingsSections.h"

namespace kalmeto {

namespace {

// Columns 0 and 1 name the factor and its change, 2 to 6 hold results and 7 the error mark. The
// methods below use these positions as literal numbers, so a new column means changing them too.
constexpr int kSensColumns = 8;

// The hint either explains the figure or, when the figure does not exist, tells why.
void SetField(TAnalysisField& field, const AnalysisFigure& figure, const std::string& explanation) {
    field.Value.SetText(FigureText(figure));
    field.Value.SetHint(figure.Exists() ? explanation : AnalysisGapText(figure.Gap));
}

// The empty text matters beyond the display: ShowTarget and TakeOver take it to mean that there is
// nothing to take over.
void ClearField(TAnalysisField& field, const std::string& why) {
    field.Value.SetText(std::string());
    field.Value.SetHint(why);
}

// Hints for figures that exist; AnalysisGapText supplies the ones for figures that do not.
const char* const kMarginHint =
    "Маржинальный доход с единицы: выручка с единицы за вычетом затрат страниц \"На единицу\" и \"Оборот\".";
const char* const kFixedHint = "Постоянные затраты страниц \"Год\" — \"Час\" за год.";
const char* const kUnitsHint = "Сколько единиц продукции выпускается за год при текущей партии.";
const char* const kSafetyPercentHint =
    "На сколько процентов партия может уменьшиться, прежде чем производство станет убыточным.";
const char* const kSafetyUnitsHint = "На сколько единиц партия больше точки безубыточности.";
const char* const kSafetyRevenueHint = "Сколько выручки в год можно потерять, не получив убытка.";
const char* const kLeverageHint = "На сколько процентов изменится прибыль, если выручка изменится на 1 %.";
const char* const kMinimumPriceHint =
    "Цена за единицу, при которой чистая прибыль при текущей партии равна нулю.";
const char* const kTargetBatchHint =
    "Партия, которая при текущей цене даст целевую прибыль за год.";
const char* const kTargetPriceHint =
    "Цена за единицу, которая при текущей партии даст целевую прибыль за год.";
const char* const kNoTargetHint = "Введите желаемую чистую прибыль за год больше нуля.";
// ShowReason recognises this reason by comparing its text, so it must stay different from
// kReasonBatch.
const char* const kReasonError = "Анализ недоступен: ошибка при вводе данных.";
const char* const kReasonBatch = "Анализ недоступен: расчетная партия должна быть больше нуля.";

// Calling an empty std::function throws, so a project callback that is not set counts as an empty
// text.
std::string Call(const std::function<std::string()>& f) { return f ? f() : std::string(); }

}  // namespace

std::string AnalysisGapText(AnalysisGap gap) {
    switch (gap) {
        case AnalysisGap::None: return {};
        case AnalysisGap::BeyondMoney: return "Значение выходит за пределы допустимых денежных сумм.";
        case AnalysisGap::NoBreakEven:
            return "Точки безубыточности нет: нет маржинального дохода или нет постоянных затрат.";
        case AnalysisGap::NoUnits: return "За год не выпускается ни одной единицы продукции.";
        case AnalysisGap::TurnoverShare:
            return "Затраты страницы \"Оборот\" составляют 100 % выручки или больше.";
        case AnalysisGap::ProfitShare:
            return "Затраты страницы \"Прибыль\" составляют 100 % прибыли или больше.";
        case AnalysisGap::NoMargin:
            return "Выручка с единицы не больше затрат на единицу: никакая партия не даст прибыли.";
        case AnalysisGap::NoProfitChange:
            return "Маржинальный доход равен постоянным затратам: прибыль равна нулю при любой выручке.";
        case AnalysisGap::NotAsked: return kNoTargetHint;
    }
    // Reached by a value that no case names; without it the function would end with no return
    // value.
    return {};
}

std::string FactorName(SensitivityFactor factor) {
    switch (factor) {
        case SensitivityFactor::Price: return "Цена";
        case SensitivityFactor::Batch: return "Партия";
        case SensitivityFactor::UnitCosts: return "Затраты на единицу";
        case SensitivityFactor::FixedCosts: return "Постоянные затраты";
        case SensitivityFactor::Investments: return "Разовые вложения";
    }
    return {};
}

// The sign is written separately and the number made positive, so -10 becomes a minus sign
// followed by "10 %" and not a hyphen with the number. Zero would get a plus.
std::string ChangeText(int percent) {
    // A real minus sign, as in print.
    return (percent < 0 ? "\u2212" : "+") + FormatWholeNumber(percent < 0 ? -percent : percent) + " %";
}

// After a calculation error every text stays empty, and the row's numbers are not read.
TSensitivityTexts SensitivityTexts(const SensitivityRow& row) {
    TSensitivityTexts t;
    if (row.CalculationError) return t;
    // Gaps are shown in different ways: a missing profit or payback gets a fixed text, a missing
    // break-even point stays empty.
    t.AnnualProfit = row.HasAnnualProfit ? FormatMoney(row.AnnualProfit) : std::string(texts::NoProfit);
    if (row.HasBreakEven) t.BreakEven = FormatMoney(row.BreakEven);
    if (row.HasPayback)
        t.Payback = {FormatWholeNumber(row.PaybackYears), FormatWholeNumber(row.PaybackMonths),
                     FormatMoney(row.PaybackDays)};
    else
        t.Payback = {texts::NoPayback, texts::NoPayback, texts::NoPayback};
    // Filled whether or not HasAnnualProfit is set, so a loss keeps its amount here while
    // AnnualProfit just tells that there is no profit. The sensitivity table shows this text.
    t.NetProfit = FigureText(MoneyFigure(row.NetPerYear));
    return t;
}

// Judged on the rounded amount, so the colour agrees with the number shown: a loss so small that
// it rounds to zero is not a loss. When MoneyFigure yields no figure there is nothing to round,
// and the raw sign decides.
bool IsLoss(Extended netPerYear) {
    const AnalysisFigure f = MoneyFigure(netPerYear);
    return f.Exists() ? RoundMoney(f.Value).Units() < 0 : netPerYear < 0;
}

// The callbacks set here capture this, so they would still point at the old window if it were
// copied or moved.
TAnalysisWindow::TAnalysisWindow(Dialogs* dialogs) : dialogs_(dialogs) {
    Name = settings_section::kAnalysisWindow;
    SetCaption("Анализ");
    ClientWidth = 680;
    ClientHeight = 600;

    PC.SetItems({"График безубыточности", "Показатели", "Чувствительность"});
    PC.SetItemIndex(0);
    LReason.SetVisible(false);

    Margin.Caption.SetCaption("Маржинальный доход на единицу");
    FixedCosts.Caption.SetCaption("Постоянные затраты за год");
    Units.Caption.SetCaption("Продукции за год, ед.");
    GBSafety.Caption = "Запас финансовой прочности";
    GBSafety.SetHint("Насколько партия больше точки безубыточности");
    SafetyPercent.Caption.SetCaption("в процентах партии");
    SafetyUnits.Caption.SetCaption("в единицах партии");
    SafetyRevenue.Caption.SetCaption("в выручке за год");
    Leverage.Caption.SetCaption("Операционный рычаг");
    MinimumPrice.Caption.SetCaption("Минимальная цена");
    GBTarget.Caption = "Целевая прибыль";
    GBTarget.SetHint("Что нужно, чтобы получить желаемую прибыль за год");
    LTarget.SetCaption("желаемая прибыль за год");
    ETarget.SetHint(kNoTargetHint);
    ETarget.SetDigitTypeText(dtCurrency);
    ETarget.SetNoMinus(true);
    ETarget.ShowErrorMessage = false;
    ETarget.SetDialogs(dialogs_);
    ETarget.OnCorrectChange = [this] { ETargetChange(); };
    // Refused text is taken out of the field: the figures follow what is left.
    ETarget.OnErrorChange = [this](TMathEdit&, std::string&) { ETargetChange(); };
    TargetBatch.Caption.SetCaption("нужная партия, ед.");
    TargetPrice.Caption.SetCaption("нужная цена за единицу");
    BTakeBatch.Caption = "Установить &партию";
    BTakeBatch.SetHint("Установить эту партию в проекте");
    // Both take-over buttons start disabled; ShowTarget enables each one when its field has a
    // value.
    BTakeBatch.SetEnabled(false);
    BTakeBatch.OnClick = [this] { BTakeBatchClick(); };
    BTakePrice.Caption = "Установить &цену";
    BTakePrice.SetHint("Установить эту цену в проекте");
    BTakePrice.SetEnabled(false);
    BTakePrice.OnClick = [this] { BTakePriceClick(); };

    sensitivityTable.SetColCount(kSensColumns);
    // One header row plus a row for each pair of factor and change: 20 pairs make 21 rows.
    sensitivityTable.SetRowCount(1 + static_cast<int>(kSensitivityFactors.size() * kSensitivityChanges.size()));
    sensitivityTable.SetFixedRows(1);
    sensitivityTable.SetFixedCols(0);
    sensitivityTable.SetTopLeft(0, 1);
    sensitivityTable.SetDefaultRowHeight(20);
    // The widths add up to 622, which leaves room within the client width of 680.
    const int widths[kSensColumns] = {124, 64, 100, 96, 34, 52, 60, 92};
    for (int c = 0; c < kSensColumns; ++c) sensitivityTable.SetColWidths(c, widths[c]);
    sensitivityTable.SetOption(goEditing, false);
    sensitivityTable.ToLine(0, false, {"Фактор", "Изменение", "Годовая прибыль", "Безубыточность", "лет", "месяцев", "дней", ""});
    // The factor is the outer loop and the change the inner one, so with four changes the second
    // factor starts at row 5. ShowSensitivity fills in the results by position alone, so the
    // analysis must list its rows in this same order.
    int row = 1;
    for (SensitivityFactor f : kSensitivityFactors)
        for (int change : kSensitivityChanges) {
            sensitivityTable.SetCells(0, row, FactorName(f));
            sensitivityTable.SetCells(1, row, ChangeText(change));
            ++row;
        }
    // A loss in red.
    sensitivityTable.CellTextColor = [this](int col, int row) -> std::optional<Color> {
        // Table row 1 is element 0 of the analysis. For the header the cast gives a huge index,
        // which is not used because the next line rejects rows below 1.
        const auto i = static_cast<std::size_t>(row - 1);
        // The size check is needed because the table keeps its rows even when the analysis has
        // been reset.
        if (col != 2 || row < 1 || i >= analysis_.Sensitivity.size()) return std::nullopt;
        const SensitivityRow& s = analysis_.Sensitivity[i];
        if (s.CalculationError || !IsLoss(s.NetPerYear)) return std::nullopt;
        return colors::Red;
    };
    sensitivityTable.SetHint(SensitivityHintAt(0, 0));
    sensitivityTable.OnMouseMove = [this](TShiftState shift, int x, int y) { SensitivityTableMouseMove(shift, x, y); };

    // Shown again: what it shows is brought up to date first.
    RefreshWhenShown();
}

// An amount that cannot be read and one that is zero or negative give the same result, no target,
// so callers need not tell them apart.
std::optional<Extended> TAnalysisWindow::TargetProfit() const {
    Currency typed;
    try {
        typed = ETarget.TextCurr();
    } catch (const ArithmeticError&) {
        return std::nullopt;
    }
    if (typed.Units() <= 0) return std::nullopt;
    return typed.ToExtended();
}

// The project's own error flag is asked first, so inputs are not gathered or analysed after a
// failed calculation. An unset CalculationFailed counts as no failure, an unset Inputs as a
// missing batch.
void TAnalysisWindow::Refresh() {
    if (Project.CalculationFailed && Project.CalculationFailed()) {
        ShowReason(kReasonError);
        return;
    }
    if (!Project.Inputs) {
        ShowReason(kReasonBatch);
        return;
    }
    // Stored before anything is shown, since the Show methods and the table's colours read
    // analysis_.
    analysis_ = Analyze(Project.Inputs(), TargetProfit());
    // Analyze can still refuse the inputs; its error flag chooses between the two reasons.
    if (!analysis_.Available) {
        ShowReason(analysis_.CalculationError ? kReasonError : kReasonBatch);
        return;
    }
    LReason.SetVisible(false);
    LReason.SetCaption(std::string());
    PAnalysis.SetVisible(true);
    ShowFigures();
    ShowTarget();
    ShowChart();
    ShowSensitivity();
}

// Clears the data as well as hiding the panel, so that no caller of Analysis, hint or button can
// work with figures of an earlier calculation.
void TAnalysisWindow::ShowReason(const std::string& reason) {
    analysis_ = EconomicAnalysis{};
    // The reset above drops the flag, so it is restored from the reason's text.
    analysis_.CalculationError = reason == kReasonError;
    LReason.SetCaption(reason);
    LReason.SetVisible(true);
    PAnalysis.SetVisible(false);
    for (TAnalysisField* f : {&Margin, &FixedCosts, &Units, &SafetyPercent, &SafetyUnits, &SafetyRevenue,
                              &Leverage, &MinimumPrice, &TargetBatch, &TargetPrice})
        ClearField(*f, reason);
    BTakeBatch.SetEnabled(false);
    BTakePrice.SetEnabled(false);
    ChartLine.clear();
    ChartMarks.clear();
    ChartChanged.Notify();
    // Starts below the header and right of the factor and change names, which the constructor
    // writes once and nothing restores.
    for (int r = 1; r < sensitivityTable.RowCount(); ++r)
        for (int c = 2; c < kSensColumns; ++c) sensitivityTable.SetCells(c, r, std::string());
    Tornado.clear();
    TornadoChanged.Notify();
}

void TAnalysisWindow::ShowFigures() {
    const EconomicAnalysis& a = analysis_;
    SetField(Margin, a.Margin, kMarginHint);
    SetField(FixedCosts, a.FixedCosts, kFixedHint);
    SetField(Units, a.Units, kUnitsHint);
    if (a.MarginOfSafety) {
        SetField(SafetyPercent, a.MarginOfSafety->Percent, kSafetyPercentHint);
        // The sign is added to an existing number alone; otherwise a missing figure would show a
        // lone percent sign.
        if (SafetyPercent.Value.Text().size()) SafetyPercent.Value.SetText(SafetyPercent.Value.Text() + " %");
        SetField(SafetyUnits, a.MarginOfSafety->Units, kSafetyUnitsHint);
        SetField(SafetyRevenue, a.MarginOfSafety->RevenuePerYear, kSafetyRevenueHint);
    } else {
        const std::string why = AnalysisGapText(AnalysisGap::NoBreakEven);
        for (TAnalysisField* f : {&SafetyPercent, &SafetyUnits, &SafetyRevenue}) ClearField(*f, why);
    }
    SetField(Leverage, a.OperatingLeverage, kLeverageHint);
    SetField(MinimumPrice, a.MinimumPrice, kMinimumPriceHint);
}

void TAnalysisWindow::ShowTarget() {
    const EconomicAnalysis& a = analysis_;
    if (!a.TargetProfit) {
        ClearField(TargetBatch, kNoTargetHint);
        ClearField(TargetPrice, kNoTargetHint);
    } else {
        SetField(TargetBatch, a.TargetBatch, kTargetBatchHint);
        SetField(TargetPrice, a.TargetPrice, kTargetPriceHint);
    }
    // Decided by the texts just written, so this must follow the filling of the fields. A target
    // that was typed but cannot be reached leaves its button disabled.
    BTakeBatch.SetEnabled(!TargetBatch.Value.Text().empty());
    BTakePrice.SetEnabled(!TargetPrice.Value.Text().empty());
}

void TAnalysisWindow::ShowChart() {
    const EconomicAnalysis& a = analysis_;
    BreakEvenChartPoints chart = BreakEvenPoints(a);
    ChartLine = std::move(chart.Line);
    ChartMarks.clear();
    // The label dereferences a.BreakEven on the strength of chart.BreakEven, so BreakEvenPoints
    // must give this point just when the analysis has a break-even batch.
    if (chart.BreakEven)
        ChartMarks.push_back({chart.BreakEven->Batch, chart.BreakEven->Revenue,
                              "Точка безубыточности: " + FigureText(MoneyFigure(*a.BreakEven)) + " ед."});
    // The project's batch is marked in either case, so it is the first mark when there is no
    // break-even point and the second otherwise.
    ChartMarks.push_back({chart.Batch.Batch, chart.Batch.Profit,
                          "Партия проекта: " + FigureText(MoneyFigure(a.Batch)) + " ед."});
    AxisBatch = "Партия, ед. " + Call(Project.BatchPeriod);
    // Without a currency name the comma is left out too, so the axis titles do not end in a
    // dangling separator.
    const std::string currency = Call(Project.Currency);
    AxisMoney = currency.empty() ? std::string("За год") : "За год, " + currency;
    AxisTornado = "Изменение годовой прибыли" + (currency.empty() ? std::string() : ", " + currency);
    ChartChanged.Notify();
}

void TAnalysisWindow::ShowSensitivity() {
    const EconomicAnalysis& a = analysis_;
    sensitivityTable.BeginUpdate();
    int row = 1;
    // Row numbers run in step with the analysis and the factor is not compared with column 0.
    for (const SensitivityRow& s : a.Sensitivity) {
        const TSensitivityTexts t = SensitivityTexts(s);
        sensitivityTable.SetCells(2, row, t.NetProfit);
        sensitivityTable.SetCells(3, row, t.BreakEven);
        for (int i = 0; i < 3; ++i) sensitivityTable.SetCells(4 + i, row, t.Payback[static_cast<std::size_t>(i)]);
        // SensitivityHintAt tests this cell to find failed rows, so it must be emptied when the
        // calculation succeeds again.
        sensitivityTable.SetCells(7, row, s.CalculationError ? "ошибка расчета" : "");
        ++row;
    }
    sensitivityTable.EndUpdate();

    Tornado.clear();
    // The order of the swings is kept as TornadoSwings returns it.
    for (const TornadoSwing& s : TornadoSwings(a))
        Tornado.push_back({FactorName(s.Factor), s.Minus, s.Plus, s.MinusProfit, s.PlusProfit});
    TornadoChanged.Notify();
}

// The header gives the column's description, a result cell its row and value, such as "Цена +10 %:
// окупаемость, лет = 2". Positions outside the columns or below the last row give an empty hint.
std::string TAnalysisWindow::SensitivityHintAt(int col, int row) const {
    static const char* const columns[kSensColumns] = {
        "Фактор, который меняется; все остальное остается как в проекте.",
        "На сколько процентов изменен фактор.",
        "Чистая прибыль за год при таком изменении; убыток — со знаком минус.",
        "Точка безубыточности при таком изменении, единиц в периоде партии.",
        "Срок окупаемости разовых вложений при таком изменении: полных лет.",
        "Срок окупаемости разовых вложений при таком изменении: месяцев сверх лет.",
        "Срок окупаемости разовых вложений при таком изменении: дней сверх месяцев.",
        "Отметка строки, для которой расчет невозможен.",
    };
    if (col < 0 || col >= kSensColumns) return {};
    if (row <= 0) return columns[col];
    if (row >= sensitivityTable.RowCount()) return {};
    const std::string what = sensitivityTable.Cells(0, row) + " " + sensitivityTable.Cells(1, row) + ": ";
    // Checked before the value, because a failed row has empty results and the hint would end
    // after the equals sign.
    if (!sensitivityTable.Cells(7, row).empty()) return what + "при таком изменении расчет невозможен.";
    static const char* const names[kSensColumns] = {"", "", "годовая прибыль", "точка безубыточности",
                                                    "окупаемость, лет", "окупаемость, месяцев",
                                                    "окупаемость, дней", ""};
    // These columns hold no result to quote, so the column's description follows the row's name.
    if (col < 2 || col == 7) return what + columns[col];
    return what + names[col] + " = " + sensitivityTable.Cells(col, row);
}

void TAnalysisWindow::SensitivityTableMouseMove(TShiftState /*shift*/, int x, int y) {
    // Starting from -1 yields an empty hint if no cell is reported.
    int col = -1, row = -1;
    sensitivityTable.MouseToCell(x, y, col, row);
    sensitivityTable.SetHint(SensitivityHintAt(col, row));
}

void TAnalysisWindow::ETargetChange() {
    // While the window is hidden the analysis is not recomputed for each edit.
    if (!Visible()) return;
    Refresh();
}

void TAnalysisWindow::TakeOver(const TAnalysisField& field, const std::string& question,
                               const std::function<void(const std::string&)>& set) {
    // Copied before the question and the call: setting the batch or price may lead to a
    // recalculation that rewrites this very field.
    const std::string value = field.Value.Text();
    if (value.empty() || !set) return;
    // Without dialogs there is no way to ask, and the project is left unchanged rather than
    // altered unasked.
    if (!dialogs_ || !AskOkCancel(*dialogs_, question)) return;
    set(value);
}

// The question quotes the same text that TakeOver passes on, so the user confirms exactly the
// value that is set.
void TAnalysisWindow::BTakeBatchClick() {
    TakeOver(TargetBatch,
             "Установить партию продукции равной\r\nпартии для целевой прибыли (" + TargetBatch.Value.Text() +
                 " ед. " + Call(Project.BatchPeriod) + ")?",
             Project.SetBatch);
}

void TAnalysisWindow::BTakePriceClick() {
    TakeOver(TargetPrice,
             "Установить цену за единицу равной\r\nцене для целевой прибыли (" + TargetPrice.Value.Text() + ")?",
             Project.SetPrice);
}

}  // namespace kalmeto
