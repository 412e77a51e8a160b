/*
 * Builds each numbered demo project from its text description and requires the .biz file beside it
 * to hold the same bytes. The built bytes are then parsed, to show that the project reader accepts
 * them without a warning. In write mode the same test first replaces the .biz file, so the
 * comparison that follows reads back what was just written. A separate test feeds single bad lines
 * to the description parser and looks for a part of each error text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DemoDescription.h"
#include "TestSupport.h"
#include "base/ProgramPaths.h"
#include "project/ProjectFile.h"

namespace kalmeto {
namespace {

// The committed demo files are exactly what their descriptions produce.
// KALMETO_WRITE_DEMOS=1 (scripts/make-demos) writes them instead.
class DemoFileTest : public ::testing::TestWithParam<int> {};

TEST_P(DemoFileTest, CommittedFileIsWhatTheDescriptionProduces) {
    const std::string base = test::SourcePath("data/Demos/Demo" + std::to_string(GetParam()));
    const std::vector<std::uint8_t> built = test::BuildDemo(base + ".txt");
    const std::string builtText(built.begin(), built.end());
    // The pointer is tested first because a string cannot be made from null when the variable is
    // unset. A value other than "1" leaves the files alone.
    if (const char* write = std::getenv("KALMETO_WRITE_DEMOS"); write && std::string(write) == "1") {
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(base + ".biz", builtText, &error)) << error;
    }
    std::string committed;
    ASSERT_TRUE(ReadWholeFile(base + ".biz", committed)) << base << ".biz is missing: run scripts/make-demos";
    // Compared as a bool, so a mismatch prints the message and not two binary files.
    EXPECT_TRUE(committed == builtText) << base << ".biz differs from its description: run scripts/make-demos";

    ProjectImage image;
    // Parses the built bytes, not the committed ones, so these checks still tell something when
    // the comparison above has failed.
    const ImageCheck check = ParseProjectImage(built, base + ".biz", image);
    ASSERT_TRUE(check.Accepted);
    EXPECT_TRUE(check.Warnings.empty());
    for (const PageRecord& page : image.Pages) EXPECT_GE(page.RowCount, 1);
    EXPECT_FALSE(image.Notes.empty());
}

INSTANTIATE_TEST_SUITE_P(Demos, DemoFileTest, ::testing::Values(1, 2));

TEST(DemoDescriptionTest, BadLinesAreNamed) {
    struct Case { const char* text; const char* part; };
    for (const Case c : {Case{"Год 2024\n", "line 1: no key"},
                         Case{"Страница: Нет такой\n", "no such page"},
                         Case{"Страница: Год\n| a | b |\n", "wrong number of cells"},
                         Case{"Период партии: в век\n", "no such period"},
                         Case{"Цвет: синий\n", "unknown key"},
                         Case{"Валюта: м²\n", "Windows-1251 lacks"}}) {
        try {
            test::ParseDemoDescription(c.text);
            // Reached when the parser accepted the bad line; the text in the message tells which
            // one.
            ADD_FAILURE() << c.text;
        } catch (const test::DemoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.part), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kalmeto
