// Writes a large project for the measurements: ROWS rows on every cost page.
//   kalmeto_make_large ROWS FILE.biz
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LargeProject.h"
#include "base/ProgramPaths.h"
#include "project/ProjectFile.h"

int main(int argc, char** argv) {
    using namespace kalmeto;
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: kalmeto_make_large ROWS FILE.biz\n");
        return 2;
    }
    const int rows = std::atoi(argv[1]);
    const auto bytes = bench::LargeProjectImage(rows);
    std::string error;
    if (!WriteFileAtomically(argv[2], std::string(bytes.begin(), bytes.end()), &error)) {
        std::fprintf(stderr, "kalmeto_make_large: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
