#include <gtest/gtest.h>

#include <sys/resource.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "DemoDescription.h"
#include "ImageBuilders.h"
#include "MainWindowFixture.h"
#include "base/Cp1251.h"
#include "base/IniFile.h"
#include "TestSupport.h"
#include "base/ProgramPaths.h"
#include "project/Lifecycle.h"
#include "project/ProjectFile.h"

namespace kalmeto {
namespace {

using test::BoxKind;
namespace fs = std::filesystem;

// The result of the read is ignored: a missing or unreadable file gives an empty string, so a test
// that relies on the content checks that it is not empty or compares it in full.
std::string ReadAll(const std::string& path) {
    std::string content;
    ReadWholeFile(path, content);
    return content;
}

class LifecycleTest : public test::MainWindowModelTest {
protected:
    void SetUp() override {
        life.Install();
    }

    std::string Path(const std::string& name) const { return dir / name; }
    // Types the same text into the same cell each time. A test that needs a further change to the
    // same project types another value with Cost.
    void Modify() { Cost(3, 1, "123"); }
    // The answer must be queued before the click, because the click runs through the whole dialog
    // and the save before it returns.
    void SaveAs(const std::string& path) {
        dialogs.AnswerSaveFile(path);
        form.MFSaveAs.Click();
    }

