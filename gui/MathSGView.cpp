/*
 * Shows a TMathSG grid in a QTableView and sends the user's mouse, keyboard, clipboard and editing
 * input back to that model. The adapter at the top turns the first fixed row and column into table
 * headers and the rest into cells, and the delegate supplies the in-place editor. Model changes
 * arrive through OnGridChanged and are applied by ApplyLayout, SyncCurrent and SyncEditor. Input
 * runs the other way: the model is asked first, and the table moves its current cell once the
 * model has agreed. Because both sides react to each other, the flags viewMoving_, syncing_ and
 * closingFromModel_ mark who started a change and stop it from echoing.
 */
#include "MathSGView.h"

#include <array>
#include <functional>
#include <set>
#include <unordered_set>

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QCursor>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <climits>
#include <cmath>
#include <QMimeData>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QToolTip>

#include "ErrorGuard.h"
#include "base/Parallel.h"

namespace kalmeto::gui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The characters a figure holds (IsFigureText).
constexpr std::string_view kFigureChars = "0123456789-+,.% Ee";
// 18 characters; also the row length of the pair table built in PrepareFigureAdvances.
constexpr int kFigureCharCount = static_cast<int>(kFigureChars.size());
// The character's position in kFigureChars, or -1 for one a figure does not hold: '7' gives 7, '-'
// gives 10, 'e' gives 17. The table is a function static, which C++ initialises once even when
// several threads arrive together, so the parallel parts of WidestTextWidth can call this.
int FigureCharIndex(char c) {
    static const std::array<signed char, 256> index = [] {
        std::array<signed char, 256> table{};
        table.fill(-1);
        for (std::size_t i = 0; i < kFigureChars.size(); ++i)
            table[static_cast<unsigned char>(kFigureChars[i])] = static_cast<signed char>(i);
        return table;
    }();
    // Plain char may be signed: without the cast a UTF-8 byte above 127 would index before the
    // table.
    return index[static_cast<unsigned char>(c)];
}

// The grid's fixed row and column stand in the view's headers, and the grid
// sets their thickness (ApplyLayout); the view reads a header's size hint
// only for that thickness and keeps it within the fixed size. A header of
// fixed thickness answers with it, instead of measuring up to 200 heading
// texts for a hint the view would not use.
class FixedThicknessHeader : public QHeaderView {
public:
    FixedThicknessHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

    // Equal minimum and maximum are what setFixedHeight and setFixedWidth leave behind. A header
    // not yet fixed falls through to Qt's measuring hint.
    QSize sizeHint() const override {
        if (orientation() == Qt::Horizontal) {
            if (minimumHeight() == maximumHeight()) return {length(), maximumHeight()};
        } else if (minimumWidth() == maximumWidth()) {
            return {maximumWidth(), length()};
        }
        return QHeaderView::sizeHint();
    }
};

}  // namespace

// Returns 0 for a key without a counterpart, and callers take 0 as nothing to pass to the model.
// Tab and Backtab give the same code, so the model has to tell them apart by ssShift; Return and
// the keypad's Enter are one key as well.
int VirtualKeyFromQt(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt: return vk::Menu;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    default: break;
    }
    // Qt numbers the function keys in sequence, so F3 becomes vk::F1 + 2.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return vk::F1 + (qtKey - Qt::Key_F1);
    // Qt's codes for these keys are the ASCII codes of the digits and capital letters, and they
    // are handed on as they are.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
    return 0;
}

// Packs modifiers and mouse buttons into one bit set: Ctrl with the left button held gives ssCtrl
// | ssLeft. The key handlers pass modifiers alone.
TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// ---------------------------------------------------------------------------
// The grid model as a Qt table: the first fixed row and column are the
// headers, everything else the table's cells.
class MathSGAdapter : public QAbstractTableModel {
public:
    // The shape is taken at once, without reset signals, as no view is attached yet; the view's
    // constructor reads HeadRows and HeadCols before it calls setModel.
    MathSGAdapter(TMathSG& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) { Take(); }

    // Either 0 or 1, and the offset between the two coordinate systems: grid row = table row +
    // HeadRows, and the same for columns. A second fixed row does not go into the header but is
    // table row 0.
    int HeadRows() const { return headRows_; }
    int HeadCols() const { return headCols_; }

    // Answers from the counts kept by Take, not from the grid: Qt must see a new shape only
    // between beginResetModel and endResetModel. A valid parent has no children, since a table is
    // flat.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols_; }

