/*
 * Ties the program's control models to Qt widgets, in both directions. A binding builds a refresh
 * closure that copies the model into the widget, runs it once, and has a ModelLink run it again
 * whenever the model's notifier fires. User input travels back through a Qt signal into the model,
 * wrapped in Guard. Several handlers then set the widget to what the model holds, since the model
 * has the last word. Writes made by a refresh must not be heard as user input, hence the signal
 * blockers and the memo's flag. A model must outlive its widget, because closures and links hold
 * it by reference.
 */
#include "ControlViews.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTabBar>
#include <QVBoxLayout>
#include <QVariant>
#include <memory>

#include "ErrorGuard.h"
#include "base/Numbers.h"
#include "components/Controls.h"

namespace kalmeto::gui {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0xFF8000 gives QColor(255, 128, 0).
// Higher bits are dropped.
QColor ToQColor(Color c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// A new child already reports isHidden() before its parent is first shown, so the explicit
// show/hide attribute is what tells it from a widget that was hidden on purpose.
void ApplyVisible(QWidget& widget, bool visible) {
    // A child shows with its parent; only an explicit hide needs undoing.
    if (!visible)
        widget.hide();
    else if (widget.testAttribute(Qt::WA_WState_ExplicitShowHide) && widget.isHidden())
        widget.show();
}
}  // namespace

// As a QObject child of its owner, the link is deleted with the widget, so callers create it with
// new and keep no pointer.
ModelLink::ModelLink(Notifier& notifier, std::function<void()> refresh, QObject* owner)
    : QObject(owner), notifier_(notifier), id_(notifier.Connect(std::move(refresh))) {}

// Without this the notifier would go on calling a closure that refers to a destroyed widget.
ModelLink::~ModelLink() { notifier_.Disconnect(id_); }

void ApplyControlState(QWidget& widget, const TControl& model) {
    // A control the program disables for a moment (the tabs while a page is
    // put in) keeps the keyboard focus: Qt would hand it on to the next one.
    static const char* const kRefocus = "kalmetoRefocus";
    // Must come before setEnabled(): disabling moves the focus away, and hasFocus() would then be
    // false.
    if (!model.Enabled() && widget.isEnabled() && widget.hasFocus()) widget.setProperty(kRefocus, true);
    widget.setEnabled(model.Enabled());
    if (model.Enabled() && widget.property(kRefocus).toBool()) {
        // The note is cleared before the focus is set, and even when the widget is not visible, so
        // an old note cannot pull the focus back at some later refresh.
        widget.setProperty(kRefocus, false);
        if (widget.isVisible()) widget.setFocus();
    }
    ApplyVisible(widget, model.Visible());
    // With hints off the tip becomes empty. This also removes a mark's text left by ApplyMark,
    // which therefore has to run after this function.
    const QString tip = model.ShowHint ? Q(model.Hint()) : QString();
    if (widget.toolTip() != tip) widget.setToolTip(tip);
}

namespace {
// A text marked by its model is red, and the tool tip says why before the
// hint, whether or not hints are on; as the number fields do.
void ApplyMark(QWidget& widget, const TControl& model, const std::string& mark) {
    // Only a colour set here is taken back: a widget's own stays.
    static const char* const kMarked = "kalmetoMarked";
    // A property that was never set reads as false, so a widget that has not been marked keeps its
    // palette untouched.
    const bool marked = !mark.empty();
    if (marked != widget.property(kMarked).toBool()) {
        QPalette p = widget.palette();
        p.setColor(QPalette::Text, marked ? QColor(Qt::red) : QApplication::palette(&widget).color(QPalette::Text));
        widget.setPalette(p);
        widget.setProperty(kMarked, marked);
    }
    if (!marked) return;
    // Built anew at each refresh, since ApplyControlState has just put the bare hint back. Mark
    // "A" with hint "B" gives two lines, "A" then "B"; with hints off only "A" remains.
    QStringList tip{Q(mark)};
    if (model.ShowHint && !model.Hint().empty()) tip << Q(model.Hint());
    widget.setToolTip(tip.join(QLatin1Char('\n')));
}
}  // namespace

void BindLabel(QLabel& widget, TLabel& model) {
    auto refresh = [&widget, &model] {
        widget.setText(Q(model.Caption()));
        QPalette p = widget.palette();
        p.setColor(QPalette::WindowText, ToQColor(model.FontColor()));
        widget.setPalette(p);
        ApplyControlState(widget, model);
    };
    new ModelLink(model.Changed, refresh, &widget);
    refresh();
}

void BindEdit(QLineEdit& widget, TEdit& model) {
    auto refresh = [&widget, &model] {
        const QString text = Q(model.Text());
        // Setting a text moves the caret to the end, so it is done only when the texts differ. A
        // refresh caused by the user's own typing then leaves the caret where it is.
        if (widget.text() != text) {
            const QSignalBlocker block(&widget);
            widget.setText(text);
        }
        widget.setReadOnly(model.ReadOnly);
        ApplyControlState(widget, model);
        ApplyMark(widget, model, model.Mark());
    };
    // textEdited is raised by the user's edits and not by setText(). When Guard returns false, the
    // field goes back to the text the model still holds.
    QObject::connect(&widget, &QLineEdit::textEdited, &widget, [&widget, &model](const QString& text) {
        if (!Guard([&] { model.SetText(text.toStdString()); })) {
            const QSignalBlocker block(&widget);
            widget.setText(Q(model.Text()));
        }
    });
    new ModelLink(model.Changed, refresh, &widget);
    refresh();
}

// One notifier shared by the fields of BindFigure, created at the first call.
Notifier& DigitGroupsSwitched() {
    static Notifier switched;
    return switched;
}

// One-way: the field shows the model's text as ShownNumber writes it, and nothing is written back,
// so the model keeps its own form of the number.
void BindFigure(QLineEdit& widget, TEdit& model) {
    widget.setReadOnly(true);
    auto refresh = [&widget, &model] {
        const QString text = Q(ShownNumber(model.Text(), TNumberKind::Real));
        if (widget.text() != text) widget.setText(text);
        ApplyControlState(widget, model);
    };
    new ModelLink(model.Changed, refresh, &widget);
    // The shown form can change while the model's text stays the same, so the field also listens
    // here.
    new ModelLink(DigitGroupsSwitched(), refresh, &widget);
    refresh();
}

void BindCheckBox(QCheckBox& widget, TCheckBox& model) {
    auto refresh = [&widget, &model] {
        widget.setText(Q(model.Caption));
        if (widget.isChecked() != model.Checked()) {
            const QSignalBlocker block(&widget);
            widget.setChecked(model.Checked());
        }
        ApplyControlState(widget, model);
    };
    // The box has already toggled itself when clicked arrives. If the model stays unchecked, the
    // tick the user just made is taken off again.
    QObject::connect(&widget, &QCheckBox::clicked, &widget, [&widget, &model](bool checked) {
        Guard([&] { model.SetChecked(checked); });
        const QSignalBlocker block(&widget);
        widget.setChecked(model.Checked());
    });
    new ModelLink(model.Changed, refresh, &widget);
    refresh();
}

void BindComboBox(QComboBox& widget, TComboBox& model) {
    auto refresh = [&widget, &model] {
        const QSignalBlocker block(&widget);
        QStringList items;
        for (const auto& s : model.Items()) items << Q(s);
        QStringList shown;
        for (int i = 0; i < widget.count(); ++i) shown << widget.itemText(i);
        // The list is refilled only when its texts differ, as clearing it would also drop the
        // current item.
        if (shown != items) {
            widget.clear();
            widget.addItems(items);
        }
        // Compared after the refill, because adding items to an empty combo box makes the first
        // one current: a model index of -1 would otherwise show item 0.
        if (widget.currentIndex() != model.ItemIndex()) widget.setCurrentIndex(model.ItemIndex());
        ApplyControlState(widget, model);
    };
    // activated comes from a user's choice, also when the same item is chosen again, so UserSelect
    // may get the index the model already has.
    QObject::connect(&widget, qOverload<int>(&QComboBox::activated), &widget, [&widget, &model](int i) {
        Guard([&] { model.UserSelect(i); });
        const QSignalBlocker block(&widget);
        widget.setCurrentIndex(model.ItemIndex());
    });
    new ModelLink(model.Changed, refresh, &widget);
    refresh();
}

void BindMemo(QPlainTextEdit& widget, TMemo& model) {
    auto joined = [&model] {
        QStringList lines;
        for (const auto& l : model.Lines()) lines << Q(l);
        return lines.join(QLatin1Char('\n'));
    };
    // Shared by the two closures below, which live on after this function returns.
    auto syncing = std::make_shared<bool>(false);
    auto refresh = [&widget, &model, joined, syncing] {
        const QString text = joined();
        // setPlainText() resets the caret and the undo history, so an unchanged text is left alone
        // while the user types.
        if (widget.toPlainText() != text) {
            *syncing = true;
            widget.setPlainText(text);
            *syncing = false;
        }
        widget.setReadOnly(false);
        ApplyControlState(widget, model);
        ApplyMark(widget, model, model.Mark());
    };
    QObject::connect(&widget, &QPlainTextEdit::textChanged, &widget, [&widget, &model, syncing] {
        if (*syncing) return;
        std::vector<std::string> lines;
        const QString text = widget.toPlainText();
        // Splitting an empty text would give one empty line; an empty memo is to give no lines.
        // "a\n" gives "a" and "", which join back to the same text, so the refresh that follows
        // does not rewrite the field.
        if (!text.isEmpty())
            for (const QString& l : text.split(QLatin1Char('\n'))) lines.push_back(l.toStdString());
        Guard([&] { model.SetLines(std::move(lines)); });
    });
    new ModelLink(model.Changed, refresh, &widget);
    refresh();
}

void BindButton(QPushButton& widget, TButton& model) {
    auto refresh = [&widget, &model] {
        widget.setText(Q(model.Caption));
        ApplyControlState(widget, model);
    };
    QObject::connect(&widget, &QPushButton::clicked, &widget, [&model] { Guard([&] { model.Click(); }); });
    new ModelLink(model.Changed, refresh, &widget);
    refresh();
}

void BindGroupBox(QGroupBox& widget, TGroupBox& model) {
    auto refresh = [&widget, &model] {
        widget.setTitle(Q(model.Caption));
        ApplyControlState(widget, model);
    };
    new ModelLink(model.Changed, refresh, &widget);
    refresh();
}

void BindPanelCaption(QLabel& widget, TPanel& model) {
    auto refresh = [&widget, &model] {
        widget.setText(Q(model.Caption));
        ApplyControlState(widget, model);
    };
    new ModelLink(model.Changed, refresh, &widget);
    refresh();
}

void BindRadioGroup(QGroupBox& widget, TRadioGroup& model) {
    auto* group = new QButtonGroup(&widget);
    group->setExclusive(true);
    auto* layout = new QVBoxLayout(&widget);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    auto refresh = [&widget, &model, group, layout] {
        widget.setTitle(Q(model.Caption));
        const auto& items = model.Items();
        // Buttons are rebuilt only when their number changes; otherwise just the captions are
        // renewed. A button's id is its item's index, which the code below relies on.
        if (group->buttons().size() != static_cast<int>(items.size())) {
            // buttons() returns a list of its own, so removing from the group does not disturb the
            // loop.
            for (QAbstractButton* b : group->buttons()) {
                group->removeButton(b);
                delete b;
            }
            for (std::size_t i = 0; i < items.size(); ++i) {
                auto* b = new QRadioButton(&widget);
                layout->addWidget(b);
                group->addButton(b, static_cast<int>(i));
            }
        }
        for (std::size_t i = 0; i < items.size(); ++i) group->button(static_cast<int>(i))->setText(Q(items[i]));
        const QSignalBlocker block(group);
        // The index must be below the number of items: button() returns null for an id it does not
        // know.
        if (model.ItemIndex() >= 0) {
            group->button(model.ItemIndex())->setChecked(true);
        } else if (QAbstractButton* checked = group->checkedButton()) {
            // An exclusive group does not let its checked button be unchecked, so exclusiveness is
            // lifted for the moment it takes to show no choice.
            group->setExclusive(false);
            checked->setChecked(false);
            group->setExclusive(true);
        }
        ApplyControlState(widget, model);
    };
    // A click on the item already chosen still fires OnClick, without a new selection: with index
    // 1, clicking 1 fires OnClick and clicking 2 calls UserSelect(2).
    QObject::connect(group, &QButtonGroup::idClicked, &widget, [&model](int id) {
        if (id != model.ItemIndex()) Guard([&] { model.UserSelect(id); });
        else Guard([&] { Fire(model.OnClick); });
    });
    new ModelLink(model.Changed, refresh, &widget);
    refresh();
}

void BindTabBar(QTabBar& widget, TTabControl& model) {
    auto refresh = [&widget, &model] {
        // Adding the first tab or removing the current one raises currentChanged, which the
        // handler below would pass on as the user's choice.
        const QSignalBlocker block(&widget);
        const auto& items = model.Items();
        while (widget.count() > static_cast<int>(items.size())) widget.removeTab(widget.count() - 1);
        // Tabs are renamed in place and only the difference is added or removed: going from three
        // tabs to two items drops the last and renames the others.
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (static_cast<int>(i) < widget.count())
                widget.setTabText(static_cast<int>(i), Q(items[i]));
            else
                widget.addTab(Q(items[i]));
        }
        if (model.ItemIndex() >= 0 && widget.currentIndex() != model.ItemIndex())
            widget.setCurrentIndex(model.ItemIndex());
        ApplyControlState(widget, model);
    };
    QObject::connect(&widget, &QTabBar::currentChanged, &widget, [&widget, &model](int i) {
        // The index is -1 when no tab is left, and an index equal to the model's needs no passing
        // on.
        if (i < 0 || i == model.ItemIndex()) return;
        Guard([&] { model.UserSelect(i); });
        const QSignalBlocker block(&widget);
        // The model may have kept its old page, so the bar returns to the tab the model names.
        if (model.ItemIndex() >= 0) widget.setCurrentIndex(model.ItemIndex());
    });
    new ModelLink(model.Changed, refresh, &widget);
    refresh();
}

