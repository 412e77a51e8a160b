/*
 * Builds projects of a given row count in memory, writes them to files and hands out the paths.
 * Each size sits in a function-local static, so its file is generated on the first request and
 * reused until the process ends. The files share one temporary folder, whose static is completed
 * while the first path is being initialised; at exit the paths therefore go first and the folder
 * is removed after them, with everything in it.
 */
#include "LargeProject.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/Numbers.h"
#include "base/ProgramPaths.h"
#include "project/ProjectFile.h"

namespace kalmeto::bench {

std::vector<std::uint8_t> LargeProjectImage(int rows) {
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
            // The comma needs the separator set at the top. Row 0 gives 1,5 with a sum of 3, row
            // 96 gives 97,5, and row 97 starts again at 1,5.
            const std::string price = FormatWholeNumber(1 + r % 97) + ",5";
            table.Rows.push_back({price, "2", FormatMoney(Currency::FromUnits(ReadMoney(price).Units() * 2)),
                                  "Категория " + FormatWholeNumber(r % 50), "Субкатегория " + FormatWholeNumber(r % 7)});
        }
        // The percentage pages hold small percentages.
        if (p >= 9) for (auto& row : table.Rows) row = {"", "", "0,0001", "Налоги", ""};
        image.Pages[static_cast<std::size_t>(p)].Bytes = BuildPageRecord(Currency::FromUnits(50000), p % 2 == 0, table);
    }
    image.Notes = {"Большой проект для замеров"};
    return BuildProjectImage(image);
}

namespace {

struct Folder {
    std::string path;
    Folder() {
        // mkdtemp overwrites the six X's in place, so it needs a writable string, and path can be
        // taken from it only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "kalmeto-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern + "/";
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::string& BenchFolder() {
    static const Folder folder;
    return folder.path;
}

namespace {

std::string WriteLargeProject(int rows, const char* name) {
    const auto bytes = LargeProjectImage(rows);
    const std::string file = BenchFolder() + name;
    WriteFileAtomically(file, std::string(bytes.begin(), bytes.end()));
    return file;
}

}  // namespace

const std::string& LargeProjectFile() {
    static const std::string path = WriteLargeProject(kLargeRows, "Large.biz");
    return path;
}

const std::string& LargestProjectFile() {
    static const std::string path = WriteLargeProject(100000, "Largest.biz");
    return path;
}

bool WriteFlushed(const std::string& file, const std::string& content) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so each pass goes on from done. An error or a zero
    // count leaves done short and the result false; empty content skips the loop but is still
    // flushed.
    while (fd >= 0 && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool written = fd >= 0 && done == content.size() && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return written;
}

const std::string& SmallProjectFile() {
    static const std::string path = WriteLargeProject(1000, "Small.biz");
    return path;
}

}  // namespace kalmeto::bench
