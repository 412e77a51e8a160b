#pragma once
// The Qt view of a TMathEdit: a QLineEdit bound to the model. What the user
// types goes to the model as a change of its text (which runs its checks);
// the view follows the model's text, enabled and read-only state, hint and
// requests to select the whole text.
#include <QLineEdit>

#include "components/MathEdit.h"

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

private:
    void UserEdited(const QString& text);

    TMathEdit& model_;
    int connection_ = 0;
};

}  // namespace kalmeto::gui
