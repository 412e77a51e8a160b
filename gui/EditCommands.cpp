/*
 * Carries out a Cut, Copy, Paste or Delete command on whichever widget has the keyboard focus when
 * it is called. EditFocusedWidget tries the table first, then a line edit, then the two multi-line
 * editors, which share one template; with another kind of widget it does nothing.
 */
#include "EditCommands.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include "MathSGView.h"

namespace kalmeto::gui {

namespace {

// QTextEdit and QPlainTextEdit share these, without a common base for them.
template <typename TextWidget>
void EditText(TextWidget& text, EditCommand command) {
    if (command == EditCommand::Copy) {
        text.copy();
        return;
    }
    // QTextCursor edits the document even when the widget is read-only, so Delete needs this
    // check; Copy has already returned, as it changes nothing.
    if (text.isReadOnly()) return;
    switch (command) {
    case EditCommand::Cut: text.cut(); break;
    case EditCommand::Paste: text.paste(); break;
    case EditCommand::Delete: {
        QTextCursor cursor = text.textCursor();
        if (cursor.hasSelection())
            cursor.removeSelectedText();
        else
            cursor.deleteChar();
        // textCursor() returned a copy, so it is put back for the visible cursor to follow the
        // edit.
        text.setTextCursor(cursor);
        break;
    }
    case EditCommand::Copy: break;
    }
}

}  // namespace

void EditFocusedWidget(EditCommand command) {
    QWidget* const focus = QApplication::focusWidget();
    if (!focus) return;
    if (auto* table = qobject_cast<MathSGView*>(focus)) {
        switch (command) {
        case EditCommand::Cut: table->CutSelection(); break;
        case EditCommand::Copy: table->CopySelection(); break;
        case EditCommand::Paste: table->PasteClipboard(); break;
        case EditCommand::Delete: table->DeleteSelection(); break;
        }
        return;
    }
    // A field, the in-place editor of a table cell among them.
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        if (command == EditCommand::Copy) {
            line->copy();
            return;
        }
        // The read-only flag holds back the user's keys but not a call to del().
        if (line->isReadOnly()) return;
        switch (command) {
        case EditCommand::Cut: line->cut(); break;
        case EditCommand::Paste: line->paste(); break;
        case EditCommand::Delete: line->del(); break;
        case EditCommand::Copy: break;
        }
        return;
    }
    if (auto* notes = qobject_cast<QPlainTextEdit*>(focus)) {
        EditText(*notes, command);
        return;
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus)) EditText(*text, command);
}

}  // namespace kalmeto::gui
