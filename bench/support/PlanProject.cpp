#include "PlanProject.h"

namespace kalmeto::bench {

EconomicInputs PlanProject() {
    EconomicInputs in;
    in.DaysPerPeriod = {365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250 / 2, 365.0L / 250 / 2 / 8};
    in.Batch = ReadMoney("1000");
    in.BatchPeriod = 1;
    in.Price = ReadMoney("250");
    in.AuxPerUnit = 12.5L;
    in.PageTotal = {600000, 40, 120000, 30000, 2000, 300, 500, 400, 50, 5, 20};
    return in;
}

PlanSettings ThirtyYearsByMonths() {
    PlanSettings s = WithHorizon(PlanSettings(), 30);
    s.Step = PlanStep::Month;
    s.Volume[0] = ReadMoney("40");
    s.Volume[1] = ReadMoney("80");
    for (auto& g : s.PriceGrowth) g = ReadMoney("4");
    for (auto& g : s.UnitCostGrowth) g = ReadMoney("5");
    for (auto& g : s.FixedCostGrowth) g = ReadMoney("3");
    for (int m = 0; m < 12; ++m) s.Seasonality[static_cast<std::size_t>(m)] = ReadMoney(m % 2 ? "120" : "80");
    s.ResidualPercent = ReadMoney("10");
    return s;
}

}  // namespace kalmeto::bench
