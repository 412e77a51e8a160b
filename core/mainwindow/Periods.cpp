// The working calendar: period lengths in calendar days and the units of
// product that fall into each period.
#include "base/StringConstant.h"
#include "mainwindow/MainUnit.h"
#include "windows/Product.h"

namespace kalmeto {

void TMainForm::SGDanoSetEditText(int /*col*/, int row, const std::string& /*text*/) {
    NameStep("изменение календаря");
    CalendarEdited(row);
}

void TMainForm::CalendarEdited(int row) {
    if (row == 0) {
        const auto year = static_cast<std::int32_t>(SGDano.GetCellInt64(1, 0));
        const Extended days = DaysInYear(year);
        Calc.DaysPerPeriod[0] = days;
        Calc.DaysPerPeriod[1] = days / 12;
        const std::string first = "суток — " + FormatReal(days);
        const std::string second = "недель — " + FormatMoney(RoundMoney(days / 7));
        SBVD.SetPanelText(0, first);
        SBVD.SetPanelText(1, second);
        SBVD.SetHint("В " + SGDano.Cells(1, 0) + " году" + "\r\n" + first + "," + "\r\n" + second);
        if (AutoWorkingDays) SGDano.SetCells(1, 1, FormatReal(days));
    } else if (row == 1) {
        AutoWorkingDays = false;
    } else if (row == 4) {
        CurrencyChanged();
    }
    if (row != 4) Recalculate(true, false, false, false);
}

std::string TMainForm::CurrencyName() const { return CutTo255(SGDano.Cells(1, 4)); }

void TMainForm::CurrencyChanged() {
    ShowTitle();
    if (FormProduct) {
        FormProduct->SG.SetCells(1, 2, "(" + CurrencyName() + ")");
        FormProduct->RefreshStatus();
    }
}

std::uint8_t TMainForm::ShiftsPerDayKept() const {
    // The project file keeps the shifts as one byte of the whole-number reading.
    return static_cast<std::uint8_t>(SGDano.GetCellInt64(1, 2));
}

void TMainForm::UpdateWorkingLengths() {
    // The shifts as the file keeps them: a reopened project shows the same figures.
    const auto lengths =
        PeriodLengths(Calc.DaysPerPeriod[0], static_cast<Extended>(SGDano.GetCellInt64(1, 1)),
                      static_cast<Extended>(ShiftsPerDayKept()), SGDano.GetCellCurr(1, 3).ToExtended());
    for (int p = 4; p <= 6; ++p) Calc.DaysPerPeriod[p] = lengths[p];
}

}  // namespace kalmeto
