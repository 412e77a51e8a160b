/*
 * Puts a TAboutBox model on the screen as a fixed-size modal dialog. The constructor builds the
 * widgets once from the model's coordinates and texts; later only the scroll position, the
 * exclamation mark's visibility and the icon are read again, in Refresh. Clicks and timer ticks go
 * into the model, which answers through Changed notifiers and the ShowModal and CloseRequest
 * hooks. The destructor takes these links back. Apart from the dialog, a free function ties the
 * application's icon to an icon slot.
 */
#include "AboutView.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "Glyphs.h"
#include "components/AboutBox.h"
#include "components/FormIcons.h"

// The pictures live in the static GUI library; without a reference the linker
// would drop them.
static void InitAboutResources() { Q_INIT_RESOURCE(about); }

namespace kalmeto::gui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The box is laid out in pixels for a narrow sans serif: prefer the metric
// look-alikes of the original font, then a condensed one that is always there.
const QStringList kFontFamilies = {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                                   "Arial", "DejaVu Sans Condensed"};

// Red sits in the highest of the three bytes: 0xFF8000 gives 255, 128, 0. Bits above the 24th are
// dropped.
QColor ToQColor(Color c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// A label or picture that reports a click with the left button.
class ClickLabel : public QLabel {
public:
    ClickLabel(std::function<void()> onClick, QWidget* parent)
        : QLabel(parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Qt sends the release to the label that was pressed even when the mouse has left it, so
        // the rect test lets the user drag off to cancel.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_)
            onClick_();
        // The label is still used after the callback, so a callback must not delete it.
        QLabel::mouseReleaseEvent(e);
    }

private:
    std::function<void()> onClick_;
};

QFrame* BlackPanel(QWidget* parent, const TControl& c, bool lowered) {
    auto* f = new QFrame(parent);
    f->setGeometry(c.Left, c.Top, c.Width, c.Height);
    // A plain QFrame does not paint its palette's Window colour by itself; without this the panel
    // would not be black.
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, Qt::black);
    f->setPalette(pal);
    if (lowered) {
        f->setFrameShape(QFrame::Panel);
        f->setFrameShadow(QFrame::Sunken);
        f->setLineWidth(2);
    }
    return f;
}

// The parent must already have its final geometry, because its width limits the label's. An empty
// onClick gives a plain label without the hand cursor.
QLabel* MakeLabel(QWidget* parent, const TLabel& model, int pixelSize, Qt::Alignment align,
                  std::function<void()> onClick = {}) {
    QLabel* label = onClick ? new ClickLabel(std::move(onClick), parent) : new QLabel(parent);
    label->setObjectName(Q(model.Name));
    label->setText(Q(model.Caption()));
    // Kept inside the parent's frame (a label may reach past the window's edge).
    const int room = parent->width() - model.Left - 2;
    // With a parent 300 wide, Left 200 and Width 150, room is 98 and the label gets 98. When no
    // room is left the model's width stays and the parent clips the label.
    const int width = room > 0 && room < model.Width ? room : model.Width;
    label->setGeometry(model.Left, model.Top, width, model.Height);
    label->setAlignment(align);
    QFont font = label->font();
    font.setFamilies(kFontFamilies);
    font.setPixelSize(pixelSize);
    // Where the font found is wider than the one the box was drawn for, a
    // smaller size keeps the whole text inside its place.
    while (pixelSize > 8 &&
           QFontMetrics(font).horizontalAdvance(Q(model.Caption())) > width) {
        // From 11 pixels this takes three steps at most, to 10, 9 and 8; a text still too wide at
        // 8 is cut by the label.
        font.setPixelSize(--pixelSize);
    }
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ToQColor(model.FontColor()));
    label->setPalette(pal);
    if (!model.Hint().empty()) label->setToolTip(Q(model.Hint()));
    // By default Qt guesses the format, and a caption that looks like markup would be shown as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame* Line(QWidget* parent, const TControl& c) {
    auto* line = new QFrame(parent);
    line->setGeometry(c.Left, c.Top, c.Width, c.Height);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

