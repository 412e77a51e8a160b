#pragma once
// The settings file in INI form. It is read and parsed once and read again
// only when someone else has replaced it since; reads are answered from
// memory. A file larger than kMaxFileSize, or one that cannot be read, reads
// as a missing one, with a one-line warning. Every write reaches the file at
// once, replacing it atomically, except inside an update (TIniUpdate), whose
// writes reach it together in one rewrite when the outermost update ends.
// Each rewrite reads the file again and renames the new one over it under a
// lock on "<file>.lock" beside it, so that writers in other programs (or other
// objects on the same file) never lose each other's values.
// Files are written as UTF-8; a file that is not valid UTF-8 is read as
// Windows-1251. Section and key names compare without regard to ASCII case.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Numbers.h"

namespace kalmeto {

struct FileStamp;

class TIniFile {
public:
    explicit TIniFile(std::string path);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    // The largest file that is read: settings take a few kilobytes, and a
    // file at the limit takes a few times its size in memory.
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t{4} << 20;

    const std::string& FileName() const { return path_; }

    // Where the warning about a file that is not read goes (standard error
    // unless set); once for each version of the file.
    std::function<void(const std::string& line)> Warning;

    // Values are read up to 2047 characters; a missing file, section or key
    // gives the default.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Decimal, or hexadecimal with 0x or $; anything else gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // An integer other than 0 is true, 0 false; anything else gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // A real with a comma or a full stop; anything else gives the default.
    Extended ReadFloat(std::string_view section, std::string_view key, Extended defaultValue) const;

    // Writes never throw; false (and LastError()) when the file could not be
    // written, or would grow past kMaxFileSize. The program goes on either way.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);
    bool WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
    bool WriteFloat(std::string_view section, std::string_view key, Extended value);  // general float format

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    bool EraseSection(std::string_view section);
    bool DeleteKey(std::string_view section, std::string_view key);
    // The keys of a section, in file order, without repeats.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // The keys of a section with the values reads give them, in one pass.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;
    // The section names, in file order, without repeats.
    std::vector<std::string> ReadSections() const;

    // Writes between BeginUpdate and the matching EndUpdate are kept in
    // memory (reads see them) and written in one rewrite by the outermost
    // EndUpdate, which says whether that rewrite succeeded. Should someone
    // else have replaced the file in between, the writes go onto theirs.
    void BeginUpdate();
    bool EndUpdate();

    // Whether the last write failed, and why (empty after a good write):
    // "file: reason", and the reason alone, in Russian.
    bool LastWriteFailed() const { return !lastError_.empty(); }
    const std::string& LastError() const { return lastError_; }
    const std::string& LastReason() const { return lastReason_; }

private:
    struct State;
    struct Edit;
    State& Current() const;  // the parsed file, read again when replaced
    // The file into the state's document, with the warning when it is not read.
    void Load(State& state, const FileStamp& stamp) const;
    bool Apply(Edit edit);
    bool Flush();
    bool Fail(const std::string& reason, const std::string& what = {});

    std::string path_;
    std::string lastError_, lastReason_;
    mutable std::unique_ptr<State> state_;
    mutable std::unique_ptr<FileStamp> warned_;  // the version last warned about
};

// The writes of one operation, written together when it ends.
class TIniUpdate {
public:
    explicit TIniUpdate(TIniFile& file) : file_(file) { file_.BeginUpdate(); }
    ~TIniUpdate() { End(); }
    TIniUpdate(const TIniUpdate&) = delete;
    TIniUpdate& operator=(const TIniUpdate&) = delete;

    // Ends the update now (the first time only); whether its writes reached
    // the file (true inside an outer update, which writes them).
    bool End() {
        if (ended_) return true;
        ended_ = true;
        return file_.EndUpdate();
    }

private:
    TIniFile& file_;
    bool ended_ = false;
};

}  // namespace kalmeto
