// The project's values in the window: a new project, a project put in from a
// file, and the values read back for saving.
#include "mainwindow/ProjectDocument.h"

#include "mainwindow/MainWindow.h"
#include "windows/ProductWindow.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {

void TMainWindow::NewProjectValues(TProjectValues& values) const {
    // Stands in when the window has no options. With a null settings file its constructor reads
    // nothing and its destructor writes nothing, so it holds just the built-in defaults.
    static const TProgramOptions defaults(nullptr, nullptr);
    const TProgramOptions& options = Options ? *Options : defaults;
    values = TProjectValues{};
    values.Year = CurrentYear ? CurrentYear() : 0;
    // A new project counts every day of the year as working, which agrees with AutoWorkingDays
    // being true below.
    values.WorkingDays = DaysInYear(static_cast<std::int32_t>(values.Year));
    values.ShiftsPerDay = options.dfSmens;
    values.HoursPerShift = options.dfHours;
    values.CurrencyName = options.dfDZ;
    values.BatchPeriod = options.NewProjectPeriod();
    values.AutoWorkingDays = true;
}

void TMainWindow::PutProjectIntoWindow(const TProjectValues* fromDocument) {
    notes.Clear();
    if (diagramWindow) {
        diagramWindow->PieAngle = 0;
        diagramWindow->SortMode = 0;
    }
    TProjectValues values;
    if (fromDocument)
        values = *fromDocument;
    else
        NewProjectValues(values);

    calendarTable.SetCellCurr(1, 3, values.HoursPerShift);
    calendarTable.SetCells(1, 4, CutTo255(values.CurrencyName));
    calendarTable.SetCellInt64(1, 1, values.WorkingDays);
    calendarTable.SetCellInt64(1, 2, values.ShiftsPerDay);
    calendarTable.SetCellInt64(1, 0, values.Year);
    // Must be set before CalendarEdited(0) below, which overwrites the working days with the
    // length of the year when this is true. A project holding 250 working days keeps them only
    // because its flag is false.
    AutoWorkingDays = values.AutoWorkingDays;

    ProjectPlan = values.Plan;
    ProjectFinancing = values.Financing;
    ProjectOtherParts = values.OtherParts;
    PlanChanged.Notify();
    ProjectScenarios = values.Scenarios;
    ProjectRisk = values.Risk;
    ScenariosChanged.Notify();

    productNameField.SetText(CutTo255(values.ProductName));
    // An index outside the list falls back to the first period: both -1 and kPeriodCount give 0.
    const int period = values.BatchPeriod >= 0 && values.BatchPeriod < kPeriodCount ? values.BatchPeriod : 0;
    CB.SetItemIndex(period);
    breakEvenPeriodLabel.SetCaption(CB.ItemText());
    batchField.SetTextCurr(values.Batch);
    priceField.SetTextCurr(values.Price);
    if (diagramWindow) {
        // The angle is stored unsigned but used signed: 65535 goes in as -1, and
        // CollectProjectValues casts it back to the unsigned type.
        diagramWindow->PieAngle = static_cast<std::int16_t>(values.RotationAngle);
        diagramWindow->SortMode = values.SortOrder;
    }

    // Derives the year's length and the status texts from the year just put in. CurrencyChanged
    // has to follow separately, because CalendarEdited calls it only for row 4.
    CalendarEdited(0);
    CurrencyChanged();
}

TProjectValues TMainWindow::CollectProjectValues() const {
    TProjectValues values;
    values.Year = calendarTable.GetCellInt64(1, 0);
    values.WorkingDays = calendarTable.GetCellInt64(1, 1);
    // Takes the one-byte reading that UpdateWorkingLengths also calculates with, so the saved
    // shifts match the figures on screen: 257 typed is 1 in both.
    values.ShiftsPerDay = ShiftsPerDayKept();
    values.HoursPerShift = calendarTable.GetCellCurr(1, 3);
    values.CurrencyName = CurrencyName();
    values.AutoWorkingDays = AutoWorkingDays;
    values.ProductName = CutTo255(productNameField.Text());
    // Reading a money field can throw ArithmeticError. GatherEconomicInputs catches it, but here
    // it passes to the caller, so no partly filled result is returned.
    values.Batch = batchField.TextCurr();
    values.BatchPeriod = CB.ItemIndex();
    values.Price = priceField.TextCurr();
    values.Plan = ProjectPlan;
    values.Financing = ProjectFinancing;
    values.Scenarios = ProjectScenarios;
    values.Risk = ProjectRisk;
    values.OtherParts = ProjectOtherParts;
    if (diagramWindow) {
        values.RotationAngle = static_cast<std::uint16_t>(diagramWindow->PieAngle);
        values.SortOrder = diagramWindow->SortMode;
    }
    return values;
}

void TMainWindow::NewProject() {
    // With no confirmation callback the project is replaced without asking; a refusal returns
    // before anything has changed.
    if (Commands.ConfirmSaveChanges && !Commands.ConfirmSaveChanges()) return;
    NewProjectBody();
}

void TMainWindow::NewProjectBody() {
    static const TProgramOptions defaults(nullptr, nullptr);
    const TProgramOptions& options = Options ? *Options : defaults;

    // While this is set Recalculate returns at once, so the edits below cannot trigger a
    // calculation on a half-filled window. It has to be cleared before the explicit run near the
    // end.
    Loading = true;
    FormatVersion = 3;
    AutoWorkingDays = true;
    SetFileName(std::string());
    ClearTable(false);
    if (productWindow) productWindow->bbClearClick(false);
    unforeseenCheck.SetChecked(false);
    // The percentage is not part of TProjectValues, so PutProjectIntoWindow does not set it.
    unforeseenPercentField.SetTextCurr(options.dfRiskProcent);
    Calc.ClearPageFigures();
    for (int p = 0; p < kPageCount; ++p) StorePage(p);
    // The totals line would otherwise keep the previous project's figures.
    ShowPageTotals(CurrentPage);
    investmentField.SetTextCurr(Currency());
    PutProjectIntoWindow(nullptr);
    Loading = false;
    // Recalculate ends with SetModified(!Silent), so this run leaves the new project marked as
    // unmodified.
    Silent = true;
    Recalculate(TReread::Calendar | TReread::Product);
    Silent = false;
    if (diagramWindow) diagramWindow->ClearIndex();
    // Notified last, when the new values and figures are already in place for the listeners.
    ProjectReplaced.Notify();
}

}  // namespace kalmeto
