/*
 * Fills economic inputs directly, without a project file or window; both builders share one
 * calendar and differ in the period the batch refers to.
 */
#include "HandProjects.h"

namespace kalmeto::test {

EconomicInputs NearBreakEven() {
    EconomicInputs in;
    // BatchPeriod indexes this list: entry 1 is 365/12 days, so 1000 a batch makes 12000 a year. A
    // working day counts as 365/250 = 1.46 calendar days.
    in.DaysPerPeriod = {365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250, 365.0L / 250 / 8};
    in.BatchPeriod = 1;
    in.Batch = ReadMoney("1000");
    in.Price = ReadMoney("5.5");
    in.PageTotal[1] = 2;
    in.PageTotal[3] = 3000;
    in.PageTotal[10] = 10;
    return in;
}

EconomicInputs YearlyProject(Extended q, Extended price, Extended perUnit, Extended perYear, Extended investments,
                             Extended turnover, Extended profit) {
    EconomicInputs in;
    in.DaysPerPeriod = {365, 365.0L / 12, 7, 1, 365.0L / 250, 365.0L / 250, 365.0L / 250 / 8};
    in.Batch = RoundMoney(q);
    in.BatchPeriod = 0;
    in.Price = RoundMoney(price);
    in.PageTotal[0] = investments;
    in.PageTotal[1] = perUnit;
    in.PageTotal[2] = perYear;
    in.PageTotal[9] = turnover;
    in.PageTotal[10] = profit;
    return in;
}

}  // namespace kalmeto::test
