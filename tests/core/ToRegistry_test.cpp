/*
 * Runs RegisterFileType against an in-memory registry and scripted dialogs to pin down which
 * questions are asked, which keys are written and in what order, and how a failure ends. A test
 * fills the registry, scripts the OK or Cancel answers in the order the questions will come, makes
 * the call, and then compares the message texts and the log of "key=value" writes. One registry
 * lives through several calls where a test plays several program starts, with new dialogs for each
 * start. The remaining tests cover the path of the help page and of the running program.
 */
#include "mainwindow/ToRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeDialogs.h"
#include "FakeShell.h"
#include "InMemoryRegistry.h"
#include "TempFolder.h"
#include "TestSupport.h"

namespace kalmeto {
namespace {

using test::BoxKind;
using test::FakeDialogs;
using test::InMemoryRegistry;

// Asked when the program's class keys are missing, whoever holds ".biz" at that moment. The
// message texts are compared whole, so a changed word or line break in the program fails here.
const std::string kAskRegister =
    "Назначить для открытия по умолчанию файлов с расширением *.biz программу Kalmeto?";
// Asked when the class keys exist but their command names a different program path.
const std::string kAskUpdate =
    "В системе обнаружена предыдущая установка программы Kalmeto!\r\nОбновить конфигурацию?";
// Asked when the class keys are there and ".biz" names a class other than Kalmeto_project.
const std::string kAskTakeOver =
    "Файлы с расширением *.biz зарегистрированы на другую программу!\r\n"
    "Назначить для открытия по умолчанию файлов с расширением *.biz программу Kalmeto?";
const std::string kFailed =
    "Не удалось установить конфигурацию!\r\nВетвь реестра HKEY_CLASSES_ROOT недоступна";

const std::string kProgram = "/opt/Kalmeto/kalmeto";
// The space and the Cyrillic letters show that such a path reaches the command and icon values
// unchanged.
const std::string kMoved = "/home/user/Мои программы/kalmeto";

// A registry as a completed registration of `program` leaves it.
void Registered(InMemoryRegistry& reg, const std::string& program) {
    // Set leaves no entry in Writes, so tests can seed the registry and still expect an empty log.
    reg.Set(".biz", "Kalmeto_project");
    reg.Set("Kalmeto_project", "Kalmeto проект");
    reg.Set("Kalmeto_project\\Shell", "Open");
    reg.Set("Kalmeto_project\\Shell\\Open", "Открыть проект");
    // The quotes keep a path with spaces in one piece; the shell puts the opened file in place of
    // %1.
    reg.Set("Kalmeto_project\\Shell\\Open\\Command", "\"" + program + "\" \"%1\"");
    reg.Set("Kalmeto_project\\DefaultIcon", program + ",0");
}

// Compared as a sequence, so the order counts: the command comes before its parent keys, and the
// class key itself is last. It is built from kMoved, which must stay defined above it.
const std::vector<std::string> kFiveClassKeys = {
    "Kalmeto_project\\Shell\\Open\\Command=\"" + kMoved + "\" \"%1\"",
    "Kalmeto_project\\Shell\\Open=Открыть проект",
    "Kalmeto_project\\Shell=Open",
    "Kalmeto_project\\DefaultIcon=" + kMoved + ",0",
    "Kalmeto_project=Kalmeto проект",
};

// The registry outlives the inner block, so the second start meets exactly what the first one
// wrote.
TEST(RegisterFileType, FirstStartAcceptedWritesAllSixKeysThenStaysQuiet) {
    InMemoryRegistry reg;
    {
        FakeDialogs dialogs;
        dialogs.AnswerOkCancel(true);
        RegisterFileType(reg, dialogs, kProgram);
        EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kAskRegister});
    }
    // Five class keys and ".biz": a seventh key left behind would fail here.
    EXPECT_EQ(reg.KeyCount(), 6u);
    EXPECT_EQ(reg.Get(".biz"), "Kalmeto_project");
    EXPECT_EQ(reg.Get("Kalmeto_project"), "Kalmeto проект");
    EXPECT_EQ(reg.Get("Kalmeto_project\\Shell"), "Open");
    EXPECT_EQ(reg.Get("Kalmeto_project\\Shell\\Open"), "Открыть проект");
    EXPECT_EQ(reg.Get("Kalmeto_project\\Shell\\Open\\Command"), "\"/opt/Kalmeto/kalmeto\" \"%1\"");
    EXPECT_EQ(reg.Get("Kalmeto_project\\DefaultIcon"), "/opt/Kalmeto/kalmeto,0");
    EXPECT_EQ(reg.Writes.back(), ".biz=Kalmeto_project");  // the extension comes last
    EXPECT_EQ(reg.OpenKeyName(), "");

