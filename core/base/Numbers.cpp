/*
 * Turns typed text into whole numbers, reals and money, and writes them back as text. ScanWhole
 * does the digit work for the readers: whole numbers go to it directly, while reals are first
 * reduced by Filter and then scanned in two halves. Money takes the integer-only route of
 * ExactMoney when the text is plain enough, and otherwise is read as a real and rounded by
 * RoundMoney, which throws when the result does not fit. FormatReal and FormatMoney share one
 * decimal separator kept in SeparatorStorage, so a change through SetDecimalSeparator shows in
 * each later text. NumberMark chains a reader and a writer to show how an inexact text is counted.
 * Letter case is mapped through tables over Windows-1251 bytes.
 */
#include "base/Numbers.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

#include "base/Cp1251.h"

namespace kalmeto {
namespace {

constexpr std::size_t kMaxShortText = 255;

// 10^0 .. 10^17, exact in Extended; they scale fraction digits.
constexpr Extended kPowersOfTen[18] = {
    1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L,
    1e9L, 1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L,
};

constexpr std::uint8_t kBitMasks[8] = {1, 2, 4, 8, 16, 32, 64, 128};

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsSeparator(char c) { return c == '.' || c == ','; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The whole-number reading with its stop position: 0 when the whole text was
// taken and held at least one digit, else the 1-based position of the first
// character not taken (text length + 1 when the text ran out without digits).
std::size_t ScanWhole(const char* s, std::size_t n, Int64& value) {
    // The index i is both the read position and the result: "12a" stops at i = 2 and returns 3,
    // and an empty text returns 1.
    std::size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    std::uint64_t magnitude = 0;
    bool anyDigit = false;
    if (hex) {
        while (i < n) {
            const int d = HexDigit(s[i]);
            // The test comes before the shift, so the top four bits are still free and no digit is
            // pushed out. A seventeenth significant hexadecimal digit therefore ends the scan.
            if (d < 0 || magnitude > (UINT64_MAX >> 4)) break;
            magnitude = (magnitude << 4) | static_cast<std::uint64_t>(d);
            anyDigit = true;
            ++i;
        }
        // Sixteen F digits give -1 here, not an overflow.
        auto v = static_cast<Int64>(magnitude);  // two's complement, as the hexadecimal says
        // Negation is done on the unsigned value because negating the lowest Int64 as a signed
        // number is undefined.
        value = negative ? static_cast<Int64>(0ULL - static_cast<std::uint64_t>(v)) : v;
    } else {
        // Stop before a digit that would overflow; the rest is not taken.
        const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : static_cast<std::uint64_t>(INT64_MAX);
        while (i < n && IsDigit(s[i])) {
            const auto d = static_cast<std::uint64_t>(s[i] - '0');
            // The first test keeps magnitude * 10 + d from wrapping, so the second can be trusted
            // to compare the true value. "9223372036854775808" stops at its last digit and returns
            // 19 with the value 922337203685477580; with a minus in front it is taken whole.
            if (magnitude > static_cast<std::uint64_t>(INT64_MAX / 10) || magnitude * 10 + d > limit) break;
            magnitude = magnitude * 10 + d;
            anyDigit = true;
            ++i;
        }
        value = negative ? static_cast<Int64>(0ULL - magnitude) : static_cast<Int64>(magnitude);
    }
    // A lone sign or a bare "0x" leaves no digit. The value is then 0, and the nonzero return
    // tells the caller that nothing was read.
    if (!anyDigit) value = 0;
    if (i == n && anyDigit) return 0;
    return i + 1;
}

// The number filter into a fixed buffer (no allocation on the readers' path).
struct Filtered {
    // Not zero-terminated and not initialised: only the first length characters may be read.
    char text[kMaxShortText];
    std::size_t length = 0;
    bool negative = false;
};

// Keeps the digits, a minus met before any digit or separator, and the first separator; other
// characters are skipped, not treated as the end. "1 234,50 руб." becomes "1234,50", and
// "abc-12,5x3.7" becomes "-12,537" because the second separator is dropped.
void Filter(std::string_view in, Filtered& out) {
    enum { Start, Integer, Fraction } state = Start;
    std::size_t len = 0;
    bool negative = false;
    for (char c : in) {
        // Anything after the 255th kept character is ignored, which also keeps the writes inside
        // the buffer.
        if (len == kMaxShortText) break;
        switch (state) {
            case Start:
                if (IsDigit(c)) { out.text[len++] = c; state = Integer; }
                else if (c == '-') { out.text[len++] = c; negative = true; state = Integer; }
                else if (IsSeparator(c)) { out.text[len++] = c; state = Fraction; }
                break;
            case Integer:
                if (IsDigit(c)) out.text[len++] = c;
                else if (IsSeparator(c)) { out.text[len++] = c; state = Fraction; }
                break;
            case Fraction:
                if (IsDigit(c)) out.text[len++] = c;
                break;
        }
    }
    // One dangling separator or minus is removed, so "5," becomes "5". The negative flag stays as
    // it was set, even when the minus itself is cut.
    if (len > 0) {
        const char last = out.text[len - 1];
        if (IsSeparator(last) || last == '-') --len;
    }
    out.length = len;
    out.negative = negative;
}

// The money texts the program itself writes, [-]d[,dddd] with at most 14
// integer digits, in whole units without going through Extended. For them
// the real reading and rounding give the same count: the three roundings
// on the way there err by less than 0.11 of a unit below 10^18 units.
bool ExactMoney(std::string_view text, Currency& value) {
    const char* s = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    const bool negative = n > 0 && s[0] == '-';
    if (negative) ++i;
    const std::size_t integerStart = i;
    std::uint64_t whole = 0;
    while (i < n && IsDigit(s[i])) {
        // A fifteenth integer digit sends the text to the slower reading. With fourteen, whole *
        // 10000 + fraction stays below 10^18 and fits a signed 64-bit count.
        if (i - integerStart == 14) return false;
        whole = whole * 10 + static_cast<std::uint64_t>(s[i] - '0');
        ++i;
    }
    if (i == integerStart) return false;
    std::uint64_t fraction = 0;
    if (i < n) {
        if (!IsSeparator(s[i])) return false;
        ++i;
        // Indexed by the number of fraction digits read, it brings the fraction to
        // ten-thousandths: in "12,5" one digit gives 5 * 1000 = 5000, so the units are 125000.
        static constexpr std::uint64_t kScale[5] = {10000, 1000, 100, 10, 1};
        std::size_t digits = 0;
        while (i < n && digits < 4 && IsDigit(s[i])) {
            fraction = fraction * 10 + static_cast<std::uint64_t>(s[i] - '0');
            ++digits;
            ++i;
        }
        // A fifth fraction digit or a trailing character ends up here. Such a text needs the
        // filter or rounding, which this function does not do.
        if (i != n) return false;
        fraction *= kScale[digits];
    }
    const std::uint64_t units = whole * 10000 + fraction;
    value = Currency::FromUnits(negative ? -static_cast<std::int64_t>(units) : static_cast<std::int64_t>(units));
    return true;
}

// Two 256-entry tables filled at compile time. Each byte first maps to itself, so bytes without a
// case partner pass through unchanged.
struct CaseTables {
    std::array<std::uint8_t, 256> upper{};
    std::array<std::uint8_t, 256> lower{};
    constexpr CaseTables() {
        for (int i = 0; i < 256; ++i) {
            upper[i] = static_cast<std::uint8_t>(i);
            lower[i] = static_cast<std::uint8_t>(i);
        }
        // Each pair fills one entry in each table: pair(0x61, 0x41) sets upper[0x61] to 0x41 and
        // lower[0x41] to 0x61. The lower-case byte must come first.
        auto pair = [this](int from, int to) {
            upper[from] = static_cast<std::uint8_t>(to);
            lower[to] = static_cast<std::uint8_t>(from);
        };
        for (int i = 0x61; i <= 0x7F; ++i) pair(i, i - 0x20);  // a..z and { | } ~ DEL
        for (int i = 0xE0; i <= 0xFF; ++i) pair(i, i - 0x20);  // а..я
        pair(0x83, 0x81);  // ѓ
        pair(0x9A, 0x8A);  // љ
        pair(0x9C, 0x8C);  // њ
        pair(0x9D, 0x8D);  // ќ
        pair(0x9E, 0x8E);  // ћ
        pair(0x9F, 0x8F);  // џ
        pair(0xA2, 0xA1);  // ў
        pair(0xB3, 0xB2);  // і
        pair(0xB4, 0xA5);  // ґ
        pair(0xB8, 0xA8);  // ё
        pair(0xBA, 0xAA);  // є
        pair(0xBE, 0xBD);  // ѕ
        pair(0xBF, 0xAF);  // ї
    }
};
constexpr CaseTables kCase;

// Works character by character: ASCII goes straight through the table, other characters are
// converted to Windows-1251, mapped and encoded again. Bytes that do not decode and characters
// without a Windows-1251 code are copied, so no text is lost.
std::string MapText(std::string_view utf8, const std::array<std::uint8_t, 256>& table) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[pos]);
        if (b < 0x80) {
            // Both tables map bytes below 0x80 to bytes below 0x80, so the result is still a
            // complete one-byte UTF-8 character.
            const auto mapped = table[b];
            out.push_back(static_cast<char>(mapped));
            ++pos;
            continue;
        }
        char32_t cp;
        const int len = DecodeUtf8(utf8, pos, cp);
        if (len == 0) {  // not UTF-8: keep the byte as it is
            out.push_back(utf8[pos]);
            ++pos;
            continue;
        }
        // A negative result means the character has no Windows-1251 code; its original bytes are
        // then copied.
        const int byte = CodePointToCp1251(cp);
        if (byte < 0) out.append(utf8.substr(pos, static_cast<std::size_t>(len)));
        else AppendUtf8(out, Cp1251ToCodePoint(table[static_cast<std::size_t>(byte)]));
        pos += static_cast<std::size_t>(len);
    }
    return out;
}

