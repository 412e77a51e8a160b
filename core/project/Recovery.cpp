#include "project/Recovery.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "base/Numbers.h"
#include "base/ProgramPaths.h"
#include "base/StringConstant.h"
#include "mainwindow/MainWindow.h"
#include "ports/Dialogs.h"
#include "project/Lifecycle.h"
#include "project/ProjectFile.h"
#include "project/UndoHistory.h"

namespace kalmeto {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[] = "KALMETO-RECOVERY\x01";
// Leaves out the terminating zero of the literal: sizeof gives 18, and 17 bytes go into the file.
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
constexpr const char* kSuffix = ".recovery";

// Lowest byte first, whatever the machine's byte order: 300 in 4 bytes becomes 2C 01 00 00.
// Reader::Take relies on this order.
void Put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The length goes first in 4 bytes, so a block may hold any bytes, zeros included: "ab" is stored
// as 02 00 00 00 61 62.
void PutBlock(std::string& out, std::string_view block) {
    Put(out, block.size(), 4);
    out.append(block.data(), block.size());
}

// Reads back what Put and PutBlock wrote. The position never passes the end of the input, so the
// subtractions below cannot wrap around. A failed Block may already have consumed its length, so
// the caller has to give up at the first failure.
struct Reader {
    std::string_view in;
    std::size_t at = 0;
    bool Take(std::uint64_t& value, int bytes) {
        if (in.size() - at < static_cast<std::size_t>(bytes)) return false;
        value = 0;
        // The cast to unsigned char matters where char is signed: a byte such as FF would
        // otherwise be sign-extended and fill all the higher bits.
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
        at += static_cast<std::size_t>(bytes);
        return true;
    }
    bool Block(std::string_view& block) {
        std::uint64_t n = 0;
        if (!Take(n, 4) || in.size() - at < n) return false;
        block = in.substr(at, n);
        at += n;
        return true;
    }
};

// The start time of a process as /proc tells it (field 22 of its stat line);
// 0 when it cannot be read.
unsigned long long StartTime(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) return 0;
    // The command name in parentheses may hold blanks: the fields follow the last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // The first field after the parenthesis is number 3, so twenty reads leave number 22 in field.
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field)) return 0;
    unsigned long long start = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return 0;
        start = start * 10 + static_cast<unsigned long long>(c - '0');
    }
    return start;
}

// Spaces the writes in Poll. A steady clock does not jump when the system time is set, unlike
// WallNow, whose value is stored in the copy and shown in the question.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t WallNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

// A relative XDG_STATE_HOME is ignored in favour of HOME. With neither usable the result is empty,
// and a TRecovery given an empty folder neither writes nor offers copies. Trailing slashes are
// dropped first: "/var/state//" gives "/var/state/kalmeto/recovery/".
std::string RecoveryFolderFromEnvironment() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/kalmeto/recovery/";
}

TProcessId CurrentProcess() {
    TProcessId self;
    self.Pid = static_cast<long>(::getpid());
    self.Start = StartTime(self.Pid);
    return self;
}

bool ProcessAlive(const TProcessId& process) {
    if (process.Pid <= 0) return false;
    // For an ended process StartTime gives 0, which cannot equal the nonzero stored value, so this
    // one comparison covers both an ended process and a reused id.
    if (process.Start != 0 && fs::exists("/proc/self/stat")) {
        // The same process id with another start time is another process.
        return StartTime(process.Pid) == process.Start;
    }
    // Without a start time to compare, the id alone decides. Signal 0 delivers nothing and just
    // tests for existence; EPERM means the process exists but may not be signalled by this user.
    return ::kill(static_cast<pid_t>(process.Pid), 0) == 0 || errno == EPERM;
}

std::string RecoveryFileName(const TProcessId& process) {
    return std::to_string(process.Pid) + "-" + std::to_string(process.Start) + kSuffix;
}