    // Emptied so that the check below sees the writes of the second start alone.
    reg.Writes.clear();
    FakeDialogs second;  // any question would fail the test
    RegisterFileType(reg, second, kProgram);
    EXPECT_TRUE(second.Boxes().empty());
    EXPECT_TRUE(reg.Writes.empty());
}

// Although ".biz" belongs to another program, the question is the first-start one, because the
// class keys are missing. Cancel is not stored anywhere, so the second pass asks the same again.
TEST(RegisterFileType, FirstStartDeclinedLeavesNoTraceAndAsksAgain) {
    InMemoryRegistry reg;
    reg.Set(".biz", "OtherApp.Document");
    for (int start = 0; start < 2; ++start) {
        FakeDialogs dialogs;
        dialogs.AnswerOkCancel(false);
        RegisterFileType(reg, dialogs, kProgram);
        EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kAskRegister});
    }
    EXPECT_TRUE(reg.Writes.empty());
    EXPECT_EQ(reg.KeyCount(), 1u);
    EXPECT_EQ(reg.Get(".biz"), "OtherApp.Document");
}

TEST(RegisterFileType, MovedProgramAcceptedRewritesTheFiveClassKeys) {
    InMemoryRegistry reg;
    Registered(reg, kProgram);
    FakeDialogs dialogs;
    dialogs.AnswerOkCancel(true);
    RegisterFileType(reg, dialogs, kMoved);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kAskUpdate});
    // Exactly five entries: ".biz" already names the class and is not written again.
    EXPECT_EQ(reg.Writes, kFiveClassKeys);
}

TEST(RegisterFileType, MovedProgramDeclinedKeepsTheOldCommandButStillLooksAtBiz) {
    InMemoryRegistry reg;
    Registered(reg, kProgram);
    reg.Set(".biz", "OtherApp.Document");
    FakeDialogs dialogs;
    // The answers are used in turn: Cancel for the update, then OK for taking over ".biz".
    // Declining the first question does not skip the second.
    dialogs.AnswerOkCancel(false).AnswerOkCancel(true);
    RegisterFileType(reg, dialogs, kMoved);
    EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{kAskUpdate, kAskTakeOver}));
    EXPECT_EQ(reg.Writes, std::vector<std::string>{".biz=Kalmeto_project"});
    EXPECT_EQ(reg.Get("Kalmeto_project\\Shell\\Open\\Command"), "\"/opt/Kalmeto/kalmeto\" \"%1\"");
}

TEST(RegisterFileType, BizOfAnotherProgramIsOnlyTakenOverWhenAllowed) {
    InMemoryRegistry reg;
    Registered(reg, kProgram);
    reg.Set(".biz", "OtherApp.Document");
    for (int start = 0; start < 2; ++start) {  // Cancel: the question comes at every start
        FakeDialogs dialogs;
        dialogs.AnswerOkCancel(false);
        RegisterFileType(reg, dialogs, kProgram);
        EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kAskTakeOver});
    }
    EXPECT_TRUE(reg.Writes.empty());
    EXPECT_EQ(reg.Get(".biz"), "OtherApp.Document");

    FakeDialogs dialogs;
    dialogs.AnswerOkCancel(true);
    // The class keys already match kProgram, so OK leads to the single ".biz" write.
    RegisterFileType(reg, dialogs, kProgram);
    EXPECT_EQ(reg.Writes, std::vector<std::string>{".biz=Kalmeto_project"});
}

// A missing ".biz" belongs to nobody, so it is filled in without consent, unlike one that names
// another program. No answer is scripted, since no question is expected.
TEST(RegisterFileType, MissingBizIsCreatedWithoutAQuestion) {
    InMemoryRegistry registered;
    Registered(registered, kProgram);
    InMemoryRegistry reg;  // the same, without ".biz"
    for (const char* key : {"Kalmeto_project", "Kalmeto_project\\Shell", "Kalmeto_project\\Shell\\Open",
                            "Kalmeto_project\\Shell\\Open\\Command", "Kalmeto_project\\DefaultIcon"})
        reg.Set(key, registered.Get(key));
    FakeDialogs dialogs;
    RegisterFileType(reg, dialogs, kProgram);
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(reg.Writes, std::vector<std::string>{".biz=Kalmeto_project"});
}

