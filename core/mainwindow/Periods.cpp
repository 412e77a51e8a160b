// The working calendar: period lengths in calendar days and the units of
// product that fall into each period.
#include "base/StringConstant.h"
#include "mainwindow/MainWindow.h"
#include "windows/ProductWindow.h"

namespace kalmeto {

void TMainWindow::CalendarTextSet(int /*col*/, int row, const std::string& /*text*/) {
    NameStep("изменение календаря");
    CalendarEdited(row);
}

void TMainWindow::CalendarEdited(int row) {
    if (row == 0) {
        const auto year = static_cast<std::int32_t>(calendarTable.GetCellInt64(1, 0));
        const Extended days = DaysInYear(year);
        Calc.DaysPerPeriod[0] = days;
        Calc.DaysPerPeriod[1] = days / 12;
        const std::string first = "суток — " + FormatReal(days);
        const std::string second = "недель — " + FormatMoney(RoundMoney(days / 7));
        calendarStatus.SetPanelText(0, first);
        calendarStatus.SetPanelText(1, second);
        calendarStatus.SetHint("В " + calendarTable.Cells(1, 0) + " году" + "\r\n" + first + "," + "\r\n" + second);
        if (AutoWorkingDays) calendarTable.SetCells(1, 1, FormatReal(days));
    } else if (row == 1) {
        AutoWorkingDays = false;
    } else if (row == 4) {
        CurrencyChanged();
    }
    if (row != 4) Recalculate(TReread::Calendar);
}

std::string TMainWindow::CurrencyName() const { return CutTo255(calendarTable.Cells(1, 4)); }

void TMainWindow::CurrencyChanged() {
    ShowTitle();
    if (productWindow) {
        productWindow->SG.SetCells(1, 2, "(" + CurrencyName() + ")");
        productWindow->RefreshStatus();
    }
}

std::uint8_t TMainWindow::ShiftsPerDayKept() const {
    // The project file keeps the shifts as one byte of the whole-number reading.
    return static_cast<std::uint8_t>(calendarTable.GetCellInt64(1, 2));
}

void TMainWindow::UpdateWorkingLengths() {
    // The shifts as the file keeps them: a reopened project shows the same figures.
    const auto lengths =
        PeriodLengths(Calc.DaysPerPeriod[0], static_cast<Extended>(calendarTable.GetCellInt64(1, 1)),
                      static_cast<Extended>(ShiftsPerDayKept()), calendarTable.GetCellCurr(1, 3).ToExtended());
    for (int p = 4; p <= 6; ++p) Calc.DaysPerPeriod[p] = lengths[p];
}

}  // namespace kalmeto
