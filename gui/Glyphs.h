#pragma once
// The pictures of the tool bars and menus (indexes 0 to 10: new, open, save,
// save as, add row, delete row, clear, refresh, row up, row down, exit, undo,
// redo) and
// the two hand pictures of the toggle buttons.
#include <QIcon>
#include <string>

namespace kalmeto::gui {

inline constexpr int kGlyphCount = 13;

// The icon theme's picture where the desktop has one, else the bundled one.
QIcon ToolGlyph(int index);
// The bundled picture alone.
QIcon BundledToolGlyph(int index);

// A toggle button's picture by its resource name ("HANDSHID", "HANDSVIS"):
// the normal image, with the greyed one for the disabled button; magenta is
// transparent. An unknown name gives an empty icon.
QIcon HandPicture(const std::string& name);

}  // namespace kalmeto::gui
