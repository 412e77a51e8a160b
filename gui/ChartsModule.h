#pragma once
// The windows that draw with Qt Charts (the diagram, the analysis window) and
// the print preview (Qt Print Support) are in a module of their own, opened
// the first time one of them is wanted: loading those libraries with the
// program made every start wait, and most runs open none of them. The module
// finds the rest of the program in the executable, which exports what it uses.
#include <memory>
#include <string>
#include <vector>

#include "project/Report.h"

class QWidget;

namespace kalmeto {
class Dialogs;
class TFormAnalysis;
class TFormPlan;
class TResumeForm;
}  // namespace kalmeto

namespace kalmeto::gui {

// What the module gives, from its one entry point; kept for the run.
struct ChartsModuleFunctions {
    const char* version;  // the program version the module was built with
    // The views, owned by the caller, and the view's placement into its model.
    QWidget* (*MakeResumeView)(TResumeForm& model, QWidget* owner);
    void (*CaptureResumePlacement)(QWidget& view);
    QWidget* (*MakeAnalysisView)(TFormAnalysis& model, QWidget* owner);
    void (*CaptureAnalysisPlacement)(QWidget& view);
    // Modal; returns when the preview is closed.
    void (*ShowReportPreview)(QWidget* parent, const ReportPicture& picture);
    QWidget* (*MakePlanView)(TFormPlan& model, QWidget* owner);
    void (*CapturePlanPlacement)(QWidget& view);
};

inline constexpr const char* kChartsModuleFile = "kalmeto-charts.so";
inline constexpr const char* kChartsModuleEntry = "kalmeto_charts_module";
using ChartsModuleEntry = const ChartsModuleFunctions* (*)();

// Where the running program looks for the module: beside itself (the build
// tree), then where it is installed (<prefix>/lib/.../kalmeto/). Only folders
// of the program's own; none when the program's path cannot be told.
std::vector<std::string> ChartsModuleFolders();

// Opens the module from the first of the folders that holds it, once: later
// calls give the same functions or the same reason. The module stays loaded
// for the rest of the run.
class ChartsModule {
public:
    explicit ChartsModule(std::vector<std::string> folders);
    ~ChartsModule();
    ChartsModule(const ChartsModule&) = delete;
    ChartsModule& operator=(const ChartsModule&) = delete;

    // Null with why set ("не загружен модуль диаграмм и печати (reason)").
    const ChartsModuleFunctions* Open(std::string& why);

    // The running program's, from ChartsModuleFolders().
    static ChartsModule& Program();

private:
    std::vector<std::string> folders_;
    bool tried_ = false;
    const ChartsModuleFunctions* functions_ = nullptr;
    std::string why_;
};

// A view the module made, and how its placement goes into its model.
class ChartWindow {
public:
    ChartWindow(std::unique_ptr<QWidget> view, void (*capture)(QWidget&));
    ~ChartWindow();
    ChartWindow(const ChartWindow&) = delete;
    ChartWindow& operator=(const ChartWindow&) = delete;

    QWidget& View() const { return *view_; }
    void CapturePlacement() { capture_(*view_); }

private:
    std::unique_ptr<QWidget> view_;
    void (*capture_)(QWidget&);
};

// The diagram window's view. Null when the module cannot be opened: the box
// says why, and the model, being shown modally, closes again at once.
std::unique_ptr<ChartWindow> MakeResumeWindow(ChartsModule& module, Dialogs& dialogs, TResumeForm& model,
                                              QWidget* owner);
// The analysis window's view. Null when the module cannot be opened: the box
// says why, and the model is hidden again with the main window's toggle.
std::unique_ptr<ChartWindow> MakeAnalysisWindow(ChartsModule& module, Dialogs& dialogs, TFormAnalysis& model,
                                                QWidget* owner);
// The plan window's view, likewise.
std::unique_ptr<ChartWindow> MakePlanWindow(ChartsModule& module, Dialogs& dialogs, TFormPlan& model,
                                            QWidget* owner);
// The print preview, or the box that says why there is none.
void PreviewReport(ChartsModule& module, Dialogs& dialogs, QWidget* parent, const ReportPicture& picture);

// The box's text when a window or the preview cannot be shown.
std::string ChartsModuleMissingText(const std::string& what, const std::string& why);

}  // namespace kalmeto::gui
