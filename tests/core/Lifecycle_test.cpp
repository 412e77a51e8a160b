#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "DemoDescription.h"
#include "ImageBuilders.h"
#include "MainFormFixture.h"
#include "TestSupport.h"
#include "base/ProgramPaths.h"
#include "project/Lifecycle.h"
#include "project/ProjectFile.h"

namespace kalmeto {
namespace {

using test::BoxKind;
namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::string content;
    ReadWholeFile(path, content);
    return content;
}

class LifecycleTest : public test::MainFormTest {
protected:
    void SetUp() override {
        life.Install();
    }

    std::string Path(const std::string& name) const { return dir / name; }
    void Modify() { Cost(3, 1, "123"); }
    void SaveAs(const std::string& path) {
        dialogs.AnswerSaveFile(path);
        form.MFSaveAs.Click();
    }

    test::TempFolder dir{"lifecycle"};
    TProjectLifecycle life{form, dialogs};
};

TEST_F(LifecycleTest, UntitledProjectsAreNumbered) {
    Start();
    EXPECT_EQ(form.ProjectName, "Проект1");
    EXPECT_EQ(form.Caption(), "Проект1 — Kalmeto");
    EXPECT_FALSE(form.Modified);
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
    EXPECT_EQ(form.mlFile.GetEntry(0), Path("Plan.biz"));
}

TEST_F(LifecycleTest, SaveAsProposesANameAndKeepsItAName) {
    Start();
    struct Case { std::string product; std::string proposed; };
    for (const Case& c : {Case{"", "Проект1"}, Case{"Хлеб", "Хлеб"}, Case{"Хлеб 1/2 кг", "Хлеб 1_2 кг"}, Case{"..", "_"}}) {
        form.EProductName.SetText(c.product);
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
    EXPECT_EQ(form.ProjectName, "a.b");
    EXPECT_TRUE(fs::exists(Path("a.b.biz")));
}

TEST_F(LifecycleTest, ClosingAnUntitledProjectAsksAndTheDialogCanKeepItOpen) {
    Start();
    Modify();
    dialogs.AnswerYesNoCancel(0).AnswerSaveFile(std::nullopt);
    EXPECT_FALSE(form.FormCloseQuery());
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
    Modify();
    SaveAs(bad);  // a save that fails reports nothing at once
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(form.Caption(), "Plan — Kalmeto *");
    dialogs.ClearBoxes();

    // Yes, the save fails; Yes, another file that fails too; No closes without saving.
    dialogs.AnswerYesNoCancel(0).AnswerYesNoCancel(0).AnswerSaveFile(alsoBad).AnswerYesNoCancel(1);
    EXPECT_TRUE(form.FormCloseQuery());
    EXPECT_EQ(dialogs.Texts(BoxKind::YesNoCancel),
              (std::vector<std::string>{"Сохранить изменения в файле " + bad + "?", question, question2}));

    // Cancel keeps the window open; Yes with a good file ends the loop.
    dialogs.ClearBoxes();
    dialogs.AnswerYesNoCancel(0).AnswerYesNoCancel(2);
    EXPECT_FALSE(form.FormCloseQuery());
    dialogs.AnswerYesNoCancel(0).AnswerYesNoCancel(0).AnswerSaveFile(Path("Good.biz"));
    EXPECT_TRUE(form.FormCloseQuery());
    EXPECT_FALSE(form.Modified);
    EXPECT_TRUE(fs::exists(Path("Good.biz")));
}

TEST_F(LifecycleTest, OpeningAMissingFileMakesANewProjectNamedAfterIt) {
    Start();
    const std::string path = Path("Plan.biz");
    form.mlFile.Add(path);
    form.Commands.OpenProject(path);
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{path + " — Файл не существует или недоступен.\r\nСоздаю новый!"});
    EXPECT_EQ(form.Caption(), "Plan — Kalmeto");
    EXPECT_EQ(form.mlFile.Count(), 0);
    EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Unreadable);
    form.MFSave.Click();  // writes there without a dialog
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(form.mlFile.GetEntry(0), path);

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
    const std::string profit = form.EGPrib.Text();
    const std::vector<std::uint8_t> storedPage3 = form.PageStore[3].Bytes();

    std::string bytes = ReadAll(Path("Good.biz"));
    bytes[bytes.size() - 1] ^= 0x55;   // still the right length, but a block no longer adds up
    bytes.resize(bytes.size() - 1);
    bytes[5] = static_cast<char>(bytes.size() & 0xFF);
    bytes[6] = static_cast<char>((bytes.size() >> 8) & 0xFF);
    ASSERT_TRUE(WriteFileAtomically(Path("Bad.biz"), bytes));
    form.mlFile.Add(Path("Bad.biz"));
    dialogs.ClearBoxes();

