#include <gtest/gtest.h>

#include <iconv.h>
#include <string>

#include "base/Cp1251.h"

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
        if (haveIconv && b != 0x98) { EXPECT_EQ(utf8, IconvToUtf8(byte)) << b; }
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

// What a text would lose in the file: the characters the code page lacks,
// each once in the order met; the text holds none exactly when the file
// gives it back as it is.
TEST(Cp1251, LackingCharactersAreNamedOnce) {
    struct Case { std::string utf8; std::string lacking; std::string stored; };
    const Case cases[] = {
        {"", "", ""},
        {"Цена, руб. € № ?", "", "Цена, руб. € № ?"},
        {"Аренда ₽, площадь м² (₽)", "₽²", "Аренда ?, площадь м? (?)"},
        {"😀a½", "😀½", "?a?"},
        {std::string("a\x80\xC3"), "\xEF\xBF\xBD", "a??"},  // broken bytes: U+FFFD
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1251Lacks(c.utf8), c.lacking) << c.utf8;
        EXPECT_EQ(AsStoredInCp1251(c.utf8), c.stored) << c.utf8;
        EXPECT_EQ(Cp1251Lacks(c.utf8).empty(), AsStoredInCp1251(c.utf8) == c.utf8) << c.utf8;
    }
    EXPECT_EQ(UnstorableTextMark("Аренда ₽, площадь м²"),
              "Файл проекта (Windows-1251) не хранит знаки ₽ ² — при сохранении они станут «?»");
    EXPECT_EQ(UnstorableTextMark("Аренда, руб."), "");
}

// Long texts go through in runs and pieces; whatever the split, a text converts
// as its characters do one by one. The pieces below cannot join with their
// neighbours, so the expected result is their results put together.
TEST(Cp1251, LongMixedTextsConvertAsTheirCharactersDo) {
    struct Piece { std::string utf8; std::string cp1251; };
    const Piece pieces[] = {
        {"a", "a"},
        {"0123456789abcdef", "0123456789abcdef"},
        {"Ж", "\xC6"},
        {"ё", "\xB8"},
        {"Ѐ", "?"},               // U+0400, the first of the two-byte Cyrillic: not in the code page
        {"џ", "\x9F"},
        {"Ѡ", "?"},               // U+0460
        {"ѿ", "?"},               // U+047F
        {"Ґ", "\xA5"},
        {"€", "\x88"},
        {"😀", "?"},
        {"\x80", "?"},            // a continuation byte alone
        {"\xD0(", "?("},          // a Cyrillic lead byte without its second byte
        {"\xD1\xC0z", "??z"},
        {"\xE2\x82!", "?\?!"},     // cut three-byte sequence
        {"\xFF", "?"},
    };
    const std::size_t count = sizeof pieces / sizeof pieces[0];
    unsigned seed = 1;
    for (int text = 0; text < 200; ++text) {
        std::string utf8, expected;
        const int length = text < 100 ? text : 100 + 13 * text;  // up to ~2,700 pieces
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            const Piece& piece = pieces[(seed >> 16) % count];
            utf8 += piece.utf8;
            expected += piece.cp1251;
        }
        ASSERT_EQ(Utf8ToCp1251(utf8), expected) << text;
        std::string appended = "head";
        AppendUtf8AsCp1251(appended, utf8);
        EXPECT_EQ(appended, "head" + expected);
        // Stopping early gives the start of the whole conversion.
        char buffer[64];
        for (std::size_t max : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{64}}) {
            const std::size_t n = Utf8ToCp1251Prefix(utf8, buffer, max);
            EXPECT_EQ(std::string(buffer, n), expected.substr(0, max)) << text << " " << max;
        }
    }
}

TEST(Cp1251, LongByteStringsConvertAsTheirBytesDo) {
    std::string single[256];
    for (int b = 0; b < 256; ++b) single[b] = Cp1251ToUtf8(std::string(1, static_cast<char>(b)));
    unsigned seed = 7;
    for (int text = 0; text < 100; ++text) {
        std::string bytes, expected;
        const int length = text * 11;  // pieces of 256 bytes are crossed
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Mostly ASCII, as names are, with every byte now and then.
            const int b = (seed >> 16) % 3 == 0 ? static_cast<int>((seed >> 8) % 256) : 'a' + static_cast<int>((seed >> 20) % 26);
            bytes.push_back(static_cast<char>(b));
            expected += single[b];
        }
        EXPECT_EQ(Cp1251ToUtf8(bytes), expected) << text;
        std::string appended = "ж";
        AppendCp1251AsUtf8(appended, bytes);
        EXPECT_EQ(appended, "ж" + expected);
        EXPECT_EQ(Utf8ToCp1251(expected), bytes) << text;
    }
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
