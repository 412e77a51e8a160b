/*
 * Turns a project model into its figures, from page sums up to the costs by category.
 * EvaluateProject adds up each page and the by-products, packs them with the calendar and product
 * data into the engine's inputs, and evaluates those. FollowChange reaches the same kind of result
 * from earlier figures by counting replaced lines out and new ones in, so it relies on the exact
 * counters kept in PageFigures. CategoryBreakdown comes after either of them, as it needs the page
 * totals and the engine's picture.
 */
#include "model/Figures.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "base/Cp1251.h"
#include "model/CategoryOrder.h"

namespace kalmeto {

namespace {

// RoundMoney throws when a value is beyond money, so trying it is the test; the rounded result is
// dropped.
bool FitsMoney(Extended x) {
    try {
        RoundMoney(x);
        return true;
    } catch (const ArithmeticError&) {
        return false;
    }
}

// At most 255 characters, as the category lists keep a text.
std::string_view Cut255(std::string_view text) { return text.size() <= 255 ? text : Utf8Prefix(text, 255); }

}  // namespace

// Each amount is tested by itself: a sum may fit while the total, raised by the unforeseen share,
// does not.
bool PageFigures::FitMoney() const {
    return Known() && FitsMoney(Sum) && FitsMoney(Unforeseen()) && FitsMoney(Total);
}

namespace {

// With sign 1 a line is added, with -1 taken out again. Whole units make this exact, where
// repeated floating-point sums could drift. Costs beyond money are counted rather than flagged, so
// the page becomes readable again once the last of them is removed.
void Count(PageFigures& f, const CostLine& l, int sign) {
    if (l.Cost.Fits())
        f.SumUnits += sign * static_cast<__int128>(l.Cost.Value().Units());
    else
        f.UnreadableCosts = sign > 0 ? f.UnreadableCosts + 1 : f.UnreadableCosts - 1;
}

// Sum, multiplier and total from the units and the page's unforeseen costs.
void Settle(PageFigures& f, const CostPage& page) {
    // Everything here is derived afresh from the two counters, so it may run after any number of
    // changes. For example, 1234500 units give a sum of 123.45; with 10 percent switched on the
    // multiplier is 1.1 and the total 135.795.
    f.Sum = static_cast<Extended>(f.SumUnits) / 10000;
    f.CostUnreadable = f.UnreadableCosts > 0;
    f.Multiplier = 1;
    f.PercentUnreadable = false;
    // While the unforeseen costs are switched off, their percentage is not looked at, and one
    // beyond money does no harm.
    if (page.UnforeseenEnabled) {
        if (page.UnforeseenPercent.Fits())
            f.Multiplier = UnforeseenMultiplier(page.UnforeseenPercent.Value(), true);
        else
            f.PercentUnreadable = true;
    }
    f.Total = f.Multiplier * f.Sum;
}

}  // namespace

PageFigures FiguresOfPage(const CostPage& page) {
    // Summed in units of 1/10000 as the money values are; wide enough that
    // no number of rows can overflow it.
    PageFigures f;
    for (const CostLine& l : page.Lines) Count(f, l, 1);
    Settle(f, page);
    return f;
}

void FollowLines(PageFigures& f, const CostPage& page, const std::vector<CostLine>& gone,
                 const std::vector<CostLine>& come) {
    // The lines in gone must have been counted before, or the counters no longer match the page.
    // The page itself is read only for its unforeseen settings.
    for (const CostLine& l : gone) Count(f, l, -1);
    for (const CostLine& l : come) Count(f, l, 1);
    Settle(f, page);
}

Extended ByProductsPerUnit(const Product& product) {
    Extended units = 0;
    // Each cost becomes whole units before it is added: 1.23456 gives 12345.6 and counts as 12346.
    for (auto l = product.ByProducts.rbegin(); l != product.ByProducts.rend(); ++l)
        if (!l->Cost.empty()) units += std::nearbyint(ReadRealNumber(l->Cost) * 10000.0L);
    return units / 10000;
}

std::array<Extended, kEconomicPeriods> DaysPerPeriod(const Calendar& dates) {
    const Extended yearDays = DaysInYear(dates.Year);
    auto days = PeriodLengths(yearDays, dates.WorkingDays, dates.ShiftsPerDay, dates.HoursPerShift.ToExtended());
    // The first four entries of PeriodLengths are replaced by plain calendar lengths, so this must
    // follow the call; the other periods keep their computed lengths. A year of 365 days makes a
    // month of about 30.42.
    days[0] = yearDays;
    days[1] = yearDays / 12;
    days[2] = 7;
    days[3] = 1;
    return days;
}

EconomicInputs InputsOf(const ProjectModel& model, const std::array<PageFigures, kPageCount>& pages,
                        Extended byProductsPerUnit) {
    EconomicInputs in;
    in.DaysPerPeriod = DaysPerPeriod(model.Dates);
    in.Batch = model.Item.Batch.Value();
    in.BatchBeyondMoney = !model.Item.Batch.Fits();
    in.BatchPeriod = model.Item.BatchPeriod;
    in.Price = model.Item.Price.Value();
    in.PriceBeyondMoney = !model.Item.Price.Fits();
    in.AuxPerUnit = byProductsPerUnit;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        in.PageTotal[p] = pages[p].Total;
        // A page is marked when a cost or its percentage cannot be read, as well as when one of
        // its amounts is too large. The total is passed on regardless.
        in.PageBeyondMoney[p] = !pages[p].FitMoney();
    }
    return in;
}

