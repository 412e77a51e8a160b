#include "ReportPreview.h"

#include <QCoreApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <memory>

#include "ReportPrinter.h"

namespace kalmeto::gui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A progress dialog of two halves: the layout's rows, then the pages.
class Steps {
public:
    Steps(QWidget* parent, const QString& text) : dialog_(text, QString::fromUtf8("Отмена"), 0, 1000, parent) {
        dialog_.setWindowTitle(QString::fromUtf8("Kalmeto"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(500);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setValue(0);
    }
    Progress Half(int half) {
        return [this, half](int done, int total) {
            const int value = half * 500 + (total > 0 ? static_cast<int>(500LL * done / total) : 500);
            if (value != dialog_.value()) dialog_.setValue(value);
            QCoreApplication::processEvents();
            return !dialog_.wasCanceled();
        };
    }

private:
    QProgressDialog dialog_;
};

}  // namespace

void ShowReportPreview(QWidget* parent, const ReportPicture& picture) {
    ReportDocumentInfo info;
    info.PrintDate = TodayText();
    std::unique_ptr<ReportLayout> layout;
    {
        Steps steps(parent, QString::fromUtf8("Подготовка к печати..."));
        layout = std::make_unique<ReportLayout>(picture, info, steps.Half(0));
        if (!layout->Complete()) return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ReportPageLayout());
    printer.setDocName(Q(layout->Title()));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(QString::fromUtf8("Печать — ") + Q(picture.ProjectName));
    // The preview draws every page at once: a long report shows its progress
    // meanwhile (cancelled, the preview holds the pages drawn so far).
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&layout, &preview](QPrinter* target) {
                         target->setPageLayout(ReportPageLayout());
                         Steps steps(&preview, QString::fromUtf8("Подготовка страниц..."));
                         layout->Paint(*target, steps.Half(1));
                     });
    preview.resize(900, 1000);
    preview.exec();
}

bool WriteReportPdfShowingProgress(QWidget* parent, const ReportPicture& picture, const std::string& path,
                                   std::string& error, bool& cancelled) {
    Steps steps(parent, QString::fromUtf8("Запись PDF..."));
    return WriteReportPdf(picture, path, error, steps.Half(0), steps.Half(1), &cancelled);
}

}  // namespace kalmeto::gui
