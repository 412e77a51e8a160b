#pragma once
// The recalculation as it was before the economics had an engine of its own:
// it computed and wrote the table cells in one go. Kept as the measure the
// engine's recalculation is compared with, cell for cell. It carries the
// mends made since: an aborted run empties what it did not reach, a payback
// beyond a 32-bit count of days is no payback, and the run after a failed
// one reads everything again.
namespace kalmeto {

class TMainWindow;

void RecalculateAsBefore(TMainWindow& form, bool calendar, bool product, bool pageSum, bool unforeseen);

}  // namespace kalmeto
