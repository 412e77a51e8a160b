#pragma once
// The main window with its secondary windows as the program starts them,
// driven as a user drives them; every question is answered by the script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeDialogs.h"
#include "base/Numbers.h"
#include "mainwindow/MainWindow.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"

namespace kalmeto::test {

class MainWindowModelTest : public ::testing::Test {
protected:
    MainWindowModelTest() {
        SetDecimalSeparator(",");
        form.CurrentYear = [this] { return year; };
    }

    // Start-up: creation in program order, then the first activation.
    void Start(std::vector<std::string> arguments = {}) {
        form.FormCreate(nullptr);
        diagram.FormCreate(nullptr);
        costs.FormCreate(nullptr);
        product.FormCreate(nullptr);
        form.Attach(&chooser, &diagram, &costs, &product);
        form.FormActivate(arguments);
    }

    void SetUp() override { Start(); }

    // A finished edit through the grid's own commit path.
    static void Edit(TMathSG& grid, int col, int row, const std::string& text) {
        grid.UserSelectCell(col, row);
        grid.SetEditorMode(true);
        ASSERT_TRUE(grid.EditorMode()) << "cell " << col << "," << row << " is not editable";
        grid.EditorTextChanged(text);
        grid.SetEditorMode(false);
    }
    void Calendar(int row, const std::string& text) { Edit(form.calendarTable, 1, row, text); }
    void Cost(int col, int row, const std::string& text) { Edit(form.SG, col, row, text); }
    void Page(int page) { form.pageTabs.UserSelect(page); }
    void Select(int row) { form.SG.UserSelectCell(1, row); }
    void AddRows(int n) { for (int i = 0; i < n; ++i) form.MAddRow.Click(); }

    // The worked example: 2023, 250 working days, 1 shift of 8 hours, a batch
    // of 1000 per month at 10.
    void WorkedExampleProject() {
        Calendar(1, "250");
        Calendar(2, "1");
        Calendar(3, "8");
        form.CB.UserSelect(1);
        form.batchField.SetText("1000");
        form.priceField.SetText("10");
        Page(1);
        Cost(3, 1, "2");
        Page(3);
        Cost(3, 1, "3000");
        Page(10);
        Cost(3, 1, "10");
    }

    std::vector<std::string> Row(const TMathSG& grid, int row, int first, int last) const {
        std::vector<std::string> cells;
        for (int c = first; c <= last; ++c) cells.push_back(grid.Cells(c, row));
        return cells;
    }
    std::vector<std::string> Column(const TMathSG& grid, int col) const {
        std::vector<std::string> cells;
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) cells.push_back(grid.Cells(col, r));
        return cells;
    }

    int year = 2023;
    FakeDialogs dialogs;
    TCategoryChooser chooser;
    TDiagramWindow diagram;
    TCostSummaryWindow costs;
    TProductWindow product{&dialogs};
    TMainWindow form{dialogs};
};

}  // namespace kalmeto::test
