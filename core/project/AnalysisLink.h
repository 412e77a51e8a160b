#pragma once
// Puts the analysis window together with the main window: its toggle, the
// project's inputs and the take-over of a batch or a price.

namespace kalmeto {

struct EconomicInputs;
class TMainWindow;
class TAnalysisWindow;

void ConnectAnalysis(TMainWindow& form, TAnalysisWindow& analysis);
// The project's inputs as the main window holds them.
EconomicInputs ProjectInputs(const TMainWindow& form);

}  // namespace kalmeto
