/*
 * Shows a TProductWindow as a floating tool window: the main product's grid on top, the
 * collapsible panel of auxiliary products with its buttons and second grid below, and a status bar
 * at the bottom. The constructor builds everything from the model's geometry, and afterwards the
 * model's Changed signals refresh the caption, visibility, status texts and button state. Clicks
 * and menu choices go the other way, to the Click of the matching model item. Visibility runs in
 * both directions between SyncVisible and the close and hide events, and comparing the states
 * first keeps them from chasing each other. The view refers to the model throughout its life, so
 * the model must outlive it.
 */
#include "ProductView.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QScrollBar>
#include <QHideEvent>
#include <algorithm>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "AcBitBtnView.h"
#include "ErrorGuard.h"
#include "Glyphs.h"
#include "HidePanelView.h"
#include "MathSGView.h"
#include "WindowPlacement.h"
#include "components/Placement.h"
#include "windows/ProductWindow.h"

namespace kalmeto::gui {

namespace {

// The table keeps its design height while its figures fit; when they need
// the sideways scroll bar, the table and its panel grow by the bar's height,
// so that no row goes under it.
class RoomForScrollBar : public QObject {
public:
    // Remembers both heights as they are at this moment, so the panel and the table must have
    // their design size before this is made. The panel owns the object.
    RoomForScrollBar(QWidget* panel, QAbstractScrollArea* table)
        : QObject(panel), panel_(panel), table_(table), panelHeight_(panel->height()), tableHeight_(table->height()) {
        table->horizontalScrollBar()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            // The extra is added to the remembered heights, not the current ones, so repeated Show
            // events do not add up. A table of 70 in a panel of 95 with a bar of 17 become 87 and
            // 112, and Hide brings back 70 and 95.
            const int extra = event->type() == QEvent::Show ? table_->horizontalScrollBar()->sizeHint().height() : 0;
            table_->setFixedHeight(tableHeight_ + extra);
            panel_->setFixedHeight(panelHeight_ + extra);
        }
        // The event is only watched; the scroll bar still has to handle it.
        return false;
    }

private:
    QWidget* panel_;
    QAbstractScrollArea* table_;
    int panelHeight_, tableHeight_;
};

}  // namespace


namespace {
// Whether the settings file gave the window a position.
bool StoredPosition(const TForm& model) {
    // Both coordinates must be present, and 0, 0 counts as no position, while 0, 50 is a stored
    // one.
    return model.Left != kNoPlacement && model.Top != kNoPlacement && !(model.Left == 0 && model.Top == 0);
}
}  // namespace

namespace {
// The length is passed along, so the text does not end at an embedded null character.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
}  // namespace

// The order matters: widgets are built first, then the placement is taken over, then the handlers
// are connected. The refreshes at the end bring in the current state, as the handlers run only on
// later changes. SyncVisible comes last because it may show the window at once, and with it run
// showEvent.
ProductView::ProductView(TProductWindow& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      model_(model) {
    setObjectName("FormProduct");
    setWindowTitle(Q(model_.Caption()));
    const int width = model_.ClientWidth > 0 ? model_.ClientWidth : 632;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window is always exactly as big as what it holds.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The main product.
    panel2_ = new QWidget(this);
    panel2_->setObjectName("Panel2");
    panel2_->setToolTip(Q(model_.mainProductPanel.Hint()));
    panel2_->setFixedSize(width, model_.mainProductPanel.Height > 0 ? model_.mainProductPanel.Height : 95);
    label2_ = new QLabel(Q(model_.mainProductLabel.Caption()), panel2_);
    label2_->setObjectName("Label2");
    QFont bold = label2_->font();
    bold.setBold(true);
    label2_->setFont(bold);
    label2_->setAlignment(Qt::AlignCenter);
    label2_->setGeometry(0, 0, width, model_.mainProductLabel.Height > 0 ? model_.mainProductLabel.Height : 25);
    // The grid view reports its own size into the model: take the design
    // geometry first.
    const QRect sgRect(0, model_.SG.Top, model_.SG.Width, model_.SG.Height);
    sg_ = new MathSGView(model_.SG, panel2_);
    sg_->setGeometry(sgRect);
    // Has to follow setGeometry, since the table's height at this point becomes its base height.
    new RoomForScrollBar(panel2_, sg_);
    layout->addWidget(panel2_);

    // The auxiliary products.
    panel1_ = new HidePanelView(model_.auxProductsPanel, this);
    panel1_->setFixedWidth(width);
    panel1_->Header()->setFont(bold);
    QWidget* content = panel1_->Content();
    // Positions inside the panel are the model's, below the header button.
    const int headerHeight = model_.auxProductsPanel.Button().Height > 0 ? model_.auxProductsPanel.Button().Height : 22;
    const int openHeight = model_.auxProductsPanel.Height > 0 ? model_.auxProductsPanel.Height : 265;
    // What is left of the open panel below the header and without the bevel: 265 less 22 and a
    // bevel of 1 leaves 242.
    content->setFixedSize(width, openHeight - headerHeight - model_.auxProductsPanel.BevelWidth);
    content->setToolTip(Q(model_.auxProductsPanel.Hint()));
    TButton* buttons[] = {&model_.bbAdd, &model_.bbDel, &model_.bbClear, &model_.bbUp, &model_.bbDown};
    for (TButton* b : buttons) {
        auto* button = new QPushButton(ToolGlyph(b->ImageIndex), Q(b->Caption), content);
        button->setObjectName(Q(b->Name));
        // The model measures Top from the panel's upper edge, header included, while the button
        // lies in the content below it: a Top of 30 under a header of 22 becomes 8.
        button->setGeometry(b->Left, b->Top - headerHeight, b->Width > 0 ? b->Width : 79, b->Height > 0 ? b->Height : 33);
        button->setIconSize(QSize(16, 16));
        button->setToolTip(Q(b->Hint()));
        // A click leaves the keyboard focus where it is, for example in the grid; the buttons take
        // it only through Tab.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, [b] { Guard([b] { b->Click(); }); });
        buttons_.push_back(button);
    }
    // Read before the view exists, for the same reason as with the first grid, and shifted up by
    // the header like the buttons.
    const QRect sg2Rect(model_.SG2.Left, model_.SG2.Top - headerHeight, model_.SG2.Width, model_.SG2.Height);
    sg2_ = new MathSGView(model_.SG2, content);
    sg2_->setGeometry(sg2Rect);

    popup_ = new QMenu(this);
    popup_->setObjectName("PopupMenu1");
    for (TMenuItem* item : model_.PopupMenu1) {
        if (!item) continue;
        QAction* action = popup_->addAction(ToolGlyph(item->ImageIndex), Q(item->Caption));
        action->setObjectName(Q(item->Name));
        connect(action, &QAction::triggered, this, [item] { Guard([item] { item->Click(); }); });
    }
    sg2_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, so the viewport has to do the
    // mapping; the widget itself would be off by its frame and headers.
    connect(sg2_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_->popup(sg2_->viewport()->mapToGlobal(pos)); });
    layout->addWidget(panel1_);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("SB");
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setFixedSize(width, model_.SB.Height > 0 ? model_.SB.Height : 24);
    // The label at index i shows the panel at index i, which RefreshStatus relies on.
    for (std::size_t i = 0; i < model_.SB.Panels.size(); ++i) {
        auto* label = new QLabel(statusBar_);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        // The last panel reaches to the bar's right end.
        const bool last = i + 1 == model_.SB.Panels.size();
        if (last)
            label->setMinimumWidth(model_.SB.Panels[i].Width);
        else
            label->setFixedWidth(model_.SB.Panels[i].Width);
        statusBar_->addWidget(label, last ? 1 : 0);
        status_.push_back(label);
    }
    layout->addWidget(statusBar_);

    // When true, SyncVisible leaves out the default position on the first show.
    placed_ = StoredPosition(model_);
    if (placed_) ApplyPlacement(*this, model_, false);

    formConn_ = model_.Changed.Connect([this] {
        setWindowTitle(Q(model_.Caption()));
        SyncVisible();
    });
    sbConn_ = model_.SB.Changed.Connect([this] { RefreshStatus(); });
    panelConn_ = model_.auxProductsPanel.Changed.Connect([this] { RefreshButtons(); });
    RefreshStatus();
    RefreshButtons();
    SyncVisible();
}

