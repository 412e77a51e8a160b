// The analysis window on the offscreen platform, with the main window and a
// project: F9 shows and hides it, a recalculation redraws its chart, its own
// close button releases the toggle, and taking over a target profit's batch
// asks first and then sets the project's batch.
#include <QAbstractSeries>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QApplication>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QCategoryAxis>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "AnalysisView.h"
#include "ErrorGuard.h"
#include "FakeDialogs.h"
#include "HandProjects.h"
#include "MainWindowView.h"
#include "MathSGView.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "project/ProgramModels.h"

namespace kalmeto::gui {
namespace {

class AnalysisViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(",");
        SetGeneralErrorSinkForTests([this](const std::string& text) { errors_.push_back(text); });
        main_ = std::make_unique<MainWindowView>(program_.form);
        view_ = std::make_unique<AnalysisView>(program_.analysis, main_.get());
        main_->show();
        program_.form.FormActivate({test::SourcePath("data/Demos/Demo1.biz")});
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        QApplication::processEvents();
    }
    void TearDown() override {
        view_.reset();
        main_.reset();
        SetGeneralErrorSinkForTests(nullptr);
        EXPECT_TRUE(errors_.empty()) << errors_.front();
    }

    void F9() {
        // Into the main window, as the user presses it there.
        main_->activateWindow();
        // After an earlier F9 the analysis window may hold the focus. Without this wait,
        // focusWidget() below could still name a widget of that window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        // The key goes to whatever has the focus, as a real key press would, and to the window
        // itself when nothing has it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : main_.get();
        QTest::keyClick(target, Qt::Key_F9);
        QApplication::processEvents();
    }

    // The last point of the revenue line.
    double RevenueAtTheEnd() const {
        // The line is found by its displayed name. A missing line and an empty one both give -1,
        // so a check for a value above 0 fails in either case.
        for (QAbstractSeries* s : view_->BreakEvenChart()->series())
            if (s->name() == QStringLiteral("Выручка")) {
                // The cast is unchecked and relies on the series of this name being a QLineSeries.
                auto* line = static_cast<QLineSeries*>(s);
                return line->count() ? line->at(line->count() - 1).y() : -1;
            }
        return -1;
    }

    test::FakeDialogs dialogs_;
    ProgramModels program_{dialogs_};
    std::unique_ptr<MainWindowView> main_;
    std::unique_ptr<AnalysisView> view_;
    std::vector<std::string> errors_;
};

