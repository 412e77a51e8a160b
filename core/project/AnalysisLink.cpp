#include "project/AnalysisLink.h"

#include "mainwindow/MainUnit.h"
#include "windows/AnalysisWindow.h"
#include "windows/Product.h"

namespace kalmeto {

EconomicInputs ProjectInputs(const TMainForm& form) {
    EconomicInputs in;
    in.DaysPerPeriod = form.Calc.DaysPerPeriod;
    try {
        in.Batch = form.EProductPart.TextCurr();
    } catch (const ArithmeticError&) {
        in.BatchBeyondMoney = true;
    }
    in.BatchPeriod = form.CB.ItemIndex();
    try {
        in.Price = form.ECena.TextCurr();
    } catch (const ArithmeticError&) {
        in.PriceBeyondMoney = true;
    }
    in.AuxPerUnit = form.FormProduct ? form.FormProduct->FAuxSum : 0;
    in.PageTotal = form.Calc.PageTotal;
    for (int p = 0; p < kPageCount; ++p) in.PageBeyondMoney[static_cast<std::size_t>(p)] = !form.PageFiguresFitMoney(p);
    return in;
}

void ConnectAnalysis(TMainForm& form, TFormAnalysis& analysis) {
    form.FormAnalysis = &analysis;
    analysis.FToggle = &form.AcBitBtn4;
    TAnalysisProject& p = analysis.Project;
    p.Inputs = [&form] { return ProjectInputs(form); };
    p.CalculationFailed = [&form] { return form.ErrorIndicatorOn(); };
    p.BatchPeriod = [&form] { return form.CB.ItemText(); };
    p.Currency = [&form] { return form.CurrencyName(); };
    // As if typed: the field's change runs the recalculation.
    p.SetBatch = [&form](const std::string& text) { form.EProductPart.SetText(text); };
    p.SetPrice = [&form](const std::string& text) { form.ECena.SetText(text); };
    form.Recalculated.Connect([&analysis] { analysis.ProjectRecalculated(); });
}

}  // namespace kalmeto