// Built at the first call, which reads the locale; later calls return the same string. Callers of
// DecimalSeparator hold a reference to it, so they see a later change. Assignment takes no lock:
// set the separator while no other thread is formatting.
std::string& SeparatorStorage() {
    static std::string separator = LocaleDecimalSeparator();
    return separator;
}

}  // namespace

FilteredNumber FilterNumber(std::string_view text) {
    Filtered f;
    Filter(text, f);
    FilteredNumber result;
    result.text.assign(f.text, f.length);
    result.negative = f.negative;
    return result;
}

// The stop position is ignored, so the leading part counts: "12abc" gives 12 and "abc" gives 0.
// The text is not filtered, hence "1 234" gives 1, while hexadecimal forms such as "$FF" (255) are
// understood.
Int64 ReadWholeNumber(std::string_view text) {
    Int64 value = 0;
    ScanWhole(text.data(), text.size(), value);
    return value;
}

// Splits the filtered text at the separator and scans each half as a whole number. For "12,345"
// the first scan gives 12 and stops at position 3, the second gives 345 from three digits, and 345
// / 10^3 is added to 12.
Extended ReadRealNumber(std::string_view text) {
    Filtered f;
    Filter(text, f);
    Int64 whole = 0;
    const std::size_t stop = ScanWhole(f.text, f.length, whole);
    if (stop == 0) return static_cast<Extended>(whole);
    // Drop the integer part with the character it stopped at; at most 17
    // fraction digits count (cut, not rounded).
    const std::size_t from = std::min(stop, f.length);
    // The 1-based stop position equals the 0-based index just after the separator, so no further
    // adjustment is needed.
    const char* rest = f.text + from;
    const std::size_t restLength = std::min<std::size_t>(f.length - from, 17);
    Int64 digits = 0;
    std::size_t scale = ScanWhole(rest, restLength, digits);
    // A full scan returns 0, so the digit count has to come from the length; it selects the power
    // of ten. An empty rest returns 1 with the value 0, which makes the fraction 0.
    if (scale == 0) scale = restLength;
    if (scale > 17) scale = 17;
    const Extended fraction = static_cast<Extended>(digits) / kPowersOfTen[scale];
    const Extended integer = static_cast<Extended>(whole);
    // The sign comes from the filter because the integer part can lose it: in "-0,5" whole is 0,
    // and only the flag makes the result -0.5.
    return f.negative ? integer - fraction : integer + fraction;
}

