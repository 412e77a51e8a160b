// Writes a large project for the measurements: ROWS rows on every cost page.
//   kalmeto_make_large ROWS FILE.biz
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Numbers.h"
#include "base/ProgramPaths.h"
#include "project/ProjectFile.h"

int main(int argc, char** argv) {
    using namespace kalmeto;
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: kalmeto_make_large ROWS FILE.biz\n");
        return 2;
    }
    const int rows = std::atoi(argv[1]);
    SetDecimalSeparator(",");
    ProjectImage image;
    image.Header = {2024, 247, 2, Currency::FromUnits(80000), Currency::FromUnits(15000000),
                    Currency::FromUnits(480000), 4, false};
    image.CurrencyName = "руб.";
    image.ProductName = "Хлеб";
    for (int p = 0; p < kPageCount; ++p) {
        CellBlock table = EmptyCostTable();
        table.Rows.clear();
        for (int r = 0; r < rows; ++r) {
            const std::string price = FormatWholeNumber(1 + r % 97) + ",5";
            table.Rows.push_back({price, "2", "", "Категория " + FormatWholeNumber(r % 50),
                                  "Субкатегория " + FormatWholeNumber(r % 7)});
            table.Rows.back()[2] = FormatMoney(Currency::FromUnits(ReadMoney(price).Units() * 2));
        }
        // The percentage pages hold small percentages.
        if (p >= 9) for (auto& row : table.Rows) row = {"", "", "0,0001", "Налоги", ""};
        image.Pages[static_cast<std::size_t>(p)].Bytes = BuildPageRecord(Currency::FromUnits(50000), p % 2 == 0, table);
    }
    image.Notes = {"Большой проект для замеров"};
    const auto bytes = BuildProjectImage(image);
    std::string error;
    if (!WriteFileAtomically(argv[2], std::string(bytes.begin(), bytes.end()), &error)) {
        std::fprintf(stderr, "kalmeto_make_large: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
