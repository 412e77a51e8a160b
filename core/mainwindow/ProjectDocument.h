#pragma once
// The project's values apart from the pages, the auxiliary products and the
// notes: what a project file's header and names hold, as the main window puts
// them in and reads them back for saving.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "economics/Financing.h"
#include "economics/Plan.h"
#include "economics/Scenarios.h"

namespace kalmeto {

struct TProjectValues {
    Int64 Year = 0;
    Int64 WorkingDays = 0;
    Int64 ShiftsPerDay = 0;
    Currency HoursPerShift;
    std::string CurrencyName;
    bool AutoWorkingDays = true;
    std::string ProductName;
    Currency Batch;
    int BatchPeriod = 0;       // 0 .. 6
    Currency Price;
    std::uint16_t RotationAngle = 0;
    std::uint8_t SortOrder = 0;
    // The cash-flow plan's settings; none until the user sets one.
    std::optional<PlanSettings> Plan;
    // The plan's financing (own funds, loans, the coverage threshold).
    FinancingSettings Financing;
    std::vector<Scenario> Scenarios;
    std::optional<RiskSettings> Risk;
    // Tagged parts of the diagram block this version does not know, kept as
    // read so that a save passes them on.
    std::vector<std::uint8_t> OtherParts;
};

}  // namespace kalmeto
