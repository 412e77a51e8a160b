#include "base/ProgramPaths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmeto {
namespace {

std::string ErrnoText(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& path) {
    if (path.empty()) return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return IsDirectory(path);
}

}  // namespace

const std::string& ProgramFolder() {
    static const std::string folder = [] {
        std::string buffer(PATH_MAX, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        std::string exe;
        if (n > 0 && static_cast<std::size_t>(n) < buffer.size()) exe.assign(buffer.data(), static_cast<std::size_t>(n));
        const auto slash = exe.rfind('/');
        if (slash == std::string::npos) {
            // No /proc: the working folder is the best guess left.
            char cwd[PATH_MAX];
            return WithSlash(::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string("."));
        }
        return exe.substr(0, slash + 1);
    }();
    return folder;
}

std::string DataFolder() {
    const std::string& program = ProgramFolder();
    if (IsDirectory(program + "Demos") || IsDirectory(program + "Help")) return program;
    return program + "../share/kalmeto/";
}

std::string SettingsFilePath() { return SettingsFilePathFor(ProgramFolder()); }

std::string SettingsFilePathFor(const std::string& programFolder) {
    const std::string program = WithSlash(programFolder);
    if (IsDirectory(program) && ::access(program.c_str(), W_OK) == 0) return program + "Kalmeto.ini";
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative XDG paths are to be ignored.
    if (xdg && xdg[0] == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/') base = std::string(home) + "/.config";
    if (base.empty()) return program + "Kalmeto.ini";
    const std::string folder = WithSlash(base) + "kalmeto";
    MakeFolders(folder);
    return folder + "/Kalmeto.ini";
}

bool ReadWholeFile(const std::string& path, std::string& content, std::string* error) {
    // Opened without waiting: opening a pipe for reading would otherwise block
    // until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (error) *error = ErrnoText(path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = path + ": not a regular file";
        ::close(fd);
        return false;
    }
    std::string result;
    result.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = ErrnoText(path, errno);
            ::close(fd);
            return false;
        }
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    content.swap(result);
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    // Write through a symbolic link to the file it names, not over the link.
    std::string target = path;
    struct stat st {};
    bool existed = false;
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (char* real = ::realpath(path.c_str(), nullptr)) {
                target = real;
                std::free(real);
            }
        }
        existed = ::stat(target.c_str(), &st) == 0;
        if (existed && S_ISDIR(st.st_mode)) return fail(path + ": is a folder");
        // Renaming over a device, a pipe or a file the user may not write
        // would replace what is not ours to replace: such a save fails as
        // writing into the file would.
        if (existed && !S_ISREG(st.st_mode)) return fail(path + ": not a regular file");
        if (existed && ::access(target.c_str(), W_OK) != 0) return fail(ErrnoText(path, errno));
    }
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(ErrnoText(temp, errno));
    }
    if (fd < 0) return fail(temp + ": cannot create a temporary file");

    auto abandon = [&](const std::string& text) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(text);
    };
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(ErrnoText(temp, errno));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (existed) (void)::fchmod(fd, st.st_mode & 07777);
    if (::fsync(fd) != 0) return abandon(ErrnoText(temp, errno));
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        return fail(ErrnoText(temp, errno));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(ErrnoText(target, err));
    }
    // The rename itself is made durable by syncing the folder; best effort.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool ReplaceFileByWriting(const std::string& path,
                          const std::function<bool(const std::string& temp, std::string& error)>& write,
                          std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    std::string target = path;
    struct stat st {};
    bool existed = false;
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (char* real = ::realpath(path.c_str(), nullptr)) {
                target = real;
                std::free(real);
            }
        }
        existed = ::stat(target.c_str(), &st) == 0;
        if (existed && S_ISDIR(st.st_mode)) return fail(path + ": is a folder");
        if (existed && !S_ISREG(st.st_mode)) return fail(path + ": not a regular file");
        if (existed && ::access(target.c_str(), W_OK) != 0) return fail(ErrnoText(path, errno));
    }
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(ErrnoText(temp, errno));
    }
    if (fd < 0) return fail(temp + ": cannot create a temporary file");
    ::close(fd);
    std::string why;
    bool written = false;
    try {
        written = write(temp, why);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    if (!written) {
        ::unlink(temp.c_str());
        return fail(why.empty() ? temp + ": not written" : why);
    }
    fd = ::open(temp.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(ErrnoText(temp, err));
    }
    if (existed) (void)::fchmod(fd, st.st_mode & 07777);
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(ErrnoText(temp, err));
    }
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(ErrnoText(target, err));
    }
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace kalmeto
