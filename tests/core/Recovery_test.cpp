#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "TestSupport.h"
#include "base/ProgramPaths.h"
#include "base/StringConstant.h"
#include "ports/OpenProgress.h"
#include "project/Lifecycle.h"
#include "project/ProjectFile.h"
#include "project/Recovery.h"
#include "project/UndoHistory.h"

namespace kalmeto {
namespace {

namespace fs = std::filesystem;
using test::BoxKind;

// A process that has ended: a child that exited and was waited for.
TProcessId EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    TProcessId ended;
    ended.Pid = child;
    ended.Start = 12345;  // its start time no longer matters: the process is gone
    ::waitpid(child, nullptr, 0);
    return ended;
}

TEST(RecoveryCopyTest, EncodesAndRefusesWhatIsNotAWholeCopy) {
    TRecoveryCopy copy;
    copy.Owner = {4242, 987654321};
    copy.Time = 1766400000;
    copy.Path = "/home/ю/Планы/Хлеб.biz";
    copy.Name = "Хлеб";
    copy.Image = {3, 'B', 'I', 'Z', 0, 255, 7};
    const std::string bytes = EncodeRecoveryCopy(copy);
    TRecoveryCopy back;
    ASSERT_TRUE(DecodeRecoveryCopy(bytes, back));
    EXPECT_EQ(back.Owner.Pid, 4242);
    EXPECT_EQ(back.Owner.Start, 987654321u);
    EXPECT_EQ(back.Time, copy.Time);
    EXPECT_EQ(back.Path, copy.Path);
    EXPECT_EQ(back.Name, copy.Name);
    EXPECT_EQ(back.Image, copy.Image);

    const std::vector<std::string> broken = {
        "", bytes.substr(0, bytes.size() - 1), bytes + "x", "X" + bytes.substr(1), bytes.substr(0, 20),
    };
    for (const std::string& b : broken) {
        SCOPED_TRACE(b.size());
        EXPECT_FALSE(DecodeRecoveryCopy(b, back));
    }
}

TEST(RecoveryCopyTest, FileNamesNameTheirProcess) {
    TProcessId p;
    EXPECT_EQ(RecoveryFileName({321, 77}), "321-77.recovery");
    ASSERT_TRUE(ParseRecoveryFileName("321-77.recovery", p));
    EXPECT_EQ(p.Pid, 321);
    EXPECT_EQ(p.Start, 77u);
    for (const char* other : {"321-77.recovery.tmp", "-77.recovery", "321-.recovery", "32a-7.recovery", "x.recovery",
                              ".recovery", "321-77", "0-5.recovery", "99999999999-1.recovery"})
        EXPECT_FALSE(ParseRecoveryFileName(other, p)) << other;
}

TEST(RecoveryCopyTest, ProcessesAliveAndGone) {
    const TProcessId self = CurrentProcess();
    EXPECT_TRUE(ProcessAlive(self));
    // The same process id with another start time is another process.
    EXPECT_FALSE(ProcessAlive({self.Pid, self.Start + 1}));
    EXPECT_FALSE(ProcessAlive(EndedProcess()));
    EXPECT_FALSE(ProcessAlive({0, 0}));
}

TEST(RecoveryCopyTest, QuestionNamesTheProjectAndTheLocalTime) {
    const std::int64_t time = 1766400000;  // 2025-12-22 10:40 UTC
    std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    char when[32];
    std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", &local);
    EXPECT_EQ(RecoveryQuestion("Demo1", time),
              "Программа была закрыта аварийно. Восстановить несохранённые изменения проекта Demo1 от " +
                  std::string(when) + "?");
}

TEST(RecoveryCopyTest, FolderFollowsXdgStateHome) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/var/tmp/st/", 1);
    EXPECT_EQ(RecoveryFolderFromEnvironment(), "/var/tmp/st/kalmeto/recovery/");
    ::setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        EXPECT_EQ(RecoveryFolderFromEnvironment(), std::string(home) + "/.local/state/kalmeto/recovery/");
    }
    if (saved) ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
}

