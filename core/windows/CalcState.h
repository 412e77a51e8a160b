#pragma once
// The calculation state: one record for the whole run, never saved. Period
// arrays keep the numbering of the tables they feed (index 0 unused where the
// numbering starts at 1).
#include <array>
#include <string>

#include "base/Numbers.h"
#include "base/StringConstant.h"

namespace kalmeto {

struct TCalcState {
    std::array<Extended, kPeriodCount> DaysPerPeriod{};  // [0..6]: year .. working hour
    Extended UnitsPerDay = 0;
    std::array<Extended, 9> UnitsPerPeriod{};            // [1..8]: value columns, 8 = one unit
    std::array<Extended, kPageCount> PerUnitFactor{};    // [1..10] per page
    Currency Batch;
    Extended RevenuePerUnit = 0;
    std::array<Extended, kPageCount> PageSum{};
    std::array<Extended, kPageCount> UnforeseenMultiplier{};
    std::array<Extended, kPageCount> PageTotal{};
    // A cost on the page that does not read as money (PageSum leaves it out),
    // and an unforeseen percentage that does not (the multiplier is then 1):
    // the page's figures are not known and its totals line stays empty.
    std::array<bool, kPageCount> CostUnreadable{};
    std::array<bool, kPageCount> PercentUnreadable{};
    Extended ProfitPerUnit = 0;
    Extended TotalCostPerUnit = 0;

    TCalcState() { PerUnitFactor[1] = 1; }

    // The page figures of a new project: sums and totals 0, multipliers 1.
    void ClearPageFigures() {
        PageSum.fill(0);
        UnforeseenMultiplier.fill(1);
        PageTotal.fill(0);
        CostUnreadable.fill(false);
        PercentUnreadable.fill(false);
    }
};

// What a recalculation reads again from the window before it evaluates the
// whole project: the calendar's working lengths, the product, the shown
// page's sum, its unforeseen share. A set: TReread::Calendar | TReread::Product.
enum class TReread : unsigned {
    Nothing = 0,
    Calendar = 1u << 0,
    Product = 1u << 1,
    PageSum = 1u << 2,
    Unforeseen = 1u << 3,
    Everything = Calendar | Product | PageSum | Unforeseen,
};
constexpr TReread operator|(TReread a, TReread b) {
    return static_cast<TReread>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr TReread& operator|=(TReread& a, TReread b) { return a = a | b; }
// Whether the set holds the part.
constexpr bool Has(TReread set, TReread part) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(part)) != 0;
}

// What the secondary windows reach back for; the main window implements it.
class TMainLink {
public:
    virtual ~TMainLink() = default;
    virtual TCalcState& CalcState() = 0;
    virtual void SetModified(bool value) = 0;
    virtual void Recalculate(TReread what) = 0;
    // The category chooser committed its text for the remembered row.
    virtual void CategoryChosen() = 0;
    // The tab captions, copied at the first activation.
    virtual const std::array<std::string, kPageCount>& PageNames() const = 0;
    // The program option "Rotate" the diagram reads and changes.
    virtual bool RotateOption() const { return true; }
    virtual void SetRotateOption(bool /*value*/) {}
    // Names the change the user is making, for the undo history; changes with
    // the same nonzero group that follow one another make one step (a drag).
    virtual void NameStep(const std::string& /*name*/, int /*group*/) {}
};

}  // namespace kalmeto
