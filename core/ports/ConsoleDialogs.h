#pragma once
// The dialogs of the headless commands: messages go to a text stream (standard
// error), one per line, each "\r\n" of a message printed as a line break.
// Nobody is there to answer, so questions take their cautious answer (Cancel)
// and file dialogs are left without a choice.
#include <iosfwd>
#include <string>
#include <vector>

#include "ports/Dialogs.h"

namespace kalmeto {

class ConsoleDialogs : public Dialogs {
public:
    explicit ConsoleDialogs(std::ostream& out);

    bool AskOkCancel(const std::string& text) override;
    void Warn(const std::string& text) override;
    int AskYesNoCancel(const std::string& text) override;
    void ShowMessage(const std::string& caption, const std::string& text) override;
    void ShowError(const std::string& caption, const std::string& text) override;
    bool OpenFileDialog(const std::string& initialPath, std::string& path) override;
    bool SaveFileDialog(const std::string& initialPath, std::string& path) override;

private:
    void Print(const std::string& text);
    std::ostream& out_;
};

// "\r\n" (and a lone "\r") as "\n".
std::string ConsoleLines(const std::string& text);

}  // namespace kalmeto
