/*
 * Turns a line-based text description of a demo project into the bytes of a project image.
 * ParseDemoDescription walks the lines, with the current part and page deciding where each one
 * goes, and holds table rows as text until the input ends. BlockOf then passes each table through
 * a TMathSG grid, so the stored block is whatever the grid itself streams. BuildDemo adds the file
 * reading before this and BuildProjectImage after it. Input that is refused ends in a DemoError.
 */
#include "DemoDescription.h"

#include <algorithm>
#include <sstream>

#include "base/Cp1251.h"
#include "base/Numbers.h"
#include "base/StringConstant.h"
#include "components/MathSG.h"
#include "base/ProgramPaths.h"
#include "base/VMathStream.h"

namespace kalmeto::test {

namespace {

// Text of nothing but blanks gives an empty string, so callers need only test empty().
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> Cells(const std::string& line) {
    // "| a | b |" -> {"a", "b"}
    std::vector<std::string> cells;
    std::string body = Trim(line);
    // The closing bar goes first, or it would start one more, empty cell. A lone "|" is left whole
    // and yields a single empty cell.
    if (body.size() >= 2 && body.back() == '|') body.pop_back();
    std::size_t start = 1;
    // The test is <= so that an empty last cell counts: "| a ||" loses its closing bar, start then
    // equals the size 5, and the cells are "a" and "".
    while (start <= body.size()) {
        const std::size_t bar = body.find('|', start);
        const std::size_t end = bar == std::string::npos ? body.size() : bar;
        cells.push_back(Trim(body.substr(start, end - start)));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return cells;
}

// The row completion of the cost table: an empty cost from price and quantity.
std::string CompletedCost(const std::string& price, const std::string& quantity, const std::string& cost) {
    // A cost given in the description wins over the computed one, and a row lacking price or
    // quantity keeps its cost empty.
    if (!cost.empty() || price.empty() || quantity.empty()) return cost;
    return FormatMoney(RoundMoney(ReadMoney(price).ToExtended() * ReadRealNumber(quantity)));
}

struct Table {
    std::vector<std::vector<std::string>> rows;
    bool headerSeen = false;
};

// Each row must hold at least as many cells as columns says; the parser's cell count check ensures
// it. moneyColumns counts from the first data column, so with one fixed column 0 and 2 become grid
// columns 1 and 3.
std::vector<std::uint8_t> BlockOf(const Table& table, int columns, int fixedCols,
                                  const std::vector<int>& moneyColumns) {
    TMathSG grid("demo");
    grid.SetColCount(columns + fixedCols);
    // One row for the headings, left blank, and at least one below it: a table without rows still
    // gets two.
    grid.SetRowCount(1 + std::max<int>(1, static_cast<int>(table.rows.size())));
    grid.SetFixedCols(fixedCols);
    grid.SetFixedRows(1);
    for (int c : moneyColumns) grid.SetColKind(c + fixedCols, ckMoney);
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < columns; ++c) grid.SetCells(c + fixedCols, static_cast<int>(r) + 1, table.rows[r][static_cast<std::size_t>(c)]);
    TMathStream stream;
    grid.SaveToStream(stream);
    return stream.Bytes();
}

}  // namespace

ProjectImage ParseDemoDescription(const std::string& text) {
    // Completed costs land as text in the auxiliary table: write them as a
    // Russian user would see them, whatever the locale of the build.
    struct Separator {
        // The member initializer runs before the constructor body, so the old separator is saved
        // before the comma replaces it. The destructor restores it also when a DemoError leaves
        // the function.
        std::string saved = DecimalSeparator();
        Separator() { SetDecimalSeparator(","); }
        ~Separator() { SetDecimalSeparator(saved); }
    } separator;
    ProjectImage image;
    std::array<Table, kPageCount> pages;
    // Pages the text never mentions keep zero and false here and are still written at the end.
    std::array<Currency, kPageCount> percent{};
    std::array<bool, kPageCount> enabled{};
    Table aux;
    enum class Part { Header, Page, Aux, Notes } part = Part::Header;
    int page = -1;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        throw DemoError("line " + std::to_string(lineNo) + ": " + why + ": " + raw);
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // The file keeps Windows-1251 texts: what it cannot hold would become "?".
        if (Cp1251ToUtf8(Utf8ToCp1251(raw)) != raw) fail("a character Windows-1251 lacks");
        // Tested before trimming, comments and keys: nothing ends the notes, so they must come
        // last, and a line starting with # or | is plain text there.
        if (part == Part::Notes) {
            image.Notes.push_back(raw);
            continue;
        }
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '|') {
            // page is a valid index only in Part::Page, as both are set together; in the header it
            // is still -1.
            Table* table = part == Part::Page ? &pages[static_cast<std::size_t>(page)] : part == Part::Aux ? &aux : nullptr;
            if (!table) fail("a table row outside a page or the auxiliary products");
            std::vector<std::string> cells = Cells(line);
            const std::size_t want = part == Part::Page ? kCostTableColumns : kAuxTableColumns;
            if (cells.size() != want) fail("wrong number of cells");
            // The first row of a table is its headings: its cell count is checked, its words are
            // not. Naming a page again continues the same table, so the second stretch has no
            // heading row.
            if (!table->headerSeen) {
                table->headerSeen = true;
                continue;
            }
            if (part == Part::Page) cells[2] = CompletedCost(cells[0], cells[1], cells[2]);
            else cells[3] = CompletedCost(cells[1], cells[2], cells[3]);
            table->rows.push_back(std::move(cells));
            continue;
        }
        // The first colon splits the line, so a value may hold further ones. Headings without a
        // value need the colon too.
        const auto colon = line.find(':');
        if (colon == std::string::npos) fail("no key");
        const std::string key = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        ProjectHeader& h = image.Header;
        if (key == "Заметки") { part = Part::Notes; continue; }
        if (key == "Побочная продукция") { part = Part::Aux; continue; }
        if (key == "Страница") {
            const auto& names = PageTabNames();
            const auto it = std::find(names.begin(), names.end(), value);
            if (it == names.end()) fail("no such page");
            page = static_cast<int>(it - names.begin());
            part = Part::Page;
            continue;
        }
        if (key == "Непредвиденные") {
            if (part != Part::Page) fail("outside a page");
            // The first comma ends the percentage: "10%, включены" gives 10 and true.
            const auto comma = value.find(',');
            percent[static_cast<std::size_t>(page)] = ReadMoney(value.substr(0, value.find('%')));
            const std::string state = comma == std::string::npos ? "" : Trim(value.substr(comma + 1));
            if (state != "включены" && state != "выключены") fail("write включены or выключены");
            enabled[static_cast<std::size_t>(page)] = state == "включены";
            continue;
        }
        // The part never returns to Header, so project values must precede the first page and the
        // auxiliary products.
        if (part != Part::Header) fail("a project value after the pages began");
        if (key == "Год") h.Year = static_cast<std::uint16_t>(ReadWholeNumber(value));
        else if (key == "Рабочих дней") h.WorkingDays = static_cast<std::uint16_t>(ReadWholeNumber(value));
        else if (key == "Рабочие дни по году") {
            if (value != "да" && value != "нет") fail("write да or нет");
            h.AutoWorkingDays = value == "да";
        } else if (key == "Смен в день") h.ShiftsPerDay = static_cast<std::uint8_t>(ReadWholeNumber(value));
        else if (key == "Часов в смене") h.HoursPerShift = ReadMoney(value);
        else if (key == "Валюта") image.CurrencyName = value;
        else if (key == "Продукция") image.ProductName = value;
        else if (key == "Партия") h.Batch = ReadMoney(value);
        else if (key == "Цена") h.Price = ReadMoney(value);
        else if (key == "Период партии") {
            const auto& names = BatchPeriodNames();
            const auto it = std::find(names.begin(), names.end(), value);
            if (it == names.end()) fail("no such period");
            // The period is stored as its position in the list of names, counted from 0.
            h.BatchPeriod = static_cast<std::uint8_t>(it - names.begin());
        } else if (key == "Угол диаграммы") image.Diagram.RotationAngle = static_cast<std::uint16_t>(ReadWholeNumber(value));
        else if (key == "Порядок диаграммы") {
            if (value != "по затратам" && value != "по алфавиту") fail("write по затратам or по алфавиту");
            image.Diagram.SortOrder = value == "по алфавиту" ? 1 : 0;
        } else fail("unknown key");
    }
    // The memo has no trailing empty line for the file's last line break.
    while (!image.Notes.empty() && image.Notes.back().empty()) image.Notes.pop_back();
    for (int p = 0; p < kPageCount; ++p) {
        // A page record is the percentage, the flag and then the grid block, in that order. The
        // auxiliary table below is the bare block, without a fixed column.
        TMathStream record;
        record.WriteMoney(percent[static_cast<std::size_t>(p)]);
        record.WriteBool(enabled[static_cast<std::size_t>(p)]);
        const auto block = BlockOf(pages[static_cast<std::size_t>(p)], kCostTableColumns, 1, {0, 2});
        record.Write(block.data(), block.size());
        image.Pages[static_cast<std::size_t>(p)].Bytes = record.Bytes();
    }
    image.AuxBlock = BlockOf(aux, kAuxTableColumns, 0, {1});
    return image;
}

std::vector<std::uint8_t> BuildDemo(const std::string& descriptionPath) {
    std::string text, error;
    // A file that cannot be read is reported as a DemoError carrying the reader's own message.
    if (!ReadWholeFile(descriptionPath, text, &error)) throw DemoError(error);
    return BuildProjectImage(ParseDemoDescription(text));
}

}  // namespace kalmeto::test
