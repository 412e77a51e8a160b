#pragma once
// The Qt view of a TMathEdit: a QLineEdit bound to the model. What the user
// types goes to the model as a change of its text (which runs its checks);
// the view follows the model's text, enabled and read-only state, hint and
// requests to select the whole text.
#include <QLineEdit>

namespace kalmeto {
class TMathEdit;
}

namespace kalmeto::gui {

class MathEditView : public QLineEdit {
    Q_OBJECT
public:
    explicit MathEditView(TMathEdit& model, QWidget* parent = nullptr);
    ~MathEditView() override;

    TMathEdit& Model() const { return model_; }
    // Takes the model's state (the model's plain fields, such as ReadOnly,
    // raise no notification).
    void Refresh();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void UserEdited(const QString& text);
    // The model's text, or while the field is not being worked in the text
    // in digit groups (ShownNumber): an edit starts from the text as held.
    QString ShownText() const;

    TMathEdit& model_;
    int connection_ = 0;
    bool working_ = false;  // the field has the focus (a pop-up or another window aside)
};

}  // namespace kalmeto::gui
