// The category chooser on screen: what each way of closing it writes back.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "ChooserView.h"
#include "windows/CalcState.h"
#include "windows/KategorySelect.h"

namespace kalmeto::gui {
namespace {

// Types text key by key (QTest::keyClicks takes Latin letters only).
void Type(QWidget* widget, const QString& text) {
    // The character travels as the event's text with no key code, which is enough for a line edit
    // to insert it.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The main window as the chooser sees it: records what was chosen.
class ChooserLink : public TMainLink {
public:
    explicit ChooserLink(TFormCB& form) : form_(form) {}
    TCalcState& CalcState() override { return state_; }
    void SetModified(bool) override {}
    void Recalculate(bool, bool, bool, bool) override {}
    // Reads the form's text at the moment of the call, so the list holds what was accepted after
    // any tidying, and its size tells how often acceptance happened.
    void CategoryChosen() override { chosen.push_back(form_.CB.Text); }
    const std::array<std::string, kPageCount>& PageNames() const override { return names_; }
    bool RotateOption() const override { return false; }
    void SetRotateOption(bool) override {}

    std::vector<std::string> chosen;

private:
    TFormCB& form_;
    TCalcState state_;
    std::array<std::string, kPageCount> names_{};
};

class ChooserViewTest : public ::testing::Test {
protected:
    // link and view both take the form by reference, so form has to be declared before them.
    ChooserViewTest() : link(form), view(form) {
        form.SetMainLink(&link);
        form.CB.SetItems({"ООО Ромашка", "Аренда", "Склад"});
        other.resize(300, 200);
        // Kept clear of the chooser, which opens at 40, 60 and is 211 wide and so ends near x =
        // 251. A click in this window is therefore surely outside the pop-up.
        other.move(400, 400);
        other.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&other));
    }

    // What the cost table does when it opens the chooser.
    void Open(const std::string& cellText) {
        form.Left = 40;
        form.Top = 60;
        form.Width = 211;
        form.FRow = 3;
        form.CB.Text = cellText;
        // The position and the cell's text are set first, so that the view already finds them when
        // it is shown and activated.
        form.SetVisible(true);
        form.FormActivate();
        // A failure here returns from Open only; the calling test goes on with its remaining
        // lines.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // A combo box has a line edit only while it is editable; otherwise this would be null.
    QLineEdit* Edit() const { return view.Combo()->lineEdit(); }

    TFormCB form;
    ChooserLink link;
    ChooserView view;
    QWidget other;
};

TEST_F(ChooserViewTest, OpensOverTheCellsWithTheCellTextAndTheKnownCategories) {
    Open("Склад");
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.geometry().topLeft(), QPoint(40, 60));
    EXPECT_EQ(view.width(), 211);
    EXPECT_EQ(view.Combo()->currentText(), QString("Склад"));
    ASSERT_EQ(view.Combo()->count(), 3);
    EXPECT_EQ(view.Combo()->itemText(1), QString("Аренда"));
}

TEST_F(ChooserViewTest, EscapeClosesAndChangesNothing) {
    Open("Склад");
    Type(Edit(), "xyz");
    QTest::keyClick(Edit(), Qt::Key_Escape);
    EXPECT_TRUE(link.chosen.empty());
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(view.isVisible());
    // FDone marks a finished round of choosing; the reopening test checks that it is cleared
    // again.
    EXPECT_TRUE(form.FDone);
}

TEST_F(ChooserViewTest, EnterAcceptsTheTypedTextTidied) {
    Open("");
    Type(Edit(), "аренда ОФИСА  ");
    QTest::keyClick(Edit(), Qt::Key_Return);
    ASSERT_EQ(link.chosen.size(), 1u);
    // Tidying raises the first letter, lowers the rest and drops the trailing spaces.
    EXPECT_EQ(link.chosen[0], "Аренда офиса");
    EXPECT_FALSE(view.isVisible());
}

TEST_F(ChooserViewTest, DoubleClickAcceptsTidied) {
    Open("");
    Type(Edit(), "  склад");
    QTest::mouseDClick(Edit(), Qt::LeftButton);
    ASSERT_EQ(link.chosen.size(), 1u);
    // The leading spaces stay, and with a space in first place the letter after them is not
    // raised.
    EXPECT_EQ(link.chosen[0], "  склад");
}

TEST_F(ChooserViewTest, AClickElsewhereAcceptsTheTextTidiedOnce) {
    Open("аРЕНДА ");
    // Through the window system, as a real click outside the pop-up arrives.
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(150, 100));
    QApplication::processEvents();
    // One click outside can both take the focus away and close the pop-up, yet the text must be
    // accepted a single time.
    ASSERT_EQ(link.chosen.size(), 1u);
    EXPECT_EQ(link.chosen[0], "Аренда");
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(view.isVisible());
}

TEST_F(ChooserViewTest, AnItemChosenFromTheListIsAcceptedAsListed) {
    Open("");
    view.Combo()->showPopup();
    QAbstractItemView* list = view.Combo()->view();
    // The list opens in a window of its own, which must be on screen before its rows have usable
    // positions.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QRect item = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QApplication::processEvents();
    ASSERT_EQ(link.chosen.size(), 1u);
    // The capitals show that a listed item bypasses the tidying, which would have lowered all but
    // the first letter.
    EXPECT_EQ(link.chosen[0], "ООО Ромашка");
    EXPECT_FALSE(view.isVisible());
}

TEST_F(ChooserViewTest, ReopensAfterClosing) {
    Open("Склад");
    QTest::keyClick(Edit(), Qt::Key_Escape);
    Open("Аренда");
    EXPECT_TRUE(view.isVisible());
    EXPECT_FALSE(form.FDone);
    QTest::keyClick(Edit(), Qt::Key_Return);
    // Only the second round counts: the Escape before it added nothing, and it did not stop the
    // chooser from accepting later.
    ASSERT_EQ(link.chosen.size(), 1u);
    EXPECT_EQ(link.chosen[0], "Аренда");
}

}  // namespace
}  // namespace kalmeto::gui
