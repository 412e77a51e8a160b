#pragma once
// The pictures of the tool bars and menus (indexes 0 to 10: new, open, save,
// save as, add row, delete row, clear, refresh, row up, row down, exit, undo,
// redo) and
// the two hand pictures of the toggle buttons.
#include <QIcon>
#include <QImage>
#include <QString>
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

// A PNG or BMP picture of the program's own, in the format its name ends
// with, read without asking Qt's image plugins: the first picture read the
// usual way loads every one of them (and the libraries they need), which
// costs the start more than all the pictures together; the program's icon
// comes decoded when the program was built. A name of another kind is read
// as usual.
QImage ProgramImage(const QString& path);
QIcon ProgramIcon(const QString& path);

}  // namespace kalmeto::gui
