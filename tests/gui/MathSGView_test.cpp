// The grid view driven with real key and mouse events: an edit reaches the
// model once per finished edit and only when the text changed, and the
// model's hit test agrees with what the view draws.
#include "MathSGView.h"

#include "MathEditView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/Numbers.h"
#include "components/MathEdit.h"
#include "base/VMathStream.h"

namespace kalmeto::gui {
namespace {

// The widget that gets the keys now: the open editor or the table.
QWidget* KeyTarget(MathSGView& view) {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : &view;
}

void Key(MathSGView& view, Qt::Key key) { QTest::keyClick(KeyTarget(view), key); }

void Type(MathSGView& view, const QString& text) {
    for (const QChar c : text) QTest::keyClicks(KeyTarget(view), QString(c));
}

// The centre of a model cell as the view draws it, in the view's coordinates.
QPoint DrawnCentre(MathSGView& view, int col, int row) {
    const int hr = view.Model().FixedRows() > 0 ? 1 : 0, hc = view.Model().FixedCols() > 0 ? 1 : 0;
    QRect r;
    if (row < hr && col < hc) {
        r = QRect(QPoint(0, 0), QSize(view.verticalHeader()->width(), view.horizontalHeader()->height()));
        return view.contentsRect().topLeft() + r.center();
    }
    if (row < hr) {
        QHeaderView* h = view.horizontalHeader();
        r = QRect(h->sectionViewportPosition(col - hc), 0, h->sectionSize(col - hc), h->height());
        return h->viewport()->mapTo(&view, r.center());
    }
    if (col < hc) {
        QHeaderView* h = view.verticalHeader();
        r = QRect(0, h->sectionViewportPosition(row - hr), h->width(), h->sectionSize(row - hr));
        return h->viewport()->mapTo(&view, r.center());
    }
    r = view.visualRect(view.model()->index(row - hr, col - hc));
    return view.viewport()->mapTo(&view, r.center());
}

void ClickCell(MathSGView& view, int col, int row) {
    const QPoint p = view.viewport()->mapFrom(&view, DrawnCentre(view, col, row));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, p);
}

struct ViewFixture : ::testing::Test {
    TMathSG grid{"SG"};
    std::vector<std::string> events;
    void SetUp() override {
        grid.SetColCount(4);
        grid.SetRowCount(6);
        grid.SetDefaultRowHeight(20);
        grid.SetColWidths(0, 40);
        grid.SetOption(goEditing, true);
        grid.ToLine(0, false, {"№", "Цена", "Количество", "Стоимость"});
        grid.SetCells(1, 1, "12");
        grid.OnSetEditText = [this](int c, int r, const std::string& t) {
            events.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + t);
        };
    }
    void Show(MathSGView& view) {
        view.resize(400, 200);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.setFocus();
    }
};

TEST_F(ViewFixture, EditReachesTheModelOncePerFinishedEditAndOnlyWhenChanged) {
    MathSGView view(grid);
    Show(view);
    ClickCell(view, 1, 1);
    ASSERT_EQ(grid.Col(), 1);
    ASSERT_EQ(grid.Row(), 1);

    // Typing the old text and leaving the cell: nothing.
    Type(view, "12");
    ASSERT_NE(view.Editor(), nullptr);
    EXPECT_EQ(view.Editor()->text(), "12");
    Key(view, Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(view.Editor(), nullptr);
    EXPECT_TRUE(events.empty());

    // Typing 13: the cell keeps 12 while the editor is open, one event on leaving.
    Key(view, Qt::Key_Up);
    Type(view, "13");
    EXPECT_EQ(grid.Cells(1, 1), "12");
    EXPECT_TRUE(events.empty());
    Key(view, Qt::Key_Down);
    EXPECT_EQ(events, std::vector<std::string>{"1,1=13"});
    EXPECT_EQ(grid.Cells(1, 1), "13");

    // Enter closes the editor, commits and goes down a row; Escape gives the
    // old text back.
    Type(view, "7");
    Key(view, Qt::Key_Return);
    EXPECT_EQ(view.Editor(), nullptr);
    EXPECT_EQ(events.back(), "1,2=7");
    EXPECT_EQ(grid.Row(), 3);
    Type(view, "9");
    Key(view, Qt::Key_Escape);
    EXPECT_EQ(view.Editor(), nullptr);
    EXPECT_EQ(grid.Cells(1, 3), "");
    EXPECT_EQ(events.size(), 2u);

    // A click on another cell finishes the edit too.
    Type(view, "5");
    ClickCell(view, 2, 3);
    EXPECT_EQ(events.back(), "1,3=5");
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 3);
}