// Each failing registry gives exactly the one warning and start-up goes on.
TEST(RegisterFileType, AFailingRegistryGivesOneWarning) {
    struct Case {
        const char* name;
        bool registered;
        bool moved;
        bool failAll;
        bool failWrites;
        const char* failKey;
        int questions;  // OK answers scripted before the failure
    };
    // The number of questions shows how far the call gets. An unreadable registry fails before
    // anything is asked; a read-only one still answers the reads, so the user says OK first and
    // the write fails after that. With the class keys in place and only ".biz" denied, there is
    // nothing to ask before the failure.
    const Case cases[] = {
        {"unreadable", false, false, true, false, "", 0},
        {"read-only, first start", false, false, false, true, "", 1},
        {"read-only, moved program", true, true, false, true, "", 1},
        {"extension key denied", true, false, false, false, ".biz", 0},
        {"icon key denied", false, false, false, false, "Kalmeto_project\\DefaultIcon", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryRegistry reg;
        if (c.registered) Registered(reg, kProgram);
        reg.FailAll = c.failAll;
        reg.FailWrites = c.failWrites;
        reg.FailKey = c.failKey;
        FakeDialogs dialogs;
        for (int i = 0; i < c.questions; ++i) dialogs.AnswerOkCancel(true);
        RegisterFileType(reg, dialogs, c.moved ? kMoved : kProgram);
        // ASSERT, because front() and back() below need at least one box.
        ASSERT_EQ(dialogs.Count(BoxKind::Warn), 1u);
        EXPECT_EQ(dialogs.Texts(BoxKind::Warn).front(), kFailed);
        // The warning is the last box: no question follows a failure.
        EXPECT_EQ(dialogs.Boxes().back().kind, BoxKind::Warn);
        EXPECT_EQ(reg.OpenKeyName(), "");
    }
}

// The registry itself works here. The empty path alone brings the same warning as a failed write,
// and no command without a program name gets stored.
TEST(RegisterFileType, AnUnknownProgramPathWritesNothing) {
    InMemoryRegistry reg;
    FakeDialogs dialogs;
    dialogs.AnswerOkCancel(true);
    RegisterFileType(reg, dialogs, "");
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{kFailed});
    EXPECT_TRUE(reg.Writes.empty());
}

TEST(ShowHelp, OpensTheHelpPageOfTheDataFolder) {
    test::FakeShell shell;
    // The page's path is appended without a separator, so the folder has to end in a slash.
    const std::string data = test::SourcePath("data/");
    ShowHelp(shell, data);
    ASSERT_EQ(shell.Files, std::vector<std::string>{data + "Help/Index.htm"});
    // Looks at the real data folder, so moving or renaming the page there fails the test even if
    // the path is still built the same way.
    EXPECT_TRUE(std::filesystem::is_regular_file(shell.Files.front()));
    EXPECT_TRUE(shell.Urls.empty());
}

TEST(RunningProgramPath, NamesThisTestProgram) {
    const std::string path = RunningProgramPath();
    // This is the file name of the test executable; renaming it in the build means changing it
    // here.
    EXPECT_EQ(std::filesystem::path(path).filename(), "core_tests");
}

}  // namespace
// English has its own page, and falls back to the Russian one where a copy
// of the program lacks it.
TEST(HelpFile, TheLanguageChoosesThePage) {
    const std::string data = test::SourcePath("data/");
    EXPECT_EQ(HelpFilePath(data, Language::Russian), data + "Help/Index.htm");
    EXPECT_EQ(HelpFilePath(data, Language::English), data + "Help/en/Index.htm");
    EXPECT_TRUE(HelpFileExists(HelpFilePath(data, Language::English)));
    // The test puts no page into this folder. The missing English page is enough to get the
    // Russian path back, whether or not a file stands there.
    const test::TempFolder russianOnly("help-ru");
    const std::string folder = russianOnly.Prefix();
    EXPECT_EQ(HelpFilePath(folder, Language::English), folder + "Help/Index.htm");
}

TEST(HelpFile, AMissingPageIsToldWithItsPath) {
    const std::string page = test::SourcePath("data/Help/Index.htm");
    EXPECT_TRUE(HelpFileExists(page));
    EXPECT_FALSE(HelpFileExists(page + ".missing"));
    EXPECT_FALSE(HelpFileExists(test::SourcePath("data/Help")));  // a folder is no page
    // The text is built from the path alone; the file named here need not be looked up.
    EXPECT_EQ(HelpMissingWarning("/opt/kalmeto/Help/Index.htm"),
              "Не найден файл справки\r\n/opt/kalmeto/Help/Index.htm\r\nСправка входит в поставку программы: переустановите её.");
}

}  // namespace kalmeto
