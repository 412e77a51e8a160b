// Bad input as a user meets it, through the windows' models and the real
// open and save: damaged project files, strange texts typed into the fields,
// numbers far beyond the money range. Never an exception, the program's
// message, and nothing of the project lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "TempFolder.h"
#include "TestSupport.h"
#include "base/ProgramPaths.h"
#include "project/Lifecycle.h"

namespace kalmeto {
namespace {

using test::BoxKind;
namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::string content;
    ReadWholeFile(path, content);
    return content;
}

void WriteAll(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

class BadInputTest : public test::MainWindowModelTest {
protected:
    void SetUp() override {
        life.Install();
        Start();
    }
    std::string Path(const std::string& name) const { return dir / name; }
    void SaveAs(const std::string& path) {
        dialogs.AnswerSaveFile(path);
        form.MFSaveAs.Click();
    }
    bool InRecentList(const std::string& path) const {
        for (int i = 0; i < form.recentProjects.Count(); ++i)
            if (form.recentProjects.GetEntry(i) == path) return true;
        return false;
    }

    // Everything of the open project a refused file must not touch.
    struct Snapshot {
        std::string caption, fileName;
        bool modified = false;
        int page = 0;
        std::vector<std::string> calendar, costs, notes, aux;
        std::string batch, price, name, unforeseen;
        std::vector<std::vector<std::uint8_t>> pages;
        bool operator==(const Snapshot& o) const {
            return caption == o.caption && fileName == o.fileName && modified == o.modified && page == o.page &&
                   calendar == o.calendar && costs == o.costs && notes == o.notes && aux == o.aux &&
                   batch == o.batch && price == o.price && name == o.name && unforeseen == o.unforeseen &&
                   pages == o.pages;
        }
    };
    Snapshot Take() const {
        Snapshot s;
        s.caption = form.Caption();
        s.fileName = form.FileName;
        s.modified = form.Modified;
        s.page = form.CurrentPage;
        s.calendar = Column(form.calendarTable, 1);
        for (int r = form.SG.FixedRows(); r < form.SG.RowCount(); ++r)
            for (const auto& cell : Row(form.SG, r, 1, 5)) s.costs.push_back(cell);
        s.notes = form.notes.Lines();
        for (int r = product.SG2.FixedRows(); r < product.SG2.RowCount(); ++r)
            for (const auto& cell : Row(product.SG2, r, 0, 3)) s.aux.push_back(cell);
        s.batch = form.batchField.Text();
        s.price = form.priceField.Text();
        s.name = form.productNameField.Text();
        s.unforeseen = form.unforeseenPercentField.Text();
        for (const auto& record : form.PageStore) s.pages.push_back(record.Bytes());
        return s;
    }

    test::TempFolder dir{"badinput"};
    TProjectLifecycle life{form, dialogs};
};

// Every cut of a real project, with its size field as found and with the
// size field made to agree so that the insides have to tell: refused with
// one of the program's warnings, the open project exactly as it was (an
// unsaved change included) and the file out of the recent list.
TEST_F(BadInputTest, CutProjectFilesAreRefusedAndTheOpenProjectStays) {
    const std::string demo = ReadAll(test::SourcePath("data/Demos/Demo1.biz"));
    ASSERT_GT(demo.size(), 2000u);
    life.OpenProject(test::SourcePath("data/Demos/Demo1.biz"));
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    Page(3);
    Cost(1, 1, "12345");  // an unsaved change on the page shown
    dialogs.ClearBoxes();
    const Snapshot before = Take();
    ASSERT_TRUE(before.modified);

    const std::string path = Path("cut.biz");
    int refused = 0;
    for (std::size_t n = 1; n < demo.size(); ++n) {
        for (bool sized : {false, true}) {
            std::string cut = demo.substr(0, n);
            if (sized && n >= 9) {
                const auto size = static_cast<std::uint32_t>(n);
                for (int b = 0; b < 4; ++b) cut[5 + b] = static_cast<char>((size >> (8 * b)) & 0xFF);
            }
            WriteAll(path, cut);
            form.recentProjects.Add(path);
            dialogs.AnswerYesNoCancel(1);  // the change is not saved; the open goes on
            life.OpenProject(path);
            if (life.LastOpen() == TProjectLifecycle::OpenResult::Opened) {
                // Cut right after a note line: a sound project with fewer notes.
                ASSERT_TRUE(sized) << n;
                life.OpenProject(test::SourcePath("data/Demos/Demo1.biz"));
                Page(3);
                Cost(1, 1, "12345");
                dialogs.ClearBoxes();
                continue;
            }
            ++refused;
            ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Refused) << n << " sized " << sized;
            const auto warnings = dialogs.Texts(BoxKind::Warn);
            ASSERT_EQ(warnings.size(), 1u) << n << " sized " << sized;
            const std::string& w = warnings.front();
            EXPECT_TRUE(w == "Файл " + path + "\r\nне является файлом программы или повреждён!" ||
                        w == path + "\r\n — файл повреждён!")
                << n << " sized " << sized << ": " << w;
            EXPECT_FALSE(InRecentList(path)) << n;
            ASSERT_TRUE(Take() == before) << "the open project changed after the cut at " << n << " sized " << sized;
            dialogs.ClearBoxes();
        }
    }
    EXPECT_GT(refused, static_cast<int>(2 * demo.size()) - 20);
    // And the project still works: recalculated, saved, opened again.
    Cost(3, 1, "1000");
    EXPECT_FALSE(form.ErrorIndicatorOn());
    SaveAs(Path("after.biz"));
    EXPECT_FALSE(form.Modified);
    life.OpenProject(Path("after.biz"));
    EXPECT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
}

// Texts longer than a file keeps and characters Windows-1251 lacks, typed
// into every kind of text field: the file keeps the first 255 characters
// with "?" for the missing ones (once the save's question is answered OK),
// and a save of the reopened project is the same file, so nothing else moved.
TEST_F(BadInputTest, LongAndForeignTextsComeBackCutOrSplitAndNothingElseMoves) {
    WorkedExampleProject();
    std::string typed;
    for (int i = 0; i < 150; ++i) typed += "Ж😀";  // 300 characters
    std::string kept;
    for (int i = 0; i < 255; ++i) kept += i % 2 == 0 ? "Ж" : "?";

    form.productNameField.SetText(typed);
    Calendar(4, typed);  // the currency name
    Page(3);
    form.SG.SetCells(4, 1, typed);  // a category as the chooser would leave it
    Cost(5, 1, typed);
    Edit(product.SG2, 0, 1, typed);
    form.notes.SetLines({typed, "", "tab\tand " + std::string("€ ₽ ✓ 中文")});
    EXPECT_FALSE(form.ErrorIndicatorOn());
    const std::string first = Path("texts.biz");
    dialogs.AnswerSaveFile(first).AnswerOkCancel(true);
    form.MFSaveAs.Click();
    ASSERT_FALSE(form.Modified);

    form.MFNew.Click();
    life.OpenProject(first);
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    EXPECT_EQ(form.productNameField.Text(), kept);
    EXPECT_EQ(form.calendarTable.Cells(1, 4), kept);
    EXPECT_EQ(product.SG2.Cells(0, 1), kept);
    // A notes line longer than a stored string comes back as two lines, nothing lost.
    std::string rest;
    for (int i = 255; i < 300; ++i) rest += i % 2 == 0 ? "Ж" : "?";
    ASSERT_EQ(form.notes.Lines().size(), 4u);
    EXPECT_EQ(form.notes.Lines()[0], kept);
    EXPECT_EQ(form.notes.Lines()[1], rest);
    EXPECT_EQ(form.notes.Lines()[2], "");
    EXPECT_EQ(form.notes.Lines()[3], "tab\tand € ? ? ??");  // the rouble sign came after the code page
    Page(3);
    EXPECT_EQ(form.SG.Cells(4, 1), kept);
    EXPECT_EQ(form.SG.Cells(5, 1), kept);
    EXPECT_EQ(form.SG.Cells(3, 1), "3000");
    EXPECT_FALSE(form.Modified);

    const std::string second = Path("again.biz");
    SaveAs(second);
    EXPECT_EQ(ReadAll(second), ReadAll(first));
}

// Costs the money range cannot hold, typed as a user might: the page shows
// them as typed and the indicator blinks; the file saved then opens again with
// the same rows, and saving that is the same file.
TEST_F(BadInputTest, CostsBeyondMoneySaveAndOpenAgain) {
    struct Case {
        const char* what;
        std::vector<const char*> costs;
        bool unforeseen;
    };
    const std::vector<Case> cases = {
        {"one cost beyond the range", {"99999999999999999999"}, false},
        {"two costs whose sum is beyond", {"500000000000000", "500000000000000"}, false},
        {"a cost with its unforeseen share beyond", {"900000000000000"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.MFNew.Click();
        WorkedExampleProject();
        Page(3);
        for (std::size_t i = 0; i < c.costs.size(); ++i) {
            if (i > 0) AddRows(1);
            Cost(3, static_cast<int>(i) + 1, c.costs[i]);
        }
        if (c.unforeseen) form.unforeseenCheck.SetChecked(true);  // 20 % of a new project
        EXPECT_TRUE(form.ErrorIndicatorOn());
        const std::vector<std::string> rows = Column(form.SG, 3);
        const std::string path = Path("beyond.biz");
        SaveAs(path);
        ASSERT_FALSE(form.Modified);
        EXPECT_TRUE(dialogs.Texts(BoxKind::Warn).empty());

        form.MFNew.Click();
        life.OpenProject(path);
        ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened) << dialogs.Texts().back();
        EXPECT_FALSE(form.Modified);
        ASSERT_EQ(form.pageTabs.TabIndex(), 3);  // the page is shown again as it was left
        EXPECT_EQ(Column(form.SG, 3), rows);
        EXPECT_EQ(form.unforeseenCheck.Checked(), c.unforeseen);
        EXPECT_TRUE(form.ErrorIndicatorOn());
        Page(1);
        EXPECT_EQ(form.SG.Cells(3, 1), "2");  // the other pages as they were
        const std::string again = Path("again.biz");
        SaveAs(again);
        EXPECT_EQ(ReadAll(again), ReadAll(path));
        dialogs.ClearBoxes();
    }
}

// A number beyond money in a value the file stores as money stops the save
// with the program's message; the old file stays, the project stays modified.
TEST_F(BadInputTest, HeaderValueBeyondMoneyStopsTheSaveWithAMessage) {
    WorkedExampleProject();
    const std::string path = Path("plan.biz");
    SaveAs(path);
    const std::string saved = ReadAll(path);
    ASSERT_FALSE(saved.empty());
    const std::string absurd = "99999999999999999999";
    struct Field {
        const char* what;
        std::function<void(const std::string&)> type;
        std::function<std::string()> text;
    };
    const std::vector<Field> fields = {
        {"price", [&](const std::string& t) { form.priceField.SetText(t); }, [&] { return form.priceField.Text(); }},
        {"batch", [&](const std::string& t) { form.batchField.SetText(t); }, [&] { return form.batchField.Text(); }},
        {"hours", [&](const std::string& t) { Calendar(3, t); }, [&] { return form.calendarTable.Cells(1, 3); }},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.what);
        dialogs.ClearBoxes();
        const std::string old = f.text();
        f.type(absurd);
        ASSERT_TRUE(form.Modified);
        ASSERT_NO_THROW(form.MFSave.Click());
        EXPECT_TRUE(form.Modified);
        EXPECT_EQ(form.Caption(), "plan — Kalmeto *");
        EXPECT_EQ(ReadAll(path), saved);
        const auto warnings = dialogs.Texts(BoxKind::Warn);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings.front().find(path), std::string::npos) << warnings.front();
        EXPECT_EQ(f.text(), absurd);  // the text stays for the user to mend
        f.type(old);
    }
    // The product window's price is kept as typed, as the cost table's are.
    Edit(product.SG2, 1, 1, absurd);
    ASSERT_NO_THROW(form.MFSave.Click());
    EXPECT_FALSE(form.Modified);
    form.MFNew.Click();
    life.OpenProject(path);
    ASSERT_EQ(life.LastOpen(), TProjectLifecycle::OpenResult::Opened);
    EXPECT_EQ(product.SG2.Cells(1, 1), absurd);
}

