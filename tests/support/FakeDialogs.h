#pragma once
// A scripted Dialogs for the tests: records every box shown (kind, caption,
// text), answers questions and file dialogs from a queue in the order they were
// scripted, and fails the running test on a question nobody scripted, on one
// of another kind than the next scripted answer, and (at destruction) on
// scripted answers nobody asked for.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ports/Dialogs.h"

namespace kalmeto::test {

enum class BoxKind { OkCancel, Warn, YesNoCancel, Message, Error, OpenFile, SaveFile };

const char* BoxKindName(BoxKind kind);

struct Box {
    BoxKind kind;
    std::string caption;
    std::string text;  // for file dialogs: the proposed path
};

class FakeDialogs : public Dialogs {
public:
    FakeDialogs() = default;
    ~FakeDialogs() override;
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

    // --- the script ---
    FakeDialogs& AnswerOkCancel(bool ok);
    FakeDialogs& AnswerYesNoCancel(int choice);  // 0 Yes, 1 No, 2 Cancel
    // nullopt: the dialog is cancelled.
    FakeDialogs& AnswerOpenFile(std::optional<std::string> path);
    FakeDialogs& AnswerSaveFile(std::optional<std::string> path);
    std::size_t UnansweredCount() const { return script_.size(); }

    // --- what was shown ---
    const std::vector<Box>& Boxes() const { return boxes_; }
    std::vector<std::string> Texts() const;
    std::vector<std::string> Texts(BoxKind kind) const;
    std::size_t Count(BoxKind kind) const;
    void ClearBoxes() { boxes_.clear(); }

    // --- Dialogs ---
    bool AskOkCancel(const std::string& text) override;
    void Warn(const std::string& text) override;
    int AskYesNoCancel(const std::string& text) override;
    void ShowMessage(const std::string& caption, const std::string& text) override;
    void ShowError(const std::string& caption, const std::string& text) override;
    bool OpenFileDialog(const std::string& initialPath, std::string& path) override;
    bool SaveFileDialog(const std::string& initialPath, std::string& path) override;

private:
    struct Answer {
        BoxKind kind = BoxKind::OkCancel;
        bool ok = false;
        int choice = 2;
        std::optional<std::string> path;
    };
    // The next scripted answer when it is of that kind; nullopt (and a test
    // failure) otherwise.
    std::optional<Answer> Take(BoxKind kind, const std::string& text);

    std::deque<Answer> script_;
    std::vector<Box> boxes_;
};

}  // namespace kalmeto::test
