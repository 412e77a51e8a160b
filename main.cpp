// Kalmeto: the program entry. Parses the arguments, then starts the windows or
// runs a headless command.
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char* const kUsage =
    "Использование: kalmeto [ФАЙЛ.biz]\n"
    "  --help       эта справка\n"
    "  --version    версия программы\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) { std::cout << kUsage; return 0; }
        if (std::strcmp(argv[i], "--version") == 0) { std::cout << "kalmeto " KALMETO_VERSION "\n"; return 0; }
    }
    std::cerr << kUsage;
    return 1;
}
