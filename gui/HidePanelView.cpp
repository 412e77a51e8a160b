/*
 * Switches a panel between its header alone and header with content, following the model's
 * ClientShowing. Refresh copies the model's state to the widget, while resizeEvent writes the
 * laid-out size back, so Width and Height travel both ways.
 */
#include "HidePanelView.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "AcBitBtnView.h"
#include "components/VButObjects.h"

namespace kalmeto::gui {

HidePanelView::HidePanelView(THidePanel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QString::fromStdString(model.Name));
    auto* layout = new QVBoxLayout(this);
    // The bottom margin keeps the bevel's strip free of content.
    layout->setContentsMargins(0, 0, 0, model.BevelWidth);
    layout->setSpacing(0);
    header_ = new AcBitBtnView(model.Button(), this);
    header_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(header_);
    content_ = new QWidget(this);
    layout->addWidget(content_, 1);
    connection_ = model_.Changed.Connect([this] { Refresh(); });
    Refresh();
}

HidePanelView::~HidePanelView() { model_.Changed.Disconnect(connection_); }

bool HidePanelView::FillsParent() const {
    return model_.ClientShowing() && model_.Align == TAlign::alClient;
}

void HidePanelView::Refresh() {
    setEnabled(model_.Enabled());
    // Shown with the parent; only an explicit hide is undone here.
    if (!model_.Visible()) hide();
    else if (testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden()) show();
    if (!model_.ClientShowing()) {
        content_->hide();
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(model_.Height);
    } else {
        content_->show();
        // setFixedHeight in the collapsed branch pinned both limits; unless they are released, the
        // opened panel would stay at its collapsed height.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Preferred,
                      FillsParent() ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    }
    updateGeometry();
}

void HidePanelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Width is recorded in both states. Collapsing triggers a resize as well, and the test below
    // keeps that small height from being written back.
    model_.Width = width();
    // The height to return to is the one the open panel had.
    if (model_.ClientShowing()) model_.Height = height();
}

}  // namespace kalmeto::gui
