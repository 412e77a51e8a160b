/*
 * Writes the report as a PDF or a workbook under a dialog that counts from 0 to 1000. The PDF is
 * made on the calling thread, so its progress callback also pumps events and returns false once
 * cancelled. The workbook is made on a second thread that touches no widget: atomics carry its
 * counts to a 30 ms timer and the stop request back, and a local event loop runs until the writer
 * has finished.
 */
#include "ReportPreview.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "ReportPrinter.h"
#include "project/Workbook.h"

namespace kalmeto::gui {

namespace {

void SetUpProgress(QProgressDialog& dialog) {
    dialog.setWindowTitle(QString::fromUtf8("Kalmeto"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    // Otherwise reaching 1000 would reset and hide the dialog.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
}

// The workbook's dialog: a cancel (the button, Escape, closing it) asks the
// writer to stop and the dialog stays, saying so, until the writer has.
class StoppableProgress : public QProgressDialog {
public:
    StoppableProgress(QWidget* parent, const QString& text)
        : QProgressDialog(text, QString::fromUtf8("Отмена"), 0, 1000, parent) {
        SetUpProgress(*this);
        // The dialog's own connection, made by name: undone by name.
        disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
        connect(this, &QProgressDialog::canceled, this, [this] { AskToStop(); });
    }
    bool StopAsked() const { return stopAsked_; }

protected:
    // Escape ends here; the base version would hide the dialog while the writer still runs.
    void reject() override { AskToStop(); }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        AskToStop();
    }

private:
    void AskToStop() {
        if (stopAsked_) return;
        stopAsked_ = true;
        setLabelText(QString::fromUtf8("Запись прерывается..."));
        if (auto* button = findChild<QPushButton*>()) button->setEnabled(false);
    }
    bool stopAsked_ = false;
};

}  // namespace

ReportSteps::ReportSteps(QWidget* parent, const QString& text)
    : dialog_(std::make_unique<QProgressDialog>(text, QString::fromUtf8("Отмена"), 0, 1000, parent)) {
    SetUpProgress(*dialog_);
}

ReportSteps::~ReportSteps() = default;

Progress ReportSteps::Half(int half) {
    return [this, half](int done, int total) {
        // Half 1 at 3 of 10 gives 500 + 150 = 650; a total of 0 counts as a finished half. The
        // long long product cannot overflow as an int would.
        const int value = half * 500 + (total > 0 ? static_cast<int>(500LL * done / total) : 500);
        if (value != dialog_->value()) dialog_->setValue(value);
        // Pumped even when the value stands still, so that the cancel button answers.
        QCoreApplication::processEvents();
        return !dialog_->wasCanceled();
    };
}

bool WriteReportPdfShowingProgress(QWidget* parent, const ReportPicture& picture, const std::string& path,
                                   std::string& error, bool& cancelled) {
    ReportSteps steps(parent, QString::fromUtf8("Запись PDF..."));
    return WriteReportPdf(picture, path, error, steps.Half(0), steps.Half(1), &cancelled);
}

bool WriteReportWorkbookShowingProgress(QWidget* parent, const ReportPicture& picture, const std::string& path,
                                        std::string& error, bool& cancelled) {
    StoppableProgress dialog(parent, QString::fromUtf8("Запись таблицы Excel..."));
    std::atomic<long long> done{0}, total{1};
    std::atomic<bool> stop{false}, finished{false};
    bool written = false, stopped = false;
    std::string why;
    // The writer owns nothing of the windows: the picture is this call's, and
    // its results are read only after it has ended.
    std::thread writer([&] {
        written = WriteReportWorkbook(
            picture, path, why,
            [&](long long d, long long t) {
                done = d;
                total = t;
                return !stop.load();
            },
            &stopped);
        finished = true;
    });
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // The request reaches the writer on a tick and takes effect at its next progress call.
        if (dialog.StopAsked()) stop = true;
        const long long t = total.load();
        const int value = t > 0 ? static_cast<int>(1000 * std::min(done.load(), t) / t) : 0;
        if (value != dialog.value()) dialog.setValue(value);
        if (finished) loop.quit();
    });
    tick.start(30);
    loop.exec();
    // After the join the plain variables can be read without atomics.
    writer.join();
    // The writer's answer counts, not the button: a cancel that came too late still reports a
    // written book.
    cancelled = stopped;
    if (!written && !stopped) error = why;
    return written;
}

}  // namespace kalmeto::gui