TEST_F(AnalysisViewTest, F9TogglesTheWindowAndARecalculationRedrawsIt) {
    EXPECT_FALSE(view_->isVisible());
    F9();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    EXPECT_TRUE(program_.form.analysisToggle.Active());
    EXPECT_EQ(view_->windowTitle(), QStringLiteral("Анализ"));
    EXPECT_TRUE(view_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(view_->Tabs()->isVisible());
    EXPECT_FALSE(view_->Reason()->isVisible());
    EXPECT_EQ(view_->Tabs()->count(), 3);
    EXPECT_EQ(view_->Tabs()->tabText(2), QStringLiteral("Чувствительность"));
    // Four lines and the two marks.
    EXPECT_EQ(view_->BreakEvenChart()->series().size(), 6);
    // The bars, and the legend's entry of the red bars (Demo1 loses at a price -10 %).
    EXPECT_EQ(view_->TornadoChart()->series().size(), 2);
    const double before = RevenueAtTheEnd();
    EXPECT_GT(before, 0);

    // A higher price: the same batches bring more revenue.
    program_.form.priceField.SetText("60");
    QApplication::processEvents();
    EXPECT_GT(RevenueAtTheEnd(), before);

    F9();
    EXPECT_FALSE(view_->isVisible());
    EXPECT_FALSE(program_.form.analysisToggle.Active());
    EXPECT_FALSE(program_.form.MAnalysisShow.Checked);
}

TEST_F(AnalysisViewTest, ItsCloseButtonReleasesTheToggle) {
    F9();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    view_->close();
    EXPECT_FALSE(view_->isVisible());
    EXPECT_FALSE(program_.analysis.Visible());
    EXPECT_FALSE(program_.form.analysisToggle.Active());
    F9();
    EXPECT_TRUE(view_->isVisible());
}

TEST_F(AnalysisViewTest, OnlyTheReasonWhileTheCalculationFails) {
    F9();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    program_.form.CB.UserSelect(4);
    program_.form.calendarTable.CommitEditText(1, 1, "0");
    QApplication::processEvents();
    EXPECT_TRUE(view_->Reason()->isVisible());
    EXPECT_FALSE(view_->Tabs()->isVisible());
    EXPECT_EQ(view_->Reason()->text(), QStringLiteral("Анализ недоступен: ошибка при вводе данных."));
    EXPECT_TRUE(view_->BreakEvenChart()->series().isEmpty());
}

// The value axes of a chart: each tick's label as drawn, and its range.
struct AxisLabels {
    QStringList labels;
    double min = 0, max = 0;
};
std::vector<AxisLabels> ValueAxes(QChart* chart) {
    std::vector<AxisLabels> axes;
    for (QAbstractAxis* a : chart->axes()) {
        auto* axis = qobject_cast<QValueAxis*>(a);
        if (!axis) continue;
        AxisLabels r{{}, axis->min(), axis->max()};
        if (auto* labelled = qobject_cast<QCategoryAxis*>(axis)) {
            // The program's own labels, drawn at their values.
            r.labels = labelled->categoriesLabels();
            axes.push_back(r);
            continue;
        }
        const int ticks = axis->tickCount();
        for (int i = 0; i < ticks; ++i) {
            const double tick = axis->min() + (axis->max() - axis->min()) * i / (ticks - 1);
            r.labels << QString::asprintf(axis->labelFormat().toLatin1().constData(), tick);
        }
        axes.push_back(r);
    }
    return axes;
}

TEST_F(AnalysisViewTest, SmallFiguresGetAxesThatReadRight) {
    F9();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    // No fixed costs (no break-even point) and a batch of 1: the chart runs
    // to a batch of 2, the ticks come every half unit.
    TMainWindow& form = program_.form;
    for (int page = 2; page <= 8; ++page) form.Calc.PageTotal[static_cast<std::size_t>(page)] = 0;
    form.batchField.SetText("1");
    QApplication::processEvents();
    // And with nothing at all to sell or pay, every line lies at 0.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a batch of 1", [] {}},
        {"the smallest batch", [&form] { form.batchField.SetText("0,0001"); }},
        {"all lines at 0",
         [&form] {
             for (auto& total : form.Calc.PageTotal) total = 0;
             form.productWindow->AuxSum = 0;
             form.priceField.SetText("0");
         }},
    };
    for (const Case& c : cases) {
        c.change();
        QApplication::processEvents();
        for (QChart* chart : {view_->BreakEvenChart(), view_->TornadoChart()}) {
            const std::vector<AxisLabels> axes = ValueAxes(chart);
            EXPECT_EQ(axes.size(), chart == view_->BreakEvenChart() ? 2u : 1u) << c.what;
            for (const AxisLabels& axis : axes) {
                EXPECT_LT(axis.min, axis.max) << c.what;
                const std::set<QString> distinct(axis.labels.begin(), axis.labels.end());
                EXPECT_EQ(distinct.size(), static_cast<std::size_t>(axis.labels.size()))
                    << c.what << ": " << axis.labels.join(QStringLiteral(" ")).toStdString();
            }
        }
    }
}

// Every text the chart shows (axis labels among them).
QStringList DrawnTexts(QChart* chart) {
    QStringList texts;
    // A chart not yet placed in a scene has nothing drawn, and the list stays empty.
    if (!chart->scene()) return texts;
    // Axes taken off the chart leave their drawing to a later deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QGraphicsItem* item : chart->scene()->items()) {
        if (!item->isVisible()) continue;
        // Text may be drawn by either of two item classes, neither derived from the other, so both
        // are tried.
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item)) texts << t->toPlainText();
        else if (auto* st = dynamic_cast<QGraphicsSimpleTextItem*>(item)) texts << st->text();
    }
    return texts;
}

