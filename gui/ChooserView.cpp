/*
 * Keeps a pop-up with an editable combo box in step with the chooser model, in both directions.
 * The model's Changed opens, places and hides the pop-up; typed text, list choices, Enter, Escape
 * and double clicks go to the model, which decides what they do. The typed text is written to the
 * model before a key press, double click or focus loss is passed on, so the model acts on what the
 * box shows. syncing_ marks the view's own updates, so that they are not taken for the user's.
 */
#include "ChooserView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ErrorGuard.h"
#include "windows/KategorySelect.h"

namespace kalmeto::gui {

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }
}  // namespace

ChooserView::ChooserView(TFormCB& model, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), model_(model) {
    setObjectName("FormCB");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    combo_ = new QComboBox(this);
    combo_->setObjectName("CB");
    combo_->setEditable(true);
    // The model decides what Enter does; the combo box must not add items.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    // What was typed is what gets tidied: no inline completion changing it.
    combo_->setCompleter(nullptr);
    QFont font("Comic Sans MS");
    font.setPixelSize(11);
    combo_->setFont(font);
    combo_->setMaxVisibleItems(12);
    layout->addWidget(combo_);
    // Only a starting size: SyncFromModel sets the geometry again each time the pop-up opens.
    resize(model_.ClientWidth > 0 ? model_.ClientWidth : 149, model_.ClientHeight > 0 ? model_.ClientHeight : 24);

    // The line edit is a widget of its own inside the combo box and gets its own events, so both
    // are watched.
    combo_->installEventFilter(this);
    combo_->lineEdit()->installEventFilter(this);
    // textEdited comes from typing only, so a setEditText made here does not return to the model.
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this] { TextToModel(); });
    // An item chosen from the list (or stepped to with the arrow keys) is
    // accepted as listed.
    connect(combo_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (syncing_ || !model_.Visible()) return;
        Guard([&] {
            model_.CB.UserSelect(index);
        });
    });

    formConn_ = model_.Changed.Connect([this] { SyncFromModel(); });
    // Equal text is left alone, since setting it would move the cursor while the user types.
    comboConn_ = model_.CB.Changed.Connect([this] {
        if (syncing_) return;
        const QString text = Q(model_.CB.Text);
        if (combo_->currentText() != text) {
            syncing_ = true;
            combo_->setEditText(text);
            syncing_ = false;
        }
    });
    // The model may already be visible when the view is made; the pop-up then opens here.
    SyncFromModel();
}

// Both connections capture this, so they must go before the view does, and the model must outlive
// it.
ChooserView::~ChooserView() {
    model_.Changed.Disconnect(formConn_);
    model_.CB.Changed.Disconnect(comboConn_);
}

void ChooserView::FillCombo() {
    syncing_ = true;
    combo_->clear();
    QStringList items;
    items.reserve(static_cast<int>(model_.CB.Items().size()));
    for (const auto& item : model_.CB.Items()) items << Q(item);
    combo_->addItems(items);
    // Filling an empty combo box selects its first item, so the selection is dropped. The text
    // goes in last, because dropping the selection clears it.
    combo_->setCurrentIndex(-1);
    combo_->setEditText(Q(model_.CB.Text));
    syncing_ = false;
}

void ChooserView::SyncFromModel() {
    // Items and position are read only at the moment of opening; a change that leaves the
    // visibility alone ends here.
    if (model_.Visible() == isVisible()) return;
    if (model_.Visible()) {
        FillCombo();
        const int width = model_.Width > 0 ? model_.Width : 149;
        const int height = model_.ClientHeight > 0 ? model_.ClientHeight : 24;
        setGeometry(model_.Left, model_.Top, width, height);
        show();
        raise();
        activateWindow();
        combo_->setFocus(Qt::PopupFocusReason);
        combo_->lineEdit()->selectAll();
    } else {
        syncing_ = true;
        combo_->hidePopup();
        hide();
        syncing_ = false;
    }
}

void ChooserView::TextToModel() {
    if (syncing_) return;
    model_.CB.Text = S(combo_->currentText());
}

bool ChooserView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == combo_ || watched == combo_->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            char ch = 0;
            if (key->key() == Qt::Key_Escape) ch = 27;
            else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) ch = 13;
            // Other keys leave ch at 0 and take Qt's usual way. A key given to the model is
            // consumed, so neither the combo box nor the pop-up acts on it too.
            if (ch != 0 && model_.Visible()) {
                TextToModel();
                Guard([&] { model_.CBKeyPress(ch); });
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick && watched == combo_->lineEdit()) {
            if (model_.Visible()) {
                TextToModel();
                Guard([&] { model_.CBDblClick(); });
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChooserView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (syncing_ || !model_.Visible()) return;
    // Closed by the window system (a click outside the pop-up): the model
    // takes the focus loss as acceptance of the typed text.
    TextToModel();
    Guard([&] { model_.FormDeactivate(); });
    // If the model is still visible after its own handling, it is hidden here to agree with the
    // closed pop-up.
    if (model_.Visible()) model_.SetVisible(false);
}

}  // namespace kalmeto::gui
