#pragma once
// The application's hint switch: while it is off no tool tip appears in any
// window. The views set their tool tips as the models give them; this gate,
// installed on the application, lets them through only while hints are on.
#include <QObject>

namespace kalmeto::gui {

class HintGate : public QObject {
    Q_OBJECT
public:
    // The switch is the one the program options read and write.
    explicit HintGate(bool* hintSwitch, QObject* parent = nullptr);
    // Installs the gate on the application.
    void Install();
    bool HintsOn() const { return switch_ && *switch_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool* switch_;
};

// The gate in use, or none (then hints are on).
bool ApplicationHintsOn();

}  // namespace kalmeto::gui
