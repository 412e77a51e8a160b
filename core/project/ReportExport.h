#pragma once
// Printing and exporting the open project from the main window: "Печать...",
// "Экспорт" > "PDF..." and "Таблица Excel (xlsx)...". The report is collected
// from the windows as they stand, unsaved edits included, and nothing of the
// project changes. The file goes through a save dialog that proposes the
// project's name; a file that cannot be written is told in an error box.
#include <functional>
#include <string>

#include "ports/Dialogs.h"
#include "project/Report.h"

namespace kalmeto {

class TMainWindow;

class TReportExport {
public:
    TReportExport(TMainWindow& form, Dialogs& dialogs);

    // What the platform does: writes the PDF (true; false with error set,
    // or with cancelled set when the user stopped it) and shows the print
    // preview. Unset, the commands do nothing.
    std::function<bool(const ReportPicture& picture, const std::string& path, std::string& error, bool& cancelled)>
        WritePdf;
    std::function<void(const ReportPicture& picture)> Preview;
    // Writes the workbook (the same contract as WritePdf); unset, it is
    // written here without showing its progress.
    std::function<bool(const ReportPicture& picture, const std::string& path, std::string& error, bool& cancelled)>
        WriteWorkbook;

    // Installs the three commands into the main window.
    void Install();

    ReportPicture Collect();
    // For the workbook: the pages' rows kept as the numbers it writes.
    ReportPicture Collect(bool forWorkbook);
    void Print();
    void ExportPdf();
    void ExportWorkbook();

    // The file proposed: beside the project (or in the working folder for a
    // new one), named after it, with the extension.
    std::string Proposal(const std::string& extension) const;

private:
    void Export(const std::string& filter, const std::string& extension,
                const std::function<bool(const ReportPicture&, const std::string&, std::string&, bool&)>& write);
    TMainWindow& form_;
    Dialogs& dialogs_;
};

}  // namespace kalmeto
