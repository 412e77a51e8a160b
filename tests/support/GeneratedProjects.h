#pragma once
// Projects of random rows for the tests that compare whole outputs.
#include "project/ProjectFile.h"

namespace kalmeto::test {

// A project of random rows on every page, the same for the same seed:
// categories (and rows without one), unforeseen costs, by-products, any
// batch period.
ProjectImage GeneratedProject(unsigned seed);

// A cost page's record of rows of five texts (price, quantity, cost,
// category, subcategory); no rows, one empty row.
std::vector<std::uint8_t> CostPageRecord(const std::vector<std::vector<std::string>>& rows, Currency percent = {},
                                         bool enabled = false);

}  // namespace kalmeto::test
