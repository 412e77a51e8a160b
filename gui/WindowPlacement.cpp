#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "mainwindow/Placement.h"

namespace kalmeto::gui {

namespace {
bool OnSomeScreen(const QRect& r) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(r)) return true;
    return QGuiApplication::screens().isEmpty();
}
}  // namespace

void ApplyPlacement(QWidget& window, const TForm& model, bool withSize) {
    if (withSize && model.Width > 0 && model.Height > 0) window.resize(model.Width, model.Height);
    // Nothing stored: the desktop places the window.
    if (model.Left == kNoPlacement || model.Top == kNoPlacement) return;
    QPoint pos(model.Left, model.Top);
    if (!OnSomeScreen(QRect(pos, window.size()))) {
        if (QScreen* primary = QGuiApplication::primaryScreen())
            pos = primary->availableGeometry().topLeft();
    }
    window.move(pos);
}

void CapturePlacement(const QWidget& window, TForm& model) {
    const bool maximized = window.isMaximized();
    model.WindowState = maximized ? TWindowState::wsMaximized : TWindowState::wsNormal;
    if (maximized && window.normalGeometry().isValid()) {
        const QRect normal = window.normalGeometry();
        model.Width = normal.width();
        model.Height = normal.height();
        // normalGeometry is the inner area: step back by the frame's offset.
        const QPoint frameOffset = window.geometry().topLeft() - window.frameGeometry().topLeft();
        model.Left = normal.left() - frameOffset.x();
        model.Top = normal.top() - frameOffset.y();
        return;
    }
    model.Width = window.width();
    model.Height = window.height();
    model.Left = window.x();
    model.Top = window.y();
}

void ShowPlaced(QWidget& window, const TForm& model) {
    if (model.WindowState == TWindowState::wsMaximized)
        window.showMaximized();
    else
        window.show();
}

}  // namespace kalmeto::gui