    // Table indexes are shifted into grid coordinates first: with one head row and one head
    // column, table row 0, column 2 reads grid cell (3, 1), column first.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int col = index.column() + headCols_, row = index.row() + headRows_;
        switch (role) {
        // Shown in digit groups where the windows show them; edited as held.
        case Qt::DisplayRole: return Q(grid_.ShownText(col, row));
        case Qt::EditRole: return Q(grid_.Cells(col, row));
        case Qt::TextAlignmentRole:
            // Figures in digit groups stand right, their groups under each other.
            if (ShowDigitGroups() && col >= grid_.FixedCols() && row >= grid_.FixedRows() &&
                IsFigureText(grid_.Cells(col, row)) &&
                (!grid_.CellNumberKind || grid_.CellNumberKind(col, row) != TNumberKind::None))
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        // The mark comes first, so a marked text is red even where CellTextColor would give
        // another colour.
        case Qt::ForegroundRole:
            // A text that does not read exactly as the number it stands for.
            if (!grid_.CellMark(col, row).empty()) return QColor(Qt::red);
            // The callback may be unset and may return no colour; both end in an empty QVariant,
            // which leaves the palette's text colour in place.
            if (grid_.CellTextColor)
                if (const std::optional<Color> c = grid_.CellTextColor(col, row))
                    return QColor(static_cast<QRgb>(*c));
            return {};
        case Qt::BackgroundRole:
            // Fixed cells beyond the header line keep the fixed colour.
            if (col < grid_.FixedCols() || row < grid_.FixedRows())
                return QApplication::palette().button();
            return {};
        default: return {};
        }
    }

    // Column headings come from grid row 0 and row headings from grid column 0. Without a head row
    // or column the answer is empty, which keeps Qt from putting in section numbers of its own.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Horizontal) {
            if (!headRows_) return {};
            const int col = section + headCols_;
            return Heading(Q(grid_.Cells(col, 0)), col);
        }
        // Fitted to column 0, because the vertical header is as wide as that grid column,
        // whichever row is asked for.
        return headCols_ ? Heading(Q(grid_.Cells(0, section + headRows_)), 0) : QVariant();
    }

    // A heading as wide as its column allows (the view cuts it with "…").
    std::function<QString(const QString& text, int col)> FitHeading;

    // Fixed cells that lie in the table body are enabled but not selectable. moveCursor relies on
    // this flag to keep the cursor out of them.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        const int col = index.column() + headCols_, row = index.row() + headRows_;
        if (col < grid_.FixedCols() || row < grid_.FixedRows()) return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (grid_.CanEditCell(col, row)) f |= Qt::ItemIsEditable;
        return f;
    }

    // Follows the grid's shape; true when the table was reset.
    bool Refresh() {
        // Compares all four numbers, so moving a row from the body into the header counts as a new
        // shape even when the total is the same. An unchanged shape must not reset: a reset costs
        // the table its current cell and selection.
        if (Shape() == std::array<int, 4>{rows_, cols_, headRows_, headCols_}) return false;
        beginResetModel();
        Take();
        endResetModel();
        return true;
    }

    // Takes grid coordinates and picks the signal for the part that shows the cell. The top-left
    // cell raises none when both headers exist, since it belongs to neither; OnGridChanged
    // repaints the corner button for it.
    void CellChanged(int col, int row) {
        if (row < headRows_) {
            if (col >= headCols_) emit headerDataChanged(Qt::Horizontal, col - headCols_, col - headCols_);
            return;
        }
        if (col < headCols_) {
            emit headerDataChanged(Qt::Vertical, row - headRows_, row - headRows_);
            return;
        }
        const QModelIndex i = index(row - headRows_, col - headCols_);
        // index() gives an invalid index for a cell outside the table's counts, and then no signal
        // goes out.
        if (i.isValid()) emit dataChanged(i, i, {Qt::DisplayRole});
    }

    // The count checks keep an empty body or header from announcing a range that ends at -1.
    void AllChanged() {
        if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::DisplayRole});
        if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
        if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }

private:
    QString Heading(const QString& text, int col) const { return FitHeading ? FitHeading(text, col) : text; }

    // In the order rows, columns, head rows, head columns, which Take and Refresh both depend on.
    // A grid of 10 rows and 5 columns with 2 fixed rows and 1 fixed column gives {9, 4, 1, 1}: at
    // most one of each goes to a header.
    std::array<int, 4> Shape() const {
        const int hr = grid_.FixedRows() > 0 ? 1 : 0, hc = grid_.FixedCols() > 0 ? 1 : 0;
        return {grid_.RowCount() - hr, grid_.ColCount() - hc, hr, hc};
    }
    void Take() {
        const auto s = Shape();
        rows_ = s[0];
        cols_ = s[1];
        headRows_ = s[2];
        headCols_ = s[3];
    }

    TMathSG& grid_;
    int rows_ = 0, cols_ = 0, headRows_ = 0, headCols_ = 0;
};

// ---------------------------------------------------------------------------
// The in-place editor: a line edit whose every change goes to the model; the
// model decides when the edit is finished.
class MathSGDelegate : public QStyledItemDelegate {
public:
    explicit MathSGDelegate(MathSGView* view) : QStyledItemDelegate(view), view_(view) {}

    // Recording the editor in openEditor_ is how SyncEditor learns that edit() really opened one.
    // textEdited reports the user's typing but not setText, so code that fills the editor through
    // setText has to tell the model itself.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        TMathSG& grid = view_->model_;
        QObject::connect(editor, &QLineEdit::textEdited, view_, [&grid](const QString& text) {
            Guard([&] { grid.EditorTextChanged(text.toStdString()); });
        });
        view_->openEditor_ = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex&) const override {
        auto* line = static_cast<QLineEdit*>(editor);
        const QString text = Q(view_->model_.EditorText());
        // An equal text is left alone because setText would move the caret to the end. Qt calls
        // this again when the edited cell reports new data, which can happen in the middle of
        // typing.
        if (line->text() != text) line->setText(text);
    }

    // The model already holds every keystroke.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Compared first, as SyncEditor may already have let go of this editor, and a newer one
        // must not be forgotten in its place.
        if (view_->openEditor_ == editor) view_->openEditor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    // Stands in for the base class's filter, which would commit and close the editor on Tab,
    // Enter, Escape and loss of focus by its own rules. Returning true keeps the event from the
    // editor; false lets the line edit handle it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(watched);
        if (!editor) return false;
        if (event->type() == QEvent::KeyPress) return view_->EditorKey(editor, static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::ShortcutOverride) {
            // The editor keeps the keys it uses itself; of the others, those
            // the table takes come to it instead of to the window's menu.
            auto* key = static_cast<QKeyEvent*>(event);
            // Ignored beforehand, so that isAccepted afterwards holds the editor's own answer. The
            // event is handed straight to event(), which passes by the event filters and so does
            // not come back here.
            key->ignore();
            static_cast<QObject*>(editor)->event(key);
            if (!key->isAccepted() && view_->TakesKey(key)) key->accept();
            return true;
        }
        // A pop-up, such as the editor's context menu, takes the focus for a while without ending
        // the edit.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            view_->EditorFocusOut();
        return false;
    }

private:
    MathSGView* view_;
};

// ---------------------------------------------------------------------------