// A page whose costs add up beyond the money range is left and shown again:
// no exception, the tab, the page shown and the table always agree, and no
// page takes another's rows.
TEST_F(BadInputTest, PageSummingBeyondMoneyKeepsEveryPageItsOwnRows) {
    WorkedExampleProject();  // 3000 a month
    Page(4);
    Cost(3, 1, "7400");
    Page(2);  // a year's costs: their sum alone is beyond the range
    AddRows(1);
    Cost(3, 1, "470000000000000");
    Cost(3, 2, "470000000000000");
    const std::vector<std::string> yearCosts = Column(form.SG, 3);
    EXPECT_TRUE(form.ErrorIndicatorOn());
    for (int round = 0; round < 2; ++round) {
        for (int page : {4, 2, 3, 2}) {
            ASSERT_NO_THROW(Page(page)) << "to page " << page;
            EXPECT_EQ(form.CurrentPage, page);
            EXPECT_EQ(form.pageTabs.TabIndex(), page);
            if (page == 2) { EXPECT_EQ(Column(form.SG, 3), yearCosts); }
            if (page == 3) { EXPECT_EQ(Column(form.SG, 3), std::vector<std::string>{"3000"}); }
            if (page == 4) { EXPECT_EQ(Column(form.SG, 3), std::vector<std::string>{"7400"}); }
        }
    }
    EXPECT_TRUE(form.ErrorIndicatorOn());
    // Mended, the page adds up again and the figures come back.
    Cost(3, 2, "");
    EXPECT_FALSE(form.ErrorIndicatorOn());
    EXPECT_EQ(form.pageTotalsTable.Cells(0, 1), "470000000000000");
    Page(3);
    Page(2);
    EXPECT_EQ(form.pageTotalsTable.Cells(0, 1), "470000000000000");
}