class RecoveryTest : public test::MainWindowModelTest {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kalmeto_recovery_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        life.Install();
        Start();
        recovery = MakeRecovery();
        fs::copy_file(test::SourcePath("data/Demos/Demo1.biz"), Path("Demo1.biz"));
    }
    void TearDown() override {
        recovery.reset();
        fs::remove_all(dir);
    }
    std::unique_ptr<TRecovery> MakeRecovery() {
        auto r = std::make_unique<TRecovery>(form, history, life, dialogs, (dir / "recovery").string());
        r->NowMs = [this] { return now; };
        r->WallSeconds = [] { return std::int64_t{1766400000}; };
        return r;
    }
    // A poll, and the copy it handed over written.
    std::int64_t Poll() {
        const std::int64_t wait = recovery->Poll();
        recovery->WaitForWrites();
        return wait;
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    void OpenDemo1() {
        life.OpenProject(Path("Demo1.biz"));
        ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    }
    void Change(const std::string& cost) {
        Cost(3, 1, cost);
        history.Commit();
    }
    bool Read(TRecoveryCopy& copy) const {
        std::string bytes;
        return ReadWholeFile(recovery->OwnPath(), bytes) && DecodeRecoveryCopy(bytes, copy);
    }
    // A copy left by a program that has ended.
    std::string LeaveCopy(const std::string& content) {
        const std::string path = (dir / "recovery" / RecoveryFileName(EndedProcess())).string();
        fs::create_directories(dir / "recovery");
        EXPECT_TRUE(WriteFileAtomically(path, content));
        return path;
    }

    fs::path dir;
    std::int64_t now = 1000;
    TProjectLifecycle life{form, dialogs};
    TUndoHistory history{form};
    std::unique_ptr<TRecovery> recovery;
};

// The copy is written by a thread of its own: changes in a row, each handed
// over without waiting, leave the newest copy whole; a delete right after a
// poll leaves none once the write under way has ended (nobody waits for it);
// the end waits for a write under way, and no temporary file stays.
TEST_F(RecoveryTest, TheCopyIsWrittenAsideWholeAndTheNewestWins) {
    OpenDemo1();
    for (int i = 1; i <= 20; ++i) {
        Change(std::to_string(100 + i));
        now += TRecovery::kIntervalMs;
        recovery->Poll();
    }
    recovery->WaitForWrites();
    TRecoveryCopy copy;
    ASSERT_TRUE(Read(copy));
    EXPECT_EQ(copy.Image, history.CurrentImage());

    Change("999");
    now += TRecovery::kIntervalMs;
    recovery->Poll();
    recovery->Remove();
    recovery->WaitForWrites();
    EXPECT_FALSE(fs::exists(recovery->OwnPath()));

    Change("1000");
    now += TRecovery::kIntervalMs;
    recovery->Poll();
    const std::string own = recovery->OwnPath();
    recovery.reset();
    for (const auto& entry : fs::directory_iterator(dir / "recovery"))
        EXPECT_EQ(entry.path().string(), own) << "left behind";
    std::string bytes;
    if (ReadWholeFile(own, bytes)) {
        EXPECT_TRUE(DecodeRecoveryCopy(bytes, copy));
        EXPECT_EQ(copy.Image, history.CurrentImage());
    }
}

