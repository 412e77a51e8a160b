/*
 * Holds an INI file as a list of lines, answers reads from that parsed copy and saves edits by
 * rewriting the whole file. Reads and accepted edits go through Current(), which compares the
 * file's stamp and parses again when it differs. An edit that changes the document joins the
 * pending list, and Flush() writes the result at once or when the outermost update ends. Pending
 * edits are replayed onto a freshly loaded version, so changes made by others survive. Even const
 * reads may rebuild the shared state, so calls on one object must not overlap.
 */
#include "base/IniFile.h"

#include <charconv>
#include <cmath>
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

// One line of the file as it was read; untouched lines are written back as
// they came (comments and lines the program does not understand included).
struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    std::string text;
    std::string name;   // section name or key
    std::string value;  // entry value, trimmed and unquoted
};

struct Document {
    std::vector<Line> lines;
    bool missing = false;
};

// Classifies one line without its line break. ` key = " a " ` becomes an Entry with name `key` and
// value ` a `; comments, blank lines and a "[" without "]" stay Other and keep only their text.
Line ParseLine(std::string text) {
    Line line;
    const std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '[') {
        const auto close = t.find(']');
        if (close != std::string_view::npos) {
            line.kind = Line::Section;
            // For "[Main]" close is 5, so four characters are taken from index 1. Text behind the
            // bracket is ignored here but stays in the line's text.
            line.name = std::string(Trim(t.substr(1, close - 1)));
        }
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
        // The first "=" divides the line, so a value may itself contain "=". A line that begins
        // with "=" has no key and stays Other.
        const auto eq = t.find('=');
        if (eq != std::string_view::npos && eq > 0) {
            line.kind = Line::Entry;
            line.name = std::string(Trim(t.substr(0, eq)));
            std::string_view v = Trim(t.substr(eq + 1));
            // A value may be quoted to keep its outer blanks.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            line.value = std::string(v);
            if (line.name.empty()) line.kind = Line::Other;
        }
    }
    // The text is moved last, because the views used above point into it.
    line.text = std::move(text);
    return line;
}

Document Load(const std::string& path) {
    Document doc;
    std::string content;
    if (!ReadWholeFile(path, content)) {
        doc.missing = true;
        return doc;
    }
    // With the byte order mark left in, a section header on the first line would not begin with
    // "[" and would go unrecognised.
    if (content.size() >= 3 && content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
    // Files from the Windows program are in Windows-1251.
    if (!IsValidUtf8(content)) content = Cp1251ToUtf8(content);
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::size_t stop = end;
        // The carriage return is dropped here and Serialize ends lines with a bare line feed, so a
        // file with CRLF endings changes to LF at its first rewrite.
        if (stop > start && content[stop - 1] == '\r') --stop;
        doc.lines.push_back(ParseLine(content.substr(start, stop - start)));
        // A line feed at the very end puts start at the size and ends the loop, so no extra empty
        // line appears and repeated rewrites do not lengthen the file.
        start = end + 1;
    }
    return doc;
}

// The first entry of the key in the sections of that name, in file order.
const Line* FindEntry(const Document& doc, std::string_view section, std::string_view key) {
    // Entries in front of the first section header belong to no section and are never found.
    bool inside = false;
    for (const Line& line : doc.lines) {
        if (line.kind == Line::Section) inside = SameName(line.name, section);
        else if (inside && line.kind == Line::Entry && SameName(line.name, key)) return &line;
    }
    return nullptr;
}

std::string Serialize(const Document& doc) {
    std::string out;
    for (const Line& line : doc.lines) {
        out += line.text;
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
            inside = SameName(line.name, section);
        } else if (inside && line.kind == Line::Entry && SameName(line.name, key)) {
            // The key keeps the spelling it has in the file, even if the caller's differs in case;
            // blanks around "=" are not kept.
            line = ParseLine(EntryText(line.name, value));
            return;
        }
    }
    // No section of that name has the key, so a second pass looks for the place in the first of
    // them.
    std::size_t insertAt = std::string::npos;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const Line& line = doc.lines[i];
        if (line.kind == Line::Section) {
            if (insertAt != std::string::npos) break;
            if (SameName(line.name, section)) insertAt = i + 1;
        } else if (insertAt != std::string::npos && line.kind == Line::Entry) {
            // Going behind the last entry leaves trailing blank lines and comments after it. With
            // "[A]", "x=1", "", "[B]" the index ends at 2, so the new entry stands directly below
            // "x=1".
            insertAt = i + 1;
        }
    }
    const std::string text = EntryText(key, value);
    if (insertAt != std::string::npos) {
        doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), ParseLine(text));
    } else {
        // A blank line separates the new section from what precedes it, unless the file is empty
        // or already ends with one.
        if (!doc.lines.empty() && !Trim(doc.lines.back().text).empty()) doc.lines.push_back(ParseLine(""));
        doc.lines.push_back(ParseLine("[" + std::string(section) + "]"));
        doc.lines.push_back(ParseLine(text));
    }
}

