#pragma once
// The scenarios and the ranges of the risk simulation as a tagged part of the
// diagram block (tag 3), little-endian:
//   1 byte   the number of scenarios S (0..10), then for each:
//            1 byte name length, the name in Windows-1251 (at most 255 bytes),
//            5 × 8 bytes the changes in percent as money (price, batch,
//            unit costs, fixed costs, investments), 1 byte 1 for an own
//            discount rate (else 0), 8 bytes that rate as money (0 without);
//   1 byte   1 when ranges follow (else 0), then 5 × 3 × 8 bytes the
//            minimum, most likely and maximum of each factor as money,
//            4 bytes the number of runs, 8 bytes the seed.
// A project with neither writes no such part.
#include <cstdint>
#include <optional>
#include <vector>

#include "economics/Scenarios.h"

namespace kalmeto {

constexpr std::uint16_t kScenarioPartTag = 3;

std::vector<std::uint8_t> ScenarioPartContent(const std::vector<Scenario>& scenarios,
                                              const std::optional<RiskSettings>& risk);
// False for content of another length or with a value out of its range.
bool ReadScenarioPart(const std::uint8_t* data, std::size_t size, std::vector<Scenario>& scenarios,
                      std::optional<RiskSettings>& risk);

}  // namespace kalmeto
