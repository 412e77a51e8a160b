/*
 * Swallows tool-tip events application-wide while the switch reads off; Install registers the gate
 * that ApplicationHintsOn then asks.
 */
#include "HintSwitch.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QToolTip>

namespace kalmeto::gui {

namespace {
// A QPointer turns null when the gate is destroyed, so ApplicationHintsOn falls back to true.
QPointer<HintGate>& Current() {
    static QPointer<HintGate> gate;
    return gate;
}
}  // namespace

HintGate::HintGate(bool* hintSwitch, QObject* parent) : QObject(parent), switch_(hintSwitch) {}

void HintGate::Install() {
    qApp->installEventFilter(this);
    Current() = this;
}

bool HintGate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && !HintsOn()) {
        QToolTip::hideText();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool ApplicationHintsOn() {
    return Current().isNull() || Current()->HintsOn();
}

}  // namespace kalmeto::gui
