#include "RashodView.h"

#include <QCloseEvent>
#include <QHideEvent>

#include "ErrorGuard.h"
#include "MathSGView.h"
#include "WindowPlacement.h"
#include "windows/Rashods.h"

namespace kalmeto::gui {

RashodView::RashodView(TFormRashod& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      model_(model) {
    setObjectName("FormRashod");
    setWindowTitle(QString::fromStdString(model_.Caption()));
    table_ = new MathSGView(model_.SG, this);
    table_->setGeometry(model_.SG.Left, model_.SG.Top, model_.SG.Width, model_.SG.Height);
    // The window keeps its design size; only its position is remembered.
    setFixedSize(model_.ClientWidth > 0 ? model_.ClientWidth : 631, model_.ClientHeight > 0 ? model_.ClientHeight : 258);
    ApplyPlacement(*this, model_, false);
    placed_ = !(model_.Left == 0 && model_.Top == 0);
    connection_ = model_.Changed.Connect([this] {
        setWindowTitle(QString::fromStdString(model_.Caption()));
        SyncVisible();
    });
    SyncVisible();
}

RashodView::~RashodView() { model_.Changed.Disconnect(connection_); }

void RashodView::SyncVisible() {
    if (model_.Visible() == isVisible()) return;
    if (model_.Visible()) {
        if (!placed_ && parentWidget()) {
            // Nothing stored: beside the main window's top right corner.
            const QRect main = parentWidget()->window()->frameGeometry();
            move(main.right() - width() - 16, main.top() + 80);
        }
        placed_ = true;
        ShowPlaced(*this, model_);
    } else {
        hide();
    }
}

void RashodView::CapturePlacement() { gui::CapturePlacement(*this, model_); }

void RashodView::closeEvent(QCloseEvent* event) {
    // Closed by its own button: hidden, and the toggle follows (FormHide).
    event->accept();
    model_.SetVisible(false);
}

void RashodView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising hides the window spontaneously; that releases nothing.
    if (event->spontaneous()) return;
    if (model_.Visible()) model_.SetVisible(false);
    Guard([&] { model_.FormHide(); });
}

}  // namespace kalmeto::gui
