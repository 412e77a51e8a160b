#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TempFolder.h"
#include "base/Cp1251.h"
#include "base/IniFile.h"
#include "base/ProgramPaths.h"
#include "TestSupport.h"

namespace kalmeto {
namespace {

// A fresh folder per test with one settings file in it.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_ / "Kalmeto.ini";
        savedSeparator_ = DecimalSeparator();
        SetDecimalSeparator(",");
    }
    void TearDown() override {
        SetDecimalSeparator(savedSeparator_);
    }
    void Put(const std::string& content) { ASSERT_TRUE(WriteFileAtomically(path_, content)); }
    std::string Content() {
        std::string content;
        ReadWholeFile(path_, content);
        return content;
    }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(folder_.Path().c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    int FilesInFolder() { return static_cast<int>(Files().size()); }
    // The settings file and its lock, and nothing else (no temporary file).
    const std::vector<std::string> kFileAndLock{"Kalmeto.ini", "Kalmeto.ini.lock"};

    test::TempFolder folder_{"ini"};
    std::string path_;
    std::string savedSeparator_;
};

// The first half asks before any file exists: each read must hand back exactly the default it was
// given, and the existence checks must say no.
TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Defaults", "dfDZ", "Гривна"), "Гривна");
    EXPECT_EQ(ini.ReadInteger("mlFile", "maxcount", 30), 30);
    EXPECT_TRUE(ini.ReadBool("Options", "showhint", true));
    EXPECT_EQ(ini.ReadFloat("Defaults", "dfHours", 10), 10);
    EXPECT_FALSE(ini.SectionExists("Options"));
    EXPECT_FALSE(ini.ValueExists("Options", "autoload"));
    EXPECT_TRUE(ini.ReadSection("Options").empty());
    // With a file in place, the next two reads miss in different ways: first an unknown key in a
    // known section, then a known key name in an unknown section.
    Put("[Options]\nautoload=1\n");
    EXPECT_EQ(ini.ReadInteger("Options", "other", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Other", "autoload", 7), 7);
}

TEST_F(IniFileTest, WritesReachTheFileAtOnceInItsForm) {
    TIniFile ini(path_);
    EXPECT_TRUE(ini.WriteInteger("Options", "autoload", -3));
    EXPECT_TRUE(ini.WriteBool("Options", "showhint", true));
    EXPECT_TRUE(ini.WriteFloat("Defaults", "dfHours", 10.5L));
    EXPECT_TRUE(ini.WriteString("Defaults", "dfDZ", "Гривна"));
    EXPECT_TRUE(ini.WriteBool("Options", "showhint", false));
    EXPECT_FALSE(ini.LastWriteFailed());
    EXPECT_EQ(Content(), "[Options]\nautoload=-3\nshowhint=0\n\n[Defaults]\ndfHours=10,5\ndfDZ=Гривна\n");

    // Another object on the same file sees everything that was written.
    TIniFile other(path_);
    EXPECT_EQ(other.ReadInteger("Options", "autoload", 0), -3);
    EXPECT_FALSE(other.ReadBool("Options", "showhint", true));
    EXPECT_EQ(other.ReadFloat("Defaults", "dfHours", 0), 10.5L);
    EXPECT_EQ(other.ReadString("Defaults", "dfDZ", ""), "Гривна");
    EXPECT_EQ(Files(), kFileAndLock);
}

// The writes of an update stay in memory, where reads see them, and reach the
// file together when the outermost update ends.
TEST_F(IniFileTest, AnUpdateReachesTheFileInOneRewriteWhenItEnds) {
    Put("[S]\nk=1\n");
    TIniFile ini(path_);
    {
        const TIniUpdate outer(ini);
        EXPECT_TRUE(ini.WriteInteger("A", "x", 1));
        {
            const TIniUpdate inner(ini);
            EXPECT_TRUE(ini.WriteString("A", "y", "v"));
            EXPECT_TRUE(ini.DeleteKey("S", "k"));
        }
        EXPECT_EQ(Content(), "[S]\nk=1\n");
        EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1);
        EXPECT_EQ(ini.ReadString("A", "y", ""), "v");
        EXPECT_FALSE(ini.ValueExists("S", "k"));
    }
    EXPECT_EQ(Content(), "[S]\n\n[A]\nx=1\ny=v\n");
    EXPECT_EQ(Files(), kFileAndLock);

    // An update left open when the object goes still reaches the file.
    {
        TIniFile last(path_);
        last.BeginUpdate();
        EXPECT_TRUE(last.EraseSection("A"));
    }
    EXPECT_EQ(Content(), "[S]\n\n");  // the blank line before it stays
}

// Reads come from memory, but a file someone else replaced is read again, and
// the writes of an open update go onto their version.
TEST_F(IniFileTest, AFileReplacedByAnotherIsReadAgain) {
    TIniFile ini(path_);
    EXPECT_TRUE(ini.WriteInteger("S", "a", 1));
    // Replaces the file behind the object's back. The key b exists only in the new version, so
    // reading 2 proves that the memory copy was given up.
    Put("[S]\na=1\nb=2\n");
    EXPECT_EQ(ini.ReadInteger("S", "b", 0), 2);
    {
        const TIniUpdate update(ini);
        EXPECT_TRUE(ini.WriteInteger("S", "c", 3));
        // The replacement comes in the middle of an open update. After it, a must come from the
        // new file (7, not 1) while the pending c=3 is still seen.
        Put("[S]\na=7\nb=5\n");
        EXPECT_EQ(ini.ReadInteger("S", "a", 0), 7);
        EXPECT_EQ(ini.ReadInteger("S", "c", 0), 3);
    }
    // The pending write is laid over their version: a and b keep the values 7 and 5 and only c is
    // added.
    EXPECT_EQ(Content(), "[S]\na=7\nb=5\nc=3\n");
}

// Inside an update the writes succeed because they touch only memory; the failure shows first in
// the result of EndUpdate, so a caller has to check that one.
TEST_F(IniFileTest, AnUpdateThatCannotBeWrittenIsReportedAndNotKept) {
    TIniFile nowhere(folder_ / "no/such/folder/Kalmeto.ini");
    nowhere.BeginUpdate();
    EXPECT_TRUE(nowhere.WriteInteger("Options", "autoload", 1));
    EXPECT_EQ(nowhere.ReadInteger("Options", "autoload", 4), 1);
    EXPECT_FALSE(nowhere.EndUpdate());
    EXPECT_TRUE(nowhere.LastWriteFailed());
    // The value that could not be written is dropped: the read gives the default 4 again, not the
    // 1 seen while the update was open.
    EXPECT_EQ(nowhere.ReadInteger("Options", "autoload", 4), 4);
    // The next write starts afresh and fails on its own.
    EXPECT_FALSE(nowhere.WriteInteger("Options", "showhint", 0));
    EXPECT_FALSE(nowhere.ValueExists("Options", "showhint"));
}

// The default 99 marks a text that was not accepted as a number. Nothing is read in part: "12abc"
// gives 99 and not 12.
TEST_F(IniFileTest, IntegersAndBooleansAcceptDecimalAndHexadecimalOnly) {
    struct Case { const char* text; int value; };
    // Hexadecimal text may fill all 32 bits, so "$FFFFFFFF" wraps to -1, while "$1FFFFFFFF" needs
    // 33 bits and is refused. The lowest int is written as a subtraction because 2147483648 by
    // itself does not fit an int.
    const Case cases[] = {
        {"12", 12}, {" -5 ", -5}, {"+8", 8}, {"0x1F", 31}, {"$ff", 255}, {"-$10", -16},
        {"$FFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"12abc", 99}, {"", 99}, {"abc", 99}, {"1.5", 99}, {"99999999999", 99}, {"$", 99},
        {"0x", 99}, {"$1FFFFFFFF", 99}, {"- 5", 99},
    };
    TIniFile ini(path_);
    for (const auto& c : cases) {
        // The file is replaced for each case while the object stays the same, so each round also
        // needs the new version to be noticed.
        Put(std::string("[S]\nk=") + c.text + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "k", 99), c.value) << c.text;
    }
    struct BoolCase { const char* text; bool value; };
    // A boolean is read as an integer, with any value but zero meaning true: "-1" is true and "$0"
    // is false. Texts that are not integers, such as "yes" or an empty value, give the default,
    // which is true in this table.
    const BoolCase bools[] = {{"1", true}, {"0", false}, {"2", true}, {"-1", true}, {"$0", false},
                              {"yes", true}, {"", true}, {"true", true}};
    for (const auto& c : bools) {
        Put(std::string("[S]\nk=") + c.text + "\n");
        EXPECT_EQ(ini.ReadBool("S", "k", true), c.value) << c.text;
    }
    Put("[S]\nk=false\n");
    EXPECT_FALSE(ini.ReadBool("S", "k", false));
}

TEST_F(IniFileTest, RealsWithEitherSeparator) {
    struct Case { const char* text; Extended value; };
    // Both separators are accepted whatever the current one is, but only one per number: "1,2,3"
    // gives the default -1. So do "inf" and "nan", an exponent without digits, trailing text, and
    // a value too large for the type.
    const Case cases[] = {
        {"10,5", 10.5L}, {"10.5", 10.5L}, {"20", 20}, {"-2,5e-3", -0.0025L}, {"1E3", 1000},
        {" 7 ", 7}, {",5", 0.5L},
        {"abc", -1}, {"1,2,3", -1}, {"", -1}, {"inf", -1}, {"nan", -1}, {"1e", -1}, {"5 руб", -1},
        {"1e99999", -1},
    };
    TIniFile ini(path_);
    for (const auto& c : cases) {
        Put(std::string("[S]\nk=") + c.text + "\n");
        EXPECT_EQ(ini.ReadFloat("S", "k", -1), c.value) << c.text;
    }
    EXPECT_TRUE(ini.WriteFloat("S", "k", 1.0L / 3));
    // A third is written with fifteen significant digits and the current separator.
    EXPECT_EQ(ini.ReadString("S", "k", ""), "0,333333333333333");
}

TEST_F(IniFileTest, StringsKeepWhatWasWrittenAndAreReadUpTo2047Characters) {
    TIniFile ini(path_);
    // Outer blanks, quotes, "=" and ";" in a value must come back unchanged. The empty string
    // matters too: the read must return it and not the default "?", since the key is there.
    const std::string values[] = {"  padded  ", "\"quoted\"", "'single'", "a=b;c", "", "C:/Проекты/x.biz"};
    for (const auto& v : values) {
        EXPECT_TRUE(ini.WriteString("mlFile", "0", v));
        EXPECT_EQ(ini.ReadString("mlFile", "0", "?"), v) << v;
    }
    std::string longText;
    for (int i = 0; i < 3000; ++i) longText += "ы";
    EXPECT_TRUE(ini.WriteString("mlFile", "1", longText));
    // The limit counts characters, not bytes. Each letter here takes two bytes in UTF-8, so 2047
    // characters are 4094 bytes of the 6000 written, and no letter is cut in half.
    EXPECT_EQ(ini.ReadString("mlFile", "1", ""), longText.substr(0, 2047 * 2));
}

TEST_F(IniFileTest, NamesAndValuesThatWouldChangeTheFileShapeAreRefused) {
    Put("[Options]\nautoload=1\n");
    const std::string before = Content();
    TIniFile ini(path_);
    // Stored as it is, this value would put a second [Options] section into the file. The next
    // calls try the same through a section name with a bracket and line break, a key with "=",
    // which would split as k and x=v, and an empty key.
    EXPECT_FALSE(ini.WriteString("mlFile", "0", "a.biz\n[Options]\nautoload=0"));
    EXPECT_TRUE(ini.LastWriteFailed());
    EXPECT_FALSE(ini.WriteString("A]\n[B", "k", "v"));
    EXPECT_FALSE(ini.WriteString("S", "k=x", "v"));
    EXPECT_FALSE(ini.WriteString("S", "", "v"));
    EXPECT_EQ(Content(), before);
    EXPECT_TRUE(ini.WriteString("S", "k", "v"));
    // A write that succeeds clears the failure left by the refused ones.
    EXPECT_FALSE(ini.LastWriteFailed());
}

TEST_F(IniFileTest, DamagedFilesReadWithoutError) {
    // CR LF, garbage, a key before any section, comments, a repeated section,
    // a repeated key, odd spacing, a byte-order mark and no final newline.
    Put("\xEF\xBB\xBForphan=1\r\n"
        "garbage line\r\n"
        "[ Options ]\r\n"
        "; comment=5\r\n"
        "autoload = 1 \r\n"
        "=novalue\r\n"
        "[broken\r\n"
        "autoload=2\r\n"
        "[Defaults]\r\n"
        "dfSmens=3\r\n"
        "[OPTIONS]\r\n"
        "showhint=0\r\n"
        "\x01\x02\x03\r\n"
        "dfHours=\r\n"
        "[Diagram]\r\n"
        "Rotate=0");
    TIniFile ini(path_);
    // The blanks around the key and the value are dropped, and the first of two equal keys wins.
    // "[broken" has no closing bracket and starts no section, so the later autoload=2 still
    // belongs to Options.
    EXPECT_EQ(ini.ReadInteger("Options", "autoload", 0), 1);
    EXPECT_FALSE(ini.ReadBool("Options", "showhint", true));  // from the repeated section
    EXPECT_EQ(ini.ReadInteger("Defaults", "dfSmens", 1), 3);
    EXPECT_FALSE(ini.ReadBool("Diagram", "Rotate", true));
    EXPECT_EQ(ini.ReadInteger("Options", "comment", 0), 0);
    // The key is there, but its empty value is no number, so the default 10 comes back.
    EXPECT_EQ(ini.ReadFloat("Options", "dfHours", 10), 10);
    // A key standing before the first section header cannot be reached, not even with an empty
    // section name.
    EXPECT_EQ(ini.ReadString("", "orphan", "none"), "none");
    // The names are gathered from both blocks of the section, whatever their letter case, and a
    // repeated key is listed once. The comment line, the garbage and the line without a key name
    // give no entry.
    EXPECT_EQ(ini.ReadSection("options"), (std::vector<std::string>{"autoload", "showhint", "dfHours"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Options", "Defaults", "Diagram"}));

    // A write keeps everything else and lands where the reads look.
    EXPECT_TRUE(ini.WriteInteger("Options", "autoload", 0));
    // The key stands only in the repeated block, so the write has to change it there; a new line
    // in the first block would leave two values for one key.
    EXPECT_TRUE(ini.WriteBool("options", "showhint", true));
    EXPECT_TRUE(ini.WriteInteger("Options", "new", 5));
    EXPECT_TRUE(ini.WriteBool("Diagram", "Rotate", true));
    EXPECT_EQ(ini.ReadInteger("Options", "autoload", 9), 0);
    EXPECT_TRUE(ini.ReadBool("Options", "showhint", false));
    EXPECT_EQ(ini.ReadInteger("Options", "new", 0), 5);
    EXPECT_EQ(ini.ReadInteger("Defaults", "dfSmens", 1), 3);
    const std::string after = Content();
    EXPECT_NE(after.find("garbage line\n"), std::string::npos);
    EXPECT_NE(after.find("; comment=5\n"), std::string::npos);
    // Only the first autoload changes. The new key goes to the end of the section's first block,
    // just before [Defaults], and the damaged lines between stay in place with LF endings.
    EXPECT_NE(after.find("autoload=0\n=novalue\n[broken\nautoload=2\nnew=5\n[Defaults]"), std::string::npos);
    EXPECT_NE(after.find("Rotate=1\n"), std::string::npos);
}

TEST_F(IniFileTest, Windows1251FileIsReadAndRewrittenAsUtf8) {
    // In UTF-8 the byte C3 must be followed by one from 80 to BF. Here F0 follows, so the text
    // cannot be UTF-8 and is taken as Windows-1251.
    Put("[Defaults]\r\ndfDZ=\xC3\xF0\xE8\xE2\xED\xE0\r\n[mlFile]\r\n0=C:\\\xCF\xF0\xEE\xE5\xEA\xF2.biz\r\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Defaults", "dfDZ", ""), "Гривна");
    // Changing one unrelated number rewrites the whole file, so the old names must be converted
    // along with it and not copied as raw bytes.
    EXPECT_TRUE(ini.WriteInteger("Defaults", "dfSmens", 2));
    EXPECT_TRUE(IsValidUtf8(Content()));
    EXPECT_EQ(ini.ReadString("Defaults", "dfDZ", ""), "Гривна");
    EXPECT_EQ(ini.ReadString("mlFile", "0", ""), "C:\\Проект.biz");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
    Put("[mlFile]\ncount=2\n0=a.biz\n1=b.biz\n[Options]\nautoload=1\n[MLFILE]\n2=c.biz\n");
    TIniFile ini(path_);
    EXPECT_TRUE(ini.DeleteKey("mlFile", "0"));
    EXPECT_FALSE(ini.ValueExists("mlFile", "0"));
    EXPECT_TRUE(ini.ValueExists("mlFile", "1"));
    // Deleting what is not there counts as success, and so does erasing an unknown section at the
    // end of the test.
    EXPECT_TRUE(ini.DeleteKey("mlFile", "nothing"));
    // Must remove both blocks, [mlFile] and [MLFILE]; otherwise key 2 would still be found in the
    // second one.
    EXPECT_TRUE(ini.EraseSection("mlFile"));
    EXPECT_FALSE(ini.SectionExists("mlFile"));
    EXPECT_EQ(ini.ReadString("mlFile", "2", "gone"), "gone");
    EXPECT_EQ(ini.ReadInteger("Options", "autoload", 0), 1);
    EXPECT_EQ(Content(), "[Options]\nautoload=1\n");
    EXPECT_TRUE(ini.EraseSection("NoSuch"));
}

TEST_F(IniFileTest, FailedWritesAreReportedAndDoNotThrow) {
    TIniFile nowhere(folder_ / "no/such/folder/Kalmeto.ini");
    EXPECT_FALSE(nowhere.WriteInteger("Options", "autoload", 1));
    EXPECT_TRUE(nowhere.LastWriteFailed());
    EXPECT_FALSE(nowhere.LastError().empty());
    EXPECT_EQ(nowhere.ReadInteger("Options", "autoload", 4), 4);

    // A folder where the file should be: it is neither read nor replaced.
    ASSERT_EQ(::mkdir(path_.c_str(), 0755), 0);
    TIniFile blocked(path_);
    EXPECT_EQ(blocked.ReadString("S", "k", "d"), "d");
    EXPECT_FALSE(blocked.WriteString("S", "k", "v"));
    EXPECT_TRUE(blocked.LastWriteFailed());
}

TEST_F(IniFileTest, ReplacingKeepsThePermissionsAndWritesThroughLinks) {
    Put("[S]\nk=1\n");
    // A replaced file is a new file that would get default permissions, so the writer has to carry
    // this mode over.
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    const std::string link = folder_ / "link.ini";
    ASSERT_EQ(::symlink(path_.c_str(), link.c_str()), 0);
    TIniFile ini(link);
    EXPECT_TRUE(ini.WriteInteger("S", "k", 2));
    struct stat st {};
    // lstat looks at the link itself. Had the writer renamed its new file onto the given name, a
    // regular file would stand here and the old target would keep k=1.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Content(), "[S]\nk=2\n");
}

TEST_F(IniFileTest, ReplacingNeverTakesTheNameOfWhatWeMayNotWrite) {
    // A pipe (or a device) under the name is left as it is.
    ASSERT_EQ(::mkfifo(path_.c_str(), 0644), 0);
    std::string error;
    // A rename would succeed and silently put a regular file in the pipe's place, so the kind of
    // the file must be checked first.
    EXPECT_FALSE(WriteFileAtomically(path_, "[S]\nk=1\n", &error));
    EXPECT_NE(error.find("Это не обычный файл"), std::string::npos) << error;
    struct stat st {};
    ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(FilesInFolder(), 1);
    // Nor is a pipe read: that would wait for a writer forever.
    std::string content = "kept";
    // A refused read reports failure and leaves the caller's string as it was, which the next
    // check confirms.
    EXPECT_FALSE(ReadWholeFile(path_, content, &error));
    EXPECT_EQ(content, "kept");
    ASSERT_EQ(::unlink(path_.c_str()), 0);

    // A file the user may not write stays as it was (root may write anything).
    Put("old");
    // Renaming over a file needs rights on the folder only, not on the file. The writer therefore
    // has to test the file's own permission, or a read-only file would be replaced.
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    if (::geteuid() != 0) {
        EXPECT_FALSE(WriteFileAtomically(path_, "new", &error));
        EXPECT_EQ(Content(), "old");
        EXPECT_EQ(FilesInFolder(), 1);
    }
    ::chmod(path_.c_str(), 0644);
}

// The bytes the allocator has handed out and not got back.
std::size_t HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapMeasurable = false;  // the sanitizer's allocator keeps its own books
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapMeasurable = false;
#else
constexpr bool kHeapMeasurable = true;
#endif
#else
constexpr bool kHeapMeasurable = true;
#endif

// A file of many short lines, exactly at the limit, is read whole in a few
// times its size (it took some 100 bytes a line); one byte more and it is not
// read at all, and says so once.
TEST_F(IniFileTest, TheFileIsReadUpToItsLimitInBoundedMemory) {
    const std::size_t limit = TIniFile::kMaxFileSize;
    const std::string tail = "[Last]\nkey=found\n";
    for (const std::string line : {"\n", "a=\n", "[a]\n", "; note\n"}) {
        SCOPED_TRACE(line);
        std::string content;
        content.reserve(limit);
        while (content.size() + line.size() + tail.size() <= limit) content += line;
        content.append(limit - tail.size() - content.size(), '\n');
        content += tail;
        ASSERT_EQ(content.size(), limit);
        Put(content);
        content = std::string();
        const std::size_t before = HeapInUse();
        TIniFile ini(path_);
        int warnings = 0;
        ini.Warning = [&](const std::string&) { ++warnings; };
        EXPECT_EQ(ini.ReadString("Last", "key", ""), "found");
        if (kHeapMeasurable) {
            EXPECT_LT(HeapInUse() - before, 4 * limit);
        }
        EXPECT_EQ(warnings, 0);
    }

    // One byte over the limit: the defaults, one warning however often it is
    // read, and nothing of it kept.
    Put("[Options]\nautoload=1\n" + std::string(limit - 20, '\n'));
    const std::size_t before = HeapInUse();
    TIniFile ini(path_);
    std::vector<std::string> warnings;
    ini.Warning = [&](const std::string& text) { warnings.push_back(text); };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ini.ReadInteger("Options", "autoload", 0), 0);
    EXPECT_FALSE(ini.SectionExists("Options"));
    if (kHeapMeasurable) {
        EXPECT_LT(HeapInUse() - before, std::size_t{1} << 20);
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Kalmeto: файл настроек " + path_ + " больше 4 МиБ (4194305 байт) и не прочитан: "
                           "настройки взяты по умолчанию, при записи он будет заменён");
    // The next write replaces it, as it would a missing file.
    EXPECT_TRUE(ini.WriteInteger("Options", "showhint", 0));
    EXPECT_EQ(Content(), "[Options]\nshowhint=0\n");
    EXPECT_EQ(warnings.size(), 1u);

    // Nor does the program make a file it could not read back.
    EXPECT_FALSE(ini.WriteString("Options", "big", std::string(limit, 'x')));
    EXPECT_EQ(ini.LastReason(), "Настройки заняли бы больше 4 МиБ");
    EXPECT_EQ(Content(), "[Options]\nshowhint=0\n");
    EXPECT_FALSE(ini.ValueExists("Options", "big"));
}

// A file that is there but cannot be read reads as missing, with a warning
// that says why, and is not replaced by one holding only the new values.
TEST_F(IniFileTest, AFileThatCannotBeReadIsLeftAsItIs) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0644), 0);
    std::vector<std::string> warnings;
    {
        TIniFile ini(path_);
        ini.Warning = [&](const std::string& text) { warnings.push_back(text); };
        EXPECT_EQ(ini.ReadInteger("Options", "autoload", 7), 7);
        EXPECT_EQ(ini.ReadInteger("Options", "showhint", 7), 7);
        EXPECT_FALSE(ini.WriteInteger("Options", "autoload", 1));
        EXPECT_EQ(ini.LastReason(), "Это не обычный файл");
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Kalmeto: файл настроек " + path_ +
                               " не прочитан (Это не обычный файл): настройки взяты по умолчанию");
    struct stat st {};
    ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::unlink(path_.c_str()), 0);

    // A file the user may not read (root reads them all).
    if (::geteuid() != 0) {
        Put("[Options]\nautoload=1\n");
        ASSERT_EQ(::chmod(path_.c_str(), 0200), 0);
        TIniFile ini(path_);
        ini.Warning = [](const std::string&) {};
        EXPECT_EQ(ini.ReadInteger("Options", "autoload", 0), 0);
        EXPECT_FALSE(ini.WriteInteger("Options", "showhint", 0));
        EXPECT_EQ(ini.LastReason(), "Отказано в доступе");
        ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
        EXPECT_EQ(Content(), "[Options]\nautoload=1\n");
    }
}