// The axes write their numbers with the separator the figures use, without
// grouping: a batch of 1 puts ticks every half unit.
TEST_F(AnalysisViewTest, ChartNumbersUseTheProgramsSeparator) {
    F9();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    TMainWindow& form = program_.form;
    for (int page = 2; page <= 8; ++page) form.Calc.PageTotal[static_cast<std::size_t>(page)] = 0;
    for (const char* separator : {",", "."}) {
        SetDecimalSeparator(separator);
        form.batchField.SetText(std::string("1") + separator + "0");
        QApplication::processEvents();
        const QStringList texts = DrawnTexts(view_->BreakEvenChart());
        const QString other = QLatin1String(std::string(separator) == "," ? "0.5" : "0,5");
        EXPECT_TRUE(texts.contains(QStringLiteral("0") + QLatin1String(separator) + QStringLiteral("5")))
            << separator << ": " << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(texts.contains(other)) << separator << ": " << texts.join(QLatin1Char('|')).toStdString();
        for (const QString& t : texts) EXPECT_FALSE(t.contains(QChar(0xa0))) << t.toStdString();
    }
    SetDecimalSeparator(",");
}

// The axes and the figures are written as the tables show them: the
// program's decimal separator, digit groups while the windows show them.
TEST_F(AnalysisViewTest, AxesAndFiguresAreWrittenAsTheTablesShowThem) {
    const bool before = ShowDigitGroups();
    for (const bool groups : {true, false}) {
        SCOPED_TRACE(groups ? "digit groups" : "plain");
        SetShowDigitGroups(groups);
        F9();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        // Demo1: the money axis runs from -20 million to 40 million, as drawn.
        const QStringList money = DrawnTexts(view_->BreakEvenChart());
        EXPECT_TRUE(money.contains(groups ? QStringLiteral("-20 000 000") : QStringLiteral("-20000000")))
            << money.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(money.contains(groups ? QStringLiteral("40 000 000") : QStringLiteral("40000000")));
        EXPECT_TRUE(money.contains(QStringLiteral("0")));
        F9();
    }
    SetShowDigitGroups(true);
    // The window's figures too, while the model keeps its text.
    F9();
    view_->Tabs()->setCurrentIndex(1);
    auto* target = view_->findChild<QLineEdit*>(QStringLiteral("ETarget"));
    auto* targetBatch = view_->findChild<QLineEdit*>(QStringLiteral("ETargetBatch"));
    ASSERT_TRUE(target && targetBatch);
    QTest::keyClicks(target, "1000000");
    QApplication::processEvents();
    EXPECT_EQ(targetBatch->text(), QStringLiteral("1 530,9559"));
    EXPECT_EQ(program_.analysis.TargetBatch.Value.Text(), "1530,9559");
    view_->Tabs()->setCurrentIndex(0);
    // A batch of 1 on the batch axis: ticks every half unit, with the comma.
    for (int page = 2; page <= 8; ++page) program_.form.Calc.PageTotal[static_cast<std::size_t>(page)] = 0;
    program_.form.batchField.SetText("1");
    QApplication::processEvents();
    const QStringList batch = DrawnTexts(view_->BreakEvenChart());
    EXPECT_TRUE(batch.contains(QStringLiteral("0,5"))) << batch.join(QStringLiteral(" | ")).toStdString();
    SetShowDigitGroups(before);
}

TEST_F(AnalysisViewTest, TakingOverTheTargetBatchAsksThenSetsIt) {
    F9();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    view_->Tabs()->setCurrentIndex(1);
    auto* target = view_->findChild<QLineEdit*>(QStringLiteral("ETarget"));
    auto* take = view_->findChild<QPushButton*>(QStringLiteral("BTakeBatch"));
    auto* batch = view_->findChild<QLineEdit*>(QStringLiteral("ETargetBatch"));
    ASSERT_TRUE(target && take && batch);
    EXPECT_FALSE(take->isEnabled());
    QTest::keyClicks(target, "1000000");
    QApplication::processEvents();
    EXPECT_EQ(batch->text(), QStringLiteral("1530,9559"));
    ASSERT_TRUE(take->isEnabled());

    dialogs_.AnswerOkCancel(false);
    QTest::mouseClick(take, Qt::LeftButton);
    EXPECT_EQ(program_.form.batchField.Text(), "1500");
    dialogs_.AnswerOkCancel(true);
    QTest::mouseClick(take, Qt::LeftButton);
    EXPECT_EQ(program_.form.batchField.Text(), "1530,9559");
    EXPECT_EQ(dialogs_.Count(test::BoxKind::OkCancel), 2u);
}

