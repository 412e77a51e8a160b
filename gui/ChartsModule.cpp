#include "ChartsModule.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <QWidget>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/StringConstant.h"
#include "mainwindow/ToRegistry.h"
#include "ports/Dialogs.h"
#include "windows/AnalysisWindow.h"
#include "windows/PlanWindow.h"
#include "windows/ResumeUnit.h"

namespace kalmeto::gui {

std::vector<std::string> ChartsModuleFolders() {
    // Not the program folder's guess from the working folder: the module is
    // code, and only the program's own folders may say which.
    const std::string program = RunningProgramPath();
    const auto slash = program.rfind('/');
    if (program.empty() || program.front() != '/' || slash == std::string::npos) return {};
    const std::string folder = program.substr(0, slash + 1);
    return {folder, folder + KALMETO_CHARTS_MODULE_DIR "/"};
}

ChartsModule::ChartsModule(std::vector<std::string> folders) : folders_(std::move(folders)) {}

// The module is never closed: its views and their code live to the end.
ChartsModule::~ChartsModule() = default;

ChartsModule& ChartsModule::Program() {
    static ChartsModule module(ChartsModuleFolders());
    return module;
}

const ChartsModuleFunctions* ChartsModule::Open(std::string& why) {
    if (!tried_) {
        tried_ = true;
        std::string reason = "папка программы не определена";
        for (std::size_t i = 0; i < folders_.size(); ++i) {
            const std::string path = folders_[i] + kChartsModuleFile;
            struct stat info {};
            // Absent here, it may be in the next folder; present but
            // unusable, the loader's reason is the one to tell.
            if (::stat(path.c_str(), &info) != 0 && errno == ENOENT && i + 1 < folders_.size()) continue;
            void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!library) {
                const char* e = ::dlerror();
                reason = e ? e : path;
                break;
            }
            auto entry = reinterpret_cast<ChartsModuleEntry>(::dlsym(library, kChartsModuleEntry));
            const ChartsModuleFunctions* functions = entry ? entry() : nullptr;
            if (!functions) {
                reason = path + ": " + kChartsModuleEntry;
            } else if (!functions->version || std::strcmp(functions->version, KALMETO_VERSION) != 0) {
                reason = path + ": версия " + (functions->version ? functions->version : "?") + ", программа " +
                         KALMETO_VERSION;
            } else {
                functions_ = functions;
            }
            // A module of another build keeps its code loaded (a library's
            // constructors may have run) but is not used.
            break;
        }
        if (!functions_) why_ = "не загружен модуль диаграмм и печати (" + reason + ")";
    }
    if (!functions_) why = why_;
    return functions_;
}

ChartWindow::ChartWindow(std::unique_ptr<QWidget> view, void (*capture)(QWidget&))
    : view_(std::move(view)), capture_(capture) {}

ChartWindow::~ChartWindow() = default;

std::string ChartsModuleMissingText(const std::string& what, const std::string& why) {
    return what + ":\r\n" + why + "\r\nМодуль входит в поставку программы: переустановите её.";
}

namespace {
// The module's functions, or null after the box that says why "what" is not
// done.
const ChartsModuleFunctions* OpenOrSayWhy(ChartsModule& module, Dialogs& dialogs, const char* what) {
    std::string why;
    const ChartsModuleFunctions* functions = module.Open(why);
    if (!functions) dialogs.ShowError(texts::ApplicationTitle, ChartsModuleMissingText(what, why));
    return functions;
}
}  // namespace

std::unique_ptr<ChartWindow> MakeResumeWindow(ChartsModule& module, Dialogs& dialogs, TResumeForm& model,
                                              QWidget* owner) {
    if (const ChartsModuleFunctions* f = OpenOrSayWhy(module, dialogs, "Диаграмма не показана"))
        return std::make_unique<ChartWindow>(std::unique_ptr<QWidget>(f->MakeResumeView(model, owner)),
                                             f->CaptureResumePlacement);
    // The model is being shown modally: its loop is the one that closes it.
    model.ShowModalHook = [&model] { model.Close(); };
    return nullptr;
}

std::unique_ptr<ChartWindow> MakeAnalysisWindow(ChartsModule& module, Dialogs& dialogs, TFormAnalysis& model,
                                                QWidget* owner) {
    if (const ChartsModuleFunctions* f = OpenOrSayWhy(module, dialogs, "Окно анализа не показано"))
        return std::make_unique<ChartWindow>(std::unique_ptr<QWidget>(f->MakeAnalysisView(model, owner)),
                                             f->CaptureAnalysisPlacement);
    model.SetVisible(false);
    model.FormHide();
    return nullptr;
}

std::unique_ptr<ChartWindow> MakePlanWindow(ChartsModule& module, Dialogs& dialogs, TFormPlan& model,
                                            QWidget* owner) {
    const ChartsModuleFunctions* f = OpenOrSayWhy(module, dialogs, "Окно плана не показано");
    if (f && f->MakePlanView)
        return std::make_unique<ChartWindow>(std::unique_ptr<QWidget>(f->MakePlanView(model, owner)),
                                             f->CapturePlanPlacement);
    model.SetVisible(false);
    model.FormHide();
    return nullptr;
}

void PreviewReport(ChartsModule& module, Dialogs& dialogs, QWidget* parent, const ReportPicture& picture) {
    if (const ChartsModuleFunctions* f = OpenOrSayWhy(module, dialogs, "Печать недоступна"))
        f->ShowReportPreview(parent, picture);
}

}  // namespace kalmeto::gui
