// The analysis window's model in the whole program: its toggle, following the
// recalculations, the one-line reason, the target profit taken over into the
// project after the question, and its placement in the settings file.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

#include "FakeDialogs.h"
#include "HandProjects.h"
#include "TempFolder.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "base/IniFile.h"
#include "project/ProgramModels.h"

namespace kalmeto {
namespace {

using test::BoxKind;
using test::FakeDialogs;

class AnalysisWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(",");
        program.form.FormActivate({test::SourcePath("data/Demos/Demo1.biz")});
        ASSERT_EQ(program.form.batchField.Text(), "1500");
    }

    FakeDialogs dialogs;
    ProgramModels program{dialogs};
    TAnalysisWindow& analysis = program.analysis;
    TMainWindow& form = program.form;
};

TEST_F(AnalysisWindowTest, TheToggleShowsItAndItFollowsEveryRecalculation) {
    EXPECT_FALSE(analysis.Visible());
    EXPECT_EQ(analysis.Caption(), "Анализ");
    // Hidden, it computes nothing.
    EXPECT_EQ(analysis.Margin.Value.Text(), "");
    form.MAnalysisShow.Click();  // "Виды" ▸ "Ана&лиз" (F9)
    EXPECT_TRUE(analysis.Visible());
    EXPECT_TRUE(form.analysisToggle.Active());
    EXPECT_TRUE(form.MAnalysisShow.Checked);
    EXPECT_EQ(analysis.Margin.Value.Text(), "31,0768");
    EXPECT_EQ(analysis.SafetyPercent.Value.Text(), "7,5864 %");
    EXPECT_EQ(analysis.Leverage.Value.Text(), "13,1815");
    EXPECT_FALSE(analysis.LReason.Visible());
    EXPECT_EQ(analysis.sensitivityTable.Cells(2, 17), "786145,2339");  // investments -20 %: same profit
    EXPECT_EQ(analysis.ChartMarks.size(), 2u);
    EXPECT_EQ(analysis.ChartMarks[0].Label, "Точка безубыточности: 1386,2039 ед.");
    EXPECT_EQ(analysis.AxisBatch, "Партия, ед. " + form.CB.ItemText());

    // A new price: the window follows without being asked.
    form.priceField.SetText("60");
    EXPECT_EQ(analysis.Margin.Value.Text(), FigureText(Analyze(ProjectInputs(form)).Margin));
    EXPECT_NE(analysis.Margin.Value.Text(), "31,0768");
    EXPECT_EQ(analysis.Analysis().Batch, 1500);

    // Closing it releases the toggle; hidden, it no longer follows.
    analysis.SetVisible(false);
    analysis.FormHide();
    EXPECT_FALSE(form.analysisToggle.Active());
    EXPECT_FALSE(form.MAnalysisShow.Checked);
    const std::string shown = analysis.Margin.Value.Text();
    form.priceField.SetText("70");
    EXPECT_EQ(analysis.Margin.Value.Text(), shown);
    // Shown again, it is up to date at once.
    form.analysisToggle.Click();
    EXPECT_EQ(analysis.Margin.Value.Text(), FigureText(Analyze(ProjectInputs(form)).Margin));
}

TEST_F(AnalysisWindowTest, OnlyAReasonWhileTheCalculationFailsOrWithoutABatch) {
    form.analysisToggle.Click();
    // A batch per working day with no working days: the error indicator.
    form.CB.UserSelect(4);
    form.calendarTable.CommitEditText(1, 1, "0");
    ASSERT_TRUE(form.ErrorIndicatorOn());
    EXPECT_TRUE(analysis.LReason.Visible());
    EXPECT_EQ(analysis.LReason.Caption(), "Анализ недоступен: ошибка при вводе данных.");
    EXPECT_FALSE(analysis.PAnalysis.Visible());
    EXPECT_EQ(analysis.Margin.Value.Text(), "");
    EXPECT_TRUE(analysis.ChartLine.empty());
    EXPECT_EQ(analysis.sensitivityTable.Cells(2, 1), "");

    form.calendarTable.CommitEditText(1, 1, "250");
    ASSERT_FALSE(form.ErrorIndicatorOn());
    EXPECT_FALSE(analysis.LReason.Visible());
    EXPECT_TRUE(analysis.PAnalysis.Visible());
    EXPECT_NE(analysis.Margin.Value.Text(), "");

    // (A batch of 0 with a profit would be a calculation error.)
    form.batchField.SetText("-5");
    ASSERT_FALSE(form.ErrorIndicatorOn());
    EXPECT_EQ(analysis.LReason.Caption(), "Анализ недоступен: расчетная партия должна быть больше нуля.");
    EXPECT_FALSE(analysis.PAnalysis.Visible());
}

