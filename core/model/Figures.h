#pragma once
// Every figure of a project model, as pure functions of it: the pages' sums,
// unforeseen shares and totals, the by-products per unit, the engine's
// inputs and picture, the costs by category with the diagram's shares, and
// the per-period rows of an amount per unit. EvaluateProject gives them all
// from one reading of the model.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "economics/Economics.h"
#include "model/Operations.h"
#include "model/Project.h"

namespace kalmeto {

struct PageFigures {
    Extended Sum = 0;                // the costs; an empty cost counts 0
    bool CostUnreadable = false;     // a cost beyond money, left out of Sum
    // Sum as a count of 1/10000 units, and the costs beyond money: what a
    // change of some lines adds to and takes from, exactly.
    __int128 SumUnits = 0;
    std::size_t UnreadableCosts = 0;
    Extended Multiplier = 1;         // 1 + percent / 100 while switched on
    bool PercentUnreadable = false;  // a percentage beyond money (multiplier 1)
    Extended Total = 0;              // Multiplier * Sum
    Extended Unforeseen() const { return (Multiplier - 1) * Sum; }
    // The figures are known from every cost and the percentage ...
    bool Known() const { return !CostUnreadable && !PercentUnreadable; }
    // ... and the sum, the unforeseen share and the total each fit money.
    bool FitMoney() const;
};

PageFigures FiguresOfPage(const CostPage& page);
// The figures after lines `gone` of the page were replaced by `come` (the
// page holding them now): the same figures FiguresOfPage gives, without
// reading the other lines.
void FollowLines(PageFigures& figures, const CostPage& page, const std::vector<CostLine>& gone,
                 const std::vector<CostLine>& come);
// The by-products' value per unit of the main product: their "Стоимость"
// column read as real numbers, rounded to 1/10000 each.
Extended ByProductsPerUnit(const Product& product);
// The period lengths of the calendar in calendar days.
std::array<Extended, kEconomicPeriods> DaysPerPeriod(const Calendar& dates);
EconomicInputs InputsOf(const ProjectModel& model, const std::array<PageFigures, kPageCount>& pages,
                        Extended byProductsPerUnit);

// One amount per unit as a per-period row: cell 0 its share of the revenue
// per unit (empty row while the revenue is 0), cells 1..8 times the units of
// each period (empty where a period has no units).
PeriodRow PeriodRowOf(Extended perUnit, const EconomicPicture& picture);
// The same from the revenue per unit and the units of the periods [1..8].
PeriodRow PeriodRowOf(Extended perUnit, Extended revenuePerUnit, const std::array<Extended, 9>& unitsPerPeriod);

// The costs by category, as the diagram shows them.
struct CategoryItem {
    std::string_view Subcategory;  // the model's text: valid while the model stays as it is
    int Page = 0;
    Extended Value = 0;  // per unit of product (page 0: money)
};
struct CategoryFigures {
    std::string Name;  // the untitled and the unforeseen ones by their names
    Extended PeriodicSum = 0;    // pages 1 to 10, per unit
    Extended InvestmentSum = 0;  // page 0
    std::vector<CategoryItem> Items;  // the largest first; equal ones in page and line order
    // A slice of the pie (periodic costs not 0), with its share of the total
    // cost per unit in percent (0 while that total is 0).
    bool HasSlice = false;
    Currency Share;
};
// The categories in the diagram's order (0 by costs, 1 alphabetical): every
// category of a line whose cost reads as money, then the unforeseen costs of
// the pages that have them. Without items: the sums and shares alone.
std::vector<CategoryFigures> CategoryBreakdown(const ProjectModel& model,
                                               const std::array<PageFigures, kPageCount>& pages,
                                               const EconomicPicture& picture, int order, bool items = true);
// The known categories (the chooser's list), sorted.
std::vector<std::string> KnownCategories(const ProjectModel& model);

struct ProjectFigures {
    std::array<PageFigures, kPageCount> Pages{};
    Extended ByProducts = 0;
    EconomicInputs Inputs;
    EconomicPicture Picture;
};
ProjectFigures EvaluateProject(const ProjectModel& model);
// The figures after a change was made (undone false) or taken back (true) on
// the model they were evaluated for: only the lines it touched are read
// again, then the engine runs once.
void FollowChange(ProjectFigures& figures, const ProjectModel& model, const ModelChange& change, bool undone);

}  // namespace kalmeto
