#pragma once
// Qt widgets bound to the plain control models: each binder lives as a child
// of its widget, follows the model's change notification and hands the
// user's input to the model (through Guard). The model must outlive the
// widget.
#include <QObject>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QWidget;

namespace kalmeto {
class Notifier;
class TButton;
class TCheckBox;
class TComboBox;
class TControl;
class TEdit;
class TGroupBox;
class TLabel;
class TMemo;
class TPanel;
class TRadioGroup;
class TStatusBar;
class TTabControl;
}  // namespace kalmeto

namespace kalmeto::gui {

// Keeps one subscription to a model's notifier for as long as its owner lives.
class ModelLink : public QObject {
    Q_OBJECT
public:
    ModelLink(Notifier& notifier, std::function<void()> refresh, QObject* owner);
    ~ModelLink() override;

private:
    Notifier& notifier_;
    int id_;
};

// Enabled, visible and the hint as tool tip (while the control shows hints).
void ApplyControlState(QWidget& widget, const TControl& model);

void BindLabel(QLabel& widget, TLabel& model);
void BindEdit(QLineEdit& widget, TEdit& model);
// A read-only figure: the model's text in digit groups while the windows
// show them (ShownNumber); it follows DigitGroupsSwitched.
void BindFigure(QLineEdit& widget, TEdit& model);
// Raised when the windows start or stop showing digit groups.
Notifier& DigitGroupsSwitched();
void BindCheckBox(QCheckBox& widget, TCheckBox& model);
void BindComboBox(QComboBox& widget, TComboBox& model);
void BindMemo(QPlainTextEdit& widget, TMemo& model);
void BindButton(QPushButton& widget, TButton& model);
void BindGroupBox(QGroupBox& widget, TGroupBox& model);
// A panel's caption on a label.
void BindPanelCaption(QLabel& widget, TPanel& model);
// The radio buttons are made inside the group box, one per item.
void BindRadioGroup(QGroupBox& widget, TRadioGroup& model);
void BindTabBar(QTabBar& widget, TTabControl& model);
// The status bar's panels as sunken labels in a row.
QWidget* MakeStatusBar(TStatusBar& model, QWidget* parent);

}  // namespace kalmeto::gui
