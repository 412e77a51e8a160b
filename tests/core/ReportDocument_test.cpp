// The printed report's scenarios section: there for a project with
// scenarios or ranges, with the scenarios as columns, the critical values
// and the risk figures; absent otherwise.
#include <gtest/gtest.h>

#include <algorithm>

#include "project/ReportDocument.h"

namespace kalmeto {
namespace {

// Builds the printed document from a hand-filled picture and inspects its flat list of blocks. One
// test grows a single picture step by step: empty, then with a scenario, critical values and risk
// settings, then with run outcomes, and last with the risk marked unavailable. The blocks are not
// nested, so a section is found by a block's type and text, and what stands around it is checked
// by position.
bool HasHeading(const ReportDocument& d, const std::string& text) {
    return std::any_of(d.Blocks.begin(), d.Blocks.end(),
                       [&](const ReportBlock& b) { return b.Type == ReportBlock::Heading && b.Text == text; });
}

TEST(ReportDocument, ScenariosSection) {
    // The "-12.5" expected below depends on this separator, which is set outside the picture.
    SetDecimalSeparator(".");
    ReportPicture p;
    p.ProjectName = "Проект";
    EXPECT_FALSE(HasHeading(BuildReportDocument(p, {}), "Сценарии"));

    Scenario worse;
    worse.Name = "Хуже";
    worse.Changes[0] = Currency::FromUnits(-100000);
    p.Scenarios = {worse};
    // One entry more than the scenarios: index 0 is the base project, shown under "Базовый", and
    // index 1 belongs to "Хуже".
    p.ScenarioResults = {ScenarioFigures{}, ScenarioFigures{}};
    p.ScenarioResults[0].NetPerYear = MoneyFigure(1000);
    p.ScenarioResults[1].NetPerYear = MoneyFigure(-250);
    p.Critical.Available = true;
    p.Critical.ProfitZero[0] = {true, -12.5L};
    p.RiskApplied = RiskSettings{};
    p.Risk.Runs = kDefaultRuns;
    const ReportDocument d = BuildReportDocument(p, {});
    ASSERT_TRUE(HasHeading(d, "Сценарии"));
    const auto scenarios = std::find_if(d.Blocks.begin(), d.Blocks.end(), [](const ReportBlock& b) {
        return b.Type == ReportBlock::Table && !b.Header.empty() && b.Header[0] == "Сценарий";
    });
    ASSERT_NE(scenarios, d.Blocks.end());
    EXPECT_EQ(scenarios->Header, (std::vector<std::string>{"Сценарий", "Базовый", "Хуже"}));
    // Widths are whole numbers, so sharing them among three columns must still leave exactly 100.
    int sum = 0;
    for (int w : scenarios->Widths) sum += w;
    EXPECT_EQ(sum, 100);
    const auto profit = std::find_if(scenarios->Rows.begin(), scenarios->Rows.end(),
                                     [](const auto& row) { return row[0] == "Чистая прибыль за год"; });
    ASSERT_NE(profit, scenarios->Rows.end());
    // Of 1000 and -250 the larger carries the star.
    EXPECT_EQ(*profit, (std::vector<std::string>{"Чистая прибыль за год", "1000 *", "-250"}));
    // The critical values and the risk follow, every table's widths summing to 100.
    bool critical = false;
    for (const ReportBlock& b : d.Blocks) {
        if (b.Type != ReportBlock::Table) continue;
        int total = 0;
        for (int w : b.Widths) total += w;
        EXPECT_EQ(total, 100);
        // The size is tested first, so row[1] is not read from a shorter row.
        for (const auto& row : b.Rows) critical = critical || (row.size() == 2 && row[0] == "Цена" && row[1] == "-12.5");
    }
    EXPECT_TRUE(critical);
    // The scenarios begin a page, and the risk another one.
    const auto heading = std::find_if(d.Blocks.begin(), d.Blocks.end(),
                                      [](const ReportBlock& b) { return b.Type == ReportBlock::Heading && b.Text == "Сценарии"; });
    const auto risk = std::find_if(d.Blocks.begin(), d.Blocks.end(),
                                   [](const ReportBlock& b) { return b.Type == ReportBlock::Subheading && b.Text == "Риск"; });
    ASSERT_NE(risk, d.Blocks.end());
    EXPECT_EQ(std::prev(heading)->Type, ReportBlock::PageBreak);
    EXPECT_EQ(std::prev(risk)->Type, ReportBlock::PageBreak);
    // The histogram's picture comes with the runs' outcomes.
    const auto picture = [](const ReportDocument& doc) {
        return std::count_if(doc.Blocks.begin(), doc.Blocks.end(), [](const ReportBlock& b) {
            return b.Type == ReportBlock::Picture && b.Text == kRiskPicture;
        });
    };
    // Runs is already set here, so the picture depends on the outcomes and not on the number of
    // runs.
    EXPECT_EQ(picture(d), 0);
    p.Risk.Outcomes = {-5, 1, 2, 40};
    EXPECT_EQ(picture(BuildReportDocument(p, {})), 1);
    // The outcomes stay in place; the reason alone must remove the picture.
    p.Risk.Unavailable = RiskUnavailable::CalculationError;
    EXPECT_EQ(picture(BuildReportDocument(p, {})), 0);
}

}  // namespace
}  // namespace kalmeto
