// A window's placement goes to the model and comes back unchanged, a
// position on no screen is brought back onto one, and a size larger than the
// screen (a hand-edited settings file) opens a window that fits on it.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AnalysisView.h"
#include "FakeDialogs.h"
#include "ProductView.h"
#include "CostSummaryView.h"
#include "DiagramView.h"
#include "WindowPlacement.h"
#include "base/IniFile.h"
#include "components/Placement.h"
#include "windows/AnalysisWindow.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"

namespace kalmeto::gui {
namespace {

TEST(WindowPlacement, SavedPlacementComesBackUnchanged) {
    TForm stored;
    stored.Left = 40, stored.Top = 30, stored.Width = 640, stored.Height = 480;
    QWidget window;
    ApplyPlacement(window, stored, true);
    ShowPlaced(window, stored);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TForm saved;
    CapturePlacement(window, saved);
    EXPECT_EQ(saved.Left, 40);
    EXPECT_EQ(saved.Top, 30);
    EXPECT_EQ(saved.Width, 640);
    EXPECT_EQ(saved.Height, 480);
    EXPECT_EQ(saved.WindowState, TWindowState::wsNormal);
}

TEST(WindowPlacement, WithoutSizeOrStoredValuesTheWindowKeepsItsOwn) {
    QWidget window;
    window.resize(300, 200);
    window.move(10, 20);
    TForm stored;
    stored.Left = stored.Top = kNoPlacement;
    stored.Width = 900, stored.Height = 700;
    ApplyPlacement(window, stored, false);
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.pos(), QPoint(10, 20));
}

TEST(WindowPlacement, PositionOnNoScreenIsMovedOntoTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    TForm stored;
    stored.Left = 30000, stored.Top = -30000, stored.Width = 400, stored.Height = 300;
    QWidget window;
    ApplyPlacement(window, stored, true);
    EXPECT_TRUE(screen->availableGeometry().intersects(QRect(window.pos(), window.size())));
}

// Whether the rectangle lies wholly within the area.
bool Within(const QRect& area, const QRect& r) { return area.contains(r.topLeft()) && area.contains(r.bottomRight()); }

TEST(WindowPlacement, AStoredSizeIsKeptWithinTheScreenAndAboveTheMinimum) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    const QSize design(400, 300), minimum(200, 150);
    struct Case {
        int width, height;
        bool positioned;
        QSize expected;  // invalid: the screen's available size
    };
    const Case cases[] = {
        {65535, 65535, true, {}},
        {65535, 65535, false, {}},
        {99999999, 99999999, true, {}},
        {2147483647, 2147483647, true, {}},
        {30000, 20000, true, {}},
        {30000, 250, true, {area.width(), 250}},
        {50, 20, true, minimum},
        {-5, -70000, true, design},           // nothing stored: the window's own size
        {-2147483647, 2147483647, true, design},
        {640, 480, true, {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.positioned ? " at 40,30" : ""));
        TForm stored;
        stored.Width = c.width, stored.Height = c.height;
        stored.Left = c.positioned ? area.left() + 40 : kNoPlacement;
        stored.Top = c.positioned ? area.top() + 30 : kNoPlacement;
        QWidget window;
        window.setMinimumSize(minimum);
        window.resize(design);
        ApplyPlacement(window, stored, true);
        EXPECT_EQ(window.size(), c.expected.isValid() ? c.expected : area.size());
        if (c.positioned) {
            EXPECT_TRUE(Within(area, window.geometry())) << window.geometry().x() << "," << window.geometry().y();
        }
        // And it is drawn: a window the size stored would not be.
        ShowPlaced(window, stored);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TForm saved;
        CapturePlacement(window, saved);
        EXPECT_LE(saved.Width, std::max(area.width(), minimum.width()));
        EXPECT_LE(saved.Height, std::max(area.height(), minimum.height()));
    }
}

// A window's own size larger than the screen (a design size at a large
// scale) is kept within it as a stored one is, frame included once shown.
TEST(WindowPlacement, AWindowsOwnSizeLargerThanTheScreenIsKeptWithinIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool withSize : {false, true}) {
        SCOPED_TRACE(withSize ? "with size" : "position only");
        TForm stored;
        stored.Left = stored.Top = stored.Width = stored.Height = kNoPlacement;
        QWidget window;
        window.setMinimumSize(200, 150);
        window.resize(area.width() + 560, area.height() + 600);
        ApplyPlacement(window, stored, withSize);
        EXPECT_EQ(window.size(), area.size());
        ShowPlaced(window, stored);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(Within(area, window.frameGeometry()))
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    }
    // One that fits keeps its size.
    TForm stored;
    stored.Left = stored.Top = stored.Width = stored.Height = kNoPlacement;
    QWidget window;
    window.resize(area.width() - 100, 200);
    ApplyPlacement(window, stored, false);
    EXPECT_EQ(window.size(), QSize(area.width() - 100, 200));
}