// Written only after a change and at most once per interval; it holds the
// image of the last step, the project's path and name and this process.
TEST_F(RecoveryTest, CopyIsWrittenAfterAChangeAtMostEveryInterval) {
    OpenDemo1();
    EXPECT_EQ(Poll(), -1);
    EXPECT_FALSE(fs::exists(recovery->OwnPath()));

    Change("11");
    EXPECT_EQ(Poll(), -1);
    TRecoveryCopy copy;
    ASSERT_TRUE(Read(copy));
    EXPECT_EQ(copy.Path, Path("Demo1.biz"));
    EXPECT_EQ(copy.Name, "Demo1");
    EXPECT_EQ(copy.Owner.Pid, CurrentProcess().Pid);
    EXPECT_EQ(copy.Owner.Start, CurrentProcess().Start);
    EXPECT_EQ(copy.Image, history.CurrentImage());
    EXPECT_EQ(fs::path(recovery->OwnPath()).parent_path(), dir / "recovery");
    EXPECT_EQ(fs::status(dir / "recovery").permissions() & fs::perms::all, fs::perms::owner_all);

    // A change 10 s later waits for the rest of the interval.
    now += 10000;
    Change("12");
    EXPECT_EQ(Poll(), 20000);
    ASSERT_TRUE(Read(copy));
    EXPECT_NE(copy.Image, history.CurrentImage());
    now += 20000;
    EXPECT_EQ(Poll(), -1);
    ASSERT_TRUE(Read(copy));
    EXPECT_EQ(copy.Image, history.CurrentImage());
    // Nothing changed since: nothing is written.
    now += 60000;
    const auto written = fs::last_write_time(recovery->OwnPath());
    EXPECT_EQ(Poll(), -1);
    EXPECT_EQ(fs::last_write_time(recovery->OwnPath()), written);
}

// Typing held as one step (the notes, a product field) is work too: a crash
// while the focus is still in the field must not lose it. The copy takes the
// text typed so far, again each interval while the typing goes on and only
// when it changed.
TEST_F(RecoveryTest, CopyHoldsTypingNotYetAStep) {
    OpenDemo1();
    history.SetHeld(true);
    form.notes.SetLines({"первая строка"});
    ASSERT_EQ(history.StepsBack(), 0u);
    ASSERT_TRUE(form.Modified);
    EXPECT_EQ(Poll(), TRecovery::kIntervalMs);
    TRecoveryCopy copy;
    ASSERT_TRUE(Read(copy));
    ProjectImage image;
    ASSERT_TRUE(ParseProjectImage(copy.Image, copy.Path, image).Accepted);
    EXPECT_NE(copy.Image, history.CurrentImage());

    // Still typing: the next copy follows after the interval.
    now += 5000;
    form.notes.Add("вторая строка");
    EXPECT_EQ(Poll(), TRecovery::kIntervalMs - 5000);
    now += TRecovery::kIntervalMs;
    EXPECT_EQ(Poll(), TRecovery::kIntervalMs);
    ASSERT_TRUE(Read(copy));
    const std::vector<std::uint8_t> typed = copy.Image;
    // Nothing typed since: the copy stays as it is.
    now += TRecovery::kIntervalMs;
    const auto written = fs::last_write_time(recovery->OwnPath());
    EXPECT_EQ(Poll(), TRecovery::kIntervalMs);
    EXPECT_EQ(fs::last_write_time(recovery->OwnPath()), written);

    // The focus leaves: the step holds the same image as the copy.
    history.SetHeld(false);
    ASSERT_EQ(history.StepsBack(), 1u);
    EXPECT_EQ(history.CurrentImage(), typed);
    now += TRecovery::kIntervalMs;
    EXPECT_EQ(Poll(), -1);

    // What the copy brings back holds both lines.
    copy.Owner = EndedProcess();
    const std::string left = LeaveCopy(EncodeRecoveryCopy(copy));
    dialogs.AnswerYesNoCancel(1);
    form.MFNew.Click();
    dialogs.AnswerYesNoCancel(0);
    recovery->OfferRecovery();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(form.notes.Lines(), (std::vector<std::string>{"первая строка", "вторая строка"}));
}

