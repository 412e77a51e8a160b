#include "Application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScreen>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ControlViews.h"
#include "OptionsDialogView.h"
#include "HelpView.h"
#include "ErrorGuard.h"
#include "HintSwitch.h"
#include "MainWindowView.h"
#include "MathEditView.h"
#include "MathSGView.h"
#include "OpenProgressView.h"
#include "QtDialogs.h"
#include "QtShell.h"
#include "StartWarmUp.h"
#include "RecoveryBinding.h"
#include "UndoBinding.h"
#include "AboutView.h"
#include "WindowPlacement.h"
#include "components/AboutBox.h"
#include "components/FormIcons.h"
#include "mainwindow/FreedesktopRegistry.h"
#include "base/IniFile.h"
#include "mainwindow/MainWindow.h"
#include "components/Placement.h"
#include "base/ProgramPaths.h"
#include "mainwindow/ToRegistry.h"
#include "mainwindow/OptionsDialog.h"
#include "mainwindow/ProgramOptions.h"
#include "project/Headless.h"
#include "project/Lifecycle.h"
#include "project/ReportExport.h"
#include "ReportPreview.h"
#include "project/AnalysisLink.h"
#include "project/PlanLink.h"
#include "project/ScenariosLink.h"
#include "project/Recovery.h"
#include "project/UndoHistory.h"
#include "windows/AnalysisWindow.h"
#include "windows/PlanWindow.h"
#include "windows/ScenariosWindow.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"

#include "AnalysisView.h"
#include "ChooserView.h"
#include "QtCatalogue.h"
#include "PlanView.h"
#include "ScenariosView.h"
#include "PrintPreview.h"
#include "ProductView.h"
#include "CostSummaryView.h"
#include "DiagramView.h"

namespace kalmeto::gui {

namespace {

// Last line of defence: Qt does not carry exceptions through its loop, so one
// that escaped every guarded handler ends here and is shown; the program goes on.
class KalmetoApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ShowGeneralError(e.what());
        } catch (...) {
            ShowGeneralError({});
        }
        return false;
    }
};

// The first argument that is not an option names the first project. A
// relative path is made absolute so the recent list keeps a usable name.
std::vector<std::string> ProjectArguments() {
    std::vector<std::string> result;
    const QStringList args = QCoreApplication::arguments();
    bool optionsEnded = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!optionsEnded && a == QLatin1String("--")) { optionsEnded = true; continue; }
        if (!optionsEnded && a.startsWith(QLatin1Char('-'))) continue;
        result.push_back(QFileInfo(a).absoluteFilePath().toStdString());
    }
    return result;
}

// The option "Разделять разряды" taken into every window shown: tables
// measure their figures anew and fields show them again.
void ShowDigitGroupsInWindows(TMainWindow& form) {
    const bool on = !form.Options || form.Options->DigitGroups;
    if (on == ShowDigitGroups()) return;
    SetShowDigitGroups(on);
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* table = qobject_cast<MathSGView*>(widget)) {
            table->Model().RemeasureFigures();
            table->viewport()->update();
        } else if (auto* field = qobject_cast<MathEditView*>(widget)) {
            field->Refresh();
        }
    }
    DigitGroupsSwitched().Notify();
    Guard([&form] { form.FitProfitColumns(); });
}

// The window models keep nothing of their own until the settings say so.
void UnplacedWindow(TForm& form) {
    form.Left = form.Top = form.Width = form.Height = kNoPlacement;
}

// A secondary window's view, made the first time the window is wanted: most
// runs open few of them, and making them all at the start kept the main
// window from appearing. The model is the window's state meanwhile; a view
// never made leaves its placement as the settings hold it, so the next start
// opens the window where this one would have.
template <typename View>
class ViewOnDemand {
public:
    explicit ViewOnDemand(std::function<std::unique_ptr<View>()> make) : make_(std::move(make)) {}
    ~ViewOnDemand() { Reset(); }
    ViewOnDemand(const ViewOnDemand&) = delete;
    ViewOnDemand& operator=(const ViewOnDemand&) = delete;

