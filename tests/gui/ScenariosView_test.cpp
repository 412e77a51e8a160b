// The scenarios window on the offscreen platform, with the main window and
// Demo1 with a plan, two scenarios and ranges: F11 shows it, its three tabs, the scenarios
// as columns with the best figures green, a change typed into the table
// stored in the project, and the histogram drawn with its three quantiles
// once the simulation the window's timer polls has come in.
#include <QAbstractSeries>
#include <QCategoryAxis>
#include <QApplication>
#include <QChart>
#include <QLineSeries>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ControlViews.h"
#include "ErrorGuard.h"
#include "FakeDialogs.h"
#include "MainWindowView.h"
#include "MathSGView.h"
#include "ScenariosView.h"
#include "TestSupport.h"
#include "base/Numbers.h"
#include "project/ProgramModels.h"
#include "windows/ScenariosWindow.h"

namespace kalmeto::gui {
namespace {

class ScenariosViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(",");
        SetShowDigitGroups(true);
        SetGeneralErrorSinkForTests([this](const std::string& text) { errors_.push_back(text); });
        main_ = std::make_unique<MainWindowView>(program_.form);
        view_ = std::make_unique<ScenariosView>(model_, main_.get());
        main_->show();
        program_.form.FormActivate({test::SourcePath("data/Demos/Demo1.biz")});
        TMainWindow& form = program_.form;
        PlanSettings plan = WithHorizon(PlanSettings(), 5);
        plan.DiscountRate = ReadMoney("15");
        form.ProjectPlan = plan;
        Scenario worse;
        worse.Name = "Пессимистичный";
        worse.Changes = {ReadMoney("-5"), ReadMoney("-10"), ReadMoney("8"), ReadMoney("5"), ReadMoney("10")};
        Scenario better;
        better.Name = "Оптимистичный";
        better.Changes = {ReadMoney("3"), ReadMoney("10"), ReadMoney("-2"), Currency(), Currency()};
        form.ProjectScenarios = {worse, better};
        RiskSettings risk;
        risk.Runs = 2000;
        risk.Ranges[0] = {ReadMoney("-8"), Currency(), ReadMoney("4")};
        risk.Ranges[1] = {ReadMoney("-15"), Currency(), ReadMoney("5")};
        form.ProjectRisk = risk;
        form.ScenariosChanged.Notify();
        QApplication::processEvents();
    }
    void TearDown() override {
        view_.reset();
        main_.reset();
        SetGeneralErrorSinkForTests(nullptr);
        SetShowDigitGroups(groupsBefore_);
        EXPECT_TRUE(errors_.empty()) << errors_.front();
    }
    QStringList SeriesNames() const {
        QStringList names;
        for (QAbstractSeries* s : view_->HistogramChart()->series()) names << s->name();
        return names;
    }

    const bool groupsBefore_ = ShowDigitGroups();
    test::FakeDialogs dialogs_;
    ProgramModels program_{dialogs_};
    TScenariosWindow& model_ = program_.scenarios;
    std::unique_ptr<MainWindowView> main_;
    std::unique_ptr<ScenariosView> view_;
    std::vector<std::string> errors_;
};

TEST_F(ScenariosViewTest, ColumnsBestFiguresAndTheHistogram) {
    EXPECT_FALSE(view_->isVisible());
    // F11, as the menu "Виды" says, shows it.
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main_.get(), Qt::Key_F11);
    QApplication::processEvents();
    ASSERT_TRUE(view_->isVisible());
    EXPECT_TRUE(program_.form.scenariosToggle.Active());
    EXPECT_EQ(view_->windowTitle(), QStringLiteral("Сценарии"));
    ASSERT_EQ(view_->Tabs()->count(), 3);
    EXPECT_EQ(view_->Tabs()->tabText(1), QStringLiteral("Критические значения"));
    TMathSG& grid = model_.scenariosTable;
    ASSERT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.Cells(2, 0), "Пессимистичный");
    // The optimistic case earns the most: its profit and ЧДД are green.
    for (ScenarioRow row : {ScenarioRow::AnnualProfit, ScenarioRow::Npv}) {
        ASSERT_GE(model_.RowOf(row), 0);
        EXPECT_EQ(model_.BestColumn(model_.RowOf(row)), 3);
        ASSERT_TRUE(grid.CellTextColor(3, model_.RowOf(row)));
        EXPECT_FALSE(grid.CellTextColor(2, model_.RowOf(row)));
    }

    // The simulation comes in through the window's timer.
    EXPECT_TRUE(view_->RiskTimer()->isActive());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view_->RiskTimer()->isActive(); }, 20000));
    const QStringList names = SeriesNames();
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[0], QStringLiteral("Прогоны"));
    EXPECT_TRUE(names[1].startsWith(QStringLiteral("P10: ")));
    // Money in the chart as in the tables: whole, in digit groups while the
    // windows show them, plain when the option is switched off.
    const auto moneyAxis = [this] {
        const auto axes = view_->HistogramChart()->axes(Qt::Horizontal);
        return axes.isEmpty() ? nullptr : qobject_cast<QCategoryAxis*>(axes.front());
    };
    const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}( \\d{3})+$")), plain(QStringLiteral("^-?\\d{4,}$"));
    EXPECT_TRUE(grouped.match(names[2].mid(5)).hasMatch()) << names[2].toStdString();
    ASSERT_TRUE(moneyAxis());
    ASSERT_EQ(moneyAxis()->count(), 5);
    for (const QString& label : moneyAxis()->categoriesLabels())
        EXPECT_TRUE(grouped.match(label).hasMatch()) << label.toStdString();
    SetShowDigitGroups(false);
    DigitGroupsSwitched().Notify();
    ASSERT_TRUE(moneyAxis());
    for (const QString& label : moneyAxis()->categoriesLabels())
        EXPECT_TRUE(plain.match(label).hasMatch()) << label.toStdString();
    EXPECT_EQ(SeriesNames()[2], QStringLiteral("P50: ") +
                                    QString::number(std::llround(static_cast<double>(model_.Histogram.P50))));
    SetShowDigitGroups(true);
    DigitGroupsSwitched().Notify();
    auto* p90 = static_cast<QLineSeries*>(view_->HistogramChart()->series()[3]);
    EXPECT_DOUBLE_EQ(p90->at(0).x(), static_cast<double>(model_.Histogram.P90));

    // A change typed into the pessimistic column goes into the project and
    // starts the simulation again.
    grid.UserSelectCell(2, 1);
    MathSGView* table = view_->ScenariosTable();
    table->setFocus();
    for (const QChar c : QStringLiteral("-20")) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : table;
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : table, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(program_.form.ProjectScenarios[0].Changes[0], ReadMoney("-20"));
    EXPECT_TRUE(program_.form.Modified);

    // Its own close button releases the toggle.
    view_->close();
    QApplication::processEvents();
    EXPECT_FALSE(model_.Visible());
    EXPECT_FALSE(program_.form.scenariosToggle.Active());
}

}  // namespace
}  // namespace kalmeto::gui