// An open tells of each page as it reads it; a window that runs its events
// meanwhile takes nothing of the half-read project: no recovery copy of the
// typing, no undo step, no undo, no second open, no closing.
TEST_F(RecoveryTest, NothingTakesTheProjectWhileItIsBeingOpened) {
    OpenDemo1();
    fs::copy_file(test::SourcePath("data/Demos/Demo2.biz"), Path("Demo2.biz"));
    // Typing not yet a step: a poll would take the project as it is now.
    history.SetHeld(true);
    form.notes.SetLines({"набрано"});
    ASSERT_TRUE(form.StepPending);

    struct Watch : OpenProgress {
        std::vector<std::string> steps;
        int begun = 0, ended = 0;
        std::function<void()> meanwhile;
        void Begin() override { ++begun; }
        void End() override { ++ended; }
        void Step(int done, int total, const std::string& what) override {
            steps.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + what);
            meanwhile();
        }
    } watch;
    // What the events between two pages might do.
    watch.meanwhile = [this] {
        EXPECT_TRUE(form.Opening);
        EXPECT_EQ(Poll(), TRecovery::kOpeningRetryMs);
        EXPECT_FALSE(fs::exists(recovery->OwnPath()));
        std::vector<std::uint8_t> image;
        EXPECT_FALSE(history.ImageNow(image));
        history.SetHeld(false);  // the focus leaves the notes for the dialog
        EXPECT_EQ(history.StepsBack(), 0u);
        form.MUndo.Click();
        EXPECT_FALSE(form.FormCloseQuery());
        life.OpenProject(Path("Demo1.biz"));
        EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Cancelled);
    };
    life.Progress = &watch;
    dialogs.AnswerYesNoCancel(1);
    life.OpenProject(Path("Demo2.biz"));
    life.Progress = nullptr;

    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    EXPECT_EQ(form.FileName, Path("Demo2.biz"));
    EXPECT_FALSE(form.Opening);
    EXPECT_EQ(watch.begun, 1);
    EXPECT_EQ(watch.ended, 1);
    std::vector<std::string> expected;
    // The pages, then the table of the page shown.
    const std::string of = "/" + std::to_string(kPageCount + 1) + " ";
    for (int p = 0; p < kPageCount; ++p) expected.push_back(std::to_string(p) + of + ReadingPageText(p));
    expected.push_back(std::to_string(kPageCount) + of + "Заполнение таблицы страницы «" + PageTitles()[0] + "»");
    EXPECT_EQ(watch.steps, expected);
    EXPECT_EQ(ReadingPageText(2), "Чтение страницы «" + PageTitles()[2] + "»");
    // The project read is whole, unmodified, with no step and no copy.
    EXPECT_FALSE(form.Modified);
    EXPECT_EQ(history.StepsBack(), 0u);
    EXPECT_EQ(Poll(), -1);
    EXPECT_FALSE(fs::exists(recovery->OwnPath()));
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(ReadWholeFile(Path("Demo2.biz"), file));
    EXPECT_EQ(history.CurrentImage(), file);
    // Closing is asked again once the open is over.
    EXPECT_TRUE(form.FormCloseQuery());
}

// Saving, a new project, opening another and undoing back to the saved state delete it.
TEST_F(RecoveryTest, CopyGoesWhenTheWorkIsSafeOrDropped) {
    OpenDemo1();
    auto written = [&] {
        now += TRecovery::kIntervalMs;
        Poll();
        return fs::exists(recovery->OwnPath());
    };
    Change("21");
    ASSERT_TRUE(written());
    form.MFSave.Click();
    EXPECT_FALSE(fs::exists(recovery->OwnPath()));

    Change("22");
    ASSERT_TRUE(written());
    form.MUndo.Click();
    ASSERT_FALSE(form.Modified);
    Poll();
    EXPECT_FALSE(fs::exists(recovery->OwnPath()));

    Change("23");
    ASSERT_TRUE(written());
    dialogs.AnswerYesNoCancel(1);
    form.MFNew.Click();
    EXPECT_FALSE(fs::exists(recovery->OwnPath()));

    Change("24");
    ASSERT_TRUE(written());
    dialogs.AnswerYesNoCancel(1);
    OpenDemo1();
    EXPECT_FALSE(fs::exists(recovery->OwnPath()));
}

