#pragma once
// The file type registry kept as the files a freedesktop desktop reads, in
// the user's own XDG folders (nothing system-wide is touched):
//
//   key                                  file and line
//   ".biz"                               $XDG_CONFIG_HOME/mimeapps.list, [Default Applications]
//                                        application/x-kalmeto-project=ru.kalmeto.Kalmeto.desktop;
//                                        (the value "Kalmeto_project" stands for our entry
//                                        first in that list; another program's entry first reads
//                                        back as its desktop file name; no line: no key)
//   "Kalmeto_project"                    $XDG_DATA_HOME/mime/packages/kalmeto.xml: the MIME type
//                                        application/x-kalmeto-project, glob *.biz, magic 03 'BIZ',
//                                        value in <comment>; then update-mime-database
//   "Kalmeto_project\Shell"              $XDG_DATA_HOME/applications/ru.kalmeto.Kalmeto.desktop,
//                                        Actions= (the name of the installed entry, which the
//                                        user's one then stands in for: one entry in the menus)
//   "Kalmeto_project\Shell\Open"         the same file, [Desktop Action Open] Name=
//   "Kalmeto_project\Shell\Open\Command" the same file, Exec= of the entry and of the action:
//                                        "PROGRAM" "%1" becomes the program path quoted and
//                                        escaped as the Desktop Entry rules require, then %f
//                                        (after "env " when the path holds a "%", which GLib
//                                        could not find otherwise); read back the other way
//   "Kalmeto_project\DefaultIcon"        the same file, X-Kalmeto-DefaultIcon= (the value as
//                                        given) and Icon=kalmeto; the program's icon file, when
//                                        known, is put into $XDG_DATA_HOME/icons/hicolor
//
// The desktop entry and the MIME package are whole files the program owns;
// mimeapps.list is shared with other programs, so only its one line is
// changed and everything else in it is kept. Every file is replaced
// atomically. Values are kept in memory from the first read; a write goes to
// its file when the key is closed.
//
// Earlier versions wrote the entry as kalmeto.desktop. Found without an entry
// of the current name, it is renamed at the first read, and the lines of
// mimeapps.list that name it follow; beside an installed entry it would put
// the program into the menus twice.
#include <map>
#include <ostream>
#include <string>

#include "ports/Registry.h"

namespace kalmeto {

inline constexpr const char* kProjectMimeType = "application/x-kalmeto-project";
inline constexpr const char* kDesktopFileName = "ru.kalmeto.Kalmeto.desktop";
inline constexpr const char* kLegacyDesktopFileName = "kalmeto.desktop";

struct XdgFolders {
    std::string DataHome;    // $XDG_DATA_HOME, else ~/.local/share
    std::string ConfigHome;  // $XDG_CONFIG_HOME, else ~/.config
};
// From the environment; an unset or relative variable falls back to the
// default under $HOME.
XdgFolders XdgFoldersFromEnvironment();

class FreedesktopRegistry : public Registry {
public:
    // iconSource: the program's icon file (SVG or PNG) to copy into the
    // user's icon theme folder with the desktop entry; "" or missing: none.
    explicit FreedesktopRegistry(XdgFolders folders, std::string iconSource = {});
    ~FreedesktopRegistry() override;

    bool KeyExists(const std::string& key) override;
    void OpenKey(const std::string& key) override;
    std::string ReadDefault() override;
    void WriteDefault(const std::string& value) override;
    void CloseKey() override;

    std::string MimePackagePath() const;
    std::string DesktopEntryPath() const;
    std::string LegacyDesktopEntryPath() const;
    std::string MimeAppsPath() const;

    // Run update-mime-database (and update-desktop-database) after the MIME
    // package or the desktop entry changed, when they are installed.
    bool RunDatabaseUpdates = true;

    // Exec= for a program path: quoted and escaped, then " %f"; "env " in
    // front for a path with a percent sign.
    static std::string DesktopExecFor(const std::string& programPath);
    // The program path back from Exec= when it is exactly one quoted or plain
    // program (or env and the program) followed by %f; false otherwise.
    static bool ProgramFromDesktopExec(const std::string& exec, std::string& programPath);

private:
    enum class Key { None, Extension, FileClass, Shell, ShellOpen, Command, DefaultIcon };
    static Key KeyFor(const std::string& key);
    void AdoptLegacyEntry();
    void LoadDesktopEntry();
    void LoadMimePackage();
    void LoadMimeApps();
    void StoreDesktopEntry();
    void StoreMimePackage();
    void StoreMimeApps();
    std::string Value(Key key);

    XdgFolders folders_;
    std::string iconSource_;
    Key open_ = Key::None;
    bool dirty_ = false;

    // What the files hold (loaded once).
    bool legacyChecked_ = false, desktopLoaded_ = false, mimeLoaded_ = false, appsLoaded_ = false;
    bool desktopExists_ = false, mimeExists_ = false;
    std::map<Key, std::string> values_;
    std::map<Key, bool> present_;
};

// The command line's "--register-file-type": registers the running program
// for ".biz" files in the user's XDG folders without questions, says what it
// did on out and any failure on err; returns the exit status (0 or 1).
int RunRegisterFileTypeCommand(std::ostream& out, std::ostream& err);

}  // namespace kalmeto