// The tornado draws the model's bars, from the bottom up, and a bar that
// ends in a loss in red, which the legend names. The project near its
// break-even point makes 5400 a year; the price -10 % leaves a loss of 600
// (a change of -6000), the other bars stay in profit.
TEST(AnalysisViewTornado, BarsAsTheModelsAndALossInRed) {
    SetDecimalSeparator(".");
    TAnalysisWindow model;
    model.Project.Inputs = [] { return test::NearBreakEven(); };
    AnalysisView view(model);
    model.SetVisible(true);
    QApplication::processEvents();
    QHorizontalBarSeries* bars = nullptr;
    QStringList legend;
    for (QAbstractSeries* s : view.TornadoChart()->series()) {
        if (auto* b = qobject_cast<QHorizontalBarSeries*>(s)) bars = b;
        for (QLegendMarker* m : view.TornadoChart()->legend()->markers(s)) legend << m->label();
    }
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 2);
    QBarSet* minus = bars->barSets()[0];
    QBarSet* plus = bars->barSets()[1];
    // Investments, per-unit costs, fixed costs, batch, price.
    const QList<qreal> minusValues{0, 2160, 3240, -3780, -6000}, plusValues{0, -2160, -3240, 3780, 5940};
    ASSERT_EQ(minus->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(minus->at(i), minusValues[i], 1e-6) << i;
        EXPECT_NEAR(plus->at(i), plusValues[i], 1e-6) << i;
    }
    EXPECT_EQ(minus->selectedBars(), QList<int>{4});
    EXPECT_TRUE(plus->selectedBars().isEmpty());
    EXPECT_EQ(minus->selectedColor(), plus->selectedColor());
    EXPECT_NE(minus->selectedColor(), minus->color());
    EXPECT_EQ(legend, (QStringList{QString::fromUtf8("\u2212" "10 %"), QStringLiteral("+10 %"), QStringLiteral("убыток")}));
    // The table's cell of the loss in red: price -10 %, the second row.
    QAbstractItemModel* table = view.SensitivityTable()->model();
    EXPECT_EQ(table->data(table->index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("-600"));
    EXPECT_EQ(table->data(table->index(1, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(table->data(table->index(2, 2), Qt::ForegroundRole).isValid());
    model.SetVisible(false);
    SetDecimalSeparator(",");
}

// Digit groups typed key by key, with each of the three spaces: the field
// keeps them and the target is the whole number.
TEST_F(AnalysisViewTest, TheTargetTakesDigitGroupsAsTyped) {
    F9();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    view_->Tabs()->setCurrentIndex(1);
    auto* target = view_->findChild<QLineEdit*>(QStringLiteral("ETarget"));
    auto* batch = view_->findChild<QLineEdit*>(QStringLiteral("ETargetBatch"));
    ASSERT_TRUE(target && batch);
    const QChar space(' '), noBreak(0x00A0), narrow(0x202F);
    for (QChar group : {space, noBreak, narrow}) {
        SCOPED_TRACE(group.unicode());
        target->clear();
        target->setFocus();
        const QString typed = QStringLiteral("1") + group + QStringLiteral("000") + group + QStringLiteral("000");
        for (QChar c : typed) {
            // keyClicks goes through Latin-1; the narrow space is sent as the text of a key.
            if (c.unicode() < 0x100)
                QTest::keyClick(target, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QApplication::processEvents();
        EXPECT_EQ(target->text().toStdString(), typed.toStdString());
        EXPECT_EQ(program_.analysis.TargetProfit(), std::optional<Extended>(1000000));
        // As for the target typed without groups.
        EXPECT_EQ(batch->text(), QStringLiteral("1530,9559"));
    }
    // Typed as keyClicks does it: "12 500" stays 12500, not 500.
    target->clear();
    QTest::keyClicks(target, QStringLiteral("12 500"));
    EXPECT_EQ(target->text().toStdString(), "12 500");
    EXPECT_EQ(program_.analysis.TargetProfit(), std::optional<Extended>(12500));
}

}  // namespace
}  // namespace kalmeto::gui
