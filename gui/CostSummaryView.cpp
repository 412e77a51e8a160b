#include "CostSummaryView.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "ErrorGuard.h"
#include "MathSGView.h"
#include "WindowPlacement.h"
#include "components/Placement.h"
#include "windows/CostSummaryWindow.h"

namespace kalmeto::gui {

namespace {
// Whether the settings file gave the window a position.
bool StoredPosition(const TForm& model) {
    return model.Left != kNoPlacement && model.Top != kNoPlacement && !(model.Left == 0 && model.Top == 0);
}
}  // namespace

CostSummaryView::CostSummaryView(TCostSummaryWindow& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      model_(model) {
    setObjectName("FormRashod");
    setWindowTitle(QString::fromStdString(model_.Caption()));
    // The grid view reports its own size into the model: take the design
    // geometry first.
    table_ = new MathSGView(model_.SG, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(model_.SG.Left, model_.SG.Top, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(table_);
    layout->addStretch(1);
    // All rows shown, and the sideways scroll bar below them when needed.
    table_->SetHeightFromRows(true);
    table_->installEventFilter(this);
    // The design size to start with; the table grows and shrinks with the
    // window (and scrolls where its figures do not fit). Only the position
    // is remembered.
    setMinimumWidth(200);
    resize(model_.ClientWidth > 0 ? model_.ClientWidth : 631, model_.ClientHeight > 0 ? model_.ClientHeight : 258);
    placed_ = StoredPosition(model_);
    if (placed_) ApplyPlacement(*this, model_, false);
    connection_ = model_.Changed.Connect([this] {
        setWindowTitle(QString::fromStdString(model_.Caption()));
        SyncVisible();
    });
    SyncVisible();
}

bool CostSummaryView::eventFilter(QObject* watched, QEvent* event) {
    // The window is as high as the table: its rows, and the sideways scroll
    // bar when the figures need one.
    if (watched == table_ && event->type() == QEvent::Resize) {
        const int want = std::max(model_.ClientHeight > 0 ? model_.ClientHeight : 258, table_->height() + model_.SG.Top + 1);
        if (minimumHeight() != want || maximumHeight() != want) setFixedHeight(want);
    }
    return QWidget::eventFilter(watched, event);
}

CostSummaryView::~CostSummaryView() { model_.Changed.Disconnect(connection_); }

void CostSummaryView::SyncVisible() {
    if (model_.Visible() == isVisible()) return;
    if (model_.Visible()) {
        if (!placed_ && parentWidget()) {
            // Nothing stored: in the main window's lower right corner, below
            // where the product window opens.
            const QRect main = parentWidget()->window()->frameGeometry();
            move(std::max(main.left(), main.right() - width() - 16), std::max(main.top(), main.bottom() - height() - 16));
        }
        placed_ = true;
        ShowPlaced(*this, model_);
    } else {
        hide();
    }
}

void CostSummaryView::CapturePlacement() {
    // Never shown: its position is not yet the one it would open at.
    if (shown_)
        gui::CapturePlacement(*this, model_);
    else
        CaptureUnshownPlacement(*this, model_, placed_);
}

void CostSummaryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) shown_ = true;
}

void CostSummaryView::closeEvent(QCloseEvent* event) {
    // Closed by its own button: hidden, and the toggle follows (FormHide).
    event->accept();
    model_.SetVisible(false);
}

void CostSummaryView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising hides the window spontaneously; that releases nothing.
    if (event->spontaneous()) return;
    if (model_.Visible()) model_.SetVisible(false);
    Guard([&] { model_.FormHide(); });
}

}  // namespace kalmeto::gui
