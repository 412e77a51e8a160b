#pragma once
// The two-state picture button: the hand picture of its state at the left
// margin, the caption after it with its access key; a click goes to the model.
#include <QPushButton>

namespace kalmeto {
class TCustomAcBitBtn;
}

namespace kalmeto::gui {

class AcBitBtnView : public QPushButton {
    Q_OBJECT
public:
    AcBitBtnView(TCustomAcBitBtn& model, QWidget* parent = nullptr);
    ~AcBitBtnView() override;

    TCustomAcBitBtn& Model() const { return model_; }
    // Follows the model: caption, picture, hint, enabled, visible, height.
    void Refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TCustomAcBitBtn& model_;
    int connection_ = 0;
    QString glyph_;
};

}  // namespace kalmeto::gui
