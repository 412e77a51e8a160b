/*
 * Presents the freedesktop files that tie a file type to the program as a handful of registry-like
 * keys, each with one default value. OpenKey loads the file behind a key into values_ and
 * present_, WriteDefault changes just this memory, and CloseKey writes the file, so a new value
 * reaches the disk when its key is closed or another one is opened. Four keys share the desktop
 * entry, which is rebuilt whole from their loaded values; the MIME package is also rewritten
 * whole, while mimeapps.list is edited line by line. Each file is loaded once per object, after an
 * entry under the legacy name has been adopted where that matters.
 */
#include "mainwindow/FreedesktopRegistry.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "base/ProgramPaths.h"
#include "mainwindow/ToRegistry.h"

// POSIX leaves this declaration to the program; RunTool passes it on so that the child gets the
// same environment, PATH included.
extern char** environ;

namespace kalmeto {

namespace fs = std::filesystem;

namespace {

// Serves both as the action name in the Actions list and as the end of the group name "Desktop
// Action Open"; the two must agree or the action is not found.
const char* const kActionId = "Open";
const char* const kIconName = "kalmeto";

// Changes ASCII letters alone, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string Lower(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Carriage returns count as blanks, which lets files with CRLF line ends parse like any other. A
// string of blanks gives an empty one, because b stops at e.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// A newline ends a line rather than starting a new one: "a\n\nb\n" gives "a", "" and "b", with no
// empty line at the end. Carriage returns stay in the lines, so callers that rewrite a file keep
// them.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

bool ValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The number of continuation bytes that the lead byte announces. Stray continuation bytes
        // (0x80 to 0xBF), 0xC0, 0xC1 and all from 0xF5 up cannot start a character and give -1.
        const int extra = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1 : (c >> 4) == 0xE ? 2
                        : (c >= 0xF0 && c <= 0xF4) ? 3 : -1;
        // Refuses a character cut off by the end of the string before the loop below reads its
        // bytes. A lone 0xD0 has i = 0, extra = 1 and size 1, so 1 >= 1 fails it; for plain ASCII
        // the bound is one higher, which the loop condition already keeps.
        if (extra < 0 || i + extra >= s.size() + (extra == 0)) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// The escapes of a desktop entry's string values.
std::string EscapeDesktopString(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '\\': r += "\\\\"; break;
            case '\n': r += "\\n"; break;
            case '\t': r += "\\t"; break;
            case '\r': r += "\\r"; break;
            default: r += c;
        }
    }
    // A leading blank would be dropped by readers.
    if (!r.empty() && r[0] == ' ') r = "\\s" + r.substr(1);
    return r;
}

// Works in one pass from left to right, so the result of one escape never becomes part of another:
// two backslashes and an "n" give a backslash and an "n", not a newline. A lone backslash at the
// very end is kept.
std::string UnescapeDesktopString(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            r += s[i];
            continue;
        }
        const char n = s[++i];
        switch (n) {
            case 's': r += ' '; break;
            case 'n': r += '\n'; break;
            case 't': r += '\t'; break;
            case 'r': r += '\r'; break;
            case '\\': r += '\\'; break;
            default: r += '\\'; r += n;  // not a string escape: left for the Exec rules
        }
    }
    return r;
}

// Escapes both kinds of quotes as well, so the result fits element text and attribute values
// alike.
std::string XmlEscape(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            case '\'': r += "&apos;"; break;
            default: r += c;
        }
    }
    return r;
}

// Moves past each replaced entity and does not look at its result again, so "&amp;lt;" becomes
// "&lt;" and not "<". Numeric references and unknown entities stay as they are written.
std::string XmlUnescape(const std::string& s) {
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string r;
    for (std::size_t i = 0; i < s.size();) {
        bool done = false;
        if (s[i] == '&') {
            for (const auto& [name, ch] : entities) {
                const std::string n = name;
                if (s.compare(i, n.size(), n) == 0) {
                    r += ch;
                    i += n.size();
                    done = true;
                    break;
                }
            }
        }
        if (!done) r += s[i++];
    }
    return r;
}

