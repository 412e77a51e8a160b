#include <gtest/gtest.h>

#include <iconv.h>
#include <string>

#include "calc/Cp1251.h"

namespace kalmeto {
namespace {

// The system's converter is an independent witness of the code page table.
std::string IconvToUtf8(const std::string& cp1251) {
    iconv_t cd = ::iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
    std::string out(cp1251.size() * 4, '\0');
    char* in = const_cast<char*>(cp1251.data());
    std::size_t inLeft = cp1251.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return "<unconvertible>";
    out.resize(out.size() - outLeft);
    return out;
}

TEST(Cp1251, EveryByteMatchesTheSystemTableAndRoundTrips) {
    bool haveIconv = IconvToUtf8("a") == "a";
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = Cp1251ToUtf8(byte);
        EXPECT_TRUE(IsValidUtf8(utf8)) << b;
        EXPECT_EQ(Utf8ToCp1251(utf8), byte) << b;
        if (haveIconv && b != 0x98) EXPECT_EQ(utf8, IconvToUtf8(byte)) << b;
    }
}

TEST(Cp1251, UnrepresentableAndBrokenInputBecomeQuestionMarks) {
    struct Case { std::string utf8; std::string cp1251; };
    const Case cases[] = {
        {"Цена, ₴", "\xD6\xE5\xED\xE0, ?"},   // the hryvnia sign is not in the code page
        {"€ №", "\x88 \xB9"},
        {"ä😀", "??"},
        {std::string("\xC3"), "?"},              // cut sequence
        {std::string("\xC0\xAF"), "??"},         // overlong
        {std::string("\xED\xA0\x80"), "???"},    // surrogate
        {std::string("a\x80z"), "a?z"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251) << c.utf8;
}

TEST(Cp1251, Utf8Validity) {
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("Гривна 😀"));
    EXPECT_FALSE(IsValidUtf8("\xC3"));
    EXPECT_FALSE(IsValidUtf8("\xC3\x28"));
    EXPECT_FALSE(IsValidUtf8("\xF5\x80\x80\x80"));
    EXPECT_FALSE(IsValidUtf8("\xE0\x80\x80"));
    EXPECT_FALSE(IsValidUtf8("\xC4\xE0\xED\xED\xFB\xE5"));  // "Данные" in Windows-1251
}

TEST(Cp1251, PrefixNeverCutsACharacter) {
    EXPECT_EQ(Utf8Prefix("ёжик", 2), "ёж");
    EXPECT_EQ(Utf8Prefix("ab", 5), "ab");
    EXPECT_EQ(Utf8Prefix("", 3), "");
    EXPECT_EQ(Utf8Prefix(std::string("\xFF" "a"), 1), "\xFF");
}

}  // namespace
}  // namespace kalmeto