TEST_F(ViewFixture, EditingFollowsTheModelAndKeysReachItsHandlers) {
    // As the cost table does: no in-place editing in one column, Enter there
    // goes to the window's own handler.
    int enters = 0;
    grid.OnSelectCell = [this](int col, int, bool&) { grid.SetOption(goEditing, col != 2); };
    grid.OnKeyPress = [&](char32_t& key) {
        if (key == U'\r' && grid.Col() == 2) ++enters;
    };
    MathSGView view(grid);
    Show(view);
    ClickCell(view, 2, 1);
    Type(view, "x");
    EXPECT_EQ(view.Editor(), nullptr);
    Key(view, Qt::Key_Return);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(view.Editor(), nullptr);

    ClickCell(view, 3, 1);
    Type(view, "y");
    ASSERT_NE(view.Editor(), nullptr);
    Key(view, Qt::Key_Return);
    EXPECT_EQ(events, std::vector<std::string>{"3,1=y"});

    // The program's own writes show at once and raise nothing.
    grid.SetCells(1, 4, "by program");
    EXPECT_EQ(view.model()->index(3, 0).data().toString(), "by program");
    grid.SetCells(2, 0, "Новый");
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal).toString(), "Новый");
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(ViewFixture, HitTestAgreesWithTheDrawnCells) {
    grid.SetRowCount(60);
    grid.SetScrollBars(TScrollStyle::ssVertical);
    std::vector<std::pair<int, int>> moves;
    grid.OnMouseMove = [&](TShiftState, int x, int y) {
        int c = -1, r = -1;
        grid.MouseToCell(x, y, c, r);
        moves.emplace_back(c, r);
    };
    MathSGView view(grid);
    Show(view);
    auto check = [&](int col, int row) {
        SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
        const QPoint p = DrawnCentre(view, col, row);
        int c = -1, r = -1;
        view.CellAt(p, c, r);
        EXPECT_EQ(c, col);
        EXPECT_EQ(r, row);
        QWidget* target = view.childAt(p);
        ASSERT_NE(target, nullptr);
        QTest::mouseMove(target, target->mapFrom(&view, p));
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back(), std::make_pair(col, row));
    };
    check(1, 1);
    check(3, 4);
    check(2, 0);  // a header cell
    check(0, 3);  // the fixed column
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(grid.TopRow(), 1);
    check(2, 59);
    check(1, grid.TopRow());
    check(2, 0);
    // Past the last column there is no cell.
    int c = 0, r = 0;
    view.CellAt(QPoint(view.width() - 3, view.height() / 2), c, r);
    EXPECT_EQ(c, -1);
}

TEST_F(ViewFixture, LayoutAndSizeComeFromTheModel) {
    MathSGView view(grid);
    Show(view);
    EXPECT_EQ(view.horizontalHeader()->height(), 20 + 1);
    EXPECT_EQ(view.verticalHeader()->width(), 40 + 1);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(0), 64 + 1);
    int resized = 0;
    grid.OnResize = [&] { ++resized; grid.SetColWidths(3, grid.ClientWidth - 200); };
    view.resize(500, 220);
    QApplication::processEvents();
    EXPECT_GE(resized, 1);
    EXPECT_EQ(grid.Width, 500);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(2), grid.ClientWidth - 200 + 1);
    // A vertical scroll bar that appears with more rows narrows the client area.
    const int wide = grid.ClientWidth;
    grid.SetRowCount(200);
    QApplication::processEvents();
    EXPECT_LT(grid.ClientWidth, wide);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(2), grid.ClientWidth - 200 + 1);
    grid.SetGridLineWidth(0);
    EXPECT_FALSE(view.showGrid());
    EXPECT_EQ(view.horizontalHeader()->sectionSize(0), 64);
}