TEST_F(AnalysisWindowTest, TakingOverATargetAsksAndSetsTheBatchOrThePrice) {
    form.analysisToggle.Click();
    EXPECT_FALSE(analysis.BTakeBatch.Enabled());
    EXPECT_EQ(analysis.TargetBatch.Value.Hint(), "Введите желаемую чистую прибыль за год больше нуля.");
    analysis.ETarget.SetText("1000000");
    const std::string batch = analysis.TargetBatch.Value.Text();
    const std::string price = analysis.TargetPrice.Value.Text();
    ASSERT_EQ(batch, "1530,9559");
    ASSERT_EQ(price, "48,6933");
    ASSERT_TRUE(analysis.BTakeBatch.Enabled());

    // Cancel changes nothing.
    dialogs.AnswerOkCancel(false);
    analysis.BTakeBatch.Click();
    EXPECT_EQ(form.batchField.Text(), "1500");
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].kind, BoxKind::OkCancel);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Установить партию продукции равной\r\nпартии для целевой прибыли (1530,9559 ед. " +
                                           form.CB.ItemText() + ")?");

    // OK sets the batch as if typed: the project recalculates, and at the
    // new batch the annual profit is the target, within what the batch's
    // rounding to 1/10000 brings: 247 batches a year at a margin of 31.
    dialogs.AnswerOkCancel(true);
    analysis.BTakeBatch.Click();
    EXPECT_EQ(form.batchField.Text(), batch);
    EXPECT_TRUE(form.Modified);
    const Extended profit = ReadMoney(form.annualProfitField.Text()).ToExtended();
    EXPECT_NEAR(static_cast<double>(profit), 1000000.0, 0.4);
    // The target batch is now the batch itself, and the price the project's.
    EXPECT_EQ(analysis.TargetBatch.Value.Text(), batch);
    EXPECT_EQ(analysis.TargetPrice.Value.Text(), "48");

    // The price the same way, for another target.
    analysis.ETarget.SetText("1200000");
    const std::string newPrice = analysis.TargetPrice.Value.Text();
    ASSERT_NE(newPrice, "48");
    dialogs.AnswerOkCancel(true);
    analysis.BTakePrice.Click();
    EXPECT_EQ(dialogs.Boxes().back().text, "Установить цену за единицу равной\r\nцене для целевой прибыли (" + newPrice + ")?");
    EXPECT_EQ(form.priceField.Text(), newPrice);
    // Both figures are the project's own again, not what would make up for
    // the price's rounding.
    EXPECT_EQ(analysis.TargetBatch.Value.Text(), batch);
    EXPECT_EQ(analysis.TargetPrice.Value.Text(), newPrice);

    // A target that is no amount above 0 leaves the fields empty, and says why.
    analysis.ETarget.SetText("0");
    EXPECT_EQ(analysis.TargetBatch.Value.Text(), "");
    EXPECT_FALSE(analysis.BTakeBatch.Enabled());
    EXPECT_FALSE(analysis.BTakePrice.Enabled());
}

