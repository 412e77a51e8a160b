#pragma once
// The cost summary window: what each periodic cost page costs per unit of
// product, as a share of the revenue and per period, with a total line. A
// read-only table; the recalculation writes its value cells.
#include "components/Controls.h"
#include "components/MathSG.h"

namespace kalmeto {

class TAcBitBtn;
class TIniFile;

class TCostSummaryWindow : public TForm {
public:
    TCostSummaryWindow();

    // 10 columns, 12 rows: headers, pages 1 to 10, "Всего".
    TMathSG SG;
    TAcBitBtn* Toggle = nullptr;  // the main window's "З&атраты" toggle

    // Position from the settings file (may be null).
    void FormCreate(TIniFile* settings);
    void FormHide();
    void FormDestroy(TIniFile* settings);
    // The table grows with the window: the period columns share what the
    // window adds to its design width.
    void FitPeriodColumns();
    static constexpr int kFirstColWidth = 129, kPeriodColWidth = 54;
};

}  // namespace kalmeto
