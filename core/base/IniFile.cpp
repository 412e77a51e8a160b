#include "base/IniFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <unordered_set>
#include <utility>

#include "base/Cp1251.h"
#include "base/ProgramPaths.h"

namespace kalmeto {
namespace {

// Applied by ReadString alone and counted in characters, not bytes; the document keeps the full
// value, so rewriting the file does not shorten it.
constexpr std::size_t kMaxValueChars = 2047;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Returns a view into s, so the text behind it must outlive the result.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Bytes outside A to Z stay as they are, which leaves UTF-8 sequences intact but makes Cyrillic
// names differ by case.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// A line of the file, or a run of lines that are neither a section nor an
// entry (blank lines, comments, what the program does not understand), as a
// stretch of the document's text; untouched lines are written back as they
// came. Eight bytes a line: a file of many short lines at the size limit takes
// a few times its size.
struct Line {
    enum Kind : std::uint32_t { Other, Section, Entry };
    std::uint32_t begin = 0;
    std::uint32_t size : 30;
    std::uint32_t kind : 2;
    Line(std::uint32_t at, std::uint32_t length, Kind k) : begin(at), size(length), kind(k) {}
};
static_assert(sizeof(Line) == 8, "a line takes eight bytes");

// The name and the value of a line, read from its text when asked.
struct Parsed {
    Line::Kind kind = Line::Other;
    std::string_view name;   // section name or key
    std::string_view value;  // entry value, trimmed and unquoted
};

Parsed ParseLine(std::string_view text) {
    Parsed line;
    const std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '[') {
        const auto close = t.find(']');
        if (close != std::string_view::npos) {
            line.kind = Line::Section;
            line.name = Trim(t.substr(1, close - 1));
        }
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
        const auto eq = t.find('=');
        if (eq != std::string_view::npos && eq > 0) {
            line.name = Trim(t.substr(0, eq));
            std::string_view v = Trim(t.substr(eq + 1));
            // A value may be quoted to keep its outer blanks.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            line.value = v;
            line.kind = line.name.empty() ? Line::Other : Line::Entry;
        }
    }
    return line;
}

// The file's lines over one text. Changed and added lines put their text at
// the end; what they replaced stays until the text is laid out afresh.
struct Document {
    std::string text;
    std::vector<Line> lines;
    std::size_t fileSize = 0;  // the bytes the lines take in the file
    FileProblem problem;       // why the file was not read

    std::string_view TextOf(const Line& line) const { return std::string_view(text).substr(line.begin, line.size); }
    Parsed Parse(const Line& line) const { return ParseLine(TextOf(line)); }

    Line Make(std::string_view lineText) {
        const Line line(static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(lineText.size()),
                        ParseLine(lineText).kind);
        text.append(lineText);
        fileSize += lineText.size() + 1;
        return line;
    }
    void Replace(Line& line, std::string_view lineText) {
        fileSize -= line.size + 1;
        line = Make(lineText);
    }
    void Insert(std::size_t at, std::string_view lineText) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Make(lineText));
    }
    void PushBack(std::string_view lineText) { lines.push_back(Make(lineText)); }
    // The text of what went is given back once it outweighs what stays.
    void Tidy() {
        if (text.size() <= 2 * fileSize + 65536) return;
        std::string laid;
        laid.reserve(fileSize);
        for (Line& line : lines) {
            const auto at = static_cast<std::uint32_t>(laid.size());
            laid.append(TextOf(line));
            line.begin = at;
        }
        text.swap(laid);
    }
};

// The physical lines of a text: each without its line break (LF or CR LF).
template <typename Each>
void ForEachLine(const std::string& content, Each each) {
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::size_t stop = end;
        if (stop > start && content[stop - 1] == '\r') --stop;
        each(start, stop - start, end);
        start = end + 1;
    }
}

