#pragma once
// The category chooser on screen: a borderless pop-up with an editable combo
// box, placed by the model over the cost table's category cells. Being a
// pop-up, a click anywhere else closes it, which the model takes as acceptance.
#include <QWidget>

class QComboBox;

namespace kalmeto {
class TFormCB;
}

namespace kalmeto::gui {

class ChooserView : public QWidget {
    Q_OBJECT
public:
    explicit ChooserView(TFormCB& model, QWidget* parent = nullptr);
    ~ChooserView() override;

    QComboBox* Combo() const { return combo_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SyncFromModel();
    void FillCombo();
    void TextToModel();

    TFormCB& model_;
    QComboBox* combo_ = nullptr;
    int formConn_ = 0;
    int comboConn_ = 0;
    bool syncing_ = false;
};

}  // namespace kalmeto::gui