MathSGView::MathSGView(TMathSG& model, QWidget* parent) : QTableView(parent), model_(model) {
    setObjectName(Q(model.Name));
    adapter_ = new MathSGAdapter(model_, this);
    delegate_ = new MathSGDelegate(this);
    // Both headers are put in place before the sizes below and before setModel, so the table does
    // not work with its stock headers first.
    setHorizontalHeader(new FixedThicknessHeader(Qt::Horizontal, this));
    setVerticalHeader(new FixedThicknessHeader(Qt::Vertical, this));
    {
        // As ApplyLayout keeps them from here on: fixed, or hidden.
        const int line = model_.GridLineWidth();
        // A row height of 20 with a line of 1 gives a fixed height of 21. From then on sizeHint
        // answers without measuring. A missing head row gives 0.
        horizontalHeader()->setFixedHeight(adapter_->HeadRows() ? model_.RowHeights(0) + line : 0);
        verticalHeader()->setFixedWidth(adapter_->HeadCols() ? model_.ShownColWidth(0) + line : 0);
    }
    // Has to come before the selectionChanged connection below: setModel creates the selection
    // model that is connected to there.
    setModel(adapter_);
    setItemDelegate(delegate_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);  // the model opens the editor
    // With per-item scrolling a scroll bar's value is a section number, not pixels. ReportScroll
    // and AlignToWholeCells both count on that.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    // Texts that do not fit end in "…" (the tool tip shows them whole);
    // figures never need it, their columns are made wide enough.
    setTextElideMode(Qt::ElideRight);
    // The model measures texts through these callbacks, in this view's font. They capture this, so
    // the destructor takes them back. The model holds one of each, so a second view of the same
    // model would replace them.
    model_.TextWidth = [this](const std::string& text) { return TextWidthOf(Q(text)); };
    adapter_->FitHeading = [this](const QString& text, int col) { return FittedHeading(text, col); };
    model_.WidestTextWidth = [this](const std::vector<std::string_view>& texts) { return WidestTextWidth(texts); };
    setMouseTracking(true);
    setCornerButtonEnabled(false);

    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        // Without a minimum of 0 the style's own minimum would widen narrow columns, and the
        // sections would no longer match the model's widths.
        header->setMinimumSectionSize(0);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->setMouseTracking(true);
        // Header and header viewport are both watched: mouse events on the sections go to the
        // viewport, while the header widget can receive events of its own.
        header->installEventFilter(this);
        header->viewport()->setMouseTracking(true);
        header->viewport()->installEventFilter(this);
    }
    // The corner button stands for the top-left fixed cell.
    corner_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    // QTableView has no accessor for this button, so it is looked up among the direct children and
    // may be null. The uses of corner_ allow for that.
    if (corner_) {
        corner_->setMouseTracking(true);
        corner_->installEventFilter(this);
    }

    // The selected block goes to the model (Delete, copy).
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ReportSelection(); });
    gridConnection_ = model_.GridChanged.Connect([this](const TGridChange& change) { OnGridChanged(change); });
    controlConnection_ = model_.Changed.Connect([this] {
        setEnabled(model_.Enabled());
        // isHidden is compared rather than isVisible: a table inside a closed window is not
        // visible and yet not hidden, and would otherwise be shown again on every notification.
        if (isHidden() == model_.Visible()) setVisible(model_.Visible());
        // The hint may be what changed, so a tool tip already open over the table is built anew.
        if (QToolTip::isVisible() && underMouse()) ShowHintAt(QCursor::pos());
    });
    setEnabled(model_.Enabled());
    // The signals above report later changes, so the present state is taken here. A visible model
    // needs no call: a child appears with its parent, and showing a table without one would open
    // it as a window.
    if (!model_.Visible()) hide();
    ApplyLayout();
}

// The model outlives the view. Callbacks or connections left behind would call into a destroyed
// object at the next change.
MathSGView::~MathSGView() {
    model_.TextWidth = nullptr;
    model_.WidestTextWidth = nullptr;
    model_.GridChanged.Disconnect(gridConnection_);
    model_.Changed.Disconnect(controlConnection_);
}

QLineEdit* MathSGView::Editor() const { return openEditor_; }

// Client coordinates start inside the frame but include the headers, because to the model the
// fixed cells are part of its area. With a frame of 1 pixel, widget point (31, 11) is client point
// (30, 10).
QPoint MathSGView::ClientPos(const QPoint& widgetPos) const { return widgetPos - contentsRect().topLeft(); }

// Asks the model and not indexAt, which knows just the body cells; this way the fixed row and
// column are found too.
void MathSGView::CellAt(const QPoint& widgetPos, int& col, int& row) const {
    const QPoint p = ClientPos(widgetPos);
    model_.MouseToCell(p.x(), p.y(), col, row);
}

QRect MathSGView::CellWidgetRect(int col, int row) const {
    const TGridRect r = model_.CellRect(col, row);
    if (r.Right <= r.Left || r.Bottom <= r.Top) return {};
    // Right and Bottom lie just past the cell: Left 10 and Right 60 give a width of 50. An empty
    // rectangle from the model was returned as a null QRect above.
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top).translated(contentsRect().topLeft());
}

// A cell in a header has no index: grid row 0 with a head row asks for table row -1, and index()
// answers with an invalid one. Callers test isValid.
QModelIndex MathSGView::IndexOfCell(int col, int row) const {
    return adapter_->index(row - adapter_->HeadRows(), col - adapter_->HeadCols());
}

// The reverse of IndexOfCell. On an invalid index it returns false and leaves col and row as they
// were.
bool MathSGView::CellOfIndex(const QModelIndex& index, int& col, int& row) const {
    if (!index.isValid()) return false;
    col = index.column() + adapter_->HeadCols();
    row = index.row() + adapter_->HeadRows();
    return true;
}

// --- following the model ------------------------------------------------------

void MathSGView::OnGridChanged(const TGridChange& change) {
    switch (change.What) {
    case TGridChange::CellText:
        adapter_->CellChanged(change.Col, change.Row);
        // A new text can change the width its column is shown with. ApplyLayout goes over the
        // whole table, so it runs only if the width really differs from the one on screen.
        if (ShownWidthChanged(change.Col)) ApplyLayout();
        if (change.Col == 0 && change.Row == 0 && corner_) corner_->update();
        break;
    case TGridChange::AllTexts: {
        adapter_->AllChanged();
        if (corner_) corner_->update();
        bool wider = false;
        // Stops at the first column whose width differs, as one ApplyLayout sets them all.
        for (int c = 0; c < model_.ColCount() && !wider; ++c) wider = ShownWidthChanged(c);
        if (wider) ApplyLayout();
        break;
    }
    case TGridChange::Layout: ApplyLayout(); break;
    case TGridChange::Current: SyncCurrent(); break;
    case TGridChange::Editor: SyncEditor(); break;
    }
}