    View& Get() { return *Make(); }
    // Null when the view could not be made (the make said why).
    View* Make() {
        if (!view_) view_ = make_();
        return view_.get();
    }
    View* IfMade() const { return view_.get(); }
    // Makes the view as soon as the model's window is to be shown (now, if
    // it already is): the view then shows it and follows it as before.
    void MakeWhenShown(TForm& model) {
        Forget();
        model_ = &model;
        connection_ = model.Changed.Connect([this] {
            if (model_->Visible() && !view_) Make();
        });
        if (model.Visible()) Make();
    }
    void Reset() {
        Forget();
        view_.reset();
    }

private:
    void Forget() {
        if (model_) model_->Changed.Disconnect(connection_);
        model_ = nullptr;
    }

    std::function<std::unique_ptr<View>()> make_;
    std::unique_ptr<View> view_;
    TForm* model_ = nullptr;
    int connection_ = 0;
};

}  // namespace

// The windows' column widths and rows of 20 pixels are made for a font of
// 11 pixels; the desktop's family is kept.
void UseDesignFont() {
    QFont font = QApplication::font();
    // Narrow faces first, as the design's; the desktop's own last.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans Condensed"), font.family()});
    font.setPixelSize(11);
    QApplication::setFont(font);
}

int RunApplication(int argc, char** argv, std::optional<Language> asked) {
    // 0. What can be done meanwhile on another core.
    StartWarmUp warmUp;

    // 1. The program folder and the one settings file, before any window.
    auto settings = std::make_unique<TIniFile>(SettingsFilePath());
    // The language: the command line's, else the options', else the system's.
    const Language language =
        ChooseLanguage(asked, StoredLanguage(*settings), SystemLanguage());
    UseLanguage(language);

    // 2. The windows' models in their order: main window, category chooser,
    //    diagram, cost summary, product window, analysis. They need no
    //    display, and are made while the display's plugin loads on another
    //    core; the process takes the user's locale first, as the application
    //    object would.
    std::setlocale(LC_ALL, "");
    QtDialogs dialogs;
    auto mainWindow = std::make_unique<TMainWindow>(dialogs);
    UnplacedWindow(*mainWindow);
    mainWindow->FormCreate(settings.get());
    // Only the windows show digit groups; files and reports never do.
    SetShowDigitGroups(!mainWindow->Options || mainWindow->Options->DigitGroups);

    auto categoryChooser = std::make_unique<TCategoryChooser>();
    auto diagramWindow = std::make_unique<TDiagramWindow>();
    UnplacedWindow(*diagramWindow);
    diagramWindow->FormCreate(settings.get());
    auto costWindow = std::make_unique<TCostSummaryWindow>();
    UnplacedWindow(*costWindow);
    costWindow->FormCreate(settings.get());
    auto productWindow = std::make_unique<TProductWindow>(&dialogs);
    UnplacedWindow(*productWindow);
    productWindow->FormCreate(settings.get());
    auto analysisWindow = std::make_unique<TAnalysisWindow>(&dialogs);
    UnplacedWindow(*analysisWindow);
    analysisWindow->FormCreate(settings.get());
    auto planWindow = std::make_unique<TPlanWindow>(&dialogs);
    UnplacedWindow(*planWindow);
    planWindow->FormCreate(settings.get());
    auto scenariosWindow = std::make_unique<TScenariosWindow>(&dialogs);
    UnplacedWindow(*scenariosWindow);
    scenariosWindow->FormCreate(settings.get());
    mainWindow->Attach(categoryChooser.get(), diagramWindow.get(), costWindow.get(), productWindow.get());
    ConnectAnalysis(*mainWindow, *analysisWindow);
    ConnectPlan(*mainWindow, *planWindow);
    ConnectScenarios(*mainWindow, *scenariosWindow);

    TProjectLifecycle lifecycle(*mainWindow, dialogs);
    lifecycle.Install();
    auto history = std::make_unique<TUndoHistory>(*mainWindow);
    auto recovery = std::make_unique<TRecovery>(*mainWindow, *history, lifecycle, dialogs);

    // 3. The application and its title. A display named but not there
    //    (no X server behind DISPLAY) ends the program while the application
    //    is made: said in the program's words, with status 1.
    static QtMessageHandler before = nullptr;
    before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            std::fputs(NoDisplayText().c_str(), stderr);
            std::_Exit(1);
        }
        if (before) before(type, context, text);
    });
    KalmetoApplication app(argc, argv);
    qInstallMessageHandler(before);
    // The bus and the image plugins, meanwhile on other cores.
    ApplicationWarmUp applicationWarmUp;
    QApplication::setApplicationName(QStringLiteral("Kalmeto"));
    UseDesignFont();
    UseLanguage(language, &app);
    const std::vector<std::string> arguments = ProjectArguments();

    TIconSlot appIcon{TIcon{kProgramIcon}};
    BindApplicationIcon(appIcon);
    QtShell shell;

    // The windows measure texts and read pictures.
    warmUp.Ready();

    // 4. The windows: the main window's view now, the others' when first
    //    shown; the about box.
    HintGate hintGate(&mainWindow->ShowHints);
    hintGate.Install();
    auto mainView = std::make_unique<MainWindowView>(*mainWindow);
    if (mainWindow->Width <= 0 || mainWindow->Height <= 0) {
        // The first start: a size at which the results and the costs can be read.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            mainView->resize(mainView->FirstStartSize(screen->availableGeometry()));
    }
    ApplyPlacement(*mainView, *mainWindow, true);
    dialogs.SetParent(mainView.get());
    OpenProgressView openProgress(mainView.get());
    lifecycle.Progress = &openProgress;
    QWidget* const owner = mainView.get();
    TMainWindow* const undoTarget = mainWindow.get();
    // The tool windows that edit the project take the main window's undo keys.
    auto withUndoKeys = [undoTarget](auto view) {
        UndoBinding::AddUndoKeys(*view, *undoTarget);
        return view;
    };
    ViewOnDemand<ChooserView> chooserView([&categoryChooser, owner] { return std::make_unique<ChooserView>(*categoryChooser, owner); });
    ViewOnDemand<DiagramView> resumeView(
        [&diagramWindow, owner] { return std::make_unique<DiagramView>(*diagramWindow, owner); });
    ViewOnDemand<CostSummaryView> rashodView([&costWindow, owner, withUndoKeys] {
        return withUndoKeys(std::make_unique<CostSummaryView>(*costWindow, owner));
    });
    ViewOnDemand<ProductView> productView([&productWindow, owner, withUndoKeys] {
        return withUndoKeys(std::make_unique<ProductView>(*productWindow, owner));
    });
    ViewOnDemand<AnalysisView> analysisView([&analysisWindow, owner, withUndoKeys] {
        return withUndoKeys(std::make_unique<AnalysisView>(*analysisWindow, owner));
    });
    ViewOnDemand<PlanView> planView([&planWindow, owner, withUndoKeys] {
        return withUndoKeys(std::make_unique<PlanView>(*planWindow, owner));
    });
    ViewOnDemand<ScenariosView> scenariosView([&scenariosWindow, owner, withUndoKeys] {
        return withUndoKeys(std::make_unique<ScenariosView>(*scenariosWindow, owner));
    });
    chooserView.MakeWhenShown(*categoryChooser);
    // The diagram is shown modally: the model makes itself visible first.
    resumeView.MakeWhenShown(*diagramWindow);
    rashodView.MakeWhenShown(*costWindow);
    productView.MakeWhenShown(*productWindow);
    analysisView.MakeWhenShown(*analysisWindow);
    planView.MakeWhenShown(*planWindow);
    scenariosView.MakeWhenShown(*scenariosWindow);
    auto formAbout = std::make_unique<TAboutBox>(shell, dialogs, appIcon, DataFolder());
    ViewOnDemand<AboutView> aboutView([&formAbout, owner] { return std::make_unique<AboutView>(*formAbout, owner); });
    auto undoBinding = std::make_unique<UndoBinding>(*history);
    auto recoveryBinding = std::make_unique<RecoveryBinding>(*recovery);

    TMainWindow& form = *mainWindow;
    TReportExport reportExport(form, dialogs);
    reportExport.Install();
    reportExport.WritePdf = [&mainView](const ReportPicture& picture, const std::string& path, std::string& error,
                                        bool& cancelled) {
        return WriteReportPdfShowingProgress(mainView.get(), picture, path, error, cancelled);
    };
    reportExport.WriteWorkbook = [&mainView](const ReportPicture& picture, const std::string& path,
                                             std::string& error, bool& cancelled) {
        return WriteReportWorkbookShowingProgress(mainView.get(), picture, path, error, cancelled);
    };
    reportExport.Preview = [&mainView](const ReportPicture& picture) { ShowReportPreview(mainView.get(), picture); };
    form.Commands.ShowAbout = [&formAbout, &aboutView] {
        aboutView.Get();  // the box's view sets the model's ShowModal
        formAbout->ShowAbout();
    };
    ViewOnDemand<HelpView> helpView([&shell, owner] { return std::make_unique<HelpView>(shell, owner); });
    form.Commands.ShowHelp = [&helpView, &dialogs, language] {
        const std::string path = HelpFilePath(DataFolder(), language);
        if (!HelpFileExists(path)) {
            dialogs.Warn(HelpMissingWarning(path));
            return;
        }
        helpView.Get().Open(QString::fromStdString(path));
    };
    form.Options->EditDialog = [&form, &mainView, &dialogs](TProgramOptions& options) {
        const bool accepted = EditOptions(
            options, &form.recentProjects,
            [&mainView](TOptionsDialog& dialog) {
                OptionsDialogView view(dialog, mainView.get());
                view.ShowModal();
            },
            &dialogs);
        if (accepted) ShowDigitGroupsInWindows(form);
        return accepted;
    };
    QObject::connect(mainView.get(), &MainWindowView::Closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mainView->OnFirstShow = [&form, &recovery, &dialogs, arguments] {
        // 5. The file type, asked over the main window once it is on screen
        //    (not on an empty screen before it), and before the first project
        //    says anything of its own.
        Guard([&dialogs] {
            FreedesktopRegistry registry(XdgFoldersFromEnvironment(), DataFolder() + "kalmeto.svg");
            RegisterFileType(registry, dialogs, RunningProgramPath());
        });
        form.FormActivate(arguments);
        // The first project is in place: the work a crash left behind is offered over it.
        recovery->OfferRecovery();
    };

    // 6. The loop; the first activation asks about the file type and opens
    //    the first project.
    ShowPlaced(*mainView, form);
    const int status = app.exec();

    // 7. The windows write their placements and state, the settings file goes
    //    last. What they write reaches the file in one rewrite, when the last
    //    of them is gone.
    auto shutdown = std::make_unique<TIniUpdate>(*settings);
    CapturePlacement(*mainView, form);
    // A window whose view was never made keeps what the settings hold.
    if (auto* view = resumeView.IfMade()) view->CapturePlacement();
    if (auto* view = rashodView.IfMade()) view->CapturePlacement();
    if (auto* view = productView.IfMade()) view->CapturePlacement();
    if (auto* view = analysisView.IfMade()) view->CapturePlacement();
    if (auto* view = planView.IfMade()) view->CapturePlacement();
    if (auto* view = scenariosView.IfMade()) view->CapturePlacement();
    Guard([&] {
        form.FormDestroy();
        diagramWindow->FormDestroy(settings.get());
        costWindow->FormDestroy(settings.get());
        productWindow->FormDestroy(settings.get());
        analysisWindow->FormDestroy(settings.get());
        planWindow->FormDestroy(settings.get());
        scenariosWindow->FormDestroy(settings.get());
    });
    // Ended normally: the user saved or chose not to.
    Guard([&] { recovery->Remove(); });
    recoveryBinding.reset();
    recovery.reset();
    undoBinding.reset();
    history.reset();
    helpView.Reset();
    aboutView.Reset();
    scenariosView.Reset();
    planView.Reset();
    analysisView.Reset();
    productView.Reset();
    rashodView.Reset();
    resumeView.Reset();
    chooserView.Reset();
    mainView.reset();
    formAbout.reset();
    productWindow.reset();
    costWindow.reset();
    diagramWindow.reset();
    categoryChooser.reset();
    // The main window's components write the panel states and the recent list.
    mainWindow.reset();
    // A settings file that cannot be written is said once; the run still ends.
    const bool settingsSaved = shutdown->End();
    shutdown.reset();
    if (!settingsSaved) Guard([&] { dialogs.Warn(SettingsNotSavedText(*settings)); });
    settings.reset();
    return status;
}

}  // namespace kalmeto::gui