    test::TempFolder dir{"lifecycle"};
    // Refers to the form and the dialogs of the base class. Those are destroyed after this member,
    // so the references stay valid for its whole life.
    TProjectLifecycle life{form, dialogs};
};

TEST_F(LifecycleTest, UntitledProjectsAreNumbered) {
    Start();
    EXPECT_EQ(form.ProjectName, "Проект1");
    EXPECT_EQ(form.Caption(), "Проект1 — Kalmeto");
    EXPECT_FALSE(form.Modified);
    // The project is unchanged, so no question may come up. The number rises to 2, and the diagram
    // window's caption has to follow.
    form.MFNew.Click();
    EXPECT_EQ(form.Caption(), "Проект2 — Kalmeto");
    EXPECT_EQ(diagram.Caption(), "Проект2 — Диаграмма");
    EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(LifecycleTest, ModifiedMarkFollowsChangesAndSaves) {
    Start();
    SaveAs(Path("Plan.biz"));
    EXPECT_EQ(form.Caption(), "Plan — Kalmeto");
    Modify();
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(form.Caption(), "Plan — Kalmeto *");
    form.MFSave.Click();  // no dialog: the project has its file
    EXPECT_FALSE(form.Modified);
    EXPECT_EQ(form.Caption(), "Plan — Kalmeto");
    EXPECT_EQ(form.recentProjects.GetEntry(0), Path("Plan.biz"));
}

TEST_F(LifecycleTest, SaveAsProposesANameAndKeepsItAName) {
    Start();
    struct Case { std::string product; std::string proposed; };
    for (const Case& c : {Case{"", "Проект1"}, Case{"Хлеб", "Хлеб"}, Case{"Хлеб 1/2 кг", "Хлеб 1_2 кг"}, Case{"..", "_"}}) {
        form.productNameField.SetText(c.product);
        dialogs.AnswerSaveFile(std::nullopt);
        form.MFSaveAs.Click();
        ASSERT_FALSE(dialogs.Boxes().empty());
        EXPECT_EQ(dialogs.Boxes().back().kind, BoxKind::SaveFile);
        EXPECT_EQ(dialogs.Boxes().back().text, c.proposed);
        EXPECT_FALSE(form.SaveConfirmed);
    }
    EXPECT_EQ(form.UntitledNumber, 1);  // proposing does not raise the number
}

TEST_F(LifecycleTest, TwoDotsKeepTheFirst) {
    Start();
    SaveAs(Path("a.b.biz"));
    // Only the last extension is cut off: "a.b.biz" gives "a.b", not "a".
    EXPECT_EQ(form.ProjectName, "a.b");
    EXPECT_TRUE(fs::exists(Path("a.b.biz")));
}

TEST_F(LifecycleTest, ClosingAnUntitledProjectAsksAndTheDialogCanKeepItOpen) {
    Start();
    Modify();
    // The answers are 0 for Yes, 1 for No and 2 for Cancel. Yes followed by a cancelled save
    // dialog must keep the window open, since nothing was saved.
    dialogs.AnswerYesNoCancel(0).AnswerSaveFile(std::nullopt);
    EXPECT_FALSE(form.FormCloseQuery());
    // The question puts the untitled name into the case the sentence needs, "Проекте 1", and does
    // not paste in "Проект1".
    EXPECT_EQ(dialogs.Texts(BoxKind::YesNoCancel), std::vector<std::string>{"Сохранить изменения в Проекте 1?"});
    dialogs.AnswerYesNoCancel(1);
    EXPECT_TRUE(form.FormCloseQuery());  // No: the changes are dropped
    dialogs.AnswerYesNoCancel(2);
    EXPECT_FALSE(form.FormCloseQuery());
}

TEST_F(LifecycleTest, SaveQuestionLoopsWhileTheFileCannotBeWritten) {
    Start();
    const std::string bad = Path("missing-folder/Plan.biz");
    const std::string alsoBad = Path("other-missing/Plan2.biz");
    const std::string question = "Невозможно сохранить файл \r\n" + bad + ".\r\nХотите сохранить данные в другом файле?";
    const std::string question2 = "Невозможно сохранить файл \r\n" + alsoBad + ".\r\nХотите сохранить данные в другом файле?";
    const std::string noSuchFolder = "Нет такого файла или каталога";
    Modify();
    dialogs.ClearBoxes();

    // Yes, the save dialog, the save fails; Yes, another file that fails too;
    // No closes without saving. Each failure is told with its reason.
    dialogs.AnswerYesNoCancel(0).AnswerSaveFile(bad).AnswerYesNoCancel(0).AnswerSaveFile(alsoBad).AnswerYesNoCancel(1);
    EXPECT_TRUE(form.FormCloseQuery());
    EXPECT_EQ(dialogs.Texts(BoxKind::YesNoCancel),
              (std::vector<std::string>{"Сохранить изменения в Проекте 1?", question, question2}));
    EXPECT_EQ(dialogs.Texts(BoxKind::Error),
              (std::vector<std::string>{SaveFailedMessage(bad, noSuchFolder), SaveFailedMessage(alsoBad, noSuchFolder)}));
    // A path that could not be written must not become the project's file, or a later plain save
    // would go there without asking.
    EXPECT_EQ(form.FileName, "");

    // Cancel keeps the window open; Yes with a good file ends the loop.
    dialogs.ClearBoxes();
    dialogs.AnswerYesNoCancel(0).AnswerSaveFile(bad).AnswerYesNoCancel(2);
    // Cancel in the second round means the same as in the first: the window stays and the changes
    // are kept.
    EXPECT_FALSE(form.FormCloseQuery());
    dialogs.AnswerYesNoCancel(0).AnswerSaveFile(bad).AnswerYesNoCancel(0).AnswerSaveFile(Path("Good.biz"));
    EXPECT_TRUE(form.FormCloseQuery());
    EXPECT_FALSE(form.Modified);
    EXPECT_TRUE(fs::exists(Path("Good.biz")));
    EXPECT_EQ(form.Caption(), "Good — Kalmeto");
}

// Whatever starts it, a write that fails says so at once, with the path and
// the system's reason; the project keeps its name, its path and its mark, and
// what was on disk stays as it was.
TEST_F(LifecycleTest, AFailedSaveSaysWhyAndKeepsTheProjectAsItWas) {
    Start();
    fs::create_directories(dir / "folder.biz");
    struct Case { const char* name; std::string target; std::string reason; };
    const std::vector<Case> cases = {
        {"a folder that cannot hold files", "/proc/Plan.biz", "Нет такого файла или каталога"},
        {"a missing folder", Path("none/Plan.biz"), "Нет такого файла или каталога"},
        {"a folder under the name", Path("folder.biz"), "Это папка, а не файл"},
        {"a path through a file", Path("folder.biz/../Good.biz/x.biz"), "Часть пути не является каталогом"},
    };
    SaveAs(Path("Good.biz"));
    const std::string good = ReadAll(Path("Good.biz"));
    for (const bool modified : {false, true}) {
        if (modified) Modify();
        const std::string caption = modified ? "Good — Kalmeto *" : "Good — Kalmeto";
        for (const Case& c : cases) {
            dialogs.ClearBoxes();
            SaveAs(c.target);
            ASSERT_EQ(dialogs.Count(BoxKind::Error), 1u) << c.name;
            EXPECT_EQ(dialogs.Boxes().back().caption, "Внимание");
            EXPECT_EQ(dialogs.Boxes().back().text, SaveFailedMessage(c.target, c.reason)) << c.name;
            EXPECT_EQ(form.Caption(), caption) << c.name;
            EXPECT_EQ(form.FileName, Path("Good.biz")) << c.name;
            EXPECT_EQ(form.Modified, modified) << c.name;
            EXPECT_EQ(form.recentProjects.Entries(), std::vector<std::string>{Path("Good.biz")}) << c.name;
        }
    }
    EXPECT_EQ(ReadAll(Path("Good.biz")), good);
    EXPECT_TRUE(fs::is_directory(dir / "folder.biz"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.biz"));

    // Ctrl+S after the project's folder has gone.
    fs::create_directories(dir / "gone");
    SaveAs(Path("gone/Plan.biz"));
    Cost(3, 1, "456");
    ASSERT_TRUE(form.Modified);
    fs::remove_all(dir / "gone");
    dialogs.ClearBoxes();
    form.MFSave.Click();
    EXPECT_EQ(dialogs.Texts(BoxKind::Error),
              std::vector<std::string>{SaveFailedMessage(Path("gone/Plan.biz"), "Нет такого файла или каталога")});
    EXPECT_EQ(form.Caption(), "Plan — Kalmeto *");
}

TEST_F(LifecycleTest, OpeningAMissingFileMakesANewProjectNamedAfterIt) {
    Start();
    const std::string path = Path("Plan.biz");
    form.recentProjects.Add(path);
    form.Commands.OpenProject(path);
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{path + " — Файл не существует или недоступен.\r\nСоздаю новый!"});
    EXPECT_EQ(form.Caption(), "Plan — Kalmeto");
    EXPECT_EQ(form.recentProjects.Count(), 0);
    EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Missing);
    form.MFSave.Click();  // writes there without a dialog
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(form.recentProjects.GetEntry(0), path);

    std::ofstream(Path("Empty.biz")).flush();
    dialogs.ClearBoxes();
    form.Commands.OpenProject(Path("Empty.biz"));
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(form.Caption(), "Empty — Kalmeto");
    EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Empty);
}

TEST_F(LifecycleTest, RefusedFileLeavesTheProjectAndLeavesTheRecentList) {
    Start();
    WorkedExampleProject();
    SaveAs(Path("Good.biz"));
    const std::vector<std::string> pageRows = Column(form.SG, 3);
    const std::string profit = form.annualProfitField.Text();
    const std::vector<std::uint8_t> storedPage3 = form.PageStore[3].Bytes();

    std::string bytes = ReadAll(Path("Good.biz"));
    bytes[bytes.size() - 1] ^= 0x55;   // still the right length, but a block no longer adds up
    bytes.resize(bytes.size() - 1);
    bytes[5] = static_cast<char>(bytes.size() & 0xFF);
    bytes[6] = static_cast<char>((bytes.size() >> 8) & 0xFF);
    ASSERT_TRUE(WriteFileAtomically(Path("Bad.biz"), bytes));
    form.recentProjects.Add(Path("Bad.biz"));
    dialogs.ClearBoxes();

    form.Commands.OpenProject(Path("Bad.biz"));
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{Path("Bad.biz") + "\r\n — файл повреждён!"});
    EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Refused);
    EXPECT_EQ(form.Caption(), "Good — Kalmeto");
    EXPECT_EQ(form.FileName, Path("Good.biz"));
    EXPECT_EQ(Column(form.SG, 3), pageRows);
    EXPECT_EQ(form.PageStore[3].Bytes(), storedPage3);
    EXPECT_EQ(form.FormatVersion, 3);
    EXPECT_EQ(form.recentProjects.Entries(), std::vector<std::string>{Path("Good.biz")});
    // The recalculation works at once.
    EXPECT_FALSE(form.Loading);
    form.priceField.SetText("20");
    EXPECT_NE(form.annualProfitField.Text(), profit);
}