// A dead program's copy: Yes opens it under its own path, modified, and
// "Сохранить" writes it there; No deletes it.
TEST_F(RecoveryTest, DeadProgramsCopyIsOfferedBack) {
    OpenDemo1();
    Change("31");
    const std::vector<std::uint8_t> image = history.CurrentImage();
    TRecoveryCopy copy;
    copy.Owner = EndedProcess();
    copy.Time = static_cast<std::int64_t>(std::time(nullptr));  // after the file was written
    copy.Path = Path("Demo1.biz");
    copy.Name = "Demo1";
    copy.Image = image;
    const std::string left = LeaveCopy(EncodeRecoveryCopy(copy));
    form.MUndo.Click();  // back to the saved state: a new project asks nothing
    form.MFNew.Click();
    dialogs.ClearBoxes();

    dialogs.AnswerYesNoCancel(0);
    recovery->OfferRecovery();
    ASSERT_EQ(dialogs.Texts(BoxKind::YesNoCancel), std::vector<std::string>{RecoveryQuestion("Demo1", copy.Time)});
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(form.FileName, Path("Demo1.biz"));
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(form.Caption(), "Demo1 — Kalmeto *");
    EXPECT_EQ(form.SG.Cells(3, 1), "31");
    EXPECT_FALSE(form.MUndo.Enabled);
    // The copy is this program's now, written again at once.
    Poll();
    EXPECT_TRUE(fs::exists(recovery->OwnPath()));
    form.MFSave.Click();
    EXPECT_FALSE(form.Modified);
    EXPECT_FALSE(fs::exists(recovery->OwnPath()));
    std::string saved;
    ASSERT_TRUE(ReadWholeFile(Path("Demo1.biz"), saved));
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin(), saved.end()), image);

    // The box closed without an answer: the copy stays for the next start,
    // and the project shown is not touched.
    const std::string again = LeaveCopy(EncodeRecoveryCopy(copy));
    dialogs.AnswerYesNoCancel(2);
    recovery->OfferRecovery();
    EXPECT_TRUE(fs::exists(again));
    EXPECT_FALSE(fs::exists(recovery->OwnPath()));
    EXPECT_FALSE(form.Modified);

    // Yes, but the shown project's own changes are kept by cancelling its
    // save question: neither is lost, the copy waits for the next start.
    Change("32");
    dialogs.ClearBoxes();
    dialogs.AnswerYesNoCancel(0).AnswerYesNoCancel(2);
    recovery->OfferRecovery();
    EXPECT_EQ(dialogs.Texts(BoxKind::YesNoCancel).size(), 2u);
    EXPECT_TRUE(fs::exists(again));
    EXPECT_EQ(form.SG.Cells(3, 1), "32");
    EXPECT_TRUE(form.Modified);
    form.MUndo.Click();
    ASSERT_FALSE(form.Modified);

    // No: deleted, the project stays.
    dialogs.AnswerYesNoCancel(1);
    recovery->OfferRecovery();
    EXPECT_FALSE(fs::exists(again));
    EXPECT_FALSE(form.Modified);
    EXPECT_FALSE(fs::exists(recovery->OwnPath()));
}

