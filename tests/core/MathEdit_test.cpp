/*
 * Checks a number field that filters what the user types, with a fake dialog box and counters hung
 * on the field's events. SetText plays the user: the text is judged against the current kind and
 * is either accepted with OnCorrectChange or refused with a message and OnErrorChange. The typed
 * writers such as SetTextCurr play the program and skip that check. The kind and the minus ban
 * therefore have to be set before the typing they are to judge. The last tests turn to the dialog
 * fake itself, its script of answers and its record of boxes.
 */
#include "components/MathEdit.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeDialogs.h"

namespace kalmeto {
namespace {

using test::BoxKind;
using test::FakeDialogs;

// Puts a comma in the shared decimal separator for one scope. The initialiser reads the old value
// before the body overwrites it, and the destructor brings it back even when an ASSERT leaves the
// test early.
class CommaSeparator {
public:
    CommaSeparator() : saved_(DecimalSeparator()) { SetDecimalSeparator(","); }
    ~CommaSeparator() { SetDecimalSeparator(saved_); }
private:
    std::string saved_;
};

// An edit with every event counted, as a window would wire it.
struct MathEditTest : ::testing::Test {
    FakeDialogs dialogs;
    // The edit takes the address of dialogs, so dialogs has to be declared first: members are
    // built in this order and destroyed in reverse.
    TMathEdit edit{"ERash", &dialogs};
    int changes = 0, extern_ = 0, correct = 0;
    std::vector<std::string> errors;
    void SetUp() override {
        edit.OnChange = [this] { ++changes; };
        edit.OnExternChange = [this] { ++extern_; };
        edit.OnCorrectChange = [this] { ++correct; };
        edit.OnErrorChange = [this](TMathEdit&, std::string& s) { errors.push_back(s); };
    }
    // The user types the texts one after the other (each a change of the field).
    void Type(const std::vector<std::string>& texts) {
        for (const auto& t : texts) edit.SetText(t);
    }
};

TEST_F(MathEditTest, KindNoneAcceptsEveryChangeAndProgramWritesRaiseOnlyOnChange) {
    Type({"a", "ab", "-5"});
    EXPECT_EQ(correct, 3);
    EXPECT_EQ(changes, 3);
    edit.SetNoMinus(true);  // the ban needs a kind
    Type({"-6"});
    EXPECT_EQ(correct, 4);
    EXPECT_EQ(edit.Text(), "-6");

    CommaSeparator comma;
    // Currency counts in 1/10000, so 25000 units show as 2,5. The money write below rounds to the
    // same four places, 1.23456 to 1,2346.
    edit.SetTextCurr(Currency::FromUnits(25000));
    EXPECT_EQ(edit.Text(), "2,5");
    edit.SetTextMoney(1.23456L);
    EXPECT_EQ(edit.Text(), "1,2346");
    edit.SetTextInt64(-3);
    edit.SetTextExt(0.5L);
    EXPECT_EQ(edit.Text(), "0,5");
    // Four typed texts and four program writes make 8 changes. The program writes alone raise
    // OnExternChange, and they leave the count of accepted input at 4.
    EXPECT_EQ(changes, 8);
    EXPECT_EQ(correct, 4);
    EXPECT_EQ(extern_, 4);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_FALSE(edit.InternalChange());
}

TEST_F(MathEditTest, TypedReadsNeverFail) {
    edit.SetText("12abc");
    // Without a kind the field keeps 12abc as it is, and the reader takes the leading digits.
    EXPECT_EQ(edit.TextInt64(), 12);
    edit.SetText("");
    EXPECT_EQ(edit.TextInt64(), 0);
    EXPECT_EQ(edit.TextExt(), 0.0L);
    EXPECT_EQ(edit.TextCurr().Units(), 0);
    edit.SetText("1,23456");
    // 1.23456 is 12345.6 units, rounded to 12346. No separator is set here, so the reader has to
    // take the comma by itself.
    EXPECT_EQ(edit.TextCurr().Units(), 12346);
}

// Rejected input: the normalised text stays, the message shows the typed text.
TEST_F(MathEditTest, RejectedInputIsReplacedAnnouncedAndReported) {
    struct Case {
        TDigitType kind;
        bool noMinus;
        std::string start, typed, result, message;
        bool accepted;
    };
    // Fields in order: kind, minus ban, start, typed, result, message, accepted. The last three
    // rows show the ban at work: -7 becomes 7 with the ban's own message, while 7 under the ban
    // and -7 without it pass untouched.
    const std::vector<Case> cases = {
        {dtInt64, false, "", "-", "0", "Неправильный ввод целого числа — \"-\" !", false},
        {dtInt64, false, "", "12a", "12", "Неправильный ввод целого числа — \"12a\" !", false},
        {dtExtended, false, "1", "1,", "1", "Неправильный ввод дробного числа — \"1,\" !", false},
        {dtCurrency, false, "", "x5", "5", "Неправильный ввод дробного числа — \"x5\" !", false},
        {dtExtended, true, "", "-7", "7", "Ввод отрицательного числа запрещён!", false},
        {dtExtended, true, "", "7", "7", "", true},
        {dtExtended, false, "", "-7", "-7", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FakeDialogs d;
        TMathEdit e("E", &d);
        e.SetDigitTypeText(c.kind);
        e.SetNoMinus(c.noMinus);
        e.SetTextExt(0);  // the program's write: no check
        e.SetTextInt64(0);
        // The start text goes through the user's check too, so boxes are cleared after it, and the
        // handlers are attached later still. What is counted below belongs to the typed text
        // alone.
        e.SetText(c.start);
        d.ClearBoxes();
        int correctChanges = 0;
        std::vector<std::string> rejected;
        e.OnCorrectChange = [&] { ++correctChanges; };
        e.OnErrorChange = [&](TMathEdit&, std::string& s) { rejected.push_back(s); };
        e.SetText(c.typed);
        EXPECT_EQ(e.Text(), c.result);
        EXPECT_EQ(correctChanges, c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_TRUE(d.Boxes().empty());
            EXPECT_TRUE(rejected.empty());
            continue;
        }
        // An ASSERT, because the lines below index the first box.
        ASSERT_EQ(d.Boxes().size(), 1u);
        EXPECT_EQ(d.Boxes()[0].kind, BoxKind::Message);
        EXPECT_EQ(d.Boxes()[0].caption, "Kalmeto");
        EXPECT_EQ(d.Boxes()[0].text, c.message);
        EXPECT_EQ(rejected, std::vector<std::string>{c.typed});
        // A refusal also leaves a request to select the whole text; taking it here shows that it
        // was pending.
        EXPECT_TRUE(e.TakeSelectAllRequest());
    }
}

// Spaces between the digits of the whole part group them, as the readers
// take them: such a text stands as typed, key by key, and reads as its
// number; a space anywhere else is refused as before.
TEST_F(MathEditTest, DigitGroupSpacesStandAsTyped) {
    CommaSeparator comma;
    edit.SetDigitTypeText(dtCurrency);
    struct Case {
        std::string typed, shown;
        std::int64_t units;  // the reading, in 1/10000
    };
    // Units are the value times 10000: "1 500 000" reads as 1500000 and gives 15000000000. In the
    // refused rows the reading is that of the cleaned text, so "1,5 " becomes "1,5" and 15000.
    const Case cases[] = {
        {"1 ", "1 ", 10000},
        {"1 500 000", "1 500 000", 15000000000},
        {"12 500,5", "12 500,5", 125005000},
        {"-2 000", "-2 000", -20000000},
        {"1\u00A0500\u00A0000", "1\u00A0500\u00A0000", 15000000000},  // no-break
        {"1\u202F500", "1\u202F500", 15000000},                       // narrow no-break
        {" 15", "15", 150000},                                        // before the digits
        {"1,5 ", "1,5", 15000},                                       // in the fraction
        {"1 a", "1", 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        errors.clear();
        // Emptying the field is itself accepted for this kind: errors was cleared just before, and
        // the rows that stand as typed still expect it empty.
        edit.SetText("");
        edit.SetText(c.typed);
        EXPECT_EQ(edit.Text(), c.shown);
        EXPECT_EQ(edit.TextCurr().Units(), c.units);
        // Accepted and unchanged go together: an error is reported exactly when the shown text
        // differs from the typed one.
        EXPECT_EQ(errors.empty(), c.typed == c.shown);
    }
}

// The ban is on, yet the message is the one for a malformed number, because a lone minus is not a
// negative number. The fraction kind leaves an empty text, where the whole-number kind in the
// table above leaves 0.
TEST_F(MathEditTest, KeyByKeyALoneMinusIsDroppedByTheFilter) {
    edit.SetDigitTypeText(dtExtended);
    edit.SetNoMinus(true);
    Type({"-"});
    EXPECT_EQ(edit.Text(), "");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Неправильный ввод дробного числа — \"-\" !"});
    EXPECT_EQ(errors, std::vector<std::string>{"-"});
}

TEST_F(MathEditTest, SilentErrorsStillReplaceAndReport) {
    // The switch silences the box and nothing else; the replacement and OnErrorChange still
    // happen.
    edit.ShowErrorMessage = false;
    edit.SetDigitTypeText(dtInt64);
    Type({"5x"});
    EXPECT_EQ(edit.Text(), "5");
    EXPECT_EQ(errors, std::vector<std::string>{"5x"});
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(correct, 0);
}

TEST_F(MathEditTest, SettingTheKind) {
    edit.SetText("12a");
    // Counted after the typing, so that the one extra change expected below is the normalising of
    // 12a to 12.
    const int before = changes;
    edit.SetDigitTypeText(dtLongInt);
    EXPECT_EQ(edit.DigitTypeText(), dtInt64);
    EXPECT_EQ(edit.Text(), "12a");  // whole-number kinds fold without touching the text
    edit.SetDigitTypeText(dtExtended);
    EXPECT_EQ(edit.Text(), "12");  // normalised at once, silently
    EXPECT_EQ(changes, before + 1);
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(correct, 1);  // the user's 12a, accepted while the kind was dtNone
}

TEST_F(MathEditTest, NoMinusChecksTheTextAtOnce) {
    edit.SetDigitTypeText(dtInt64);
    edit.SetTextInt64(-4);
    // The -4 got in as a program write. Switching the ban on checks it at once and, unlike a
    // change of kind, shows the message.
    edit.SetNoMinus(true);
    EXPECT_EQ(edit.Text(), "4");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Ввод отрицательного числа запрещён!"});
    EXPECT_EQ(errors, std::vector<std::string>{"-4"});
    EXPECT_EQ(correct, 0);
}

TEST_F(MathEditTest, TextsOver255CharactersAreRejectedButKept) {
    // One character over the limit. The field keeps all 256, while the message and the error event
    // carry the first 255.
    const std::string longText(256, '1');
    Type({longText});
    EXPECT_EQ(edit.Text(), longText);
    EXPECT_EQ(correct, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::string(255, '1'));
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0], "Неправильный ввод числа — \"" + std::string(255, '1') + "\" !");
    // Counted in characters, not bytes: 255 Cyrillic letters are accepted.
    std::string cyr;
    // Each letter takes two bytes in UTF-8, so the text is 510 bytes long and still within the
    // limit.
    for (int i = 0; i < 255; ++i) cyr += "ж";
    const int before = correct;
    Type({cyr});
    EXPECT_EQ(correct, before + 1);
}

