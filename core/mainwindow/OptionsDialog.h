#pragma once
// The options dialog "Настройки программы": the defaults for new projects,
// the length of the recent projects list, what to do at start and the hint
// switch. It exists only while it is shown; "Принять" is enabled by the
// first change the user makes.
#include <functional>
#include <string>

#include "components/Controls.h"
#include "components/MathEdit.h"
#include "components/MathSG.h"

namespace kalmeto {

class TProgramOptions;
class TMenuList;
class Dialogs;

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

class TOptionsDialog : public TForm {
public:
    TOptionsDialog();
    TOptionsDialog(const TOptionsDialog&) = delete;
    TOptionsDialog& operator=(const TOptionsDialog&) = delete;

    TGroupBox gbDefaults{"gbDefaults"};
    TMathSG defaultsTable{"SGDano"};
    TLabel batchLabel{"Label1"};
    TComboBox CB{"CB"};
    TLabel recentCountLabel{"Label2"};
    TMathEdit meFMaxCount{"meFMaxCount"};
    TRadioGroup cbLastProject{"cbLastProject"};
    TCheckBox cbShowHint{"cbShowHint"};
    TCheckBox cbDigitGroups{"cbDigitGroups"};
    TLabel LAuthor{"LAuthor"};
    TEdit EAuthor{"EAuthor"};  // "Составитель" of the printed report
    // "Язык / Language": as the system, Russian, English.
    TLabel languageLabel{"languageLabel"};
    TComboBox languageBox{"languageBox"};
    TButton bOk{"bOk"};
    TButton bCancel{"bCancel"};

    // How the dialog was closed: mrOk by "Принять", mrCancel by "Отмена" or
    // the close button, mrNone while open.
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);
    // The window's own close button.
    void Close() { SetModalResult(mrCancel); }

    // Any change the user makes.
    void EnableAccept() { bOk.SetEnabled(true); }

    // Where "Принять" says that a value cannot be taken; may be null.
    Dialogs* MessageBoxes = nullptr;
    // Whether every value can be taken (the money cells fit money).
    bool ValuesFit() const;

    // The dialog's controls from the options, the hint switch and the list
    // length; "Принять" disabled afterwards.
    void Fill(const TProgramOptions& options, bool hints, int maxCount);
    // The dialog's values into the options, the hint switch and the list.
    void Apply(TProgramOptions& options, bool* hints, TMenuList* list) const;

private:
    int modalResult_ = mrNone;
};

// The whole edit: a dialog is created and filled, shown by showModal (which
// returns when the dialog is closed), applied when accepted and destroyed.
// Accepted options and the recent list are written to the settings file at
// once, and dialogs says so when they could not be; a language changed is
// said to come at the next start. Returns whether the user accepted.
bool EditOptions(TProgramOptions& options, TMenuList* list,
                 const std::function<void(TOptionsDialog&)>& showModal, Dialogs* dialogs = nullptr);

}  // namespace kalmeto