// The reverse of RecoveryFileName: "4321-98765.recovery" gives Pid 4321 and Start 98765. Other
// names are refused, so OfferRecovery leaves foreign files in the folder alone.
bool ParseRecoveryFileName(const std::string& name, TProcessId& process) {
    const std::string suffix = kSuffix;
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    const std::size_t dash = stem.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == stem.size()) return false;
    long pid = 0;
    unsigned long long start = 0;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        // Just the first dash is skipped; a second one fails the digit test, so "1-2-3.recovery"
        // is refused.
        if (i == dash) continue;
        const char c = stem[i];
        if (c < '0' || c > '9') return false;
        if (i < dash) {
            // Tested before the multiplication, so the largest id that passes is 999999999, which
            // still fits 32 bits. The limit on start works the same way and keeps it within 64
            // bits.
            if (pid > 99999999) return false;
            pid = pid * 10 + (c - '0');
        } else {
            if (start > 999999999999999ULL) return false;
            start = start * 10 + static_cast<unsigned long long>(c - '0');
        }
    }
    process.Pid = pid;
    process.Start = start;
    return pid > 0;
}

namespace {

// Everything of a copy before its image.
std::string RecoveryCopyHead(const TRecoveryCopy& copy) {
    // DecodeRecoveryCopy reads these fields in the same order and widths, so the two must change
    // together.
    std::string out(kMagic, kMagicSize);
    Put(out, static_cast<std::uint64_t>(copy.Owner.Pid), 8);
    Put(out, copy.Owner.Start, 8);
    Put(out, static_cast<std::uint64_t>(copy.Time), 8);
    PutBlock(out, copy.Path);
    PutBlock(out, copy.Name);
    return out;
}

}  // namespace

std::string EncodeRecoveryCopy(const TRecoveryCopy& copy) {
    std::string out = RecoveryCopyHead(copy);
    PutBlock(out, std::string_view(reinterpret_cast<const char*>(copy.Image.data()), copy.Image.size()));
    return out;
}

// Gives the same layout as the overload above, but appends the image's parts directly instead of
// joining them into a vector first.
std::string EncodeRecoveryCopy(const TRecoveryCopy& copy, const ImageParts& image) {
    std::string out = RecoveryCopyHead(copy);
    Put(out, image.Size(), 4);
    image.AppendTo(out);
    return out;
}

bool DecodeRecoveryCopy(std::string_view bytes, TRecoveryCopy& copy) {
    if (bytes.size() < kMagicSize || bytes.substr(0, kMagicSize) != std::string_view(kMagic, kMagicSize)) return false;
    Reader r{bytes, kMagicSize};
    std::uint64_t pid = 0, start = 0, time = 0;
    std::string_view path, name, image;
    // The image has to end exactly at the end of the file; a cut-off copy and one with extra bytes
    // behind it are both refused. The copy passed in is filled after all reads have succeeded, so
    // a refusal leaves it unchanged.
    if (!r.Take(pid, 8) || !r.Take(start, 8) || !r.Take(time, 8) || !r.Block(path) || !r.Block(name) ||
        !r.Block(image) || r.at != bytes.size())
        return false;
    copy.Owner.Pid = static_cast<long>(pid);
    copy.Owner.Start = start;
    copy.Time = static_cast<std::int64_t>(time);
    copy.Path = std::string(path);
    copy.Name = std::string(name);
    copy.Image.assign(image.begin(), image.end());
    return true;
}

std::string RecoveryQuestion(const std::string& name, std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_mon counts from 0 and tm_year from 1900, hence the additions: month 2 is shown as 03.
    const std::string when = TwoDigits(local.tm_mday) + "." + TwoDigits(local.tm_mon + 1) + "." +
                             std::to_string(local.tm_year + 1900) + " " + TwoDigits(local.tm_hour) + ":" +
                             TwoDigits(local.tm_min);
    return "Программа была закрыта аварийно. Восстановить несохранённые изменения проекта " + name + " от " + when +
           "?";
}