// Two programs writing the settings at the same time, each with keys of its
// own, one of them through a link: every value of both reaches the file.
TEST_F(IniFileTest, TwoWritersNeverLoseEachOthersValues) {
    constexpr int kKeys = 500;
    const std::string link = folder_ / "link.ini";
    ASSERT_EQ(::symlink(path_.c_str(), link.c_str()), 0);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            TIniFile ini(w == 0 ? path_ : link);
            bool all = true;
            for (int k = 0; k < kKeys; ++k)
                all = ini.WriteInteger("Writer" + std::to_string(w), "k" + std::to_string(k), k) && all;
            ::_exit(all ? 0 : 1);
        }
    }
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write reported a failure";
    }
    TIniFile ini(path_);
    int kept = 0;
    for (int w = 0; w < 2; ++w)
        for (int k = 0; k < kKeys; ++k)
            kept += ini.ReadInteger("Writer" + std::to_string(w), "k" + std::to_string(k), -1) == k;
    EXPECT_EQ(kept, 2 * kKeys);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Kalmeto.ini", "Kalmeto.ini.lock", "link.ini"}));
}

// The environment of the settings' folder, put back when the test ends.
class ConfigEnvironment {
public:
    ConfigEnvironment() {
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    ~ConfigEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(ProgramPaths, FoldersOfTheRunningProgram) {
    const test::TempFolder folder("paths");
    const ConfigEnvironment environment;
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    const std::string& program = ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    struct stat st {};
    EXPECT_EQ(::stat((program + "core_tests").c_str(), &st), 0) << program;
    const bool holdsData = HoldsProgramData(program);
    EXPECT_EQ(DataFolder(), holdsData ? program : program + "../share/kalmeto/");
    EXPECT_EQ(SettingsFilePath(), holdsData ? program + "Kalmeto.ini" : folder / "config/kalmeto/Kalmeto.ini");
}

// Beside the program only in a build tree or a portable copy (the data
// beside it) that may be written; an installed program (bin/ without the
// data, the data in share/kalmeto/) keeps them in the user's folder, also when
// it could write beside itself (as root in /usr/bin).
TEST(ProgramPaths, SettingsBesideTheProgramOnlyInABuildTreeOrAPortableCopy) {
    const test::TempFolder folder("paths");
    const ConfigEnvironment environment;
    const std::string config = folder / "config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string user = config + "/kalmeto/Kalmeto.ini";
    const std::string portable = folder / "portable/";
    const std::string installed = folder / "usr/bin/";
    for (const std::string& made : {portable + "Demos", installed, folder / "usr/share/kalmeto/Demos"})
        ASSERT_TRUE(std::filesystem::create_directories(made));
    EXPECT_EQ(SettingsFilePathFor(portable), portable + "Kalmeto.ini");
    EXPECT_EQ(SettingsFilePathFor(installed), user);
    const std::string help = folder / "help-only/";
    ASSERT_TRUE(std::filesystem::create_directories(help + "Help"));
    EXPECT_EQ(SettingsFilePathFor(help), help + "Kalmeto.ini");
    struct stat st {};
    EXPECT_EQ(::stat((config + "/kalmeto").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // A portable copy the user may not write (root may write anywhere).
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(portable.c_str(), 0555), 0);
        EXPECT_EQ(SettingsFilePathFor(portable), user);
        ::chmod(portable.c_str(), 0755);
    }
    EXPECT_EQ(SettingsFilePathFor("/no/such/program/"), user);
    // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    const std::string home = folder / "home";
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(SettingsFilePathFor(installed), home + "/.config/kalmeto/Kalmeto.ini");
}

}  // namespace
}  // namespace kalmeto