// A missing file is a normal case: content is empty and exists is false. Failures come as
// RegistryError, so the returned value is true whenever the function returns at all.
bool ReadIfExists(const std::string& path, std::string& content, bool& exists) {
    std::error_code ec;
    exists = fs::exists(path, ec);
    if (ec) throw RegistryError("cannot look at " + path + ": " + ec.message());
    content.clear();
    if (!exists) return true;
    std::string error;
    if (!ReadWholeFile(path, content, &error)) throw RegistryError(error);
    return true;
}

void Store(const std::string& path, const std::string& content) {
    std::error_code ec;
    // On a fresh account the folder may not exist yet; one that is already there is no error.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) throw RegistryError("cannot create the folder of " + path + ": " + ec.message());
    std::string error;
    if (!WriteFileAtomically(path, content, &error)) throw RegistryError(error);
}

// Runs a database tool when it is installed; its outcome changes nothing for
// the program (the files are in place either way).
void RunTool(const char* tool, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    // Both output streams go to /dev/null so that messages of the tool do not mix with the
    // program's own output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // argv takes pointers to writable characters, so the arguments are copied into strings that
    // outlive the spawn call.
    std::string toolName = tool;
    std::string folderArg = folder;
    char* argv[] = {toolName.data(), folderArg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, tool, &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        // A signal can interrupt the wait; without the retry the finished child could stay behind
        // as a zombie.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

// "PROGRAM" "%1" -> PROGRAM; false for any other form.
bool ProgramFromOpenCommand(const std::string& command, std::string& program) {
    const std::string tail = "\" \"%1\"";
    // The shortest accepted command has 8 characters: the opening quote, one of the program and
    // the 6 of the tail. The check also keeps the subtraction in the next test from wrapping
    // around.
    if (command.size() < 1 + tail.size() + 1 || command[0] != '"') return false;
    if (command.compare(command.size() - tail.size(), tail.size(), tail) != 0) return false;
    // For "/a" "%1" the command has 9 characters, so 9 - 1 - 6 = 2 are taken from position 1,
    // which gives /a.
    program = command.substr(1, command.size() - 1 - tail.size());
    return !program.empty();
}

// The [Desktop Entry]-style groups of a file: name, then key/value lines.
struct DesktopFile {
    // Entries keep the order of the file, and lookups return the first match, so a repeated key
    // does not replace the earlier one.
    struct Group {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
        // The result points into entries: it stays valid while the parsed file lives unchanged,
        // and is null for an absent key. An empty value gives a non-null pointer.
        const std::string* Find(const std::string& key) const {
            for (const auto& [k, v] : entries)
                if (k == key) return &v;
            return nullptr;
        }
    };
    std::vector<Group> groups;
    const Group* Find(const std::string& name) const {
        for (const auto& g : groups)
            if (g.name == name) return &g;
        return nullptr;
    }
};

// Lenient on purpose of reading: comments, lines without "=" and entries before the first group
// are skipped, not reported. Values stay in their escaped form, so callers unescape the ones that
// are strings and split the ones that are lists.
DesktopFile ParseDesktopFile(const std::string& text) {
    DesktopFile file;
    for (const std::string& raw : SplitLines(text)) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            file.groups.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        // The first "=" divides the line, so a value may contain more of them, as a command with
        // options can.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || file.groups.empty()) continue;
        file.groups.back().entries.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    return file;
}

// Empty items are dropped, so the usual closing semicolon adds nothing: "a;b;" and "a; ;b" both
// give "a" and "b". An empty value gives an empty list, which callers must check before they take
// the first item.
std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t semi = value.find(';', start);
        if (semi == std::string::npos) semi = value.size();
        std::string item = Trim(value.substr(start, semi - start));
        if (!item.empty()) items.push_back(item);
        start = semi + 1;
    }
    return items;
}

// Restricts the name to letters, digits and hyphens, since a semicolon would split it in an
// Actions list and a bracket would upset a group header.
bool ValidActionId(const std::string& id) {
    if (id.empty()) return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

}  // namespace

