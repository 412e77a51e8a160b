// The report's collection from the windows' models: it reports the project as
// the windows show it and leaves every window as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "project/Report.h"

namespace kalmeto::test {
namespace {

class ReportCollection : public MainFormTest {
protected:
    ReportPicture Collect() {
        return CollectReport(form, chooser, diagram, costs, product, "project.biz", 3);
    }
    // What a user sees of the cost table and its box.
    struct Shown {
        int page, col, row, top;
        bool modified, unforeseen;
        std::string percent;
        std::vector<std::string> costs, totals;
        bool operator==(const Shown& o) const {
            return page == o.page && col == o.col && row == o.row && top == o.top && modified == o.modified &&
                   unforeseen == o.unforeseen && percent == o.percent && costs == o.costs && totals == o.totals;
        }
    };
    Shown Now() {
        return {form.CurrentPage, form.SG.Col(), form.SG.Row(), form.SG.TopRow(), form.Modified,
                form.CBNRash.Checked(), form.ERash.Text(), Column(form.SG, 3), Row(form.SGStrRes, 1, 0, 2)};
    }
};

// An edit of the shown page is not yet in its stored copy: the report holds
// it and the window keeps it, with its current cell, box and modified mark.
TEST_F(ReportCollection, UnsavedEditsOfTheShownPageAreReportedAndKept) {
    WorkedExampleProject();  // ends on page 10 with its cost typed in
    Page(3);
    AddRows(2);
    Cost(3, 2, "1234,5");
    Cost(1, 3, "7");
    form.CBNRash.SetChecked(true);
    form.CBNRashClick();
    form.ERash.SetText("10");
    Select(2);
    const Shown before = Now();
    ASSERT_EQ(before.costs, (std::vector<std::string>{"3000", "1234,5", "7"}));

    const ReportPicture p = Collect();
    EXPECT_EQ(Now(), before);
    const ReportPage& page = p.Pages[3];
    ASSERT_EQ(page.Rows.size(), 3u);
    EXPECT_EQ(page.Rows[1][3], "1234,5");
    EXPECT_EQ(page.Rows[2][1], "7");
    EXPECT_TRUE(page.UnforeseenEnabled);
    EXPECT_EQ(page.Totals, before.totals);
    EXPECT_EQ(p.Pages[10].Rows[0][3], "10");

    // The edits stay when the user moves on and comes back.
    Page(4);
    Page(3);
    EXPECT_EQ(Column(form.SG, 3), before.costs);
    EXPECT_EQ(Collect().Pages[3].Rows, page.Rows);
}

}  // namespace
}  // namespace kalmeto::test