// A cost page of 100,000 rows is loaded, scrolled through and drawn quickly.
TEST(MathSGViewLarge, HundredThousandRows) {
    TMathSG source;
    source.SetColCount(6);
    source.SetRowCount(100001);
    for (int r = 1; r <= 100000; ++r) {
        source.SetCells(1, r, std::to_string(r));
        source.SetCells(4, r, "Аренда");
    }
    TMathStream stream;
    ASSERT_TRUE(source.SaveToStream(stream));

    TMathSG grid;
    grid.SetColCount(6);
    grid.SetDefaultRowHeight(20);
    MathSGView view(grid);
    view.resize(500, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

#ifdef KALMETO_SANITIZED
    constexpr int kSlowdown = 5;
#else
    constexpr int kSlowdown = 1;
#endif
    QElapsedTimer timer;
    timer.start();
    stream.SetPosition(0);
    ASSERT_TRUE(grid.LoadFromStream(stream, true));
    QApplication::processEvents();
    EXPECT_EQ(view.model()->rowCount(), 100000);
    for (int step = 0; step < 50; ++step) {
        view.verticalScrollBar()->setValue(step * 2000);
        view.repaint();
    }
    grid.SetRow(100000);
    QApplication::processEvents();
    view.repaint();
    EXPECT_EQ(view.currentIndex().row(), 99999);
    EXPECT_LT(timer.elapsed(), 3000 * kSlowdown);
    // Column width changes (the cost table's resize handler) stay cheap.
    timer.restart();
    for (int i = 0; i < 100; ++i) grid.SetColWidths(5, 100 + i);
    QApplication::processEvents();
    EXPECT_LT(timer.elapsed(), 1000 * kSlowdown);
    int c = 0, r = 0;
    const QPoint p = DrawnCentre(view, 1, 100000);
    view.CellAt(p, c, r);
    EXPECT_EQ(r, 100000) << "top " << grid.TopRow() << " sb " << view.verticalScrollBar()->value() << " y " << p.y() << " h " << view.height();
}

// A column of many distinct figures (a long page's row numbers, kerned pairs
// such as "11", signs, separators, exponents) is made exactly as wide as its
// widest figure measures, and one of few figures as well.
TEST(MathSGViewLarge, ColumnsOfManyFiguresFitTheWidestExactly) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"row numbers", {}},
        {"ones and others", {"1111", "9999", "1111", "7171", "1,11", "-11", "4"}},
        {"separators and signs", {"1 111 111,1111", "-9 999 999,9999", "+0,5", "1E+15", "2,5e-3", "100 %"}},
        {"one figure", {"111"}},
        {"the widest in the last row", {"1", "-88 888,88"}},
    };
    // The program's font kerns "11"; the desktop's default does not.
    QFont design = QApplication::font();
    design.setFamilies({QStringLiteral("Liberation Sans")});
    design.setPixelSize(11);
    for (const QFont& font : {design, QApplication::font()})
    for (const auto& [name, seed] : cases) {
        SCOPED_TRACE(std::string(name) + ", " + font.family().toStdString());
        TMathSG grid;
        grid.SetColCount(3);
        grid.SetRowCount(1);
        MathSGView view(grid);
        view.setFont(font);
        std::vector<std::string> texts;
        if (seed.empty()) {
            // Long enough to be looked through and foretold in parts.
            for (int r = 1; r <= 40000; ++r) texts.push_back(std::to_string(r));
        } else if (seed.size() == 2) {
            texts.assign(40000, seed[0]);
            texts.push_back(seed[1]);
        } else {
            // Many distinct texts of each shape, the seed's among them.
            for (const std::string& text : seed)
                for (int n = 0; n < (seed.size() > 1 ? 40 : 1); ++n) texts.push_back(n ? text + std::to_string(n % 10) : text);
        }
        grid.BeginUpdate();
        grid.SetRowCount(static_cast<int>(texts.size()) + 1);
        for (std::size_t r = 0; r < texts.size(); ++r) grid.SetCells(1, static_cast<int>(r) + 1, texts[r]);
        if (seed.empty()) grid.NumberLines(true);
        grid.EndUpdate();
        // Narrow columns: the figures make the width.
        const int col = seed.empty() ? 0 : 1;
        grid.SetColWidths(col, 2);
        int widest = 0;
        for (int r = 0; r < grid.RowCount(); ++r) {
            const std::string& text = grid.Cells(col, r);
            if (!text.empty() && IsFigureText(text))
                widest = std::max(widest, view.TextWidthOf(QString::fromStdString(text)));
        }
        EXPECT_GT(widest, 2);
        EXPECT_EQ(grid.ShownColWidth(col), widest);
    }
}

