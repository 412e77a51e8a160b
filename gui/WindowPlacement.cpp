#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "components/Placement.h"

namespace kalmeto::gui {

namespace {
// A window's rectangle in wide integers: a stored position or size may be
// anything an int holds, and their sum must not overflow.
struct Box {
    long long x, y, w, h;
};

long long Overlap(const QRect& area, const Box& b) {
    const long long w = std::min<long long>(area.x() + static_cast<long long>(area.width()), b.x + b.w) -
                        std::max<long long>(area.x(), b.x);
    const long long h = std::min<long long>(area.y() + static_cast<long long>(area.height()), b.y + b.h) -
                        std::max<long long>(area.y(), b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// The screen the window's corner is on, else the one that holds the largest
// part of it; none when the window would be on no screen at all.
QScreen* LandingScreen(const Box& b) {
    for (QScreen* s : QGuiApplication::screens())
        if (Overlap(s->availableGeometry(), {b.x, b.y, 1, 1}) > 0) return s;
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* s : QGuiApplication::screens()) {
        const long long area = Overlap(s->availableGeometry(), b);
        if (area > bestArea) best = s, bestArea = area;
    }
    return best;
}

// Keeps one side of the window within the screen's available length, but not
// below the window's minimum; true when the stored length was too long.
bool FitLength(int& length, int available, int minimum) {
    if (available <= 0 || length <= available) {
        length = std::max(length, minimum);
        return false;
    }
    length = std::max(available, minimum);
    return true;
}

// A window made as long as the screen starts at the screen's edge, or as
// near to it as keeps it on the screen.
int FitStart(int start, int length, int areaStart, int areaLength) {
    const long long last = static_cast<long long>(areaStart) + areaLength - length;
    return static_cast<int>(std::max<long long>(areaStart, std::min<long long>(start, last)));
}
}  // namespace

void ApplyPlacement(QWidget& window, const TForm& model, bool withSize) {
    const bool sized = withSize && model.Width > 0 && model.Height > 0;
    const bool positioned = model.Left != kNoPlacement && model.Top != kNoPlacement;
    QSize size = sized ? QSize(model.Width, model.Height) : window.size();
    QPoint pos = window.pos();
    QScreen* screen = nullptr;
    if (positioned) {
        pos = QPoint(model.Left, model.Top);
        screen = LandingScreen({pos.x(), pos.y(), size.width(), size.height()});
        if (!screen && !QGuiApplication::screens().isEmpty()) {
            // A position on no screen at all is moved onto the primary screen.
            screen = QGuiApplication::primaryScreen();
            if (screen) pos = screen->availableGeometry().topLeft();
        }
    } else {
        // Nothing stored: the desktop places the window on its own screen.
        screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    }

    // A size larger than the screen, stored (an edited or foreign settings
    // file, another screen) or the window's own (a design size on a screen of
    // large scale), would give a window whose title and menu cannot be
    // reached, or one too big to be drawn at all.
    // The window's own minimum; its layout's only when it has none (a
    // minimum set for it lets the content be squeezed on a small screen).
    const QSize minimum = window.minimumSize().isNull() ? window.minimumSizeHint() : window.minimumSize();
    bool tooWide = false, tooHigh = false;
    int w = size.width(), h = size.height();
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (sized) {
            tooWide = FitLength(w, area.width(), minimum.width());
            tooHigh = FitLength(h, area.height(), minimum.height());
        } else {
            // The window's own size stays as it is where it fits.
            tooWide = w > area.width() && FitLength(w, area.width(), minimum.width());
            tooHigh = h > area.height() && FitLength(h, area.height(), minimum.height());
        }
        if (positioned && tooWide) pos.setX(FitStart(pos.x(), w, area.x(), area.width()));
        if (positioned && tooHigh) pos.setY(FitStart(pos.y(), h, area.y(), area.height()));
    }
    if (sized || tooWide || tooHigh) window.resize(w, h);
    if (positioned) window.move(pos);
}

void FitOnScreen(QWidget& window) {
    TForm unplaced;
    unplaced.Left = unplaced.Top = kNoPlacement;
    unplaced.Width = unplaced.Height = 0;
    ApplyPlacement(window, unplaced, false);
}

void CapturePlacement(const QWidget& window, TForm& model) {
    const bool maximized = window.isMaximized();
    model.WindowState = maximized ? TWindowState::wsMaximized : TWindowState::wsNormal;
    if (maximized && window.normalGeometry().isValid()) {
        const QRect normal = window.normalGeometry();
        model.Width = normal.width();
        model.Height = normal.height();
        // normalGeometry is the inner area: step back by the frame's offset.
        const QPoint frameOffset = window.geometry().topLeft() - window.frameGeometry().topLeft();
        model.Left = normal.left() - frameOffset.x();
        model.Top = normal.top() - frameOffset.y();
        return;
    }
    model.Width = window.width();
    model.Height = window.height();
    model.Left = window.x();
    model.Top = window.y();
}

void CaptureUnshownPlacement(const QWidget& window, TForm& model, bool positioned) {
    // A window that sizes itself to its content has no size of its own
    // before it is first shown: its content's is the one it would open at.
    const QSize size = window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
    if (size.isValid()) {
        model.Width = size.width();
        model.Height = size.height();
    }
    if (positioned) {
        // pos(), not x() and y(): before the first showing they can already
        // count a frame the position does not yet include.
        const QPoint pos = window.pos();
        model.Left = pos.x();
        model.Top = pos.y();
    }
}

void ShowPlaced(QWidget& window, const TForm& model) {
    if (model.WindowState == TWindowState::wsMaximized) {
        window.showMaximized();
        return;
    }
    window.show();
    // The frame is known once the window is shown: a window as large as the
    // screen gives it the frame's room too, and lies on the screen.
    QScreen* screen = window.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QSize extra = frame.size() - window.size();
    const bool tooWide = frame.width() > area.width(), tooHigh = frame.height() > area.height();
    if (!tooWide && !tooHigh) return;
    const int w = tooWide ? std::max(window.minimumWidth(), area.width() - extra.width()) : window.width();
    const int h = tooHigh ? std::max(window.minimumHeight(), area.height() - extra.height()) : window.height();
    window.resize(w, h);
    const QPoint at(tooWide ? FitStart(frame.x(), w + extra.width(), area.x(), area.width()) : frame.x(),
                    tooHigh ? FitStart(frame.y(), h + extra.height(), area.y(), area.height()) : frame.y());
    window.move(at);
}

}  // namespace kalmeto::gui
