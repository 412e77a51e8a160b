#pragma once
// Recovery after a crash. While the project is modified the program keeps a
// recovery copy of it: the project's image as the save writes it, with the
// project's path and name and the process that wrote it, replaced atomically
// at most once per interval and only after a change. A save, a new project,
// an open and the normal end delete it. At the next start a copy whose
// process is gone is offered back; a running program's copy is never touched.
//
// Each program writes its own file, named after its process id and the
// process's start time (a process id the system has reused names another
// process). A dead program's copy is taken over by renaming it to one's own
// name, so that of two programs started at once only one can offer it.
//
// The copy is written by a thread of its own from the image the undo history
// holds (its records never change once shared), so the window never waits
// for the disk: a newer copy takes the place of one not yet begun, a copy is
// never seen half written (a temporary file renamed over it), a copy being
// written when the copy is deleted is deleted once written, and the
// program's end waits for a write under way.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/ProjectFile.h"

namespace kalmeto {

class Dialogs;
class TMainWindow;
class TProjectLifecycle;
class TUndoHistory;

// $XDG_STATE_HOME/kalmeto/recovery/ (~/.local/state by default), ending with "/".
std::string RecoveryFolderFromEnvironment();

struct TProcessId {
    long Pid = 0;
    unsigned long long Start = 0;  // the start time the system reports, 0 if unknown
};
TProcessId CurrentProcess();
// Whether that very process still runs.
bool ProcessAlive(const TProcessId& process);
// The copy's file name of a process, and the process of a file name (false:
// not a recovery copy's name).
std::string RecoveryFileName(const TProcessId& process);
bool ParseRecoveryFileName(const std::string& name, TProcessId& process);

struct TRecoveryCopy {
    TProcessId Owner;
    std::int64_t Time = 0;   // when it was written, seconds since the epoch
    std::string Path;        // the project's file; empty for a project without one
    std::string Name;        // the project's name as the caption shows it
    std::vector<std::uint8_t> Image;
};
std::string EncodeRecoveryCopy(const TRecoveryCopy& copy);
// The same with the image taken from its parts (copy.Image is not read), so
// that it is not made whole once more on its way into the copy.
std::string EncodeRecoveryCopy(const TRecoveryCopy& copy, const ImageParts& image);
// False for anything that is not a whole copy.
bool DecodeRecoveryCopy(std::string_view bytes, TRecoveryCopy& copy);

// The largest copy read: a project file's limit and room for its path and name.
constexpr std::uint64_t kMaxRecoveryCopySize = kMaxProjectFileSize + (std::uint64_t{64} << 10);

// The question asked at start; the time is shown in local time.
std::string RecoveryQuestion(const std::string& name, std::int64_t time);
// The same for a copy beyond the row or notes limits, which comes back cut to them.
std::string CutRecoveryQuestion(const std::string& name, std::int64_t time);
std::string DamagedRecoveryWarning(const std::string& file);
// A copy that could not be read stays where it is, for the next start.
std::string UnreadableRecoveryWarning(const std::string& file, const std::string& reason);
// The recovery folder is a symbolic link: nothing is kept there.
std::string LinkedRecoveryFolderWarning(const std::string& folder);

// Temporary files of copies that programs no longer running were writing
// when they ended (".NAME.PID.N.tmp" beside the copy NAME): removed. Those of
// running programs and anything else are left alone.
void RemoveLeftRecoveryTemporaries(const std::string& folder, const TProcessId& self);

class TRecovery {
public:
    static constexpr std::int64_t kIntervalMs = 30000;
    // How soon a poll that came during an open is repeated.
    static constexpr std::int64_t kOpeningRetryMs = 250;

    TRecovery(TMainWindow& form, TUndoHistory& history, TProjectLifecycle& life, Dialogs& dialogs,
              std::string folder = RecoveryFolderFromEnvironment());
    ~TRecovery();
    TRecovery(const TRecovery&) = delete;
    TRecovery& operator=(const TRecovery&) = delete;

    // Milliseconds of a steady clock, and the wall clock in seconds; tests set them.
    std::function<std::int64_t()> NowMs;
    std::function<std::int64_t()> WallSeconds;
    // Called after a change, for the view to Poll soon (empty: the caller polls).
    std::function<void()> PollLater;

    // Writes the copy when one is due. Returns the milliseconds after which
    // a waiting copy is due, -1 when nothing waits. Typing not yet a step is
    // taken into the copy as well, once per interval while it goes on.
    std::int64_t Poll();
    // Deletes this program's copy (a write not begun is dropped, the copy of
    // one under way is deleted by the writer once written).
    void Remove();
    // Waits until the copy handed over last is written (or has failed).
    void WaitForWrites();
    // At start: asks about each copy of a program no longer running until one
    // is taken back (it opens as the modified project under its own path);
    // a refused copy is deleted, a damaged one reported and deleted, one
    // that cannot be read reported and left in place, one beyond the row or
    // notes limits offered cut to them. A recovery folder that is a symbolic
    // link is reported and not used.
    void OfferRecovery();

    const std::string& Folder() const { return folder_; }
    const std::string& OwnPath() const { return ownPath_; }

private:
    enum class FolderState { Ready, Linked, Unusable };
    // The folder made where missing, the user's alone (0700); a symbolic
    // link is never followed to change a mode.
    FolderState PrepareFolder() const;
    // After a copy was taken over but not taken back: its old name again, or
    // (should that fail) it keeps this program's name and this program
    // writes no copy of its own, so that nothing deletes it. Returns where it is.
    std::string GiveBack(const std::string& entry);

    class Writer;

    TMainWindow& form_;
    TUndoHistory& history_;
    TProjectLifecycle& life_;
    Dialogs& dialogs_;
    std::string folder_;
    TProcessId self_;
    std::string ownPath_;
    bool changed_ = false;
    bool written_ = false;
    std::int64_t lastWrite_ = 0;
    ImageParts lastImage_;  // of the copy written last (its records shared)
    int movedLink_ = 0, notedLink_ = 0, replacedLink_ = 0, savedLink_ = 0;
    std::unique_ptr<Writer> writer_;  // last: it goes first, its write ended
};

}  // namespace kalmeto
