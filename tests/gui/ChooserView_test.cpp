// The category chooser on screen: what each way of closing it writes back,
// how its list opens and is moved in, and how typing narrows it.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "ChooserView.h"
#include "windows/CalcState.h"
#include "windows/CategoryChooser.h"

namespace kalmeto::gui {
namespace {

// Types text key by key (QTest::keyClicks takes Latin letters only).
void Type(QWidget* widget, const QString& text) {
    // The character travels as the event's text with no key code, which is enough for a line edit
    // to insert it.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Where the window system delivers a key: to the pop-up on top (its focus
// widget, or itself), else to the focus widget.
QWidget* KeyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}
void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(KeyTarget(), static_cast<Qt::Key>(key), mods);
    QApplication::processEvents();
}
void TypeKeys(const QString& text) {
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Click, KeyTarget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QApplication::processEvents();
    }
}

// The main window as the chooser sees it: records what was chosen.
class ChooserLink : public TMainLink {
public:
    explicit ChooserLink(TCategoryChooser& form) : form_(form) {}
    TCalcState& CalcState() override { return state_; }
    void SetModified(bool) override {}
    void Recalculate(TReread) override {}
    void CategoryChosen() override { chosen.push_back(form_.CB.Text); }
    const std::array<std::string, kPageCount>& PageNames() const override { return names_; }
    bool RotateOption() const override { return false; }
    void SetRotateOption(bool) override {}

    std::vector<std::string> chosen;

private:
    TCategoryChooser& form_;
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
        form.Row = 3;
        form.CB.Text = cellText;
        form.SetVisible(true);
        form.FormActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QLineEdit* Edit() const { return view.Combo()->lineEdit(); }
    QAbstractItemView* List() const { return view.Combo()->view(); }
    QAbstractItemView* Matches() const { return view.MatchList(); }
    QStringList Shown(QAbstractItemView* list) const {
        QStringList texts;
        for (int r = 0; r < list->model()->rowCount(); ++r) texts << list->model()->index(r, 0).data().toString();
        return texts;
    }
    QRect Arrow() const {
        QStyleOptionComboBox option;
        option.initFrom(view.Combo());
        option.editable = true;
        return view.Combo()->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow,
                                                     view.Combo());
    }

    TCategoryChooser form;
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
    EXPECT_TRUE(form.Done);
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
    EXPECT_FALSE(form.Done);
    QTest::keyClick(Edit(), Qt::Key_Return);
    ASSERT_EQ(link.chosen.size(), 1u);
    EXPECT_EQ(link.chosen[0], "Аренда");
}

