#include "base/ProgramPaths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Parallel.h"

namespace kalmeto {
namespace {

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

bool HoldsProgramData(const std::string& programFolder) {
    const std::string program = WithSlash(programFolder);
    return IsDirectory(program + "Demos") || IsDirectory(program + "Help");
}

std::string DataFolder() {
    const std::string& program = ProgramFolder();
    if (HoldsProgramData(program)) return program;
    return program + "../share/kalmeto/";
}

std::string SettingsFilePath() { return SettingsFilePathFor(ProgramFolder()); }

std::string SettingsFilePathFor(const std::string& programFolder) {
    const std::string program = WithSlash(programFolder);
    // An installed program never writes beside itself, not even when run by
    // someone who may (root and /usr/bin).
    if (HoldsProgramData(program) && ::access(program.c_str(), W_OK) == 0) return program + "Kalmeto.ini";
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative XDG paths are to be ignored.
    if (xdg && xdg[0] == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/') base = std::string(home) + "/.config";
    else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] == '/')
        base = std::string(user->pw_dir) + "/.config";
    if (base.empty()) return program + "Kalmeto.ini";
    const std::string folder = WithSlash(base) + "kalmeto";
    MakeFolders(folder);
    return folder + "/Kalmeto.ini";
}

std::string SystemErrorText(int err) {
    switch (err) {
        case EACCES: return "Отказано в доступе";
        case EPERM: return "Операция не позволена";
        case ENOENT: return "Нет такого файла или каталога";
        case ENOTDIR: return "Часть пути не является каталогом";
        case EISDIR: return "Это каталог";
        case ENOSPC: return "Нет места на устройстве";
        case EDQUOT: return "Превышена дисковая квота";
        case EROFS: return "Файловая система доступна только для чтения";
        case EFBIG: return "Файл слишком велик";
        case ENAMETOOLONG: return "Слишком длинное имя файла";
        case ELOOP: return "Слишком много уровней символических ссылок";
        case EIO: return "Ошибка ввода-вывода";
        case EMFILE: return "Слишком много открытых файлов";
        case ENFILE: return "Слишком много открытых файлов в системе";
        case ENOMEM: return "Недостаточно памяти";
        case EBUSY: return "Устройство или ресурс занято";
        case ETXTBSY: return "Текстовый файл занят";
        case EEXIST: return "Файл существует";
        case EXDEV: return "Недопустимая ссылка между устройствами";
        case EINVAL: return "Недопустимый аргумент";
        case EAGAIN: return "Ресурс временно недоступен";
        case ENXIO: return "Нет такого устройства или адреса";
        case ENODEV: return "Нет такого устройства";
        case EINTR: return "Системный вызов прерван";
        case ESTALE: return "Устаревший дескриптор файла";
        case EOVERFLOW: return "Значение слишком велико для типа данных";
        case ETIMEDOUT: return "Время ожидания соединения истекло";
        case ENOTCONN: return "Нет соединения";
        default: return "Системная ошибка " + std::to_string(err);
    }
}

std::string FileProblem::Reason() const {
    switch (kind) {
        case None: return std::string();
        case Folder: return "Это папка, а не файл";
        case NotRegular: return "Это не обычный файл";
        case TooLarge: return "Файл слишком велик (" + std::to_string(size) + " байт)";
        case Missing:
        case System: break;
    }
    return SystemErrorText(err);
}

void FileBytes::resize(std::size_t size) {
    if (size > capacity_) {
        std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[size]);
        if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = size;
    }
    size_ = size;
}

namespace {

// A file of this size or more is read in parts side by side.
constexpr std::size_t kReadInPartsFrom = std::size_t{8} << 20;
constexpr std::size_t kReadPartSize = std::size_t{4} << 20;
constexpr std::size_t kMaxReadParts = 8;

struct PartRead {
    std::size_t got = 0;
    int err = 0;
};

// Reads [at, at + size) of the file into out: fewer bytes when the file ends
// before, err set when a read fails.
PartRead ReadPart(int fd, std::uint8_t* out, std::size_t at, std::size_t size) {
    PartRead part;
    while (part.got < size) {
        const ssize_t n = ::pread(fd, out + part.got, size - part.got, static_cast<off_t>(at + part.got));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            part.err = errno;
            break;
        }
        part.got += static_cast<std::size_t>(n);
    }
    return part;
}

