#pragma once
// Puts the plan window together with the main window: its toggle, the
// project's inputs and year, and the plan's settings, which the window
// changes in the project as one undo step each.
namespace kalmeto {

class TMainWindow;
class TPlanWindow;

void ConnectPlan(TMainWindow& form, TPlanWindow& plan);

}  // namespace kalmeto
