#pragma once
// A shell for the tests: records what it was asked to open.
#include <string>
#include <vector>

#include "ports/Shell.h"

namespace kalmeto::test {

class FakeShell : public Shell {
public:
    std::vector<std::string> Urls;   // every OpenUrl, refused ones included
    std::vector<std::string> Files;  // every OpenFile
    bool OpenUrl(const std::string& url) override;
    bool OpenFile(const std::string& path) override;
};

}  // namespace kalmeto::test
