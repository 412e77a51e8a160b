#pragma once
// Project images of the older versions, made by hand from a version 3 image
// for the tests of the reader.
#include <cstdint>
#include <vector>

namespace kalmeto::test {

// The same project as a version 1 image: the 48-byte header (working days
// stored as money, here workingDaysUnits), no diagram block and no shift page.
std::vector<std::uint8_t> ToVersionOne(const std::vector<std::uint8_t>& v3, std::int64_t workingDaysUnits);
// The same project as a version 2 image: no diagram block.
std::vector<std::uint8_t> ToVersionTwo(const std::vector<std::uint8_t>& v3);

}  // namespace kalmeto::test