Document LoadDocument(const std::string& path) {
    Document doc;
    std::string content;
    if (!ReadWholeFile(path, content, nullptr, TIniFile::kMaxFileSize, &doc.problem)) return doc;
    if (content.size() >= 3 && content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
    // Files from the Windows program are in Windows-1251.
    if (!IsValidUtf8(content)) content = Cp1251ToUtf8(content);
    // The lines first counted, a run of other lines as one, then laid one
    // after the other in place, without their CRs.
    std::size_t count = 0;
    Line::Kind previous = Line::Section;
    ForEachLine(content, [&](std::size_t start, std::size_t size, std::size_t) {
        const Line::Kind kind = ParseLine(std::string_view(content).substr(start, size)).kind;
        if (kind != Line::Other || previous != Line::Other) ++count;
        previous = kind;
    });
    doc.lines.reserve(count);
    std::size_t laid = 0;
    ForEachLine(content, [&](std::size_t start, std::size_t size, std::size_t end) {
        const Line::Kind kind = ParseLine(std::string_view(content).substr(start, size)).kind;
        if (laid != start) std::memmove(&content[laid], &content[start], size);
        if (kind == Line::Other && !doc.lines.empty() && doc.lines.back().kind == Line::Other)
            doc.lines.back().size = static_cast<std::uint32_t>(laid + size - doc.lines.back().begin);
        else
            doc.lines.emplace_back(static_cast<std::uint32_t>(laid), static_cast<std::uint32_t>(size), kind);
        laid += size;
        if (end < content.size()) content[laid++] = '\n';
        doc.fileSize += size + 1;
    });
    content.resize(laid);
    doc.text = std::move(content);
    return doc;
}

// The value of the first entry of the key in the sections of that name, in
// file order.
bool FindValue(const Document& doc, std::string_view section, std::string_view key, std::string_view& value) {
    bool inside = false;
    for (const Line& line : doc.lines) {
        if (line.kind == Line::Section) {
            inside = SameName(doc.Parse(line).name, section);
        } else if (inside && line.kind == Line::Entry) {
            const Parsed entry = doc.Parse(line);
            if (SameName(entry.name, key)) {
                value = entry.value;
                return true;
            }
        }
    }
    return false;
}

std::string Serialize(const Document& doc) {
    std::string out;
    out.reserve(doc.fileSize);
    for (const Line& line : doc.lines) {
        out += doc.TextOf(line);
        out += '\n';
    }
    return out;
}

// result is set only on success. Sign, prefix and digits are taken apart by hand: " -$10 " gives
// -16, while "12a" and "0x" are refused.
bool ParseInteger(std::string_view text, int& result) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return false;
    std::uint64_t magnitude = 0;
    // Reading into an unsigned type refuses a second sign, so "--5" fails; the pointer test
    // refuses anything left behind the digits.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    if (base == 16) {
        // Eight hexadecimal digits give the 32-bit pattern, as written by others.
        if (magnitude > 0xFFFFFFFFULL) return false;
        // $FFFFFFFF is read as -1 and -$FFFFFFFF as 1. The negation is done unsigned, because
        // negating the smallest int would overflow.
        auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        result = negative ? static_cast<int>(0U - static_cast<std::uint32_t>(value)) : value;
        return true;
    }
    // The negative range reaches one further. 2147483648 does not fit an int, hence the negation
    // in 64 bits below.
    if (magnitude > (negative ? 2147483648ULL : 2147483647ULL)) return false;
    result = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

// Copies the number into a plain form with "." and "e" and lets from_chars read that, which does
// not depend on the C locale: "1,5E3" becomes "1.5e3" and gives 1500. result is set only on
// success.
bool ParseReal(std::string_view text, Extended& result) {
    const std::string_view s = Trim(text);
    const std::string& sep = DecimalSeparator();
    std::string buf;
    buf.reserve(s.size());
    std::size_t i = 0;
    // Copies a run of digits and returns how many there were, so that the callers can tell a
    // missing part from a zero.
    auto digits = [&] {
        std::size_t n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            buf.push_back(s[i++]);
            ++n;
        }
        return n;
    };
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) buf.push_back(s[i++]);
    std::size_t mantissa = digits();
    if (i < s.size()) {
        // The regional separator, or either of comma and full stop.
        if (sep.size() > 1 && s.compare(i, sep.size(), sep) == 0) {
            buf.push_back('.');
            i += sep.size();
            mantissa += digits();
        } else if (s[i] == '.' || s[i] == ',') {
            buf.push_back('.');
            ++i;
            mantissa += digits();
        }
    }
    // Digits on either side of the separator are enough: ".5" and "5," pass, a lone "." does not.
    if (mantissa == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        buf.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) buf.push_back(s[i++]);
        if (digits() == 0) return false;
    }
    if (i != s.size()) return false;
    // from_chars accepts a leading minus but no plus. buf cannot be empty here, since at least one
    // digit was copied.
    const char* begin = buf.data() + (buf.front() == '+' ? 1 : 0);
    long double value = 0;
    const auto r = std::from_chars(begin, buf.data() + buf.size(), value);
    if (r.ec != std::errc() || !std::isfinite(value)) return false;
    result = value;
    return true;
}

