#pragma once
// The product window: the main product per period (written by the
// recalculation) and the auxiliary products that come with each unit; their
// sum adds to the price, so every result of the project follows them.
#include <array>
#include <string>

#include "base/Numbers.h"
#include "components/Controls.h"
#include "components/MathSG.h"
#include "components/VButObjects.h"

namespace kalmeto {

class Dialogs;
class TIniFile;
class TMainLink;
class TMathStream;

class TProductWindow : public TForm {
public:
    explicit TProductWindow(Dialogs* dialogs = nullptr);

    void SetMainLink(TMainLink* link) { link_ = link; }
    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

    // --- controls ---
    TPanel mainProductPanel;
    TLabel mainProductLabel;
    TMathSG SG;          // main product per period
    THidePanel auxProductsPanel;
    TButton bbAdd, bbDel, bbClear, bbUp, bbDown;
    TMathSG SG2;         // auxiliary products: name, price, quantity, cost
    TStatusBar SB;
    TMenuItem N1, N2, N3, N4, N5;  // the context menu of SG2
    std::array<TMenuItem*, 5> PopupMenu1{};

    // --- fields ---
    bool Activated = false;
    Extended AuxSum = 0;      // sum of the "Стоимость" column, per unit of main product
    int AuxCount = 0;          // rows with a cost or a name
    TAcBitBtn* Toggle = nullptr;  // the main window's "П&родукция" toggle

    // --- handlers ---
    void FormCreate(TIniFile* settings);
    // The first activation restores auxProductsPanel's state from the settings file.
    void FormActivate();
    void FormHide();
    void FormDestroy(TIniFile* settings);
    void MainTableMouseMove(TShiftState shift, int x, int y);
    void SG2MouseMove(TShiftState shift, int x, int y);
    void SG2SetEditText(int col, int row, const std::string& text);
    void AuxPanelToggled(TControl* sender, bool value);
    void bbAddClick();
    // Tab-separated rows pasted at the current cell, rows added as needed,
    // each cell as if typed there; cells beyond the last column are dropped.
    void PasteRows(const std::string& text);
    void bbDelClick(bool byUser = true);
    void bbClearClick(bool byUser = true);
    void bbUpClick();
    // The main window's row keys pressed in SG2: its own row commands.
    void SG2RowKey(int& key, TShiftState shift);
    void bbDownClick();

    // --- operations ---
    void Recount(bool byUser);
    void RefreshStatus();
    void FitNameColumn();
    // The auxiliary products of a project being loaded (a cell block with its
    // exact size), then recounted not by the user. False when the block was
    // refused; the table is then as it was.
    bool LoadAuxProducts(TMathStream& stream);

private:
    bool Ask(const std::string& text);
    void Modified();

    Dialogs* dialogs_ = nullptr;
    TMainLink* link_ = nullptr;
    TIniFile* settings_ = nullptr;
};

}  // namespace kalmeto