// The handlers capture this, so none may stay connected once the view is gone.
ProductView::~ProductView() {
    model_.Changed.Disconnect(formConn_);
    model_.SB.Changed.Disconnect(sbConn_);
    model_.auxProductsPanel.Changed.Disconnect(panelConn_);
}

void ProductView::RefreshStatus() {
    for (std::size_t i = 0; i < status_.size(); ++i) {
        const QString text = Q(model_.SB.PanelText(i));
        // Unchanged texts are left alone, which spares the label a new layout and repaint.
        if (status_[i]->text() != text) status_[i]->setText(text);
    }
}

void ProductView::RefreshButtons() {
    // Disabling the panel disables what it holds.
    const bool enabled = model_.auxProductsPanel.Enabled();
    for (QPushButton* b : buttons_) b->setEnabled(enabled);
}

void ProductView::SyncVisible() {
    // Ends the round trip: a change that began in the window finds both states equal here and goes
    // no further.
    if (model_.Visible() == isVisible()) return;
    if (model_.Visible()) {
        if (!placed_ && parentWidget()) {
            // Nothing stored: in the main window's upper right corner.
            const QRect main = parentWidget()->window()->frameGeometry();
            // With a main window from 100 to 1299 and a width of 632, the left edge is 1299 - 632
            // - 16 = 651. In a main window too narrow for that, the left edge is the main window's
            // own, so the panel never starts to the left of it.
            adjustSize();
            move(std::max(main.left(), main.right() - sizeHint().width() - 16), main.top() + 40);
        }
        // From now on the default position is not applied again, so a window the user has moved
        // keeps its place when it is hidden and shown.
        placed_ = true;
        ShowPlaced(*this, model_);
    } else {
        hide();
    }
}

void ProductView::CapturePlacement() {
    // Never shown: its geometry is not yet the one it would open at.
    if (shown_)
        gui::CapturePlacement(*this, model_);
    else
        CaptureUnshownPlacement(*this, model_, placed_);
}

void ProductView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // must not activate the form again.
    if (event->spontaneous()) return;
    shown_ = true;
    // The first activation brings the panel to its stored state.
    Guard([&] { model_.FormActivate(); });
}

void ProductView::closeEvent(QCloseEvent* event) {
    // Closed by its own button: hidden, and the toggle follows (FormHide).
    event->accept();
    // The model is told here, and the hide that follows reaches hideEvent, where FormHide is
    // called.
    model_.SetVisible(false);
}

void ProductView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising hides the window spontaneously; that releases nothing.
    if (event->spontaneous()) return;
    // When the model itself asked for the hide, Visible is already false. Otherwise Qt hid the
    // window, and the model is brought in line before FormHide runs.
    if (model_.Visible()) model_.SetVisible(false);
    Guard([&] { model_.FormHide(); });
}

}  // namespace kalmeto::gui
