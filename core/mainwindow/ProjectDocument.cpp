// The project's values in the window: a new project, a project put in from a
// file, and the values read back for saving.
#include "mainwindow/ProjectDocument.h"

#include "mainwindow/MainUnit.h"
#include "windows/Product.h"
#include "windows/ResumeUnit.h"

namespace kalmeto {

void TMainForm::NewProjectValues(TProjectValues& values) const {
    static const TProgramOptions defaults(nullptr, nullptr);
    const TProgramOptions& options = Options ? *Options : defaults;
    values = TProjectValues{};
    values.Year = CurrentYear ? CurrentYear() : 0;
    values.WorkingDays = DaysInYear(static_cast<std::int32_t>(values.Year));
    values.ShiftsPerDay = options.dfSmens;
    values.HoursPerShift = options.dfHours;
    values.CurrencyName = options.dfDZ;
    values.BatchPeriod = options.NewProjectPeriod();
    values.AutoWorkingDays = true;
}

void TMainForm::PutProjectIntoWindow(const TProjectValues* fromDocument) {
    Memo1.Clear();
    if (ResumeForm) {
        ResumeForm->FPieAngle = 0;
        ResumeForm->FSortMode = 0;
    }
    TProjectValues values;
    if (fromDocument)
        values = *fromDocument;
    else
        NewProjectValues(values);

    SGDano.SetCellCurr(1, 3, values.HoursPerShift);
    SGDano.SetCells(1, 4, CutTo255(values.CurrencyName));
    SGDano.SetCellInt64(1, 1, values.WorkingDays);
    SGDano.SetCellInt64(1, 2, values.ShiftsPerDay);
    SGDano.SetCellInt64(1, 0, values.Year);
    AutoWorkingDays = values.AutoWorkingDays;

    ProjectPlan = values.Plan;
    ProjectFinancing = values.Financing;
    ProjectOtherParts = values.OtherParts;
    PlanChanged.Notify();
    ProjectScenarios = values.Scenarios;
    ProjectRisk = values.Risk;
    ScenariosChanged.Notify();

    EProductName.SetText(CutTo255(values.ProductName));
    const int period = values.BatchPeriod >= 0 && values.BatchPeriod < kPeriodCount ? values.BatchPeriod : 0;
    CB.SetItemIndex(period);
    LBezUbyl.SetCaption(CB.ItemText());
    EProductPart.SetTextCurr(values.Batch);
    ECena.SetTextCurr(values.Price);
    if (ResumeForm) {
        ResumeForm->FPieAngle = static_cast<std::int16_t>(values.RotationAngle);
        ResumeForm->FSortMode = values.SortOrder;
    }

    CalendarEdited(0);
    CurrencyChanged();
}

TProjectValues TMainForm::CollectProjectValues() const {
    TProjectValues values;
    values.Year = SGDano.GetCellInt64(1, 0);
    values.WorkingDays = SGDano.GetCellInt64(1, 1);
    values.ShiftsPerDay = ShiftsPerDayKept();
    values.HoursPerShift = SGDano.GetCellCurr(1, 3);
    values.CurrencyName = CurrencyName();
    values.AutoWorkingDays = AutoWorkingDays;
    values.ProductName = CutTo255(EProductName.Text());
    values.Batch = EProductPart.TextCurr();
    values.BatchPeriod = CB.ItemIndex();
    values.Price = ECena.TextCurr();
    values.Plan = ProjectPlan;
    values.Financing = ProjectFinancing;
    values.Scenarios = ProjectScenarios;
    values.Risk = ProjectRisk;
    values.OtherParts = ProjectOtherParts;
    if (ResumeForm) {
        values.RotationAngle = static_cast<std::uint16_t>(ResumeForm->FPieAngle);
        values.SortOrder = ResumeForm->FSortMode;
    }
    return values;
}

void TMainForm::NewProject() {
    if (Commands.ConfirmSaveChanges && !Commands.ConfirmSaveChanges()) return;
    NewProjectBody();
}

void TMainForm::NewProjectBody() {
    static const TProgramOptions defaults(nullptr, nullptr);
    const TProgramOptions& options = Options ? *Options : defaults;

    Loading = true;
    FormatVersion = 3;
    AutoWorkingDays = true;
    SetFileName(std::string());
    ClearTable(false);
    if (FormProduct) FormProduct->bbClearClick(false);
    CBNRash.SetChecked(false);
    ERash.SetTextCurr(options.dfRiskProcent);
    Calc.ClearPageFigures();
    for (int p = 0; p < kPageCount; ++p) StorePage(p);
    // The totals line would otherwise keep the previous project's figures.
    ShowPageTotals(CurrentPage);
    ERaz.SetTextCurr(Currency());
    PutProjectIntoWindow(nullptr);
    Loading = false;
    Silent = true;
    Recalculate(true, true, false, false);
    Silent = false;
    if (ResumeForm) ResumeForm->ClearIndex();
    ProjectReplaced.Notify();
}

}  // namespace kalmeto
