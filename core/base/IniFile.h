#pragma once
// The settings file in INI form. It is read and parsed once and read again
// only when someone else has replaced it since; reads are answered from
// memory. Every write reaches the file at once, replacing it atomically,
// except inside an update (TIniUpdate), whose writes reach it together in one
// rewrite when the outermost update ends.
// Files are written as UTF-8; a file that is not valid UTF-8 is read as
// Windows-1251. Section and key names compare without regard to ASCII case.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Numbers.h"

namespace kalmeto {

class TIniFile {
public:
    explicit TIniFile(std::string path);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return path_; }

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
    // written. The program goes on either way.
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
    // The section names, in file order, without repeats.
    std::vector<std::string> ReadSections() const;

    // Writes between BeginUpdate and the matching EndUpdate are kept in
    // memory (reads see them) and written in one rewrite by the outermost
    // EndUpdate, which says whether that rewrite succeeded. Should someone
    // else have replaced the file in between, the writes go onto theirs.
    void BeginUpdate();
    bool EndUpdate();

    // Whether the last write failed, and why (empty after a good write).
    bool LastWriteFailed() const { return !lastError_.empty(); }
    const std::string& LastError() const { return lastError_; }

private:
    struct State;
    struct Edit;
    State& Current() const;  // the parsed file, read again when replaced
    bool Apply(Edit edit);
    bool Flush();

    std::string path_;
    std::string lastError_;
    mutable std::unique_ptr<State> state_;
};

// The writes of one operation, written together when it ends.
class TIniUpdate {
public:
    explicit TIniUpdate(TIniFile& file) : file_(file) { file_.BeginUpdate(); }
    ~TIniUpdate() { file_.EndUpdate(); }
    TIniUpdate(const TIniUpdate&) = delete;
    TIniUpdate& operator=(const TIniUpdate&) = delete;

private:
    TIniFile& file_;
};

}  // namespace kalmeto