// Names that would change the shape of the file are refused.
bool ValidSection(std::string_view s) {
    // A "]" would end the name early, a line break would split the header, and outer blanks would
    // be trimmed on reading, so the section would not be found again under its name.
    return !s.empty() && s.find_first_of("]\r\n") == std::string_view::npos && Trim(s) == s;
}
// Besides "=", line breaks and outer blanks, a key may not start with a character that makes
// ParseLine take the line for a section or a comment.
bool ValidKey(std::string_view k) {
    return !k.empty() && k.find_first_of("=\r\n") == std::string_view::npos && Trim(k) == k &&
           k.front() != '[' && k.front() != ';' && k.front() != '#';
}

// The counterpart of ParseLine: the line made here reads back as the same value. The value "a"
// with its quotes is written as ""a"", and the reader strips just the outer pair, so inner quotes
// need no escaping.
std::string EntryText(std::string_view key, std::string_view value) {
    std::string text(key);
    text += '=';
    const bool outerBlank = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool looksQuoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                             value.back() == value.front();
    // Quote what the reader would otherwise trim or unquote.
    if (outerBlank || looksQuoted) {
        text += '"';
        text.append(value);
        text += '"';
    } else {
        text.append(value);
    }
    return text;
}

// An existing entry (the one reads find) is replaced where it stands;
// otherwise it goes behind the last entry of the first section of that name,
// or into a new section at the end.
void PutEntry(Document& doc, std::string_view section, std::string_view key, std::string_view value) {
    bool inside = false;
    for (Line& line : doc.lines) {
        if (line.kind == Line::Section) {
            inside = SameName(doc.Parse(line).name, section);
        } else if (inside && line.kind == Line::Entry) {
            const Parsed entry = doc.Parse(line);
            if (!SameName(entry.name, key)) continue;
            // The key keeps its spelling in the file.
            doc.Replace(line, EntryText(std::string(entry.name), value));
            doc.Tidy();
            return;
        }
    }
    std::size_t insertAt = std::string::npos;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const Line& line = doc.lines[i];
        if (line.kind == Line::Section) {
            if (insertAt != std::string::npos) break;
            if (SameName(doc.Parse(line).name, section)) insertAt = i + 1;
        } else if (insertAt != std::string::npos && line.kind == Line::Entry) {
            insertAt = i + 1;
        }
    }
    const std::string text = EntryText(key, value);
    if (insertAt != std::string::npos) {
        doc.Insert(insertAt, text);
    } else {
        if (!doc.lines.empty()) {
            // The last line of the file, also when it ends a run of lines.
            std::string_view last = doc.TextOf(doc.lines.back());
            if (const auto lf = last.rfind('\n'); lf != std::string_view::npos) last.remove_prefix(lf + 1);
            if (!Trim(last).empty()) doc.PushBack("");
        }
        doc.PushBack("[" + std::string(section) + "]");
        doc.PushBack(text);
    }
}

// Removes the key's entries (or, without a key, the whole sections); whether
// anything went.
bool RemoveLines(Document& doc, std::string_view section, const std::string* key) {
    bool inside = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const Line line = doc.lines[i];
        if (line.kind == Line::Section) inside = SameName(doc.Parse(line).name, section);
        const bool drop =
            inside && (!key || (line.kind == Line::Entry && SameName(doc.Parse(line).name, *key)));
        if (drop) doc.fileSize -= line.size + 1;
        else doc.lines[kept++] = line;
    }
    if (kept == doc.lines.size()) return false;
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(kept), doc.lines.end());
    doc.Tidy();
    return true;
}

}  // namespace

// The parsed file, the version it came from and the writes not yet in the
// file (replayed onto a version someone else wrote meanwhile).
struct TIniFile::Edit {
    enum Kind { Put, DeleteKey, EraseSection } kind = Put;
    // Owned copies, since an edit may wait for the end of an update, long after the caller's views
    // are gone.
    std::string section, key, value;
};

struct TIniFile::State {
    Document doc;
    FileStamp stamp;  // of the version parsed or written last
    std::vector<Edit> pending;
    int updates = 0;  // depth of BeginUpdate

    // Whether the edit changed the document.
    bool ApplyTo(const Edit& edit) {
        switch (edit.kind) {
            // A put counts as a change even when the value is the same, so it leads to a rewrite.
            case Edit::Put: PutEntry(doc, edit.section, edit.key, edit.value); return true;
            case Edit::DeleteKey: return RemoveLines(doc, edit.section, &edit.key);
            case Edit::EraseSection: return RemoveLines(doc, edit.section, nullptr);
        }
        return false;
    }
};

