#include "ChooserView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFont>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include "ErrorGuard.h"
#include "windows/CategoryChooser.h"

namespace kalmeto::gui {

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }
}  // namespace

ChooserView::ChooserView(TCategoryChooser& model, QWidget* parent)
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
    // Nor does the combo box take a typed text for the item it equals when
    // the field loses the focus (to its own list, say): only a choice does.
    QObject::disconnect(combo_->lineEdit(), SIGNAL(editingFinished()), combo_, nullptr);
    QFont font("Comic Sans MS");
    font.setPixelSize(11);
    combo_->setFont(font);
    combo_->setMaxVisibleItems(12);
    layout->addWidget(combo_);
    resize(model_.ClientWidth > 0 ? model_.ClientWidth : 149, model_.ClientHeight > 0 ? model_.ClientHeight : 24);

    combo_->installEventFilter(this);
    combo_->lineEdit()->installEventFilter(this);
    // After the combo box's own list has its filters: these see the keys first.
    combo_->view()->installEventFilter(this);
    combo_->view()->viewport()->installEventFilter(this);
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this] {
        TextToModel();
        ShowMatches();
    });
    connect(combo_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (syncing_ || !listChoice_ || !model_.Visible()) return;
        listChoice_ = false;
        Guard([&] { model_.CB.UserSelect(index); });
    });

    // The narrowed list: the model says which categories match; the pop-up
    // shows them all, none current until the user moves into it.
    matchTexts_ = new QStringListModel(this);
    matches_ = new QCompleter(matchTexts_, this);
    matches_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    matches_->setMaxVisibleItems(12);
    matches_->setWidget(combo_->lineEdit());
    matches_->popup()->setObjectName("MatchList");
    matches_->popup()->setFont(font);
    matches_->popup()->installEventFilter(this);
    connect(matches_, QOverload<const QString&>::of(&QCompleter::activated), this,
            [this](const QString& text) { AcceptListed(text); });

    formConn_ = model_.Changed.Connect([this] { SyncFromModel(); });
    comboConn_ = model_.CB.Changed.Connect([this] {
        if (syncing_) return;
        const QString text = Q(model_.CB.Text);
        if (combo_->currentText() != text) {
            syncing_ = true;
            combo_->setEditText(text);
            syncing_ = false;
        }
    });
    SyncFromModel();
}

// Both connections capture this, so they must go before the view does, and the model must outlive
// it.
ChooserView::~ChooserView() {
    model_.Changed.Disconnect(formConn_);
    model_.CB.Changed.Disconnect(comboConn_);
}

QAbstractItemView* ChooserView::MatchList() const { return matches_->popup(); }

void ChooserView::FillCombo() {
    syncing_ = true;
    combo_->clear();
    QStringList items;
    items.reserve(static_cast<int>(model_.CB.Items().size()));
    for (const auto& item : model_.CB.Items()) items << Q(item);
    combo_->addItems(items);
    combo_->setCurrentIndex(-1);
    const QString text = Q(model_.CB.Text);
    // The whole list opens on the category the cell holds.
    const int same = combo_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (same >= 0) combo_->setCurrentIndex(same);
    combo_->setEditText(text);
    syncing_ = false;
}

void ChooserView::SyncFromModel() {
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
        QLineEdit* const edit = combo_->lineEdit();
        switch (model_.ListOnOpen) {
        case TCategoryChooser::TListOnOpen::All:
            edit->selectAll();
            combo_->showPopup();
            break;
        case TCategoryChooser::TListOnOpen::Matching:
            // Typed over the cell: typing goes on after the first character.
            edit->deselect();
            edit->end(false);
            ShowMatches();
            break;
        case TCategoryChooser::TListOnOpen::None: edit->selectAll(); break;
        }
    } else {
        syncing_ = true;
        matches_->popup()->hide();
        combo_->hidePopup();
        hide();
        syncing_ = false;
    }
}

void ChooserView::TextToModel() {
    if (syncing_) return;
    model_.CB.Text = S(combo_->currentText());
}