// A project of many megabytes is read, checked and taken in parts side by
// side: it opens as written and saves back byte for byte; damaged in its last
// page, it is refused with the same message and the open project stays.
TEST_F(LifecycleTest, ALargeProjectOpensWholeOrNotAtAll) {
    Start();
    ProjectImage image;
    image.Header = {2025, 250, 2, Currency::FromUnits(80000), Currency::FromUnits(1000000), Currency::FromUnits(520000),
                    2, false};
    image.ProductName = "Большой";
    for (int p = 0; p < kPageCount; ++p) {
        CellBlock table = EmptyCostTable();
        table.Rows.clear();
        // Each page gets 20000 rows spread over 37 categories, shifted by the page number, so that
        // pages mixed up while being read in parts would not compare equal.
        for (int r = 0; r < 20000; ++r)
            table.Rows.push_back({"1,5", "2", "3", "Категория " + std::to_string((r + p) % 37), r % 3 ? "Вид работ, услуг" : ""});
        // 10000 units are one whole percent, so page p carries p percent, switched on for the even
        // pages only.
        image.Pages[static_cast<std::size_t>(p)].Bytes = BuildPageRecord(Currency::FromUnits(10000 * p), p % 2 == 0, table);
    }
    const std::vector<std::uint8_t> bytes = BuildProjectImage(image);
    // Guards the test itself: if the file became smaller than 8 MiB, it might no longer take the
    // path meant for large projects.
    ASSERT_GE(bytes.size(), std::size_t{8} << 20);
    ASSERT_TRUE(WriteFileAtomically(Path("Large.biz"), std::string(bytes.begin(), bytes.end())));
    form.Commands.OpenProject(Path("Large.biz"));
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    EXPECT_TRUE(dialogs.Boxes().empty());
    // One row more than the data, because the grid counts its heading. Grid row 20000 is therefore
    // data row 19999, whose category number is 19999 % 37 = 19.
    EXPECT_EQ(form.SG.RowCount(), 20001);
    EXPECT_EQ(form.SG.Cells(4, 20000), "Категория " + std::to_string(19999 % 37));
    for (int p = 0; p < kPageCount; ++p)
        EXPECT_EQ(diagram.Index().Count(p), 20000) << p;
    SaveAs(Path("Again.biz"));
    // All pages are compared through the file, not just the one shown in the table.
    EXPECT_EQ(ReadAll(Path("Again.biz")), std::string(bytes.begin(), bytes.end()));

    std::vector<std::uint8_t> damaged = bytes;
    // The last page's block (behind its record's percentage and switch) no
    // longer tells its own length; the auxiliary table follows the record.
    const std::size_t at = bytes.size() - BuildCellBlock(EmptyAuxTable()).size() - image.Pages[10].Bytes.size();
    damaged[at + 9] ^= 0x01;
    ASSERT_TRUE(WriteFileAtomically(Path("Damaged.biz"), std::string(damaged.begin(), damaged.end())));
    dialogs.ClearBoxes();
    form.Commands.OpenProject(Path("Damaged.biz"));
    EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Refused);
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{DamagedFileWarning(Path("Damaged.biz"))});
    EXPECT_EQ(form.FileName, Path("Again.biz"));
    // The pages before the damaged one are valid and may already have been read when the fault is
    // found; the open project must keep its own data all the same.
    EXPECT_EQ(form.PageStore[10].Bytes(), image.Pages[10].Bytes);
    EXPECT_FALSE(form.Loading);
}

TEST_F(LifecycleTest, SaveAndOpenReproduceTheProject) {
    Start();
    Calendar(0, "70000");
    Calendar(2, "1,5");
    form.productNameField.SetText(std::string(300, 'x'));
    form.notes.SetLines({"первая", "", "третья"});
    Page(4);
    Cost(1, 1, "2,5");
    Cost(2, 1, "4");
    Cost(5, 1, std::string(300, 'k'));
    SaveAs(Path("Round.biz"));

    form.MFNew.Click();
    form.Commands.OpenProject(Path("Round.biz"));
    EXPECT_FALSE(form.Modified);   // the memo and tables changed while it was read
    EXPECT_EQ(form.Caption(), "Round — Kalmeto");
    EXPECT_EQ(form.calendarTable.Cells(1, 0), "4464");
    EXPECT_EQ(form.calendarTable.Cells(1, 2), "1");
    EXPECT_EQ(form.productNameField.Text(), std::string(255, 'x'));
    EXPECT_EQ(form.notes.Lines(), (std::vector<std::string>{"первая", "", "третья"}));
    Page(4);
    EXPECT_EQ(Row(form.SG, 1, 1, 5), (std::vector<std::string>{"2,5", "4", "10", "", std::string(255, 'k')}));
}

TEST_F(LifecycleTest, VersionOneFileOpensAfterItsNotice) {
    Start();
    // A version 1 image: 48-byte header, ten page records without the shift page.
    ProjectImage image;
    image.Header = {2022, 0, 0, Currency::FromUnits(80000), Currency::FromUnits(100000000), Currency::FromUnits(150000), 1, false};
    image.CurrencyName = "руб.";
    image.ProductName = "Старый";
    for (int p = 0; p < kPageCount; ++p) {
        CellBlock t = EmptyCostTable();
        t.Rows = {{"1", "2", "2", "Кат" + std::to_string(p), ""}};
        image.Pages[static_cast<std::size_t>(p)].Bytes = BuildPageRecord(Currency::FromUnits(50000), true, t);
    }
    const std::vector<std::uint8_t> v1 = test::ToVersionOne(BuildProjectImage(image), 2475000);
    ASSERT_TRUE(WriteFileAtomically(Path("Old.biz"), std::string(v1.begin(), v1.end())));

    form.Commands.OpenProject(Path("Old.biz"));
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{OldVersionWarning()});
    EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    EXPECT_EQ(form.calendarTable.Cells(1, 1), "248");
    EXPECT_EQ(form.calendarTable.Cells(1, 2), "1");
    EXPECT_EQ(form.FormatVersion, 3);
    Page(kShiftPage);
    EXPECT_EQ(form.SG.RowCount(), 2);
    EXPECT_EQ(Row(form.SG, 1, 1, 5), (std::vector<std::string>{"", "", "", "", ""}));
    EXPECT_FALSE(form.unforeseenCheck.Checked());
    EXPECT_EQ(form.unforeseenPercentField.Text(), "0");
    Page(8);
    EXPECT_EQ(form.SG.Cells(4, 1), "Кат8");

    SaveAs(Path("New.biz"));
    ProjectImage back;
    const std::string saved = ReadAll(Path("New.biz"));
    ASSERT_TRUE(ParseProjectImage(std::vector<std::uint8_t>(saved.begin(), saved.end()), "f", back).Accepted);
    EXPECT_EQ(back.Version, 3);
    EXPECT_EQ(back.Pages[kShiftPage].RowCount, 1);
    EXPECT_EQ(back.Pages[8].Bytes, image.Pages[8].Bytes);
}

TEST_F(LifecycleTest, ASaveFailingHalfWayLeavesTheOldFile) {
    Start();
    const std::string path = Path("Plan.biz");
    SaveAs(path);
    const std::string before = ReadAll(path);
    ASSERT_FALSE(before.empty());
    std::vector<std::string> notes(40, std::string(200, 'n'));
    form.notes.SetLines(notes);
    ASSERT_TRUE(form.Modified);

    // The file size limit stops the write after its first bytes.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = before.size() + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    form.MFSave.Click();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(life.LastWriteError().empty());
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(form.Caption(), "Plan — Kalmeto *");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.Path())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Plan.biz"});  // no temporary file stays behind

    form.MFSave.Click();
    EXPECT_FALSE(form.Modified);
    EXPECT_GT(ReadAll(path).size(), before.size() + 8000);
}

