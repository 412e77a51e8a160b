/*
 * Checks TMathStream, a growable byte buffer with a read and write position, mostly by comparing
 * its contents with literal bytes and then reading them back. Reads and writes share that one
 * position, so a test has to move it back before reading what it wrote. Numbers are stored
 * little-endian, and texts as a length byte followed by Windows-1251 characters. Failed transfers
 * are reported by the return value. The later tests cover ten-byte reals, files, and buffers
 * shared between streams, which are copied before a change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <limits>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "base/VMathStream.h"
#include "TestSupport.h"

namespace kalmeto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives a stream holding the bytes with its position at 0. Write leaves the position behind the
// last byte, so without the rewind the first read would find nothing.
TMathStream StreamOf(const Bytes& bytes) {
    TMathStream s;
    s.Write(bytes.data(), bytes.size());
    s.SetPosition(0);
    return s;
}

TEST(MathStream, ShortStringIsLengthByteAndText) {
    TMathStream s;
    EXPECT_TRUE(s.WriteString("abc"));
    EXPECT_EQ(s.Bytes(), (Bytes{0x03, 0x61, 0x62, 0x63}));
    s.SetPosition(0);
    std::string text;
    EXPECT_TRUE(s.ReadString(text));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(s.Position(), 4u);

    // At the end nothing is read and the position stays.
    text = "kept?";
    EXPECT_FALSE(s.ReadString(text));
    EXPECT_EQ(s.Position(), 4u);
    // A position beyond the end (10 in a buffer of 4 bytes) is accepted. The read fails there and
    // does not pull the position back.
    s.SetPosition(10);
    EXPECT_FALSE(s.ReadString(text));
    EXPECT_EQ(s.Position(), 10u);
}

TEST(MathStream, EmptyStringAndTruncatedString) {
    TMathStream s;
    EXPECT_TRUE(s.WriteString(""));
    EXPECT_EQ(s.Bytes(), (Bytes{0x00}));

    // The length byte promises 10 characters but 3 follow. The read returns false, yet it hands
    // over those 3 and moves to the end, so a caller must check the result and not the text.
    TMathStream cut = StreamOf({10, 'a', 'b', 'c'});
    std::string text;
    EXPECT_FALSE(cut.ReadString(text));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(cut.Position(), 4u);
}

TEST(MathStream, TextsAreWindows1251InTheBuffer) {
    TMathStream s;
    const std::string russian = "Сырьё №1\u00A0и т.д.";
    EXPECT_TRUE(s.WriteString(russian));
    // The length byte counts converted characters, not UTF-8 bytes: the text has 15 characters,
    // and the numero sign, three bytes in UTF-8, takes the single byte 0xB9.
    const Bytes expected = {15, 0xD1, 0xFB, 0xF0, 0xFC, 0xB8, ' ', 0xB9, '1', 0xA0, 0xE8, ' ', 0xF2, '.', 0xE4, '.'};
    EXPECT_EQ(s.Bytes(), expected);
    s.SetPosition(0);
    std::string back;
    EXPECT_TRUE(s.ReadString(back));
    EXPECT_EQ(back, russian);
}

TEST(MathStream, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    TMathStream s;
    // Each character without a code becomes one question mark, however many UTF-8 bytes it had,
    // and so does the stray byte 0xFF, which is not valid UTF-8. The euro sign has the code 0x88,
    // so the length is 5.
    EXPECT_TRUE(s.WriteString("日本€ä\xFF"));
    EXPECT_EQ(s.Bytes(), (Bytes{5, '?', '?', 0x88, '?', '?'}));
}

// The limit applies to the converted text. 300 Cyrillic letters are 600 UTF-8 bytes and 300
// converted ones, of which 255 remain. Cutting the UTF-8 text first would keep just 127 letters
// and half of another.
TEST(MathStream, LongTextsAreCutTo255BytesAfterConversion) {
    struct Case { std::string text; std::string expectedBack; };
    std::string cyrillic;
    for (int i = 0; i < 300; ++i) cyrillic += "ж";  // 600 UTF-8 bytes, 300 single bytes
    std::string cyrillic255;
    for (int i = 0; i < 255; ++i) cyrillic255 += "ж";
    const Case cases[] = {
        {std::string(300, 'x'), std::string(255, 'x')},
        {cyrillic, cyrillic255},
        {std::string(255, 'y'), std::string(255, 'y')},
    };
    for (const auto& c : cases) {
        TMathStream s;
        EXPECT_TRUE(s.WriteString(c.text));
        // One length byte plus 255 characters.
        EXPECT_EQ(s.Size(), 256u);
        EXPECT_EQ(s.Bytes()[0], 255);
        s.SetPosition(0);
        std::string back;
        EXPECT_TRUE(s.ReadString(back));
        EXPECT_EQ(back, c.expectedBack);
    }
}

TEST(MathStream, IntegersAreLittleEndian) {
    TMathStream s;
    EXPECT_TRUE(s.WriteInt16(-2));
    EXPECT_TRUE(s.WriteInt32(0x01020304));
    EXPECT_TRUE(s.WriteInt64(-1));
    EXPECT_TRUE(s.WriteMoney(Currency::FromUnits(125000)));
    EXPECT_TRUE(s.WriteBool(true));
    // The layout has no padding: 2 + 4 + 8 + 8 + 1 = 23 bytes. Money is stored as its 64-bit count
    // of units; 125000 is 0x1E848, hence 48 E8 01 and five zeros.
    EXPECT_EQ(s.Bytes(), (Bytes{0xFE, 0xFF, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0x48, 0xE8, 0x01, 0, 0, 0, 0, 0, 1}));
    s.SetPosition(0);
    std::int16_t a = 0;
    std::int32_t b = 0;
    std::int64_t c = 0;
    Currency m;
    bool flag = false;
    EXPECT_TRUE(s.ReadInt16(a));
    EXPECT_TRUE(s.ReadInt32(b));
    EXPECT_TRUE(s.ReadInt64(c));
    EXPECT_TRUE(s.ReadMoney(m));
    EXPECT_TRUE(s.ReadBool(flag));
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 0x01020304);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(m.Units(), 125000);
    EXPECT_TRUE(flag);
}

TEST(MathStream, AnyNonZeroByteIsTrue) {
    TMathStream s = StreamOf({0, 1, 2, 255});
    const bool expected[] = {false, true, true, true};
    for (bool e : expected) {
        // Starts as the opposite of the expected value, so a read that left the variable alone
        // would be noticed.
        bool v = !e;
        EXPECT_TRUE(s.ReadBool(v));
        EXPECT_EQ(v, e);
    }
    bool v = true;
    EXPECT_FALSE(s.ReadBool(v));
    EXPECT_TRUE(v);  // untouched by a read that got nothing
}

// The code selects how many bytes are moved, and bit 7 is ignored: 135 is 128 + 7 and behaves as 7
// (8 bytes), 134 behaves as 6 (10 bytes).
TEST(MathStream, ValueCodesCountOnlyTheirLowSevenBits) {
    struct Case { int code; std::size_t size; };
    const Case cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 4}, {5, 8}, {6, 10}, {7, 8}, {135, 8}, {129, 1}, {134, 10}};
    const std::uint8_t source[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const auto& c : cases) {
        TMathStream s;
        EXPECT_TRUE(s.WriteValue(source, c.code)) << c.code;
        EXPECT_EQ(s.Size(), c.size) << c.code;
        s.SetPosition(0);
        std::uint8_t back[10] = {};
        EXPECT_TRUE(s.ReadValue(back, c.code)) << c.code;
        EXPECT_EQ(Bytes(back, back + c.size), Bytes(source, source + c.size)) << c.code;
        // The first read used up the whole buffer, so a second one must fail.
        EXPECT_FALSE(s.ReadValue(back, c.code)) << c.code;
    }
    // Code 128 is the string code.
    TMathStream s;
    const std::string text = "ab";
    // For the string code the untyped pointer must point to a std::string, not to raw characters.
    // 128 without bit 7 is 0, so a value written with 128 can be read with 0.
    EXPECT_TRUE(s.WriteValue(&text, 128));
    EXPECT_EQ(s.Bytes(), (Bytes{2, 'a', 'b'}));
    s.SetPosition(0);
    std::string back;
    EXPECT_TRUE(s.ReadValue(&back, 0));
    EXPECT_EQ(back, "ab");
}

TEST(MathStream, InvalidCodesTransferNothing) {
    TMathStream s;
    const std::uint8_t source[16] = {};
    // 8, 100 and 127 lie outside the known codes 0 to 7, and 255 stays invalid because it reduces
    // to 127.
    for (int code : {8, 100, 127, 255}) {
        EXPECT_FALSE(s.WriteValue(source, code)) << code;
        EXPECT_EQ(s.Size(), 0u);
        std::uint8_t back[16];
        EXPECT_FALSE(s.ReadValue(back, code));
        EXPECT_FALSE(IsValidValueCode(code));
    }
}

TEST(MathStream, WriteValueAtOverwritesInPlaceAndKeepsThePosition) {
    TMathStream s;
    const Bytes zeros(12, 0);
    s.Write(zeros.data(), zeros.size());
    s.SetPosition(7);
    const std::int32_t value = 0x44332211;
    // Code 4 writes four bytes, here at offsets 5 to 8. The position was 7, inside that range, and
    // must still be 7 afterwards.
    EXPECT_TRUE(s.WriteValueAt(&value, 4, 5));
    EXPECT_EQ(s.Position(), 7u);
    EXPECT_EQ(s.Bytes(), (Bytes{0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0, 0, 0}));
    // Past the end it grows the buffer and still comes back.
    EXPECT_TRUE(s.WriteInt32At(-1, 14));
    EXPECT_EQ(s.Size(), 18u);
    EXPECT_EQ(s.Position(), 7u);
    EXPECT_EQ(s.Bytes()[13], 0);
    EXPECT_EQ(s.Bytes()[14], 0xFF);
}

TEST(MathStream, SizePositionAndClear) {
    TMathStream s = StreamOf({1, 2, 3, 4, 5});
    s.SetSize(2);
    EXPECT_EQ(s.Bytes(), (Bytes{1, 2}));
    // Growing again yields zeros; the 3 and 4 cut off before must not reappear.
    s.SetSize(4);
    EXPECT_EQ(s.Bytes(), (Bytes{1, 2, 0, 0}));
    // Position 6 lies beyond the 4 bytes. A read there gets nothing, while a write first fills
    // offsets 4 and 5 with zeros and then stores its byte at 6.
    s.SetPosition(6);
    std::uint8_t b = 9;
    EXPECT_EQ(s.Read(&b, 1), 0u);
    EXPECT_TRUE(s.WriteByte(7));
    EXPECT_EQ(s.Bytes(), (Bytes{1, 2, 0, 0, 0, 0, 7}));
    std::int64_t big = 0;
    s.SetPosition(3);
    EXPECT_FALSE(s.ReadInt64(big));  // only 4 bytes remain
    s.Clear();
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.Position(), 0u);
    // A position nothing can reach writes nothing instead of wrapping around.
    s.SetPosition(SIZE_MAX - 2);
    EXPECT_FALSE(s.WriteInt64(1));
    EXPECT_FALSE(s.WriteValueAt(&big, 5, SIZE_MAX));
    EXPECT_EQ(s.Size(), 0u);
}

// Reading and writing a Real80 must move raw bytes. Going through a floating-point value could
// change patterns such as the NaN payload or the unnormal.
TEST(Real80, KeepsItsTenBytesExactly) {
    // 1.5, a NaN with a payload, an unnormal (no integer bit), the largest
    // finite value and a denormal: all must travel bit for bit.
    const Bytes patterns[] = {
        {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F},
        {0x21, 0x43, 0x65, 0x87, 0, 0, 0, 0xC0, 0xFF, 0x7F},
        {0x01, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0x40},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F},
        {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x80},
    };
    for (const auto& p : patterns) {
        TMathStream s = StreamOf(p);
        Real80 r;
        EXPECT_TRUE(s.ReadReal(r));
        TMathStream out;
        EXPECT_TRUE(out.WriteReal(r));
        EXPECT_EQ(out.Bytes(), p);
        TMathStream byCode;
        // Code 6 must give the same ten bytes as WriteReal.
        EXPECT_TRUE(byCode.WriteValue(r.bytes.data(), 6));
        EXPECT_EQ(byCode.Bytes(), p);
    }
    EXPECT_EQ(Real80::FromLongDouble(1.5L).bytes, (std::array<std::uint8_t, 10>{0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}));
    // These values need the full extended format: 1e4000 is beyond the range of a double, and a
    // third would lose digits in one.
    for (long double v : {0.0L, -2.25L, 1.0L / 3, 1e4000L, -std::numeric_limits<long double>::denorm_min(),
                          std::numeric_limits<long double>::infinity()})
        EXPECT_EQ(Real80::FromLongDouble(v).ToLongDouble(), v);
    // A NaN compares unequal even to itself, so it cannot join the loop above.
    EXPECT_TRUE(std::isnan(Real80::FromLongDouble(std::numeric_limits<long double>::quiet_NaN()).ToLongDouble()));
}

TEST(MathStream, FileRoundTripAndFailures) {
    const test::TempFolder folder("mathstream");
    const std::string path = folder / "test.bin";
    TMathStream s;
    s.WriteString("Проект");
    s.WriteInt32(42);
    ASSERT_TRUE(s.SaveToFile(path)) << s.LastError();

    // Starts with other content and a moved position to show that a load replaces the bytes and
    // rewinds to 0.
    TMathStream loaded = StreamOf({9, 9});
    loaded.SetPosition(1);
    ASSERT_TRUE(loaded.LoadFromFile(path)) << loaded.LastError();
    EXPECT_EQ(loaded.Bytes(), s.Bytes());
    EXPECT_EQ(loaded.Position(), 0u);

    // A failed load leaves the buffer as it was; a failed save reports why.
    TMathStream kept = StreamOf({1, 2, 3});
    EXPECT_FALSE(kept.LoadFromFile(path + ".missing"));
    EXPECT_FALSE(kept.LastError().empty());
    EXPECT_EQ(kept.Bytes(), (Bytes{1, 2, 3}));
    EXPECT_FALSE(kept.LoadFromFile(folder.Prefix()));  // a folder
    EXPECT_FALSE(kept.SaveToFile(folder / "no-such-folder/x.bin"));
    EXPECT_FALSE(kept.LastError().empty());
    EXPECT_FALSE(kept.SaveToFile(folder.Prefix()));

    // Saving again replaces the file whole.
    TMathStream shorter = StreamOf({7});
    ASSERT_TRUE(shorter.SaveToFile(path));
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.Bytes(), (Bytes{7}));
    std::remove(path.c_str());
}

// A shared buffer never changes: every kind of change works on the stream's
// own copy, reads go on as before, and ShareEqual takes only equal bytes.
TEST(MathStream, ASharedBufferStaysAsItWasWhateverTheStreamDoes) {
    // One kind of change, applied to a stream that holds 1, 2, 3, 4 in a shared buffer with the
    // position at 2, and the bytes the stream must have afterwards.
    struct Case {
        const char* name;
        std::function<void(TMathStream&)> change;
        Bytes after;
    };
    const std::vector<Case> cases = {
        {"write inside", [](TMathStream& s) { s.SetPosition(1); s.WriteByte(9); }, {1, 9, 3, 4}},
        {"write at the end", [](TMathStream& s) { s.SetPosition(4); s.WriteInt16(0x0605); }, {1, 2, 3, 4, 5, 6}},
        {"write past the end", [](TMathStream& s) { s.SetPosition(5); s.WriteByte(7); }, {1, 2, 3, 4, 0, 7}},
        {"string", [](TMathStream& s) { s.SetPosition(4); s.WriteString("Я"); }, {1, 2, 3, 4, 1, 0xDF}},
        {"value at", [](TMathStream& s) { s.WriteInt32At(0x01020304, 0); }, {4, 3, 2, 1}},
        {"shorter", [](TMathStream& s) { s.SetSize(2); }, {1, 2}},
        {"longer", [](TMathStream& s) { s.SetSize(5); }, {1, 2, 3, 4, 0}},
        {"same size", [](TMathStream& s) { s.SetSize(4); }, {1, 2, 3, 4}},
        {"cleared", [](TMathStream& s) { s.Clear(); }, {}},
        {"released", [](TMathStream& s) { s.Release(); }, {}},
        {"adopted", [](TMathStream& s) { s.Adopt(Bytes{8}); }, {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMathStream s = StreamOf({1, 2, 3, 4});
        s.SetPosition(2);
        // Sharing hands out the stream's buffer without moving the position. A second call returns
        // the same pointer, and Data() points into the shared bytes, so nothing is copied until a
        // change.
        const auto shared = s.Share();
        ASSERT_TRUE(s.Shared());
        EXPECT_EQ(s.Share(), shared);  // shared once
        EXPECT_EQ(s.Data(), shared->data());
        EXPECT_EQ(s.Position(), 2u);
        std::uint8_t b = 0;
        ASSERT_TRUE(s.ReadByte(b));
        EXPECT_EQ(b, 3);
        // Three holders now refer to one buffer. Changing s must leave both the shared pointer's
        // bytes and this copy as they were.
        TMathStream copy = s;  // a copy shares the buffer too
        c.change(s);
        EXPECT_EQ(s.Bytes(), c.after);
        EXPECT_EQ(*shared, (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(copy.Bytes(), (Bytes{1, 2, 3, 4}));
    }

    TMathStream s = StreamOf({1, 2, 3});
    s.SetPosition(1);
    // Different bytes are refused and the stream stays unshared. With equal bytes it switches to
    // the given buffer, keeping its position, so several streams with the same content can use one
    // buffer.
    EXPECT_FALSE(s.ShareEqual(std::make_shared<const Bytes>(Bytes{1, 2})));
    EXPECT_FALSE(s.Shared());
    const auto equal = std::make_shared<const Bytes>(Bytes{1, 2, 3});
    EXPECT_TRUE(s.ShareEqual(equal));
    EXPECT_EQ(s.Data(), equal->data());
    EXPECT_EQ(s.Position(), 1u);
    // The write at position 1 makes the stream leave the shared buffer: it continues with 1, 5, 3
    // while the given bytes stay 1, 2, 3.
    s.WriteByte(5);
    EXPECT_EQ(*equal, (Bytes{1, 2, 3}));
    EXPECT_EQ(s.Bytes(), (Bytes{1, 5, 3}));
}

}  // namespace
}  // namespace kalmeto
