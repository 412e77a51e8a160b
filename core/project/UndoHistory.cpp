#include "project/UndoHistory.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "base/CellBlock.h"
#include "base/Numbers.h"
#include "project/ProjectFile.h"
#include "windows/ProductWindow.h"
#include "windows/DiagramWindow.h"

namespace kalmeto {

namespace {

// Where the head of a version 3 image holds the file's size.
constexpr std::size_t kFileSizeAt = 5;

// A change noted without a name of its own (no handler named it).
constexpr const char* kUnnamedStep = "изменение";

// The captions mark their menu letter with "&", which a tool button's hint would show as it is:
// "&Отменить" becomes "Отменить".
std::string WithoutAccessKey(std::string caption) {
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
}

const std::vector<std::uint8_t>& PartBytes(const ImageParts& image, int part) {
    static const std::vector<std::uint8_t> none;
    if (part == ImagePartChange::kHead) return image.Head;
    if (part == ImagePartChange::kTail) return image.Tail;
    const SharedBytes& page = image.Pages[static_cast<std::size_t>(part)];
    return page ? *page : none;
}

// The bytes of b[bBegin, bEnd) that differ from a's [aBegin, aEnd), between
// their common beginning and end.
void Differ(int part, const std::vector<std::uint8_t>& a, std::size_t aBegin, std::size_t aEnd,
            const std::vector<std::uint8_t>& b, std::size_t bBegin, std::size_t bEnd, ImageChange& out) {
    const std::size_t shorter = std::min(aEnd - aBegin, bEnd - bBegin);
    std::size_t begin = 0;
    while (begin < shorter && a[aBegin + begin] == b[bBegin + begin]) ++begin;
    if (begin == shorter && aEnd - aBegin == bEnd - bBegin) return;
    std::size_t end = 0;
    while (end < shorter - begin && a[aEnd - 1 - end] == b[bEnd - 1 - end]) ++end;
    ImagePartChange change;
    change.Part = part;
    change.At = aBegin + begin;
    change.Before.assign(a.begin() + static_cast<std::ptrdiff_t>(aBegin + begin),
                         a.begin() + static_cast<std::ptrdiff_t>(aEnd - end));
    change.After.assign(b.begin() + static_cast<std::ptrdiff_t>(bBegin + begin),
                        b.begin() + static_cast<std::ptrdiff_t>(bEnd - end));
    out.push_back(std::move(change));
}

// Where the columns of a page record's cell block begin (their kind bytes),
// and its end; empty when the block does not hold together.
std::vector<std::size_t> RecordColumns(const std::vector<std::uint8_t>& record) {
    std::vector<std::size_t> at;
    if (record.size() < kPageRecordHead) return at;
    const std::uint8_t* const block = record.data() + kPageRecordHead;
    CellBlockHead head;
    if (!ReadCellBlockHead(block, record.size() - kPageRecordHead, head)) return at;
    std::vector<CellColumn> columns;
    const std::size_t end = WalkCellBlock(block, head, columns, [](std::int32_t, std::uint8_t kind) { return kind; });
    if (end != record.size() - kPageRecordHead) return at;
    at.push_back(0);
    for (const CellColumn& column : columns) at.push_back(kPageRecordHead + column.at - 1);
    at.push_back(record.size());
    return at;
}

// A page record column by column, so that a change of two cells in two
// columns keeps only those cells' bytes, not the columns between.
void DifferRecords(int part, const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, ImageChange& out) {
    const std::vector<std::size_t> x = RecordColumns(a), y = RecordColumns(b);
    if (x.empty() || x.size() != y.size()) {
        Differ(part, a, 0, a.size(), b, 0, b.size(), out);
        return;
    }
    for (std::size_t i = 0; i + 1 < x.size(); ++i) Differ(part, a, x[i], x[i + 1], b, y[i], y[i + 1], out);
}

// The part's bytes with its changes (those of one part, in the order of
// their places) made forward or taken back.
std::vector<std::uint8_t> Changed(const std::vector<std::uint8_t>& bytes, const ImagePartChange* first,
                                  const ImagePartChange* last, bool forward) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() + 64);
    std::size_t from = 0;
    std::ptrdiff_t shift = 0;  // where the after bytes stand against the before bytes
    for (const ImagePartChange* change = first; change != last; ++change) {
        const std::vector<std::uint8_t>& was = forward ? change->Before : change->After;
        const std::vector<std::uint8_t>& now = forward ? change->After : change->Before;
        const std::size_t at = std::min(
            bytes.size(), forward ? change->At : static_cast<std::size_t>(static_cast<std::ptrdiff_t>(change->At) + shift));
        shift += static_cast<std::ptrdiff_t>(change->After.size()) - static_cast<std::ptrdiff_t>(change->Before.size());
        if (at < from) continue;  // not a change of these bytes
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        out.insert(out.end(), now.begin(), now.end());
        from = std::min(bytes.size(), at + was.size());
    }
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    return out;
}

}  // namespace

