/*
 * Orders UTF-8 texts by comparing the weights of their characters in step, with CategorySortWeight
 * decoding one character and moving the position on for CategoryTextLess.
 */
#include "model/CategoryOrder.h"

#include <algorithm>

#include "base/Cp1251.h"
#include "base/Numbers.h"

namespace kalmeto {

namespace {

// The sort weight of one character: small forms by the program's case maps,
// the no-break space as a space, ё right after е.
std::uint32_t SortWeight(char32_t cp) {
    // Only characters found in code page 1251 are made small; others keep their case.
    const int byte = CodePointToCp1251(cp);
    if (byte >= 0) {
        const auto lower = LowerLetter(static_cast<std::uint8_t>(byte));
        cp = Cp1251ToCodePoint(lower);
    }
    if (cp == 0x00A0) cp = 0x20;
    // Doubling leaves odd weights free: е is 2154, ё 2155 and ж 2156.
    if (cp == 0x0451) return 0x0435u * 2 + 1;
    return static_cast<std::uint32_t>(cp) * 2;
}

}  // namespace

std::uint32_t CategorySortWeight(std::string_view s, std::size_t& pos) {
    char32_t cp = 0;
    // pos must lie inside s, since a failed decode reads s[pos]. Skipping that one byte keeps the
    // caller's loop moving.
    const int len = DecodeUtf8(s, pos, cp);
    if (len <= 0) {
        const auto b = static_cast<unsigned char>(s[pos]);
        ++pos;
        return static_cast<std::uint32_t>(b) * 2;
    }
    pos += static_cast<std::size_t>(len);
    return SortWeight(cp);
}

bool CategoryTextLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const std::uint32_t wa = CategorySortWeight(a, i);
        const std::uint32_t wb = CategorySortWeight(b, j);
        if (wa != wb) return wa < wb;
    }
    // A text that is the beginning of the other comes first; equal texts give false, as sorting
    // requires.
    return i >= a.size() && j < b.size();
}

void SortCategoryTexts(std::vector<std::string>& texts) {
    std::stable_sort(texts.begin(), texts.end(),
                     [](const std::string& a, const std::string& b) { return CategoryTextLess(a, b); });
}

}  // namespace kalmeto
