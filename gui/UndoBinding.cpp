#include "UndoBinding.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "ErrorGuard.h"
#include "mainwindow/MainWindow.h"
#include "project/UndoHistory.h"

namespace kalmeto::gui {

UndoBinding::UndoBinding(TUndoHistory& history, QObject* parent) : QObject(parent), history_(history) {
    history_.CommitLater = [this] { CommitSoon(); };
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool typing = IsTypingField(now);
        if (typing == history_.Held()) return;
        Guard([&] { history_.SetHeld(typing); });
    });
    history_.SetHeld(IsTypingField(QApplication::focusWidget()));
}

UndoBinding::~UndoBinding() { history_.CommitLater = nullptr; }

bool UndoBinding::IsTypingField(const QWidget* widget) {
    if (!widget) return false;
    // An editable combo box's line is a list choice, not typing.
    if (qobject_cast<const QComboBox*>(widget->parentWidget())) return false;
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

void UndoBinding::AddUndoKeys(QWidget& window, TMainWindow& form) {
    // A tool window shares the keys of the window it belongs to: the main
    // window's menu keys reach it already, and a second set would make each
    // key ambiguous, so that it did nothing.
    if (window.windowType() == Qt::Tool && window.parentWidget()) return;
    const struct {
        QKeySequence key;
        TMenuItem* item;
    } keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Z), &form.MUndo},
                {QKeySequence(Qt::CTRL | Qt::Key_Y), &form.MRedo},
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &form.MRedo}};
    for (const auto& k : keys) {
        auto* action = new QAction(&window);
        action->setShortcut(k.key);
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
        TMenuItem* item = k.item;
        QObject::connect(action, &QAction::triggered, &window, [item] { Guard([item] { item->Click(); }); });
    }
}

void UndoBinding::CommitSoon() {
    if (commitPosted_) return;
    commitPosted_ = true;
    // After the event that made the change: one action, one step.
    QTimer::singleShot(0, this, [this] {
        commitPosted_ = false;
        Guard([this] { history_.Commit(); });
    });
}

}  // namespace kalmeto::gui
