// The collapsible panel and its header button on screen (offscreen platform).
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "AcBitBtnView.h"
#include "Glyphs.h"
#include "HidePanelView.h"
#include "components/VButObjects.h"

namespace kalmeto::gui {
namespace {

// Puts a THidePanel model and its HidePanelView into a 220 by 400 window, over a plain widget that
// takes the height the panel leaves free. The tests then collapse and reopen the panel by a header
// click, by the linked menu item and by the model's own setter. After each change they compare the
// view's height, visibility, tool tip and header picture with the model's state.
struct PanelWindow {
    THidePanel model;
    TMenuItem item{"MPMemo", "блок&нотик"};
    // Members are destroyed in reverse order, so the window, which owns the view as a child, goes
    // while the model and the menu item still exist.
    QWidget window;
    HidePanelView* view;
    QWidget* below;

    explicit PanelWindow(TAlign align) : model("Panel4", align) {
        model.SetButtonCaption("Блок&нотик");
        model.SetButtonHint("блокнотик");
        model.SetMenushka(&item);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        view = new HidePanelView(model, &window);
        auto* content = new QVBoxLayout(view->Content());
        auto* text = new QLabel("notes", view->Content());
        text->setMinimumHeight(120);
        content->addWidget(text);
        // A panel that fills its parent gets all the stretch; for any other the widget below gets
        // it, so the panel keeps the height its model gives it.
        layout->addWidget(view, view->FillsParent() ? 1 : 0);
        below = new QWidget(&window);
        below->setMinimumHeight(10);
        layout->addWidget(below, view->FillsParent() ? 0 : 1);
        window.resize(220, 400);
        window.show();
        QApplication::processEvents();
    }
};

TEST(HidePanelView, CollapsedPanelIsAsHighAsItsHeaderAndComesBack) {
    PanelWindow w(TAlign::alClient);
    const int openHeight = w.view->height();
    EXPECT_GT(openHeight, 300) << "a client panel fills its place";

    QTest::mouseClick(w.view->Header(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(w.model.ClientShowing());
    EXPECT_EQ(w.view->Header()->height(), 22);
    EXPECT_EQ(w.view->height(), 23);
    // The view must take its height from the model: the header's 22 pixels and one more make 23.
    EXPECT_EQ(w.view->height(), w.model.Height);
    EXPECT_FALSE(w.view->Content()->isVisible());
    EXPECT_FALSE(w.item.Checked);
    EXPECT_EQ(w.view->Header()->toolTip(), QString::fromUtf8("Показать блокнотик"));

    w.item.Click();  // the menu item reopens it
    QApplication::processEvents();
    EXPECT_TRUE(w.model.ClientShowing());
    EXPECT_TRUE(w.view->Content()->isVisible());
    EXPECT_EQ(w.view->height(), openHeight);
    EXPECT_EQ(w.view->Header()->toolTip(), QString::fromUtf8("Скрыть блокнотик"));
}

TEST(HidePanelView, HeaderShowsTheHandOfItsStateAndFollowsEnabled) {
    PanelWindow w(TAlign::alTop);
    const QImage shown = w.view->Header()->icon().pixmap(26, 13).toImage();
    const QImage hid = HandPicture("HANDSHID").pixmap(26, 13).toImage();
    const QImage vis = HandPicture("HANDSVIS").pixmap(26, 13).toImage();
    ASSERT_FALSE(hid.isNull());
    EXPECT_NE(hid, vis) << "the two hands point different ways";
    // The picture shows what a click would do: an open panel carries HANDSHID, a collapsed one
    // HANDSVIS.
    EXPECT_EQ(shown, hid);
    EXPECT_EQ(hid.pixelColor(0, 0).alpha(), 0) << "magenta is transparent";

    w.model.SetClientShowing(false);
    EXPECT_EQ(w.view->Header()->icon().pixmap(26, 13).toImage(), vis);

    w.model.SetEnabled(false);
    EXPECT_FALSE(w.view->isEnabled());
    EXPECT_FALSE(w.view->Header()->isEnabled());
}

}  // namespace
}  // namespace kalmeto::gui