XdgFolders XdgFoldersFromEnvironment() {
    // Relative paths are treated as unset, as the XDG base directory rules demand; otherwise the
    // files would depend on the current folder.
    auto absolute = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        if (v && *v == '/') return v;
        return {};
    };
    const std::string home = absolute("HOME");
    XdgFolders folders;
    folders.DataHome = absolute("XDG_DATA_HOME");
    // With HOME=/home/u and no XDG_DATA_HOME this gives /home/u/.local/share. Without a usable
    // HOME the folder stays empty, and OpenKey then refuses to work.
    if (folders.DataHome.empty() && !home.empty()) folders.DataHome = home + "/.local/share";
    folders.ConfigHome = absolute("XDG_CONFIG_HOME");
    if (folders.ConfigHome.empty() && !home.empty()) folders.ConfigHome = home + "/.config";
    return folders;
}

// Touches no files: loading waits for the first key that needs it. An empty iconSource means that
// no icon is copied.
FreedesktopRegistry::FreedesktopRegistry(XdgFolders folders, std::string iconSource)
    : folders_(std::move(folders)), iconSource_(std::move(iconSource)) {}

// Stores a value that is still pending. An exception leaving a destructor would end the program,
// so a failed write goes unnoticed here.
FreedesktopRegistry::~FreedesktopRegistry() {
    try {
        CloseKey();
    } catch (const std::exception&) {
        // Nothing to tell at this point; the caller closes keys itself.
    }
}

// The paths below are plain joins: with an empty folder they would start at the root of the file
// system, hence the checks in OpenKey and AdoptLegacyEntry.
std::string FreedesktopRegistry::MimePackagePath() const {
    return folders_.DataHome + "/mime/packages/kalmeto.xml";
}
std::string FreedesktopRegistry::DesktopEntryPath() const {
    return folders_.DataHome + "/applications/" + kDesktopFileName;
}
std::string FreedesktopRegistry::LegacyDesktopEntryPath() const {
    return folders_.DataHome + "/applications/" + kLegacyDesktopFileName;
}
std::string FreedesktopRegistry::MimeAppsPath() const { return folders_.ConfigHome + "/mimeapps.list"; }

// Registry key names ignore case, so both sides are lowered before the comparison. An unknown name
// gives Key::None, which KeyExists reports as absent and OpenKey as an error.
FreedesktopRegistry::Key FreedesktopRegistry::KeyFor(const std::string& key) {
    const std::string k = Lower(key);
    if (k == Lower(regkeys::Extension)) return Key::Extension;
    if (k == Lower(regkeys::FileClass)) return Key::FileClass;
    if (k == Lower(regkeys::Shell)) return Key::Shell;
    if (k == Lower(regkeys::ShellOpen)) return Key::ShellOpen;
    if (k == Lower(regkeys::OpenCommand)) return Key::Command;
    if (k == Lower(regkeys::DefaultIcon)) return Key::DefaultIcon;
    return Key::None;
}

// Applies the quoting rules of Exec alone; the caller still has to add the string escapes of the
// desktop file. The path /opt/a$b becomes "/opt/a\$b" %f here, and EscapeDesktopString then
// doubles the backslash. With a percent sign, /opt/50%/k becomes env "/opt/50%%/k" %f.
std::string FreedesktopRegistry::DesktopExecFor(const std::string& programPath) {
    std::string quoted = "\"";
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';  // a literal percent sign, not a field code
        quoted += c;
    }
    quoted += "\" %f";
    // GLib looks for the program before it turns "%%" back into "%", so a
    // path with a percent sign would never start from GNOME; started through
    // env the path is an ordinary argument. env takes an argument with "=" for
    // a variable, so such a path keeps the plain form.
    const bool percent = programPath.find('%') != std::string::npos;
    const bool equals = programPath.find('=') != std::string::npos;
    if (percent && !equals && !programPath.empty() && programPath[0] == '/') return "env " + quoted;
    return quoted;
}