TEST_F(LifecycleTest, OpeningAfterAProjectWithHugeUnforeseenCosts) {
    Start();
    // Investments of 1 with 10^12 % unforeseen costs, then a project whose
    // investments of 10^6 have none: the first project's share must not
    // meet the second one's sum.
    auto project = [](Currency percent, bool enabled, const std::string& cost) {
        ProjectImage image;
        image.Header = {2024, 247, 1, Currency::FromUnits(80000), Currency::FromUnits(10000), Currency::FromUnits(10000), 0, false};
        CellBlock t = EmptyCostTable();
        t.Rows = {{"", "", cost, "", ""}};
        image.Pages[0].Bytes = BuildPageRecord(percent, enabled, t);
        const auto bytes = BuildProjectImage(image);
        return std::string(bytes.begin(), bytes.end());
    };
    ASSERT_TRUE(WriteFileAtomically(Path("A.biz"), project(Currency::FromUnits(10000000000000000), true, "1")));
    ASSERT_TRUE(WriteFileAtomically(Path("B.biz"), project(Currency(), false, "1000000")));
    form.Commands.OpenProject(Path("A.biz"));
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    form.Commands.OpenProject(Path("B.biz"));
    EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    EXPECT_EQ(form.investmentField.Text(), "1000000");
    EXPECT_FALSE(form.Loading);
}

TEST_F(LifecycleTest, WhatTheProgramWritesItOpensAgain) {
    Start();
    // Twenty digits, more than a 64-bit amount with four decimals can hold, so the figure can only
    // survive as text.
    const std::string huge = "99999999999999999999";
    Page(3);
    Cost(3, 1, huge);          // a cost beyond the money range, kept as typed
    product.SG2.SetCells(1, 1, huge);
    product.SG2.SetCells(0, 1, "Отруби");
    SaveAs(Path("Huge.biz"));
    ASSERT_FALSE(form.Modified) << life.LastWriteError();
    // Saving the oversized figure must not change the column's kind for good: the form's table
    // still treats it as money.
    EXPECT_EQ(product.SG2.GetColKind(1), ckMoney);

    form.MFNew.Click();
    dialogs.ClearBoxes();
    form.Commands.OpenProject(Path("Huge.biz"));
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_FALSE(form.Loading);
    Page(3);
    // Both figures come back digit for digit, neither cut to the largest amount nor emptied.
    EXPECT_EQ(form.SG.Cells(3, 1), huge);
    EXPECT_EQ(product.SG2.Cells(1, 1), huge);
}

TEST_F(LifecycleTest, AHeaderValueBeyondMoneyIsNotSaved) {
    Start();
    SaveAs(Path("Plan.biz"));
    const std::string before = ReadAll(Path("Plan.biz"));
    form.priceField.SetText("99999999999999999999");
    Modify();
    dialogs.ClearBoxes();
    form.MFSave.Click();
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{OutOfRangeSaveWarning(Path("Plan.biz"))});
    EXPECT_TRUE(form.Modified);
    EXPECT_FALSE(life.LastWriteError().empty());
    EXPECT_EQ(ReadAll(Path("Plan.biz")), before);
}

// A file that is there but cannot be read says why, and the new project has
// no name: no "Сохранить" can replace that file without the save dialog.
TEST_F(LifecycleTest, AFileThatIsThereButCannotBeReadIsNeverReplaced) {
    Start();
    struct Case { std::string path; FileProblem::Kind kind; std::string reason; };
    std::vector<Case> cases;
    const std::string pipe = Path("pipe.biz");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // opening it must not wait for a writer
    cases.push_back({pipe, FileProblem::NotRegular, "Это не обычный файл"});
    fs::create_directories(dir / "folder.biz");
    cases.push_back({Path("folder.biz"), FileProblem::Folder, "Это папка, а не файл"});
    // 600 MiB without taking the room: only its size is ever looked at.
    const std::string large = Path("large.biz");
    { std::ofstream(large).flush(); }
    fs::resize_file(large, 600u << 20);
    cases.push_back({large, FileProblem::TooLarge,
                     "Файл слишком велик (629145600 байт), а файл проекта не бывает больше 536870912 байт"});
    if (::geteuid() != 0) {  // root reads every file
        const std::string closed = Path("closed.biz");
        ASSERT_TRUE(WriteFileAtomically(closed, "x"));
        ::chmod(closed.c_str(), 0);
        cases.push_back({closed, FileProblem::System, "Отказано в доступе"});
    }
    int number = form.UntitledNumber;
    for (const Case& c : cases) {
        dialogs.ClearBoxes();
        form.recentProjects.Add(c.path);
        form.Commands.OpenProject(c.path);
        EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Unreadable) << c.path;
        const std::string warning = c.path + " — Файл не открыт.\r\n" + c.reason + ".\r\nСоздаю новый проект без имени.";
        EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{warning});
        FileProblem problem;
        problem.kind = c.kind;
        problem.size = 600u << 20;
        problem.err = EACCES;
        EXPECT_EQ(UnreadableFileWarning(c.path, problem), warning);
        EXPECT_EQ(form.FileName, "");
        EXPECT_EQ(form.ProjectName, "Проект" + std::to_string(++number));
        EXPECT_EQ(form.recentProjects.Count(), 0);
        Modify();
        dialogs.AnswerSaveFile(std::nullopt);
        form.MFSave.Click();  // the dialog, never the file
        EXPECT_EQ(dialogs.Count(BoxKind::SaveFile), 1u);
        form.SetModified(false);
    }
    EXPECT_EQ(fs::file_size(large), 600u << 20);
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_empty(dir / "folder.biz"));
}

// The size of a file is looked at before it is read: a file too large costs
// no memory. The open runs with little address space to spare.
TEST_F(LifecycleTest, ATooLargeFileIsRefusedBeforeItIsRead) {
    Start();
    const std::string large = Path("large.biz");
    { std::ofstream(large).flush(); }
    fs::resize_file(large, 600u << 20);
    // Runs in the child process that EXPECT_EXIT starts, so the lowered limit and the exit do not
    // touch the test program itself.
    auto openWithLittleRoom = [&] {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        // The first number in statm is the process's present size in pages. The limit adds 256 MiB
        // to it, less than the 600 MiB that reading the file would take.
        statm >> pages;
        rlimit limit{};
        limit.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + (256u << 20);
        limit.rlim_max = RLIM_INFINITY;
        ::setrlimit(RLIMIT_AS, &limit);
        life.OpenProject(large);
        // Leaves at once without running destructors; the exit code is the only thing that reaches
        // the parent, 0 for the expected result.
        std::_Exit(life.LastOpen() == TProjectLifecycle::OpenResult::Unreadable ? 0 : 1);
    };
    EXPECT_EXIT(openWithLittleRoom(), ::testing::ExitedWithCode(0), "");
}

