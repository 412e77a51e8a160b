/*
 * Asks the user questions, shows messages and picks files through modal Qt boxes, and hands the
 * answers back as plain values. The question and warning boxes come from one builder, which
 * returns them configured but not yet run; the asking method runs the box and turns the clicked
 * button into its result. File dialogs work the same way: one builder sets up opening and saving,
 * and the export dialog starts from its save form. Texts and paths cross the boundary as UTF-8
 * std::string. The calls block until the user answers, and a path is written out only when a file
 * was really chosen.
 */
#include "QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kalmeto::gui {

namespace {
const char* const kCaption = "Внимание";
// Qt filters by the pattern in the parentheses, so that part is functional and not just wording.
const char* const kFilter = "Проекты программы Kalmeto (*.biz)";

// Call it once the box has its standard buttons: one that is absent comes back null and is
// skipped, and one added later would keep Qt's own text. The & marks the letter that works as the
// shortcut.
void RussianButtons(QMessageBox& box) {
    const struct { QMessageBox::StandardButton button; const char* text; } names[] = {
        {QMessageBox::Ok, "OK"}, {QMessageBox::Cancel, "О&тмена"},
        {QMessageBox::Yes, "&Да"}, {QMessageBox::No, "&Нет"}};
    for (const auto& n : names)
        if (QAbstractButton* b = box.button(n.button)) b->setText(QString::fromUtf8(n.text));
}

std::string ToStd(const QString& s) { return s.toStdString(); }
}  // namespace

// Only the pair is replaced: "a\r\nb" becomes "a\nb", while a lone \r stays.
QString MessageText(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// A parent given beforehand wins. Otherwise it is whichever window is active at the time of the
// call, which can be null; the box then has no parent.
QWidget* QtDialogs::Parent() const {
    if (parent_) return parent_;
    return QApplication::activeWindow();
}

std::unique_ptr<QMessageBox> QtDialogs::MakeBox(BoxKind kind, const std::string& text) const {
    auto box = std::make_unique<QMessageBox>(Parent());
    box->setWindowTitle(QString::fromUtf8(kCaption));
    box->setText(MessageText(text));
    box->setWindowModality(Qt::ApplicationModal);
    switch (kind) {
        case BoxKind::OkCancel:
            box->setIcon(QMessageBox::Question);
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box->setDefaultButton(QMessageBox::Ok);
            box->setEscapeButton(QMessageBox::Cancel);
            break;
        case BoxKind::Warning:
            box->setIcon(QMessageBox::Warning);
            box->setStandardButtons(QMessageBox::Ok);
            break;
        case BoxKind::YesNoCancel:
            box->setIcon(QMessageBox::Question);
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box->setDefaultButton(QMessageBox::Yes);
            box->setEscapeButton(QMessageBox::Cancel);
            break;
        case BoxKind::YesNo:
            box->setIcon(QMessageBox::Question);
            // Escape and the close button answer neither: a hidden button
            // takes them, so that closing the box is not taken for No.
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box->button(QMessageBox::Cancel)->hide();
            box->setDefaultButton(QMessageBox::Yes);
            box->setEscapeButton(QMessageBox::Cancel);
            break;
    }
    // Has to follow the switch, since the buttons exist only after setStandardButtons.
    RussianButtons(*box);
    return box;
}

// True only for OK. Escape counts as a click on Cancel, the escape button, and so gives false.
bool QtDialogs::AskOkCancel(const std::string& text) {
    auto box = MakeBox(BoxKind::OkCancel, text);
    box->exec();
    return box->clickedButton() == box->button(QMessageBox::Ok);
}

void QtDialogs::Warn(const std::string& text) {
    MakeBox(BoxKind::Warning, text)->exec();
}

namespace {

// 0 Yes, 1 No, 2 anything else: Cancel, Escape or the box closed.
int YesNoAnswer(QMessageBox& box) {
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == box.button(QMessageBox::Yes)) return 0;
    if (clicked == box.button(QMessageBox::No)) return 1;
    return 2;
}

}  // namespace

// The temporary box lives until the end of the full expression, so the reference stays valid while
// YesNoAnswer runs it.
int QtDialogs::AskYesNoCancel(const std::string& text) { return YesNoAnswer(*MakeBox(BoxKind::YesNoCancel, text)); }

