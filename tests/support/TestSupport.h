#pragma once
// Helpers shared by the tests: where the sources and the build tree are.
#include <string>

namespace kalmeto::test {

inline std::string SourcePath(const std::string& relative) {
    return std::string(KALMETO_SOURCE_DIR) + "/" + relative;
}

inline std::string BinaryPath(const std::string& relative) {
    return std::string(KALMETO_BINARY_DIR) + "/" + relative;
}

}  // namespace kalmeto::test
