#pragma once
// The project's values apart from the pages, the auxiliary products and the
// notes: what a project file's header and names hold, as the main window puts
// them in and reads them back for saving.
#include <cstdint>
#include <string>

#include "base/Numbers.h"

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
};

}  // namespace kalmeto
