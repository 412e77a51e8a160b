#include "project/ScenariosLink.h"

#include "mainwindow/MainWindow.h"
#include "project/AnalysisLink.h"
#include "windows/ScenariosWindow.h"

namespace kalmeto {

namespace {

constexpr int kPriceCol = 1, kCostCol = 3;

// The factor's change as a share (0.1 for +10 %).
Extended Share(const Scenario& s, SensitivityFactor factor) {
    for (std::size_t f = 0; f < kSensitivityFactors.size(); ++f)
        if (kSensitivityFactors[f] == factor) return s.Changes[f].ToExtended() / 100;
    return 0;
}

// A money text times 1 + share, rounded as money; the text as it was when
// the result is beyond money (the recalculation shows the error then).
std::string Scaled(const std::string& text, Extended share) {
    try {
        return FormatMoney(RoundMoney(ReadMoney(text).ToExtended() * (1 + share)));
    } catch (const ArithmeticError&) {
        return text;
    }
}

// Every row of the page: its price changed (the cost follows the quantity),
// or its cost where it has no price; each as if typed.
void ScalePage(TMainWindow& form, int page, Extended share) {
    form.pageTabs.UserSelect(page);
    TMathSG& grid = form.SG;
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
        const int col = !grid.Cells(kPriceCol, row).empty() ? kPriceCol : kCostCol;
        const std::string text = grid.Cells(col, row);
        if (text.empty()) continue;
        const std::string scaled = Scaled(text, share);
        if (scaled == text) continue;
        grid.SetCells(col, row, scaled);
        form.RowEdited(col, row);
    }
}

}  // namespace

void ApplyScenario(TMainWindow& form, const Scenario& s) {
    form.NameStep("применение сценария «" + s.Name + "»");
    const int shown = form.pageTabs.TabIndex();
    if (const Extended x = Share(s, SensitivityFactor::Investments); x != 0) ScalePage(form, 0, x);
    if (const Extended x = Share(s, SensitivityFactor::UnitCosts); x != 0) ScalePage(form, 1, x);
    if (const Extended x = Share(s, SensitivityFactor::FixedCosts); x != 0)
        for (int page = 2; page <= 8; ++page) ScalePage(form, page, x);
    if (form.pageTabs.TabIndex() != shown) form.pageTabs.UserSelect(shown);
    if (const Extended x = Share(s, SensitivityFactor::Batch); x != 0)
        form.batchField.SetText(Scaled(form.batchField.Text(), x));
    if (const Extended x = Share(s, SensitivityFactor::Price); x != 0) form.priceField.SetText(Scaled(form.priceField.Text(), x));
    if (s.OwnDiscountRate && form.ProjectPlan && form.ProjectPlan->DiscountRate != s.DiscountRate) {
        form.ProjectPlan->DiscountRate = s.DiscountRate;
        form.PlanChanged.Notify();
    }
    form.SetModified(true);
}

void ConnectScenarios(TMainWindow& form, TScenariosWindow& w) {
    form.scenariosWindow = &w;
    w.Toggle = &form.scenariosToggle;
    TScenariosProject& p = w.Project;
    p.Inputs = [&form] { return ProjectInputs(form); };
    p.CalculationFailed = [&form] { return form.ErrorIndicatorOn(); };
    p.Plan = [&form] { return form.ProjectPlan; };
    p.Financing = [&form] { return form.ProjectFinancing; };
    p.Year = [&form] { return static_cast<int>(form.calendarTable.GetCellInt64(1, 0)); };
    p.Scenarios = [&form] { return form.ProjectScenarios; };
    p.SetScenarios = [&form](const std::vector<Scenario>& list, const std::string& step) {
        form.NameStep(step);
        form.ProjectScenarios = list;
        form.SetModified(true);
    };
    p.Risk = [&form] { return form.ProjectRisk; };
    p.SetRisk = [&form](const std::optional<RiskSettings>& risk) {
        form.NameStep("диапазоны факторов");
        form.ProjectRisk = risk;
        form.SetModified(true);
    };
    p.Apply = [&form](const Scenario& s) { ApplyScenario(form, s); };
    form.Recalculated.Connect([&w] { w.ProjectRecalculated(); });
    // An undo, an open or a new project puts other scenarios or another plan in place.
    form.ScenariosChanged.Connect([&w] { w.ProjectRecalculated(); });
    form.PlanChanged.Connect([&w] { w.ProjectRecalculated(); });
}

}  // namespace kalmeto