AboutView::AboutView(TAboutBox& model, QWidget* parent) : QDialog(parent), model_(model) {
    InitAboutResources();
    setObjectName("FormAbout");
    setWindowTitle(Q(model_.Caption()));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(model_.ClientWidth, model_.ClientHeight);
    setModal(true);

    // The button inherits this font; MakeLabel sets families and size again for each label.
    QFont base = font();
    base.setFamilies(kFontFamilies);
    base.setPixelSize(11);
    setFont(base);

    QFrame* panel1 = BlackPanel(this, model_.backgroundPanel, true);

    logo_ = new ClickLabel([this] { model_.Image1.Click(); }, panel1);
    logo_->setObjectName("Image1");
    logo_->setGeometry(model_.Image1.Left, model_.Image1.Top, model_.Image1.Width,
                       model_.Image1.Height);
    logo_->setScaledContents(model_.Image1.Stretch);
    logo_->setToolTip(Q(model_.Image1.Hint()));
    if (!model_.Image1.Picture().empty()) {
        const QPixmap pixmap = QPixmap::fromImage(ProgramImage(Q(model_.Image1.Picture())));
        // With no picture name or an unreadable picture the logo stays blank but still takes
        // clicks.
        if (!pixmap.isNull()) logo_->setPixmap(pixmap);
    }

    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    MakeLabel(panel1, model_.emailLink, 13, centred, [this] { model_.emailLink.Click(); });
    MakeLabel(panel1, model_.siteLink, 13, left, [this] { model_.siteLink.Click(); });
    Line(panel1, model_.Bevel1);
    MakeLabel(panel1, model_.siteCaptionLink, 13, left, [this] { model_.siteCaptionLink.Click(); });
    MakeLabel(panel1, model_.sloganLink, 11, centred, [this] { model_.sloganLink.Click(); });
    Line(panel1, model_.Bevel2);
    MakeLabel(panel1, model_.questionsLabel, 11, centred);
    MakeLabel(panel1, model_.writeToLabel, 11, centred);
    MakeLabel(panel1, model_.mottoLink, 11, centred, [this] { model_.mottoLink.Click(); });
    MakeLabel(panel1, model_.LicenceLabel, 11, centred, [this] { model_.LicenceLabel.Click(); });

    auto* close = new QPushButton(Q(model_.BClose.Caption), panel1);
    close->setObjectName("BClose");
    close->setGeometry(model_.BClose.Left, model_.BClose.Top, model_.BClose.Width,
                       model_.BClose.Height);
    close->setToolTip(Q(model_.BClose.Hint()));
    close->setDefault(true);
    // The click only tells the model; the dialog is accepted when the model calls CloseRequest.
    connect(close, &QPushButton::clicked, this, [this] { model_.BClose.Click(); });

    QFrame* banner = BlackPanel(panel1, model_.titlePanel, true);
    MakeLabel(banner, model_.programNameLabel, 24, Qt::AlignHCenter | Qt::AlignTop);
    QLabel* version = MakeLabel(banner, model_.versionLabel, 11, Qt::AlignHCenter | Qt::AlignBottom);
    // Replaces the model's position with a strip as wide as the banner, 4 pixels above its bottom:
    // heights 60 and 13 give a top of 43.
    version->setGeometry(0, model_.titlePanel.Height - model_.versionLabel.Height - 4,
                         model_.titlePanel.Width, model_.versionLabel.Height);

    QFrame* viewport = BlackPanel(panel1, model_.scrollFrame, false);
    // As a child of the viewport the text is clipped to it, so moving this one widget scrolls all
    // the labels on it.
    auto* text = new QWidget(viewport);
    text->setObjectName("Panel4");
    text->setGeometry(model_.scrollPanel.Left, model_.scrollPanel.Top, model_.scrollPanel.Width,
                      model_.scrollPanel.Height);
    text->setAutoFillBackground(true);
    {
        QPalette pal = text->palette();
        pal.setColor(QPalette::Window, Qt::black);
        text->setPalette(pal);
    }
    textPanel_ = text;
    MakeLabel(text, model_.purposeLine1, 11, centred);
    MakeLabel(text, model_.purposeLine2, 11, centred);
    MakeLabel(text, model_.purposeLine3, 11, centred);
    MakeLabel(text, model_.warningLine1, 13, centred);
    MakeLabel(text, model_.warningLine2, 11, centred);
    exclamation_ = MakeLabel(text, model_.VZ, 35, centred);
    {
        QFont bang = exclamation_->font();
        // Only the face and weight change; the pixel size is the one MakeLabel settled on.
        bang.setFamily("Verdana");
        bang.setBold(true);
        exclamation_->setFont(bang);
        exclamation_->resize(24, 44);
    }

    scrollTimer_ = new QTimer(this);
    connect(scrollTimer_, &QTimer::timeout, this, [this] { model_.scrollTimer.Tick(); });
    iconTimer_ = new QTimer(this);
    connect(iconTimer_, &QTimer::timeout, this, [this] { model_.PA.Timer.Tick(); });
    FollowTimer(model_.scrollTimer, *scrollTimer_);
    FollowTimer(model_.PA.Timer, *iconTimer_);

    auto refresh = [this] { Refresh(); };
    connections_.emplace_back(&model_.scrollPanel.Changed, model_.scrollPanel.Changed.Connect(refresh));
    connections_.emplace_back(&model_.VZ.Changed, model_.VZ.Changed.Connect(refresh));
    connections_.emplace_back(&model_.Icon.Changed, model_.Icon.Changed.Connect(refresh));

    // exec returns only once the dialog is closed, so the model's ShowModal call blocks until
    // then.
    model_.ShowModal = [this] { exec(); };
    model_.CloseRequest = [this] { accept(); };
    // Changed tells of later changes only, so the present state is taken here, after textPanel_
    // and exclamation_ are set.
    Refresh();
}

