#pragma once
// The Qt view of a TMathSG: a QTableView over an adapter of the grid model
// (no item per cell). The first fixed row and column are the table's headers,
// so they stay in place while the data scrolls; the top-left fixed cell is the
// corner. Input goes to the model: cell selection through its selection check,
// the in-place editor's text keystroke by keystroke (the model commits once per
// finished edit), keys, double clicks, mouse moves in the grid's client
// coordinates, sizes after a resize. The view computes nothing of its own.
#include <QTableView>

#include "components/MathSG.h"

class QLineEdit;

namespace kalmeto::gui {

class MathSGAdapter;
class MathSGDelegate;

// Key codes and shift state as the models number them.
int VirtualKeyFromQt(int qtKey);
TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

class MathSGView : public QTableView {
    Q_OBJECT
public:
    explicit MathSGView(TMathSG& model, QWidget* parent = nullptr);
    ~MathSGView() override;

    TMathSG& Model() const { return model_; }

    // A point of this widget in the grid's client coordinates (the top-left
    // corner of the fixed cells is 0, 0).
    QPoint ClientPos(const QPoint& widgetPos) const;
    // The model cell under a point of this widget, as the model's hit test gives it.
    void CellAt(const QPoint& widgetPos, int& col, int& row) const;
    // The rectangle of a model cell in this widget's coordinates (empty when
    // the cell is not shown).
    QRect CellWidgetRect(int col, int row) const;
    // The open in-place editor, or nullptr.
    QLineEdit* Editor() const;
    // The table is exactly as high as its rows (plus the sideways scroll bar
    // when the figures need one).
    void SetHeightFromRows(bool on);
    // What the tool tip shows over a point: a shortened text whole, how a
    // text that is no exact number is counted, and the hint when hints are on.
    QString TipAt(const QPoint& widgetPos) const;
    // The width a text needs in a cell of this table.
    int TextWidthOf(const QString& text) const;
    // A heading of the column as it is shown: cut to end in "…" when the
    // column is too narrow for it.
    QString FittedHeading(const QString& text, int col) const;

    // The edit commands (their keys, and the Edit menu): the selection onto
    // the clipboard as tab-separated text and as an HTML table, and then
    // emptied for Cut; the clipboard's text pasted at the current cell; the
    // selection emptied. Each change goes through the grid as typed text would.
    void CopySelection();
    void CutSelection();
    void PasteClipboard();
    void DeleteSelection();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void changeEvent(QEvent* event) override;

private:
    friend class MathSGDelegate;

    void OnGridChanged(const TGridChange& change);
    void ApplyLayout();
    void SyncCurrent();
    void SyncEditor();
    void ReportSize();
    void ReportScroll();
    void AlignToWholeCells();
    void UpdateOrigin();
    void ShowHintAt(const QPoint& globalPos);
    bool ShownWidthChanged(int col) const;
    // The widest of the texts (repeats allowed), as TextWidthOf measures them.
    int WidestTextWidth(const std::vector<std::string_view>& texts);
    // The widths of the characters a figure holds and of their pairs
    // (kerning), from which a figure's width is foretold; measured once in
    // the font.
    void PrepareFigureAdvances();
    void ReportSelection();
    void FitHeight();
    void ForwardMouseMove(const QPoint& widgetPos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    // A typed character: OnKeyPress, then (when editing is allowed) the editor
    // opens with the character as its text. Returns whether the key was used.
    bool TypeCharacter(char32_t key);
    // Keys of the open editor: Enter, Escape and the keys that leave the cell.
    bool EditorKey(QLineEdit* editor, QKeyEvent* event);
    // Whether the model takes this key ahead of the window's menu keys.
    bool TakesKey(const QKeyEvent* event) const;
    void EditorFocusOut();
    QModelIndex IndexOfCell(int col, int row) const;
    bool CellOfIndex(const QModelIndex& index, int& col, int& row) const;

    TMathSG& model_;
    MathSGAdapter* adapter_ = nullptr;
    MathSGDelegate* delegate_ = nullptr;
    QWidget* corner_ = nullptr;
    int gridConnection_ = 0;
    int controlConnection_ = 0;
    bool syncing_ = false;
    // Widths in the view's font of the characters figures hold, alone and
    // in pairs; measured when first needed, forgotten when the font changes.
    std::vector<qreal> figureAdvances_;
    bool closingFromModel_ = false;
    QLineEdit* openEditor_ = nullptr;
    unsigned appliedRows_ = ~0u;
    int appliedLine_ = -1;
    int appliedHeadRows_ = -1;
    bool heightFromRows_ = false;
    bool viewMoving_ = false;
};

}  // namespace kalmeto::gui