TIniFile::TIniFile(std::string path)
    : Warning([](const std::string& line) { std::cerr << line << std::endl; }), path_(std::move(path)) {}

TIniFile::~TIniFile() {
    // An update left open still reaches the file.
    if (state_ && state_->updates > 0) {
        state_->updates = 0;
        Flush();
    }
}

namespace {

// Taken around one operation's re-read, change and rename: a lock on a file
// beside the settings file (beside the file a link names), so that two
// programs writing the settings never lose each other's values. Closing the
// lock file releases it, also when the process ends.
class SettingsLock {
public:
    explicit SettingsLock(const std::string& path) {
        std::string target;
        if (!FollowLinks(path, target)) target = path;
        lockPath_ = target + ".lock";
        fd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        // A lock file that is someone else's can still be locked when read.
        if (fd_ < 0 && errno == EACCES) fd_ = ::open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            // A file system without locks: the write goes on unlocked, as
            // everywhere before locks existed.
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) break;
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~SettingsLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    int Error() const { return error_; }
    const std::string& Path() const { return lockPath_; }

private:
    std::string lockPath_;
    int fd_ = -1;
    int error_ = 0;
};

std::string LimitText() { return std::to_string(TIniFile::kMaxFileSize / (1024 * 1024)) + " МиБ"; }

}  // namespace

void TIniFile::Load(State& state, const FileStamp& stamp) const {
    state.doc = LoadDocument(path_);
    const FileProblem& problem = state.doc.problem;
    if (problem.kind == FileProblem::None || problem.kind == FileProblem::Missing) return;
    // Once for each version of the file, however often it is read.
    if (warned_ && *warned_ == stamp) return;
    warned_ = std::make_unique<FileStamp>(stamp);
    if (!Warning) return;
    if (problem.kind == FileProblem::TooLarge)
        Warning("Kalmeto: файл настроек " + path_ + " больше " + LimitText() + " (" + std::to_string(problem.size) +
                " байт) и не прочитан: настройки взяты по умолчанию, при записи он будет заменён");
    else
        Warning("Kalmeto: файл настроек " + path_ + " не прочитан (" + problem.Reason() +
                "): настройки взяты по умолчанию");
}

TIniFile::State& TIniFile::Current() const {
    const FileStamp now = StampOf(path_);
    if (!state_) {
        state_ = std::make_unique<State>();
        Load(*state_, now);
        state_->stamp = now;
    } else if (now != state_->stamp) {
        Load(*state_, now);
        state_->stamp = now;
        for (const Edit& edit : state_->pending) state_->ApplyTo(edit);
    }
    return *state_;
}

bool TIniFile::Fail(const std::string& reason, const std::string& what) {
    lastReason_ = reason;
    lastError_ = (what.empty() ? path_ : what) + ": " + reason;
    return false;
}

bool TIniFile::Apply(Edit edit) {
    State& state = Current();
    // What a put can add at most: a blank line, the section's line and the
    // entry with its value quoted. The file stays within what is read back.
    if (edit.kind == Edit::Put &&
        state.doc.fileSize + edit.section.size() + edit.key.size() + edit.value.size() + 8 > kMaxFileSize)
        return Fail("Настройки заняли бы больше " + LimitText());
    if (!state.ApplyTo(edit)) {
        lastError_.clear();
        lastReason_.clear();
        return true;
    }
    state.pending.push_back(std::move(edit));
    if (state.updates > 0) return true;
    return Flush();
}

bool TIniFile::Flush() {
    State& state = Current();
    if (state.pending.empty()) return true;
    std::vector<Edit> edits;
    edits.swap(state.pending);
    // What the file does not hold is not kept: after a failure reads give what it holds.
    auto fail = [this](const std::string& reason, const std::string& what = {}) {
        state_.reset();
        return Fail(reason, what);
    };
    const SettingsLock lock(path_);
    if (!lock.Held()) return fail(SystemErrorText(lock.Error()), lock.Path());
    // Under the lock the file is read again: the writes go onto what the
    // others wrote last.
    Load(state, StampOf(path_));
    const FileProblem::Kind problem = state.doc.problem.kind;
    // A file that is there but cannot be read is not replaced by one that
    // would hold only these writes; one over the limit is, as a missing one.
    if (problem != FileProblem::None && problem != FileProblem::Missing && problem != FileProblem::TooLarge)
        return fail(state.doc.problem.Reason());
    for (const Edit& edit : edits) state.ApplyTo(edit);
    if (state.doc.fileSize > kMaxFileSize) return fail("Настройки заняли бы больше " + LimitText());
    std::string error, reason;
    if (!WriteFileAtomically(path_, Serialize(state.doc), &error, &reason))
        return fail(reason.empty() ? "Файл не записан" : reason);
    lastError_.clear();
    lastReason_.clear();
    state.stamp = StampOf(path_);
    return true;
}