// Another program saved the file since it was opened or saved here: Ctrl+S
// asks before replacing its work. Yes overwrites, No goes to "Сохранить как",
// Cancel writes nothing.
TEST_F(LifecycleTest, AFileChangedByAnotherProgramIsNotReplacedWithoutAQuestion) {
    Start();
    const std::string path = Path("Plan.biz");
    SaveAs(path);
    const std::string theirs = "another program's work";
    // Writing through a temporary file and a rename puts a different file under the same name, as
    // many programs do when they save.
    auto otherProgramSaves = [&] { ASSERT_TRUE(WriteFileAtomically(path, theirs)); };
    const std::string question = "Файл " + path + " изменён другой программой после открытия. Перезаписать его?";

    // Our own saves are ours: no question.
    Modify();
    form.MFSave.Click();
    EXPECT_FALSE(form.Modified);

    struct Case { const char* name; std::function<void()> change; };
    const std::vector<Case> changes = {
        {"replaced by a rename", otherProgramSaves},
        {"written in place, same size", [&] {
             std::string bytes = ReadAll(path);
             bytes[bytes.size() - 1] ^= 1;
             // Opened for reading and writing, the stream does not empty the file first, so the
             // same file is overwritten in place and its size stays equal.
             std::ofstream(path, std::ios::binary | std::ios::in) << bytes;
             // Leaves the access time alone and sets the modification time to one second after the
             // epoch. It then differs for certain, even if both writes fell within one tick of the
             // clock.
             struct timespec later[2] = {{0, UTIME_OMIT}, {1, 0}};
             ::utimensat(AT_FDCWD, path.c_str(), later, 0);
         }},
    };
    int edit = 0;
    for (const Case& c : changes) {
        // A new figure for each round, 1001 and then 1002, so that the project really is modified
        // each time.
        Cost(3, 1, std::to_string(1000 + ++edit));
        c.change();
        const std::string changed = ReadAll(path);
        dialogs.ClearBoxes();
        // First Cancel: their bytes stay, the project remains modified, and the save does not
        // count as confirmed.
        dialogs.AnswerYesNoCancel(2);
        form.MFSave.Click();
        EXPECT_EQ(dialogs.Texts(BoxKind::YesNoCancel), std::vector<std::string>{question}) << c.name;
        EXPECT_EQ(ReadAll(path), changed) << c.name;
        EXPECT_TRUE(form.Modified);
        EXPECT_FALSE(form.SaveConfirmed);

        // Then No: the save dialog follows, the project moves to the other file, and the changed
        // one is still left alone.
        dialogs.AnswerYesNoCancel(1).AnswerSaveFile(Path("Mine.biz"));
        form.MFSave.Click();
        EXPECT_EQ(ReadAll(path), changed) << c.name;
        EXPECT_EQ(form.FileName, Path("Mine.biz"));
        EXPECT_FALSE(form.Modified);

        SaveAs(path);  // the save dialog asked before replacing it
        EXPECT_NE(ReadAll(path), changed);
    }

    // Yes overwrites; closing with the question does the same.
    Modify();
    otherProgramSaves();
    dialogs.AnswerYesNoCancel(0);
    form.MFSave.Click();
    EXPECT_NE(ReadAll(path), theirs);
    EXPECT_FALSE(form.Modified);
    Cost(3, 1, "77");
    otherProgramSaves();
    // Yes answers the question about unsaved changes, Cancel the one about overwriting. The second
    // must stop the closing too, or the changes would be lost.
    dialogs.AnswerYesNoCancel(0).AnswerYesNoCancel(2);
    EXPECT_FALSE(form.FormCloseQuery());
    EXPECT_EQ(ReadAll(path), theirs);

    // A file that was missing when its project started and is there now.
    const std::string later = Path("Later.biz");
    // The project is still modified after the cancelled close, so opening another file asks first;
    // No drops the changes.
    dialogs.AnswerYesNoCancel(1);
    form.Commands.OpenProject(later);
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Missing);
    // The project took this path while no file was there. One that has appeared since is someone
    // else's work, so the same question is due.
    ASSERT_TRUE(WriteFileAtomically(later, theirs));
    dialogs.ClearBoxes();
    dialogs.AnswerYesNoCancel(2);
    form.MFSave.Click();
    EXPECT_EQ(dialogs.Texts(BoxKind::YesNoCancel),
              std::vector<std::string>{"Файл " + later + " изменён другой программой после открытия. Перезаписать его?"});
    EXPECT_EQ(ReadAll(later), theirs);
}

// The modes of the temporary files in a folder, as a save that is being
// interrupted by its file size limit leaves them at that moment.
std::string g_watchedFolder;
std::vector<unsigned> g_temporaryModes;
void NoteTemporaryModes(int) {
    DIR* folder = ::opendir(g_watchedFolder.c_str());
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
        struct stat st {};
        if (::stat((g_watchedFolder + "/" + name).c_str(), &st) == 0) g_temporaryModes.push_back(st.st_mode & 07777);
    }
    ::closedir(folder);
}

// While a private project is saved, its temporary file is the user's alone
// from the first byte on; so is a new file's, which gets the umask's mode
// only once its content is written.
TEST_F(LifecycleTest, TheTemporaryFileOfASaveIsPrivateWhileItIsWritten) {
    Start();
    const std::string project = Path("private.biz");
    SaveAs(project);
    ASSERT_EQ(::chmod(project.c_str(), 0600), 0);
    const std::string saved = ReadAll(project);
    const mode_t oldMask = ::umask(022);
    g_watchedFolder = dir.Path().string();
    g_temporaryModes.clear();
    const auto oldHandler = std::signal(SIGXFSZ, NoteTemporaryModes);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit cut = limit;
    cut.rlim_cur = 100;  // the project is longer: its first write stops there
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    Modify();
    form.MFSave.Click();
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);
    ::umask(oldMask);
    EXPECT_EQ(g_temporaryModes, std::vector<unsigned>{0600u});
    EXPECT_EQ(ReadAll(project), saved);
    EXPECT_EQ(dialogs.Count(BoxKind::Error), 1u);

    // Through the library: a new file's temporary too, and its mode at the end.
    for (unsigned mode : {0666u, 0600u}) {
        const std::string fresh = Path("fresh-" + std::to_string(mode));
        std::vector<unsigned> during;
        ::umask(022);
        ASSERT_TRUE(WriteFileAtomicallyAsMade(fresh, [&](const PutPiece& put) {
            put("content");
            for (const auto& entry : fs::directory_iterator(dir.Path())) {
                struct stat st {};
                if (entry.path().extension() == ".tmp" && ::stat(entry.path().c_str(), &st) == 0)
                    during.push_back(st.st_mode & 07777);
            }
        }, nullptr, nullptr, mode));
        ::umask(oldMask);
        EXPECT_EQ(during, std::vector<unsigned>{0600u}) << mode;
        struct stat st {};
        ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode & ~022u) << mode;
    }
}