// The number of panels and their widths are read once, here; later refreshes renew only the texts
// and the control state.
QWidget* MakeStatusBar(TStatusBar& model, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(Q(model.Name));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(2);
    std::vector<QLabel*> labels;
    for (std::size_t i = 0; i < model.Panels.size(); ++i) {
        auto* label = new QLabel(bar);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(2, 0, 2, 0);
        // The last panel reaches to the bar's right end, as in the platform's status bar.
        const bool last = i + 1 == model.Panels.size();
        if (last) {
            label->setMinimumWidth(model.Panels[i].Width);
            // Ignored keeps a long text from widening the bar, while the minimum width still holds
            // the panel's own width.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        } else {
            label->setFixedWidth(model.Panels[i].Width);
        }
        layout->addWidget(label, last ? 1 : 0);
        labels.push_back(label);
    }
    if (model.Panels.empty()) layout->addStretch(1);
    // The label pointers are copied into the closure, as the local vector ends with this function;
    // the labels and the link are both children of the bar.
    auto refresh = [bar, labels, &model] {
        for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->setText(Q(model.PanelText(i)));
        ApplyControlState(*bar, model);
    };
    new ModelLink(model.Changed, refresh, bar);
    refresh();
    return bar;
}

}  // namespace kalmeto::gui
