// The report's picture made from the project model and its figures: the
// texts every window shows for them, without any window.
#include "project/Report.h"

#include <map>

#include "base/Cp1251.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "model/Figures.h"
#include "project/ReportWriting.h"
#include "windows/FinancingTexts.h"
#include "windows/DiagramWindow.h"
#include "windows/ScenarioTexts.h"

namespace kalmeto {

namespace {

// The limit counts bytes, and a Cyrillic letter takes two in UTF-8: 127 letters are 254 bytes and
// pass as they are, 128 letters are 256 bytes and go through Utf8Prefix.
std::string Cut(std::string_view text) { return std::string(text.size() <= 255 ? text : Utf8Prefix(text, 255)); }

// Rounded as money; "" when it does not fit.
std::string MoneyOrEmpty(Extended x) {
    try {
        return FormatMoney(RoundMoney(x));
    } catch (const ArithmeticError&) {
        return {};
    }
}

// A slice's share as the diagram's chart holds it.
std::string ShareText(Currency share) {
    // Unlike MoneyOrEmpty, a share that does not fit as money still gets a text, the plain real
    // number, so its slice is not left without a value.
    try {
        return FormatMoney(RoundMoney(share.ToExtended()));
    } catch (const ArithmeticError&) {
        return FormatReal(share.ToExtended());
    }
}

// The texts of a per-period row from cell `from` as its table shows them:
// the share with "%", the periods as money, empty where not reached or not shown.
void PutRow(std::vector<std::string>& cells, std::size_t at, const PeriodRow& row, int from = 0) {
    // Cell i lands at `at` + i whatever `from` is, so starting at 1 leaves cells[at] as the caller
    // filled it. The vector must already hold at least at + 9 cells.
    for (int i = from; i < 9; ++i) {
        const MoneyCell& cell = row.Cells[static_cast<std::size_t>(i)];
        std::string text;
        if (i < row.Reached && cell.Shown) text = FormatMoney(cell.Value) + (i == 0 ? "%" : "");
        cells[at + static_cast<std::size_t>(i)] = std::move(text);
    }
}

// A table of the period columns: the header, then a labelled row each.
ReportTable PeriodTable(std::vector<std::string> header, const std::vector<std::pair<std::string, const PeriodRow*>>& rows) {
    ReportTable table{std::move(header)};
    for (const auto& [label, row] : rows) {
        // One cell for the label and nine for PutRow, which starts behind it.
        std::vector<std::string> cells(10);
        cells[0] = label;
        PutRow(cells, 1, *row);
        table.push_back(std::move(cells));
    }
    return table;
}

// The investments page by category as the financing takes them: each
// category's costs (those without one by the untitled name), then the
// page's unforeseen share.
std::vector<InvestmentCategory> InvestmentsByCategory(const ProjectModel& model, const PageFigures& page) {
    // Lines of one category add up under its name, and the map keeps the names in byte order.
    // Names are cut before they become keys, so long names that are equal once cut share one sum.
    std::map<std::string, Extended> sums;
    for (const CostLine& line : model.Pages[0].Lines) {
        // Blank costs and costs that do not fit are passed over before Value() is asked for.
        if (line.Cost.Empty() || !line.Cost.Fits()) continue;
        const std::string name = line.Category.empty() ? UntitledCategoryName() : Cut(line.Category);
        sums[name] += line.Cost.Value().ToExtended();
    }
    std::optional<Extended> unforeseen;
    // A multiplier of exactly 1 leaves the optional empty. Otherwise the share is the difference:
    // a total of 1100 over a sum of 1000 gives 100.
    if (page.Multiplier != 1) unforeseen = page.Total - page.Sum;
    return InvestmentCategories(sums, unforeseen);
}

// The diagram as its window shows it: the list, the slices (the first
// line's slice highlighted, as the window selects it) and each category's
// sums as its line shows them.
void Diagram(ReportPicture& p, const ProjectModel& model, const ProjectFigures& f) {
    const EconomicPicture& e = f.Picture;
    p.RotationAngle = static_cast<std::int16_t>(model.Diagram.RotationAngle);
    // The order as kept (a damaged file's too); another than the two known lists by costs.
    p.SortOrder = model.Diagram.SortOrder;
    const int order = model.Diagram.SortOrder == 1 ? 1 : 0;
    // The report takes each category's sums, none of its items.
    const std::vector<CategoryFigures> categories = CategoryBreakdown(model, f.Pages, e, order, false);
    int k = 0;
    // Slice number per list line, -1 for a category without one. Slices are numbered without gaps:
    // if the second of three categories has none, this becomes 0, -1, 1.
    std::vector<int> slices(categories.size(), -1);
    std::vector<Color> colors(categories.size(), 0);
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const CategoryFigures& c = categories[i];
        const bool unforeseen = c.Name == UnforeseenCategoryName();
        // The leading space counts towards the 255 bytes, so a name of exactly 255 bytes is
        // already shortened here.
        p.DiagramList.push_back(unforeseen ? c.Name : Cut(" " + c.Name));
        if (!c.HasSlice) continue;
        // The colour is taken with k before the next line advances it, so it belongs to this
        // slice's own number.
        colors[i] = SliceColor(k, c.Share);
        slices[i] = k++;
        const std::string color = ColorText(colors[i]);
        p.Slices.push_back({Cut(c.Name) + " " + FormatMoney(c.Share) + "%", ShareText(c.Share),
                            i == 0 ? ColorText(kHighlightColor) : color, color});
    }
    // A second pass, since it reads the list texts, slice numbers and colours the first one
    // filled.
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const CategoryFigures& c = categories[i];
        ReportCategory rc;
        // The name is taken back from the list text without its leading space. The loop below
        // drops leading no-break spaces, two bytes each in UTF-8, and trims again because ordinary
        // spaces may follow them.
        rc.Name = Trimmed(p.DiagramList[i]);
        while (rc.Name.rfind("\xC2\xA0", 0) == 0) rc.Name = Trimmed(rc.Name.substr(2));
        // A sum that cannot be spread over the periods leaves both texts empty, while the one-time
        // sum and the share are still filled below.
        try {
            const PeriodRow row = PeriodRowOf(c.PeriodicSum, e);
            std::vector<std::string> cells(9);
            PutRow(cells, 0, row);
            rc.PerYear = cells[1];
            rc.PerUnit = cells[8];
        } catch (const ArithmeticError&) {
        }
        rc.OneTime = MoneyOrEmpty(c.InvestmentSum);
        if (slices[i] >= 0) {
            rc.Color = ColorText(colors[i]);
            rc.Share = ShareText(c.Share) + "%";
        }
        p.CategorySums.push_back(std::move(rc));
    }
}

}  // namespace