// A save writes the file a symbolic link names and keeps the link, also when
// that file does not exist yet; a loop of links is an error, not a file. The
// file keeps its permissions, and its owner where the user may set it.
TEST_F(LifecycleTest, SavingKeepsLinksPermissionsAndTheOwner) {
    Start();
    const std::string real = Path("real.biz");
    ASSERT_TRUE(WriteFileAtomically(real, "old"));
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // Changing the owner takes root's rights, so ownership is set up and checked only in that
    // case.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), 12345, 54321), 0);
    }
    fs::create_directories(dir / "sub");
    fs::create_symlink("../real.biz", Path("sub/link.biz"));   // relative to the link's folder
    // A link to a link: the save has to follow both steps to real.biz and leave both links
    // standing.
    fs::create_symlink(Path("sub/link.biz"), Path("chain.biz"));
    // The target's path runs through a folder that does not exist yet. It is created further down,
    // before the save, and only the target file is then missing.
    fs::create_symlink("nowhere/../dangling-target.biz", Path("dangling.biz"));
    fs::create_symlink("loop-b.biz", Path("loop-a.biz"));
    fs::create_symlink("loop-a.biz", Path("loop-b.biz"));

    for (const char* link : {"chain.biz", "sub/link.biz"}) {
        // The text is reset for each link, so the comparison below shows that this save, and not
        // the one before, reached the real file.
        ASSERT_TRUE(WriteFileAtomically(real, "old"));
        SaveAs(Path(link));
        EXPECT_EQ(dialogs.Count(BoxKind::Error), 0u) << link;
        EXPECT_TRUE(fs::is_symlink(Path(link))) << link;
        EXPECT_NE(ReadAll(real), "old") << link;
        struct stat st {};
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        // The mask takes in the special bits as well as the nine permission bits.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << link;
        if (root) {
            EXPECT_EQ(st.st_uid, 12345u) << link;
            EXPECT_EQ(st.st_gid, 54321u) << link;
        }
    }

    fs::create_directories(dir / "nowhere");
    SaveAs(Path("dangling.biz"));
    EXPECT_TRUE(fs::is_symlink(Path("dangling.biz")));
    EXPECT_TRUE(fs::is_regular_file(Path("dangling-target.biz")));
    // The project keeps the name the user chose, the link's, and not the path it leads to.
    EXPECT_EQ(form.FileName, Path("dangling.biz"));

    dialogs.ClearBoxes();
    SaveAs(Path("loop-a.biz"));
    EXPECT_EQ(dialogs.Texts(BoxKind::Error),
              std::vector<std::string>{SaveFailedMessage(Path("loop-a.biz"), "Слишком много уровней символических ссылок")});
    EXPECT_TRUE(fs::is_symlink(Path("loop-a.biz")));
    EXPECT_TRUE(fs::is_symlink(Path("loop-b.biz")));
}

// A save killed before its rename leaves its temporary file; the next save of
// the same file removes those whose process has ended, and nothing else.
TEST_F(LifecycleTest, ASaveRemovesWhatKilledSavesOfTheSameFileLeft) {
    Start();
    // The child exits at once and is waited for, so its number belongs to a process that has
    // ended.
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // a process that has ended
    // The parent of the test is sure to be alive and is not the test itself, so its files must
    // count as belonging to a save still under way.
    const std::string ended = std::to_string(child), running = std::to_string(::getppid());
    // The form recognised is a dot, the file's name, the process number, a counter and ".tmp"; the
    // counter can have more than one digit.
    const std::vector<std::string> stale = {".Plan.biz." + ended + ".1.tmp", ".Plan.biz." + ended + ".27.tmp"};
    // Each name differs from that form in one point: a running process, another project's file, no
    // counter, no leading dot, or a process number that is not a number.
    const std::vector<std::string> kept = {".Plan.biz." + running + ".1.tmp", ".Other.biz." + ended + ".1.tmp",
                                           ".Plan.biz." + ended + ".tmp", "Plan.biz." + ended + ".1.tmp",
                                           ".Plan.biz.x" + ended + ".1.tmp"};
    for (const auto& name : stale) ASSERT_TRUE(WriteFileAtomically(Path(name), std::string(1000, 'x')));
    for (const auto& name : kept) ASSERT_TRUE(WriteFileAtomically(Path(name), "x"));
    SaveAs(Path("Plan.biz"));
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(Path(name))) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(Path(name))) << name;
    EXPECT_TRUE(fs::exists(Path("Plan.biz")));
}

// The page shown after opening is stored from the table, as every page shown
// is: a record whose bytes the table does not give back is saved as the table
// holds it, even when nothing was changed.
TEST_F(LifecycleTest, ThePageShownIsSavedAsTheTableHoldsIt) {
    Start();
    using Bytes = std::vector<std::uint8_t>;
    struct Column { std::uint8_t kind; std::uint8_t mask; std::vector<Bytes> values; };
    auto text = [](const std::string& t) {
        Bytes b{static_cast<std::uint8_t>(t.size())};
        b.insert(b.end(), t.begin(), t.end());
        return b;
    };
    auto money = [](std::int64_t units) {
        Bytes b;
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(units) >> (8 * i)));
        return b;
    };
    auto record = [](std::int32_t rows, const std::vector<Column>& columns) {
        Bytes b(9, 0);
        auto put32 = [&b](std::int32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        };
        put32(0);
        put32(5);
        put32(rows);
        for (const Column& c : columns) {
            b.push_back(c.kind);
            if (rows > 0) b.push_back(c.mask);
            for (const Bytes& v : c.values) b.insert(b.end(), v.begin(), v.end());
        }
        const auto length = static_cast<std::uint32_t>(b.size() - 9);
        for (int i = 0; i < 4; ++i) b[9 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
        return b;
    };
    auto table = [](std::vector<std::vector<std::string>> rows) {
        CellBlock t = EmptyCostTable();
        t.Rows = std::move(rows);
        return BuildPageRecord(Currency(), false, t);
    };
    struct Case { const char* name; Bytes stored; Bytes saved; };
    const std::vector<Case> cases = {
        {"a category marked present but empty",
         record(1, {{7, 0, {}}, {0, 0, {}}, {7, 1, {money(50000)}}, {0, 1, {text("")}}, {0, 0, {}}}),
         table({{"", "", "5", "", ""}})},
        {"a mask bit past the last row",
         record(1, {{7, 0, {}}, {0, 0, {}}, {7, 1, {money(50000)}}, {0, 3, {text("A")}}, {0, 0, {}}}),
         table({{"", "", "5", "A", ""}})},
        {"no rows", record(0, {{7, 0, {}}, {0, 0, {}}, {7, 0, {}}, {0, 0, {}}, {0, 0, {}}}), table({{"", "", "", "", ""}})},
        {"as the table stores it", table({{"1", "2", "2", "Кат", ""}}), table({{"1", "2", "2", "Кат", ""}})},
    };
    for (const Case& c : cases) {
        ProjectImage image;
        image.Header = {2024, 247, 1, Currency::FromUnits(80000), Currency::FromUnits(10000), Currency::FromUnits(10000), 0, false};
        image.Pages[0].Bytes = c.stored;
        image.Pages[1].Bytes = c.stored;  // a page not shown keeps its record
        const Bytes file = BuildProjectImage(image);
        ASSERT_TRUE(WriteFileAtomically(Path("In.biz"), std::string(file.begin(), file.end())));
        form.Commands.OpenProject(Path("In.biz"));
        ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened) << c.name;
        ASSERT_EQ(form.pageTabs.TabIndex(), 0);
        SaveAs(Path("Out.biz"));
        const std::string out = ReadAll(Path("Out.biz"));
        ProjectImage back;
        ASSERT_TRUE(ParseProjectImage(Bytes(out.begin(), out.end()), "f", back).Accepted) << c.name;
        EXPECT_EQ(back.Pages[0].Bytes, c.saved) << c.name;
        EXPECT_EQ(back.Pages[1].Bytes, c.stored) << c.name;
    }
}