ImageChange DiffImages(const ImageParts& from, const ImageParts& to) {
    ImageChange change;
    Differ(ImagePartChange::kHead, from.Head, 0, from.Head.size(), to.Head, 0, to.Head.size(), change);
    for (int p = 0; p < kPageCount; ++p) {
        const SharedBytes& a = from.Pages[static_cast<std::size_t>(p)];
        const SharedBytes& b = to.Pages[static_cast<std::size_t>(p)];
        if (a == b) continue;
        DifferRecords(p, PartBytes(from, p), PartBytes(to, p), change);
    }
    Differ(ImagePartChange::kTail, from.Tail, 0, from.Tail.size(), to.Tail, 0, to.Tail.size(), change);
    return change;
}

ImageParts ApplyImageChange(const ImageParts& image, const ImageChange& change, bool forward) {
    ImageParts out = image;
    for (std::size_t i = 0; i < change.size();) {
        std::size_t j = i + 1;
        while (j < change.size() && change[j].Part == change[i].Part) ++j;
        const int part = change[i].Part;
        std::vector<std::uint8_t> bytes = Changed(PartBytes(image, part), &change[i], change.data() + j, forward);
        if (part == ImagePartChange::kHead)
            out.Head = std::move(bytes);
        else if (part == ImagePartChange::kTail)
            out.Tail = std::move(bytes);
        else if (part >= 0 && part < kPageCount)
            out.Pages[static_cast<std::size_t>(part)] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
        i = j;
    }
    return out;
}

std::size_t ImageChangeBytes(const ImageChange& change) {
    std::size_t bytes = 0;
    for (const ImagePartChange& part : change) bytes += part.Before.size() + part.After.size();
    return bytes;
}

TUndoHistory::TUndoHistory(TMainWindow& form, std::size_t budget, std::size_t maxSteps)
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

// The handlers and both connections capture this; left in place, the form would call into a
// destroyed object.
TUndoHistory::~TUndoHistory() {
    form_.ProjectReplaced.Disconnect(replacedLink_);
    form_.ProjectSaved.Disconnect(savedLink_);
    form_.Commands.Undo = nullptr;
    form_.Commands.Redo = nullptr;
    form_.Commands.StepNoted = nullptr;
}

const ImageParts& TUndoHistory::CurrentParts() const {
    static const ImageParts none;
    return states_.empty() ? none : current_;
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
    if (form_.SG.EditorMode() || form_.calendarTable.EditorMode() ||
        (form_.productWindow && form_.productWindow->SG2.EditorMode()))
        return false;
    return Capture(image);
}

// The guard clears busy_ on every way out, including an exception not caught here. On false the
// caller must leave its states as they were.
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