// Brings headers, sizes, scroll bars, options and colours in line with the model. Refresh comes
// first: the section counts must fit the new shape before sizes are set section by section.
void MathSGView::ApplyLayout() {
    const bool reset = adapter_->Refresh();
    // A Qt section includes its grid line while the model's sizes do not, so the line is added
    // throughout: a column of 64 with a line of 1 becomes a section of 65.
    const int line = model_.GridLineWidth();
    const int hr = adapter_->HeadRows(), hc = adapter_->HeadCols();
    setShowGrid(line > 0);

    QHeaderView* top = horizontalHeader();
    QHeaderView* left = verticalHeader();
    top->setVisible(hr > 0);
    left->setVisible(hc > 0);
    if (hr) top->setFixedHeight(model_.RowHeights(0) + line);
    if (hc) left->setFixedWidth(model_.ShownColWidth(0) + line);

    top->setDefaultSectionSize(model_.DefaultColWidth() + line);
    for (int i = 0; i < adapter_->columnCount(); ++i) {
        const int want = model_.ShownColWidth(i + hc) + line;
        // Resizing a section raises signals and layout work even for a small change, so sections
        // that already fit are skipped.
        if (top->sectionSize(i) != want) top->resizeSection(i, want);
    }
    // Rows mostly share the default height: only the others are set one by one,
    // and only when a height, the count or the lines changed.
    const unsigned rowsState = model_.RowHeightsRevision();
    // Going over the rows is the costly part on a long page, hence the revision number. The line
    // and the head row count too: one is part of each section's size, the other decides which grid
    // row a section stands for.
    if (reset || rowsState != appliedRows_ || line != appliedLine_ || hr != appliedHeadRows_) {
        const int rowDefault = model_.DefaultRowHeight() + line;
        // Comes before the loop, because a new default size is given to the existing sections as
        // well and would wipe out heights set one by one.
        if (left->defaultSectionSize() != rowDefault) left->setDefaultSectionSize(rowDefault);
        for (int i = 0; i < adapter_->rowCount(); ++i) {
            const int want = model_.RowHeights(i + hr) + line;
            if (left->sectionSize(i) != want) left->resizeSection(i, want);
        }
        appliedRows_ = rowsState;
        appliedLine_ = line;
        appliedHeadRows_ = hr;
    }

    const TScrollStyle bars = model_.ScrollBars();
    const bool vertical = bars == TScrollStyle::ssVertical || bars == TScrollStyle::ssBoth;
    // Every table scrolls sideways when its figures do not fit: a cut figure
    // would be a wrong one.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);

    setSelectionBehavior(model_.HasOption(goRowSelect) ? SelectRows : SelectItems);
    setSelectionMode(model_.HasOption(goRangeSelect) ? ContiguousSelection : SingleSelection);
    setTabKeyNavigation(model_.HasOption(goTabs));

    // Starts from the application's palette each time, so changes from earlier calls do not pile
    // up and ParentColor can be switched off again.
    QPalette p = QApplication::palette(this);
    if (model_.ParentColor()) p.setColor(QPalette::Base, p.color(QPalette::Window));
    // A disabled grid only refuses input; its texts stay as readable as ever.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        p.setColor(QPalette::Disabled, r, p.color(QPalette::Active, r));
    }
    setPalette(p);

    // A reset leaves the table without a current cell or an editor, while the model still has its
    // own; both are brought back from there.
    if (reset) {
        SyncCurrent();
        SyncEditor();
    }
    viewport()->update();
    if (corner_) corner_->update();
}

void MathSGView::SyncCurrent() {
    // A move the table itself is making: it sets its current cell and its
    // selection (Shift extends it) once the model has agreed.
    if (viewMoving_) return;
    const QModelIndex index = IndexOfCell(model_.Col(), model_.Row());
    // Nothing to do for a current cell that lies in a header, or when the table already stands
    // there. The second case also keeps the table from scrolling without need.
    if (!index.isValid() || index == currentIndex()) return;
    // setCurrentIndex calls currentChanged at once; the flag tells it that this move comes from
    // the model.
    syncing_ = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    scrollTo(index);
}

// Compares the model's editor mode with openEditor_ and opens or closes to make them agree. When
// they already do, nothing happens, so repeated notifications do no harm.
void MathSGView::SyncEditor() {
    if (model_.EditorMode() && !openEditor_) {
        const QModelIndex index = IndexOfCell(model_.EditorCol(), model_.EditorRow());
        if (!index.isValid()) return;
        SyncCurrent();
        // AllEditTriggers makes Qt open the editor although the table's own triggers are switched
        // off. Qt can still decline, for instance for a cell without the editable flag;
        // openEditor_ then stays null.
        edit(index, AllEditTriggers, nullptr);
        if (openEditor_) {
            openEditor_->setFocus();
            openEditor_->selectAll();
        }
    } else if (!model_.EditorMode() && openEditor_) {
        // Tells closeEditor that the model has ended the edit already and needs no report.
        // openEditor_ is cleared before the call, so anything that returns here while the editor
        // closes finds none open.
        closingFromModel_ = true;
        QLineEdit* editor = openEditor_;
        openEditor_ = nullptr;
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        closingFromModel_ = false;
    }
}

void MathSGView::ReportSize() {
    // Before the table has a size of its own the model keeps its design size.
    if (!isVisible() && !testAttribute(Qt::WA_Resized)) return;
    UpdateOrigin();
    const QRect inner = contentsRect();
    const QRect port = viewport()->geometry();
    // Measured from inside the frame to the viewport's far edge, so the headers count and the
    // scroll bars do not. With a frame of 1, a header of 40 and a viewport of 200 starting at x
    // 41, this is 41 + 200 - 1 = 240.
    const int clientWidth = port.x() + port.width() - inner.x();
    const int clientHeight = port.y() + port.height() - inner.y();
    Guard([&] { model_.Resize(width(), height(), clientWidth, clientHeight); });
}

void MathSGView::ReportSelection() {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // An empty selection is not reported; the model keeps the block it had.
    if (selected.isEmpty()) return;
    // Starting values beyond any real index, so the first selected cell sets all four edges. The
    // result is the smallest block around the selection.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (const QModelIndex& index : selected) {
        left = std::min(left, index.column());
        right = std::max(right, index.column());
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
    }
    const int hc = adapter_->HeadCols(), hr = adapter_->HeadRows();
    model_.SetSelection(left + hc, top + hr, right + hc, bottom + hr);
}