// "12,34567" has too many fraction digits for ExactMoney, so it is read as a real, scaled to
// 123456.7 and rounded to 123457 units.
Currency ReadMoney(std::string_view text) {
    Currency exact;
    if (ExactMoney(text, exact)) return exact;
    return RoundMoney(ReadRealNumber(text));
}

Currency RoundMoney(Extended x) {
    const Extended scaled = x * 10000.0L;
    // Must precede the range test: NaN compares false with both bounds, so it would slip through
    // to an integer conversion that is undefined for it.
    if (!std::isfinite(scaled)) throw InvalidOperationError();
    // The current rounding mode: to nearest, ties to even. rint rather than
    // nearbyint: the latter saves and restores the FPU state on every call.
    const Extended rounded = std::rint(scaled);
    if (rounded < -9223372036854775808.0L || rounded > 9223372036854775807.0L)
        throw InvalidOperationError();
    return Currency::FromUnits(static_cast<std::int64_t>(rounded));
}

std::string FormatWholeNumber(Int64 value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string FormatReal(Extended value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    // 15 significant digits, rounded to nearest: d.dddddddddddddde[+-]x
    char buf[64];
    // Precision 14 plus the leading digit makes fifteen digits, exactly the size of the array
    // below. The sign is left out here and written separately.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(r.ptr - buf)));
    char digits[15];
    std::size_t count = 0;
    for (const char* p = buf; p < e; ++p)
        if (IsDigit(*p)) digits[count++] = *p;
    int exponent = 0;
    // from_chars accepts a minus but not a plus, so a plus is stepped over.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
    while (count > 1 && digits[count - 1] == '0') --count;

    const std::string& sep = DecimalSeparator();
    std::string out;
    out.reserve(32);
    if (value < 0) out.push_back('-');
    // Plain notation covers exponents -5 to 14: 0.00001234 is written out in full, while 10^15
    // becomes "1E15".
    if (exponent >= -5 && exponent <= 14) {
        if (exponent >= 0) {
            // When trimming left fewer digits than the integer part needs, zeros fill it up: 1200
            // has the digits 12 and the exponent 3, so two zeros are added.
            const auto intDigits = static_cast<std::size_t>(exponent) + 1;
            for (std::size_t i = 0; i < intDigits; ++i) out.push_back(i < count ? digits[i] : '0');
            if (count > intDigits) {
                out += sep;
                out.append(digits + intDigits, count - intDigits);
            }
        } else {
            out.push_back('0');
            out += sep;
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out.append(digits, count);
        }
    } else {
        out.push_back(digits[0]);
        if (count > 1) {
            out += sep;
            out.append(digits + 1, count - 1);
        }
        out.push_back('E');
        char ebuf[8];
        const auto er = std::to_chars(ebuf, ebuf + sizeof ebuf, exponent);
        out.append(ebuf, er.ptr);
    }
    return out;
}

// Uses integer arithmetic throughout, so each stored ten-thousandth appears exactly.
std::string FormatMoney(Currency value) {
    const std::int64_t units = value.Units();
    // The unsigned subtraction also gives the right magnitude for the lowest 64-bit value, which
    // has no positive signed counterpart.
    const std::uint64_t magnitude = units < 0 ? 0ULL - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string out;
    if (units < 0) out.push_back('-');
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude / 10000);
    out.append(buf, r.ptr);
    auto fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction != 0) {
        char digits[4];
        // Filled from the right so that leading zeros survive: 120050 units leave the fraction 50,
        // which becomes "0050" and is trimmed to "005". The trimming loop below ends because a
        // nonzero fraction has a nonzero digit.
        for (int i = 3; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        std::size_t count = 4;
        while (digits[count - 1] == '0') --count;
        out += DecimalSeparator();
        out.append(digits, count);
    }
    return out;
}

