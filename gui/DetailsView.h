#pragma once
// The options dialog "Настройки программы" on screen: a fixed dialog with
// only a close button, centred on the screen, drawing the TFDetails model.
#include <QDialog>

namespace kalmeto {
class TFDetails;
}

namespace kalmeto::gui {

class MathEditView;
class MathSGView;

class DetailsView : public QDialog {
    Q_OBJECT
public:
    DetailsView(TFDetails& model, QWidget* parent = nullptr);
    ~DetailsView() override;

    TFDetails& Model() const { return model_; }
    MathSGView* Table() const { return table_; }
    MathEditView* ListLength() const { return listLength_; }
    QPushButton* AcceptButton() const { return ok_; }

    // Shown modally until the model says how it was closed.
    void ShowModal();

protected:
    void reject() override;

private:
    void FollowResult();

    TFDetails& model_;
    MathSGView* table_ = nullptr;
    MathEditView* listLength_ = nullptr;
    QPushButton* ok_ = nullptr;
    int connection_ = 0;
};

}  // namespace kalmeto::gui
