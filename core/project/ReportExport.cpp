/*
 * Connects the main window's print, PDF and workbook commands to the code that produces each
 * output. A command gathers a ReportPicture from the open windows and hands it to a replaceable
 * callback: Preview, WritePdf or WriteWorkbook. Both file exports share one path through Export,
 * which asks for a file name, collects, writes and reports failure, while printing goes straight
 * from collecting to the preview.
 */
#include "project/ReportExport.h"

#include <optional>
#include <stdexcept>

#include "base/StringConstant.h"
#include "mainwindow/MainWindow.h"
#include "project/Workbook.h"
#include "windows/AnalysisWindow.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {

TReportExport::TReportExport(TMainWindow& form, Dialogs& dialogs) : form_(form), dialogs_(dialogs) {}

// The handlers capture this, so the exporter must outlive any use of these commands.
void TReportExport::Install() {
    form_.Commands.PrintReport = [this] { Print(); };
    form_.Commands.ExportPdf = [this] { ExportPdf(); };
    form_.Commands.ExportWorkbook = [this] { ExportWorkbook(); };
}

ReportPicture TReportExport::Collect() { return Collect(false); }

ReportPicture TReportExport::Collect(bool forWorkbook) {
    if (!form_.categoryChooser || !form_.diagramWindow || !form_.costWindow || !form_.productWindow)
        throw std::logic_error("the report needs every window");
    // The wanted profit typed in the analysis window goes into the report's
    // analysis as it does into the window's.
    std::optional<Extended> target;
    // The analysis window is not among the required ones: a null pointer or another type makes the
    // cast null, and target stays empty.
    if (const auto* analysis = dynamic_cast<const TAnalysisWindow*>(form_.analysisWindow)) target = analysis->TargetProfit();
    if (forWorkbook)
        return CollectWorkbookReport(form_, *form_.categoryChooser, *form_.diagramWindow, *form_.costWindow,
                                     *form_.productWindow, form_.FileName, form_.FormatVersion, target);
    return CollectReport(form_, *form_.categoryChooser, *form_.diagramWindow, *form_.costWindow, *form_.productWindow,
                         form_.FileName, form_.FormatVersion, target);
}

// With FileName "/work/plan.dat", ProjectName "A/B" and extension "pdf" this gives
// "/work/A_B.pdf"; without a slash in FileName the folder part is empty.
std::string TReportExport::Proposal(const std::string& extension) const {
    std::string folder;
    const auto slash = form_.FileName.rfind('/');
    if (slash != std::string::npos) folder = form_.FileName.substr(0, slash + 1);
    std::string name = form_.ProjectName.empty() ? std::string("Отчёт") : form_.ProjectName;
    for (char& c : name)
        if (c == '/') c = '_';
    return folder + name + "." + extension;
}

void TReportExport::Print() {
    if (!Preview) return;
    Preview(Collect());
}

void TReportExport::ExportPdf() {
    // Calling an empty std::function would throw, so without a writer the command ends before any
    // dialog opens.
    if (!WritePdf) return;
    Export("Документ PDF (*.pdf)", "pdf", WritePdf);
}

void TReportExport::ExportWorkbook() {
    if (WriteWorkbook) {
        Export("Книга Excel (*.xlsx)", "xlsx", WriteWorkbook);
        return;
    }
    Export("Книга Excel (*.xlsx)", "xlsx",
           [](const ReportPicture& picture, const std::string& path, std::string& error, bool& cancelled) {
               return WriteReportWorkbook(picture, path, error, {}, &cancelled);
           });
}

// The extension also selects how the picture is collected: "xlsx" takes the workbook variant, any
// other the printed report's.
void TReportExport::Export(
    const std::string& filter, const std::string& extension,
    const std::function<bool(const ReportPicture&, const std::string&, std::string&, bool&)>& write) {
    std::string path;
    if (!dialogs_.ExportFileDialog(Proposal(extension), filter, extension, path) || path.empty()) return;
    // Collected after the dialog: the report is of the project as it is
    // when the file is written.
    const ReportPicture picture = Collect(extension == "xlsx");
    std::string error;
    bool cancelled = false;
    // A cancelled write ends silently even when write returns false; only a real failure reaches
    // the message, which shows the path if error is empty.
    if (write(picture, path, error, cancelled) || cancelled) return;
    dialogs_.ShowError(texts::ApplicationTitle, "Файл не записан:\r\n" + (error.empty() ? path : error));
}

}  // namespace kalmeto
