#include "project/Headless.h"

#include <iostream>

namespace kalmeto {

bool IsHeadlessCommand(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a == "--report" || a == "--convert") return true;
    return false;
}

int RunHeadlessCommand(const std::vector<std::string>&) {
    std::cerr << "kalmeto: this command is not available yet\n";
    return 1;
}

}  // namespace kalmeto
