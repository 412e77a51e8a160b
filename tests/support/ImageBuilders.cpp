/*
 * Turns a version 3 image into an older layout by copying the byte ranges that stay and dropping
 * or rewriting the others. The version is byte 4, the total size bytes 5 to 8, and the header
 * starts at 9. Offsets are followed unchecked, so the input must be a complete version 3 image.
 * FixSize comes last because it stores the final length.
 */
#include "ImageBuilders.h"

#include <cstddef>

namespace kalmeto::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first: 0x34 0x12 reads as 0x1234.
std::uint64_t Le(const Bytes& b, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}
void Put(Bytes& b, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Append(Bytes& to, const Bytes& from, std::size_t begin, std::size_t end) {
    to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(begin), from.begin() + static_cast<std::ptrdiff_t>(end));
}
void FixSize(Bytes& b) {
    for (int i = 0; i < 4; ++i) b[5 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b.size() >> (8 * i));
}
// Where the names end: after the 40-byte header, two short strings.
std::size_t NamesEnd(const Bytes& v3) {
    // Each string is a length byte and its text: lengths 3 and 5 end at 49 + 4 + 6 = 59.
    std::size_t at = 9 + 40;
    at += 1 + v3[at];
    at += 1 + v3[at];
    return at;
}

}  // namespace

Bytes ToVersionOne(const Bytes& v3, std::int64_t workingDaysUnits) {
    Bytes v1(v3.begin(), v3.begin() + 9);
    v1[4] = 1;
    Put(v1, Le(v3, 9, 2), 2);                            // year
    // The header adds up to 2 + 6 + 8 + 24 + 1 + 1 + 6 = 48 bytes.
    Put(v1, 0, 6);
    Put(v1, static_cast<std::uint64_t>(workingDaysUnits), 8);
    Append(v1, v3, 9 + 8, 9 + 32);                       // hours, batch, price
    Put(v1, v3[9 + 32], 1);                              // batch period
    Put(v1, v3[9 + 33], 1);                              // automatic working days
    Put(v1, 0, 6);
    const std::size_t names = NamesEnd(v3);
    Append(v1, v3, 9 + 40, names);
    // Steps over the diagram block, a 2-byte length and that many bytes.
    std::size_t at = names + 2 + Le(v3, names, 2);
    for (int p = 0; p < 11; ++p) {
        const std::size_t n = static_cast<std::size_t>(Le(v3, at, 4));
        if (p != 7) Append(v1, v3, at, at + 4 + n);
        // Advances past page 7 too, though it is not copied.
        at += 4 + n;
    }
    Append(v1, v3, at, v3.size());
    FixSize(v1);
    return v1;
}

Bytes ToVersionTwo(const Bytes& v3) {
    Bytes v2(v3.begin(), v3.begin() + static_cast<std::ptrdiff_t>(NamesEnd(v3)));
    v2[4] = 2;
    const std::size_t names = NamesEnd(v3);
    Append(v2, v3, names + 2 + Le(v3, names, 2), v3.size());
    FixSize(v2);
    return v2;
}

}  // namespace kalmeto::test
