#pragma once
// The undo history on screen: a noted change becomes a step once the event
// that made it has been handled, and typing in a text field (the product
// fields, the unforeseen percentage, the notes, a cell editor) is held as one
// step until the focus leaves the field. The field's own Ctrl+Z works inside
// it as usual: a focused editor takes the key before the window's shortcut.
#include <QObject>

class QWidget;

namespace kalmeto {
class TMainWindow;
class TUndoHistory;
}

namespace kalmeto::gui {

class UndoBinding : public QObject {
    Q_OBJECT
public:
    UndoBinding(TUndoHistory& history, QObject* parent = nullptr);
    ~UndoBinding() override;

    // Whether the focus widget is a field whose typing makes one step.
    static bool IsTypingField(const QWidget* widget);

    // The undo and redo keys in a window beside the main one, as the main
    // window's menu has them. A tool window of the main window (the product,
    // cost summary and analysis windows) has them already through the menu.
    static void AddUndoKeys(QWidget& window, TMainWindow& form);

private:
    void CommitSoon();
    TUndoHistory& history_;
    bool commitPosted_ = false;
};

}  // namespace kalmeto::gui