TEST_F(ChooserViewTest, TheListOpensWithoutChoosingAndEscapeLeavesTheCellAsItWas) {
    const struct {
        const char* way;
        std::function<void()> open;
    } ways[] = {
        {"Alt+Down", [] { Press(Qt::Key_Down, Qt::AltModifier); }},
        {"F4", [] { Press(Qt::Key_F4); }},
        {"Down", [] { Press(Qt::Key_Down); }},
        {"Up", [] { Press(Qt::Key_Up); }},
        {"a click on the arrow", [this] { QTest::mouseClick(view.Combo(), Qt::LeftButton, {}, Arrow().center()); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        Open("Склад");
        w.open();
        QApplication::processEvents();
        ASSERT_TRUE(List()->isVisible());
        EXPECT_TRUE(view.isVisible());
        EXPECT_TRUE(form.Visible());
        EXPECT_TRUE(link.chosen.empty());
        // It opens on the cell's category; the field keeps its text.
        EXPECT_EQ(List()->currentIndex().row(), 2);
        EXPECT_EQ(Edit()->text(), QString("Склад"));
        Press(Qt::Key_Escape);
        EXPECT_FALSE(List()->isVisible());
        EXPECT_FALSE(view.isVisible());
        EXPECT_TRUE(link.chosen.empty());
    }
}

TEST_F(ChooserViewTest, UpAndDownMoveInTheListUntilEnterOrAClickChooses) {
    Open("Склад");
    Press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(List()->isVisible());
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    Press(Qt::Key_Down);
    EXPECT_EQ(List()->currentIndex().row(), 1);
    EXPECT_TRUE(link.chosen.empty());
    EXPECT_TRUE(view.isVisible());
    Press(Qt::Key_Return);
    ASSERT_EQ(link.chosen, std::vector<std::string>{"Аренда"});
    EXPECT_FALSE(view.isVisible());

    // A click on an item chooses it as listed, untidied.
    link.chosen.clear();
    Open("");
    QTest::mouseClick(view.Combo(), Qt::LeftButton, {}, Arrow().center());
    ASSERT_TRUE(List()->isVisible());
    // As a user's hand is slower: a release soon after the opening click is
    // taken for that click's.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QRect first = List()->visualRect(List()->model()->index(0, 0));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, first.center());
    QApplication::processEvents();
    EXPECT_EQ(link.chosen, std::vector<std::string>{"ООО Ромашка"});
}

TEST_F(ChooserViewTest, TypingNarrowsTheListAndANewNameCanBeTyped) {
    Open("");
    TypeKeys("а");
    ASSERT_TRUE(Matches()->isVisible());
    EXPECT_EQ(Shown(Matches()), (QStringList{"ООО Ромашка", "Аренда", "Склад"}));
    // None is current: Enter now would take the typed text.
    EXPECT_FALSE(Matches()->currentIndex().isValid());
    TypeKeys("Р");
    EXPECT_EQ(Edit()->text(), QString("аР"));
    EXPECT_EQ(Shown(Matches()), QStringList{"Аренда"});
    Press(Qt::Key_Down);
    EXPECT_TRUE(link.chosen.empty());
    Press(Qt::Key_Return);
    ASSERT_EQ(link.chosen, std::vector<std::string>{"Аренда"});
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(Matches()->isVisible());

    // A name no category holds: the list goes, Enter takes it tidied.
    link.chosen.clear();
    Open("");
    TypeKeys("скл");
    ASSERT_TRUE(Matches()->isVisible());
    TypeKeys("адской ");
    EXPECT_FALSE(Matches()->isVisible());
    Press(Qt::Key_Return);
    EXPECT_EQ(link.chosen, std::vector<std::string>{"Складской"});

    // Enter while the narrowed list shows, none moved to: the typed text.
    link.chosen.clear();
    Open("");
    TypeKeys("ар");
    ASSERT_TRUE(Matches()->isVisible());
    Press(Qt::Key_Return);
    EXPECT_EQ(link.chosen, std::vector<std::string>{"Ар"});

    // Escape from the narrowed list changes nothing.
    link.chosen.clear();
    Open("Склад");
    Edit()->selectAll();
    TypeKeys("ром");
    ASSERT_TRUE(Matches()->isVisible());
    Press(Qt::Key_Down);
    Press(Qt::Key_Escape);
    EXPECT_TRUE(link.chosen.empty());
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(Matches()->isVisible());

    // Typing in the whole list goes on in the field and narrows the list.
    Open("");
    Press(Qt::Key_F4);
    ASSERT_TRUE(List()->isVisible());
    TypeKeys("ром");
    EXPECT_FALSE(List()->isVisible());
    EXPECT_EQ(Edit()->text(), QString("ром"));
    EXPECT_EQ(Shown(Matches()), QStringList{"ООО Ромашка"});
    Press(Qt::Key_Escape);
    EXPECT_TRUE(link.chosen.empty());
}

// The cost table asks for a list as it opens the chooser (Alt+Down, typing).
TEST_F(ChooserViewTest, OpensWithTheListTheTableAskedFor) {
    form.ListOnOpen = TCategoryChooser::TListOnOpen::All;
    Open("Аренда");
    EXPECT_TRUE(List()->isVisible());
    EXPECT_EQ(List()->currentIndex().row(), 1);
    Press(Qt::Key_Escape);

    form.ListOnOpen = TCategoryChooser::TListOnOpen::Matching;
    Open("с");
    EXPECT_FALSE(List()->isVisible());
    ASSERT_TRUE(Matches()->isVisible());
    EXPECT_EQ(Shown(Matches()), QStringList{"Склад"});
    EXPECT_EQ(Edit()->selectedText(), QString());
    TypeKeys("к");
    EXPECT_EQ(Edit()->text(), QString("ск"));
    Press(Qt::Key_Escape);
    EXPECT_TRUE(link.chosen.empty());
}

}  // namespace
}  // namespace kalmeto::gui