TEST_F(AnalysisWindowTest, TheTargetFiguresFollowEveryTypedTarget) {
    form.analysisToggle.Click();
    // Typed text the field refuses is taken out of it; the figures must then
    // be those of what the field shows, not of the target typed before.
    struct Case {
        std::string typed, shown, batch;
    };
    const Case cases[] = {
        {"b", "", ""},                         // a letter over the selected target: empty
        {"-1000000", "1000000", "1530,9559"},  // the minus is taken away
    };
    for (const Case& c : cases) {
        analysis.ETarget.SetText("5");
        ASSERT_EQ(analysis.TargetBatch.Value.Text(), "1386,2046");
        analysis.ETarget.SetText(c.typed);
        EXPECT_EQ(analysis.ETarget.Text(), c.shown) << c.typed;
        EXPECT_EQ(analysis.TargetBatch.Value.Text(), c.batch) << c.typed;
        EXPECT_EQ(analysis.BTakeBatch.Enabled(), !c.batch.empty()) << c.typed;
    }
}

TEST_F(AnalysisWindowTest, EveryFigureExplainsItselfOrWhyItIsMissing) {
    form.analysisToggle.Click();
    for (TAnalysisField* f : {&analysis.Margin, &analysis.FixedCosts, &analysis.Units, &analysis.SafetyPercent,
                              &analysis.SafetyUnits, &analysis.SafetyRevenue, &analysis.Leverage,
                              &analysis.MinimumPrice, &analysis.TargetBatch, &analysis.TargetPrice}) {
        EXPECT_FALSE(f->Caption.Caption().empty()) << f->Value.Name;
        EXPECT_FALSE(f->Value.Hint().empty()) << f->Value.Name;
        EXPECT_EQ(f->Value.Hint().back(), '.') << f->Value.Name;
    }
    // No fixed costs: no break-even point, no margin of safety, and the
    // tool tip says so.
    for (int page = 2; page <= 8; ++page) form.Calc.PageTotal[static_cast<std::size_t>(page)] = 0;
    form.Recalculate(TReread::Product);
    EXPECT_EQ(analysis.SafetyPercent.Value.Text(), "");
    EXPECT_EQ(analysis.SafetyPercent.Value.Hint(), AnalysisGapText(AnalysisGap::NoBreakEven));
    EXPECT_EQ(analysis.ChartMarks.size(), 1u);  // only the batch
}