// The reverse of DesktopExecFor, and as strict: first the line is split into arguments with the
// quoting undone, then "%%" is turned back into "%". Any form it would not write gives false and
// leaves programPath unchanged.
bool FreedesktopRegistry::ProgramFromDesktopExec(const std::string& exec, std::string& programPath) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < exec.size()) {
        while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
        if (i == exec.size()) break;
        std::string arg;
        if (exec[i] == '"') {
            ++i;
            bool closed = false;
            while (i < exec.size()) {
                const char c = exec[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == '\\') {
                    if (i + 1 == exec.size()) return false;
                    const char n = exec[i + 1];
                    // Inside quotes a backslash may stand before these four characters and no
                    // others.
                    if (n != '"' && n != '`' && n != '$' && n != '\\') return false;
                    arg += n;
                    i += 2;
                    continue;
                }
                if (c == '`' || c == '$') return false;  // must have been escaped
                arg += c;
                ++i;
            }
            if (!closed) return false;
            // A closing quote has to end the argument, so "a"b is refused instead of being joined.
            if (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') return false;
        } else {
            while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') {
                const char c = exec[i];
                // Characters that would need quoting: not a plain argument.
                if (std::string("\"'\\><~|&;$*?#()`").find(c) != std::string::npos) return false;
                arg += c;
                ++i;
            }
        }
        args.push_back(arg);
    }
    // "env PROGRAM %f" is how a path with a percent sign is written.
    const bool viaEnv = args.size() == 3 && args[0] == "env";
    if (viaEnv) args.erase(args.begin());
    // Exactly a program and %f are accepted. Further options or another field code such as %U make
    // it a foreign command, which LoadDesktopEntry then reports as it stands.
    if (args.size() != 2 || args[1] != "%f") return false;
    // env would take such an argument for a variable setting, so it does not name the program.
    if (viaEnv && args[0].find('=') != std::string::npos) return false;
    std::string program;
    const std::string& a = args[0];
    // Runs after the splitting, on the bare path: 50%% becomes 50%, while a single percent sign is
    // a field code or a broken one.
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] != '%') {
            program += a[k];
            continue;
        }
        if (k + 1 < a.size() && a[k + 1] == '%') {
            program += '%';
            ++k;
            continue;
        }
        return false;  // a field code in the program's path
    }
    if (program.empty()) return false;
    programPath = program;
    return true;
}

void FreedesktopRegistry::AdoptLegacyEntry() {
    if (legacyChecked_ || folders_.DataHome.empty() || folders_.ConfigHome.empty()) return;
    // Set before the work starts, so that a failed attempt is not repeated by the second loader
    // that calls this.
    legacyChecked_ = true;
    std::error_code ec;
    const std::string legacy = LegacyDesktopEntryPath();
    // An entry under the new name wins and the legacy one is left alone. A failed lookup also
    // stops here, because it cannot tell whether something would be overwritten.
    if (!fs::is_regular_file(legacy, ec) || fs::exists(DesktopEntryPath(), ec) || ec) return;
    // Whatever fails here leaves the old files as they were: the registration
    // then sees no entry and offers to write one.
    std::string text;
    if (!ReadWholeFile(legacy, text, nullptr)) return;
    try {
        Store(DesktopEntryPath(), text);
    } catch (const RegistryError&) {
        return;
    }
    // Comes after the copy is stored, so at no moment are both entries missing.
    fs::remove(legacy, ec);

    std::string apps;
    if (ReadWholeFile(MimeAppsPath(), apps, nullptr)) {
        bool changed = false;
        std::string out;
        for (const std::string& line : SplitLines(apps)) {
            const std::size_t eq = line.find('=');
            // The group is not looked at: a line for this type gets the new name wherever it
            // stands.
            if (eq != std::string::npos && Trim(line.substr(0, eq)) == kProjectMimeType) {
                std::vector<std::string> ids;
                bool renamed = false;
                for (std::string id : SplitList(line.substr(eq + 1))) {
                    if (id == kLegacyDesktopFileName) {
                        id = kDesktopFileName;
                        renamed = true;
                    }
                    // The list may already hold the new name, so "old;new;other;" becomes
                    // "new;other;" and not a list with a double.
                    bool seen = false;
                    for (const std::string& kept : ids) seen = seen || kept == id;
                    if (!seen) ids.push_back(id);
                }
                // Lines without the legacy name fall through and are copied as they were, spacing
                // included.
                if (renamed) {
                    out += std::string(kProjectMimeType) + "=";
                    for (const std::string& id : ids) out += id + ";";
                    out += "\n";
                    changed = true;
                    continue;
                }
            }
            out += line + "\n";
        }
        // A file without the legacy name is not rewritten at all.
        if (changed) {
            try {
                Store(MimeAppsPath(), out);
            } catch (const RegistryError&) {
                // The ".biz" line then names the old entry: the registration
                // asks to take the type back.
            }
        }
    }
    if (RunDatabaseUpdates) RunTool("update-desktop-database", folders_.DataHome + "/applications");
}