void MathSGView::CopySelection() {
    auto* data = new QMimeData;
    data->setText(Q(model_.SelectionText()));
    data->setHtml(Q(model_.SelectionHtml()));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

void MathSGView::CutSelection() {
    // Copied first, since deleting changes the texts that SelectionText and SelectionHtml read.
    CopySelection();
    DeleteSelection();
}

void MathSGView::PasteClipboard() {
    const std::string text = QApplication::clipboard()->text().toStdString();
    Guard([&] { model_.Paste(text); });
}

void MathSGView::DeleteSelection() {
    Guard([&] { model_.DeleteSelection(); });
}

// The scroll values count table sections; adding the head row and column makes them grid cells.
// Unscrolled with both headers, the model's top-left cell is (1, 1).
void MathSGView::ReportScroll() {
    model_.SetTopLeft(horizontalScrollBar()->value() + adapter_->HeadCols(),
                      verticalScrollBar()->value() + adapter_->HeadRows());
}

// Screen position of the client area. A child widget gets no event when its window is moved, so
// the input handlers take the position afresh before they call the model.
void MathSGView::UpdateOrigin() {
    const QPoint origin = mapToGlobal(contentsRect().topLeft());
    model_.ClientOriginX = origin.x();
    model_.ClientOriginY = origin.y();
}

void MathSGView::ShowHintAt(const QPoint& globalPos) {
    const QString tip = TipAt(mapFromGlobal(globalPos));
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPos, tip, this);
}

// Joins up to three parts: the whole text if it is cut, the cell's mark, and the model's hint.
// Outside the cells col and row stay negative and the hint alone remains.
QString MathSGView::TipAt(const QPoint& widgetPos) const {
    QStringList lines;
    int col = -1, row = -1;
    CellAt(widgetPos, col, row);
    if (col >= 0 && row >= 0) {
        // A shortened text is shown whole, whether or not hints are on.
        const QString text = Q(model_.ShownText(col, row));
        // TextWidthOf includes the cell margins, so it can be compared directly with the column's
        // width.
        if (!text.isEmpty() && TextWidthOf(text) > model_.ShownColWidth(col)) lines << text;
        const std::string mark = model_.CellMark(col, row);
        if (!mark.empty()) lines << Q(mark);
    }
    if (model_.ShowHint && !model_.Hint().empty()) lines << Q(model_.Hint());
    return lines.join(QLatin1Char('\n'));
}

QString MathSGView::FittedHeading(const QString& text, int col) const {
    // The header's label room: the column less the style's margin on either side.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    // A column of 80 with a margin of 4 leaves 72 for the text.
    const int room = model_.ShownColWidth(col) - 2 * margin;
    // With no room at all the text is returned uncut, since there is no width to shorten it to.
    if (room <= 0 || horizontalHeader()->fontMetrics().horizontalAdvance(text) <= room) return text;
    return horizontalHeader()->fontMetrics().elidedText(text, Qt::ElideRight, room);
}

int MathSGView::TextWidthOf(const QString& text) const {
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // The style's focus margin plus 1 is the space Qt's item views leave on either side of a text.
    // With a style margin of 2, a text of 40 needs 40 + 2 * 3 + 1 = 47.
    return fontMetrics().horizontalAdvance(text) + 2 * margin + 1;
}

namespace {

// A figure's width from its characters' advances and their pairs'; false for
// a character a figure does not hold.
bool Foretell(const std::vector<qreal>& advances, std::string_view text, qreal& width) {
    // Adds each character's own advance and, from the second on, the correction for the pair it
    // forms with the one before. For "12" that is advances[1] + advances[2] + advances[18 * 2 +
    // 2]. An empty text has width 0.
    width = 0;
    int previous = -1;
    for (char c : text) {
        const int at = FigureCharIndex(c);
        // One foreign character makes the forecast worthless, and WidestTextWidth then measures
        // instead.
        if (at < 0) return false;
        width += advances[static_cast<std::size_t>(at)];
        if (previous >= 0) width += advances[static_cast<std::size_t>(kFigureCharCount * (previous + 1) + at)];
        previous = at;
    }
    return true;
}

// So many texts or more are foretold in parts side by side.
constexpr std::size_t kForetoldPerPart = 16384;

}  // namespace

// Fills the table Foretell reads, once per font; an empty table means it has to be built, and
// changeEvent empties it. It must be complete before the parallel forecast starts, as the parts
// read it without a lock.
void MathSGView::PrepareFigureAdvances() {
    if (figureAdvances_.empty()) {
        const QFontMetricsF metrics(font(), this);
        // 18 * 19 = 342 entries: the first 18 are single advances, and after them comes one row of
        // 18 for each first character of a pair.
        std::vector<qreal> advances(static_cast<std::size_t>(kFigureCharCount * (kFigureCharCount + 1)));
        for (int a = 0; a < kFigureCharCount; ++a)
            advances[static_cast<std::size_t>(a)] = metrics.horizontalAdvance(QString(QLatin1Char(kFigureChars[a])));
        for (int a = 0; a < kFigureCharCount; ++a)
            for (int b = 0; b < kFigureCharCount; ++b) {
                const QString pair = QString(QLatin1Char(kFigureChars[a])) + QLatin1Char(kFigureChars[b]);
                // What the pair's width differs by from its two characters side by side. Advances
                // of 6 and 3 with a pair width of 8.5 store -0.5; without kerning the entry is 0.
                advances[static_cast<std::size_t>(kFigureCharCount * (a + 1) + b)] =
                    metrics.horizontalAdvance(pair) - advances[static_cast<std::size_t>(a)] -
                    advances[static_cast<std::size_t>(b)];
            }
        figureAdvances_ = std::move(advances);
    }
}