// Rounds to four decimals as money does, and throws as RoundMoney does, but then writes at most
// fifteen significant digits. 123456789012.3456 thus loses its last decimal and ends in 346, where
// FormatMoney would keep all four.
std::string FormatRoundedReal(Extended value) {
    const Currency rounded = RoundMoney(value);
    std::string text = FormatReal(static_cast<Extended>(rounded.Units()) / 10000.0L);
    if (text.size() > kMaxShortText) text.resize(kMaxShortText);
    return text;
}

// Bit 0 is the lowest. An index outside 0 to 7 answers false before the mask table is read.
bool BitIsSet(std::uint8_t value, int index) {
    if (index < 0 || index > 7) return false;
    return (value & kBitMasks[index]) != 0;
}

Extended FromPercent(Extended x) { return x / 100.0L; }
Extended ToPercent(Extended x) { return x * 100.0L; }

std::int16_t DaysInYear(std::int32_t year) { return year % 4 == 0 ? 366 : 365; }

std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return out;
}

// Without the check, floating-point division by zero would give infinity or NaN and carry on.
// Minus zero equals 0 and throws too.
Extended Divide(Extended a, Extended b) {
    if (b == 0) throw DivisionByZeroError();
    return a / b;
}

std::uint8_t UpperLetter(std::uint8_t byte) { return kCase.upper[byte]; }
std::uint8_t LowerLetter(std::uint8_t byte) { return kCase.lower[byte]; }
std::string UpperText(std::string_view utf8) { return MapText(utf8, kCase.upper); }
std::string LowerText(std::string_view utf8) { return MapText(utf8, kCase.lower); }

std::string LocaleDecimalSeparator() {
    // Only "," or ".": see SetDecimalSeparator.
    std::string result = ".";
    // A locale object of its own: the process locale stays as it is.
    locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (loc != static_cast<locale_t>(nullptr)) {
        // The returned string may belong to the locale object, so it is compared before that
        // object is freed.
        const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
        if (radix && std::strcmp(radix, ",") == 0) result = ",";
        ::freelocale(loc);
    }
    return result;
}