// The shift page a version 1 file lacks is reset in the table; it is stored
// with the column kinds the table has then, as any page stored from the table.
TEST_F(LifecycleTest, TheResetShiftPageOfAVersionOneFileKeepsTheTablesKinds) {
    Start();
    ProjectImage image;
    image.Header = {2022, 0, 0, Currency::FromUnits(80000), Currency::FromUnits(10000), Currency::FromUnits(10000), 0, false};
    CellBlock day = EmptyCostTable();
    // Kind 5 is not what an empty cost table has in this column, so it can be recognised if it
    // carries over to the shift page.
    day.Kinds = {7, 0, 7, 5, 0};  // the category column of the day page as whole numbers
    day.Rows = {{"", "", "3", "12", ""}};
    image.Pages[6].Bytes = BuildPageRecord(Currency(), false, day);
    image.Notes = {std::string(200, 'n')};  // the least size a project file has
    const std::vector<std::uint8_t> v1 = test::ToVersionOne(BuildProjectImage(image), 2475000);
    ASSERT_TRUE(WriteFileAtomically(Path("Old.biz"), std::string(v1.begin(), v1.end())));
    form.Commands.OpenProject(Path("Old.biz"));
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened) << dialogs.Texts().back();
    CellBlock reset = EmptyCostTable();
    reset.Kinds = {7, 0, 7, 5, 0};
    // The expected record is an empty table with the day page's kinds, not with the default ones.
    EXPECT_EQ(form.PageStore[kShiftPage].Bytes(), BuildPageRecord(Currency(), false, reset));
}

// A demo opened and saved again is the same file, and it shows a business
// that pays: net profit, a break-even batch and a payback time.
class DemoLifecycleTest : public LifecycleTest, public ::testing::WithParamInterface<int> {};

TEST_P(DemoLifecycleTest, OpensResavesIdenticallyAndPays) {
    Start();
    const std::string source = test::SourcePath("data/Demos/Demo" + std::to_string(GetParam()) + ".biz");
    form.Commands.OpenProject(source);
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_FALSE(form.ErrorIndicatorOn());
    EXPECT_GT(ReadMoney(form.annualProfitField.Text()).Units(), 0) << form.annualProfitField.Text();
    EXPECT_GT(ReadMoney(form.breakEvenField.Text()).Units(), 0) << form.breakEvenField.Text();
    EXPECT_LT(ReadMoney(form.breakEvenField.Text()), ReadMoney(form.batchField.Text()));
    EXPECT_NE(form.paybackTable.Cells(1, 1), "");
    EXPECT_FALSE(chooser.CB.Items().empty());

    SaveAs(Path("Copy.biz"));
    EXPECT_TRUE(ReadAll(Path("Copy.biz")) == ReadAll(source));
}

INSTANTIATE_TEST_SUITE_P(Demos, DemoLifecycleTest, ::testing::Values(1, 2));

}  // namespace
TEST_F(LifecycleTest, ADemoOpensAsANewUnnamedProjectAndItsFileStaysAsShipped) {
    life.DemoFolder = test::SourcePath("data/Demos/");
    life.Install();  // the examples are named after their products
    Start();
    EXPECT_EQ(form.MExample1.Caption, "Хлеб пшеничный формовой 0,5 кг");
    EXPECT_EQ(form.MExample2.Caption, life.DemoName(2));
    EXPECT_NE(form.MExample2.Caption, "Demo2");
    const std::string shipped = ReadAll(life.DemoPath(1));
    for (TMenuItem* item : {&form.MExample1, &form.MDemo1}) {  // the menu, and Ctrl+Alt+1
        item->Click();
        EXPECT_EQ(form.FileName, "");
        EXPECT_EQ(form.ProjectName.rfind("Проект", 0), 0u) << form.ProjectName;
        EXPECT_EQ(form.productNameField.Text(), "Хлеб пшеничный формовой 0,5 кг");
        EXPECT_EQ(form.profitTable.Cells(2, 1), "18006300");
        EXPECT_FALSE(form.Modified);
        EXPECT_EQ(form.recentProjects.Count(), 0);
    }
    // Saving asks for a name (the product's), and the demo is not touched.
    Modify();
    dialogs.AnswerSaveFile(Path("Bread.biz"));
    form.MFSave.Click();
    ASSERT_EQ(dialogs.Texts(test::BoxKind::SaveFile).size(), 1u);
    EXPECT_EQ(dialogs.Texts(test::BoxKind::SaveFile)[0].find("/"), std::string::npos);
    EXPECT_EQ(form.FileName, Path("Bread.biz"));
    EXPECT_EQ(ReadAll(life.DemoPath(1)), shipped);
}