TEST_F(AnalysisWindowTest, TheSensitivityTableSaysWhatEachCellIs) {
    form.analysisToggle.Click();
    struct Case {
        int col, row;
        std::string hint;
    };
    const Case cases[] = {
        {2, 0, "Чистая прибыль за год при таком изменении; убыток — со знаком минус."},
        {2, 3, "Цена +10 %: годовая прибыль = 2266663,2339"},
        {6, 3, "Цена +10 %: окупаемость, дней = 6,8034"},
        {2, 1, "Цена \u2212" "20 %: годовая прибыль = -2416545,2957"},
        {0, 20, "Разовые вложения +20 %: Фактор, который меняется; все остальное остается как в проекте."},
        {9, 3, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(analysis.SensitivityHintAt(c.col, c.row), c.hint) << c.col << "," << c.row;
}

TEST_F(AnalysisWindowTest, TheTornadoPutsTheLargestSwingFirst) {
    form.analysisToggle.Click();
    ASSERT_EQ(analysis.Tornado.size(), 5u);
    // In Demo1 the price moves the profit most; investments not at all.
    EXPECT_EQ(analysis.Tornado.front().Factor, "Цена");
    EXPECT_EQ(analysis.Tornado.back().Factor, "Разовые вложения");
    ASSERT_TRUE(analysis.Tornado.back().Plus);
    EXPECT_EQ(*analysis.Tornado.back().Plus, 0);
    ASSERT_TRUE(analysis.Tornado.front().Minus && analysis.Tornado.front().Plus);
    EXPECT_LT(*analysis.Tornado.front().Minus, 0);
    EXPECT_GT(*analysis.Tornado.front().Plus, 0);
}

std::string Money(const std::optional<Extended>& x) { return x ? FormatMoney(RoundMoney(*x)) : "none"; }

// The bars at -10 % and +10 % of each factor of a project near its
// break-even point, worked out by hand, the loss of the price -10 % among
// them; the -20 % and +20 % rows differ from them.
TEST(AnalysisWindowSensitivity, TheTableAndTheTornadoShowTheSignedNetProfit) {
    SetDecimalSeparator(".");
    TAnalysisWindow analysis;
    analysis.Project.Inputs = [] { return test::NearBreakEven(); };
    analysis.SetVisible(true);
    ASSERT_TRUE(analysis.Analysis().Available);
    struct Bar {
        const char* factor;
        const char* minus;  // the change at -10 %
        const char* plus;
        const char* minusProfit;  // the net profit a year it leads to
        const char* plusProfit;
    };
    const Bar bars[] = {
        // 4.95 - 2 - 3 = -0.05 a unit: a loss of 600 bears no profit page;
        // 6.05: 1.05 * 0.9 * 12000 = 11340.
        {"Цена", "-6000", "5940", "-600", "11340"},
        // 10800 units: 3.5 - 36000 / 10800 = 1/6 a unit, * 0.9 * 10800 = 1620;
        // 13200 units: (46200 - 36000) * 0.9 = 9180.
        {"Партия", "-3780", "3780", "1620", "9180"},
        // 32400 a year: (42000 - 32400) * 0.9 = 8640; 39600: 2400 * 0.9 = 2160.
        {"Постоянные затраты", "3240", "-3240", "8640", "2160"},
        // 1.8 a unit: 8400 * 0.9 = 7560; 2.2: 3600 * 0.9 = 3240.
        {"Затраты на единицу", "2160", "-2160", "7560", "3240"},
        {"Разовые вложения", "0", "0", "5400", "5400"},
    };
    ASSERT_EQ(analysis.Tornado.size(), std::size(bars));
    for (std::size_t i = 0; i < std::size(bars); ++i) {
        const TTornadoBar& bar = analysis.Tornado[i];
        SCOPED_TRACE(bars[i].factor);
        EXPECT_EQ(bar.Factor, bars[i].factor);
        EXPECT_EQ(Money(bar.Minus), bars[i].minus);
        EXPECT_EQ(Money(bar.Plus), bars[i].plus);
        EXPECT_EQ(Money(bar.MinusProfit), bars[i].minusProfit);
        EXPECT_EQ(Money(bar.PlusProfit), bars[i].plusProfit);
    }
    // The table: the net profit with its sign, a loss in red. Price -20 %:
    // 4.4 - 5 = -0.6 a unit, -7200 a year.
    struct Cell {
        int row;
        const char* text;
        bool red;
    };
    const Cell cells[] = {{1, "-7200", true}, {2, "-600", true}, {3, "11340", false}, {6, "1620", false}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(analysis.sensitivityTable.Cells(2, c.row), c.text);
        EXPECT_EQ(analysis.sensitivityTable.CellTextColor(2, c.row), c.red ? std::optional<Color>(colors::Red) : std::nullopt);
        EXPECT_EQ(analysis.sensitivityTable.CellTextColor(3, c.row), std::nullopt);
    }
}

TEST(AnalysisWindowPlacement, PositionAndSizeAreKept) {
    const test::TempFolder dir("analysis");
    TIniFile ini(dir / "Kalmeto.ini");
    {
        TAnalysisWindow window;
        window.FormCreate(&ini);
        window.Left = 40;
        window.Top = 60;
        window.Width = 700;
        window.Height = 500;
        window.FormDestroy(&ini);
    }
    TAnalysisWindow again;
    again.FormCreate(&ini);
    EXPECT_EQ(again.Left, 40);
    EXPECT_EQ(again.Top, 60);
    EXPECT_EQ(again.Width, 700);
    EXPECT_EQ(again.Height, 500);
    EXPECT_EQ(ini.ReadInteger("FormAnalysis", "Width", 0), 700);
}

}  // namespace
}  // namespace kalmeto