// Everything except the cost pages is put into one picture first; then the pages go to the sink
// one by one between Begin and End, so a writer need not hold them all at once.
void StreamReport(const ProjectModel& model, const ProjectFigures& f, const ReportSource& source, ReportSink& sink) {
    const EconomicPicture& e = f.Picture;
    using S = EconomicStep;
    ReportPicture p;
    p.File = source.File;
    p.ProjectName = source.ProjectName;
    p.Author = source.Author;
    p.FormatVersion = source.FormatVersion;
    p.CalculationError = e.Failed();

    const Calendar& dates = model.Dates;
    const Extended days = DaysInYear(dates.Year);
    p.Calendar = {{CalendarLabels()[0], FormatWholeNumber(dates.Year)},
                  {CalendarLabels()[1], dates.AutoWorkingDays ? FormatReal(days) : FormatWholeNumber(dates.WorkingDays)},
                  {CalendarLabels()[2], FormatWholeNumber(dates.ShiftsPerDay)},
                  {CalendarLabels()[3], FormatMoney(dates.HoursPerShift)},
                  {CalendarLabels()[4], Cut(dates.CurrencyName)}};
    p.StatusLine = {"суток — " + FormatReal(days), "недель — " + FormatMoney(RoundMoney(days / 7))};
    const Product& item = model.Item;
    // A period outside 0 to kPeriodCount - 1 falls back to 0, because the value is used as an
    // index into the names below.
    const int period = item.BatchPeriod >= 0 && item.BatchPeriod < kPeriodCount ? item.BatchPeriod : 0;
    p.ProductName = Cut(item.Name);
    p.Batch = item.Batch.Text();
    p.BatchPeriod = BatchPeriodNames()[static_cast<std::size_t>(period)];
    p.Price = item.Price.Text();

    const auto& headers = PeriodColumnHeaders();
    const auto& labels = ProfitRowLabels();
    std::vector<std::string> profitHeader(headers.begin(), headers.end());
    profitHeader[0] = labels[0];
    p.ProfitTable = PeriodTable(std::move(profitHeader), {{labels[1], &e.RevenueRow},
                                                                    {labels[2], &e.TotalCostRow},
                                                                    {labels[3], &e.NetProfitRow}});
    std::vector<std::string> costsHeader{"Затраты на страницах"};
    costsHeader.insert(costsHeader.end(), headers.begin() + 1, headers.end());
    std::vector<std::pair<std::string, const PeriodRow*>> costRows;
    // Page 0, the investments, is left out: the rows run from page 1 to page 10.
    for (std::size_t page = 1; page <= 10; ++page) costRows.push_back({Quoted(PageTabNames()[page]), &e.CostRows[page]});
    costRows.push_back({"Всего", &e.TotalCostRow});
    p.CostSummary = PeriodTable(std::move(costsHeader), costRows);
    {
        std::vector<std::string> header(10);
        header[0] = p.ProductName;
        // Columns 0 and 1 hold the row's label and its unit, so the period headers start at column
        // 2 and header[1] stays empty.
        for (std::size_t c = 2; c < 10; ++c) header[c] = headers[c];
        std::vector<std::string> units(10), revenue(10);
        units[0] = "Количество";
        units[1] = "(единиц)";
        revenue[0] = "Стоимость партии";
        revenue[1] = "(" + Cut(dates.CurrencyName) + ")";
        // Starting from cell 1 keeps the unit text already in units[1]; the row's cell 1 lands in
        // units[2].
        PutRow(units, 1, e.Units, 1);
        PutRow(revenue, 1, e.Revenue, 1);
        p.ProductTable = {std::move(header), std::move(units), std::move(revenue)};
    }
    p.AuxProducts = {{"Наименование продукции", "Цена", "Количество", "Стоимость"}};
    for (const ByProductLine& line : item.ByProducts)
        p.AuxProducts.push_back({line.Name, line.Price.Text(), line.Quantity, line.Cost});

    const bool breakEven = e.Passed(S::BreakEven) && e.HasBreakEven;
    p.BreakEvenValue = breakEven ? FormatMoney(e.BreakEvenShown) : std::string();
    p.BreakEvenPeriod = p.BatchPeriod;
    p.TakeEnabled = breakEven;
    p.Investments = f.Pages[0].Known() ? MoneyOrEmpty(f.Pages[0].Total) : std::string();
    // Three outcomes: empty when the calculation did not get through this step, the "no profit"
    // text when it did without a result, otherwise the amount.
    if (!e.Passed(S::AnnualProfit))
        p.AnnualProfit.clear();
    else
        p.AnnualProfit = e.HasAnnualProfit ? FormatMoney(e.AnnualProfitShown) : std::string(texts::NoProfit);
    // Stays three empty texts when the payback step was not passed, so the table below still gets
    // its three labelled rows.
    std::array<std::string, 3> payback;
    if (e.Passed(S::Payback)) {
        if (e.HasPayback)
            payback = {FormatWholeNumber(e.PaybackYears), FormatWholeNumber(e.PaybackMonths), FormatMoney(e.PaybackDaysShown)};
        else
            payback = {texts::NoPayback, texts::NoPayback, texts::NoPayback};
    }
    for (std::size_t r = 0; r < 3; ++r) p.PaybackTable.push_back({PaybackLabels()[r], payback[r]});
    p.Notes = model.Notes;
    p.Categories = KnownCategories(model);
    Diagram(p, model, f);

    p.Inputs = f.Inputs;
    p.Economics = e;
    // The investments are handed over as a callable, so they are summed up only on demand. It
    // captures by reference and must not be kept beyond this call.
    AddEngineFigures(p, {model.Plan, model.Financing, model.Scenarios, model.Risk, dates.Year, source.TargetProfit},
                     [&] { return InvestmentsByCategory(model, f.Pages[0]); });

    // The picture must be complete by now: the sink may write from it at once, and what it puts
    // out here cannot be corrected later.
    sink.Begin(p);
    for (int page = 0; page < kPageCount; ++page) {
        const CostPage& cp = model.Pages[static_cast<std::size_t>(page)];
        const PageFigures& pf = f.Pages[static_cast<std::size_t>(page)];
        ReportPage rp;
        rp.Tab = PageTabNames()[static_cast<std::size_t>(page)];
        // Pages from index 9 on are measured in percent, the ones before in the project's
        // currency.
        const std::string unit = page >= 9 ? "\"%\"" : "денежная единица \"" + Cut(dates.CurrencyName) + "\"";
        rp.Title = "   " + PageTitles()[static_cast<std::size_t>(page)] + "." + "    " + "Единица измерения" + " — " + unit;
        rp.UnforeseenEnabled = cp.UnforeseenEnabled;
        // A page the file has no record of (the shift page of a first-version
        // file) shows its percentage as 0.
        rp.UnforeseenPercent = cp.Present ? cp.UnforeseenPercent.Text() : FormatMoney(Currency());
        // Points into the model instead of copying the lines, so the model has to outlive any use
        // of the page.
        rp.Lines = &cp.Lines;
        // The plain sum is blank only for an unreadable cost or an amount that does not fit; the
        // unforeseen part and the total also need the page's figures to be known.
        rp.Totals = {pf.CostUnreadable ? std::string() : MoneyOrEmpty(pf.Sum),
                     pf.Known() ? MoneyOrEmpty(pf.Unforeseen()) : std::string(),
                     pf.Known() ? MoneyOrEmpty(pf.Total) : std::string()};
        sink.Page(rp);
    }
    sink.End(p);
}

ReportPicture CollectReport(const ProjectModel& model, const ProjectFigures& figures, const ReportSource& source) {
    PictureSink sink;
    StreamReport(model, figures, source, sink);
    // The explicit move matters: a member of a local object is not moved by a plain return, and
    // the whole picture would be copied.
    return std::move(sink.picture);
}

}  // namespace kalmeto
