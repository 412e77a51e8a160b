#pragma once
// The recovery copy on screen: written by a timer once it is due after a change.
#include <QObject>

class QTimer;

namespace kalmeto {
class TRecovery;
}

namespace kalmeto::gui {

class RecoveryBinding : public QObject {
    Q_OBJECT
public:
    RecoveryBinding(TRecovery& recovery, QObject* parent = nullptr);
    ~RecoveryBinding() override;

private:
    void PollNow();
    TRecovery& recovery_;
    QTimer* timer_;
};

}  // namespace kalmeto::gui