// A font change measures the figures again: the column follows the new font
// both ways.
TEST(MathSGViewLarge, AFontChangeFitsTheFiguresAgain) {
    TMathSG grid;
    grid.SetColCount(2);
    grid.SetRowCount(4);
    MathSGView view(grid);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    view.setFont(font);
    grid.BeginUpdate();
    for (const auto& [row, text] : {std::pair{1, "1 234 567,89"}, {2, "-98 765,4321"}, {3, "7"}}) grid.SetCells(1, row, text);
    grid.EndUpdate();
    grid.SetColWidths(1, 2);
    const auto widest = [&] {
        int w = 0;
        for (int r = 1; r < grid.RowCount(); ++r) w = std::max(w, view.TextWidthOf(QString::fromStdString(grid.Cells(1, r))));
        return w;
    };
    EXPECT_EQ(grid.ShownColWidth(1), widest());
    std::vector<int> shown;
    for (int pixels : {22, 9}) {
        SCOPED_TRACE(pixels);
        font.setPixelSize(pixels);
        view.setFont(font);
        EXPECT_EQ(grid.ShownColWidth(1), widest());
        shown.push_back(grid.ShownColWidth(1));
    }
    EXPECT_GT(shown[0], shown[1]);
}

// The number field's view: typing is the user's change, program writes are not.
TEST(MathEditViewTest, TypingRunsTheChecksAndProgramWritesRaiseOnlyOnChange) {
    SetDecimalSeparator(",");
    TMathEdit edit("ECena");
    int changes = 0, correct = 0;
    std::vector<std::string> errors;
    edit.OnChange = [&] { ++changes; };
    edit.OnCorrectChange = [&] { ++correct; };
    edit.OnErrorChange = [&](TMathEdit&, std::string& s) { errors.push_back(s); };
    MathEditView view(edit);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::keyClicks(&view, "12");
    EXPECT_EQ(edit.Text(), "12");
    EXPECT_EQ(correct, 2);
    edit.SetTextCurr(Currency::FromUnits(25000));
    EXPECT_EQ(view.text(), "2,5");
    EXPECT_EQ(correct, 2);
    EXPECT_EQ(changes, 3);

    // A whole-number field: what does not survive the kind is replaced in the view.
    edit.SetDigitTypeText(dtInt64);
    view.clear();
    QTest::keyClicks(&view, "7x");
    EXPECT_EQ(view.text(), "7");
    EXPECT_EQ(errors.back(), "7x");
    EXPECT_TRUE(view.hasSelectedText());

    edit.SetEnabled(false);
    EXPECT_FALSE(view.isEnabled());
    edit.ReadOnly = true;
    view.Refresh();
    EXPECT_TRUE(view.isReadOnly());
}

}  // namespace
}  // namespace kalmeto::gui