void ChooserView::ShowMatches() {
    QAbstractItemView* const list = matches_->popup();
    const QString text = combo_->currentText();
    QStringList found;
    if (!text.isEmpty())
        for (const std::string& item : model_.MatchingCategories(S(text))) found << Q(item);
    if (found.isEmpty()) {
        list->hide();
        return;
    }
    matchTexts_->setStringList(found);
    matches_->complete();
    // Enter on the field's text is the typed text, until the user moves
    // into the list.
    list->selectionModel()->clear();
}

void ChooserView::Cancel() {
    if (!model_.Visible()) return;
    char escape = 27;
    Guard([&] { model_.CBKeyPress(escape); });
}

void ChooserView::AcceptTyped() {
    if (!model_.Visible()) return;
    TextToModel();
    char enter = 13;
    Guard([&] { model_.CBKeyPress(enter); });
}

void ChooserView::AcceptListed(const QString& text) {
    if (syncing_ || !model_.Visible()) return;
    const auto& items = model_.CB.Items();
    const std::string chosen = S(text);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == chosen) {
            Guard([&] { model_.CB.UserSelect(static_cast<int>(i)); });
            return;
        }
}

bool ChooserView::ListKey(QKeyEvent* key) {
    if (key->key() == Qt::Key_Escape) {
        combo_->hidePopup();
        Cancel();
        return true;
    }
    if (IsEnter(key)) {
        const QModelIndex current = combo_->view()->currentIndex();
        if (!current.isValid()) return false;
        combo_->hidePopup();
        AcceptListed(current.data().toString());
        return true;
    }
    const QString text = key->text();
    const bool typed = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                       ((!text.isEmpty() && text.at(0).isPrint()) || key->key() == Qt::Key_Backspace);
    if (!typed) return false;
    // Typing in the whole list goes on in the field, which narrows the list.
    combo_->hidePopup();
    QLineEdit* const edit = combo_->lineEdit();
    edit->setFocus(Qt::PopupFocusReason);
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
    QApplication::sendEvent(edit, &copy);
    return true;
}

bool ChooserView::MatchListKey(QKeyEvent* key) {
    QAbstractItemView* const list = matches_->popup();
    if (key->key() == Qt::Key_Escape) {
        list->hide();
        Cancel();
        return true;
    }
    if (IsEnter(key) && !list->currentIndex().isValid()) {
        // No item moved to: the typed text is the choice, tidied.
        list->hide();
        AcceptTyped();
        return true;
    }
    return false;  // the list's own: move, or choose the current item
}

bool ChooserView::eventFilter(QObject* watched, QEvent* event) {
    if (!model_.Visible()) return QWidget::eventFilter(watched, event);
    QAbstractItemView* const list = combo_->view();
    if (watched == list || watched == list->viewport()) {
        if (event->type() == QEvent::KeyPress) return ListKey(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::ShortcutOverride) {
            // The list would take Enter and Escape here, before their key
            // press, which would then reach whatever has the keyboard once
            // the chooser is gone (Enter on the category cell opens it
            // again): they are taken as key presses (ListKey).
            auto* key = static_cast<QKeyEvent*>(event);
            if (IsEnter(key) || key->key() == Qt::Key_Escape) {
                key->accept();
                return true;
            }
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            listChoice_ = true;
            QTimer::singleShot(0, this, [this] { listChoice_ = false; });
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == matches_->popup()) {
        if (event->type() == QEvent::KeyPress) return MatchListKey(static_cast<QKeyEvent*>(event));
        return QWidget::eventFilter(watched, event);
    }
    if (watched == combo_ || watched == combo_->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                Cancel();
                return true;
            }
            if (IsEnter(key)) {
                AcceptTyped();
                return true;
            }
            // Up and Down open the list; they move within it, choosing nothing.
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
                 key->key() == Qt::Key_PageDown) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                if (combo_->count() > 0) combo_->showPopup();
                return true;
            }
        } else if (event->type() == QEvent::Wheel) {
            return true;  // the wheel over the closed box would step through the items
        } else if (event->type() == QEvent::MouseButtonDblClick && watched == combo_->lineEdit()) {
            TextToModel();
            Guard([&] { model_.CBDblClick(); });
            return true;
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
