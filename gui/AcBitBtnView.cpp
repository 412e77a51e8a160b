/*
 * Shows a TCustomAcBitBtn model as a push button that paints its own picture and caption at the
 * left, over the style's bevel. Model changes arrive through one notifier connection and Refresh
 * copies them into the widget; clicks go back to the model through Guard. Margin and Spacing are
 * read from the model at each measuring and painting.
 */
#include "AcBitBtnView.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include "ErrorGuard.h"
#include "Glyphs.h"
#include "components/VButObjects.h"

namespace kalmeto::gui {

namespace {
constexpr int kPictureWidth = 26;
constexpr int kPictureHeight = 13;
}  // namespace

AcBitBtnView::AcBitBtnView(TCustomAcBitBtn& model, QWidget* parent) : QPushButton(parent), model_(model) {
    setObjectName(QString::fromStdString(model.Name));
    // Tab reaches the button, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setIconSize(QSize(kPictureWidth, kPictureHeight));
    connect(this, &QPushButton::clicked, this, [this] { Guard([this] { model_.Click(); }); });
    connection_ = model_.Changed.Connect([this] { Refresh(); });
    Refresh();
}

// The handler captures this view, so the model must still exist here.
AcBitBtnView::~AcBitBtnView() { model_.Changed.Disconnect(connection_); }

void AcBitBtnView::Refresh() {
    setText(QString::fromStdString(model_.Caption));
    const QString glyph = QString::fromStdString(model_.Glyph());
    // Reloads the picture only when its name changed, or while there is none to show.
    if (glyph != glyph_ || icon().isNull()) {
        glyph_ = glyph;
        setIcon(HandPicture(model_.Glyph()));
    }
    setToolTip(model_.ShowHint ? QString::fromStdString(model_.Hint()) : QString());
    setEnabled(model_.Enabled());
    // Shown with the parent; only an explicit hide is undone here.
    if (!model_.Visible()) hide();
    else if (testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden()) show();
    // A height of 0 or less leaves the widget's height as it was.
    if (model_.Height > 0) setFixedHeight(model_.Height);
    update();
}

// With Margin -1 (taken as 4), Spacing 4, a picture and text 50 wide, the width is 8 + 30 + 50 + 8
// = 96.
QSize AcBitBtnView::sizeHint() const {
    const int margin = model_.Margin >= 0 ? model_.Margin : 4;
    QString plain = text();
    // The mnemonic marks are not drawn, so they must not be measured.
    plain.remove(QLatin1Char('&'));
    const int textWidth = fontMetrics().horizontalAdvance(plain);
    const int pictureWidth = icon().isNull() ? 0 : kPictureWidth + model_.Spacing;
    const int h = model_.Height > 0 ? model_.Height : 22;
    return {margin * 2 + pictureWidth + textWidth + 8, h};
}

// Leaves room for the margins and the picture but not the caption: Margin 4 gives a width of 34.
QSize AcBitBtnView::minimumSizeHint() const {
    const int margin = model_.Margin >= 0 ? model_.Margin : 4;
    return {margin * 2 + kPictureWidth, model_.Height > 0 ? model_.Height : 22};
}

void AcBitBtnView::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are cleared so that the style draws only the bevel and not a second caption
    // under ours.
    option.text.clear();
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, option);

    const QRect r = rect();
    const bool enabled = isEnabled();
    int x = model_.Margin >= 0 ? model_.Margin : 4;
    // Moves the picture one pixel right and down while the button is pressed.
    const int shift = isDown() ? 1 : 0;
    if (!icon().isNull()) {
        const QPixmap picture = icon().pixmap(iconSize(), enabled ? QIcon::Normal : QIcon::Disabled);
        p.drawPixmap(x + shift, (r.height() - kPictureHeight) / 2 + shift, picture);
        x += kPictureWidth + model_.Spacing;
    }
    // With Margin 4, Spacing 4 and a picture, x is 34; a button 100 wide leaves 64 for the text.
    QRect textRect(x + shift, shift, r.width() - x - 2, r.height());
    if (model_.Margin < 0) textRect = r.adjusted(x, 0, 0, 0);
    p.drawItemText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, palette(),
                   enabled, text(), QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r.adjusted(3, 3, -3, -3);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace kalmeto::gui