// The width the widest of the texts needs, margins included, or 0 for no texts. Forecasting is a
// shortcut that narrows down what to measure; the returned value comes from TextWidthOf on either
// path.
int MathSGView::WidestTextWidth(const std::vector<std::string_view>& texts) {
    auto measure = [this](std::string_view text) {
        return TextWidthOf(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    int widest = 0;
    // A long page repeats its figures: each distinct text is measured once.
    auto measureEach = [&] {
        // Holds views, not copies, so it relies on the caller's texts staying in place for the
        // length of the call.
        std::unordered_set<std::string_view> seen;
        for (std::string_view text : texts)
            if (seen.insert(text).second) widest = std::max(widest, measure(text));
        return widest;
    };
    // Few texts are measured each.
    constexpr std::size_t kMeasuredEach = 64;
    if (texts.size() <= kMeasuredEach) return measureEach();
    // Many (the row numbers of a long page): each width is foretold from its
    // characters and their pairs, and only the texts that may be the widest
    // are measured, one of each width foretold. Should a measure differ from
    // its forecast, the font shapes otherwise and every text is measured.
    // A long column is foretold in parts side by side, from advances that no
    // longer change.
    PrepareFigureAdvances();
    const std::vector<qreal>& advances = figureAdvances_;
    // Sized beforehand, so each part writes just its own stretch and nothing is reallocated while
    // the parts run.
    std::vector<qreal> forecast(texts.size());
    const std::size_t each = PartSize(texts.size(), kForetoldPerPart);
    // One slot for each part, found by begin / each: with parts of 16384, the one beginning at
    // 32768 uses slot 2. Separate slots let the parts run without a lock.
    std::array<qreal, kMaxParts> tops{};
    std::array<bool, kMaxParts> foretold{};
    ForEachPart(texts.size(), kForetoldPerPart, 1, [&](std::size_t begin, std::size_t end) {
        qreal& partTop = tops[begin / each];
        for (std::size_t i = begin; i < end; ++i) {
            // Leaves this part's foretold entry false, which sends the whole call to measureEach
            // below.
            if (!Foretell(advances, texts[i], forecast[i])) return;
            partTop = std::max(partTop, forecast[i]);
        }
        foretold[begin / each] = true;
    });
    qreal top = 0;
    // Visits the parts that hold texts: 40000 texts in parts of 16384 make three, beginning at 0,
    // 16384 and 32768.
    for (std::size_t part = 0; part * each < texts.size(); ++part) {
        if (!foretold[part]) return measureEach();
        top = std::max(top, tops[part]);
    }
    constexpr qreal kBand = 1.0;       // pixels below the widest forecast still measured
    constexpr qreal kExact = 1.0 / 128;  // the font's positions are in 1/64 pixels
    const QFontMetricsF metrics(font(), this);
    std::set<qreal> tried;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // With a top of 50.0 a forecast of 48.9 is passed over and one of 49.2 is measured. Of
        // texts with the same forecast the first stands for the rest, which is sound as long as
        // the forecasts prove exact.
        if (forecast[i] < top - kBand || !tried.insert(forecast[i]).second) continue;
        const QString text = QString::fromUtf8(texts[i].data(), static_cast<qsizetype>(texts[i].size()));
        // A forecast of 40.0 against a measured 39.95 is off by 0.05, more than 1/128 (about
        // 0.008), so the forecasts are dropped altogether.
        if (std::abs(metrics.horizontalAdvance(text) - forecast[i]) > kExact) {
            widest = 0;
            return measureEach();
        }
        widest = std::max(widest, TextWidthOf(text));
    }
    return widest;
}

void MathSGView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The figures' widths were measured in the old font: the columns they
        // widened are fitted again.
        figureAdvances_.clear();
        model_.RemeasureFigures();
    }
    QTableView::changeEvent(event);
}

// Tells whether the section on screen differs from the width the model wants, line included. A
// column outside the grid counts as unchanged.
bool MathSGView::ShownWidthChanged(int col) const {
    const int line = model_.GridLineWidth();
    const int hc = adapter_->HeadCols();
    if (col < 0 || col >= model_.ColCount()) return false;
    // The head column is the vertical header itself, so its width is compared instead of a
    // section's, and just while it is visible.
    if (col < hc) return verticalHeader()->width() != model_.ShownColWidth(col) + line && verticalHeader()->isVisible();
    return horizontalHeader()->sectionSize(col - hc) != model_.ShownColWidth(col) + line;
}

void MathSGView::SetHeightFromRows(bool on) {
    heightFromRows_ = on;
    FitHeight();
}

// Makes the table as high as all its rows, when that is switched on. Five rows of 20 with a line
// of 1 and a frame of 1 give 5 * 21 + 2 = 107.
void MathSGView::FitHeight() {
    if (!heightFromRows_) return;
    int h = 0;
    for (int r = 0; r < model_.RowCount(); ++r) h += model_.RowHeights(r) + model_.GridLineWidth();
    h += 2 * frameWidth();
    // The sideways scroll bar, when the figures need one, comes below the rows.
    const int shown = horizontalHeader()->length() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    if (shown > contentsRect().width()) h += horizontalScrollBar()->sizeHint().height();
    // The comparison ends the circle: a new height leads to updateGeometries, which calls this
    // again and then finds the height right.
    if (height() != h) setFixedHeight(h);
}

// --- input ----------------------------------------------------------------------

void MathSGView::ForwardMouseMove(const QPoint& widgetPos, Qt::MouseButtons buttons,
                                  Qt::KeyboardModifiers mods) {
    const QPoint p = ClientPos(widgetPos);
    // The model may change its hint while handling the move, for example from cell to cell. An
    // open tool tip is rebuilt only if that happened.
    const std::string before = model_.Hint();
    Guard([&] { model_.MouseMove(ShiftFromQt(mods, buttons), p.x(), p.y()); });
    if (QToolTip::isVisible() && model_.Hint() != before) ShowHintAt(QCursor::pos());
}

// Offers a character to the model and, if it is left over, starts an edit with it. KeyPress takes
// it by reference and sets it to 0 when it has used it up. Returns true if the character had an
// effect of that kind.
bool MathSGView::TypeCharacter(char32_t key) {
    const char32_t typed = key;
    Guard([&] { model_.KeyPress(key); });
    if (key == 0) return true;
    // Control characters such as Enter (13) stop here: the model has seen them, but they open no
    // editor. The test uses the typed character, not what the model may have made of it.
    if (typed < 32 || model_.EditorMode() || !model_.CanEditCell(model_.Col(), model_.Row())) return false;
    Guard([&] { model_.SetEditorMode(true); });
    if (!openEditor_) return false;
    // Uses key, not typed: if KeyPress turned '.' into ',', the editor begins with ','.
    const QString text = QString::fromUcs4(&key, 1);
    openEditor_->setText(text);
    // setText does not raise textEdited, so the model would not learn of this first character
    // otherwise.
    Guard([&] { model_.EditorTextChanged(text.toStdString()); });
    return true;
}

