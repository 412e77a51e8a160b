// Taking the break-even batch over as the project's batch.
#include "base/StringConstant.h"
#include "mainwindow/MainWindow.h"

namespace kalmeto {

void TMainWindow::TakeBreakEven() {
    const std::string question = TakeBreakEvenQuestion(breakEvenField.Text(), CB.ItemText());
    if (!AskOkCancel(Dlg, question)) return;
    NameStep("установка партии");
    // As if typed: the batch field's change runs the recalculation.
    batchField.SetText(breakEvenField.Text());
}

}  // namespace kalmeto
