#include "OpenProgressView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QProgressDialog>

namespace kalmeto::gui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A progress dialog that cannot be cancelled.
class OpenDialog : public QProgressDialog {
public:
    explicit OpenDialog(QWidget* parent) : QProgressDialog(parent) {
        setObjectName(QStringLiteral("OpenProgress"));
        setWindowTitle(QStringLiteral("Kalmeto"));
        setCancelButton(nullptr);
        // Every window waits: the diagram and the product window show the
        // project being read as well.
        setWindowModality(Qt::ApplicationModal);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(0);
        setMinimumWidth(380);
    }
    // Escape: the open goes on.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

OpenProgressView::OpenProgressView(QWidget* parent) : parent_(parent) {
    Elapsed = [this] { return clock_.isValid() ? clock_.elapsed() : 0; };
}

OpenProgressView::~OpenProgressView() = default;

QProgressDialog* OpenProgressView::Dialog() const { return dialog_.get(); }

void OpenProgressView::Begin() {
    dialog_.reset();
    clock_.start();
}

void OpenProgressView::Step(int done, int total, const std::string& what) {
    const qint64 now = Elapsed();
    if (!dialog_) {
        // A quick open shows nothing.
        if (now < kShowAfterMs) return;
        dialog_ = std::make_unique<OpenDialog>(parent_);
        dialog_->setRange(0, total);
        dialog_->setValue(done);
        dialog_->setLabelText(QString::fromUtf8("Открытие проекта...\n") + Q(what));
        dialog_->show();
    } else {
        // Pages read faster than the eye follows are shown with the next.
        if (now - shownAt_ < kShowEveryMs) return;
        dialog_->setMaximum(total);
        dialog_->setLabelText(QString::fromUtf8("Открытие проекта...\n") + Q(what));
        dialog_->setValue(done);
    }
    // The windows are painted and answer the desktop; the dialog keeps the
    // user's input away from the project being read.
    QCoreApplication::processEvents();
    shownAt_ = now;
}

void OpenProgressView::End() { dialog_.reset(); }

}  // namespace kalmeto::gui
