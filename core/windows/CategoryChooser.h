#pragma once
// The category chooser: a borderless pop-up with a combo box over the cost
// table's "Категория" and "Субкатегория" cells. Its item list is the list of
// known categories, kept sorted without regard to case; the diagram window
// rebuilds it after every change of the category index.
#include <string>
#include <string_view>
#include <vector>

#include "components/Controls.h"
#include "model/CategoryOrder.h"

namespace kalmeto {

class TMainLink;


class TCategoryChooser : public TForm {
public:
    TCategoryChooser();

    // Editable text field with the drop-down list of known categories.
    TComboBox CB;

    // Accepted or cancelled since the last activation.
    bool Done = false;
    // The cost table row whose category is being chosen.
    int Row = 0;

    // How the list shows as the chooser opens: not at all (Enter, a double
    // click), whole (Alt+Down), or narrowed to the categories that hold the
    // text typed into the cell (MatchingCategories).
    enum class TListOnOpen { None, All, Matching };
    TListOnOpen ListOnOpen = TListOnOpen::None;

    // The known categories that hold the text anywhere, in the list's order;
    // case is ignored as in the list's order, and ё counts as е. All of them
    // for an empty text.
    std::vector<std::string> MatchingCategories(std::string_view text) const;

    void SetMainLink(TMainLink* link) { link_ = link; }

    // Handlers.
    void CBClick();            // an item of the list was chosen
    void CBDblClick();
    void CBKeyPress(char& key);  // 27 cancels, 13 accepts tidied
    void FormActivate();
    void FormDeactivate();     // the pop-up lost the focus (also when it closes)

    void AcceptChoice();
    void CancelChoice();
    void TidyAndAccept();

    // Trailing spaces dropped, the first character capital, the rest small;
    // cut to 255 characters first.
    static std::string TidyCategory(std::string_view text);

    // The known categories as the combo box holds them.
    const std::vector<std::string>& KnownCategories() const { return CB.Items(); }

private:
    void ClosePopup();

    TMainLink* link_ = nullptr;
};

}  // namespace kalmeto
