#include "project/UndoHistory.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "base/Numbers.h"
#include "project/ProjectFile.h"
#include "windows/Product.h"
#include "windows/ResumeUnit.h"

namespace kalmeto {

namespace {

// A change noted without a name of its own (no handler named it).
constexpr const char* kUnnamedStep = "изменение";

std::string WithoutAccessKey(std::string caption) {
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
}

}  // namespace

TUndoHistory::TUndoHistory(TMainForm& form, std::size_t budget, std::size_t maxSteps)
    : form_(form), budget_(budget), maxSteps_(std::max<std::size_t>(maxSteps, 1)) {
    form_.Commands.Undo = [this] { Undo(); };
    form_.Commands.Redo = [this] { Redo(); };
    form_.Commands.StepNoted = [this] {
        Refresh();
        if (CommitLater) CommitLater();
        Noted.Notify();
    };
    replacedLink_ = form_.ProjectReplaced.Connect([this] { Reset(); });
    savedLink_ = form_.ProjectSaved.Connect([this] { MarkSaved(); });
    Refresh();
}

TUndoHistory::~TUndoHistory() {
    form_.ProjectReplaced.Disconnect(replacedLink_);
    form_.ProjectSaved.Disconnect(savedLink_);
    form_.Commands.Undo = nullptr;
    form_.Commands.Redo = nullptr;
    form_.Commands.StepNoted = nullptr;
}

const ImageParts& TUndoHistory::CurrentParts() const {
    static const ImageParts none;
    return states_.empty() ? none : states_[index_].Image;
}

bool TUndoHistory::ImageNow(std::vector<std::uint8_t>& image) {
    ImageParts parts;
    if (!ImageNow(parts)) return false;
    try {
        image = parts.Join();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool TUndoHistory::ImageNow(ImageParts& image) {
    if (busy_ || form_.Opening) return false;
    // Taking the image would close the editor under the user's typing.
    if (form_.SG.EditorMode() || form_.SGDano.EditorMode() ||
        (form_.FormProduct && form_.FormProduct->SG2.EditorMode()))
        return false;
    return Capture(image);
}

bool TUndoHistory::Capture(ImageParts& image) {
    busy_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{busy_};
    try {
        form_.StoreShownPage();
        image = StoredProjectParts(form_);
        return true;
    } catch (const ArithmeticError&) {
        // A value beyond money in the header: the step waits until it is fixed.
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void TUndoHistory::Hold(const ImageParts& image) {
    bytes_ += image.Head.capacity() + image.Tail.capacity();
    for (const SharedBytes& page : image.Pages)
        if (page && ++holders_[page.get()] == 1) bytes_ += page->capacity();
}

void TUndoHistory::Release(const ImageParts& image) {
    bytes_ -= image.Head.capacity() + image.Tail.capacity();
    for (const SharedBytes& page : image.Pages) {
        if (!page) continue;
        const auto holder = holders_.find(page.get());
        if (holder == holders_.end()) continue;
        if (--holder->second == 0) {
            bytes_ -= page->capacity();
            holders_.erase(holder);
        }
    }
}

void TUndoHistory::Reset() {
    states_.clear();
    holders_.clear();
    bytes_ = 0;
    index_ = 0;
    // A project taken back after a crash is not what its file holds.
    saved_ = form_.Modified ? -1 : 0;
    State first;
    if (Capture(first.Image)) {
        first.Kept = form_.KeptTexts();
        Hold(first.Image);
        states_.push_back(std::move(first));
    }
    form_.ClearStep();
    Refresh();
    Moved.Notify();
}

void TUndoHistory::SetHeld(bool held) {
    if (held == held_) return;
    held_ = held;
    if (!held_) Commit();
}

void TUndoHistory::Commit() {
    // During an open the step waits: the project replaced ends it anyway.
    if (held_ || busy_ || form_.Opening || !form_.StepPending) return;
    if (states_.empty()) {
        // The first image could not be taken when the project came.
        Reset();
        return;
    }
    ImageParts image;
    if (!Capture(image)) return;
    TMainForm::TKeptTexts kept = form_.KeptTexts();
    // Read after the capture: closing an open cell editor may name the step.
    const std::string name = form_.StepName.empty() ? std::string(kUnnamedStep) : form_.StepName;
    const int group = form_.StepGroup;
    const TStepView before = form_.StepBeforeKnown ? form_.StepBefore : form_.ViewNow();
    form_.ClearStep();
    if (image == states_[index_].Image && kept == states_[index_].Kept) {
        // Nothing of the project changed (a question answered No, a page refreshed).
        ShowModified();
        Refresh();
        return;
    }
    DropAhead();
    State& top = states_[index_];
    if (group != 0 && index_ > 0 && top.Group == group && top.Name == name && static_cast<long>(index_) != saved_) {
        // The same drag goes on: its step takes the new image.
        Hold(image);
        Release(top.Image);
        top.Image = std::move(image);
        top.Kept = std::move(kept);
        top.After = form_.ViewNow();
    } else {
        State step;
        step.Image = std::move(image);
        step.Kept = std::move(kept);
        step.Name = name;
        step.Group = group;
        step.Before = before;
        step.After = form_.ViewNow();
        Hold(step.Image);
        states_.push_back(std::move(step));
        ++index_;
    }
    Trim();
    ShowModified();
    Refresh();
    Moved.Notify();
}

void TUndoHistory::Flush() {
    if (busy_) return;
    // Text still in a cell editor belongs to the project first.
    if (form_.SG.EditorMode()) form_.SG.SetEditorMode(false);
    if (form_.SGDano.EditorMode()) form_.SGDano.SetEditorMode(false);
    if (form_.FormProduct && form_.FormProduct->SG2.EditorMode()) form_.FormProduct->SG2.SetEditorMode(false);
    const bool held = held_;
    held_ = false;
    Commit();
    held_ = held;
}

void TUndoHistory::DropAhead() {
    while (states_.size() > index_ + 1) {
        Release(states_.back().Image);
        states_.pop_back();
    }
    if (saved_ > static_cast<long>(index_)) saved_ = -1;
}

void TUndoHistory::Trim() {
    // The oldest steps go first; the state shown always stays.
    while (index_ > 0 && (states_.size() - 1 > maxSteps_ || bytes_ > budget_)) {
        Release(states_.front().Image);
        states_.pop_front();
        --index_;
        saved_ = saved_ > 0 ? saved_ - 1 : -1;
    }
}

bool TUndoHistory::CanUndo() const { return index_ > 0 || (form_.StepPending && !states_.empty()); }

bool TUndoHistory::CanRedo() const { return !form_.StepPending && index_ + 1 < states_.size(); }

std::string TUndoHistory::UndoName() const {
    if (form_.StepPending && !states_.empty()) return form_.StepName.empty() ? kUnnamedStep : form_.StepName;
    return index_ > 0 ? states_[index_].Name : std::string();
}

std::string TUndoHistory::RedoName() const { return CanRedo() ? states_[index_ + 1].Name : std::string(); }

void TUndoHistory::Undo() {
    Flush();
    if (busy_ || form_.Opening || index_ == 0) return;
    const TStepView view = states_[index_].Before;
    Restore(index_ - 1, view);
}

void TUndoHistory::Redo() {
    Flush();
    if (busy_ || form_.Opening || index_ + 1 >= states_.size()) return;
    const TStepView view = states_[index_ + 1].After;
    Restore(index_ + 1, view);
}

void TUndoHistory::Restore(std::size_t index, const TStepView& view) {
    busy_ = true;
    struct Done {
        TMainForm& form;
        bool& flag;
        ~Done() {
            form.Loading = false;
            form.Silent = false;
            form.FormatVersion = 3;
            form.Document.Release();
            flag = false;
        }
    } done{form_, busy_};

    const ImageParts& image = states_[index].Image;
    form_.Loading = true;
    // The page comes back with the project: the image is read onto it.
    const int page = std::clamp(view.Page, 0, kPageCount - 1);
    form_.TC.SetItemIndex(page);
    form_.CurrentPage = page;
    bool read = false;
    try {
        form_.PutBackPageTextsOf(states_[index].Kept);
        form_.Document.Adopt(image.Join());
        read = ReadProjectImage(form_, form_.FileName);
    } catch (const std::bad_alloc&) {
        read = false;
    }
    form_.Document.Release();
    form_.Loading = false;
    if (read) {
        // The records read back are the step's: the page store keeps the
        // step's buffers instead of copies of them.
        for (std::size_t p = 0; p < image.Pages.size(); ++p) form_.PageStore[p].ShareEqual(image.Pages[p]);
        form_.PutBackTexts(states_[index].Kept);
        form_.Silent = true;
        form_.Recalculate(true, true, true, true);
        form_.Silent = false;
        if (form_.ResumeForm) form_.ResumeForm->RebuildKnownCategories();
        index_ = index;
    }
    TMathSG& sg = form_.SG;
    const int row = std::clamp(view.Row, sg.FixedRows(), std::max(sg.FixedRows(), sg.RowCount() - 1));
    const int col = std::clamp(view.Col, sg.FixedCols(), std::max(sg.FixedCols(), sg.ColCount() - 1));
    sg.UserSelectCell(col, row);
    form_.ClearStep();
    ShowModified();
    Refresh();
    Moved.Notify();
}

void TUndoHistory::MarkSaved() {
    Flush();
    // A save that wrote "?" for characters the file lacks shows the texts
    // so from then on: the state saved holds them as the file does.
    if (index_ < states_.size()) states_[index_].Kept = form_.KeptTexts();
    saved_ = static_cast<long>(index_);
    ShowModified();
    Refresh();
}

void TUndoHistory::ShowModified() {
    form_.SetModified(static_cast<long>(index_) != saved_);
    // The mark is the history's own doing, no change of the project.
    form_.ClearStep();
}

void TUndoHistory::Refresh() {
    const bool undo = CanUndo();
    const bool redo = CanRedo();
    const std::string undoCaption = undo ? "&Отменить: " + UndoName() : std::string("&Отменить");
    const std::string redoCaption = redo ? "&Повторить: " + RedoName() : std::string("&Повторить");
    form_.MUndo.SetCaption(undoCaption);
    form_.MUndo.SetEnabled(undo);
    form_.MRedo.SetCaption(redoCaption);
    form_.MRedo.SetEnabled(redo);
    auto tool = [](TMenuItem& button, const std::string& caption, bool enabled) {
        const std::string hint = "Правка / " + WithoutAccessKey(caption);
        if (button.Hint != hint) {
            button.Hint = hint;
            button.Changed.Notify();
        }
        button.SetEnabled(enabled);
    };
    tool(form_.ToolButtonUndo, undoCaption, undo);
    tool(form_.ToolButtonRedo, redoCaption, redo);
}

}  // namespace kalmeto
