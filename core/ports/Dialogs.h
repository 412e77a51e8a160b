#pragma once
// The message boxes and file dialogs the program asks through. The GUI
// implements them with Qt, the headless commands print warnings, the tests
// answer from a script.
#include <string>

namespace kalmeto {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Caption "Внимание", question icon, OK and Cancel: true exactly for OK.
    virtual bool AskOkCancel(const std::string& text) = 0;
    // Caption "Внимание", warning icon, OK.
    virtual void Warn(const std::string& text) = 0;
    // Caption "Внимание", question icon: 0 Yes, 1 No, 2 Cancel or closed.
    virtual int AskYesNoCancel(const std::string& text) = 0;
    // Caption "Внимание", question icon, Yes and No: 0 Yes, 1 No, 2 the box
    // closed without an answer (Escape or the window's close button).
    // Without a box of its own, the three-button question stands in.
    virtual int AskYesNo(const std::string& text) { return AskYesNoCancel(text); }
    // A plain box with the given caption (the application title where the
    // program has no other), OK only.
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
    // An error box (error icon, OK).
    virtual void ShowError(const std::string& caption, const std::string& text) = 0;

    // File dialogs: false when cancelled; on true, path holds the chosen file.
    // initialPath is the proposed file (folder and name).
    virtual bool OpenFileDialog(const std::string& initialPath, std::string& path) = 0;
    virtual bool SaveFileDialog(const std::string& initialPath, std::string& path) = 0;
    // The save dialog for another kind of file: filter names it ("Документ
    // PDF (*.pdf)"), suffix is added to a name typed without it. An existing
    // file is replaced only after the question.
    virtual bool ExportFileDialog(const std::string& initialPath, const std::string& filter,
                                  const std::string& suffix, std::string& path) {
        (void)filter;
        (void)suffix;
        return SaveFileDialog(initialPath, path);
    }
};

}  // namespace kalmeto