// The first size bytes of the file read in parts side by side into out, as
// one read after the other would have: the bytes up to the first part that
// ends early (the file is shorter than it was), or the error of the first
// part that fails after all before it were whole.
PartRead ReadInParts(int fd, std::uint8_t* out, std::size_t size) {
    const std::size_t parts = std::min(kMaxReadParts, std::max<std::size_t>(1, size / kReadPartSize));
    const std::size_t each = (size + parts - 1) / parts;
    std::vector<std::future<PartRead>> reads;
    reads.reserve(parts);
    for (std::size_t at = 0; at < size; at += each) {
        const std::size_t n = std::min(each, size - at);
        reads.push_back(StartBeside([fd, out, at, n] { return ReadPart(fd, out + at, at, n); }));
    }
    std::vector<PartRead> done;
    done.reserve(reads.size());
    for (auto& read : reads) done.push_back(read.get());
    PartRead whole;
    for (std::size_t i = 0; i < done.size(); ++i) {
        whole.got += done[i].got;
        if (done[i].err != 0) {
            whole.err = done[i].err;
            break;
        }
        if (done[i].got < std::min(each, size - i * each)) break;
    }
    return whole;
}

// Reads straight into the content's memory: sized to the file, grown should
// the file grow while it is read.
template <class Content>
bool ReadWholeFileInto(const std::string& path, Content& content, std::string* error, std::uint64_t maxSize,
                       FileProblem* problem) {
    auto fail = [&](FileProblem::Kind kind, int err, std::uint64_t size = 0) {
        FileProblem p;
        p.kind = kind;
        p.err = err;
        p.size = size;
        if (error) *error = path + ": " + p.Reason();
        if (problem) *problem = p;
        return false;
    };
    // Opened without waiting: opening a pipe for reading would otherwise block
    // until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ENOENT || err == ENOTDIR) return fail(FileProblem::Missing, err);
        // A folder cannot be opened for reading on every system; say what it is.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(FileProblem::Folder, err);
        return fail(FileProblem::System, err);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(FileProblem::System, errno);
    if (S_ISDIR(st.st_mode)) return fail(FileProblem::Folder, 0);
    if (!S_ISREG(st.st_mode)) return fail(FileProblem::NotRegular, 0);
    // The size is known before a byte is read: a file too large is refused
    // without reading it.
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxSize) return fail(FileProblem::TooLarge, 0, size);
    Content result;
    // One byte more than the file holds, so that the end is seen in one read.
    result.resize(static_cast<std::size_t>(size) + 1);
    std::size_t have = 0;
    if constexpr (std::is_same_v<Content, FileBytes>) {
        if (size >= kReadInPartsFrom) {
            const PartRead first = ReadInParts(fd, result.data(), static_cast<std::size_t>(size));
            if (first.err != 0) return fail(FileProblem::System, first.err);
            have = first.got;
        }
    }
    for (;;) {
        if (have == result.size()) {
            // A file that grows while it is read is held to the same limit,
            // as soon as it passes it: the buffer grows to one byte beyond
            // the limit at most.
            if (have > maxSize) return fail(FileProblem::TooLarge, 0, have);
            std::size_t grown = have + std::max<std::size_t>(have / 2, 65536);
            if (maxSize < grown - 1) grown = static_cast<std::size_t>(maxSize) + 1;
            result.resize(grown);
        }
        const ssize_t n = ::pread(fd, &result[have], result.size() - have, static_cast<off_t>(have));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(FileProblem::System, errno);
        }
        have += static_cast<std::size_t>(n);
    }
    if (have > maxSize) return fail(FileProblem::TooLarge, 0, have);
    result.resize(have);
    content.swap(result);
    if (problem) *problem = FileProblem{};
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& content, std::string* error, std::uint64_t maxSize,
                   FileProblem* problem) {
    return ReadWholeFileInto(path, content, error, maxSize, problem);
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& content, std::string* error,
                   std::uint64_t maxSize, FileProblem* problem) {
    return ReadWholeFileInto(path, content, error, maxSize, problem);
}

bool ReadWholeFile(const std::string& path, FileBytes& content, std::string* error, std::uint64_t maxSize,
                   FileProblem* problem) {
    return ReadWholeFileInto(path, content, error, maxSize, problem);
}

void GiveBackFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    stamp.nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return stamp;
}

bool FollowLinks(const std::string& path, std::string& target, int* err) {
    std::string current = path;
    // The system's own limit on links followed in one path.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ELOOP) break;
            // Nothing there (yet): the file is created where the path points.
            target = current;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
            if (err) *err = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        if (link.empty()) {
            if (err) *err = ENOENT;
            return false;
        }
        if (link[0] == '/') {
            current = link;
        } else {
            const auto slash = current.rfind('/');
            current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
    }
    if (err) *err = ELOOP;
    return false;
}

