#pragma once
// The remembered placement of a window in its settings file section (the
// window's Name): "WS" maximized, "Width", "Height", "Top", "Left" its outer
// size and position. The view copies the real geometry into the model before
// saving and applies the model's after restoring.
#include "components/Controls.h"

namespace kalmeto {

class TIniFile;

// Stored value that means "nothing stored, keep the current one".
inline constexpr int kNoPlacement = -22222;

// withSize false: only the position is taken from the file.
void RestorePlacement(TForm& window, TIniFile& file, bool withSize);
void SavePlacement(const TForm& window, TIniFile& file);

}  // namespace kalmeto
