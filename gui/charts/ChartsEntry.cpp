// The module's one entry point: the table of what it makes for the program.
#include "AnalysisView.h"
#include "ChartsModule.h"
#include "PlanView.h"
#include "PrintPreview.h"
#include "ResumeView.h"

namespace kalmeto::gui {
namespace {

QWidget* MakeResumeView(TResumeForm& model, QWidget* owner) { return new ResumeView(model, owner); }
// The cast is unchecked, so the view must be one that MakeResumeView returned; the other two
// capture functions rely in the same way on their own makers.
void CaptureResumePlacement(QWidget& view) { static_cast<ResumeView&>(view).CapturePlacement(); }
QWidget* MakeAnalysisView(TFormAnalysis& model, QWidget* owner) { return new AnalysisView(model, owner); }
void CaptureAnalysisPlacement(QWidget& view) { static_cast<AnalysisView&>(view).CapturePlacement(); }
QWidget* MakePlanView(TFormPlan& model, QWidget* owner) { return new PlanView(model, owner); }
void CapturePlanPlacement(QWidget& view) { static_cast<PlanView&>(view).CapturePlacement(); }

// The entries are matched by position, so their order must follow the fields of
// ChartsModuleFunctions, with the version first.
const ChartsModuleFunctions kFunctions{
    KALMETO_VERSION, MakeResumeView, CaptureResumePlacement, MakeAnalysisView, CaptureAnalysisPlacement,
    ShowReportPreview,   MakePlanView,           CapturePlanPlacement,
};

}  // namespace
}  // namespace kalmeto::gui

// C linkage keeps the exported name unmangled, so it can be looked up by plain name. The table is
// static: the caller must not free it.
extern "C" __attribute__((visibility("default"))) const kalmeto::gui::ChartsModuleFunctions* kalmeto_charts_module() {
    return &kalmeto::gui::kFunctions;
}
