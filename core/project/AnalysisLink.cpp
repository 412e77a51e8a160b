/*
 * Wires the two windows together through callbacks: the analysis pulls inputs from the main
 * window, pushes a batch or price into its fields, and hears of each recalculation.
 */
#include "project/AnalysisLink.h"

#include "mainwindow/MainWindow.h"
#include "windows/AnalysisWindow.h"

namespace kalmeto {

EconomicInputs ProjectInputs(const TMainWindow& form) { return form.GatherEconomicInputs(); }

void ConnectAnalysis(TMainWindow& form, TAnalysisWindow& analysis) {
    form.analysisWindow = &analysis;
    analysis.Toggle = &form.analysisToggle;
    TAnalysisProject& p = analysis.Project;
    // The callbacks capture the window by reference, so it must outlive every call made through
    // them.
    p.Inputs = [&form] { return ProjectInputs(form); };
    p.CalculationFailed = [&form] { return form.ErrorIndicatorOn(); };
    p.BatchPeriod = [&form] { return form.CB.ItemText(); };
    p.Currency = [&form] { return form.CurrencyName(); };
    // As if typed: the field's change runs the recalculation.
    p.SetBatch = [&form](const std::string& text) {
        // Named before the text is set, because that change already starts the recalculation.
        form.NameStep("партия для целевой прибыли");
        form.batchField.SetText(text);
    };
    p.SetPrice = [&form](const std::string& text) {
        form.NameStep("цена для целевой прибыли");
        form.priceField.SetText(text);
    };
    form.Recalculated.Connect([&analysis] { analysis.ProjectRecalculated(); });
}

}  // namespace kalmeto