// Can return 2 as well, although only two buttons are seen: Escape clicks the hidden Cancel.
// Callers must handle all three answers.
int QtDialogs::AskYesNo(const std::string& text) { return YesNoAnswer(*MakeBox(BoxKind::YesNo, text)); }

void QtDialogs::ShowMessage(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), MessageText(text),
                    QMessageBox::Ok, Parent());
    RussianButtons(box);
    box.exec();
}

void QtDialogs::ShowError(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), MessageText(text),
                    QMessageBox::Ok, Parent());
    RussianButtons(box);
    box.exec();
}

std::unique_ptr<QFileDialog> QtDialogs::MakeFileDialog(bool save, const std::string& initialPath) const {
    auto dialog = std::make_unique<QFileDialog>(Parent());
    dialog->setWindowTitle(QString::fromUtf8(save ? "Сохранить как" : "Открыть"));
    dialog->setNameFilter(QString::fromUtf8(kFilter));
    // A name typed without a suffix gets this one: "plan" comes back as "plan.biz", so the check
    // for an existing file sees the final name.
    dialog->setDefaultSuffix(QStringLiteral("biz"));
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The replace question is ours, so that it is asked in the program's words.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setSizeGripEnabled(true);
    // A path with a folder starts there; a bare name, or nothing, in the
    // user's documents (never wherever the program happened to be started).
    QString folder, name;
    if (!initialPath.empty()) {
        const QString given = QString::fromStdString(initialPath);
        const QFileInfo info(given);
        name = info.fileName();
        // The slash test matters: for a bare "plan.biz" QFileInfo reports the current directory,
        // which exists and would be taken. With "/work/plan.biz" the folder is "/work", if it is
        // still there; if not, the name is kept and the folder falls back.
        if (given.contains(QLatin1Char('/')) && info.dir().exists()) folder = info.absolutePath();
    }
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The documents location may be unknown or not created yet; the home folder is the last
        // resort.
        if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    }
    dialog->setDirectory(folder);
    // The name is bare, so it is selected within the folder just set.
    if (!name.isEmpty()) dialog->selectFile(name);
    return dialog;
}

bool QtDialogs::AskOverwrite(const QString& path) const {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kCaption),
                    QString::fromUtf8("Файл %1 уже существует.\nЗаменить его?")
                        .arg(QFileInfo(path).fileName()),
                    QMessageBox::Yes | QMessageBox::No, Parent());
    // Enter pressed without thinking keeps the existing file; only Yes gives true.
    box.setDefaultButton(QMessageBox::No);
    RussianButtons(box);
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogs::OpenFileDialog(const std::string& initialPath, std::string& path) {
    auto dialog = MakeFileDialog(false, initialPath);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
    path = ToStd(dialog->selectedFiles().first());
    return true;
}

bool QtDialogs::SaveFileDialog(const std::string& initialPath, std::string& path) {
    auto dialog = MakeFileDialog(true, initialPath);
    for (;;) {
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
        const QString chosen = dialog->selectedFiles().first();
        // Refusing to replace leads back to the same dialog object, not to a new one built from
        // initialPath. Cancelling there ends the loop with path untouched.
        if (QFileInfo::exists(chosen) && !AskOverwrite(chosen)) continue;
        path = ToStd(chosen);
        return true;
    }
}

std::unique_ptr<QFileDialog> QtDialogs::MakeExportDialog(const std::string& initialPath, const std::string& filter,
                                                         const std::string& suffix) const {
    // The project title, filter and suffix set by the save form are overridden below; the start
    // folder, the selected name and the switched-off Qt overwrite question carry over, so the
    // caller must ask about replacing.
    auto dialog = MakeFileDialog(true, initialPath);
    dialog->setWindowTitle(QString::fromUtf8("Экспорт"));
    dialog->setNameFilter(QString::fromStdString(filter));
    dialog->setDefaultSuffix(QString::fromStdString(suffix));
    return dialog;
}

bool QtDialogs::ExportFileDialog(const std::string& initialPath, const std::string& filter, const std::string& suffix,
                                 std::string& path) {
    auto dialog = MakeExportDialog(initialPath, filter, suffix);
    for (;;) {
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
        const QString chosen = dialog->selectedFiles().first();
        if (QFileInfo::exists(chosen) && !AskOverwrite(chosen)) continue;
        path = ToStd(chosen);
        return true;
    }
}

}  // namespace kalmeto::gui
