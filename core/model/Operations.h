#pragma once
// The operations that change a project model. Each returns what it changed
// (a ModelChange), which holds only the lines and values it touched, so that
// an undo step keeps no more than the change and can take it back or make it
// again.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Project.h"

namespace kalmeto {

struct ModelChange {
    // The cost page whose lines changed (-1: none): lines [First, First +
    // Before.size()) were Before and are now After.
    int Page = -1;
    std::size_t First = 0;
    std::vector<CostLine> Before, After;
    StoredBytes StoredBefore;  // the page's record as read, before the change
    // The page's unforeseen costs, when they changed.
    struct Unforeseen {
        MoneyText Percent;
        bool Enabled = false;
    };
    std::optional<Unforeseen> UnforeseenBefore, UnforeseenAfter;
    // The product's batch and price, when a take-over or an edit changed them.
    std::optional<MoneyText> BatchBefore, BatchAfter, PriceBefore, PriceAfter;

    bool Empty() const {
        return Page < 0 && !UnforeseenBefore && !BatchBefore && !PriceBefore;
    }
    // The memory the change keeps beyond its own size.
    std::size_t KeptBytes() const;
};

// Takes a change back, or makes it again, on the model it was made on.
void UndoChange(ProjectModel& model, const ModelChange& change);
void RedoChange(ProjectModel& model, const ModelChange& change);

// The row completion after a committed edit of column 1, 2 or 3: the
// quantity from cost and price, or the cost from price and quantity. Numbers
// beyond the money range leave the line as typed (false).
bool CompleteCostLine(CostLine& line, int column);

// Cell (column 1..5, line) of a page takes the text as typed: the line is
// completed; a cost typed or completed empty beside a category becomes 0. The
// category cell takes the chooser's text (the untitled one's name: empty).
ModelChange EditCostCell(ProjectModel& model, int page, std::size_t line, int column, std::string text);
// The cells of lines first..last, columns left..right, emptied as typed
// empty ones would be (right to left in each line), one change.
ModelChange EmptyCostCells(ProjectModel& model, int page, std::size_t first, std::size_t last, int left, int right);
// An empty line at the end; none beyond kMaxTableRows (an empty change).
ModelChange AddCostLine(ProjectModel& model, int page);
// The line goes (the last one left is emptied instead).
ModelChange DeleteCostLine(ProjectModel& model, int page, std::size_t line);
// One empty line.
ModelChange ClearCostPage(ProjectModel& model, int page);
// The line changes places with its neighbour above (-1) or below (+1); none
// at the ends.
ModelChange MoveCostLine(ProjectModel& model, int page, std::size_t line, int direction);

// Rows of cells pasted from line first, column firstColumn on: lines are
// added as needed up to kMaxTableRows, each cell goes in as if typed there,
// categories through tidy (the chooser's tidying); empty cells are not typed;
// cells beyond the last column are dropped.
struct PasteResult {
    ModelChange Change;
    std::size_t DroppedColumns = 0;  // the most cells of a row left out
    bool BeyondLimit = false;        // rows left out at kMaxTableRows
};
using CategoryTidy = std::function<std::string(std::string_view)>;
PasteResult PasteCostCells(ProjectModel& model, int page, std::size_t first, int firstColumn,
                           const std::vector<std::vector<std::string>>& rows, const CategoryTidy& tidy);

ModelChange SetUnforeseen(ProjectModel& model, int page, bool enabled, std::string percent);
// The take-overs (the break-even batch, the batch or price of a target
// profit) and the fields' edits.
ModelChange SetBatch(ProjectModel& model, std::string text);
ModelChange SetPrice(ProjectModel& model, std::string text);

}  // namespace kalmeto