TEST(WindowPlacement, AMinimumLargerThanTheScreenWins) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TForm stored;
    stored.Left = area.left(), stored.Top = area.top();
    stored.Width = stored.Height = 65535;
    QWidget window;
    window.setMinimumSize(area.width() + 100, 100);
    ApplyPlacement(window, stored, true);
    EXPECT_EQ(window.size(), QSize(area.width() + 100, area.height()));
    EXPECT_EQ(window.pos(), area.topLeft());
}

TEST(WindowPlacement, AbsurdPositionsEndOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint positions[] = {{2147483647, 2147483647}, {2147483000, 10}, {-2147483647, -2147483647},
                                {10, -2147483000}, {area.right() + 1, area.top()}, {area.left() - 300, area.top()}};
    for (const bool withSize : {false, true}) {
        for (const QPoint& p : positions) {
            SCOPED_TRACE(testing::Message() << p.x() << "," << p.y() << (withSize ? " with size" : ""));
            TForm stored;
            stored.Left = p.x(), stored.Top = p.y(), stored.Width = 300, stored.Height = 200;
            QWidget window;
            window.resize(300, 200);
            ApplyPlacement(window, stored, withSize);
            EXPECT_EQ(window.size(), QSize(300, 200));
            EXPECT_EQ(window.pos(), area.topLeft());
        }
    }
    // Partly on the screen: kept where it was put.
    TForm stored;
    stored.Left = area.left() - 100, stored.Top = area.top() + 20, stored.Width = 300, stored.Height = 200;
    QWidget window;
    ApplyPlacement(window, stored, true);
    EXPECT_EQ(window.pos(), QPoint(area.left() - 100, area.top() + 20));
}

TEST(WindowPlacement, AWindowNeverShownGivesWhatItWouldOpenAt) {
    QWidget window;
    window.resize(320, 240);
    window.move(70, 50);
    TForm model;
    model.Left = model.Top = kNoPlacement;
    model.Width = model.Height = kNoPlacement;
    model.WindowState = TWindowState::wsMaximized;
    // A position the window would still have to choose stays unstored.
    CaptureUnshownPlacement(window, model, false);
    EXPECT_EQ(model.Left, kNoPlacement);
    EXPECT_EQ(model.Top, kNoPlacement);
    EXPECT_EQ(model.Width, 320);
    EXPECT_EQ(model.Height, 240);
    EXPECT_EQ(model.WindowState, TWindowState::wsMaximized);
    CaptureUnshownPlacement(window, model, true);
    EXPECT_EQ(model.Left, 70);
    EXPECT_EQ(model.Top, 50);
}

// A secondary window the user never opened: at the end it stores the size
// it would open at and leaves its stored position as it was (a position on no
// screen brought onto one), so the next start opens it where it would have.
struct NeverShownCase {
    std::string stored;  // the window's section, without its heading
    int left, top, width, height;  // read back; a size of -1 is the screen's
    bool maximized = false;
    // False: what comes back depends on the window's contents (their fonts);
    // only the next start's placement is compared.
    bool exact = true;
};

// Where a window stands when its view is made, before it is first shown.
struct Opened {
    QPoint pos;
    QSize size;
    bool maximized;
    bool operator==(const Opened& o) const { return pos == o.pos && size == o.size && maximized == o.maximized; }
};
void PrintTo(const Opened& o, std::ostream* os) {
    *os << o.pos.x() << "," << o.pos.y() << " " << o.size.width() << "x" << o.size.height()
        << (o.maximized ? " maximized" : "");
}

struct NeverShownWindow {
    const char* name;
    const char* section;
    // Creates the window's model from the file, as at start, and ends it:
    // with its view made and never shown, or (as the program does for a
    // window never shown during the run) without a view at all.
    std::function<void(TIniFile&, bool withView)> startAndEnd;
    // Creates the model and its view from the file, as at the next start.
    std::function<Opened(TIniFile&)> open;
    std::vector<NeverShownCase> cases;
};
void PrintTo(const NeverShownWindow& w, std::ostream* os) { *os << w.name; }

class WindowNeverShown : public ::testing::TestWithParam<NeverShownWindow> {
protected:
    void Write(const std::string& path, const std::string& stored) const {
        std::ofstream(path, std::ios::trunc)
            << (stored.empty() ? "" : "[" + std::string(GetParam().section) + "]\n" + stored);
    }
};

TEST_P(WindowNeverShown, StoresWhatItWouldOpenAtAndKeepsItsStoredPosition) {
    const NeverShownWindow& window = GetParam();
    QTemporaryDir dir;
    const std::string path = dir.filePath("Kalmeto.ini").toStdString();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const NeverShownCase& c : window.cases) {
        if (!c.exact) continue;
        SCOPED_TRACE(c.stored);
        Write(path, c.stored);
        TIniFile ini(path);
        window.startAndEnd(ini, true);
        TForm back;
        back.Name = window.section;
        back.Left = back.Top = back.Width = back.Height = kNoPlacement;
        RestorePlacement(back, ini, true);
        EXPECT_EQ(back.Left, c.left);
        EXPECT_EQ(back.Top, c.top);
        EXPECT_EQ(back.Width, c.width < 0 ? area.width() : c.width);
        EXPECT_EQ(back.Height, c.height < 0 ? area.height() : c.height);
        EXPECT_EQ(back.WindowState == TWindowState::wsMaximized, c.maximized);
    }
}

