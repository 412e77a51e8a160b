// The break-even batch and the payback of the one-time investments.
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/StringConstant.h"
#include "mainwindow/MainUnit.h"

namespace kalmeto {

void TMainForm::ShowBreakEven(Extended margin, Extended profitAfterFixed) {
    const Extended a = margin;
    const Extended fixedPerUnit = a - profitAfterFixed;
    if (a > 0 && fixedPerUnit > 0) {
        EBezubyl.SetTextCurr(RoundMoney(fixedPerUnit * Calc.Batch.ToExtended() / a));
        Button1.SetEnabled(true);
    } else {
        EBezubyl.SetText(std::string());
        Button1.SetEnabled(false);
    }
}

void TMainForm::ShowPayback(Extended net) {
    if (net > 0)
        EGPrib.SetTextCurr(RoundMoney(net * Calc.UnitsPerPeriod[1]));
    else
        EGPrib.SetText(texts::NoProfit);

    if (net > 0 && Calc.PageTotal[0] >= 0) {
        // In calendar days; a batch of 0 leaves no units per day to pay from.
        const Extended c = Divide(Calc.PageTotal[0], net * Calc.UnitsPerPeriod[4]);
        const Extended whole = std::trunc(c);
        if (!(whole >= static_cast<Extended>(std::numeric_limits<std::int32_t>::min()) &&
              whole <= static_cast<Extended>(std::numeric_limits<std::int32_t>::max())))
            throw ArithmeticError("payback beyond the supported range");
        const auto d = static_cast<std::int32_t>(whole);
        // One year length for both parts: 365 days, months of 31 days.
        const std::int32_t years = d / 365;
        const std::int32_t rest = d % 365;
        const std::int32_t months = rest / 31;
        const Extended days = static_cast<Extended>(rest % 31) + (c - whole);
        const Currency dayText = RoundMoney(days);
        SGOkup.SetCells(1, 0, FormatWholeNumber(years));
        SGOkup.SetCells(1, 1, FormatWholeNumber(months));
        SGOkup.SetCells(1, 2, FormatMoney(dayText));
    } else {
        for (int r = 0; r < 3; ++r) SGOkup.SetCells(1, r, texts::NoPayback);
    }
}

void TMainForm::TakeBreakEven() {
    const std::string question = TakeBreakEvenQuestion(EBezubyl.Text(), CB.ItemText());
    if (!AskOkCancel(Dlg, question)) return;
    // As if typed: the batch field's change runs the recalculation.
    EProductPart.SetText(EBezubyl.Text());
}

}  // namespace kalmeto