// The order sets the priority: the model's KeyDown, then the clipboard keys, then the fixed keys
// below, then printable characters, and last Qt's own navigation, which asks the model through
// moveCursor.
void MathSGView::keyPressEvent(QKeyEvent* event) {
    UpdateOrigin();
    int key = VirtualKeyFromQt(event->key());
    if (key != 0) {
        // KeyDown takes the key by reference and sets it to 0 when it has handled it; that ends
        // the event here.
        Guard([&] { model_.KeyDown(key, ShiftFromQt(event->modifiers())); });
        if (key == 0) {
            event->accept();
            return;
        }
    }
    // Only Ctrl+X and Ctrl+V: Shift+Del and Shift+Ins are row commands.
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut) && event->key() == Qt::Key_X) {
        CutSelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste) && event->key() == Qt::Key_V) {
        PasteClipboard();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
        if (event->modifiers() == Qt::NoModifier) {
            DeleteSelection();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        TypeCharacter(U'\r');
        event->accept();
        return;
    case Qt::Key_Escape: {
        char32_t esc = 27;
        Guard([&] { model_.KeyPress(esc); });
        event->accept();
        return;
    }
    case Qt::Key_F2:
        Guard([&] { model_.SetEditorMode(true); });
        // SyncEditor opens the editor with its text selected. F2 removes the selection, so typing
        // adds to the text instead of replacing it.
        if (openEditor_) openEditor_->deselect();
        event->accept();
        return;
    default: break;
    }
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (!command && !text.isEmpty() && text.at(0).isPrint()) {
        // A character that opens no editor does nothing else either (the
        // table's own type-ahead search would move the current cell past the
        // selection check).
        TypeCharacter(text.toUcs4().value(0));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Called from the delegate's event filter, whose result this is: true keeps the key from the line
// edit, false lets the line edit handle it.
bool MathSGView::EditorKey(QLineEdit* editor, QKeyEvent* event) {
    // A key used here must not travel on to the editor's parents (the table).
    auto used = [event] {
        event->accept();
        return true;
    };
    // The key moves on to the table's navigation once the edit is finished.
    auto leaveCell = [this, event, &used] {
        // The edit ends first, so the table receives the key with no editor open and moves from
        // the cell just edited. A copy is sent because used() marks the original on its own.
        Guard([&] { model_.SetEditorMode(false); });
        setFocus();
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
        QTableView::keyPressEvent(&copy);
        return used();
    };
    int key = VirtualKeyFromQt(event->key());
    if (key != 0) {
        Guard([&] { model_.KeyDown(key, ShiftFromQt(event->modifiers())); });
        if (key == 0) return used();
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        Guard([&] { model_.CancelEditor(); });
        return used();
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        char32_t enter = U'\r';
        Guard([&] { model_.KeyPress(enter); });
        // Counts as used even if the model does nothing with it, so Enter does not reach the line
        // edit or the table.
        return used();
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return leaveCell();
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!model_.HasOption(goTabs)) return false;  // focus leaves: the edit commits
        return leaveCell();
    default: break;
    }
    const QString text = event->text();
    // Left, Right, Home and End carry no text and stay with the line edit, as do its Ctrl
    // shortcuts. Up and Down were taken out above because they leave the cell.
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    const char32_t typed = text.toUcs4().value(0);
    char32_t ch = typed;
    Guard([&] { model_.KeyPress(ch); });
    // Three outcomes: 0 means the model swallowed the character; a different one is inserted in
    // its place; an unchanged one goes on to the line edit, whose textEdited signal then informs
    // the model.
    if (ch == 0) return used();
    if (ch != typed && ch >= 32) {
        editor->insert(QString::fromUcs4(&ch, 1));
        Guard([&] { model_.EditorTextChanged(editor->text().toStdString()); });
        return used();
    }
    return false;
}

void MathSGView::EditorFocusOut() {
    // Closing the editor moves the focus too. By then the mode is already off, and the check keeps
    // the edit from being ended twice.
    if (model_.EditorMode()) Guard([&] { model_.SetEditorMode(false); });
}

void MathSGView::mousePressEvent(QMouseEvent* event) {
    UpdateOrigin();
    if (event->button() != Qt::LeftButton) {
        event->accept();  // the context menu comes on its own; the cell stays
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    int col = 0, row = 0;
    // The model is asked before Qt's handler runs, so a refused cell is not even briefly selected.
    // A press on the current cell needs no permission.
    if (CellOfIndex(index, col, row) && (col != model_.Col() || row != model_.Row())) {
        bool moved = false;
        // While the model agrees, it reports its new current cell; the flag makes SyncCurrent
        // leave that alone, because Qt's handler below moves the table itself and applies Shift to
        // the selection.
        viewMoving_ = true;
        Guard([&] { moved = model_.UserSelectCell(col, row); });
        viewMoving_ = false;
        if (moved && (col != model_.Col() || row != model_.Row())) {
            // The selection check moved elsewhere: the table follows the model.
            SyncCurrent();
            event->accept();
            return;
        }
        if (!moved) {
            // A refused press still gives the table the focus but does not reach Qt's handler,
            // which would select the cell.
            setFocus(Qt::MouseFocusReason);
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
    // Comes after Qt's handler, so the model's click handling finds current cell and selection
    // already in their new state.
    Guard([&] { model_.Click(); });
}

void MathSGView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    ForwardMouseMove(viewport()->mapTo(this, pos), event->buttons(), event->modifiers());
    if (event->buttons() & Qt::LeftButton) {
        const QModelIndex index = indexAt(pos);
        int col = 0, row = 0;
        if (CellOfIndex(index, col, row) && (col != model_.Col() || row != model_.Row())) {
            bool moved = false;
            viewMoving_ = true;
            Guard([&] { moved = model_.UserSelectCell(col, row); });
            viewMoving_ = false;
            // While dragging, a refused cell ends the handling here, and the selection stays as it
            // was before that cell.
            if (!moved) return;
        }
    }
    QTableView::mouseMoveEvent(event);
}

void MathSGView::mouseDoubleClickEvent(QMouseEvent* event) {
    UpdateOrigin();
    if (event->button() != Qt::LeftButton) return;
    Guard([&] { model_.DblClick(); });
    // Qt's own handler is not called; what a double click does is left to the model. The press
    // before it has already moved the current cell.
    event->accept();
}

void MathSGView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    ReportSize();
}

void MathSGView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    Guard([&] { model_.Paint(); });
}

// TakesKey on the model is an optional callback. Both the table and the open editor ask here
// whether a key is wanted before the window's shortcuts see it.
bool MathSGView::TakesKey(const QKeyEvent* event) const {
    const int key = VirtualKeyFromQt(event->key());
    return key != 0 && model_.TakesKey && model_.TakesKey(key, ShiftFromQt(event->modifiers()));
}

bool MathSGView::event(QEvent* event) {
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press, which then
    // reaches keyPressEvent, instead of running a menu shortcut.
    if (event->type() == QEvent::ShortcutOverride && TakesKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

bool MathSGView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        ShowHintAt(static_cast<QHelpEvent*>(event)->globalPos());
        return true;
    }
    const bool result = QTableView::viewportEvent(event);
    // The viewport also changes size when headers or scroll bars do, with the table's own size
    // unchanged. Reported after Qt has handled the event.
    if (event->type() == QEvent::Resize) ReportSize();
    return result;
}

// Gives headers and corner button the behaviour of grid cells: moves, double clicks and tool tips
// go to the model as they do from the body. Other watched objects are left to the base class.
bool MathSGView::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool ours = widget && (watched == corner_ || watched == horizontalHeader() ||
                                 watched == verticalHeader() || watched == horizontalHeader()->viewport() ||
                                 watched == verticalHeader()->viewport());
    if (!ours) return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        // The corner is drawn like a header section with the text of cell (0, 0). Returning true
        // keeps the button from painting itself over it.
        if (watched == corner_) {
            QStylePainter painter(corner_);
            QStyleOptionHeader option;
            option.initFrom(corner_);
            // The button itself is disabled (it would select everything); the cell is not.
            option.state = QStyle::State_Enabled | QStyle::State_Raised;
            // The colours follow the grid's enabled state, not that of the button.
            option.palette.setCurrentColorGroup(isEnabled() ? QPalette::Active : QPalette::Disabled);
            option.rect = corner_->rect();
            option.position = QStyleOptionHeader::OnlyOneSection;
            option.text = FittedHeading(Q(model_.Cells(0, 0)), 0);
            option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            painter.drawControl(QStyle::CE_Header, option);
            return true;
        }
        break;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Mapped to the view first, so that positions from header, corner and body share one
        // origin.
        ForwardMouseMove(widget->mapTo(this, e->position().toPoint()), e->buttons(), e->modifiers());
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // Fixed cells are not selected.
        if (watched == corner_) return true;
        break;
    case QEvent::MouseButtonDblClick:
        UpdateOrigin();
        Guard([&] { model_.DblClick(); });
        return true;
    case QEvent::ToolTip:
        ShowHintAt(static_cast<QHelpEvent*>(event)->globalPos());
        return true;
    default: break;
    }
    return QTableView::eventFilter(watched, event);
}

