#include "components/MathEdit.h"

#include "base/Cp1251.h"
#include "ports/Dialogs.h"
#include "base/FlagScope.h"

namespace kalmeto {

namespace {

// The caption of the edit's message boxes: the application's title.
constexpr const char* kApplicationTitle = "Kalmeto";
constexpr std::size_t kMaxTyped = 255;

// The kind's word of the error message.
const char* KindWord(TDigitType kind) {
    switch (kind) {
    case dtExtended:
    case dtCurrency: return "дробного";
    case dtNone: return "";
    default: return "целого";
    }
}

// The spaces that may group the digits of a number's whole part, as the
// readers skip them: the ordinary, the no-break and the narrow no-break one.
std::size_t GroupSpaceLength(std::string_view text, std::size_t at) {
    if (text.compare(at, 1, " ") == 0) return 1;
    if (text.compare(at, 2, "\xC2\xA0") == 0) return 2;
    if (text.compare(at, 3, "\xE2\x80\xAF") == 0) return 3;
    return 0;
}

// The text without the spaces that follow a digit of its whole part: what
// is left must be the filtered number for the text to stand as typed.
std::string WithoutDigitGroups(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inWhole = false;
    for (std::size_t i = 0; i < text.size();) {
        if (inWhole) {
            if (const std::size_t n = GroupSpaceLength(text, i)) {
                i += n;
                continue;
            }
        }
        const char c = text[i++];
        if (c >= '0' && c <= '9') {
            if (!inWhole && (out.empty() || out == "-")) inWhole = true;
        } else {
            inWhole = false;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

TMathEdit::TMathEdit(std::string name, Dialogs* dialogs) : TEdit(std::move(name)), dialogs_(dialogs) {}

void TMathEdit::SetDigitTypeText(TDigitType value) {
    switch (value) {
    case dtByte:
    case dtSmallInt:
    case dtLongInt:
    case dtInt64:
        digitType_ = dtInt64;
        break;
    default:
        digitType_ = value;
        Normalize();
        break;
    }
}

Int64 TMathEdit::TextInt64() const { return ReadWholeNumber(Text()); }
Extended TMathEdit::TextExt() const { return ReadRealNumber(Text()); }
Currency TMathEdit::TextCurr() const { return ReadMoney(Text()); }

void TMathEdit::SetTextInternally(std::string text) {
    FlagScope scope(internal_);
    SetText(std::move(text));
}

void TMathEdit::SetTextInt64(Int64 value) { SetTextInternally(FormatWholeNumber(value)); }
void TMathEdit::SetTextExt(Extended value) { SetTextInternally(FormatReal(value)); }
void TMathEdit::SetTextCurr(Currency value) { SetTextInternally(FormatMoney(value)); }
void TMathEdit::SetTextMoney(Extended value) { SetTextInternally(FormatRoundedReal(value)); }

void TMathEdit::SetNoMinus(bool value) {
    if (value == noMinus_) return;
    noMinus_ = value;
    CheckMinus();
}

void TMathEdit::Normalize() {
    if (digitType_ == dtNone) return;
    FlagScope scope(internal_);
    if (digitType_ == dtExtended || digitType_ == dtCurrency) {
        // "1 500 000" is a number as typed: the readers skip its group spaces.
        std::string filtered = FilterNumber(Text()).text;
        if (WithoutDigitGroups(Text()) != filtered) SetText(std::move(filtered));
    } else
        SetText(FormatWholeNumber(ReadWholeNumber(Text())));
}

void TMathEdit::Message(const std::string& text) {
    if (dialogs_) dialogs_->ShowMessage(kApplicationTitle, text);
}

bool TMathEdit::CheckMinus() {
    if (!noMinus_ || digitType_ == dtNone || Text().empty() || Text()[0] != '-') return true;
    FlagScope scope(internal_);
    // A copy, since SetText replaces the text while the handler still gets it with its minus: for
    // "-5" the field shows "5" and OnErrorChange receives "-5".
    const std::string before = Text();
    if (ShowErrorMessage) Message("Ввод отрицательного числа запрещён!");
    SetText(before.substr(1));
    if (OnErrorChange) {
        std::string rejected(Utf8Prefix(before, kMaxTyped));
        OnErrorChange(*this, rejected);
    }
    SelectAll();
    return false;
}

void TMathEdit::TextChanged() {
    Fire(OnChange);
    if (internal_) return;
    // Taken before Normalize, which may replace the text: the comparison below needs what was
    // typed.
    const std::string typed(Utf8Prefix(Text(), kMaxTyped));
    Normalize();
    Fire(OnExternChange);
    if (Text() != typed) {
        if (ShowErrorMessage) {
            std::string message = "Неправильный ввод ";
            const std::string word = KindWord(digitType_);
            if (!word.empty()) message += word + " ";
            message += "числа — \"" + typed + "\" !";
            Message(message);
        }
        if (OnErrorChange) {
            std::string rejected = typed;
            OnErrorChange(*this, rejected);
        }
        SelectAll();
        return;
    }
    // Reached only by text that Normalize left as typed. A refused minus has raised OnErrorChange
    // by then, so OnCorrectChange stays silent.
    if (CheckMinus()) Fire(OnCorrectChange);
}

}  // namespace kalmeto
