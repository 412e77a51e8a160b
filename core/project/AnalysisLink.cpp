/*
 * Joins the two windows by pointers and callbacks: the analysis pulls inputs and names from the
 * main window when it needs them, and pushes a batch or price back through the edit fields. The
 * callbacks hold both objects by reference, so neither may be used through them after the other is
 * gone.
 */
#include "project/AnalysisLink.h"

#include "mainwindow/MainUnit.h"
#include "windows/AnalysisWindow.h"

namespace kalmeto {

EconomicInputs ProjectInputs(const TMainForm& form) { return form.GatherEconomicInputs(); }

void ConnectAnalysis(TMainForm& form, TFormAnalysis& analysis) {
    form.FormAnalysis = &analysis;
    analysis.FToggle = &form.AcBitBtn4;
    TAnalysisProject& p = analysis.Project;
    p.Inputs = [&form] { return ProjectInputs(form); };
    p.CalculationFailed = [&form] { return form.ErrorIndicatorOn(); };
    p.BatchPeriod = [&form] { return form.CB.ItemText(); };
    p.Currency = [&form] { return form.CurrencyName(); };
    // As if typed: the field's change runs the recalculation.
    p.SetBatch = [&form](const std::string& text) {
        // Named before the text is set, because setting it already starts the recalculation.
        form.NameStep("партия для целевой прибыли");
        form.EProductPart.SetText(text);
    };
    p.SetPrice = [&form](const std::string& text) {
        form.NameStep("цена для целевой прибыли");
        form.ECena.SetText(text);
    };
    form.Recalculated.Connect([&analysis] { analysis.ProjectRecalculated(); });
}

}  // namespace kalmeto