AboutView::~AboutView() {
    // Runs before QDialog deletes its children, so no notifier can reach a deleted QTimer or this
    // view through the stored connections.
    for (auto& [notifier, id] : connections_) notifier->Disconnect(id);
    model_.ShowModal = nullptr;
    model_.CloseRequest = nullptr;
}

void AboutView::FollowTimer(TTimer& timer, QTimer& qtimer) {
    auto follow = [&timer, &qtimer] {
        // Set before start(), which takes no interval of its own. Repeated notices with the same
        // Enabled value neither start nor stop the timer again.
        qtimer.setInterval(timer.Interval);
        if (timer.Enabled() && !qtimer.isActive())
            qtimer.start();
        else if (!timer.Enabled() && qtimer.isActive())
            qtimer.stop();
    };
    connections_.emplace_back(&timer.Changed, timer.Changed.Connect(follow));
    // A model timer that is already enabled would otherwise wait for its next change before
    // ticking.
    follow();
}

// Serves three notifiers and reads all three values whichever of them changed; calling it again
// with nothing new is harmless.
void AboutView::Refresh() {
    textPanel_->move(model_.scrollPanel.Left, model_.scrollPanel.Top);
    exclamation_->setVisible(model_.VZ.Visible());
    const std::string& icon = model_.Icon.Icon().Name;
    // A null icon makes Qt fall back to the icon of a parent window or the application.
    setWindowIcon(icon.empty() ? QIcon() : ProgramIcon(Q(icon)));
}

// Accepting, rejecting and the title bar's close button all pass through here, so FormClose is
// called for each, after the dialog is hidden.
void AboutView::done(int result) {
    QDialog::done(result);
    model_.FormClose();
}

void BindApplicationIcon(TIconSlot& applicationIcon) {
    InitAboutResources();
    auto apply = [&applicationIcon] {
        const std::string& name = applicationIcon.Icon().Name;
        QApplication::setWindowIcon(name.empty() ? QIcon() : ProgramIcon(Q(name)));
    };
    // The connection id is not kept, so this link is never taken back; the lambda holds a
    // reference to the slot.
    applicationIcon.Changed.Connect(apply);
    apply();
}

}  // namespace kalmeto::gui
