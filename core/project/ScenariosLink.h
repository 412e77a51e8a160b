#pragma once
// The scenarios window joined to the main window: its toggle, what it reads of the
// project, the list and the ranges it stores (each change one undo step), and
// a scenario taken over into the project.
namespace kalmeto {

class TMainWindow;
class TScenariosWindow;
struct Scenario;

void ConnectScenarios(TMainWindow& form, TScenariosWindow& scenarios);

// The scenario's changes made in the project itself, as one undo step: the
// price and the batch fields, the price (else the cost) of every row of the
// cost pages its factors change, each rounded as money, and its own
// discount rate into the plan. The page shown stays shown.
void ApplyScenario(TMainWindow& form, const Scenario& scenario);

}  // namespace kalmeto
