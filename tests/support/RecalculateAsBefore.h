#pragma once
// The recalculation as it was before the economics had an engine of its own:
// it computed and wrote the table cells in one go. Kept as the measure the
// engine's recalculation is compared with, cell for cell.
namespace kalmeto {

class TMainForm;

void RecalculateAsBefore(TMainForm& form, bool calendar, bool product, bool pageSum, bool unforeseen);

}  // namespace kalmeto
