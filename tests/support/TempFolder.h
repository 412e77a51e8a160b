#pragma once
// A private temporary folder for one test: made with a unique name under the
// system's temporary folder, removed with everything in it when the object
// goes, also when the test failed. Two suites running at once never share one.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kalmeto::test {

class TempFolder {
public:
    // label: a word of the folder's name, to tell whose folder a left one was.
    explicit TempFolder(const std::string& label = "test") {
        std::string pattern = (std::filesystem::temp_directory_path() / ("kalmeto-" + label + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
    }
    ~TempFolder() { Remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of `name` inside the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // The folder's path with a closing slash, to put a name after.
    std::string Prefix() const { return path_.string() + "/"; }

private:
    void Remove() {
        std::error_code ec;
        if (std::filesystem::remove_all(path_, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
        // A test may have closed a folder of its own: open everything again.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
        }
        ::chmod(path_.c_str(), 0700);
        std::filesystem::remove_all(path_, ec);
    }

    std::filesystem::path path_;
};

}  // namespace kalmeto::test
