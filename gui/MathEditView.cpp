#include "MathEditView.h"

#include <algorithm>

#include <QApplication>
#include <QColor>
#include <QFocusEvent>
#include <QPalette>
#include <QStringList>

#include "ErrorGuard.h"
#include "components/MathEdit.h"

namespace kalmeto::gui {

MathEditView::MathEditView(TMathEdit& model, QWidget* parent) : QLineEdit(parent), model_(model) {
    setObjectName(QString::fromStdString(model.Name));
    connect(this, &QLineEdit::textEdited, this, &MathEditView::UserEdited);
    connection_ = model_.Changed.Connect([this] { Refresh(); });
    Refresh();
}

MathEditView::~MathEditView() { model_.Changed.Disconnect(connection_); }

QString MathEditView::ShownText() const {
    const std::string& text = model_.Text();
    return QString::fromStdString(working_ ? text : ShownNumber(text, model_.NumberKind));
}

void MathEditView::focusInEvent(QFocusEvent* event) {
    working_ = true;
    const bool changes = text() != ShownText();
    QLineEdit::focusInEvent(event);
    if (changes) {
        // The text as held, with the caret at its end as a tab into the field gives it.
        setText(ShownText());
        if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
            event->reason() == Qt::ShortcutFocusReason)
            selectAll();
    }
}

void MathEditView::focusOutEvent(QFocusEvent* event) {
    // A menu or a message box over the field does not end the work in it.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) working_ = false;
    QLineEdit::focusOutEvent(event);
    if (!working_) Refresh();
}

void MathEditView::Refresh() {
    const QString text = ShownText();
    if (this->text() != text) {
        // Keep the caret where the user had it when the model only normalised a little.
        const int caret = cursorPosition();
        setText(text);
        setCursorPosition(std::min(caret, static_cast<int>(text.size())));
    }
    setEnabled(model_.Enabled());
    setReadOnly(model_.ReadOnly);
    if (isHidden() == model_.Visible()) setVisible(model_.Visible());
    // A text that does not read exactly as its number is red, and the tool
    // tip says how it is counted, whether or not hints are on.
    const std::string mark = model_.Mark();
    QPalette p = palette();
    p.setColor(QPalette::Text, mark.empty() ? QApplication::palette(this).color(QPalette::Text) : QColor(Qt::red));
    setPalette(p);
    QStringList tip;
    if (!mark.empty()) tip << QString::fromStdString(mark);
    if (model_.ShowHint && !model_.Hint().empty()) tip << QString::fromStdString(model_.Hint());
    setToolTip(tip.join(QLatin1Char('\n')));
    if (model_.TakeSelectAllRequest()) selectAll();
}

void MathEditView::UserEdited(const QString& text) {
    Guard([&] { model_.SetText(text.toStdString()); });
    Refresh();
}

}  // namespace kalmeto::gui