std::string CutRecoveryQuestion(const std::string& name, std::int64_t time) {
    return RecoveryQuestion(name, time) + "\r\nКопия выходит за пределы программы: восстановятся первые " +
           FormatWholeNumber(kMaxTableRows) + " строк каждой таблицы и первые " +
           FormatWholeNumber(static_cast<long long>(kMaxNotesLines)) + " строк заметок.";
}

std::string DamagedRecoveryWarning(const std::string& file) {
    return "Копия для восстановления проекта повреждена и удалена:\r\n" + file;
}

std::string UnreadableRecoveryWarning(const std::string& file, const std::string& reason) {
    return "Копия для восстановления проекта не прочитана и оставлена на месте: " + reason + ".\r\n" + file;
}

std::string LinkedRecoveryFolderWarning(const std::string& folder) {
    return "Папка копий для восстановления — символическая ссылка; копии несохранённых изменений в ней не "
           "записываются и не читаются:\r\n" + folder;
}

namespace {

// ".NAME.PID.N.tmp": what a program PID writing the copy NAME left.
bool RecoveryTemporaryOf(const std::string& entry, TProcessId& owner, long& writer) {
    const std::string suffix = ".tmp";
    if (entry.size() <= 1 + suffix.size() || entry[0] != '.' ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string stem = entry.substr(1, entry.size() - 1 - suffix.size());  // NAME.PID.N
    const std::size_t counterDot = stem.rfind('.');
    if (counterDot == std::string::npos || counterDot == 0) return false;
    const std::size_t pidDot = stem.rfind('.', counterDot - 1);
    if (pidDot == std::string::npos) return false;
    const std::string pid = stem.substr(pidDot + 1, counterDot - pidDot - 1);
    const std::string counter = stem.substr(counterDot + 1);
    auto digits = [](const std::string& t) {
        return !t.empty() && t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(pid) || !digits(counter) || !ParseRecoveryFileName(stem.substr(0, pidDot), owner)) return false;
    writer = std::stol(pid);
    return writer > 0;
}

}  // namespace

void RemoveLeftRecoveryTemporaries(const std::string& folder, const TProcessId& self) {
    std::error_code ec;
    std::vector<fs::path> left;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        TProcessId owner;
        long writer = 0;
        if (!RecoveryTemporaryOf(it->path().filename().string(), owner, writer)) continue;
        if (writer == self.Pid) continue;
        // The copy's own program, told by its start time too; another writer
        // (there is none) by its process id alone.
        const bool running = writer == owner.Pid ? ProcessAlive(owner)
                                                 : (::kill(static_cast<pid_t>(writer), 0) == 0 || errno != ESRCH);
        if (!running) left.push_back(it->path());
    }
    for (const fs::path& path : left) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
}

// ---- the program's copy ---------------------------------------------------------------

// The thread that writes the copies, one at a time; the newest waiting one
// only.
class TRecovery::Writer {
public:
    struct Job {
        std::string Path;
        TRecoveryCopy Copy;
        ImageParts Image;
    };

    Writer() : thread_([this] { Run(); }) {}
    ~Writer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            pending_.reset();
        }
        wake_.notify_all();
        thread_.join();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Submit(Job job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_ = std::move(job);
        }
        wake_.notify_all();
    }
    // A write not begun is dropped; the copy of one under way is deleted
    // as soon as it is written, so that it does not stay (nobody waits).
    void Cancel() {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.reset();
        if (busy_) removeWritten_ = true;
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return !busy_ && !pending_; });
    }
    // Whether a write failed since the last call.
    bool TakeFailure() {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool failed = failed_;
        failed_ = false;
        return failed;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || pending_; });
            if (stop_) return;
            std::optional<Job> job = std::move(pending_);
            pending_.reset();
            busy_ = true;
            lock.unlock();
            bool written = false;
            try {
                // Unsaved work is nobody else's business.
                written = WriteFileAtomically(job->Path, EncodeRecoveryCopy(job->Copy, job->Image), nullptr, nullptr,
                                              0600);
            } catch (...) {
                written = false;  // no room for the copy: tried again after the next change
            }
            lock.lock();
            if (removeWritten_) {
                std::error_code ec;
                fs::remove(job->Path, ec);
                removeWritten_ = false;
                written = true;  // nothing to try again
            }
            busy_ = false;
            if (!written) failed_ = true;
            lock.unlock();
            job.reset();
            lock.lock();
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::optional<Job> pending_;
    bool busy_ = false;
    bool removeWritten_ = false;
    bool failed_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