void TUndoHistory::Reset() {
    states_.clear();
    current_ = ImageParts();
    bytes_ = 0;
    index_ = 0;
    // A project taken back after a crash is not what its file holds.
    saved_ = form_.Modified ? -1 : 0;
    State first;
    if (Capture(current_)) {
        first.Kept = form_.KeptTexts();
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
    TMainWindow::TKeptTexts kept = form_.KeptTexts();
    // Read after the capture: closing an open cell editor may name the step.
    const std::string name = form_.StepName.empty() ? std::string(kUnnamedStep) : form_.StepName;
    const int group = form_.StepGroup;
    const TStepView before = form_.StepBeforeKnown ? form_.StepBefore : form_.ViewNow();
    form_.ClearStep();
    if (image == current_ && kept == states_[index_].Kept) {
        // Nothing of the project changed (a question answered No, a page refreshed).
        ShowModified();
        Refresh();
        return;
    }
    DropAhead();
    State& top = states_[index_];
    if (group != 0 && index_ > 0 && top.Group == group && top.Name == name && static_cast<long>(index_) != saved_) {
        // The same drag goes on: its step leads to the new image.
        const ImageParts before = ApplyImageChange(current_, top.Change, false);
        bytes_ -= ImageChangeBytes(top.Change);
        top.Change = DiffImages(before, image);
        bytes_ += ImageChangeBytes(top.Change);
        current_ = std::move(image);
        top.Kept = std::move(kept);
        top.After = form_.ViewNow();
    } else {
        State step;
        step.Change = DiffImages(current_, image);
        bytes_ += ImageChangeBytes(step.Change);
        current_ = std::move(image);
        step.Kept = std::move(kept);
        step.Name = name;
        step.Group = group;
        step.Before = before;
        step.After = form_.ViewNow();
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
    if (form_.calendarTable.EditorMode()) form_.calendarTable.SetEditorMode(false);
    if (form_.productWindow && form_.productWindow->SG2.EditorMode()) form_.productWindow->SG2.SetEditorMode(false);
    const bool held = held_;
    held_ = false;
    Commit();
    held_ = held;
}

void TUndoHistory::DropAhead() {
    while (states_.size() > index_ + 1) {
        bytes_ -= ImageChangeBytes(states_.back().Change);
        states_.pop_back();
    }
    if (saved_ > static_cast<long>(index_)) saved_ = -1;
}

void TUndoHistory::Trim() {
    // The oldest steps go first; the state shown always stays.
    while (index_ > 0 && (states_.size() - 1 > maxSteps_ || bytes_ > budget_)) {
        states_.pop_front();
        // The state that is first now needs no way back.
        bytes_ -= ImageChangeBytes(states_.front().Change);
        ImageChange().swap(states_.front().Change);
        --index_;
        saved_ = saved_ > 0 ? saved_ - 1 : -1;
    }
}

// A pending step counts, because Undo commits it first and then takes it back.
bool TUndoHistory::CanUndo() const { return index_ > 0 || (form_.StepPending && !states_.empty()); }

// A pending step rules out a redo: once committed as a change it drops the states ahead.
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
    ImageParts image;
    try {
        image = ApplyImageChange(current_, states_[index_].Change, false);
    } catch (const std::bad_alloc&) {
        return;
    }
    Restore(index_ - 1, view, std::move(image));
}

void TUndoHistory::Redo() {
    Flush();
    if (busy_ || form_.Opening || index_ + 1 >= states_.size()) return;
    const TStepView view = states_[index_ + 1].After;
    ImageParts image;
    try {
        image = ApplyImageChange(current_, states_[index_ + 1].Change, true);
    } catch (const std::bad_alloc&) {
        return;
    }
    Restore(index_ + 1, view, std::move(image));
}

bool TUndoHistory::RestoreShownPage(std::size_t index, const TStepView& view, const ImageParts& image) {
    // Only a change of the page shown, and of nothing else the image (but
    // the file's size in its head) or the texts kept beside it hold.
    const ImageChange& change = states_[std::max(index, index_)].Change;
    const int page = std::clamp(view.Page, 0, kPageCount - 1);
    bool pageChanged = false;
    for (const ImagePartChange& part : change) {
        if (part.Part == ImagePartChange::kHead && part.At >= kFileSizeAt &&
            part.At + part.Before.size() <= kFileSizeAt + 4 && part.At + part.After.size() <= kFileSizeAt + 4)
            continue;
        if (part.Part != page) return false;
        pageChanged = true;
    }
    if (!pageChanged) return false;
    // And only when the project is still the image shown: a change the
    // history was not told of is put right by reading the image whole.
    form_.StoreShownPage();
    if (!(StoredProjectParts(form_) == current_)) return false;
    TMainWindow::TKeptTexts kept = states_[index].Kept;
    kept.Pages[static_cast<std::size_t>(page)] = states_[index_].Kept.Pages[static_cast<std::size_t>(page)];
    if (!(kept == states_[index_].Kept)) return false;
    if (!form_.ShowChangedRecord(page, image.Pages[static_cast<std::size_t>(page)])) return false;
    current_ = image;
    index_ = index;
    form_.PutBackTexts(states_[index].Kept);
    form_.Silent = true;
    form_.Recalculate(TReread::Everything);
    form_.Silent = false;
    return true;
}

bool TUndoHistory::RestoreWhole(std::size_t index, const TStepView& view, ImageParts image) {
    form_.Loading = true;
    // The page comes back with the project: the image is read onto it.
    const int page = std::clamp(view.Page, 0, kPageCount - 1);
    form_.pageTabs.SetItemIndex(page);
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
    if (!read) return false;
    // The records read back are the step's: the page store keeps the
    // step's buffers instead of copies of them.
    for (std::size_t p = 0; p < image.Pages.size(); ++p) form_.PageStore[p].ShareEqual(image.Pages[p]);
    form_.PutBackTexts(states_[index].Kept);
    form_.Silent = true;
    form_.Recalculate(TReread::Everything);
    form_.Silent = false;
    if (form_.diagramWindow) form_.diagramWindow->RebuildKnownCategories();
    current_ = std::move(image);
    index_ = index;
    return true;
}

void TUndoHistory::Restore(std::size_t index, const TStepView& view, ImageParts image) {
    busy_ = true;
    struct Done {
        TMainWindow& form;
        bool& flag;
        ~Done() {
            form.Loading = false;
            form.Silent = false;
            form.FormatVersion = 3;
            form.Document.Release();
            flag = false;
        }
    } done{form_, busy_};

    bool read = false;
    try {
        read = RestoreShownPage(index, view, image);
    } catch (const std::bad_alloc&) {
        read = false;
    }
    if (!read) RestoreWhole(index, view, std::move(image));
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

// With saved_ at 2, an undo to state 1 marks the project modified and a redo to 2 clears the mark.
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
        // Refresh runs for every change noted, so the button is told only when its hint really
        // differs.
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
