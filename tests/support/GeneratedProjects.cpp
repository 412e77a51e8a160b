/*
 * Turns one seed into a whole project image. A single random engine runs through the header, then
 * the cost pages in order, then the by-product table, so each draw depends on those before it. Row
 * texts are drawn first and packed into page records by CostPageRecord, which also serves callers
 * with rows of their own.
 */
#include "GeneratedProjects.h"

#include <random>
#include <string>
#include <vector>

#include "base/Numbers.h"

namespace kalmeto::test {

std::vector<std::uint8_t> CostPageRecord(const std::vector<std::vector<std::string>>& rows, Currency percent,
                                         bool enabled) {
    CellBlock table;
    table.Kinds = {7, 0, 7, 0, 0};
    table.Rows = rows.empty() ? std::vector<std::vector<std::string>>{std::vector<std::string>(5)} : rows;
    return BuildPageRecord(percent, enabled, table);
}

namespace {

using Row = std::vector<std::string>;


std::string Money(std::mt19937& random, int low, int high, int decimals) {
    std::uniform_int_distribution<int> whole(low, high), fraction(0, 9999);
    std::string text = std::to_string(whole(random));
    if (decimals > 0) {
        // Adding 10000 keeps leading zeros: 705 becomes "10705", and two decimals give "07". Four
        // digits are the most this can supply.
        std::string f = std::to_string(10000 + fraction(random)).substr(1, static_cast<std::size_t>(decimals));
        text += "," + f;
    }
    return text;
}

}  // namespace

ProjectImage GeneratedProject(unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    ProjectImage image;
    // A braced list is evaluated left to right, so adding or moving a draw here changes everything
    // generated after it.
    image.Header = {static_cast<std::uint16_t>(2020 + pick(7)), static_cast<std::uint16_t>(200 + pick(100)),
                    static_cast<std::uint8_t>(1 + pick(3)), ReadMoney(Money(random, 6, 12, 1)),
                    ReadMoney(Money(random, 50, 5000, 2)), ReadMoney(Money(random, 200, 900, 4)),
                    static_cast<std::uint8_t>(pick(7)), false};
    image.CurrencyName = "руб.";
    image.ProductName = "Изделие " + std::to_string(seed);
    const std::vector<std::string> categories = {"Сырьё", "Аренда", "Зарплата", "Налоги \"местные\"", ""};
    for (int p = 0; p < kPageCount; ++p) {
        std::vector<Row> rows;
        const int count = pick(6);
        for (int i = 0; i < count; ++i) {
            const bool percent = p >= 9;
            // Pages from 9 on hold percentages. The bound is on the whole part, so a price reaches
            // 3,99; times 4 over five rows the costs sum to at most 79,80, below 100.
            const std::string price = Money(random, percent ? 0 : 1, percent ? 3 : (p == 1 ? 40 : 3000), 2);
            const std::string quantity = std::to_string(1 + pick(4));
            const std::string cost = FormatMoney(RoundMoney(ReadRealNumber(price) * ReadRealNumber(quantity)));
            rows.push_back({price, quantity, cost, categories[static_cast<std::size_t>(pick(5))], "статья " + std::to_string(i)});
        }
        image.Pages[static_cast<std::size_t>(p)].Bytes = CostPageRecord(rows, ReadMoney(std::to_string(pick(15))), pick(2) == 0);
    }
    CellBlock aux = EmptyAuxTable();
    if (pick(2) == 0) aux.Rows = {{"Отходы", "1,5", "2", "3"}, {"Упаковка", "", "", "0,75"}};
    image.AuxBlock = BuildCellBlock(aux);
    return image;
}

}  // namespace kalmeto::test