PeriodRow PeriodRowOf(Extended x, Extended revenuePerUnit, const std::array<Extended, 9>& units) {
    PeriodRow row;
    row.Reached = 9;
    // Leaves all cells empty and avoids dividing by zero below.
    if (revenuePerUnit == 0) return row;
    // An amount of 25 at a revenue of 200 gives 12.5 percent; with 30 units in a period its cell
    // there holds 750. A result beyond money makes RoundMoney throw, and the caller has to deal
    // with it.
    row.Cells[0] = MoneyCell{true, RoundMoney(x / revenuePerUnit * 100)};
    for (std::size_t k = 1; k <= 8; ++k)
        if (units[k] != 0) row.Cells[k] = MoneyCell{true, RoundMoney(x * units[k])};
    return row;
}

PeriodRow PeriodRowOf(Extended x, const EconomicPicture& e) { return PeriodRowOf(x, e.RevenuePerUnit, e.UnitsPerPeriod); }

namespace {

// A line of a page as the category lists take it: only a cost that reads as
// money, the texts cut to 255 characters. Lines from the last one up.
template <typename Visit>
void ForEachCategorised(const CostPage& page, Visit visit) {
    for (auto l = page.Lines.rbegin(); l != page.Lines.rend(); ++l)
        if (!l->Cost.Empty() && l->Cost.Fits()) visit(Cut255(l->Category), Cut255(l->Subcategory), l->Cost.Value());
}

}  // namespace

std::vector<std::string> KnownCategories(const ProjectModel& model) {
    std::vector<std::string> known;
    // These views point into the model's texts and not into the strings of known, which may move
    // as that vector grows. The comparison is exact, so names differing only in case both stay in
    // the list.
    std::unordered_set<std::string_view> seen;
    std::string_view last;
    bool any = false;
    for (const CostPage& page : model.Pages)
        ForEachCategorised(page, [&](std::string_view category, std::string_view, Currency) {
            const std::string_view text = category.empty() ? std::string_view(UntitledCategoryName()) : category;
            // Lines next to each other mostly share their category.
            if (any && text == last) return;
            any = true;
            last = text;
            if (seen.insert(text).second) known.emplace_back(text);
        });
    SortCategoryTexts(known);
    return known;
}

