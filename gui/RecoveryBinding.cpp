/*
 * Lets a zero-delay, single-shot timer run the recovery poll from the event loop, then start
 * itself again for as long as the poll asks to wait.
 */
#include "RecoveryBinding.h"

#include <QTimer>

#include "ErrorGuard.h"
#include "project/Recovery.h"

namespace kalmeto::gui {

RecoveryBinding::RecoveryBinding(TRecovery& recovery, QObject* parent)
    : QObject(parent), recovery_(recovery), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { PollNow(); });
    // After the event that made the change, not inside it.
    recovery_.PollLater = [this] {
        if (!timer_->isActive()) timer_->start(0);
    };
}

// The callback captures this binding, so it must go first.
RecoveryBinding::~RecoveryBinding() { recovery_.PollLater = nullptr; }

void RecoveryBinding::PollNow() {
    std::int64_t wait = -1;
    Guard([&] { wait = recovery_.Poll(); });
    // A negative wait leaves the timer stopped.
    if (wait >= 0) timer_->start(static_cast<int>(wait) + 1);
}

}  // namespace kalmeto::gui
