#pragma once
// The options dialog "Настройки программы" on screen: a fixed dialog with
// only a close button, centred on the screen, drawing the TOptionsDialog model.
#include <QDialog>

namespace kalmeto {
class TOptionsDialog;
}

namespace kalmeto::gui {

class MathEditView;
class MathSGView;

class OptionsDialogView : public QDialog {
    Q_OBJECT
public:
    OptionsDialogView(TOptionsDialog& model, QWidget* parent = nullptr);
    ~OptionsDialogView() override;

    TOptionsDialog& Model() const { return model_; }
    MathSGView* Table() const { return table_; }
    MathEditView* ListLength() const { return listLength_; }
    QPushButton* AcceptButton() const { return ok_; }

    // Shown modally until the model says how it was closed.
    void ShowModal();

protected:
    void reject() override;

private:
    void FollowResult();

    TOptionsDialog& model_;
    MathSGView* table_ = nullptr;
    MathEditView* listLength_ = nullptr;
    QPushButton* ok_ = nullptr;
    int connection_ = 0;
};

}  // namespace kalmeto::gui
