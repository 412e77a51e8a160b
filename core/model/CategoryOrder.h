#pragma once
// The order of the category lists (the chooser's items, the diagram's list
// by name): case is ignored through the program's letter-case maps, a
// no-break space counts as a space, ё sorts after е; texts equal but for
// case keep the order in which they came (the later one goes behind).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalmeto {

bool CategoryTextLess(std::string_view a, std::string_view b);
void SortCategoryTexts(std::vector<std::string>& texts);
// The sort weight of the character at pos, which then moves past it; an
// invalid byte weighs as itself.
std::uint32_t CategorySortWeight(std::string_view s, std::size_t& pos);

}  // namespace kalmeto
