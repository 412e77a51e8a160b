#pragma once
// The row completion of the cost table, shared with the product window's
// auxiliary products table (same column numbers: 1 price, 2 quantity, 3 cost).
namespace kalmeto {

class TMathSG;

// After a committed edit of column col (1, 2 or 3) of row row: the quantity
// from cost and price, or the cost from price and quantity. Numbers that do
// not fit the money range leave the row as it is (false).
bool CompleteCostRow(TMathSG& grid, int col, int row);

}  // namespace kalmeto
