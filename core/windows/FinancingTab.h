#pragma once
// The plan window's tab "Финансирование": the loans in a table (added,
// deleted and edited there), the own funds and the DSCR threshold, the
// financing by periods, its indicators and warnings, and the chart of the
// cash balance and DSCR with the threshold line. It follows every refresh of
// the plan window; each change of a setting is handed to the project at once
// (one undo step).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/Controls.h"
#include "components/MathSG.h"
#include "economics/Financing.h"

namespace kalmeto {

class Dialogs;

// What the tab reads from the open project and what it may change in it.
struct TFinancingProject {
    std::function<FinancingSettings()> Settings;
    // Stores the changed settings in the project: one undo step, and the
    // project is modified; the plan window is refreshed after it.
    std::function<void(const FinancingSettings&)> SetSettings;
    // The investments page by category, for sources and uses.
    std::function<std::vector<InvestmentCategory>()> Categories;
};

// One period of the chart: the cash balance, and DSCR where there is debt service.
struct TFinancingChartPoint {
    std::string Label;
    Extended CashBalance = 0;
    std::optional<Extended> Dscr;
};

// The columns of the loans table.
enum TLoanColumn { lcName = 1, lcAmount, lcRate, lcTerm, lcGrace, lcKind, lcPerYear, lcStartYear, lcCount };

class TPlanFinancing {
public:
    explicit TPlanFinancing(Dialogs* dialogs = nullptr);
    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
    TFinancingProject Project;

    // ---- controls ---------------------------------------------------------------
    TLabel LLoans{"LLoans"};
    TMathSG loansTable{"SGLoans"};      // one row per loan
    TButton BAddLoan{"BAddLoan"};
    TButton BDeleteLoan{"BDeleteLoan"};
    TMathSG termsTable{"SGTerms"};      // own funds, the DSCR threshold
    TLabel LReason{"LReason"};       // why there is no financing; hidden while there is
    TLabel LWarnings{"LWarnings"};   // the cash gap, DSCR below the threshold, a shortfall
    TMathSG periodsTable{"SGPeriods"};  // the financing by periods
    TMathSG indicatorsTable{"SGIndicators"};

    std::vector<TFinancingChartPoint> Chart;
    Extended Threshold = 1.2L;
    Notifier ChartChanged;

    const FinancingSettings& Settings() const { return settings_; }
    const FinancingPicture& Picture() const { return financing_; }

    // ---- handlers ---------------------------------------------------------------
    // After each refresh of the plan window, with its plan.
    void Refresh(const PlanPicture& plan, const PlanSettings& planSettings, int firstYear);
    void LoanEdited(int col, int row, const std::string& text);
    void TermsEdited(int col, int row, const std::string& text);
    void BAddLoanClick();
    void BDeleteLoanClick();

private:
    void ShowSettings();
    void ShowFinancing();
    void Change(const FinancingSettings& settings);
    void Refuse(const std::string& text);

    Dialogs* dialogs_ = nullptr;
    FinancingSettings settings_;
    FinancingPicture financing_;
    PlanSettings planSettings_;
    int firstYear_ = 0;
    Extended startInvestments_ = 0;
};

}  // namespace kalmeto
