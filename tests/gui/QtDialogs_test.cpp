// The program's message boxes as the user sees them, and what each answer returns.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "QtDialogs.h"

namespace kalmeto::gui {
namespace {

// Acts on the modal box once it is open.
void WhenModal(std::function<void(QMessageBox&)> act) {
    // The ask calls block until the box is answered, so this must be called before them. The zero
    // timer fires inside the box's own event loop, when the box is already up. The action is
    // captured by value because this function has returned by then.
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Null when no modal window is open or it is not a message box; the action is then not
        // run.
        ASSERT_NE(box, nullptr);
        act(*box);
    });
}

TEST(QtDialogs, BoxesHaveTheCaptionIconsAndButtonsOfTheProgram) {
    QtDialogs dialogs;
    const struct {
        QtDialogs::BoxKind kind;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    } cases[] = {
        {QtDialogs::BoxKind::OkCancel, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel},
        {QtDialogs::BoxKind::Warning, QMessageBox::Warning, QMessageBox::Ok},
        {QtDialogs::BoxKind::YesNoCancel, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    };
    for (const auto& c : cases) {
        // MakeBox builds the box without running it, so its properties can be read with no answer
        // given. The text goes in with a Windows line break and is expected back with a plain one.
        auto box = dialogs.MakeBox(c.kind, "Файл\r\nD:\\x.biz — файл повреждён!");
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Внимание"));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->standardButtons(), c.buttons);
        EXPECT_EQ(box->text(), QString::fromUtf8("Файл\nD:\\x.biz — файл повреждён!"));
        // Null for kinds without this button: the warning has no Cancel, and only the three-way
        // question has Yes.
        if (auto* cancel = box->button(QMessageBox::Cancel)) {
            EXPECT_EQ(cancel->text(), QString::fromUtf8("О&тмена"));
        }
        if (auto* yes = box->button(QMessageBox::Yes)) { EXPECT_EQ(yes->text(), QString::fromUtf8("&Да")); }
    }
}

// Yes is 0, No is 1 and Cancel is 2; the OK/Cancel question folds its rejection into false.
TEST(QtDialogs, AnswersMapToTheirCodesAndAClosedBoxIsCancel) {
    QtDialogs dialogs;
    WhenModal([](QMessageBox& b) { b.button(QMessageBox::No)->click(); });
    EXPECT_EQ(dialogs.AskYesNoCancel("?"), 1);
    WhenModal([](QMessageBox& b) { b.button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(dialogs.AskYesNoCancel("?"), 0);
    WhenModal([](QMessageBox& b) { b.reject(); });  // Escape or the close button
    EXPECT_EQ(dialogs.AskYesNoCancel("?"), 2);
    WhenModal([](QMessageBox& b) { b.reject(); });
    EXPECT_FALSE(dialogs.AskOkCancel("?"));
    WhenModal([](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); });
    EXPECT_TRUE(dialogs.AskOkCancel("?"));
}

// The Yes/No question shows two buttons; Escape or closing the box is no
// answer at all (the recovery question keeps its copy then), never No.
TEST(QtDialogs, YesNoTellsAClosedBoxFromNo) {
    QtDialogs dialogs;
    WhenModal([](QMessageBox& b) {
        EXPECT_TRUE(b.button(QMessageBox::Yes)->isVisible());
        EXPECT_TRUE(b.button(QMessageBox::No)->isVisible());
        // The Cancel button exists but is hidden. Qt needs an escape button before Escape or
        // closing can dismiss a box, and Yes and No alone provide none.
        EXPECT_FALSE(b.button(QMessageBox::Cancel)->isVisible());
        b.button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(dialogs.AskYesNo("?"), 0);
    WhenModal([](QMessageBox& b) { b.button(QMessageBox::No)->click(); });
    EXPECT_EQ(dialogs.AskYesNo("?"), 1);
    // Escape and close() take different routes into the box, so both are tried; each must give 2,
    // distinct from the 1 of No.
    WhenModal([](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.AskYesNo("?"), 2);
    WhenModal([](QMessageBox& b) { b.close(); });
    EXPECT_EQ(dialogs.AskYesNo("?"), 2);
}

TEST(QtDialogs, FileDialogsFilterProjectsAndAppendTheExtension) {
    QtDialogs dialogs;
    for (bool save : {false, true}) {
        // The name has no extension on purpose: with the default suffix, a chosen "Проект1"
        // becomes "Проект1.biz". The dialog is only built and inspected, never run.
        auto d = dialogs.MakeFileDialog(save, "/tmp/Проект1");
        EXPECT_EQ(d->nameFilters(), QStringList{QString::fromUtf8("Проекты программы Kalmeto (*.biz)")});
        EXPECT_EQ(d->defaultSuffix(), QStringLiteral("biz"));
        EXPECT_EQ(d->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // The replace question is the program's own.
        EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
    }
}

}  // namespace
}  // namespace kalmeto::gui