namespace {

// ".NAME.PID.N.tmp": a temporary file of a save of NAME by process PID.
bool TemporaryOf(const std::string& entry, const std::string& name, pid_t& pid) {
    const std::string prefix = "." + name + ".";
    const std::string suffix = ".tmp";
    if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    const auto dot = middle.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == middle.size() || dot > 9) return false;
    for (std::size_t i = 0; i < middle.size(); ++i)
        if (i != dot && (middle[i] < '0' || middle[i] > '9')) return false;
    pid = static_cast<pid_t>(std::stol(middle.substr(0, dot)));
    return pid > 0;
}

// Removes what saves of folder + name by processes that no longer run left
// behind (a save killed between writing its temporary file and the rename).
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        pid_t pid = 0;
        const std::string entryName = entry->d_name;
        if (!TemporaryOf(entryName, name, pid) || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // that save may still be running
        stale.push_back(entryName);
    }
    ::closedir(dir);
    for (const std::string& entryName : stale) {
        const std::string full = folder + entryName;
        struct stat st {};
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
    }
}

// The process's umask, read without changing it (setting it back and forth
// would race with the files other threads create meanwhile).
unsigned CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        unsigned mask = 0;
        bool digits = false;
        for (char c : line.substr(6)) {
            if (c >= '0' && c <= '7') {
                mask = mask * 8 + static_cast<unsigned>(c - '0');
                digits = true;
            } else if (c != ' ' && c != '\t') {
                break;
            }
        }
        if (digits) return mask & 0777;
    }
    return 022;  // the usual one, where the system does not tell
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error, std::string* reason,
                         unsigned newFileMode) {
    return WriteFileAtomicallyAsMade(path, [content](const PutPiece& put) { put(content); }, error, reason,
                                     newFileMode);
}

bool WriteFileAtomicallyAsMade(const std::string& path, const std::function<void(const PutPiece& put)>& produce,
                               std::string* error, std::string* reason, unsigned newFileMode) {
    auto fail = [&](const std::string& what, const std::string& why) {
        if (error) *error = what + ": " + why;
        if (reason) *reason = why;
        return false;
    };
    auto failErr = [&](const std::string& what, int err) { return fail(what, SystemErrorText(err)); };
    // Through a symbolic link the file it names is written, and the link stays.
    std::string target;
    int linkError = 0;
    if (!FollowLinks(path, target, &linkError)) return failErr(path, linkError);
    struct stat st {};
    bool existed = false;
    if (::stat(target.c_str(), &st) == 0) {
        existed = true;
        if (S_ISDIR(st.st_mode)) return fail(path, "Это папка, а не файл");
        // Renaming over a device, a pipe or a file the user may not write
        // would replace what is not ours to replace: such a save fails as
        // writing into the file would.
        if (!S_ISREG(st.st_mode)) return fail(path, "Это не обычный файл");
        if (::access(target.c_str(), W_OK) != 0) return failErr(path, errno);
    } else if (errno != ENOENT) {
        return failErr(path, errno);
    }
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Before the new temporary file: on a full disk the room they took may be
    // what this save needs.
    RemoveStaleTemporaries(folder, name);

    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
        // Readable by the user alone while it is written: the file's own
        // mode comes once the content is there.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return failErr(path, errno);
    }
    if (fd < 0) return fail(path, "Не удаётся создать временный файл");

    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return failErr(path, err);
    };
    int writeError = 0;
    const PutPiece put = [fd, &writeError](std::string_view piece) {
        const char* p = piece.data();
        std::size_t left = piece.size();
        while (left > 0 && writeError == 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0) {
                if (errno != EINTR) writeError = errno;
                continue;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        return writeError == 0;
    };
    try {
        produce(put);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (writeError != 0) return abandon(writeError);
    if (existed) {
        // The owner where the user may set it (root may, others only keep
        // their own or pass the file to one of their groups); then the mode,
        // which a change of owner may have cut.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        (void)::fchmod(fd, st.st_mode & 07777);
    } else if ((newFileMode & ~CurrentUmask() & 0777) != 0600) {
        // A new file gets the mode asked for, as the umask allows it.
        (void)::fchmod(fd, static_cast<mode_t>(newFileMode & ~CurrentUmask() & 0777));
    }
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return failErr(path, err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return failErr(path, err);
    }
    // The rename itself is made durable by syncing the folder; best effort.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace kalmeto