TEST_F(LifecycleTest, FileDialogsStartInTheProjectsFolderElseTheLastOneUsed) {
    TIniFile ini(Path("Kalmeto.ini"));
    Start();
    // Settings kept in the test's folder, so the remembered folder starts out unknown and the
    // user's own file is not involved.
    form.Settings = &ini;
    // Nothing known yet: a bare name, the dialog takes the documents folder.
    dialogs.AnswerSaveFile(std::nullopt);
    form.MFSaveAs.Click();
    EXPECT_EQ(dialogs.Boxes().back().text, "Проект1");
    dialogs.AnswerOpenFile(std::nullopt);
    form.MFOpen.Click();
    EXPECT_EQ(dialogs.Boxes().back().text, "");
    // Saved into a folder: a new project's dialogs start there, from the settings file.
    const std::string plans = Path("plans");
    std::filesystem::create_directories(plans);
    SaveAs(plans + "/A.biz");
    // The folder is stored without a slash at the end. The save dialog then gets it joined with
    // the name, and the open dialog gets it with a slash added.
    EXPECT_EQ(ini.ReadString("Files", "LastFolder", ""), plans);
    form.MFNew.Click();
    dialogs.AnswerSaveFile(std::nullopt);
    form.MFSaveAs.Click();
    // The new project has no file, so this folder can only have come from the settings.
    EXPECT_EQ(dialogs.Boxes().back().text, plans + "/" + form.ProjectName);
    dialogs.AnswerOpenFile(std::nullopt);
    form.MFOpen.Click();
    EXPECT_EQ(dialogs.Boxes().back().text, plans + "/");
    // An open project's own folder comes first.
    const std::string other = Path("other");
    std::filesystem::create_directories(other);
    SaveAs(other + "/B.biz");
    TIniFile again(Path("Kalmeto.ini"));
    form.Settings = &again;
    // Turns the remembered folder back to plans while the open project lies in other. The two now
    // disagree, and the check below shows that the project's folder wins.
    again.WriteString("Files", "LastFolder", plans);
    dialogs.AnswerOpenFile(std::nullopt);
    form.MFOpen.Click();
    EXPECT_EQ(dialogs.Boxes().back().text, other + "/");
}

// Texts with characters Windows-1251 lacks: kept in the window as typed
// (leaving a page included) and marked, the save asks once before writing
// them as "?", and the window then shows what the file holds.
class UnstorableTextsTest : public LifecycleTest {
protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        Start();
        Calendar(4, "₽");
        form.productNameField.SetText("Хлеб ½");
        Cost(3, 1, "100");
        form.SG.UserSelectCell(5, 1);
        form.SG.Paste("Аренда м²");
        Page(2);  // the category's page is stored and shown again
        Page(0);
        Edit(product.SG2, 0, 1, "Отруби, м³");
    }
    std::string Question() const { return UnstorableTextsQuestion("₽½²³"); }
};

TEST_F(UnstorableTextsTest, AreKeptAndMarkedUntilSaved) {
    EXPECT_EQ(form.SG.Cells(5, 1), "Аренда м²");
    EXPECT_EQ(form.SG.CellMark(5, 1), "Файл проекта (Windows-1251) не хранит знаки ² — при сохранении они станут «?»");
    EXPECT_EQ(form.calendarTable.CellMark(1, 4), "Файл проекта (Windows-1251) не хранит знаки ₽ — при сохранении они станут «?»");
    EXPECT_EQ(form.productNameField.Mark(), "Файл проекта (Windows-1251) не хранит знаки ½ — при сохранении они станут «?»");
    EXPECT_EQ(form.SG.CellMark(3, 1), "");
    form.notes.SetLines({"цена в ¥", "и в €"});  // the euro sign is in the code page
    EXPECT_EQ(form.notes.Mark(), "Файл проекта (Windows-1251) не хранит знаки ¥ — при сохранении они станут «?»");
    form.notes.Clear();
    EXPECT_EQ(form.notes.Mark(), "");
    // Known to the save from its page's record when another page is shown.
    Page(4);
    EXPECT_EQ(form.UnstorableCharacters(), "₽½²³");
    Page(0);
    EXPECT_EQ(form.SG.Cells(5, 1), "Аренда м²");
}

TEST_F(UnstorableTextsTest, TheSaveAsksOnceAndCancelLosesNothing) {
    const std::string path = Path("Plan.biz");
    dialogs.AnswerSaveFile(path).AnswerOkCancel(false);
    form.MFSaveAs.Click();
    EXPECT_EQ(dialogs.Texts(BoxKind::OkCancel), std::vector<std::string>{Question()});
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(form.FileName, "");
    EXPECT_EQ(form.SG.Cells(5, 1), "Аренда м²");
    EXPECT_EQ(form.calendarTable.Cells(1, 4), "₽");

    // Closing: Cancel there keeps the program open, with nothing more asked.
    dialogs.ClearBoxes();
    dialogs.AnswerYesNoCancel(0).AnswerSaveFile(path).AnswerOkCancel(false);
    EXPECT_FALSE(form.Commands.ConfirmSaveChanges());
    EXPECT_EQ(dialogs.Count(BoxKind::OkCancel), 1u);
    EXPECT_EQ(dialogs.Count(BoxKind::YesNoCancel), 1u);
    EXPECT_FALSE(fs::exists(path));

    dialogs.ClearBoxes();
    dialogs.AnswerSaveFile(path).AnswerOkCancel(true);
    form.MFSaveAs.Click();
    EXPECT_EQ(dialogs.Texts(BoxKind::OkCancel), std::vector<std::string>{Question()});
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(form.Modified);
    // The file's bytes: "?" for each character, the rest as ever.
    const std::string bytes = ReadAll(path);
    EXPECT_NE(bytes.find(Utf8ToCp1251("Аренда м?")), std::string::npos);
    EXPECT_NE(bytes.find(std::string("\x06") + Utf8ToCp1251("Хлеб ?")), std::string::npos);
    EXPECT_NE(bytes.find(Utf8ToCp1251("Отруби, м?")), std::string::npos);
    for (const char* typed : {"₽", "½", "²", "³"}) EXPECT_EQ(bytes.find(typed), std::string::npos) << typed;
    ProjectImage back;
    ASSERT_TRUE(ParseProjectImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), path, back).Accepted);
    EXPECT_EQ(back.CurrencyName, "?");
    EXPECT_EQ(back.ProductName, "Хлеб ?");
    // The window now shows what the file holds: no marks, nothing to ask.
    EXPECT_EQ(form.SG.Cells(5, 1), "Аренда м?");
    EXPECT_EQ(form.calendarTable.Cells(1, 4), "?");
    EXPECT_EQ(form.productNameField.Text(), "Хлеб ?");
    EXPECT_EQ(product.SG2.Cells(0, 1), "Отруби, м?");
    EXPECT_EQ(form.SG.CellMark(5, 1), "");
    EXPECT_EQ(form.UnstorableCharacters(), "");
    dialogs.ClearBoxes();
    form.MFSave.Click();
    EXPECT_EQ(dialogs.Count(BoxKind::OkCancel), 0u);
    EXPECT_EQ(ReadAll(path), bytes);
}

// A command asks nothing: it writes "?" and says so.
TEST_F(UnstorableTextsTest, ACommandWritesThemAndWarns) {
    life.CommandLine = true;
    form.SetFileName(Path("Plan.biz"));
    ASSERT_TRUE(life.WriteProjectFile());
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{UnstorableTextsWarning("₽½²³")});
    EXPECT_NE(ReadAll(Path("Plan.biz")).find(Utf8ToCp1251("Аренда м?")), std::string::npos);
}

}  // namespace kalmeto