// Fills the values of four keys at once. The early return also protects values set by
// WriteDefault, which a second reading would overwrite with those on the disk.
void FreedesktopRegistry::LoadDesktopEntry() {
    if (desktopLoaded_) return;
    AdoptLegacyEntry();
    std::string text;
    ReadIfExists(DesktopEntryPath(), text, desktopExists_);
    const DesktopFile file = ParseDesktopFile(text);
    if (const auto* entry = file.Find("Desktop Entry")) {
        if (const auto* exec = entry->Find("Exec")) {
            const std::string value = UnescapeDesktopString(*exec);
            std::string program;
            // A command in the known form is shown as the registry would hold it, so callers can
            // compare it with OpenCommandFor of their own path. Any other command is handed over
            // as text and will not match.
            values_[Key::Command] =
                ProgramFromDesktopExec(value, program) ? OpenCommandFor(program) : value;
            present_[Key::Command] = true;
        }
        // Icon holds just a theme name in the entries written here, so the exact value of the key
        // is kept in a field of its own. Icon serves for entries that lack that field.
        if (const auto* icon = entry->Find("X-Kalmeto-DefaultIcon")) {
            values_[Key::DefaultIcon] = UnescapeDesktopString(*icon);
            present_[Key::DefaultIcon] = true;
        } else if (const auto* plain = entry->Find("Icon")) {
            values_[Key::DefaultIcon] = UnescapeDesktopString(*plain);
            present_[Key::DefaultIcon] = true;
        }
        if (const auto* actions = entry->Find("Actions")) {
            const auto ids = SplitList(*actions);
            // The key has one value, so the first action stands for the whole list.
            values_[Key::Shell] = ids.empty() ? std::string() : ids.front();
            present_[Key::Shell] = true;
        }
    }
    if (const auto* action = file.Find(std::string("Desktop Action ") + kActionId)) {
        const auto* name = action->Find("Name");
        values_[Key::ShellOpen] = name ? UnescapeDesktopString(*name) : std::string();
        present_[Key::ShellOpen] = true;
    }
    // Set last: if the reading above throws, the next call tries again.
    desktopLoaded_ = true;
}

// The key exists as soon as the file does; a package without a readable comment gives an empty
// value, not an absent key.
void FreedesktopRegistry::LoadMimePackage() {
    if (mimeLoaded_) return;
    std::string text;
    ReadIfExists(MimePackagePath(), text, mimeExists_);
    if (mimeExists_) {
        std::string comment;
        // A plain text search, not an XML parser: it finds the first comment tag without
        // attributes, so translations marked with xml:lang are passed over.
        const std::size_t open = text.find("<comment>");
        if (open != std::string::npos) {
            // Skips the 9 characters of the opening tag.
            const std::size_t start = open + 9;
            const std::size_t close = text.find("</comment>", start);
            if (close != std::string::npos) comment = XmlUnescape(text.substr(start, close - start));
        }
        values_[Key::FileClass] = comment;
        present_[Key::FileClass] = true;
    }
    mimeLoaded_ = true;
}

