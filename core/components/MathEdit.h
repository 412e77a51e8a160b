#pragma once
// The one-line number field: typed access to its text, and the checks of typed
// input against a number kind. Changes made through the typed properties are
// the program's own: they raise nothing but the form's OnChange handler.
#include <functional>
#include <string>

#include "base/Numbers.h"
#include "components/Controls.h"

namespace kalmeto {

class Dialogs;

enum TDigitType { dtNone, dtByte, dtShortInt, dtSmallInt, dtLongInt, dtInt64, dtExtended, dtCurrency };

class TMathEdit;
// strEr: the rejected text (at most 255 characters); what a handler writes
// into it is not used.
using TOnErrorTextChange = std::function<void(TMathEdit& sender, std::string& strEr)>;

class TMathEdit : public TEdit {
public:
    explicit TMathEdit(std::string name = {}, Dialogs* dialogs = nullptr);

    // The messages of rejected input go through this port (none: no message).
    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

    TDigitType DigitTypeText() const { return digitType_; }
    virtual void SetDigitTypeText(TDigitType value);

    Int64 TextInt64() const;
    Extended TextExt() const;
    Currency TextCurr() const;  // throws ArithmeticError outside the Currency range
    void SetTextInt64(Int64 value);
    void SetTextExt(Extended value);
    void SetTextCurr(Currency value);
    void SetTextMoney(Extended value);  // rounded to 1/10000 first

    void SetNoMinus(bool value);
    bool ShowErrorMessage = true;
    // What the text stands for, for marking a text that does not read exactly
    // as such a number (the readers still take any text).
    TNumberKind NumberKind = TNumberKind::None;
    // "" or how the text is counted ("Учтено как 12").
    std::string Mark() const override { return NumberMark(Text(), NumberKind); }

    // OnChange (TEdit's) is the form's own handler: it runs first on every
    // change of the text, the program's included.
    NotifyEvent OnExternChange;
    TOnErrorTextChange OnErrorChange;
    NotifyEvent OnCorrectChange;

    bool InternalChange() const { return internal_; }

    // Brings the text into the form of its kind.
    virtual void Normalize();
    // The change handler: runs on every change of the text.
    virtual void TextChanged();

protected:
    void TextDidChange() override { TextChanged(); }

private:
    // The minus check; false when it refused (and removed) a minus.
    bool CheckMinus();
    void Message(const std::string& text);
    void SetTextInternally(std::string text);

    Dialogs* dialogs_ = nullptr;
    TDigitType digitType_ = dtNone;
    bool internal_ = false;
    bool noMinus_ = false;
};

}  // namespace kalmeto