std::vector<CategoryFigures> CategoryBreakdown(const ProjectModel& model,
                                               const std::array<PageFigures, kPageCount>& pages,
                                               const EconomicPicture& picture, int order, bool items) {
    std::array<Extended, kPageCount> factor = picture.PerUnitFactor;
    // Amounts of page 9 are percentages of the revenue: 5 at a revenue of 200 per unit becomes 5 *
    // 2 = 10. Page 0 is not converted at all.
    factor[9] = 0.01L * picture.RevenuePerUnit;
    const auto convert = [&factor](int page, Extended amount) { return page == 0 ? amount : amount * factor[static_cast<std::size_t>(page)]; };
    std::vector<CategoryFigures> list;
    std::vector<std::string> lines;  // as the list shows them, for the order by name
    const std::vector<std::string> known = KnownCategories(model);
    // The keys are views into known, which must therefore stay unchanged while the map is used.
    // Lines without a category carry an empty text, so the untitled entry is filed under an empty
    // key. Positions are stored because list is still growing.
    std::unordered_map<std::string_view, std::size_t> at;
    for (const std::string& name : known) {
        CategoryFigures c;
        c.Name = std::string(Cut255(name));
        at.emplace(name == UntitledCategoryName() ? std::string_view() : std::string_view(name), list.size());
        // The blank in front sorts before letters. The unforeseen entry gets none, so in the order
        // by name a title starting with a letter goes behind all categories.
        lines.emplace_back(Cut255(" " + name));
        list.push_back(std::move(c));
    }
    const auto add = [&items](CategoryFigures& c, std::string_view subcategory, int page, Extended value) {
        (page == 0 ? c.InvestmentSum : c.PeriodicSum) += value;
        if (items) c.Items.push_back(CategoryItem{subcategory, page, value});
    };
    for (int p = 0; p < kPageCount; ++p) {
        // Lines next to each other mostly share their category: it is looked up once for them.
        std::string_view last;
        CategoryFigures* lastFound = nullptr;
        ForEachCategorised(model.Pages[static_cast<std::size_t>(p)],
                           [&](std::string_view category, std::string_view subcategory, Currency cost) {
                               if (!lastFound || category != last) {
                                   const auto found = at.find(category);
                                   if (found == at.end()) return;
                                   // The pointer stays valid because list does not grow until all
                                   // pages are done.
                                   lastFound = &list[found->second];
                                   last = category;
                               }
                               add(*lastFound, subcategory, p, convert(p, cost.ToExtended()));
                           });
    }
    CategoryFigures unforeseen;
    unforeseen.Name = UnforeseenCategoryName();
    // Listed when a page has unforeseen costs, with its items or without.
    bool anyUnforeseen = false;
    for (int p = 0; p < kPageCount; ++p) {
        const PageFigures& f = pages[static_cast<std::size_t>(p)];
        // A multiplier of 1 stands for costs switched off, for 0 percent and for an unreadable
        // percentage alike: there is no share to list.
        if (f.Multiplier == 1) continue;
        add(unforeseen, "-", p, convert(p, f.Total - f.Sum));
        anyUnforeseen = true;
    }
    if (anyUnforeseen) {
        // lines and list must grow together, since the sorting below uses one index for both.
        lines.push_back(unforeseen.Name);
        list.push_back(std::move(unforeseen));
    }
    for (CategoryFigures& c : list)
        std::stable_sort(c.Items.begin(), c.Items.end(),
                         [](const CategoryItem& a, const CategoryItem& b) { return a.Value > b.Value; });

    std::vector<std::size_t> place(list.size());
    // Positions are sorted instead of the entries, which keeps each entry matched with its text in
    // lines.
    for (std::size_t i = 0; i < place.size(); ++i) place[i] = i;
    // Any order other than 1 sorts by periodic costs, the largest first. Equal sums keep the order
    // of list: categories by name, then the unforeseen costs.
    if (order == 1)
        std::stable_sort(place.begin(), place.end(),
                         [&lines](std::size_t a, std::size_t b) { return CategoryTextLess(lines[a], lines[b]); });
    else
        std::stable_sort(place.begin(), place.end(),
                         [&list](std::size_t a, std::size_t b) { return list[a].PeriodicSum > list[b].PeriodicSum; });
    std::vector<CategoryFigures> sorted;
    sorted.reserve(list.size());
    const Extended total = picture.TotalCostPerUnit;
    for (std::size_t i : place) {
        CategoryFigures& c = list[i];
        c.HasSlice = c.PeriodicSum != 0;
        // The total cost per unit can be 0 while categories hold costs (a
        // calculation that failed early): the share is then taken as 0.
        if (c.HasSlice && total != 0) {
            try {
                // Periodic costs of 30 in a total of 120 make a share of 25. A share beyond money
                // becomes 0, yet the entry keeps its slice.
                c.Share = RoundMoney(c.PeriodicSum / total * 100);
            } catch (const ArithmeticError&) {
                c.Share = Currency();
            }
        }
        // Moving out of list is possible because each position occurs once in place.
        sorted.push_back(std::move(c));
    }
    return sorted;
}

void FollowChange(ProjectFigures& f, const ProjectModel& model, const ModelChange& change, bool undone) {
    // A negative page means that no page lines changed; the inputs and the picture are renewed all
    // the same. The model must already be in its new state, and taking a change back swaps which
    // lines go and which come.
    if (change.Page >= 0) {
        const auto p = static_cast<std::size_t>(change.Page);
        FollowLines(f.Pages[p], model.Pages[p], undone ? change.After : change.Before,
                    undone ? change.Before : change.After);
    }
    f.Inputs = InputsOf(model, f.Pages, f.ByProducts);
    f.Picture = Evaluate(f.Inputs);
}

ProjectFigures EvaluateProject(const ProjectModel& model) {
    ProjectFigures f;
    for (std::size_t p = 0; p < f.Pages.size(); ++p) f.Pages[p] = FiguresOfPage(model.Pages[p]);
    f.ByProducts = ByProductsPerUnit(model.Item);
    // Needs the page totals and the by-products, so both are worked out first.
    f.Inputs = InputsOf(model, f.Pages, f.ByProducts);
    f.Picture = Evaluate(f.Inputs);
    return f;
}

}  // namespace kalmeto