TRecovery::TRecovery(TMainWindow& form, TUndoHistory& history, TProjectLifecycle& life, Dialogs& dialogs,
                     std::string folder)
    : NowMs(SteadyMs),
      WallSeconds(WallNow),
      form_(form),
      history_(history),
      life_(life),
      dialogs_(dialogs),
      folder_(std::move(folder)),
      self_(CurrentProcess()),
      writer_(std::make_unique<Writer>()) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    if (!folder_.empty()) ownPath_ = folder_ + RecoveryFileName(self_);
    movedLink_ = history_.Moved.Connect([this] {
        changed_ = true;
        if (PollLater) PollLater();
    });
    // Typing held as one step: Poll finds it pending.
    notedLink_ = history_.Noted.Connect([this] {
        if (PollLater) PollLater();
    });
    replacedLink_ = form_.ProjectReplaced.Connect([this] {
        Remove();
        // A project taken back from a copy comes modified: its copy is due at once.
        changed_ = form_.Modified;
        written_ = false;
        if (changed_ && PollLater) PollLater();
    });
    savedLink_ = form_.ProjectSaved.Connect([this] {
        Remove();
        changed_ = false;
    });
}

TRecovery::~TRecovery() {
    // The handlers capture this, so they must be gone before the object is. The history and the
    // form therefore have to outlive it.
    history_.Moved.Disconnect(movedLink_);
    history_.Noted.Disconnect(notedLink_);
    form_.ProjectReplaced.Disconnect(replacedLink_);
    form_.ProjectSaved.Disconnect(savedLink_);
}

void TRecovery::WaitForWrites() { writer_->Wait(); }

std::int64_t TRecovery::Poll() {
    // A copy that could not be written is tried again after the next change.
    if (writer_->TakeFailure()) {
        written_ = false;
        changed_ = true;
        lastImage_ = ImageParts();
    }
    // Half a project is no copy: looked at again once the open is over.
    if (form_.Opening) return kOpeningRetryMs;
    // Typing in a field is a step only once the focus leaves it.
    const bool typing = history_.Held() && form_.StepPending;
    if ((!changed_ && !typing) || ownPath_.empty()) return -1;
    if (!form_.Modified) {
        // Undone back to the saved state: nothing to recover.
        Remove();
        changed_ = false;
        return -1;
    }
    const std::int64_t now = NowMs();
    if (written_ && now - lastWrite_ < kIntervalMs) return kIntervalMs - (now - lastWrite_);
    // While typing goes on, it is looked at again after each interval.
    const std::int64_t next = typing ? kIntervalMs : -1;
    ImageParts typed;
    const bool withTyping = typing && history_.ImageNow(typed);
    const ImageParts& image = withTyping ? typed : history_.CurrentParts();
    if (image.Empty()) return next;
    if (written_ && !changed_ && image == lastImage_) return next;
    TRecoveryCopy copy;
    copy.Owner = self_;
    copy.Time = WallSeconds();
    copy.Path = form_.FileName;
    copy.Name = form_.ProjectName;
    // A folder that cannot be used is tried again after the next change.
    if (PrepareFolder() != FolderState::Ready) return next;
    RemoveLeftRecoveryTemporaries(folder_, self_);
    // Written aside; a failure is heard of at the next poll.
    writer_->Submit(Writer::Job{ownPath_, std::move(copy), image});
    written_ = true;
    lastWrite_ = now;
    changed_ = false;
    lastImage_ = image;
    return next;
}

