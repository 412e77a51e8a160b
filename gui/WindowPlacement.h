#pragma once
// Between a window model's placement (Left, Top, Width, Height, WindowState)
// and the Qt window that shows it. The size is the window's own area without
// the window manager's frame, the position that of the frame: both come back
// exactly as they were saved, whatever decorations the desktop adds.

class QWidget;

namespace kalmeto {
class TForm;
}

namespace kalmeto::gui {

// Applies the model's placement to the window (before it is shown). Sizes
// of 0 or less and a position of kNoPlacement mean nothing is stored.
// A position on no screen at all is moved onto the primary screen. A size,
// stored or the window's own, is kept within the available area of the
// screen the window lands on (but not below the window's minimum); a window
// made smaller so is moved to lie on that screen.
void ApplyPlacement(QWidget& window, const TForm& model, bool withSize);
// Keeps a window that remembers no placement within the available area of
// its screen (its own size, as ApplyPlacement does).
void FitOnScreen(QWidget& window);
// Copies the window's placement into the model (before SavePlacement). A
// maximized window gives its normal size and position and the state.
void CapturePlacement(const QWidget& window, TForm& model);
// The same for a window not shown during the run: the size it would open at,
// and its position only when it has one (positioned); otherwise the model
// keeps what it holds, so the window is placed as before at the next start.
// The state stays the model's.
void CaptureUnshownPlacement(const QWidget& window, TForm& model, bool positioned);
// Shows the window normal or maximized as the model says.
void ShowPlaced(QWidget& window, const TForm& model);

}  // namespace kalmeto::gui
