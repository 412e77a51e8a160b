#pragma once
// A category index entry as the index stores it, and a page's entries made
// away from the index.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Numbers.h"

namespace kalmeto {

// An entry as the index stores it: text 0 is the empty text.
struct TStoredIndexEntry {
    std::uint32_t Category = 0;
    std::uint32_t Subcategory = 0;
    Currency Cost;
};

// A page's entries made away from the index (on another thread, while the
// index is used): the page's texts and its entries, each numbered into the
// texts (0: the empty text, n: Texts[n - 1]). A text may come more than once.
struct TIndexPageFeed {
    std::vector<std::string> Texts;
    std::vector<TStoredIndexEntry> Entries;
};

}  // namespace kalmeto
