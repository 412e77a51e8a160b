#pragma once
// Numbers as text: the readers that never refuse a text, the formats every
// cell and field is written in, money rounding and a few small helpers.
// Texts are UTF-8 in memory.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kalmeto {

using Int64 = std::int64_t;
// Every intermediate result of the calculation (80-bit on x86-64).
using Extended = long double;

// Raised by checked division and by rounding as money out of range or of
// NaN/infinity; only the recalculation's guard catches it.
class ArithmeticError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A result that is no number or lies beyond the money range.
class InvalidOperationError : public ArithmeticError {
public:
    InvalidOperationError() : ArithmeticError("Invalid floating point operation") {}
};
class DivisionByZeroError : public ArithmeticError {
public:
    DivisionByZeroError() : ArithmeticError("Floating point division by zero") {}
};

// A signed count of 1/10000 units: every amount that is shown, stored or typed.
class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency FromUnits(std::int64_t units) { Currency c; c.units_ = units; return c; }
    constexpr std::int64_t Units() const { return units_; }
    Extended ToExtended() const { return static_cast<Extended>(units_) / 10000.0L; }
    friend constexpr bool operator==(Currency a, Currency b) { return a.units_ == b.units_; }
    friend constexpr bool operator!=(Currency a, Currency b) { return a.units_ != b.units_; }
    friend constexpr bool operator<(Currency a, Currency b) { return a.units_ < b.units_; }
private:
    std::int64_t units_ = 0;
};

struct FilteredNumber {
    std::string text;   // at most 255 characters
    bool negative = false;
};

FilteredNumber FilterNumber(std::string_view text);
Int64 ReadWholeNumber(std::string_view text);
Extended ReadRealNumber(std::string_view text);
Currency ReadMoney(std::string_view text);           // throws ArithmeticError out of range
Currency RoundMoney(Extended x);                     // x * 10000, ties to even; throws ArithmeticError
std::string FormatWholeNumber(Int64 value);
std::string FormatReal(Extended value);              // the general float format
std::string FormatMoney(Currency value);             // the general money format
std::string FormatRoundedReal(Extended value);
bool BitIsSet(std::uint8_t value, int index);
Extended FromPercent(Extended x);
Extended ToPercent(Extended x);
std::int16_t DaysInYear(std::int32_t year);
std::string Quoted(std::string_view text);

// Checked division for the places where a zero divisor is an arithmetic error.
Extended Divide(Extended a, Extended b);

// The letter-case tables over Windows-1251 bytes, and the same mapping applied
// to the characters of a UTF-8 text (characters outside Windows-1251 unchanged).
std::uint8_t UpperLetter(std::uint8_t byte);
std::uint8_t LowerLetter(std::uint8_t byte);
std::string UpperText(std::string_view utf8);
std::string LowerText(std::string_view utf8);

// The regional decimal separator used by every written number: read once from
// LC_NUMERIC of the environment's locale, or set (headless commands, tests).
const std::string& DecimalSeparator();
// Only "," and "." are kept (the readers accept no other); anything else means ".".
void SetDecimalSeparator(std::string separator);
// The separator LC_NUMERIC of the environment asks for, read now ("." when the
// locale is unknown or uses another character); the process locale is left as it is.
std::string LocaleDecimalSeparator();

// What a cell or field holds, for telling the user how its text is counted.
// Byte: a whole number kept in one byte (0 to 255), as a project file keeps
// the shifts per day; another whole number counts as its lowest byte.
enum class TNumberKind { None, Whole, Real, Money, Byte };
// Whether the text reads exactly as a number of the kind: digits with an
// optional leading minus, and for real numbers and money one separator
// ("," or ".") with digits after it. The empty text and kind None pass.
bool IsExactNumberText(std::string_view text, TNumberKind kind);
// "" for a text that reads exactly as a number the program can hold;
// otherwise what the readers take it for, "Учтено как 12", or that it lies
// beyond money.
std::string NumberMark(std::string_view text, TNumberKind kind);
// Figures on screen: the whole digits of a plain number text ([-]digits with
// an optional separator and fraction) in groups of three parted by spaces,
// "17220154,7661" -> "17 220 154,7661"; any other text as it is. For the
// windows only: what cells and fields hold, files and reports never group.
std::string GroupDigits(std::string_view text);
// Whether the windows show digit groups (the option "Разделять разряды");
// off until the options say so.
bool ShowDigitGroups();
void SetShowDigitGroups(bool on);
// A text as a window shows it: grouped while ShowDigitGroups is on, except
// for whole numbers and bytes (a year, a count of days).
std::string ShownNumber(std::string_view text, TNumberKind kind);
// A figure is shown whole: a text of digits with signs, separators, blanks,
// exponents and percent signs only. Other texts may be shortened on screen.
bool IsFigureText(std::string_view text);

}  // namespace kalmeto
