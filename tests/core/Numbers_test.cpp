/*
 * Pins down how texts become numbers and money, how numbers are written back, how letters change
 * case and which texts get a warning mark. Most tests walk a table of inputs and expected results.
 * The readers take comma and full stop alike, while the formatters write one separator shared by
 * the whole process, so tests that change it must put it back. Money readings are also checked
 * against the slower route of ReadRealNumber followed by RoundMoney.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <limits>
#include <random>
#include <string>

#include "TempFolder.h"
#include "base/Numbers.h"
#include "TestSupport.h"

namespace kalmeto {
namespace {

// Every format test runs under Russian settings: a comma separator.
class NumbersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved because the separator is process-wide: a comma left behind would change what later
        // tests see. TearDown runs even after a failed assertion.
        saved_ = DecimalSeparator();
        SetDecimalSeparator(",");
    }
    void TearDown() override { SetDecimalSeparator(saved_); }
    std::string saved_;
};

TEST(NumberFilter, KeepsTheNumberAndDropsTheRest) {
    struct Case { const char* in; const char* out; bool negative; };
    // Digits are kept, a minus counts only before anything else was kept, and only the first
    // separator survives, so "1,2.3" gives "1,23". A separator at the end is dropped. The negative
    // flag can be set while the text is empty, as for "x-y", so neither can be derived from the
    // other.
    const Case cases[] = {
        {"a1b2", "12", false},
        {"--5", "-5", true},
        {"5-", "5", false},
        {"1,2.3", "1,23", false},
        {".-5", ".5", false},
        {"-.", "-", true},
        {"12,", "12", false},
        {"", "", false},
        {"1 234,56 руб.", "1234,56", false},
        {"x-y", "", true},
    };
    for (const auto& c : cases) {
        const FilteredNumber f = FilterNumber(c.in);
        EXPECT_EQ(f.text, c.out) << c.in;
        EXPECT_EQ(f.negative, c.negative) << c.in;
    }
}

TEST(NumberFilter, ResultIsAtMost255Characters) {
    // Longer input is cut without an error.
    EXPECT_EQ(FilterNumber(std::string(400, '7')).text.size(), 255u);
}

TEST(WholeNumberReading, FollowsTheDigitsItTakes) {
    struct Case { const char* in; Int64 out; };
    // Reading skips leading blanks, takes a sign and an optional hex prefix ($, 0x or X), then
    // stops at the first character that does not fit. 9223372036854775808 ends one digit early
    // because the last 8 would exceed INT64_MAX, yet the same digits with a minus are exactly
    // INT64_MIN. Twenty nines end after eighteen, since nineteen already overflow.
    const Case cases[] = {
        {"250,5", 250},
        {"  -7", -7},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"+5", 5},
        {"-", 0},
        {"$1F", 31},
        {"0x10", 16},
        {"-X10", -16},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        // Stops before the digit that would overflow.
        {"9223372036854775808", 922337203685477580},
        {"99999999999999999999", 999999999999999999},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadWholeNumber(c.in), c.out) << c.in;
}

TEST(RealNumberReading, AcceptsCommaAndFullStopAndNeverRefuses) {
    struct Case { const char* in; Extended out; };
    // The comparison is exact, with no tolerance. A second separator is dropped but its digits
    // stay in the fraction, so "12.34.56" is 12 + 3456/10000. A minus after the digits is ignored,
    // a repeated one in front counts once.
    const Case cases[] = {
        {",5", 0.5L},
        {"-0.5", -0.5L},
        {"-,5", -0.5L},
        {"-0,5", -0.5L},
        {"-", 0},
        {"", 0},
        {"abc", 0},
        {"1 234,5", 1234.5L},
        {"0,05", 5.0L / 100},
        {"12,", 12},
        {"12.34.56", 12 + 3456.0L / 10000},
        {"5-", 5},
        {"--5", -5},
        {"-5,25", -5.25L},
        {"1250,5", 1250.5L},
        // Only the first 17 fraction digits count, cut and not rounded.
        {"0,12345678901234567999", 12345678901234567.0L / 1e17L},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadRealNumber(c.in), c.out) << c.in;
    // EXPECT_EQ treats -0 and 0 as equal, so only the sign bit shows that a lone minus gives plain
    // zero.
    EXPECT_FALSE(std::signbit(ReadRealNumber("-")));
}

TEST(RealNumberReading, HugeAndLongTextsKeepTheProgramRunning) {
    // The lengths lie around the 255 characters FilterNumber keeps: 300 nines exceed them, and a
    // minus with 254 nines fills them exactly.
    for (const std::string& text : {std::string("12345678901234567890123,5"), std::string(300, '9'),
                                   std::string("-") + std::string(254, '9'), std::string(1000, ',')}) {
        const Extended v = ReadRealNumber(text);
        EXPECT_TRUE(std::isfinite(v)) << text;
    }
}

// Any text at all: a number comes out, or for money out of range an
// ArithmeticError, never anything else.
TEST(Readers, TakeArbitraryBytes) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // "\xFF" "a": a hex escape takes every hex digit after it.
    const char alphabet[] = "0123456789,.-+ $xXeE\xD0\xB6\xFF" "a";
    for (int i = 0; i < 20000; ++i) {
        std::string text(random() % 300, ' ');
        // Odd rounds draw from characters that occur in numbers and so get deep into the parsers;
        // even rounds use arbitrary bytes, zero included. The - 1 leaves out the literal's closing
        // zero.
        for (char& c : text) c = (i % 2) ? alphabet[random() % (sizeof alphabet - 1)] : static_cast<char>(random());
        ReadWholeNumber(text);
        EXPECT_TRUE(std::isfinite(ReadRealNumber(text))) << text;
        // Only ArithmeticError is caught, so an exception of another type fails the test.
        try {
            ReadMoney(text);
        } catch (const ArithmeticError&) {
        }
        EXPECT_LE(FilterNumber(text).text.size(), 255u);
    }
}

TEST(MoneyReading, RoundsToFourDecimalsTiesToEven) {
    struct Case { const char* in; std::int64_t units; };
    // Units are ten-thousandths. "0,00015" is 1.5 units and "0,00025" is 2.5; both are ties and
    // both go to the even 2, while "0,00005", half a unit, goes to 0.
    const Case cases[] = {
        {"1,23456", 12346},
        {"-1,23456", -12346},
        {"1.5", 15000},
        {"1,5", 15000},
        {"0,00005", 0},
        {"0,00015", 2},
        {"0,00025", 2},
        {"-0,00015", -2},
        {"922337203685477", 9223372036854770000},
        {"abc", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadMoney(c.in).Units(), c.units) << c.in;
}

// The texts the program writes itself are read without the real arithmetic;
// every reading must still be the rounded real number's.
TEST(MoneyReading, PlainTextsReadAsTheRoundedRealNumber) {
    const char* texts[] = {
        "0", "-0", "7", "-7", "12,5", "12.5", "12,", "-12,", ",5", "-,5", "-0,5", "0,0001", "-0,0001",
        "1,2345", "3,141", "-0,125", "0,05", "1,23455", "1,00000",
        "99999999999999", "99999999999999,9999", "-99999999999999,9999",
        "100000000000000", "-100000000000000,5", "922337203685477,5807", "00000000000000000001,5",
        // Fifteen integer digits: past what the exact path may take.
        "999999999999999", "-999999999999999", "922337203685477,5808", "-922337203685477,5808",
        "-922337203685477,5809",
        "1,2,3", "1,-2", "--5", "-", "", "+5", " 5", "5 ", "5a", "1e3", "0x10", "$10", "12,3456789",
    };
    for (const char* text : texts) {
        // A refusal is part of the expected result: where the reference route throws, ReadMoney
        // has to throw too, and otherwise the units must match to the last one.
        bool realThrows = false;
        Currency real;
        try {
            real = RoundMoney(ReadRealNumber(text));
        } catch (const ArithmeticError&) {
            realThrows = true;
        }
        if (realThrows) {
            EXPECT_THROW(ReadMoney(text), ArithmeticError) << text;
        } else {
            EXPECT_EQ(ReadMoney(text).Units(), real.Units()) << text;
        }
    }
    // Near the largest 14-digit amounts, fraction by fraction.
    for (int fraction = 0; fraction < 10000; fraction += 7) {
        // Adding 10000 and cutting off the leading 1 pads the fraction to four digits: 7 becomes
        // "0007". Without the zeros it would read as seven tenths.
        const std::string digits = std::to_string(10000 + fraction).substr(1);
        const std::string text = "-99999999999998," + digits;
        EXPECT_EQ(ReadMoney(text).Units(), RoundMoney(ReadRealNumber(text)).Units()) << text;
    }
}

TEST(MoneyReading, OutOfRangeIsAnArithmeticError) {
    EXPECT_THROW(ReadMoney("1000000000000000"), ArithmeticError);
    EXPECT_THROW(ReadMoney("-99999999999999999"), ArithmeticError);
    // NaN compares false with every bound, so a check that only looks for values too large or too
    // small would let it through.
    EXPECT_THROW(RoundMoney(std::numeric_limits<Extended>::quiet_NaN()), ArithmeticError);
    EXPECT_THROW(RoundMoney(std::numeric_limits<Extended>::infinity()), ArithmeticError);
    EXPECT_THROW(RoundMoney(9.3e14L), ArithmeticError);
    // The range reaches one unit further down than up: this amount is the lowest Int64 itself and
    // must not be refused.
    EXPECT_EQ(RoundMoney(-922337203685477.5808L).Units(), INT64_MIN);
}

TEST_F(NumbersTest, MoneyFormatShowsAtMostFourDecimalsWithoutTrailingZeros) {
    struct Case { std::int64_t units; const char* out; };
    // 25000 units are 2.5 and print without the trailing zeros. INT64_MIN is the delicate row: its
    // magnitude does not fit a signed 64-bit integer, so simply negating it before printing would
    // overflow.
    const Case cases[] = {
        {25000, "2,5"},
        {1000000, "100"},
        {1, "0,0001"},
        {125000, "12,5"},
        {-1, "-0,0001"},
        {-125000, "-12,5"},
        {0, "0"},
        {123456789, "12345,6789"},
        {INT64_MAX, "922337203685477,5807"},
        {INT64_MIN, "-922337203685477,5808"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMoney(Currency::FromUnits(c.units)), c.out) << c.units;
    // The separator is looked up at each call, so the change shows in the very next text.
    SetDecimalSeparator(".");
    EXPECT_EQ(FormatMoney(Currency::FromUnits(25000)), "2.5");
}

TEST_F(NumbersTest, GeneralFloatFormat) {
    struct Case { Extended in; const char* out; };
    // Results carry at most 15 significant digits, so sixteen nines round up to 1E16. Plain
    // notation covers 0.00001 up to just below 1e15; beyond either end the exponent form takes
    // over, without a plus sign. Negative zero prints as "0".
    const Case cases[] = {
        {365, "365"},
        {0.5L, "0,5"},
        {0, "0"},
        {-0.0L, "0"},
        {1.0L / 3, "0,333333333333333"},
        {2.0L / 3, "0,666666666666667"},
        {-2.25L, "-2,25"},
        {0.1L, "0,1"},
        {1234.5L, "1234,5"},
        {999999999999999.0L, "999999999999999"},
        {123456789012345.6L, "123456789012346"},
        {1e15L, "1E15"},
        {9999999999999999.0L, "1E16"},
        {1.5e20L, "1,5E20"},
        {0.00001L, "0,00001"},
        {0.000012345L, "0,000012345"},
        {0.000001L, "1E-6"},
        {-1.5e-7L, "-1,5E-7"},
        {1e100L, "1E100"},
        {std::numeric_limits<Extended>::infinity(), "INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatReal(c.in), c.out) << static_cast<double>(c.in);
}

TEST_F(NumbersTest, WholeAndRoundedFormats) {
    EXPECT_EQ(FormatWholeNumber(0), "0");
    EXPECT_EQ(FormatWholeNumber(-42), "-42");
    EXPECT_EQ(FormatWholeNumber(INT64_MIN), "-9223372036854775808");
    // Four decimals are kept, rounded, and trailing zeros are dropped, so 0.00004 becomes a bare
    // "0".
    EXPECT_EQ(FormatRoundedReal(1.23456L), "1,2346");
    EXPECT_EQ(FormatRoundedReal(2.0L / 3), "0,6667");
    EXPECT_EQ(FormatRoundedReal(0.00004L), "0");
    // Unlike FormatReal, which writes 1e100 without complaint, this format has a limited range and
    // throws beyond it.
    EXPECT_THROW(FormatRoundedReal(1e300L), ArithmeticError);
}

TEST(NumberHelpers, SmallOperations) {
    // Divisibility by four alone decides, with no century exception, so 1900 and 2100 count 366
    // days here. Zero and negative years follow the same rule.
    for (int year : {2024, 2000, 1900, 2100, 0, -4}) EXPECT_EQ(DaysInYear(year), 366) << year;
    for (int year : {2023, 2025, -1, 1}) EXPECT_EQ(DaysInYear(year), 365) << year;
    // 129 is 128 + 1, so bits 0 and 7 are set; bits are numbered from the lowest.
    EXPECT_TRUE(BitIsSet(129, 0));
    EXPECT_TRUE(BitIsSet(129, 7));
    EXPECT_FALSE(BitIsSet(129, 1));
    EXPECT_EQ(FromPercent(20), 0.2L);
    EXPECT_EQ(ToPercent(0.25L), 25);
    EXPECT_EQ(Quoted("Сырьё"), "\"Сырьё\"");
    EXPECT_EQ(Divide(1, 4), 0.25L);
    EXPECT_THROW(Divide(1, 0), ArithmeticError);
    // Negative zero equals zero, so it is refused as a divisor as well, even under a zero
    // dividend.
    EXPECT_THROW(Divide(0, -0.0L), ArithmeticError);
}

TEST(LetterCase, TablesAreExactInverses) {
    EXPECT_EQ(UpperLetter(0xB8), 0xA8);  // ё -> Ё
    EXPECT_EQ(LowerLetter(0xC6), 0xE6);  // Ж -> ж
    // The ASCII pairs run past the letters: bytes 0x61 to 0x7F each map 32 lower, so brackets
    // change too, while the backquote just before them stays.
    EXPECT_EQ(UpperLetter('{'), '[');
    EXPECT_EQ(LowerLetter(']'), '}');
    EXPECT_EQ(UpperLetter(0x7F), '_');
    EXPECT_EQ(UpperLetter('`'), '`');
    EXPECT_EQ(LowerLetter('`'), '`');
    EXPECT_EQ(UpperLetter(0x83), 0x81);
    EXPECT_EQ(UpperLetter(0xB4), 0xA5);  // ґ -> Ґ
    int changed = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (UpperLetter(byte) != byte) {
            ++changed;
            // A byte that changes must come back through the opposite table. Two letters sharing
            // one capital would fail here.
            EXPECT_EQ(LowerLetter(UpperLetter(byte)), byte) << b;
        }
        if (LowerLetter(byte) != byte) { EXPECT_EQ(UpperLetter(LowerLetter(byte)), byte) << b; }
    }
    // The round trips alone would also pass with tables that change nothing, so the number of
    // pairs is fixed as well. The 31 are the bytes 0x61 to 0x7F.
    EXPECT_EQ(changed, 31 + 32 + 13);
}

TEST(LetterCase, TextsMapTheCharactersOfTheCodePage) {
    EXPECT_EQ(UpperText("ёжик {x} ў і ґ"), "ЁЖИК [X] Ў І Ґ");
    EXPECT_EQ(LowerText("ПРИВЕТ Ї [A]"), "привет ї {a}");
    // Characters Windows-1251 lacks stay as they are, and so do broken bytes.
    EXPECT_EQ(UpperText("straße ä"), "STRAßE ä");
    // Texts are UTF-8, where a lone 0xFF is a broken byte. It must be copied through, and the
    // letters around it must still be converted.
    EXPECT_EQ(UpperText(std::string("a\xFF" "b")), std::string("A\xFF" "B"));
}

// A separator the readers cannot read back would turn 2,5 into 25 on the
// next recalculation; only comma and full stop are taken.
TEST(DecimalSeparatorSetting, OnlyCommaOrFullStop) {
    // Saved and restored by hand, since this test does not use the NumbersTest fixture.
    const std::string saved = DecimalSeparator();
    for (const char* odd : {"", "٫", ";", ",,"}) {
        SetDecimalSeparator(odd);
        EXPECT_EQ(DecimalSeparator(), ".") << odd;
        // The round trip is what matters: whatever separator was asked for, a written number reads
        // back as the same value.
        EXPECT_EQ(ReadRealNumber(FormatReal(2.5L)), 2.5L);
    }
    SetDecimalSeparator(",");
    EXPECT_EQ(DecimalSeparator(), ",");
    SetDecimalSeparator(saved);
}

// Builds a Russian locale in a private folder when the system has the sources.
TEST(DecimalSeparatorSetting, ReadFromTheEnvironmentLocale) {
    const test::TempFolder folder("locale");
    const std::string dir = folder.Path().string();
    const std::string command = "localedef -i ru_RU -f UTF-8 '" + dir +
                                "/ru_RU.UTF-8' >/dev/null 2>&1";
    // Without the tool or the locale sources the command returns a nonzero status, and the test is
    // skipped instead of failing.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build ru_RU";
    ::setenv("LOCPATH", dir.c_str(), 1);
    ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
    // LC_ALL overrides the other locale variables and LOCPATH points to the private folder. Both
    // change while the process runs, so the function must look at the environment on each call and
    // not remember an earlier answer.
    EXPECT_EQ(LocaleDecimalSeparator(), ",");
    // Pashto writes U+066B, which the readers would not take back.
    if (std::system(("localedef -i ps_AF -f UTF-8 '" + dir + "/ps_AF.UTF-8' >/dev/null 2>&1").c_str()) == 0) {
        ::setenv("LC_ALL", "ps_AF.UTF-8", 1);
        locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
        ASSERT_NE(loc, static_cast<locale_t>(nullptr));
        // Confirms that the locale just built really has this separator; otherwise the full stop
        // expected below could come from a locale that failed to load.
        EXPECT_STREQ(::nl_langinfo_l(RADIXCHAR, loc), "\u066B");
        ::freelocale(loc);
        EXPECT_EQ(LocaleDecimalSeparator(), ".");
    }
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(LocaleDecimalSeparator(), ".");
    ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    // A locale that does not exist falls back to the full stop.
    EXPECT_EQ(LocaleDecimalSeparator(), ".");
    ::unsetenv("LC_ALL");
    ::unsetenv("LOCPATH");
}

TEST_F(NumbersTest, TextsThatDoNotReadExactlyAreMarkedWithWhatTheyCountAs) {
    using K = TNumberKind;
    struct Case { const char* text; K kind; const char* mark; };
    // An empty mark means the text counts exactly as typed; otherwise the mark names the value
    // used instead. The kind decides: "12,5" is exact as Money but counts as 12 when Whole, and
    // "$10" as Whole counts as 16 because whole numbers accept hex.
    const Case cases[] = {
        // Exact numbers and the empty text: no mark.
        {"", K::Money, ""},
        {"12", K::Whole, ""},
        {"-12", K::Whole, ""},
        {"12,5", K::Money, ""},
        {"12.5", K::Real, ""},
        {",5", K::Money, ""},
        {"1,23456", K::Money, ""},  // more decimals than money keeps: still a number as typed
        {"12abc", K::None, ""},  // a text cell: any text
        // Letters, two separators, a trailing sign or separator, blanks.
        {"12abc", K::Money, "Учтено как 12"},
        {"два", K::Money, "Учтено как 0"},
        {"1,2,3", K::Money, "Учтено как 1,23"},
        {"12-", K::Money, "Учтено как 12"},
        {"12,", K::Money, "Учтено как 12"},
        {" 12", K::Money, "Учтено как 12"},
        {"+5", K::Whole, "Учтено как 5"},
        {"12,5", K::Whole, "Учтено как 12"},
        {"$10", K::Whole, "Учтено как 16"},
        {"99999999999999999999", K::Whole, "Учтено как 999999999999999999"},
        {"99999999999999999999", K::Money, "Число вне допустимого диапазона"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberMark(c.text, c.kind), c.mark);
        // An exact text and an empty mark must go together. The out-of-range row is left out of
        // this check, since its mark speaks of the size of the number and not of how it is
        // written.
        if (std::string(c.mark).rfind("Учтено", 0) == 0 || !*c.mark) {
            EXPECT_EQ(IsExactNumberText(c.text, c.kind), !*c.mark);
        }
    }
}

TEST(FigureText, FiguresAreShownWholeOtherTextsMayBeShortened) {
    // Signs, separators, blanks between digits, an exponent and a closing percent sign still make
    // a figure. At least one digit is needed, and other words rule it out, so "2 смены" is not
    // one.
    for (const char* figure : {"18006300", "17220154,7661", "-3.5", "95,6341%", "1E10", "1 000"})
        EXPECT_TRUE(IsFigureText(figure)) << figure;
    for (const char* text : {"", "Оборудование", "2 смены", "%", "за год", "-"})
        EXPECT_FALSE(IsFigureText(text)) << text;
}

}  // namespace
}  // namespace kalmeto

namespace kalmeto {
namespace {

// A whole number kept in one byte: another text counts as the byte a file keeps.
TEST(NumberMarks, ByteCountsAsTheByteKept) {
    struct Case { const char* text; const char* mark; };
    // Only the lowest eight bits are kept: 258 counts as 258 - 256 = 2, and -1 as 255. A fraction
    // is cut first, so "1,5" counts as 1.
    const Case cases[] = {
        {"0", ""}, {"2", ""}, {"255", ""},
        {"256", "Учтено как 0"}, {"258", "Учтено как 2"}, {"-1", "Учтено как 255"},
        {"1,5", "Учтено как 1"}, {"2 смены", "Учтено как 2"}, {"abc", "Учтено как 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberMark(c.text, TNumberKind::Byte), c.mark) << c.text;
    // The same text is exact as Whole, so the mark comes from the byte's range and not from the
    // spelling.
    EXPECT_EQ(NumberMark("258", TNumberKind::Whole), "");
}

}  // namespace
}  // namespace kalmeto