    form.Commands.OpenProject(Path("Bad.biz"));
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{Path("Bad.biz") + "\r\n — файл повреждён!"});
    EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Refused);
    EXPECT_EQ(form.Caption(), "Good — Kalmeto");
    EXPECT_EQ(form.FileName, Path("Good.biz"));
    EXPECT_EQ(Column(form.SG, 3), pageRows);
    EXPECT_EQ(form.PageStore[3].Bytes(), storedPage3);
    EXPECT_EQ(form.FormatVersion, 3);
    EXPECT_EQ(form.mlFile.Entries(), std::vector<std::string>{Path("Good.biz")});
    // The recalculation works at once.
    EXPECT_FALSE(form.Loading);
    form.ECena.SetText("20");
    EXPECT_NE(form.EGPrib.Text(), profit);
}

TEST_F(LifecycleTest, SaveAndOpenReproduceTheProject) {
    Start();
    Calendar(0, "70000");
    Calendar(2, "1,5");
    form.EProductName.SetText(std::string(300, 'x'));
    form.Memo1.SetLines({"первая", "", "третья"});
    Page(4);
    Cost(1, 1, "2,5");
    Cost(2, 1, "4");
    Cost(5, 1, std::string(300, 'k'));
    SaveAs(Path("Round.biz"));

    form.MFNew.Click();
    form.Commands.OpenProject(Path("Round.biz"));
    EXPECT_FALSE(form.Modified);   // the memo and tables changed while it was read
    EXPECT_EQ(form.Caption(), "Round — Kalmeto");
    EXPECT_EQ(form.SGDano.Cells(1, 0), "4464");
    EXPECT_EQ(form.SGDano.Cells(1, 2), "1");
    EXPECT_EQ(form.EProductName.Text(), std::string(255, 'x'));
    EXPECT_EQ(form.Memo1.Lines(), (std::vector<std::string>{"первая", "", "третья"}));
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
    EXPECT_EQ(form.SGDano.Cells(1, 1), "248");
    EXPECT_EQ(form.SGDano.Cells(1, 2), "1");
    EXPECT_EQ(form.FormatVersion, 3);
    Page(kShiftPage);
    EXPECT_EQ(form.SG.RowCount(), 2);
    EXPECT_EQ(Row(form.SG, 1, 1, 5), (std::vector<std::string>{"", "", "", "", ""}));
    EXPECT_FALSE(form.CBNRash.Checked());
    EXPECT_EQ(form.ERash.Text(), "0");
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
    form.Memo1.SetLines(notes);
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
    EXPECT_EQ(form.ERaz.Text(), "1000000");
    EXPECT_FALSE(form.Loading);
}

TEST_F(LifecycleTest, WhatTheProgramWritesItOpensAgain) {
    Start();
    const std::string huge = "99999999999999999999";
    Page(3);
    Cost(3, 1, huge);          // a cost beyond the money range, kept as typed
    product.SG2.SetCells(1, 1, huge);
    product.SG2.SetCells(0, 1, "Отруби");
    SaveAs(Path("Huge.biz"));
    ASSERT_FALSE(form.Modified) << life.LastWriteError();
    EXPECT_EQ(product.SG2.GetColKind(1), ckMoney);

    form.MFNew.Click();
    dialogs.ClearBoxes();
    form.Commands.OpenProject(Path("Huge.biz"));
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_FALSE(form.Loading);
    Page(3);
    EXPECT_EQ(form.SG.Cells(3, 1), huge);
    EXPECT_EQ(product.SG2.Cells(1, 1), huge);
}

TEST_F(LifecycleTest, AHeaderValueBeyondMoneyIsNotSaved) {
    Start();
    SaveAs(Path("Plan.biz"));
    const std::string before = ReadAll(Path("Plan.biz"));
    form.ECena.SetText("99999999999999999999");
    Modify();
    dialogs.ClearBoxes();
    form.MFSave.Click();
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{OutOfRangeSaveWarning(Path("Plan.biz"))});
    EXPECT_TRUE(form.Modified);
    EXPECT_FALSE(life.LastWriteError().empty());
    EXPECT_EQ(ReadAll(Path("Plan.biz")), before);
}

TEST_F(LifecycleTest, APipeIsNotReadAsAProject) {
    Start();
    const std::string pipe = Path("pipe.biz");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    form.Commands.OpenProject(pipe);  // must not wait for a writer
    EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Unreadable);
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{CannotOpenWarning(pipe)});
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
    EXPECT_GT(ReadMoney(form.EGPrib.Text()).Units(), 0) << form.EGPrib.Text();
    EXPECT_GT(ReadMoney(form.EBezubyl.Text()).Units(), 0) << form.EBezubyl.Text();
    EXPECT_LT(ReadMoney(form.EBezubyl.Text()), ReadMoney(form.EProductPart.Text()));
    EXPECT_NE(form.SGOkup.Cells(1, 1), "");
    EXPECT_FALSE(chooser.CB.Items().empty());

    SaveAs(Path("Copy.biz"));
    EXPECT_TRUE(ReadAll(Path("Copy.biz")) == ReadAll(source));
}

INSTANTIATE_TEST_SUITE_P(Demos, DemoLifecycleTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace kalmeto
