// Every table of the windows at the main window's design size (724 x 560):
// each figure is shown whole (its column is at least as wide as the figure
// needs, and the table scrolls sideways where the window is too narrow);
// texts that do not fit are shortened and shown whole in the tool tip.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeDialogs.h"
#include "MainWindowView.h"
#include "MathSGView.h"
#include "ProductView.h"
#include "CostSummaryView.h"
#include "DiagramView.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "project/ProgramModels.h"

namespace kalmeto::gui {
namespace {

// The width a model column is drawn at: its header section, or the row
// header for the fixed column.
int DrawnWidth(const MathSGView& view, int col) {
    const TMathSG& grid = view.Model();
    const int headCols = grid.FixedCols() > 0 ? 1 : 0;
    if (col < headCols) return view.verticalHeader()->width();
    return view.horizontalHeader()->sectionSize(col - headCols);
}

// Cells whose figure would be drawn cut: "name col,row text".
std::vector<std::string> CutFigures(const MathSGView& view) {
    std::vector<std::string> cut;
    const TMathSG& grid = view.Model();
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c) {
            const std::string text = grid.ShownText(c, r);  // in digit groups where shown so
            if (text.empty() || !IsFigureText(text)) continue;
            if (DrawnWidth(view, c) < view.TextWidthOf(QString::fromStdString(text)))
                cut.push_back(grid.Name + " " + std::to_string(c) + "," + std::to_string(r) + " " + text);
        }
    return cut;
}

// Whether the columns are wider than the table, and if so, whether it scrolls.
bool ScrollsWhereNeeded(const MathSGView& view) {
    const int shown = view.horizontalHeader()->length() +
                      (view.verticalHeader()->isVisible() ? view.verticalHeader()->width() : 0);
    if (shown <= view.contentsRect().width()) return true;
    return view.horizontalScrollBar()->isVisible() && view.horizontalScrollBar()->maximum() > 0;
}

// A table that does not scroll up and down shows all its rows above the
// sideways scroll bar.
bool RowsClearOfTheScrollBar(const MathSGView& view) {
    if (view.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) return true;
    return view.verticalHeader()->length() <= view.viewport()->height();
}

class ReadableTables : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = std::make_unique<MainWindowView>(models_.form);
        main_->resize(724, 560);
        costs_ = std::make_unique<CostSummaryView>(models_.costs, main_.get());
        product_ = std::make_unique<ProductView>(models_.product, main_.get());
        diagram_ = std::make_unique<DiagramView>(models_.diagram, main_.get());
        main_->show();
        models_.form.FormActivate({});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    }
    void TearDown() override {
        diagram_.reset();
        product_.reset();
        costs_.reset();
        main_.reset();
    }

    void Open(const std::string& path) {
        models_.life.OpenProject(path);
        ASSERT_EQ(models_.form.FileName, path);
    }
    void Edit(TMathSG& grid, int col, int row, const std::string& text) {
        grid.UserSelectCell(col, row);
        grid.SetEditorMode(true);
        grid.EditorTextChanged(text);
        grid.SetEditorMode(false);
    }

    // Every table of the four windows, with the product and cost summary
    // windows shown and the diagram filled; the figures of all must be whole.
    void ExpectEveryFigureWhole(const char* what) {
        models_.product.SetVisible(true);
        models_.form.costsToggle.SetActive(true);
        diagram_->show();
        models_.diagram.FormActivate();
        const std::initializer_list<QWidget*> windows{main_.get(), costs_.get(), product_.get(), diagram_.get()};
        // Scroll bars follow the layout a few events later (slower builds need longer).
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* window : windows)
                    for (MathSGView* table : window->findChildren<MathSGView*>())
                        if (table->isVisible() && !ScrollsWhereNeeded(*table)) return false;
                return true;
            },
            3000);
        int tables = 0;
        for (QWidget* window : windows) {
            for (MathSGView* table : window->findChildren<MathSGView*>()) {
                if (!table->isVisible()) continue;
                ++tables;
                EXPECT_EQ(CutFigures(*table), std::vector<std::string>{}) << what;
                EXPECT_TRUE(RowsClearOfTheScrollBar(*table)) << what << ": " << table->Model().Name;
                EXPECT_TRUE(ScrollsWhereNeeded(*table))
                    << what << ": " << table->Model().Name << " columns " << table->horizontalHeader()->length()
                    << " + " << table->verticalHeader()->width() << " in " << table->contentsRect().width()
                    << ", scroll bar " << table->horizontalScrollBar()->isVisible() << " up to "
                    << table->horizontalScrollBar()->maximum();
            }
        }
        EXPECT_TRUE(product_->isVisible());
        EXPECT_GE(tables, 11) << what;
        diagram_->hide();
        models_.form.costsToggle.SetActive(false);
        models_.product.SetVisible(false);
    }

    test::FakeDialogs dialogs_;
    ProgramModels models_{dialogs_};
    std::unique_ptr<MainWindowView> main_;
    std::unique_ptr<CostSummaryView> costs_;
    std::unique_ptr<ProductView> product_;
    std::unique_ptr<DiagramView> diagram_;
};

