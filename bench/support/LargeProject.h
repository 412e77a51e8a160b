#pragma once
// What the benchmarks and the measuring tools share: the large project (the
// same rows on every cost page), a private folder for a run's files, and a
// stream buffer that drops what is written.
#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

namespace kalmeto::bench {

// Rows on every page of the benchmarks' large project.
constexpr int kLargeRows = 10000;

// The image of a project with `rows` cost rows on every page.
std::vector<std::uint8_t> LargeProjectImage(int rows);

// A folder of its own for this run (with a trailing "/"), removed at exit.
const std::string& BenchFolder();

// The large project with kLargeRows rows, written once into BenchFolder().
const std::string& LargeProjectFile();
// The project of 100,000 rows on every page (the largest a page may hold),
// written once into BenchFolder().
const std::string& LargestProjectFile();
// The project of 1,000 rows on every page, the small end of the same shape.
const std::string& SmallProjectFile();

// The bytes written to the file and flushed to the disk, nothing else: the
// yardstick of a save.
bool WriteFlushed(const std::string& file, const std::string& content);

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace kalmeto::bench