void TIniFile::BeginUpdate() { ++Current().updates; }

bool TIniFile::EndUpdate() {
    State& state = Current();
    // An EndUpdate without a matching BeginUpdate does nothing and reports success.
    if (state.updates == 0) return true;
    if (--state.updates > 0) return true;
    return Flush();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    std::string_view value;
    if (!FindValue(Current().doc, section, key, value)) return std::string(defaultValue);
    return std::string(Utf8Prefix(value, kMaxValueChars));
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    std::string_view text;
    int value = 0;
    if (!FindValue(Current().doc, section, key, text) || !ParseInteger(text, value)) return defaultValue;
    return value;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default travels as 1 or 0, so a missing entry and a text such as "yes" both come back as
    // the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

Extended TIniFile::ReadFloat(std::string_view section, std::string_view key, Extended defaultValue) const {
    std::string_view text;
    Extended value = 0;
    if (!FindValue(Current().doc, section, key, text) || !ParseReal(text, value)) return defaultValue;
    return value;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (!ValidSection(section) || !ValidKey(key)) return Fail("Недопустимое имя раздела или ключа");
    if (value.find_first_of("\r\n") != std::string_view::npos) return Fail("Значение не может содержать перевод строки");
    return Apply({Edit::Put, std::string(section), std::string(key), std::string(value)});
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return WriteString(section, key, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::WriteFloat(std::string_view section, std::string_view key, Extended value) {
    return WriteString(section, key, FormatReal(value));
}

bool TIniFile::SectionExists(std::string_view section) const {
    const Document& doc = Current().doc;
    for (const Line& line : doc.lines)
        if (line.kind == Line::Section && SameName(doc.Parse(line).name, section)) return true;
    return false;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    std::string_view value;
    return FindValue(Current().doc, section, key, value);
}

bool TIniFile::EraseSection(std::string_view section) {
    // Takes every section of that name; if there is none, the call still returns true.
    return Apply({Edit::EraseSection, std::string(section), {}, {}});
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    return Apply({Edit::DeleteKey, std::string(section), std::string(key), {}});
}

namespace {

// Names in the order first seen, each once whatever its case; as quick for a
// file of a million keys as for ten.
class DistinctNames {
public:
    // Whether the name is new.
    bool Add(std::string_view name) {
        std::string folded(name);
        for (char& c : folded) c = AsciiLower(c);
        if (!seen_.insert(std::move(folded)).second) return false;
        names_.emplace_back(name);
        return true;
    }
    std::vector<std::string> Take() { return std::move(names_); }

private:
    std::unordered_set<std::string> seen_;
    std::vector<std::string> names_;
};

}  // namespace

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    const Document& doc = Current().doc;
    DistinctNames keys;
    bool inside = false;
    for (const Line& line : doc.lines) {
        if (line.kind == Line::Section) inside = SameName(doc.Parse(line).name, section);
        else if (inside && line.kind == Line::Entry) keys.Add(doc.Parse(line).name);
    }
    return keys.Take();
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view section) const {
    const Document& doc = Current().doc;
    DistinctNames keys;
    std::vector<std::pair<std::string, std::string>> values;
    bool inside = false;
    for (const Line& line : doc.lines) {
        if (line.kind == Line::Section) {
            inside = SameName(doc.Parse(line).name, section);
        } else if (inside && line.kind == Line::Entry) {
            const Parsed entry = doc.Parse(line);
            if (keys.Add(entry.name))
                values.emplace_back(std::string(entry.name), std::string(Utf8Prefix(entry.value, kMaxValueChars)));
        }
    }
    return values;
}

std::vector<std::string> TIniFile::ReadSections() const {
    const Document& doc = Current().doc;
    DistinctNames names;
    for (const Line& line : doc.lines)
        if (line.kind == Line::Section) names.Add(doc.Parse(line).name);
    return names.Take();
}

}  // namespace kalmeto
