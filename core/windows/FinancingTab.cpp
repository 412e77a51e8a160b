/*
 * Fills the financing tab's tables and turns edits in them into new settings. Refresh takes the
 * settings from the project, computes the financing, then draws the settings and the results from
 * settings_ and financing_. An edit or a button click changes a copy of settings_ and passes it to
 * Change, which checks it and hands it to the project. What is refused or leaves the settings as
 * they were is redrawn from settings_, so the typed text gives way to the stored value. The plan
 * settings, the first year and the starting investments kept by Refresh serve these later edits.
 */
#include "windows/FinancingTab.h"

#include <algorithm>

#include "ports/Dialogs.h"
#include "windows/FinancingTexts.h"

namespace kalmeto {

namespace {

// Indexed by TLoanColumn, with 0 for the row number, so the order here must follow that enum.
const char* const kLoanHeaders[lcCount] = {"№",           "Название",       "Сумма",
                                           "Ставка, % в год", "Срок, мес.",  "Льготный период, мес.",
                                           "Погашение",   "Платежей в год", "Год получения"};

// Rows of termsTable. Row 0 is the header, so the settings start at 1 and trCount, 3, is the full
// row count.
enum { trOwnFunds = 1, trThreshold, trCount };

// The fields' report keys, for the rules' texts.
const char* LoanKey(int col) {
    // The keys must match those in FinancingSettingName, or a refusal would show the bare key in
    // place of the field's name. The number column has no key.
    switch (col) {
        case lcName: return "name";
        case lcAmount: return "amount";
        case lcRate: return "rate";
        case lcTerm: return "term_months";
        case lcGrace: return "grace_months";
        case lcKind: return "kind";
        case lcPerYear: return "payments_per_year";
        case lcStartYear: return "start_year";
        default: return "";
    }
}

// The kind as typed: its first letter, in Russian or in English, decides.
bool ReadKind(const std::string& text, LoanKind& kind) {
    // Leading spaces are skipped. A blank text leaves s empty, matches no letter below and is
    // refused, with kind left as it was.
    const std::size_t from = text.find_first_not_of(' ');
    const std::string s = from == std::string::npos ? std::string() : text.substr(from);
    // The letters are strings compared as prefixes because a Cyrillic letter takes more than one
    // byte in UTF-8. The Cyrillic and the Latin "a" look alike but differ in bytes, so both are
    // listed.
    for (const char* first : {"а", "А", "a", "A"})
        if (s.rfind(first, 0) == 0) {
            kind = LoanKind::Annuity;
            return true;
        }
    for (const char* first : {"р", "Р", "e", "E"})
        if (s.rfind(first, 0) == 0) {
            kind = LoanKind::EqualPrincipal;
            return true;
        }
    return false;
}

}  // namespace

// Sets up what stays the same between refreshes: headers, captions, hints and handlers. The
// handlers capture this, so the tab must stay at the same address for as long as its controls can
// call them. The project's functions are not called here, since Project is assigned after
// construction.
TPlanFinancing::TPlanFinancing(Dialogs* dialogs) : dialogs_(dialogs) {
    LLoans.SetCaption("Кредиты (до 20)");
    loansTable.SetColCount(lcCount);
    loansTable.SetRowCount(2);
    loansTable.SetFixedCols(1);
    loansTable.SetFixedRows(1);
    loansTable.SetDefaultRowHeight(20);
    loansTable.SetOption(goEditing, true);
    loansTable.SetHint("Условия кредитов; погашение: «аннуитетный» или «равными долями»; изменение можно отменить");
    loansTable.OnSetEditText = [this](int col, int row, const std::string& text) { LoanEdited(col, row, text); };
    for (int c = 0; c < lcCount; ++c) loansTable.SetCells(c, 0, kLoanHeaders[c]);

    BAddLoan.Caption = "&Добавить кредит";
    BAddLoan.SetHint("Новый кредит в конце списка");
    BAddLoan.OnClick = [this] { BAddLoanClick(); };
    BDeleteLoan.Caption = "&Удалить кредит";
    BDeleteLoan.SetHint("Удалить кредит текущей строки");
    BDeleteLoan.OnClick = [this] { BDeleteLoanClick(); };

    termsTable.SetColCount(3);
    termsTable.SetRowCount(trCount);
    termsTable.SetFixedCols(1);
    termsTable.SetFixedRows(1);
    termsTable.SetDefaultRowHeight(20);
    termsTable.SetOption(goEditing, true);
    termsTable.SetCells(0, 0, "Условие");
    termsTable.SetCells(1, 0, "Значение");
    termsTable.SetCells(2, 0, "");
    termsTable.SetCells(0, trOwnFunds, FinancingSettingName("own_funds"));
    termsTable.SetCells(0, trThreshold, FinancingSettingName("dscr_threshold"));
    termsTable.SetColWidths(0, 200);
    termsTable.SetColWidths(1, 110);
    termsTable.SetColWidths(2, 420);
    termsTable.SetHint("Собственные средства: пусто — по умолчанию (вложения в начале за вычетом кредитов, полученных в начале)");
    termsTable.OnSetEditText = [this](int col, int row, const std::string& text) { TermsEdited(col, row, text); };

    LReason.SetVisible(false);
    LWarnings.SetFontColor(colors::Red);
    LWarnings.SetVisible(false);

    periodsTable.SetFixedCols(1);
    periodsTable.SetFixedRows(1);
    // Two columns come on top of FinancingColumns: the period's label and DSCR. With the eight
    // columns listed there this makes ten.
    periodsTable.SetColCount(2 + static_cast<int>(FinancingColumns().size()));
    periodsTable.SetDefaultRowHeight(20);
    periodsTable.SetOption(goEditing, false);
    periodsTable.SetCells(0, 0, "Период");
    int c = 1;
    for (const FinancingColumn& column : FinancingColumns()) {
        // DSCR goes just before net profit, which puts it in column 6 and net profit in column 7.
        // ShowFinancing repeats this rule for the values, so change both together or the figures
        // will stand under the wrong headers.
        if (std::string(column.Key) == "net_profit") periodsTable.SetCells(c++, 0, kDscrColumnName);
        periodsTable.SetCells(c++, 0, column.Name);
    }

    indicatorsTable.SetColCount(2);
    indicatorsTable.SetFixedCols(1);
    // This table has no header row, so its first indicator is in row 0, unlike the other tables
    // here.
    indicatorsTable.SetFixedRows(0);
    indicatorsTable.SetDefaultRowHeight(20);
    indicatorsTable.SetOption(goEditing, false);
    indicatorsTable.SetColWidths(0, 260);
    indicatorsTable.SetColWidths(1, 420);
    // Draws the default settings, so the tables have their rows before the first Refresh.
    ShowSettings();
}

// The settings are read again each time, so an undo or a change made elsewhere in the project
// shows up here. Without a Settings function the defaults are used, and without Categories an
// empty list.
void TPlanFinancing::Refresh(const PlanPicture& plan, const PlanSettings& planSettings, int firstYear) {
    settings_ = Project.Settings ? Project.Settings() : FinancingSettings();
    planSettings_ = planSettings;
    firstYear_ = firstYear;
    // Kept for BAddLoanClick, which offers this sum as a new loan's amount. A plan without periods
    // gives 0, and the click then falls back to a fixed sum.
    startInvestments_ = plan.Periods.empty() ? 0 : plan.Periods[0].Investments;
    financing_ = Financing(plan, planSettings, settings_, Project.Categories ? Project.Categories() : std::vector<InvestmentCategory>{});
    // Must come after financing_ is computed, because the note on the default own funds shows the
    // amount from it.
    ShowSettings();
    ShowFinancing();
}

void TPlanFinancing::ShowSettings() {
    const FinancingSettings& s = settings_;
    // One row stays under the header even without loans: no loans give 2 rows, three loans give 4.
    loansTable.SetRowCount(1 + std::max<int>(1, static_cast<int>(s.Loans.size())));
    // The row that stays may still hold the text of a loan just deleted, so it is blanked.
    if (s.Loans.empty())
        for (int c = 0; c < lcCount; ++c) loansTable.SetCells(c, 1, std::string());
    for (std::size_t k = 0; k < s.Loans.size(); ++k) {
        const Loan& l = s.Loans[k];
        const int row = static_cast<int>(k) + 1;
        loansTable.SetCells(0, row, FormatWholeNumber(row));
        loansTable.SetCells(lcName, row, l.Name);
        loansTable.SetCells(lcAmount, row, FormatMoney(l.Amount));
        loansTable.SetCells(lcRate, row, FormatMoney(l.Rate));
        loansTable.SetCells(lcTerm, row, FormatWholeNumber(l.TermMonths));
        loansTable.SetCells(lcGrace, row, FormatWholeNumber(l.GraceMonths));
        loansTable.SetCells(lcKind, row, LoanKindName(l.Kind));
        loansTable.SetCells(lcPerYear, row, FormatWholeNumber(l.PaymentsPerYear));
        loansTable.SetCells(lcStartYear, row, FormatWholeNumber(l.StartYear));
    }
    for (int c = 0; c < lcCount; ++c) {
        // The width is the larger of a minimum and the header's measured text plus a margin. When
        // TextWidth is not set, 100 stands in for the measure, so the minimums of 160, 150 and 100
        // decide.
        const int text = loansTable.TextWidth ? loansTable.TextWidth(loansTable.Cells(c, 0)) + 10 : 100;
        loansTable.SetColWidths(c, c == 0 ? 30 : std::max(c == lcName ? 160 : (c == lcGrace ? 150 : 100), text));
    }
    BAddLoan.SetEnabled(s.Loans.size() < static_cast<std::size_t>(kMaxLoans));
    BDeleteLoan.SetEnabled(!s.Loans.empty());

    // An empty cell means that the default applies. A given amount is written out even when it is
    // zero, so the two cases stay distinct.
    termsTable.SetCells(1, trOwnFunds, s.OwnFundsGiven ? FormatMoney(s.OwnFunds) : std::string());
    // The computed amount is known while the financing is available. Otherwise the note says that
    // the default applies and leaves the sum out.
    const std::string byDefault = financing_.Available() ? PlanMoneyText(financing_.OwnFunds) : std::string();
    termsTable.SetCells(2, trOwnFunds, s.OwnFundsGiven ? std::string()
                                                    : "по умолчанию" + (byDefault.empty() ? std::string() : ": " + byDefault) +
                                                          " (вложения в начале за вычетом кредитов, полученных в начале)");
    termsTable.SetCells(1, trThreshold, FormatMoney(s.DscrThreshold));
    // A freshly made FinancingSettings supplies the usual threshold, so the note keeps its figure
    // when the user changes the project's own.
    termsTable.SetCells(2, trThreshold, "наименьший допустимый DSCR; банки обычно требуют не меньше " + FormatMoney(FinancingSettings().DscrThreshold));
}

// Draws the results from financing_, and blanks the tables and the chart when there is nothing to
// show, so no figures of an earlier plan remain.
void TPlanFinancing::ShowFinancing() {
    const FinancingPicture& f = financing_;
    std::string reason;
    // Having no loans is tested first, so the user is asked to add one even if the financing could
    // be computed without them.
    if (settings_.Loans.empty())
        reason = "Кредитов нет: добавьте кредит, чтобы увидеть график платежей, DSCR и остаток денежных средств.";
    else if (!f.Available())
        reason = f.Unavailable == FinancingUnavailable::Settings
                     ? "Финансирование недоступно: " + FinancingSettingName(f.Problem.Key) + ": " + f.Problem.Rule + "."
                     : "Финансирование недоступно: нет плана.";
    LReason.SetCaption(reason);
    LReason.SetVisible(!reason.empty());
    // Decides for the warnings, the periods, the chart and the indicators alike, so they appear
    // and vanish together.
    const bool shown = !settings_.Loans.empty() && f.Available();

    std::string warnings;
    if (shown)
        for (const std::string& w : FinancingWarnings(f, settings_, planSettings_, firstYear_))
            warnings += (warnings.empty() ? "" : "\n") + w;
    LWarnings.SetCaption(warnings);
    LWarnings.SetVisible(!warnings.empty());

    for (int c = 0; c < periodsTable.ColCount(); ++c) {
        const int text = periodsTable.TextWidth ? periodsTable.TextWidth(periodsTable.Cells(c, 0)) + 8 : 110;
        periodsTable.SetColWidths(c, std::max(c == 0 ? 70 : 120, text));
    }
    const std::size_t periods = shown ? f.Periods.size() : 0;
    periodsTable.SetRowCount(1 + std::max<int>(1, static_cast<int>(periods)));
    if (periods == 0)
        for (int c = 0; c < periodsTable.ColCount(); ++c) periodsTable.SetCells(c, 1, std::string());
    Chart.clear();
    // Set even when no periods are shown, so the chart's line follows the setting.
    Threshold = settings_.DscrThreshold.ToExtended();
    for (std::size_t t = 0; t < periods; ++t) {
        const FinancingPeriod& e = f.Periods[t];
        const int row = static_cast<int>(t) + 1;
        const std::string label = FinancingPeriodLabel(e.Period, planSettings_, firstYear_);
        periodsTable.SetCells(0, row, label);
        int c = 1;
        for (const FinancingColumn& column : FinancingColumns()) {
            // The same place for DSCR as in the constructor's headers.
            if (std::string(column.Key) == "net_profit") periodsTable.SetCells(c++, row, DscrText(e));
            periodsTable.SetCells(c++, row, PlanMoneyText(e.*column.Field));
        }
        // A period without DSCR gets no value rather than 0, which would read as a real coverage
        // of zero.
        Chart.push_back({label, e.CashBalance, e.HasDscr ? std::optional<Extended>(e.Dscr) : std::nullopt});
    }

    const std::vector<FinancingIndicatorRow> rows =
        shown ? FinancingIndicatorRows(f, planSettings_, firstYear_) : std::vector<FinancingIndicatorRow>{};
    indicatorsTable.SetRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    if (rows.empty()) {
        indicatorsTable.SetCells(0, 0, std::string());
        indicatorsTable.SetCells(1, 0, std::string());
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        indicatorsTable.SetCells(0, static_cast<int>(i), rows[i].Name);
        // A missing value gives way to the reason why it is missing. When both texts are present
        // the value wins.
        indicatorsTable.SetCells(1, static_cast<int>(i), rows[i].Value.empty() ? rows[i].Gap : rows[i].Value);
    }
    // Comes last, so that listeners find Chart and Threshold already updated.
    ChartChanged.Notify();
}

// Redraws from settings_, which the refused edit has not touched, so the cell returns to its old
// value. Without dialogs the refusal is silent.
void TPlanFinancing::Refuse(const std::string& text) {
    if (dialogs_) dialogs_->Warn(text);
    ShowSettings();
}

// The way by which every edit, addition and deletion reaches the project. The whole settings are
// checked, not just the changed field, so a loan can also be refused for a rule tied to the plan's
// horizon.
void TPlanFinancing::Change(const FinancingSettings& settings) {
    // The horizon rules the years the loans are received in; the rest is the form.
    const FinancingProblem problem = CheckFinancingSettings(settings, planSettings_.HorizonYears);
    if (problem.Exists()) return Refuse(FinancingSettingName(problem.Key) + ": " + problem.Rule + ".");
    // Stored before the project is told, because the project's refresh may come back into this tab
    // during the call. A success is not redrawn here; that is left to Refresh.
    settings_ = settings;
    if (Project.SetSettings) Project.SetSettings(settings_);
}

void TPlanFinancing::LoanEdited(int col, int row, const std::string& text) {
    // Without loans the blank row 1 can still be typed into. It matches no loan, as 1 > 0, so the
    // text is wiped by the redraw. The number column is turned away too.
    if (row < 1 || row > static_cast<int>(settings_.Loans.size()) || col < lcName || col >= lcCount)
        return ShowSettings();
    // Work goes on in a copy, so a refusal halfway leaves settings_ whole.
    FinancingSettings s = settings_;
    Loan& l = s.Loans[static_cast<std::size_t>(row - 1)];
    // Keys count loans from 0 and rows from 1: an amount edited in row 1 gives "loans[0].amount",
    // shown as "Кредит 1, сумма".
    const std::string name = FinancingSettingName("loans[" + FormatWholeNumber(row - 1) + "]." + LoanKey(col));
    try {
        switch (col) {
            case lcName: l.Name = text; break;
            case lcAmount: l.Amount = ReadMoney(text); break;
            case lcRate: l.Rate = ReadMoney(text); break;
            case lcKind:
                if (!ReadKind(text, l.Kind)) return Refuse(name + ": «аннуитетный» или «равными долями».");
                break;
            default: {
                if (!IsExactNumberText(text, TNumberKind::Whole)) return Refuse(name + ": нужно целое число.");
                const Int64 v = ReadWholeNumber(text);
                // Brings the number into int before the cast. 5000000000 becomes -1, while a plain
                // cast to a 32-bit int would turn it into 705032704, which looks like an ordinary
                // number. Change then judges the result.
                const int value = v < -1000000 || v > 1000000 ? -1 : static_cast<int>(v);
                if (col == lcTerm) l.TermMonths = value;
                if (col == lcGrace) l.GraceMonths = value;
                if (col == lcPerYear) l.PaymentsPerYear = value;
                if (col == lcStartYear) l.StartYear = value;
            }
        }
    } catch (const ArithmeticError&) {
        return Refuse(name + ": нужна сумма.");
    }
    // An edit that changes nothing makes no undo step. The redraw still restores the usual
    // wording: "а" typed over "аннуитетный" shows the full word again.
    if (s == settings_) return ShowSettings();
    Change(s);
}

void TPlanFinancing::TermsEdited(int col, int row, const std::string& text) {
    if (col != 1 || (row != trOwnFunds && row != trThreshold)) return ShowSettings();
    FinancingSettings s = settings_;
    // A text made of spaces alone counts as blank, like an empty one.
    const bool blank = text.find_first_not_of(' ') == std::string::npos;
    try {
        if (row == trOwnFunds) {
            // Clearing the cell returns to the default own funds and drops the old amount. Typing
            // 0 is different: it counts as a given amount of zero.
            s.OwnFundsGiven = !blank;
            s.OwnFunds = blank ? Currency() : ReadMoney(text);
        } else {
            // The threshold has no "not given" state, so a blank text brings the old value back
            // without a warning.
            if (blank) return ShowSettings();
            s.DscrThreshold = ReadMoney(text);
        }
    } catch (const ArithmeticError&) {
        return Refuse(FinancingSettingName(row == trOwnFunds ? "own_funds" : "dscr_threshold") + ": нужна сумма.");
    }
    if (s == settings_) return ShowSettings();
    Change(s);
}

void TPlanFinancing::BAddLoanClick() {
    // The button is disabled at the limit, but the handler is public and can be called directly,
    // so it checks again.
    if (settings_.Loans.size() >= static_cast<std::size_t>(kMaxLoans)) return;
    FinancingSettings s = settings_;
    Loan l;
    // Numbered by its place in the list: with two loans present the new one is "Кредит 3".
    l.Name = "Кредит " + FormatWholeNumber(static_cast<Int64>(s.Loans.size()) + 1);
    // The investments paid at the start, or a round sum without them.
    try {
        l.Amount = startInvestments_ > 0 ? RoundMoney(startInvestments_) : Currency::FromUnits(1000000000);
    } catch (const ArithmeticError&) {
        // Rounding a sum too large for Currency can throw; the loan then gets the same amount as
        // in a plan without starting investments.
        l.Amount = Currency::FromUnits(1000000000);
    }
    l.Rate = Currency::FromUnits(150000);
    l.TermMonths = 36;
    s.Loans.push_back(l);
    // Fields not set above keep the defaults of Loan. The new loan passes the same check as an
    // edit, and a refusal leaves the list as it was.
    Change(s);
}

void TPlanFinancing::BDeleteLoanClick() {
    const int row = loansTable.Row();
    // Covers the header and the blank row shown without loans, where the current row has no loan
    // behind it. Row 1 is element 0.
    if (row < 1 || row > static_cast<int>(settings_.Loans.size())) return;
    FinancingSettings s = settings_;
    s.Loans.erase(s.Loans.begin() + (row - 1));
    Change(s);
}

}  // namespace kalmeto