TEST_F(ReadableTables, DemoFiguresAreWholeAtTheFirstSize) {
    SetDecimalSeparator(".");  // the figures below, whatever the locale gives by default
    for (const char* demo : {"data/Demos/Demo1.biz", "data/Demos/Demo2.biz"}) {
        Open(test::SourcePath(demo));
        ExpectEveryFigureWhole(demo);
    }
    // Demo1's yearly revenue and costs in the profit table, as the model has them.
    const TMathSG& profit = models_.form.profitTable;
    Open(test::SourcePath("data/Demos/Demo1.biz"));
    EXPECT_EQ(profit.Cells(2, 1), "18006300");
    EXPECT_EQ(profit.Cells(2, 2), "17220154.7661");
    MathSGView* view = main_->ProfitTable();
    EXPECT_GE(DrawnWidth(*view, 2), view->TextWidthOf("17220154.7661"));
    // They do not all fit beside the input column: the table scrolls sideways.
    EXPECT_TRUE(view->horizontalScrollBar()->isVisible());
}

TEST_F(ReadableTables, DemoFiguresInDigitGroupsAreWholeToo) {
    const bool before = ShowDigitGroups();
    SetShowDigitGroups(true);
    for (const char* demo : {"data/Demos/Demo1.biz", "data/Demos/Demo2.biz"}) {
        Open(test::SourcePath(demo));
        ExpectEveryFigureWhole(demo);
    }
    Open(test::SourcePath("data/Demos/Demo1.biz"));
    const TMathSG& profit = models_.form.profitTable;
    EXPECT_EQ(profit.ShownText(2, 2), "17 220 154" + DecimalSeparator() + "7661");
    MathSGView* view = main_->ProfitTable();
    EXPECT_GE(DrawnWidth(*view, 2), view->TextWidthOf(QString::fromStdString(profit.ShownText(2, 2))));
    SetShowDigitGroups(before);
}

TEST_F(ReadableTables, WorkedExampleFiguresAreWholeAtTheFirstSize) {
    TMainWindow& form = models_.form;
    Edit(form.calendarTable, 1, 1, "250");
    Edit(form.calendarTable, 1, 2, "1");
    Edit(form.calendarTable, 1, 3, "8");
    form.CB.UserSelect(1);
    form.batchField.SetText("1000");
    form.priceField.SetText("10");
    form.pageTabs.UserSelect(1);
    Edit(form.SG, 3, 1, "2");
    form.pageTabs.UserSelect(3);
    Edit(form.SG, 3, 1, "3000");
    // A cost of many digits widens its column rather than being cut.
    Edit(form.SG, 1, 1, "123456789012,3456");
    ExpectEveryFigureWhole("worked example");
    MathSGView* costs = main_->CostTable();
    EXPECT_GE(DrawnWidth(*costs, 1), costs->TextWidthOf("123456789012.3456"));
}

TEST_F(ReadableTables, ShortenedTextsAreWholeInTheToolTipEvenWithoutHints) {
    TMainWindow& form = models_.form;
    const std::string longName = "Очень длинное название субкатегории, которое не помещается";
    Edit(form.SG, 3, 1, "5");
    Edit(form.SG, 5, 1, longName);
    form.SG.ShowHint = false;
    QApplication::processEvents();
    MathSGView* table = main_->CostTable();
    const QRect cell = table->CellWidgetRect(5, 1);
    ASSERT_FALSE(cell.isEmpty());
    // The text is longer than its column: it is shortened, the column is not widened.
    EXPECT_LT(DrawnWidth(*table, 5), table->TextWidthOf(QString::fromStdString(longName)));
    EXPECT_EQ(table->TipAt(cell.center()), QString::fromStdString(longName));
    // A figure that fits gets no tool tip of its own.
    EXPECT_EQ(table->TipAt(table->CellWidgetRect(3, 1).center()), QString());
}

}  // namespace
}  // namespace kalmeto::gui