// The project's file saved by another program after the copy was written:
// "Сохранить" of the recovered project asks before it replaces that work.
TEST_F(RecoveryTest, RecoveredProjectDoesNotReplaceANewerFileUnasked) {
    OpenDemo1();
    Change("41");
    TRecoveryCopy copy;
    copy.Owner = EndedProcess();
    copy.Time = 1766400000;
    copy.Path = Path("Demo1.biz");
    copy.Name = "Demo1";
    copy.Image = history.CurrentImage();
    form.MUndo.Click();
    form.MFNew.Click();
    struct Case {
        const char* what;
        std::int64_t fileAge;  // seconds of the file's time after the copy's
        bool asked;
    } cases[] = {{"saved elsewhere after the copy", 120, true}, {"older than the copy", -120, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string other = "другая работа";
        ASSERT_TRUE(WriteFileAtomically(Path("Demo1.biz"), other));
        fs::last_write_time(Path("Demo1.biz"),
                            fs::file_time_type::clock::now() +
                                std::chrono::seconds(copy.Time + c.fileAge - std::time(nullptr)));
        LeaveCopy(EncodeRecoveryCopy(copy));
        dialogs.ClearBoxes();
        dialogs.AnswerYesNoCancel(0);
        recovery->OfferRecovery();
        ASSERT_EQ(form.FileName, Path("Demo1.biz"));
        ASSERT_TRUE(form.Modified);
        if (c.asked) dialogs.AnswerYesNoCancel(2);  // Cancel
        form.MFSave.Click();
        std::string content;
        ASSERT_TRUE(ReadWholeFile(Path("Demo1.biz"), content));
        if (c.asked) {
            EXPECT_EQ(dialogs.Texts(BoxKind::YesNoCancel).size(), 2u);
            EXPECT_EQ(content, other);
            EXPECT_TRUE(form.Modified);
            dialogs.AnswerYesNoCancel(1);
        } else {
            EXPECT_EQ(dialogs.Texts(BoxKind::YesNoCancel).size(), 1u);
            EXPECT_EQ(std::vector<std::uint8_t>(content.begin(), content.end()), copy.Image);
            EXPECT_FALSE(form.Modified);
        }
        form.MFNew.Click();
    }
}

// A running program's copy is left alone; a damaged one is reported once and deleted.
TEST_F(RecoveryTest, LiveCopiesStayDamagedOnesGo) {
    TRecoveryCopy copy;
    copy.Owner = CurrentProcess();
    copy.Owner.Pid = ::getppid();
    copy.Owner.Start = 0;  // unknown start: alive by the process id alone
    copy.Name = "Чужой";
    {
        std::string demo;
        ASSERT_TRUE(ReadWholeFile(Path("Demo1.biz"), demo));
        copy.Image.assign(demo.begin(), demo.end());
    }
    fs::create_directories(dir / "recovery");
    const std::string live = (dir / "recovery" / RecoveryFileName(copy.Owner)).string();
    ASSERT_TRUE(WriteFileAtomically(live, EncodeRecoveryCopy(copy)));
    const std::string cut = LeaveCopy(EncodeRecoveryCopy(copy).substr(0, 40));
    copy.Image.resize(100);  // a whole copy whose project image is not sound
    const std::string badImage = LeaveCopy(EncodeRecoveryCopy(copy));

    recovery->OfferRecovery();
    EXPECT_EQ(dialogs.Count(BoxKind::YesNoCancel), 0u);
    // In the folder's order, which is none in particular.
    std::vector<std::string> warnings = dialogs.Texts(BoxKind::Warn);
    std::sort(warnings.begin(), warnings.end());
    std::vector<std::string> expected = {DamagedRecoveryWarning(cut), DamagedRecoveryWarning(badImage)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(warnings, expected);
    EXPECT_TRUE(fs::exists(live));
    EXPECT_FALSE(fs::exists(cut));
    EXPECT_FALSE(fs::exists(badImage));
    EXPECT_FALSE(fs::exists(recovery->OwnPath()));
    EXPECT_EQ(form.ProjectName, "Проект1");
    // Reported once: a second start finds nothing more to say.
    dialogs.ClearBoxes();
    recovery->OfferRecovery();
    EXPECT_TRUE(dialogs.Boxes().empty());
}

// What a program killed while it wrote its copy left behind goes at the next
// start and at the next write of a copy; the temporaries of running programs
// and files of other names stay.
TEST_F(RecoveryTest, TemporariesOfEndedProgramsGoAtStartAndAtTheNextWrite) {
    const fs::path folder = dir / "recovery";
    fs::create_directories(folder);
    auto temporary = [](const TProcessId& owner, long writer, int n) {
        return "." + RecoveryFileName(owner) + "." + std::to_string(writer) + "." + std::to_string(n) + ".tmp";
    };
    auto leave = [&](const std::string& name) {
        EXPECT_TRUE(WriteFileAtomically((folder / name).string(), "half a copy")) << name;
        return (folder / name).string();
    };
    const TProcessId ended = EndedProcess();
    const TProcessId self = CurrentProcess();
    const TProcessId parent{static_cast<long>(::getppid()), 0};
    const std::string left = leave(temporary(ended, ended.Pid, 3));
    const std::vector<std::string> kept = {
        leave(temporary(self, self.Pid, 1)),        // this program's own write
        leave(temporary(parent, parent.Pid, 7)),    // a running program's
        leave("." + RecoveryFileName(ended) + ".tmp"),
        leave(".notes.txt." + std::to_string(ended.Pid) + ".1.tmp"),
        leave("." + RecoveryFileName(ended) + "." + std::to_string(ended.Pid) + ".x.tmp"),
    };
    fs::create_directory(folder / temporary(ended, ended.Pid, 4));  // not a file
    recovery->OfferRecovery();
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_FALSE(fs::exists(left));
    for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_directory(folder / temporary(ended, ended.Pid, 4)));

    const TProcessId another = EndedProcess();
    const std::string later = leave(temporary(another, another.Pid, 9));
    OpenDemo1();
    Change("77");
    Poll();
    ASSERT_TRUE(fs::exists(recovery->OwnPath()));
    EXPECT_FALSE(fs::exists(later));
    for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    // The copy is the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(recovery->OwnPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A recovery folder that is a symbolic link is never followed to change a
// mode, and no copy goes through it: the start says so. A folder of the
// user's own is made private.
TEST_F(RecoveryTest, ALinkedRecoveryFolderIsNotFollowed) {
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::create_directory_symlink(shared, dir / "recovery");
    TRecoveryCopy copy;
    copy.Owner = EndedProcess();
    copy.Name = "Demo1";
    {
        std::string demo;
        ASSERT_TRUE(ReadWholeFile(Path("Demo1.biz"), demo));
        copy.Image.assign(demo.begin(), demo.end());
    }
    const std::string there = (shared / RecoveryFileName(copy.Owner)).string();
    ASSERT_TRUE(WriteFileAtomically(there, EncodeRecoveryCopy(copy)));

    recovery->OfferRecovery();
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{LinkedRecoveryFolderWarning(Path("recovery"))});
    EXPECT_EQ(dialogs.Count(BoxKind::YesNoCancel), 0u);
    EXPECT_TRUE(fs::exists(there));

    OpenDemo1();
    Change("55");
    Poll();
    struct stat st {};
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_symlink(dir / "recovery"));

    // A real folder: made at the first copy, or made private.
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists);
        fs::remove(dir / "recovery");
        if (exists) {
            fs::create_directory(dir / "recovery");
            ASSERT_EQ(::chmod(Path("recovery").c_str(), 0755), 0);
        }
        Change(exists ? "56" : "57");
        now += TRecovery::kIntervalMs;
        Poll();
        EXPECT_TRUE(fs::exists(recovery->OwnPath()));
        ASSERT_EQ(::lstat(Path("recovery").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        fs::remove(recovery->OwnPath());
    }
}