// Removes the key's entries (or, without a key, the whole sections); whether
// anything went.
bool RemoveLines(Document& doc, std::string_view section, const std::string* key) {
    std::vector<Line> kept;
    kept.reserve(doc.lines.size());
    bool inside = false;
    for (const Line& line : doc.lines) {
        // Updated before the decision to drop, so that erasing a section takes its header too,
        // along with the comments inside it. All sections of that name are affected.
        if (line.kind == Line::Section) inside = SameName(line.name, section);
        const bool drop = inside && (!key || (line.kind == Line::Entry && SameName(line.name, *key)));
        if (!drop) kept.push_back(line);
    }
    // An unchanged count means nothing matched; Apply then leaves the file alone.
    if (kept.size() == doc.lines.size()) return false;
    doc.lines = std::move(kept);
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

// The file is not touched until the first call that needs its contents.
TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

TIniFile::~TIniFile() {
    // An update left open still reaches the file.
    if (state_ && state_->updates > 0) {
        state_->updates = 0;
        Flush();
    }
}

// Every caller fetches the state anew. References into the document must not be kept across calls,
// because a reload replaces its lines.
TIniFile::State& TIniFile::Current() const {
    // The stamp is taken before reading. If the file is replaced between the two steps, the older
    // stamp no longer matches at the next call and the file is read again; the other order would
    // miss that version.
    const FileStamp now = StampOf(path_);
    if (!state_) {
        state_ = std::make_unique<State>();
        state_->doc = Load(path_);
        state_->stamp = now;
    } else if (now != state_->stamp) {
        state_->doc = Load(path_);
        state_->stamp = now;
        // Replayed in the order they were made, since erasing a section and then writing into it
        // differs from the reverse. The update depth is kept as well.
        for (const Edit& edit : state_->pending) state_->ApplyTo(edit);
    }
    return *state_;
}

bool TIniFile::Apply(Edit edit) {
    State& state = Current();
    // Deleting something that does not exist succeeds without a rewrite and clears an earlier
    // error.
    if (!state.ApplyTo(edit)) {
        lastError_.clear();
        return true;
    }
    state.pending.push_back(std::move(edit));
    // Within an update true means only that the edit was accepted; whether it reached the file is
    // known when the outermost EndUpdate returns.
    if (state.updates > 0) return true;
    return Flush();
}

bool TIniFile::Flush() {
    // Checks the stamp once more just before writing. The edit is already in pending, so a reload
    // at this point replays it instead of losing it.
    State& state = Current();
    if (state.pending.empty()) return true;
    std::string error;
    const bool written = WriteFileAtomically(path_, Serialize(state.doc), &error);
    // Cleared after a failure too: a failed edit is reported once and not tried again with the
    // next write.
    state.pending.clear();
    if (!written) {
        lastError_ = error.empty() ? path_ + ": cannot be written" : error;
        // What the file does not hold is not kept: reads give what it holds.
        state_.reset();
        return false;
    }
    lastError_.clear();
    // Taken after the write, so that the next call does not mistake our own version for someone
    // else's and parse it again.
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
    const Document& doc = Current().doc;
    const Line* entry = FindEntry(doc, section, key);
    if (!entry) return std::string(defaultValue);
    // The cut falls between characters, and the copy stays valid when the document is reloaded
    // later.
    return std::string(Utf8Prefix(entry->value, kMaxValueChars));
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const Document& doc = Current().doc;
    const Line* entry = FindEntry(doc, section, key);
    int value = 0;
    if (!entry || !ParseInteger(entry->value, value)) return defaultValue;
    return value;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default travels as 1 or 0, so a missing entry and a text such as "yes" both come back as
    // the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

Extended TIniFile::ReadFloat(std::string_view section, std::string_view key, Extended defaultValue) const {
    const Document& doc = Current().doc;
    const Line* entry = FindEntry(doc, section, key);
    Extended value = 0;
    if (!entry || !ParseReal(entry->value, value)) return defaultValue;
    return value;
}

// The typed writers end up here too, so names and line breaks are checked in one place, before the
// file is looked at.
bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (!ValidSection(section) || !ValidKey(key)) {
        lastError_ = "invalid section or key name";
        return false;
    }
    // A line break would split the entry, and its second half would be parsed as a line of its
    // own.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        lastError_ = "a value cannot hold a line break";
        return false;
    }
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
        if (line.kind == Line::Section && SameName(line.name, section)) return true;
    return false;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindEntry(Current().doc, section, key) != nullptr;
}

bool TIniFile::EraseSection(std::string_view section) {
    // Takes every section of that name; if there is none, the call still returns true.
    return Apply({Edit::EraseSection, std::string(section), {}, {}});
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    return Apply({Edit::DeleteKey, std::string(section), std::string(key), {}});
}

// Sections of the same name are read as one. A repeated key is listed once, in the spelling of its
// first entry, which is also the entry that FindEntry returns.
std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    const Document& doc = Current().doc;
    std::vector<std::string> keys;
    bool inside = false;
    for (const Line& line : doc.lines) {
        if (line.kind == Line::Section) inside = SameName(line.name, section);
        else if (inside && line.kind == Line::Entry) {
            bool seen = false;
            for (const auto& k : keys) seen = seen || SameName(k, line.name);
            if (!seen) keys.push_back(line.name);
        }
    }
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    const Document& doc = Current().doc;
    std::vector<std::string> names;
    for (const Line& line : doc.lines) {
        if (line.kind != Line::Section) continue;
        bool seen = false;
        // Compared like every other name, so "[Main]" and "[MAIN]" give one item, spelled as the
        // first of them.
        for (const auto& n : names) seen = seen || SameName(n, line.name);
        if (!seen) names.push_back(line.name);
    }
    return names;
}

}  // namespace kalmeto