// The program makes a window's view only when the window is first shown. A
// window whose view was never made keeps what the settings hold, and the next
// start opens it exactly where one made and never shown would have.
TEST_P(WindowNeverShown, WithoutItsViewTheNextStartOpensItAlike) {
    const NeverShownWindow& window = GetParam();
    QTemporaryDir dir;
    const std::string made = dir.filePath("made.ini").toStdString();
    const std::string unmade = dir.filePath("unmade.ini").toStdString();
    for (const NeverShownCase& c : window.cases) {
        SCOPED_TRACE(c.stored);
        Write(made, c.stored);
        Write(unmade, c.stored);
        {
            TIniFile withView(made), withoutView(unmade);
            window.startAndEnd(withView, true);
            window.startAndEnd(withoutView, false);
        }
        TIniFile withView(made), withoutView(unmade);
        EXPECT_EQ(window.open(withoutView), window.open(withView));
    }
}

template <typename Form, typename View>
std::function<void(TIniFile&, bool)> StartAndEnd(std::function<std::unique_ptr<Form>()> make) {
    return [make](TIniFile& ini, bool withView) {
        std::unique_ptr<Form> form = make();
        form->Left = form->Top = form->Width = form->Height = kNoPlacement;
        form->FormCreate(&ini);
        if (withView) {
            View view(*form);
            view.CapturePlacement();
        }
        form->FormDestroy(&ini);
    };
}

template <typename Form, typename View>
std::function<Opened(TIniFile&)> Open(std::function<std::unique_ptr<Form>()> make) {
    return [make](TIniFile& ini) {
        std::unique_ptr<Form> form = make();
        form->Left = form->Top = form->Width = form->Height = kNoPlacement;
        form->FormCreate(&ini);
        View view(*form);
        return Opened{view.pos(), view.testAttribute(Qt::WA_Resized) ? view.size() : view.sizeHint(),
                      form->WindowState == TWindowState::wsMaximized};
    };
}

test::FakeDialogs& Dialogs() {
    static test::FakeDialogs dialogs;
    return dialogs;
}

template <typename Form, typename View>
NeverShownWindow Window(const char* name, const char* section, std::function<std::unique_ptr<Form>()> make,
                        std::vector<NeverShownCase> cases) {
    return {name, section, StartAndEnd<Form, View>(make), Open<Form, View>(make), std::move(cases)};
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowNeverShown,
    ::testing::Values(
        // The product window opens at its design size, panel open.
        Window<TProductWindow, ProductView>("Product", "FormProduct",
                                            [] { return std::make_unique<TProductWindow>(&Dialogs()); },
                                            {{"", kNoPlacement, kNoPlacement, 632, 95 + 265 + 24},
                                           {"Left=120\nTop=90\nWidth=632\nHeight=384\n", 120, 90, 632, 384},
                                           {"Left=2147483647\nTop=2147483647\n", 0, 0, 632, 95 + 265 + 24},
                                           // Partly on the screen: it stays where it was.
                                           {"Left=-200\nTop=100\n", -200, 100, 632, 95 + 265 + 24}}),
        // The costs window has one size whatever was stored.
        Window<TCostSummaryWindow, CostSummaryView>("Rashod", "FormRashod", [] { return std::make_unique<TCostSummaryWindow>(); },
                                                    {{"", kNoPlacement, kNoPlacement, 631, 258},
                                         {"Left=120\nTop=90\nWidth=5000\nHeight=5000\n", 120, 90, 631, 258},
                                         {"Left=-2147483647\nTop=30000\n", 0, 0, 631, 258},
                                         {"Left=-200\nTop=100\n", -200, 100, 631, 258}}),
        // The diagram keeps a stored size and state; one larger than the
        // screen becomes the screen's.
        Window<TDiagramWindow, DiagramView>("Resume", "ResumeForm", [] { return std::make_unique<TDiagramWindow>(); },
                                            {{"", kNoPlacement, kNoPlacement, 645, 481},
                                         {"Left=60\nTop=70\nWidth=700\nHeight=520\nWS=1\n", 60, 70, 700, 520, true},
                                         {"Width=65535\nHeight=65535\n", kNoPlacement, kNoPlacement, -1, -1},
                                         {"Left=-200\nTop=100\n", -200, 100, 645, 481}}),
        // The analysis window as the diagram; a stored size below what its
        // contents need opens at their size.
        Window<TAnalysisWindow, AnalysisView>(
            "Analysis", "FormAnalysis", [] { return std::make_unique<TAnalysisWindow>(&Dialogs()); },
            {{"", kNoPlacement, kNoPlacement, 680, 600},
             {"Left=60\nTop=70\nWidth=700\nHeight=520\nWS=1\n", 60, 70, 700, 520, true},
             {"Width=65535\nHeight=65535\n", kNoPlacement, kNoPlacement, -1, -1},
             {"Left=-2147483647\nTop=30000\nWidth=600\nHeight=500\n", 0, 0, 600, 500},
             {"Width=300\nHeight=200\n", 0, 0, 0, 0, false, false}})),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace kalmeto::gui
