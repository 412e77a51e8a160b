/*
 * Checks how a file type's registration, asked for in Windows registry terms, is kept in
 * freedesktop files: a desktop entry, a MIME package and mimeapps.list. The fixture points a
 * registry object at a temporary folder, RegisterFileType works through it with scripted dialog
 * answers, and the tests compare the resulting files as text. A second registry object on the same
 * folders stands for a later start that finds what the first left on disk. The first tests need no
 * folder: they take a program path into an Exec line and back.
 */
#include "TempFolder.h"
#include "mainwindow/FreedesktopRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FakeDialogs.h"
#include "mainwindow/ToRegistry.h"

namespace kalmeto {
namespace {

namespace fs = std::filesystem;

// A file that does not exist gives an empty string, so a search for a text that must be present
// fails, while one for a text that must be absent succeeds.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folders come first, as an output stream does not create them.
void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A fresh pair of XDG folders per test, removed afterwards.
struct Xdg : ::testing::Test {
    test::TempFolder folder{"xdg"};
    const fs::path& root = folder.Path();
    XdgFolders folders{folder / "data", folder / "config"};

    // Takes the folders as they stand at the call, so a test can replace them beforehand, as the
    // one with the unwritable home does.
    FreedesktopRegistry Registry() {
        FreedesktopRegistry r(folders);
        r.RunDatabaseUpdates = false;
        return r;
    }
    std::string DesktopEntry() const { return ReadText(root / "data/applications/ru.kalmeto.Kalmeto.desktop"); }
    std::string MimeApps() const { return ReadText(root / "config/mimeapps.list"); }
};

// Characters with a meaning in an Exec line or a shell, among them blanks, quotes, percent signs
// and backslashes. A folder named env must not be mistaken for the env prefix, and the path with
// both = and % cannot go through env.
const std::vector<std::string> kAwkwardPaths = {
    "/opt/kalmeto/kalmeto",
    "/home/user/My Programs/kalmeto",
    "/home/user/say \"hi\"/kal meto",
    "/home/user/100% sure/kalmeto",
    "/tmp/$HOME/`id`/kalmeto",
    "/tmp/back\\slash\\\\/kalmeto",
    "/home/пользователь/Программы/Калмето",
    "/tmp/semi;colon & pipe|<>~*?#()'/kalmeto",
    "/tmp/%f %U %%/kalmeto",
    "/tmp/x=1 100%/kalmeto",
    "/tmp/env/kalmeto",
    " /tmp/leading blank",
};

TEST(DesktopExec, ProgramPathsSurviveQuotingAndComeBack) {
    for (const std::string& path : kAwkwardPaths) {
        const std::string exec = FreedesktopRegistry::DesktopExecFor(path);
        std::string back;
        ASSERT_TRUE(FreedesktopRegistry::ProgramFromDesktopExec(exec, back)) << exec;
        EXPECT_EQ(back, path) << exec;
        EXPECT_EQ(exec.substr(exec.size() - 3), " %f");  // the one field code, outside the quotes
    }
    // Inside the quotes a backslash goes before the double quote, the dollar sign, the backquote
    // and the backslash itself; the blank needs only the quotes, so /a b/ stays as it is.
    EXPECT_EQ(FreedesktopRegistry::DesktopExecFor("/a b/\"x\" $y `z` \\w"),
              "\"/a b/\\\"x\\\" \\$y \\`z\\` \\\\w\" %f");
    // A percent sign: through env, so that GLib finds the program; not with
    // "=", which env would take for a variable.
    EXPECT_EQ(FreedesktopRegistry::DesktopExecFor("/a/100% b"), "env \"/a/100%% b\" %f");
    EXPECT_EQ(FreedesktopRegistry::DesktopExecFor("/a=1/100%"), "\"/a=1/100%%\" %f");
}

TEST(DesktopExec, ForeignCommandLinesAreNotTakenForOurs) {
    // Departures from the written form: another field code, an argument after %f, no %f, an
    // unclosed quote, a bare $ or a field code inside the quotes, an unquoted semicolon, an empty
    // program or line, and env with a variable or two words.
    for (const char* exec : {"/usr/bin/other %U", "\"/opt/k\" %f --evil", "/opt/k", "\"/opt/k %f",
                             "\"/opt/$k\" %f", "/opt/k;rm %f", "\"/opt/%u\" %f", "\"\" %f", "",
                             "env \"/a=b\" %f", "env /a /b %f"}) {
        std::string program;
        EXPECT_FALSE(FreedesktopRegistry::ProgramFromDesktopExec(exec, program)) << exec;
    }
    std::string program;
    ASSERT_TRUE(FreedesktopRegistry::ProgramFromDesktopExec("/usr/bin/kalmeto %f", program));
    EXPECT_EQ(program, "/usr/bin/kalmeto");
}

TEST_F(Xdg, AcceptedRegistrationWritesTheDesktopFilesAndReadsBack) {
    const std::string program = "/home/user/say \"hi\"/100% kal\\meto";
    {
        auto reg = Registry();
        test::FakeDialogs dialogs;
        dialogs.AnswerOkCancel(true);
        RegisterFileType(reg, dialogs, program);
        EXPECT_EQ(dialogs.Count(test::BoxKind::Warn), 0u);
    }
    const std::string entry = DesktopEntry();
    EXPECT_NE(entry.find("Exec=env \"/home/user/say \\\\\"hi\\\\\"/100%% kal\\\\\\\\meto\" %f\n"),
              std::string::npos)
        << entry;
    // TryExec is a plain path, not a command line: only the file's own escaping applies, so the
    // backslash is doubled once and the quotes and the percent sign stay.
    EXPECT_NE(entry.find("TryExec=/home/user/say \"hi\"/100% kal\\\\meto\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=application/x-kalmeto-project;\n"), std::string::npos);
    EXPECT_NE(entry.find("Actions=Open;\n"), std::string::npos);
    EXPECT_NE(entry.find("[Desktop Action Open]\nName=Открыть проект\n"), std::string::npos);
    const std::string mime = ReadText(root / "data/mime/packages/kalmeto.xml");
    EXPECT_NE(mime.find("type=\"application/x-kalmeto-project\""), std::string::npos);
    EXPECT_NE(mime.find("<comment>Kalmeto проект</comment>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.biz\"/>"), std::string::npos);
    const std::string apps = MimeApps();
    EXPECT_NE(apps.find("[Default Applications]\napplication/x-kalmeto-project=ru.kalmeto.Kalmeto.desktop;\n"),
              std::string::npos)
        << apps;

    // A later start reads every key back as it was written, so it asks nothing.
    auto reg = Registry();
    const std::pair<const char*, std::string> keys[] = {
        {".biz", "Kalmeto_project"},
        {"Kalmeto_project", "Kalmeto проект"},
        {"Kalmeto_project\\Shell", "Open"},
        {"Kalmeto_project\\Shell\\Open", "Открыть проект"},
        {"Kalmeto_project\\Shell\\Open\\Command", OpenCommandFor(program)},
        {"kalmeto_project\\defaulticon", IconValueFor(program)},
    };
    for (const auto& [key, value] : keys) {
        ASSERT_TRUE(reg.KeyExists(key)) << key;
        reg.OpenKey(key);
        EXPECT_EQ(reg.ReadDefault(), value) << key;
        reg.CloseKey();
    }
    test::FakeDialogs quiet;
    RegisterFileType(reg, quiet, program);
    EXPECT_TRUE(quiet.Boxes().empty());
}

TEST_F(Xdg, AMovedProgramIsAskedAboutAndRewritten) {
    {
        auto reg = Registry();
        test::FakeDialogs dialogs;
        dialogs.AnswerOkCancel(true);
        RegisterFileType(reg, dialogs, "/opt/old/kalmeto");
    }
    auto reg = Registry();
    test::FakeDialogs dialogs;
    dialogs.AnswerOkCancel(true);
    RegisterFileType(reg, dialogs, "/opt/new place/kalmeto");
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_NE(dialogs.Texts().front().find("предыдущая установка"), std::string::npos);
    EXPECT_NE(DesktopEntry().find("Exec=\"/opt/new place/kalmeto\" %f"), std::string::npos);
    EXPECT_EQ(DesktopEntry().find("/opt/old/"), std::string::npos);
}

TEST_F(Xdg, AnotherDefaultProgramIsOnlyReplacedWhenAllowedAndTheRestOfMimeappsIsKept) {
    const std::string before =
        "# chosen by the user\n"
        "[Default Applications]\n"
        "text/plain=gedit.desktop;\n"
        "application/x-kalmeto-project=other.desktop;\n"
        "\n"
        "[Removed Associations]\n"
        "image/png=gimp.desktop;\n";
    WriteText(root / "config/mimeapps.list", before);
    {
        auto reg = Registry();
        // Another program's line in mimeapps.list makes .biz exist, and its value is then that
        // program's entry name without the semicolon, not Kalmeto_project.
        ASSERT_TRUE(reg.KeyExists(".biz"));
        reg.OpenKey(".biz");
        EXPECT_EQ(reg.ReadDefault(), "other.desktop");
        reg.CloseKey();

        test::FakeDialogs dialogs;
        dialogs.AnswerOkCancel(true).AnswerOkCancel(false);
        RegisterFileType(reg, dialogs, "/opt/kalmeto/kalmeto");
        ASSERT_EQ(dialogs.Texts().size(), 2u);
        EXPECT_NE(dialogs.Texts()[1].find("зарегистрированы на другую программу"), std::string::npos);
    }
    EXPECT_EQ(MimeApps(), before);  // declined: not a byte changed

    auto reg = Registry();
    test::FakeDialogs dialogs;
    dialogs.AnswerOkCancel(true);
    RegisterFileType(reg, dialogs, "/opt/kalmeto/kalmeto");
    // Our entry goes to the front of the list, where the preferred program stands, and
    // other.desktop stays behind it as the next choice. The section that was not there is added at
    // the end, after a blank line.
    EXPECT_EQ(MimeApps(),
              "# chosen by the user\n"
              "[Default Applications]\n"
              "text/plain=gedit.desktop;\n"
              "application/x-kalmeto-project=ru.kalmeto.Kalmeto.desktop;other.desktop;\n"
              "\n"
              "[Removed Associations]\n"
              "image/png=gimp.desktop;\n"
              "\n"
              "[Added Associations]\n"
              "application/x-kalmeto-project=ru.kalmeto.Kalmeto.desktop;\n");
}

TEST_F(Xdg, AHandEditedEntryCountsAsAPreviousInstallation) {
    // The extra --x and the %U do not fit the written form, so the key reads back as the raw Exec
    // text instead of a command with a quoted program.
    WriteText(root / "data/applications/ru.kalmeto.Kalmeto.desktop",
              "[Desktop Entry]\nType=Application\nName=Kalmeto\nExec=/usr/bin/kalmeto --x %U\n");
    auto reg = Registry();
    reg.OpenKey("Kalmeto_project\\Shell\\Open\\Command");
    EXPECT_EQ(reg.ReadDefault(), "/usr/bin/kalmeto --x %U");
    reg.CloseKey();
    test::FakeDialogs dialogs;
    dialogs.AnswerOkCancel(false);
    RegisterFileType(reg, dialogs, "/usr/bin/kalmeto");  // declined: ".biz" is created all the same
    EXPECT_NE(MimeApps().find("application/x-kalmeto-project=ru.kalmeto.Kalmeto.desktop;"), std::string::npos);
    EXPECT_NE(DesktopEntry().find("--x %U"), std::string::npos);
}

TEST_F(Xdg, AnEntryOfTheOldNameIsRenamedWithItsMimeappsLinesWithoutQuestions) {
    const std::string program = "/opt/kalmeto/kalmeto";
    {
        auto reg = Registry();
        test::FakeDialogs dialogs;
        dialogs.AnswerOkCancel(true);
        RegisterFileType(reg, dialogs, program);
    }
    // As an earlier version left it.
    const std::string entry = DesktopEntry();
    const fs::path legacy = root / "data/applications/kalmeto.desktop";
    fs::rename(root / "data/applications/ru.kalmeto.Kalmeto.desktop", legacy);
    WriteText(root / "config/mimeapps.list",
              "[Default Applications]\n"
              "text/plain=gedit.desktop;\n"
              "application/x-kalmeto-project=kalmeto.desktop;other.desktop;\n"
              "\n"
              "[Added Associations]\n"
              "application/x-kalmeto-project=other.desktop;kalmeto.desktop;ru.kalmeto.Kalmeto.desktop;\n");

    auto reg = Registry();
    test::FakeDialogs quiet;
    RegisterFileType(reg, quiet, program);
    EXPECT_TRUE(quiet.Boxes().empty());
    EXPECT_EQ(DesktopEntry(), entry);
    EXPECT_FALSE(fs::exists(legacy));
    // In the first list the new name takes the old one's place in front of other.desktop. In the
    // second the new name is already present, so it appears once after other.desktop and not
    // twice.
    EXPECT_EQ(MimeApps(),
              "[Default Applications]\n"
              "text/plain=gedit.desktop;\n"
              "application/x-kalmeto-project=ru.kalmeto.Kalmeto.desktop;other.desktop;\n"
              "\n"
              "[Added Associations]\n"
              "application/x-kalmeto-project=other.desktop;ru.kalmeto.Kalmeto.desktop;\n");
}

TEST_F(Xdg, AHomeThatCannotBeWrittenGivesTheWarning) {
    // A path that leads through a regular file cannot be created by anyone, root included, whereas
    // permission bits would not stop a test run as root.
    WriteText(root / "blocker", "a file where a folder should be");
    folders = {(root / "blocker/share").string(), (root / "blocker/config").string()};
    auto reg = Registry();
    test::FakeDialogs dialogs;
    dialogs.AnswerOkCancel(true);
    RegisterFileType(reg, dialogs, "/opt/kalmeto/kalmeto");
    EXPECT_EQ(dialogs.Texts(test::BoxKind::Warn),
              std::vector<std::string>{
                  "Не удалось установить конфигурацию!\r\nВетвь реестра HKEY_CLASSES_ROOT недоступна"});
}

TEST_F(Xdg, UnknownKeysAndValuesAreRefused) {
    auto reg = Registry();
    EXPECT_FALSE(reg.KeyExists("Software\\Other"));
    EXPECT_THROW(reg.OpenKey("Software\\Other"), RegistryError);
    EXPECT_THROW(reg.ReadDefault(), RegistryError);
    reg.OpenKey("Kalmeto_project\\Shell\\Open\\Command");
    // The first value is not a quoted program followed by "%1". The second has that shape, but its
    // byte FF cannot occur in UTF-8.
    EXPECT_THROW(reg.WriteDefault("rm -rf ~ %1"), RegistryError);
    EXPECT_THROW(reg.WriteDefault("\"/opt/k\xff\" \"%1\""), RegistryError);
    reg.CloseKey();
    reg.OpenKey("Kalmeto_project\\Shell");
    EXPECT_THROW(reg.WriteDefault("Open;Evil"), RegistryError);
    reg.CloseKey();
    EXPECT_FALSE(fs::exists(root / "data/applications/ru.kalmeto.Kalmeto.desktop"));
}

TEST(XdgFolders, FollowTheEnvironmentWithHomeDefaults) {
    const char* saved[] = {std::getenv("HOME"), std::getenv("XDG_DATA_HOME"), std::getenv("XDG_CONFIG_HOME")};
    // Copies are needed because setenv may replace the strings getenv pointed to. After that the
    // saved pointers only tell whether a variable was set.
    const std::string keep[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
    setenv("HOME", "/home/u", 1);
    setenv("XDG_DATA_HOME", "/x/data", 1);
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    const XdgFolders f = XdgFoldersFromEnvironment();
    EXPECT_EQ(f.DataHome, "/x/data");
    // The base directory rules require absolute paths, so the relative value is passed over for
    // the default under HOME.
    EXPECT_EQ(f.ConfigHome, "/home/u/.config");
    const char* names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    for (int i = 0; i < 3; ++i) {
        // A variable that was not set is removed rather than set to an empty string. The checks
        // above are EXPECT, which lets the test go on to this point after a failure.
        if (saved[i])
            setenv(names[i], keep[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

}  // namespace
}  // namespace kalmeto