void FreedesktopRegistry::LoadMimeApps() {
    if (appsLoaded_) return;
    AdoptLegacyEntry();
    std::string text;
    bool exists = false;
    ReadIfExists(MimeAppsPath(), text, exists);
    const DesktopFile file = ParseDesktopFile(text);
    if (const auto* defaults = file.Find("Default Applications")) {
        if (const auto* list = defaults->Find(kProjectMimeType)) {
            const auto ids = SplitList(*list);
            const std::string first = ids.empty() ? std::string() : ids.front();
            // The program's own entry is reported as its file class, the value a registry would
            // hold. The name of another program's entry is passed on, so the caller can see who
            // has the type.
            values_[Key::Extension] = first == kDesktopFileName ? regvalues::FileClass : first;
            present_[Key::Extension] = true;
        }
    }
    appsLoaded_ = true;
}

// Loads the file behind the key on first use. An absent key and an empty value look the same here;
// present_ tells them apart.
std::string FreedesktopRegistry::Value(Key key) {
    switch (key) {
        case Key::Extension: LoadMimeApps(); break;
        case Key::FileClass: LoadMimePackage(); break;
        case Key::None: return {};
        default: LoadDesktopEntry(); break;
    }
    const auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

bool FreedesktopRegistry::KeyExists(const std::string& key) {
    const Key k = KeyFor(key);
    if (k == Key::None) return false;
    // Called for its loading alone, since present_ means nothing before the file has been read.
    Value(k);
    return present_[k];
}

void FreedesktopRegistry::OpenKey(const std::string& key) {
    // A pending write of the previous key is stored first, so an error from that file can surface
    // here, before the new key is looked at.
    CloseKey();
    const Key k = KeyFor(key);
    if (k == Key::None) throw RegistryError("no such key: " + key);
    if (folders_.DataHome.empty() || folders_.ConfigHome.empty())
        throw RegistryError("the home folder is unknown");
    Value(k);  // loads the file now, so a file that cannot be read fails here
    // Comes last, so a failed opening leaves no key open.
    open_ = k;
}

std::string FreedesktopRegistry::ReadDefault() {
    if (open_ == Key::None) throw RegistryError("no key is open");
    return Value(open_);
}

// Every check comes before the value is taken over, so a refused value leaves the key and the
// pending state as they were.
void FreedesktopRegistry::WriteDefault(const std::string& value) {
    if (open_ == Key::None) throw RegistryError("no key is open");
    if (!ValidUtf8(value)) throw RegistryError("the value is not UTF-8");
    switch (open_) {
        case Key::Command: {
            std::string program;
            // The command is later turned into an Exec line, which needs the program's path, so a
            // form that does not yield one is refused now.
            if (!ProgramFromOpenCommand(value, program))
                throw RegistryError("the open command has an unknown form");
            break;
        }
        case Key::Shell:
            if (!ValidActionId(value)) throw RegistryError("not an action name: " + value);
            break;
        case Key::Extension:
            // The suffix has 8 characters, so 9 is the least length that leaves a name before it.
            // This allows the type to be given back to another program's entry.
            if (value != regvalues::FileClass &&
                (value.size() < 9 || value.compare(value.size() - 8, 8, ".desktop") != 0))
                throw RegistryError("not a file class or desktop entry: " + value);
            break;
        default: break;
    }
    values_[open_] = value;
    present_[open_] = true;
    dirty_ = true;
}

// The key is closed and the pending mark cleared before the file is written. If the write throws,
// neither the destructor nor the next OpenKey repeats it.
void FreedesktopRegistry::CloseKey() {
    if (open_ == Key::None) return;
    const Key k = open_;
    open_ = Key::None;
    // A key that was just read leaves its file untouched.
    if (!dirty_) return;
    dirty_ = false;
    switch (k) {
        case Key::Extension: StoreMimeApps(); break;
        case Key::FileClass: StoreMimePackage(); break;
        default: StoreDesktopEntry(); break;
    }
}

// Relies on LoadDesktopEntry having run, which OpenKey ensures: writing one key rewrites the other
// three from memory. Lines of the old file that no key holds are not carried over.
void FreedesktopRegistry::StoreDesktopEntry() {
    std::string exec, tryExec;
    if (present_[Key::Command]) {
        std::string program;
        if (ProgramFromOpenCommand(values_[Key::Command], program)) {
            // Two layers of escaping, in this order: the quoting of Exec first, then the string
            // escapes of the file. LoadDesktopEntry undoes them in reverse.
            exec = EscapeDesktopString(DesktopExecFor(program));
            // Hides the entry once the program is gone (a removed package, a
            // deleted build) instead of offering one that cannot start.
            tryExec = EscapeDesktopString(program);
        }
    }
    // The Actions line and the action's group are written together or not at all, since either is
    // useless without the other. While the keys are being written one by one, the entry simply has
    // no action yet.
    const bool action = present_[Key::Shell] && present_[Key::ShellOpen] &&
                        values_[Key::Shell] == kActionId;

    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.1\n"
        "Name=Kalmeto\n"
        // As the installed entry: English, and Russian for Russian desktops.
        "GenericName=Production Efficiency Calculator\n"
        "GenericName[ru]=Расчет эффективности производства продукции\n"
        "Comment=Preliminary assessment of the economic efficiency of producing and selling a product\n"
        "Comment[ru]=Предварительный расчет экономической эффективности производства и реализации "
        "продукции\n"
        "Icon=";
    text += kIconName;
    text += "\n";
    // TryExec holds the bare path, without quotes or field codes, because it names a file and is
    // not a command line.
    if (!exec.empty()) text += "TryExec=" + tryExec + "\nExec=" + exec + "\n";
    text +=
        "Terminal=false\n"
        "StartupNotify=true\n"
        "Categories=Office;Finance;\n";
    text += std::string("MimeType=") + kProjectMimeType + ";\n";
    if (action) text += std::string("Actions=") + kActionId + ";\n";
    if (present_[Key::DefaultIcon])
        text += "X-Kalmeto-DefaultIcon=" + EscapeDesktopString(values_[Key::DefaultIcon]) + "\n";
    if (action) {
        text += std::string("\n[Desktop Action ") + kActionId + "]\n";
        text += "Name=" + EscapeDesktopString(values_[Key::ShellOpen]) + "\n";
        if (!exec.empty()) text += "Exec=" + exec + "\n";
    }
    Store(DesktopEntryPath(), text);
    desktopExists_ = true;

    if (present_[Key::DefaultIcon] && !iconSource_.empty()) {
        std::error_code ec;
        if (fs::is_regular_file(iconSource_, ec)) {
            // The extension decides the theme folder: an SVG scales to any size, so it goes to
            // "scalable", and other files go to the folder for 256 pixels.
            const bool svg = Lower(fs::path(iconSource_).extension().string()) == ".svg";
            const std::string target =
                folders_.DataHome + (svg ? "/icons/hicolor/scalable/apps/kalmeto.svg"
                                         : "/icons/hicolor/256x256/apps/kalmeto.png");
            // The icon only adorns the entry: a failure here is no failure of
            // the registration.
            fs::create_directories(fs::path(target).parent_path(), ec);
            if (!ec) fs::copy_file(iconSource_, target, fs::copy_options::overwrite_existing, ec);
        }
    }
    // Runs after the entry is stored, because the tool builds its cache from the files in the
    // folder.
    if (RunDatabaseUpdates) RunTool("update-desktop-database", folders_.DataHome + "/applications");
}

void FreedesktopRegistry::StoreMimePackage() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"";
    text += kProjectMimeType;
    // This is the value of the key, and LoadMimePackage looks for just this tag when it reads it
    // back.
    text += "\">\n    <comment>" + XmlEscape(values_[Key::FileClass]) + "</comment>\n";
    text +=
        "    <icon name=\"kalmeto\"/>\n"
        "    <glob pattern=\"*.biz\"/>\n"
        "    <magic priority=\"50\">\n"
        "      <match type=\"big32\" offset=\"0\" value=\"0x0342495a\"/>\n"
        "    </magic>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    Store(MimePackagePath(), text);
    mimeExists_ = true;
    // The tool expects the mime folder itself, not the packages folder below it.
    if (RunDatabaseUpdates) RunTool("update-mime-database", folders_.DataHome + "/mime");
}

