#pragma once
// The project as the main window holds it now, as a model: what a save would
// write, with every text as the window shows it (also the characters the
// file cannot hold). For the exports and reports made from the window.
#include <cstdint>
#include <vector>

#include "model/Project.h"

namespace kalmeto {

class TMainWindow;
class TMathSG;

// The by-products' table as its cell block (a price beyond money as its text).
std::vector<std::uint8_t> AuxProductsBlock(TMathSG& aux);

// The shown page is stored first (the cell being edited is committed).
// Throws ArithmeticError for hours per shift beyond money, as a save refuses them.
ProjectModel ModelOfWindow(TMainWindow& window);

}  // namespace kalmeto
