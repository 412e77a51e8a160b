/*
 * Logs each request before judging it; an empty file path is refused.
 */
#include "FakeShell.h"

namespace kalmeto::test {

bool FakeShell::OpenUrl(const std::string& url) {
    Urls.push_back(url);
    return IsOpenableUrl(url);
}

bool FakeShell::OpenFile(const std::string& path) {
    Files.push_back(path);
    return !path.empty();
}

}  // namespace kalmeto::test