class DamagedStartTest : public test::MainWindowModelTest {
protected:
    void SetUp() override { life.Install(); }
    TProjectLifecycle life{form, dialogs};
};

// Started with a damaged file (or the recent project it would autoload): after
// the warning the window holds a new project, not the window's design texts.
TEST_F(DamagedStartTest, ADamagedFirstProjectGivesANewProject) {
    const test::TempFolder dir("badinput");
    const std::string path = dir / "start.biz";
    WriteAll(path, ReadAll(test::SourcePath("data/Demos/Demo1.biz")).substr(0, 600));
    Start({path});
    fs::remove(path);
    EXPECT_EQ(dialogs.Texts(BoxKind::Warn), std::vector<std::string>{path + "\r\n — файл повреждён!"});
    EXPECT_EQ(form.Caption(), "Проект1 — Kalmeto");
    EXPECT_EQ(Column(form.calendarTable, 1), (std::vector<std::string>{"2023", "365", "1", "10", "Гривна"}));
    EXPECT_EQ(form.batchField.Text(), "0");
    EXPECT_EQ(form.priceField.Text(), "0");
    EXPECT_FALSE(form.Modified);
    Cost(3, 1, "100");
    EXPECT_TRUE(form.Modified);
}

}  // namespace
}  // namespace kalmeto
