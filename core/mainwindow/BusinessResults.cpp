// Taking the break-even batch over as the project's batch.
#include "base/StringConstant.h"
#include "mainwindow/MainUnit.h"

namespace kalmeto {

void TMainForm::TakeBreakEven() {
    const std::string question = TakeBreakEvenQuestion(EBezubyl.Text(), CB.ItemText());
    if (!AskOkCancel(Dlg, question)) return;
    NameStep("установка партии");
    // As if typed: the batch field's change runs the recalculation.
    EProductPart.SetText(EBezubyl.Text());
}

}  // namespace kalmeto
