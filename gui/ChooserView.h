#pragma once
// The category chooser on screen: a borderless pop-up with an editable combo
// box, placed by the model over the cost table's category cells. Being a
// pop-up, a click anywhere else closes it, which the model takes as acceptance.
// Its list opens with Alt+Down, F4, Up, Down or a click on the arrow; the keys
// then move within it and only Enter or a click chooses. Typing narrows the
// list to the categories that hold the text (a second list under the field);
// Escape, in the field or in either list, closes it all and changes nothing.
#include <QWidget>

class QAbstractItemView;
class QComboBox;
class QCompleter;
class QKeyEvent;
class QStringListModel;

namespace kalmeto {
class TCategoryChooser;
}

namespace kalmeto::gui {

class ChooserView : public QWidget {
    Q_OBJECT
public:
    explicit ChooserView(TCategoryChooser& model, QWidget* parent = nullptr);
    ~ChooserView() override;

    QComboBox* Combo() const { return combo_; }
    // The list of the categories that hold the typed text.
    QAbstractItemView* MatchList() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SyncFromModel();
    void FillCombo();
    void TextToModel();
    // The narrowed list for the field's text, shown under it with no item
    // current; hidden when nothing matches or the field is empty.
    void ShowMatches();
    // Keys in the whole list and in the narrowed one; true when used here.
    bool ListKey(QKeyEvent* key);
    bool MatchListKey(QKeyEvent* key);
    void Cancel();
    void AcceptTyped();
    // A category chosen from either list, accepted as listed.
    void AcceptListed(const QString& text);

    TCategoryChooser& model_;
    QComboBox* combo_ = nullptr;
    QStringListModel* matchTexts_ = nullptr;
    QCompleter* matches_ = nullptr;
    int formConn_ = 0;
    int comboConn_ = 0;
    bool syncing_ = false;
    // A click in the whole list is under way: the combo box's
    // "activated" that follows is the user's choice (the combo box also
    // raises it for keys and the wheel over the closed box).
    bool listChoice_ = false;
};

}  // namespace kalmeto::gui
