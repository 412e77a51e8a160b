// The open's progress on screen: a slow open shows a modal dialog page by
// page that nothing closes before the open is over; a quick one shows none.
#include <QAbstractButton>
#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeDialogs.h"
#include "MainWindowView.h"
#include "OpenProgressView.h"
#include "TestSupport.h"
#include "base/StringConstant.h"
#include "project/ProgramModels.h"
#include "project/ProjectFile.h"

namespace kalmeto::gui {
namespace {

// Looks at the screen at each step of the open, after the view has had it.
class Watched : public OpenProgress {
public:
    explicit Watched(OpenProgressView& view) : view_(view) {}
    void Begin() override { view_.Begin(); }
    void End() override { view_.End(); }
    void Step(int done, int total, const std::string& what) override {
        view_.Step(done, total, what);
        steps.push_back(what);
        if (Meanwhile) Meanwhile(done, total, what);
    }
    std::function<void(int, int, const std::string&)> Meanwhile;
    std::vector<std::string> steps;

private:
    OpenProgressView& view_;
};

bool AnyProgressShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) return true;
    return false;
}

TEST(OpenProgress, ASlowOpenShowsItsPagesAndCannotBeCancelledAQuickOneShowsNothing) {
    const std::string demo = test::SourcePath("data/Demos/Demo1.biz");
    // How long the open has taken at its first step, and each step after.
    const struct {
        const char* name;
        qint64 first, step;
        bool shown;
    } cases[] = {
        {"quick", 0, (OpenProgressView::kShowAfterMs - 1) / kPageCount, false},
        {"slow", OpenProgressView::kShowAfterMs, OpenProgressView::kShowEveryMs, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeDialogs dialogs;
        ProgramModels models(dialogs);
        MainWindowView main(models.form);
        main.show();
        models.form.FormActivate({});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

        OpenProgressView view(&main);
        qint64 elapsed = c.first;
        view.Elapsed = [&] {
            const qint64 now = elapsed;
            elapsed += c.step;
            return now;
        };
        Watched watched(view);
        int looked = 0;
        watched.Meanwhile = [&](int done, int total, const std::string& what) {
            QProgressDialog* dialog = view.Dialog();
            if (!c.shown) {
                EXPECT_EQ(dialog, nullptr);
                EXPECT_FALSE(AnyProgressShown());
                return;
            }
            ASSERT_NE(dialog, nullptr);
            ++looked;
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(QApplication::activeModalWidget(), dialog);
            EXPECT_EQ(dialog->labelText(), QString::fromUtf8("Открытие проекта...\n") + QString::fromStdString(what));
            EXPECT_EQ(dialog->value(), done);
            EXPECT_EQ(dialog->maximum(), total);
            // No cancel: no button, Escape and closing leave it where it is.
            EXPECT_TRUE(dialog->findChildren<QAbstractButton*>().isEmpty());
            QTest::keyClick(dialog, Qt::Key_Escape);
            EXPECT_FALSE(dialog->close());
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(dialog->wasCanceled());
            // The main window does not close under the open.
            EXPECT_FALSE(main.close());
            EXPECT_TRUE(main.isVisible());
        };
        models.life.Progress = &watched;
        models.life.OpenProject(demo);
        models.life.Progress = nullptr;

        EXPECT_EQ(models.life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
        EXPECT_EQ(models.form.FileName, demo);
        std::vector<std::string> expected;
        for (int p = 0; p < kPageCount; ++p) expected.push_back(ReadingPageText(p));
        expected.push_back(FillingTableText(0));
        EXPECT_EQ(watched.steps, expected);
        EXPECT_EQ(looked, c.shown ? kPageCount + 1 : 0);
        // Gone with the open's end; the window closes again.
        EXPECT_EQ(view.Dialog(), nullptr);
        EXPECT_FALSE(AnyProgressShown());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(main.close());
    }
}

}  // namespace
}  // namespace kalmeto::gui
