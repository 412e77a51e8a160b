/*
 * Each override appends a Box to boxes_ and, where the caller needs a reply, then draws one from
 * script_ through Take. The Answer methods fill script_ at the back and return the object, so a
 * test can chain them before it runs the code under test. Failures go through ADD_FAILURE, which
 * does not throw, so that code runs on with a reply that means cancel. Warn, ShowMessage and
 * ShowError only record and leave the script alone.
 */
#include "FakeDialogs.h"

#include <gtest/gtest.h>

namespace kalmeto::test {

namespace {
// Recorded as the caption of the boxes whose methods take no caption; file dialogs record an empty
// one.
constexpr const char* kAttention = "Внимание";
}

const char* BoxKindName(BoxKind kind) {
    switch (kind) {
    case BoxKind::OkCancel: return "AskOkCancel";
    case BoxKind::Warn: return "Warn";
    case BoxKind::YesNoCancel: return "AskYesNoCancel";
    case BoxKind::Message: return "ShowMessage";
    case BoxKind::Error: return "ShowError";
    case BoxKind::OpenFile: return "OpenFileDialog";
    case BoxKind::SaveFile: return "SaveFileDialog";
    }
    // Reached only by a value outside the enum, as every kind returns above.
    return "?";
}

FakeDialogs::~FakeDialogs() {
    // One failure for each leftover, including an answer that Take refused to hand out because
    // another kind was asked for.
    for (const Answer& answer : script_)
        ADD_FAILURE() << "scripted " << BoxKindName(answer.kind) << " answer was never asked for";
}

FakeDialogs& FakeDialogs::AnswerOkCancel(bool ok) {
    Answer a;
    a.kind = BoxKind::OkCancel;
    a.ok = ok;
    script_.push_back(a);
    return *this;
}

FakeDialogs& FakeDialogs::AnswerYesNoCancel(int choice) {
    Answer a;
    a.kind = BoxKind::YesNoCancel;
    a.choice = choice;
    script_.push_back(a);
    return *this;
}

// An empty string is not nullopt: it counts as a chosen path, and the dialog returns true.
FakeDialogs& FakeDialogs::AnswerOpenFile(std::optional<std::string> path) {
    Answer a;
    a.kind = BoxKind::OpenFile;
    a.path = std::move(path);
    script_.push_back(a);
    return *this;
}

FakeDialogs& FakeDialogs::AnswerSaveFile(std::optional<std::string> path) {
    Answer a;
    a.kind = BoxKind::SaveFile;
    a.path = std::move(path);
    script_.push_back(a);
    return *this;
}

std::vector<std::string> FakeDialogs::Texts() const {
    std::vector<std::string> texts;
    for (const Box& box : boxes_) texts.push_back(box.text);
    return texts;
}

std::vector<std::string> FakeDialogs::Texts(BoxKind kind) const {
    std::vector<std::string> texts;
    for (const Box& box : boxes_)
        if (box.kind == kind) texts.push_back(box.text);
    return texts;
}

std::size_t FakeDialogs::Count(BoxKind kind) const {
    std::size_t n = 0;
    for (const Box& box : boxes_) n += box.kind == kind ? 1 : 0;
    return n;
}

// A mismatch leaves the scripted answer at the front. With only an OpenFile answer queued,
// AskOkCancel fails the test and gets nullopt, and a later OpenFileDialog still receives its path.
std::optional<FakeDialogs::Answer> FakeDialogs::Take(BoxKind kind, const std::string& text) {
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected " << BoxKindName(kind) << ": \"" << text << "\"";
        return std::nullopt;
    }
    if (script_.front().kind != kind) {
        ADD_FAILURE() << "expected " << BoxKindName(script_.front().kind) << ", got "
                      << BoxKindName(kind) << ": \"" << text << "\"";
        return std::nullopt;
    }
    Answer answer = script_.front();
    script_.pop_front();
    return answer;
}

bool FakeDialogs::AskOkCancel(const std::string& text) {
    // Recorded before Take, so an unscripted question still shows up in Boxes.
    boxes_.push_back({BoxKind::OkCancel, kAttention, text});
    const auto answer = Take(BoxKind::OkCancel, text);
    return answer ? answer->ok : false;
}

void FakeDialogs::Warn(const std::string& text) { boxes_.push_back({BoxKind::Warn, kAttention, text}); }

int FakeDialogs::AskYesNoCancel(const std::string& text) {
    boxes_.push_back({BoxKind::YesNoCancel, kAttention, text});
    const auto answer = Take(BoxKind::YesNoCancel, text);
    return answer ? answer->choice : 2;
}

void FakeDialogs::ShowMessage(const std::string& caption, const std::string& text) {
    boxes_.push_back({BoxKind::Message, caption, text});
}

void FakeDialogs::ShowError(const std::string& caption, const std::string& text) {
    boxes_.push_back({BoxKind::Error, caption, text});
}

bool FakeDialogs::OpenFileDialog(const std::string& initialPath, std::string& path) {
    boxes_.push_back({BoxKind::OpenFile, {}, initialPath});
    const auto answer = Take(BoxKind::OpenFile, initialPath);
    // No answer and a scripted cancel look alike to the caller: false, with path unchanged.
    if (!answer || !answer->path) return false;
    path = *answer->path;
    return true;
}

bool FakeDialogs::SaveFileDialog(const std::string& initialPath, std::string& path) {
    boxes_.push_back({BoxKind::SaveFile, {}, initialPath});
    const auto answer = Take(BoxKind::SaveFile, initialPath);
    if (!answer || !answer->path) return false;
    path = *answer->path;
    return true;
}

}  // namespace kalmeto::test