// A copy that cannot be read is somebody's unsaved work: it stays where it
// is, and the start says why it was not read.
TEST_F(RecoveryTest, ACopyThatCannotBeReadStaysWithItsReason) {
    const fs::path folder = dir / "recovery";
    fs::create_directories(folder);
    struct Left {
        std::string path, reason;
    };
    std::vector<Left> left;
    const std::string pipe = (folder / RecoveryFileName(EndedProcess())).string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    left.push_back({pipe, "Это не обычный файл"});
    const std::string folderCopy = (folder / RecoveryFileName(EndedProcess())).string();
    fs::create_directory(folderCopy);
    left.push_back({folderCopy, "Это папка, а не файл"});
    // Larger than any project file: refused before a byte is read (it is sparse).
    const std::string huge = LeaveCopy("KALMETO-RECOVERY\x01");
    fs::resize_file(huge, kMaxRecoveryCopySize + 1);
    left.push_back({huge, "Файл слишком велик (" + std::to_string(kMaxRecoveryCopySize + 1) + " байт)"});
    if (::geteuid() != 0) {  // root reads it all the same
        const std::string closed = LeaveCopy("KALMETO-RECOVERY\x01");
        ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
        left.push_back({closed, "Отказано в доступе"});
    }
    std::vector<std::string> expected;
    for (const Left& l : left) expected.push_back(UnreadableRecoveryWarning(l.path, l.reason));
    std::sort(expected.begin(), expected.end());
    for (int start = 0; start < 2; ++start) {  // and so at every start
        SCOPED_TRACE(start);
        dialogs.ClearBoxes();
        recovery->OfferRecovery();
        std::vector<std::string> warnings = dialogs.Texts(BoxKind::Warn);
        std::sort(warnings.begin(), warnings.end());
        EXPECT_EQ(warnings, expected);
        EXPECT_EQ(dialogs.Count(BoxKind::YesNoCancel), 0u);
        for (const Left& l : left) EXPECT_TRUE(fs::exists(fs::symlink_status(l.path))) << l.path;
        EXPECT_FALSE(fs::exists(recovery->OwnPath()));
    }
    EXPECT_EQ(fs::file_size(huge), kMaxRecoveryCopySize + 1);
}

