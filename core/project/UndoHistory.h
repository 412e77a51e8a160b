#pragma once
// The undo history. Every change the user makes becomes a step between two
// images of the whole project in the file format, built and read back by the
// same code that saves and opens a project: an undo cannot forget a part of
// it. The history keeps the image of the state shown, in parts whose page
// records are shared with the page store, and each step only the bytes it
// changed in them (before and after, where they differ), so a step costs
// what it changed and the project just opened no copy. Undo and redo make
// the neighbouring image from the one shown and the step's bytes; a change
// of the page shown alone changes only the table's cells that differ.
// Beside its bytes a step keeps where the user was (the page shown and the
// cost table's current cell), so that undo and redo show the change.
//
// The main window notes each change (TMainWindow::NameStep, SetModified); the
// step is taken by Commit once the user's action has ended. While the user
// types in one field the history is held: the typing becomes one step when
// the field loses the focus.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "components/Notify.h"
#include "mainwindow/MainWindow.h"
#include "project/ProjectFile.h"

namespace kalmeto {

// What a step changed in the image: in one part (the head, a page record or
// the tail), the bytes Before from At on became After.
struct ImagePartChange {
    static constexpr int kHead = -1;
    static constexpr int kTail = kPageCount;
    int Part = kHead;  // kHead, a page 0 .. kPageCount - 1, or kTail
    std::size_t At = 0;
    std::vector<std::uint8_t> Before, After;
};
using ImageChange = std::vector<ImagePartChange>;
// The change that makes `to` of `from`: per part, the bytes between the
// longest common beginning and end.
ImageChange DiffImages(const ImageParts& from, const ImageParts& to);
// The image after the change (forward) or before it; the records the change
// leaves alone are shared with `image`.
ImageParts ApplyImageChange(const ImageParts& image, const ImageChange& change, bool forward);
std::size_t ImageChangeBytes(const ImageChange& change);

constexpr std::size_t kUndoBudget = std::size_t{64} << 20;  // bytes the steps hold
constexpr std::size_t kUndoSteps = 1000;                      // steps kept at most

class TUndoHistory {
public:
    explicit TUndoHistory(TMainWindow& form, std::size_t budget = kUndoBudget, std::size_t maxSteps = kUndoSteps);
    ~TUndoHistory();
    TUndoHistory(const TUndoHistory&) = delete;
    TUndoHistory& operator=(const TUndoHistory&) = delete;

    // The history starts with the project in the window: nothing to undo.
    // Runs by itself when a project is made or opened.
    void Reset();
    // Takes the change noted since the last step as a step; nothing while held.
    void Commit();
    // Typing in a field: steps wait until the hold ends, which commits.
    void SetHeld(bool held);
    bool Held() const { return held_; }

    bool CanUndo() const;
    bool CanRedo() const;
    // The name of the step an undo or a redo would take back ("ввод в ячейку").
    std::string UndoName() const;
    std::string RedoName() const;
    void Undo();
    void Redo();

    std::size_t StepsBack() const { return index_; }
    std::size_t StepsAhead() const { return states_.empty() ? 0 : states_.size() - 1 - index_; }
    // The bytes the steps hold beside the image shown (which is the
    // project's own: its records are the page store's): the bytes each step
    // changed, before and after.
    std::size_t BytesKept() const { return bytes_; }
    // The image of the project as the last step left it (empty before the
    // first), whole and in its parts.
    std::vector<std::uint8_t> CurrentImage() const { return CurrentParts().Join(); }
    const ImageParts& CurrentParts() const;
    // The image of the project as it is now, with typing not yet a step;
    // false while a cell editor is open (it stays open) or the image cannot
    // be taken.
    bool ImageNow(ImageParts& image);
    bool ImageNow(std::vector<std::uint8_t>& image);

    // A step was taken, undone or redone.
    Notifier Moved;
    // A change was noted; while held it is no step yet.
    Notifier Noted;
    // Called after a change has been noted, for the view to commit once the
    // user's action is over (empty: the caller commits).
    std::function<void()> CommitLater;

private:
    struct State {
        // What the step that led here changed (nothing for the first state).
        ImageChange Change;
        // The texts the image holds with "?" for characters the file lacks.
        TMainWindow::TKeptTexts Kept;
        // Of the step that led here from the state before:
        std::string Name;
        int Group = 0;
        TStepView Before;  // where the change began: an undo shows it there
        TStepView After;   // where it ended: a redo shows it there
    };

    bool Capture(ImageParts& image);
    // Commits what is pending, also while held (before an undo, redo or save).
    void Flush();
    void Restore(std::size_t index, const TStepView& view, ImageParts image);
    // The same when the step changed the records of the page shown alone.
    bool RestoreShownPage(std::size_t index, const TStepView& view, const ImageParts& image);
    // Any other: the image read back whole.
    bool RestoreWhole(std::size_t index, const TStepView& view, ImageParts image);
    void DropAhead();
    void Trim();
    void ShowModified();
    void Refresh();
    void MarkSaved();

    TMainWindow& form_;
    std::size_t budget_;
    std::size_t maxSteps_;
    std::deque<State> states_;
    ImageParts current_;  // the image of states_[index_]
    std::size_t index_ = 0;
    long saved_ = 0;  // the state the project's file holds; -1: none kept
    std::size_t bytes_ = 0;
    bool held_ = false;
    bool busy_ = false;  // taking or restoring an image
    int replacedLink_ = 0;
    int savedLink_ = 0;
};

}  // namespace kalmeto
