/*
 * Lays out the options dialog at a fixed size, ties its widgets to the controls of a
 * TOptionsDialog and runs it modally. The Bind functions connect each pair, so the dialog keeps no
 * option values of its own. Closing goes through the model too: a change of its ModalResult
 * reaches FollowResult, which ends the exec loop that ShowModal started, while Escape and the
 * close button first call the model's Close. The model is held by reference and must outlive the
 * dialog, because the destructor still disconnects from it.
 */
#include "OptionsDialogView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "ControlViews.h"
#include "MathEditView.h"
#include "MathSGView.h"
#include "mainwindow/OptionsDialog.h"

namespace kalmeto::gui {

OptionsDialogView::OptionsDialogView(TOptionsDialog& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(model) {
    setObjectName(QString::fromStdString(model.Name));
    setWindowTitle(QString::fromStdString(model.Caption()));
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto* defaults = new QGroupBox(this);
    BindGroupBox(*defaults, model.gbDefaults);
    auto* defaultsColumn = new QVBoxLayout(defaults);
    defaultsColumn->setContentsMargins(6, 4, 6, 6);
    defaultsColumn->setSpacing(4);
    table_ = new MathSGView(model.defaultsTable, defaults);
    // The table is sized to hold all its rows and columns: each one counts with one grid line, and
    // the frame is added on both sides. Three rows of 20 with lines of 1 give 63, and a frame of 1
    // makes the height 65.
    int h = 0;
    for (int r = 0; r < model.defaultsTable.RowCount(); ++r) h += model.defaultsTable.RowHeights(r) + model.defaultsTable.GridLineWidth();
    int w = 0;
    for (int c = 0; c < model.defaultsTable.ColCount(); ++c) w += model.defaultsTable.ColWidths(c) + model.defaultsTable.GridLineWidth();
    table_->setFixedSize(w + 2 * table_->frameWidth(), h + 2 * table_->frameWidth());
    defaultsColumn->addWidget(table_);
    auto* periodRow = new QHBoxLayout;
    auto* label1 = new QLabel(defaults);
    BindLabel(*label1, model.batchLabel);
    auto* cb = new QComboBox(defaults);
    BindComboBox(*cb, model.CB);
    periodRow->addWidget(label1);
    periodRow->addWidget(cb, 1);
    defaultsColumn->addLayout(periodRow);
    column->addWidget(defaults);

    auto* lengthRow = new QHBoxLayout;
    auto* label2 = new QLabel(this);
    BindLabel(*label2, model.recentCountLabel);
    listLength_ = new MathEditView(model.meFMaxCount, this);
    // A model width of zero or less falls back to 41 pixels.
    listLength_->setFixedWidth(model.meFMaxCount.Width > 0 ? model.meFMaxCount.Width : 41);
    lengthRow->addWidget(label2, 1);
    lengthRow->addWidget(listLength_);
    column->addLayout(lengthRow);

    auto* start = new QGroupBox(this);
    BindRadioGroup(*start, model.cbLastProject);
    column->addWidget(start);

    auto* hints = new QCheckBox(this);
    BindCheckBox(*hints, model.cbShowHint);
    column->addWidget(hints);
    auto* groups = new QCheckBox(this);
    groups->setObjectName(QStringLiteral("cbDigitGroups"));
    BindCheckBox(*groups, model.cbDigitGroups);
    column->addWidget(groups);
    auto* authorRow = new QHBoxLayout;
    auto* authorLabel = new QLabel(this);
    BindLabel(*authorLabel, model.LAuthor);
    auto* author = new QLineEdit(this);
    author->setObjectName(QStringLiteral("EAuthor"));
    author->setMaxLength(255);
    BindEdit(*author, model.EAuthor);
    authorLabel->setBuddy(author);
    authorRow->addWidget(authorLabel);
    authorRow->addWidget(author, 1);
    column->addLayout(authorRow);
    auto* languageRow = new QHBoxLayout;
    auto* languageLabel = new QLabel(this);
    BindLabel(*languageLabel, model.languageLabel);
    auto* language = new QComboBox(this);
    language->setObjectName(QStringLiteral("languageBox"));
    BindComboBox(*language, model.languageBox);
    languageLabel->setBuddy(language);
    languageRow->addWidget(languageLabel);
    languageRow->addWidget(language, 1);
    column->addLayout(languageRow);
    // Takes the spare height when the design size exceeds what the layout needs, which keeps the
    // line and the buttons at the bottom.
    column->addStretch(1);

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    column->addWidget(bevel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("bOk"));
    BindButton(*ok_, model.bOk);
    // Enter presses this button when no other push button has the focus.
    ok_->setDefault(true);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("bCancel"));
    BindButton(*cancel, model.bCancel);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    connection_ = model_.Changed.Connect([this] { FollowResult(); });

    // The design size, or more where the desktop's fonts need it; not resizable.
    const QSize hint = sizeHint();
    // Measured last, because the hint counts only widgets already in the layout. Each side is
    // decided on its own: a design width of 400 with a hint of 430 gives 430, while the height may
    // still be the design one.
    setFixedSize(std::max(model.ClientWidth, hint.width()), std::max(model.ClientHeight, hint.height()));
}

// The handler captures this, so it has to be removed before the dialog is gone.
OptionsDialogView::~OptionsDialogView() { model_.Changed.Disconnect(connection_); }

void OptionsDialogView::FollowResult() {
    setWindowTitle(QString::fromStdString(model_.Caption()));
    // mrNone leaves the dialog open, since a change may concern only the caption. Other results
    // besides mrOk end as Rejected through QDialog::done directly; calling reject() here would run
    // the model's Close again.
    if (model_.ModalResult() == mrOk) QDialog::accept();
    else if (model_.ModalResult() != mrNone) QDialog::done(QDialog::Rejected);
}

void OptionsDialogView::reject() {
    // Escape and the close button: as "Отмена".
    model_.Close();
    // If Close already led to FollowResult, the dialog is hidden by now and must not be finished
    // twice; otherwise it is ended here.
    if (isVisible()) QDialog::done(QDialog::Rejected);
}

void OptionsDialogView::ShowModal() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out desktop bars. In an area of 1920 by 1040 at 0, 0 the
        // centre is 959, 519, so a dialog of 400 by 500 goes to 759, 269.
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // A result set before the dialog opens means there is nothing to wait for; exec would
    // otherwise block until another change or the user closed it.
    if (model_.ModalResult() != mrNone) return;
    exec();
}

}  // namespace kalmeto::gui