const std::string& DecimalSeparator() { return SeparatorStorage(); }

// The readers know only the comma and the full stop; any other separator
// would write numbers the program cannot read back, so it becomes ".".
void SetDecimalSeparator(std::string separator) {
    SeparatorStorage() = separator == "," ? std::string(",") : std::string(".");
}

// Stricter than the readers: a plus sign, blanks, hexadecimal and stray characters all fail, even
// where ScanWhole or Filter would accept them.
bool IsExactNumberText(std::string_view text, TNumberKind kind) {
    if (kind == TNumberKind::None || text.empty()) return true;
    std::size_t i = 0;
    if (text[0] == '-') ++i;
    std::size_t whole = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++whole;
    if (kind == TNumberKind::Whole || kind == TNumberKind::Byte) {
        if (whole == 0 || i != text.size()) return false;
        Int64 value = 0;
        // Only digits and an optional minus get this far, so a nonzero stop can only mean a digit
        // that did not fit.
        if (ScanWhole(text.data(), text.size(), value) != 0) return false;  // overflow
        return kind == TNumberKind::Whole || (value >= 0 && value <= 255);
    }
    std::size_t fraction = 0;
    if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++fraction;
        if (fraction == 0) return false;
    }
    // ",5" passes because one digit on either side is enough, while a lone "-" fails.
    return i == text.size() && whole + fraction > 0;
}

// Returns an empty mark for an exact text, otherwise the value as the readers and writers see it.
// The range of Whole and Byte is already tested by IsExactNumberText; money needs a trial reading.
std::string NumberMark(std::string_view text, TNumberKind kind) {
    if (IsExactNumberText(text, kind)) {
        if (kind != TNumberKind::Money || text.empty()) return {};
        // Digits as typed, and still no amount the program can hold.
        try {
            // Called only for its exception: "1000000000000000" is well formed, but 10^19 units
            // exceed the 64-bit count.
            ReadMoney(text);
            return {};
        } catch (const ArithmeticError&) {
            return "Число вне допустимого диапазона";
        }
    }
    std::string counted;
    try {
        switch (kind) {
        case TNumberKind::Whole: counted = FormatWholeNumber(ReadWholeNumber(text)); break;
        // The cast keeps the lowest byte, so "300" is reported as 44 and "-1" as 255.
        case TNumberKind::Byte: counted = FormatWholeNumber(static_cast<std::uint8_t>(ReadWholeNumber(text))); break;
        case TNumberKind::Real: counted = FormatReal(ReadRealNumber(text)); break;
        case TNumberKind::Money: counted = FormatMoney(ReadMoney(text)); break;
        case TNumberKind::None: return {};
        }
    } catch (const ArithmeticError&) {
        return "Число вне допустимого диапазона";
    }
    return "Учтено как " + counted;
}

// At least one digit is required: "1 000,5%" passes and a lone "-" does not. The order of the
// characters is not checked.
bool IsFigureText(std::string_view text) {
    bool digit = false;
    for (char c : text) {
        if (IsDigit(c)) digit = true;
        else if (c != '-' && c != '+' && c != ',' && c != '.' && c != '%' && c != ' ' && c != 'E' && c != 'e')
            return false;
    }
    return digit;
}

namespace {
bool showDigitGroups = false;
}  // namespace

bool ShowDigitGroups() { return showDigitGroups; }
void SetShowDigitGroups(bool on) { showDigitGroups = on; }

// Text that already has spaces fails the exactness test and comes back unchanged, so grouping
// twice does no harm.
std::string GroupDigits(std::string_view text) {
    if (!IsExactNumberText(text, TNumberKind::Real)) return std::string(text);
    const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    std::size_t end = start;
    while (end < text.size() && IsDigit(text[end])) ++end;
    const std::size_t digits = end - start;
    if (digits < 4) return std::string(text);
    std::string out;
    out.reserve(text.size() + digits / 3);
    out.append(text.substr(0, start));
    for (std::size_t i = 0; i < digits; ++i) {
        // Counts the digits still to come, so groups align from the right: with seven digits a
        // space falls before indexes 1 and 4, giving "1 234 567".
        if (i > 0 && (digits - i) % 3 == 0) out.push_back(' ');
        out.push_back(text[start + i]);
    }
    out.append(text.substr(end));
    return out;
}

std::string ShownNumber(std::string_view text, TNumberKind kind) {
    if (!showDigitGroups || kind == TNumberKind::Whole || kind == TNumberKind::Byte) return std::string(text);
    return GroupDigits(text);
}

}  // namespace kalmeto