// The copy of a state beyond the row limit (a row too many) comes back as
// far as the program holds it: the first rows, their values as they were,
// and the question says so.
TEST_F(RecoveryTest, ACopyBeyondTheRowLimitIsOfferedAsFarAsItCanBeRead) {
    std::string demo;
    ASSERT_TRUE(ReadWholeFile(Path("Demo1.biz"), demo));
    ProjectImage image;
    ASSERT_TRUE(ParseProjectImage(std::vector<std::uint8_t>(demo.begin(), demo.end()), "f", image).Accepted);
    CellBlock table = EmptyCostTable();
    table.Rows.assign(kMaxTableRows + 1, std::vector<std::string>(kCostTableColumns));
    table.Rows.front() = {"1", "шт", "2", "Первая", ""};
    table.Rows[kMaxTableRows - 1] = {"7", "шт", "3", "Последняя", "входит"};
    table.Rows.back() = {"9", "шт", "4", "Лишняя", ""};
    image.Pages[0].Bytes = BuildPageRecord(Currency(), false, table);
    TRecoveryCopy copy;
    copy.Owner = EndedProcess();
    copy.Time = 1766400000;
    copy.Path = Path("Demo1.biz");
    copy.Name = "Demo1";
    copy.Image = BuildProjectImage(image);
    const std::string left = LeaveCopy(EncodeRecoveryCopy(copy));

    dialogs.AnswerYesNoCancel(0);
    recovery->OfferRecovery();
    EXPECT_EQ(dialogs.Texts(BoxKind::YesNoCancel), std::vector<std::string>{CutRecoveryQuestion("Demo1", copy.Time)});
    EXPECT_EQ(dialogs.Count(BoxKind::Warn), 0u);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(form.FileName, Path("Demo1.biz"));
    EXPECT_TRUE(form.Modified);
    ProjectImage back;
    ASSERT_TRUE(ParseProjectImage(history.CurrentImage(), "f", back).Accepted);
    EXPECT_EQ(back.Pages[0].RowCount, kMaxTableRows);
    CellBlock cells;
    ASSERT_TRUE(DecodeCellBlock(back.Pages[0].Bytes.data() + 9, back.Pages[0].Bytes.size() - 9, cells));
    table.Rows.pop_back();
    EXPECT_TRUE(cells.Rows == table.Rows);
    for (int p = 1; p < kPageCount; ++p) EXPECT_EQ(back.Pages[p].Bytes, image.Pages[p].Bytes) << p;
    EXPECT_EQ(back.Notes, image.Notes);
}

}  // namespace
}  // namespace kalmeto