TEST_F(MathEditTest, WithoutDialogsRejectedInputIsStillReported) {
    TMathEdit e("E");
    std::vector<std::string> errs;
    e.OnErrorChange = [&](TMathEdit&, std::string& s) { errs.push_back(s); };
    e.SetDigitTypeText(dtInt64);
    e.SetText("z");
    EXPECT_EQ(e.Text(), "0");
    EXPECT_EQ(errs, std::vector<std::string>{"z"});
}

// The fake itself: questions come from the script, in order and of their kind.
TEST(FakeDialogs, AnswersFromTheScriptAndRecordsEveryBox) {
    FakeDialogs d;
    // Answers are used up in this order. Warn and ShowError ask nothing and take none; nullopt
    // stands for a file dialog that was cancelled.
    d.AnswerOkCancel(true).AnswerYesNoCancel(1).AnswerSaveFile(std::string("/tmp/a.biz")).AnswerOpenFile(std::nullopt);
    EXPECT_TRUE(d.AskOkCancel("q1"));
    d.Warn("w");
    EXPECT_EQ(d.AskYesNoCancel("q2"), 1);
    std::string path;
    EXPECT_TRUE(d.SaveFileDialog("/home/x.biz", path));
    EXPECT_EQ(path, "/tmp/a.biz");
    EXPECT_FALSE(d.OpenFileDialog("", path));
    d.ShowError("Kalmeto", "e");
    // For the file dialogs the recorded text is the path passed in, not the answer.
    EXPECT_EQ(d.Texts(), (std::vector<std::string>{"q1", "w", "q2", "/home/x.biz", "", "e"}));
    EXPECT_EQ(d.Boxes()[0].caption, "Внимание");
    EXPECT_EQ(d.Count(BoxKind::Warn), 1u);
    EXPECT_EQ(d.UnansweredCount(), 0u);
}

TEST(FakeDialogs, UnscriptedQuestionsFailTheTest) {
    // The macro wants exactly one non-fatal failure containing the given text. The fake lives
    // inside the statement so that a failure raised by its destructor is caught as well.
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDialogs d;
            EXPECT_FALSE(d.AskOkCancel("who asked?"));
        },
        "unexpected AskOkCancel");
    // The wrong question gets the fallback 2 and leaves the scripted answer in place. Asking for
    // it afterwards uses it up; otherwise the destructor would add a second failure and the macro
    // would not match.
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDialogs d;
            d.AnswerOkCancel(true);
            EXPECT_EQ(d.AskYesNoCancel("wrong kind"), 2);
            d.AskOkCancel("now");
        },
        "expected AskOkCancel, got AskYesNoCancel");
    // An answer left over when the fake is destroyed is a failure too.
    EXPECT_NONFATAL_FAILURE({ FakeDialogs d; d.AnswerYesNoCancel(0); }, "never asked for");
}

}  // namespace
}  // namespace kalmeto
