// The module of the chart windows and the print preview when it cannot be
// opened: the loader's reason, in the order the folders are looked in, and
// what the user then gets from F8, F9 and "Печать...": a box that says why,
// the window's button released, nothing else changed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ChartsModule.h"
#include "FakeDialogs.h"
#include "TempFolder.h"
#include "project/ProgramModels.h"

namespace kalmeto::gui {
namespace {

using test::BoxKind;
using test::TempFolder;

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string Reason(std::vector<std::string> folders) {
    ChartsModule module(std::move(folders));
    std::string why;
    EXPECT_EQ(module.Open(why), nullptr);
    std::string again;
    EXPECT_EQ(module.Open(again), nullptr);
    EXPECT_EQ(again, why) << "a second attempt tells the same";
    return why;
}

TEST(ChartsModuleLoad, AModuleThatCannotBeOpenedGivesTheLoadersReason) {
    TempFolder empty("charts-empty"), broken("charts-broken");
    const std::string module = broken / kChartsModuleFile;
    WriteFile(module, "not a library at all, long enough to be read as a header of one\n");
    const std::string prefix = "не загружен модуль диаграмм и печати (";
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::vector<std::string> told;  // what the reason holds
    };
    const Case cases[] = {
        {"the program's path unknown", {}, {"папка программы не определена"}},
        // The loader's reason in the language of the process locale.
        {"absent from the only folder", {empty.Prefix()}, {empty / kChartsModuleFile, std::strerror(ENOENT)}},
        {"absent beside, broken where installed", {empty.Prefix(), broken.Prefix()}, {module, "ELF"}},
        // A module present but unusable is told, not passed over for another.
        {"broken beside", {broken.Prefix(), empty.Prefix()}, {module, "ELF"}},
    };
    for (const Case& c : cases) {
        const std::string why = Reason(c.folders);
        EXPECT_EQ(why.rfind(prefix, 0), 0u) << c.name << ": " << why;
        EXPECT_EQ(why.back(), ')') << c.name << ": " << why;
        for (const std::string& part : c.told) EXPECT_NE(why.find(part), std::string::npos) << c.name << ": " << why;
    }
}

TEST(ChartsModuleLoad, OnlyThePathsOfTheRunningProgramAreLookedIn) {
    const std::vector<std::string> folders = ChartsModuleFolders();
    ASSERT_EQ(folders.size(), 2u);
    // The tests run from the build tree: first beside them, then the
    // installed folder relative to it.
    const std::string beside = std::string(KALMETO_BINARY_DIR) + "/";
    EXPECT_EQ(folders[0].substr(0, beside.size()), beside);
    EXPECT_EQ(folders[1].rfind(folders[0], 0), 0u);
    EXPECT_NE(folders[1].find("/kalmeto/"), std::string::npos) << folders[1];
    for (const std::string& f : folders) EXPECT_EQ(f.front(), '/') << f;
}

// The program's models, the module looked for in an empty folder, each
// chart window made as the program makes it when its model is shown.
class ChartsModuleMissing : public ::testing::Test {
protected:
    ChartsModuleMissing() : module_({folder_.Prefix()}) {
        program_.diagram.Changed.Connect([this] {
            if (program_.diagram.Visible() && !diagram_)
                diagram_ = MakeResumeWindow(module_, shown_, program_.diagram, nullptr);
        });
        program_.analysis.Changed.Connect([this] {
            if (program_.analysis.Visible() && !analysis_)
                analysis_ = MakeAnalysisWindow(module_, shown_, program_.analysis, nullptr);
        });
    }

    void ExpectOneBox(const std::string& what) {
        ASSERT_EQ(shown_.Boxes().size(), 1u);
        const test::Box& box = shown_.Boxes()[0];
        EXPECT_EQ(box.kind, BoxKind::Error);
        EXPECT_EQ(box.caption, "Kalmeto");
        EXPECT_EQ(box.text.rfind(what + ":\r\nне загружен модуль диаграмм и печати (" + folder_.Prefix(), 0), 0u)
            << box.text;
        shown_.ClearBoxes();
    }

    TempFolder folder_{"charts-missing"};
    test::FakeDialogs dialogs_, shown_;
    ProgramModels program_{dialogs_};
    ChartsModule module_;
    std::unique_ptr<ChartWindow> diagram_, analysis_;
};

TEST_F(ChartsModuleMissing, F8TellsWhyAndTheDiagramClosesWithItsButton) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        program_.form.AcBitBtn3.Toggle();
        ExpectOneBox("Диаграмма не показана");
        EXPECT_FALSE(program_.diagram.Visible());
        EXPECT_EQ(program_.diagram.ModalResult, 1);
        EXPECT_FALSE(program_.form.AcBitBtn3.Active());
        EXPECT_EQ(diagram_, nullptr);
    }
    EXPECT_FALSE(program_.form.Modified);
}

TEST_F(ChartsModuleMissing, F9TellsWhyAndReleasesItsToggle) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        program_.form.AcBitBtn4.Toggle();
        ExpectOneBox("Окно анализа не показано");
        EXPECT_FALSE(program_.analysis.Visible());
        EXPECT_FALSE(program_.form.AcBitBtn4.Active());
        EXPECT_EQ(analysis_, nullptr);
    }
    EXPECT_FALSE(program_.form.Modified);
}

TEST_F(ChartsModuleMissing, PrintingTellsWhy) {
    PreviewReport(module_, shown_, nullptr, ReportPicture{});
    ExpectOneBox("Печать недоступна");
}

}  // namespace
}  // namespace kalmeto::gui
