// The project model of what the main window holds: after edits in the
// windows it gives the figures the windows show, the categories with the
// texts as typed (also those the file cannot hold) and the bytes a save writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "MainWindowFixture.h"
#include "model/Figures.h"
#include "project/ProjectFile.h"
#include "project/WindowModel.h"

namespace kalmeto::test {
namespace {

class WindowModelTest : public MainWindowModelTest {};

TEST_F(WindowModelTest, TheWindowsProjectAsAModel) {
    WorkedExampleProject();
    // A pasted line whose category the file keeps with "?", a by-product,
    // and unforeseen costs on the page shown.
    Page(3);
    form.SG.UserSelectCell(1, 1);
    form.AddRow();
    form.SG.UserSelectCell(1, 2);
    form.PasteCostRows("5\t2\t\tРемонт Ⅻ\tкрыша");
    form.unforeseenCheck.SetChecked(true);
    Edit(product.SG2, 0, 1, "Отходы");
    Edit(product.SG2, 3, 1, "0,5");
    form.notes.SetLines({"заметка"});

    const ProjectModel model = ModelOfWindow(form);
    const ProjectFigures f = EvaluateProject(model);
    for (std::size_t p = 0; p < kPageCount; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(f.Pages[p].Sum, form.Calc.PageSum[p]);
        EXPECT_EQ(f.Pages[p].Total, form.Calc.PageTotal[p]);
    }
    EXPECT_EQ(f.ByProducts, product.AuxSum);
    EXPECT_EQ(f.Picture.RevenuePerUnit, form.Calc.RevenuePerUnit);
    EXPECT_EQ(f.Picture.TotalCostPerUnit, form.Calc.TotalCostPerUnit);
    ASSERT_TRUE(f.Picture.HasAnnualProfit);
    EXPECT_EQ(FormatMoney(f.Picture.AnnualProfitShown), form.annualProfitField.Text());
    // The category as typed, not as the file keeps it.
    const std::vector<std::string> known = KnownCategories(model);
    EXPECT_EQ(known, diagram.KnownCategories());
    EXPECT_NE(std::find(known.begin(), known.end(), "Ремонт Ⅻ"), known.end());
    EXPECT_EQ(model.Notes, std::vector<std::string>{"заметка"});
    EXPECT_EQ(BuildProjectImage(model), WriteProjectImage(form));
}

}  // namespace
}  // namespace kalmeto::test
