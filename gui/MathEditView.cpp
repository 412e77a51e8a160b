#include "MathEditView.h"

#include <algorithm>

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStringList>

#include "ErrorGuard.h"

namespace kalmeto::gui {

MathEditView::MathEditView(TMathEdit& model, QWidget* parent) : QLineEdit(parent), model_(model) {
    setObjectName(QString::fromStdString(model.Name));
    connect(this, &QLineEdit::textEdited, this, &MathEditView::UserEdited);
    connection_ = model_.Changed.Connect([this] { Refresh(); });
    Refresh();
}

MathEditView::~MathEditView() { model_.Changed.Disconnect(connection_); }

void MathEditView::Refresh() {
    const QString text = QString::fromStdString(model_.Text());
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
