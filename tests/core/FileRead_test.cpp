// A whole file read into FileBytes: a large file in parts side by side, the
// bytes exactly those the file holds, and the same refusals as every read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "base/ProgramPaths.h"

namespace kalmeto {
namespace {

TEST(FileReadTest, LargeAndSmallFilesAreReadByteForByte) {
    const test::TempFolder folder("file-read");
    const std::size_t mib = std::size_t{1} << 20;
    // Around the size from which a file is read in parts, and one whose parts
    // do not divide it evenly.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, 8 * mib - 1, 8 * mib, 29 * mib + 7}) {
        std::string content(size, '\0');
        std::uint32_t x = 12345;
        for (char& c : content) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        const std::string path = folder / ("f" + std::to_string(size));
        ASSERT_TRUE(WriteFileAtomically(path, content));
        FileBytes bytes;
        FileProblem problem;
        problem.kind = FileProblem::System;
        ASSERT_TRUE(ReadWholeFile(path, bytes, nullptr, UINT64_MAX, &problem)) << size;
        EXPECT_EQ(problem.kind, FileProblem::None);
        ASSERT_EQ(bytes.size(), size);
        EXPECT_TRUE(size == 0 || std::string(reinterpret_cast<const char*>(bytes.data()), size) == content) << size;
        // The size limit holds as for every read, before anything is read.
        if (size > 0) {
            FileBytes refused;
            EXPECT_FALSE(ReadWholeFile(path, refused, nullptr, size - 1, &problem)) << size;
            EXPECT_EQ(problem.kind, FileProblem::TooLarge);
            EXPECT_EQ(problem.size, size);
        }
    }
    FileBytes none;
    FileProblem problem;
    EXPECT_FALSE(ReadWholeFile(folder / "missing", none, nullptr, UINT64_MAX, &problem));
    EXPECT_EQ(problem.kind, FileProblem::Missing);
    EXPECT_FALSE(ReadWholeFile(folder.Path().string(), none, nullptr, UINT64_MAX, &problem));
    EXPECT_EQ(problem.kind, FileProblem::Folder);
}

// A file that grows while it is read (the system says it is empty and it
// goes on, as the files of /proc do) is refused as soon as it passes the
// limit: the read stops one byte beyond it, whatever it is read into.
TEST(FileReadTest, AFileGrowingWhileItIsReadIsRefusedAtTheLimit) {
    const std::string growing = "/proc/self/smaps";
    std::string whole;
    if (!ReadWholeFile(growing, whole) || whole.size() < 4000) GTEST_SKIP() << "no " << growing;
    for (std::uint64_t limit : {std::uint64_t{1000}, std::uint64_t{whole.size() / 2}}) {
        SCOPED_TRACE(limit);
        FileProblem problem;
        std::string text;
        EXPECT_FALSE(ReadWholeFile(growing, text, nullptr, limit, &problem));
        EXPECT_EQ(problem.kind, FileProblem::TooLarge);
        EXPECT_EQ(problem.size, limit + 1);
        FileBytes bytes;
        problem = FileProblem{};
        EXPECT_FALSE(ReadWholeFile(growing, bytes, nullptr, limit, &problem));
        EXPECT_EQ(problem.size, limit + 1);
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(bytes.empty());
    }
}

}  // namespace
}  // namespace kalmeto
