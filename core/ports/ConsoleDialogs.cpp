/*
 * Text for the user goes through Print, which evens out line breaks, ends the message with a
 * newline and flushes at once; the questions then return a fixed refusal without reading any
 * input.
 */
#include "ports/ConsoleDialogs.h"

#include <ostream>

namespace kalmeto {

std::string ConsoleLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            // Skips the "\n" of a pair, so "a\r\nb" becomes "a\nb" and not two breaks; the bound
            // covers a "\r" that ends the text.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

ConsoleDialogs::ConsoleDialogs(std::ostream& out) : out_(out) {}

void ConsoleDialogs::Print(const std::string& text) {
    out_ << ConsoleLines(text) << '\n';
    out_.flush();
}

bool ConsoleDialogs::AskOkCancel(const std::string& text) {
    Print(text);
    return false;
}

void ConsoleDialogs::Warn(const std::string& text) { Print(text); }

int ConsoleDialogs::AskYesNoCancel(const std::string& text) {
    Print(text);
    // 2 is Cancel; AskYesNo, not overridden here, ends in the same answer.
    return 2;
}

void ConsoleDialogs::ShowMessage(const std::string&, const std::string& text) { Print(text); }

void ConsoleDialogs::ShowError(const std::string& caption, const std::string& text) {
    Print(caption.empty() ? text : caption + ": " + text);
}

bool ConsoleDialogs::OpenFileDialog(const std::string&, std::string&) { return false; }
bool ConsoleDialogs::SaveFileDialog(const std::string&, std::string&) { return false; }

}  // namespace kalmeto