void FreedesktopRegistry::StoreMimeApps() {
    std::string text;
    bool exists = false;
    // Read afresh rather than taken from the loading, so that changes other programs made to this
    // shared file in the meantime are kept.
    ReadIfExists(MimeAppsPath(), text, exists);
    const std::string value = values_[Key::Extension];
    // The reverse of the mapping in LoadMimeApps: the file class stands for the program's own
    // entry.
    const std::string desktopId = value == regvalues::FileClass ? kDesktopFileName : value;

    // Puts desktopId first in the list of `group`, keeping the rest of the
    // file (other types, other groups, comments) exactly as it was.
    auto setFirst = [&](std::vector<std::string>& lines, const std::string& group) {
        // The group covers the lines after groupLine and before end; without a following header it
        // runs to the end of the file.
        int groupLine = -1, end = static_cast<int>(lines.size());
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            const std::string t = Trim(lines[i]);
            if (!t.empty() && t.front() == '[' && t.back() == ']') {
                if (groupLine >= 0) {
                    end = i;
                    break;
                }
                if (t == "[" + group + "]") groupLine = i;
            }
        }
        if (groupLine < 0) {
            // A blank line sets the new group apart, unless the file is empty or already ends with
            // one.
            if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
            lines.push_back("[" + group + "]");
            lines.push_back(std::string(kProjectMimeType) + "=" + desktopId + ";");
            return;
        }
        for (int i = groupLine + 1; i < end; ++i) {
            const std::size_t eq = lines[i].find('=');
            if (eq == std::string::npos || Trim(lines[i].substr(0, eq)) != kProjectMimeType) continue;
            // With the new id "b", the list "a;b;c;" becomes "b;a;c;": the other programs keep
            // their order and stay available, and the legacy name is dropped.
            std::string list = desktopId + ";";
            for (const std::string& id : SplitList(lines[i].substr(eq + 1)))
                if (id != desktopId && id != kLegacyDesktopFileName) list += id + ";";
            lines[i] = std::string(kProjectMimeType) + "=" + list;
            return;
        }
        // After the group's last non-blank line.
        int at = end;
        while (at > groupLine + 1 && Trim(lines[at - 1]).empty()) --at;
        // With the header at 0, an entry at 1, a blank at 2 and the next header at 3, at goes from
        // 3 to 2, so the new line joins the group and the blank still separates the two.
        lines.insert(lines.begin() + at, std::string(kProjectMimeType) + "=" + desktopId + ";");
    };

    std::vector<std::string> lines = SplitLines(text);
    // This group decides which program opens the type and is the one LoadMimeApps reads; the next
    // call also lists the program among those associated with it.
    setFirst(lines, "Default Applications");
    setFirst(lines, "Added Associations");
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    Store(MimeAppsPath(), out);
}

// Returns the exit code of the process: 0 after a registration, 1 with the warning on err.
int RunRegisterFileTypeCommand(std::ostream& out, std::ostream& err) {
    FreedesktopRegistry registry(XdgFoldersFromEnvironment(), DataFolder() + "kalmeto.svg");
    std::string warning;
    if (!RegisterFileTypeWithoutQuestions(registry, RunningProgramPath(), warning)) {
        std::string text = warning;
        // The warning may carry CRLF line ends, which a terminal does not need. Each replacement
        // removes one pair, so the loop comes to an end.
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
        err << text << "\n";
        return 1;
    }
    out << "Файлы *.biz открываются программой Kalmeto: " << registry.DesktopEntryPath() << "\n";
    return 0;
}

}  // namespace kalmeto
