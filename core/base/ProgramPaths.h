#pragma once
// Where the program lives and keeps its files, and the file helpers the
// settings file and the project buffer share.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

namespace kalmeto {

// The folder of the running executable, ending with "/".
const std::string& ProgramFolder();
// Whether a program folder holds the program's data (Demos/ or Help/): a
// build tree or a portable copy. An installed program has its data in
// ../share/kalmeto/ instead.
bool HoldsProgramData(const std::string& programFolder);
// The program folder when it holds the data, else the installed
// <program folder>/../share/kalmeto/. Ends with "/".
std::string DataFolder();
// The program folder + "Kalmeto.ini" for a build tree or a portable copy
// whose folder is writable; else, and always for an installed program
// whatever its rights, $XDG_CONFIG_HOME/kalmeto/Kalmeto.ini (~/.config by
// default), the folder being created.
std::string SettingsFilePath();
// The same rule for a given program folder (ending with "/").
std::string SettingsFilePathFor(const std::string& programFolder);

// The system's reason for a failed file operation, in Russian, whatever the
// locale of the process ("Отказано в доступе" for EACCES ...).
std::string SystemErrorText(int err);

// Why a file could not be read.
struct FileProblem {
    enum Kind { None, Missing, Folder, NotRegular, TooLarge, System };
    Kind kind = None;
    int err = 0;               // the errno of Missing and System
    std::uint64_t size = 0;    // the file's size for TooLarge
    // The reason in Russian, for a message.
    std::string Reason() const;
};

// Reads a whole file; false (and a reason in error and problem) when it cannot
// be read. A file larger than maxSize is refused before anything is read.
bool ReadWholeFile(const std::string& path, std::string& content, std::string* error = nullptr,
                   std::uint64_t maxSize = UINT64_MAX, FileProblem* problem = nullptr);
// The same into bytes, read straight into their place (a project of many
// megabytes is in memory once).
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& content, std::string* error = nullptr,
                   std::uint64_t maxSize = UINT64_MAX, FileProblem* problem = nullptr);

// A file's bytes as they were read. Its memory is not cleared before the
// read, and a large file is read by several threads at once, each bringing
// its part of the memory into use: on one core, making fresh memory ready
// costs more than the read itself.
class FileBytes {
public:
    FileBytes() = default;
    // Moved from, it is empty.
    FileBytes(FileBytes&& other) noexcept { swap(other); }
    FileBytes& operator=(FileBytes&& other) noexcept {
        FileBytes(std::move(other)).swap(*this);
        return *this;
    }

    const std::uint8_t* data() const { return data_.get(); }
    std::uint8_t* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    // Keeps the first bytes; bytes beyond the old size hold nothing defined.
    void resize(std::size_t size);
    void swap(FileBytes& other) noexcept {
        data_.swap(other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }
    // Empty, the memory given back.
    void Release() {
        data_.reset();
        size_ = capacity_ = 0;
    }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};
bool ReadWholeFile(const std::string& path, FileBytes& content, std::string* error = nullptr,
                   std::uint64_t maxSize = UINT64_MAX, FileProblem* problem = nullptr);

// What identifies the content of a file on disk: another program that saves
// it changes at least one of these.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t seconds = 0, nanoseconds = 0;  // modification time
    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.exists == b.exists && (!a.exists || (a.device == b.device && a.inode == b.inode && a.size == b.size &&
                                                      a.seconds == b.seconds && a.nanoseconds == b.nanoseconds));
    }
    friend bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
};
// Hands the memory freed since back to the system, after a large structure
// went (a project replaced, the diagram closed): the allocator keeps it otherwise.
void GiveBackFreedMemory();

// The stamp of the file a path names (through symbolic links).
FileStamp StampOf(const std::string& path);

// The file a path names when its last part is a symbolic link, followed link
// by link (the file need not exist: a dangling link names where it points);
// the path itself otherwise. False with ELOOP in err for a loop.
bool FollowLinks(const std::string& path, std::string& target, int* err = nullptr);

// Replaces a file atomically: a temporary file in the same folder is written,
// flushed to disk and renamed over the target. Through a symbolic link the
// file it names is replaced and the link stays; the file keeps its
// permissions, and its owner where the user may set it. Temporary files that
// earlier saves of the same file left behind (their process ended before the
// rename) are removed. On failure the old file is untouched, error says why
// ("file: reason") and reason holds the reason alone, in Russian. The
// temporary file is the user's alone (0600) from its creation; a new file
// gets newFileMode as the umask allows.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr,
                         std::string* reason = nullptr, unsigned newFileMode = 0666);

// Hands one piece of a file's content on; false once a write has failed
// (what comes after is dropped).
using PutPiece = std::function<bool(std::string_view piece)>;
// The same replacement with the content written as it is made: produce(put)
// gives the pieces in order. When a write fails or produce throws (the
// exception goes on to the caller), the old file is untouched.
bool WriteFileAtomicallyAsMade(const std::string& path, const std::function<void(const PutPiece& put)>& produce,
                               std::string* error = nullptr, std::string* reason = nullptr,
                               unsigned newFileMode = 0666);

}  // namespace kalmeto