void TRecovery::Remove() {
    lastImage_ = ImageParts();
    // A copy being written is deleted by the writer once it is written.
    writer_->Cancel();
    if (ownPath_.empty()) return;
    std::error_code ec;
    fs::remove(ownPath_, ec);
}

TRecovery::FolderState TRecovery::PrepareFolder() const {
    std::string folder = folder_;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) return FolderState::Unusable;
        std::error_code ec;
        fs::create_directories(fs::path(folder).parent_path(), ec);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return FolderState::Unusable;
    } else if (S_ISLNK(st.st_mode)) {
        return FolderState::Linked;
    }
    // Opened without following a link: the mode set is that of the folder
    // itself, even should a link have taken its place meanwhile.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? FolderState::Linked : FolderState::Unusable;
    FolderState state = FolderState::Ready;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        state = FolderState::Unusable;  // not the user's folder: no copies there
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        state = FolderState::Unusable;
    }
    ::close(fd);
    return state;
}

std::string TRecovery::GiveBack(const std::string& entry) {
    if (::rename(ownPath_.c_str(), entry.c_str()) == 0) return entry;
    const std::string kept = ownPath_;
    ownPath_.clear();
    changed_ = false;
    return kept;
}

void TRecovery::OfferRecovery() {
    if (folder_.empty()) return;
    std::string folder = folder_;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        Warn(dialogs_, LinkedRecoveryFolderWarning(folder));
        return;
    }
    RemoveLeftRecoveryTemporaries(folder_, self_);
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    for (const fs::path& entry : entries) {
        if (ownPath_.empty()) return;  // a copy kept under this program's name: no room for another
        TProcessId owner;
        const std::string name = entry.filename().string();
        if (!ParseRecoveryFileName(name, owner)) continue;
        if (owner.Pid == self_.Pid && owner.Start == self_.Start) continue;
        if (ProcessAlive(owner)) continue;  // another program's work in progress
        // Taken over by a rename: of two programs starting at once, one gets it.
        if (::rename(entry.c_str(), ownPath_.c_str()) != 0) continue;
        std::string bytes;
        FileProblem problem;
        // Read as a project file is, to its limit; one that cannot be read
        // is somebody's work all the same.
        if (!ReadWholeFile(ownPath_, bytes, nullptr, kMaxRecoveryCopySize, &problem)) {
            const std::string where = GiveBack(entry.string());
            Warn(dialogs_, UnreadableRecoveryWarning(where, problem.Reason()));
            continue;
        }
        TRecoveryCopy copy;
        ProjectImage image;
        bool sound = DecodeRecoveryCopy(bytes, copy);
        bytes = std::string();
        bool cut = false;
        if (sound && !ParseProjectImage(copy.Image, copy.Path, image).Accepted) {
            // Beyond the limits (a state with a row too many): as much as the program holds.
            std::vector<std::uint8_t> within = CutImageToLimits(copy.Image.data(), copy.Image.size());
            sound = !within.empty() && ParseProjectImage(within, copy.Path, image).Accepted;
            if (sound) {
                copy.Image = std::move(within);
                cut = true;
            }
        }
        image = ProjectImage();
        if (!sound) {
            Remove();
            Warn(dialogs_, DamagedRecoveryWarning(entry.string()));
            continue;
        }
        const int answer = dialogs_.AskYesNo(cut ? CutRecoveryQuestion(copy.Name, copy.Time)
                                                 : RecoveryQuestion(copy.Name, copy.Time));
        if (answer == 2) {
            // Closed without an answer: the work stays for the next start,
            // under its ended program's name again.
            GiveBack(entry.string());
            continue;
        }
        if (answer != 0) {
            Remove();
            continue;
        }
        if (life_.OpenRecovered(copy.Image, copy.Path, copy.Time)) return;
        // Not taken back (the shown project's save question was cancelled):
        // the work stays for the next start, as after a closed box.
        GiveBack(entry.string());
    }
}

}  // namespace kalmeto