QModelIndex MathSGView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Tab past the last cell and Shift+Tab before the first leave the table.
    const QModelIndex current = currentIndex();
    // QTableView would wrap round to the first cell, or to the last one when going back. Returning
    // the current cell prevents that.
    if (action == MoveNext && current.row() == adapter_->rowCount() - 1 &&
        current.column() == adapter_->columnCount() - 1)
        return current;
    if (action == MovePrevious && current.row() == 0 && current.column() == 0) return current;
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    int col = 0, row = 0;
    if (!CellOfIndex(next, col, row) || next == current) return next;
    // Fixed rows beyond the header are table rows that cannot be selected. With two fixed rows, Up
    // from table row 1 stays where it is.
    if (!(adapter_->flags(next) & Qt::ItemIsSelectable)) return current;
    bool moved = false;
    viewMoving_ = true;
    Guard([&] { moved = model_.UserSelectCell(col, row); });
    viewMoving_ = false;
    // Returns where the model stands after its check, which can differ from the cell asked for.
    // viewMoving_ kept SyncCurrent out, since Qt moves the table to the returned index and extends
    // the selection if Shift is held.
    return moved ? IndexOfCell(model_.Col(), model_.Row()) : current;
}

void MathSGView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // A move made by SyncCurrent needs no check. Moves through moveCursor or the mouse pass the
    // test below, because the model was moved first.
    if (syncing_) return;
    int col = 0, row = 0;
    // Only the model moves the current cell: anything else is put back.
    if (!CellOfIndex(current, col, row) || col != model_.Col() || row != model_.Row()) SyncCurrent();
}

void MathSGView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == openEditor_) openEditor_ = nullptr;
    // The hint is replaced by NoHint, so Qt does not go on to open an editor in the next or
    // previous cell by itself.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!closingFromModel_ && model_.EditorMode()) {
        // Reached when Qt closes the editor and the model does not know yet: a revert cancels the
        // edit, any other hint ends it the usual way.
        if (hint == QAbstractItemDelegate::RevertModelCache)
            Guard([&] { model_.CancelEditor(); });
        else
            Guard([&] { model_.SetEditorMode(false); });
    }
}

void MathSGView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Aligned before reporting, so the top-left cell the model receives is the one that stands
    // whole at the edge.
    AlignToWholeCells();
    ReportScroll();
}

void MathSGView::updateGeometries() {
    QTableView::updateGeometries();
    // The height is settled first, because it decides how far the table can scroll, which the next
    // two steps read.
    FitHeight();
    AlignToWholeCells();
    ReportScroll();
    // A scroll bar that comes or goes changes the client size without a resize
    // of the table itself.
    ReportSize();
}

void MathSGView::AlignToWholeCells() {
    // At the end of the range Qt lines the last row up with the bottom edge, so
    // that the top row is cut; the grid always starts with a whole top row and
    // column, which is what the model's hit test counts with.
    auto align = [](QHeaderView* header, const QScrollBar* bar) {
        // Nothing to align in an empty header, or while the bar still holds a value from a longer
        // table.
        if (header->count() == 0 || bar->value() >= header->count()) return false;
        // With rows of 21 pixels and a scroll value of 3 the offset should be 63.
        const int want = header->sectionPosition(bar->value());
        if (header->offset() == want) return false;
        header->setOffset(want);
        return true;
    };
    // Two separate calls rather than one || expression, which would skip the columns whenever the
    // rows had moved.
    const bool vertical = align(verticalHeader(), verticalScrollBar());
    const bool horizontal = align(horizontalHeader(), horizontalScrollBar());
    if (vertical || horizontal) viewport()->update();
}

}  // namespace kalmeto::gui
