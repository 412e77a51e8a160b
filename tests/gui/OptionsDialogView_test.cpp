// The options dialog on screen: typing enables "Принять", accepting applies,
// Escape and the close button leave everything as it was.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "OptionsDialogView.h"
#include "FakeDialogs.h"
#include "MathEditView.h"
#include "components/VMenus.h"
#include "mainwindow/OptionsDialog.h"
#include "mainwindow/ProgramOptions.h"

namespace kalmeto::gui {
namespace {

// Members are built in order and destroyed in reverse: options holds the address of hints and list
// that of dialogs, so hints and dialogs must come before them and outlive them.
struct Options {
    test::FakeDialogs dialogs;
    bool hints = true;
    TProgramOptions options{nullptr, &hints};
    TMenuList list{"mlFile", &dialogs};
};

// Runs the dialog with the user's actions once it is open.
bool RunDialog(Options& o, std::function<void(OptionsDialogView&)> act) {
    return EditOptions(o.options, &o.list, [&](TOptionsDialog& model) {
        OptionsDialogView view(model);
        // Queued before ShowModal, the zero timer fires once an event loop runs, so act meets an
        // open dialog. It must end by closing the dialog, by button or Escape, as both tests do.
        QTimer::singleShot(0, [&] { act(view); });
        view.ShowModal();
    });
}

TEST(OptionsDialogView, TypingEnablesAcceptAndAcceptingApplies) {
    Options o;
    const bool accepted = RunDialog(o, [](OptionsDialogView& view) {
        EXPECT_EQ(view.windowTitle(), QString::fromUtf8("Настройки программы"));
        EXPECT_GE(view.width(), 283);
        EXPECT_GE(view.height(), 381);
        EXPECT_FALSE(view.AcceptButton()->isEnabled());
        // Selecting everything first makes the typed "12" replace the old number instead of
        // extending it.
        view.ListLength()->selectAll();
        QTest::keyClicks(view.ListLength(), "12");
        EXPECT_TRUE(view.AcceptButton()->isEnabled());
        QTest::mouseClick(view.AcceptButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(o.list.MaxCount(), 12);
}

TEST(OptionsDialogView, EscapeLeavesTheOptionsAsTheyWere) {
    Options o;
    o.list.SetMaxCount(10);
    const bool accepted = RunDialog(o, [](OptionsDialogView& view) {
        view.ListLength()->selectAll();
        // The 3 stays in the field: had typing written straight through, MaxCount would no longer
        // be the 10 set above.
        QTest::keyClicks(view.ListLength(), "3");
        QTest::keyClick(&view, Qt::Key_Escape);
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(o.list.MaxCount(), 10);
    EXPECT_TRUE(o.hints);
}

}  // namespace
}  // namespace kalmeto::gui
