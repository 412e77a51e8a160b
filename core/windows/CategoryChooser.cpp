/*
 * Lets the user pick or type a cost category in a pop-up combo box and tells the main window when
 * the choice is made. Activation clears Done and selects the item equal to the text. Enter, a
 * double click and a loss of focus tidy the typed text before accepting it, a click on an item
 * takes it as listed, and Escape cancels. Accepting and cancelling both set Done, and
 * TidyAndAccept does nothing once it is set.
 */
#include "windows/CategoryChooser.h"

#include <algorithm>
#include <cstdint>

#include "windows/CalcState.h"
#include "base/Cp1251.h"
#include "base/Numbers.h"

namespace kalmeto {

namespace {

constexpr std::size_t kMaxTextChars = 255;

// The text as it is compared when the list is narrowed: the sort weights,
// with ё as е.
std::vector<std::uint32_t> MatchWeights(std::string_view s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        const std::uint32_t w = CategorySortWeight(s, pos);
        // ё weighs one more than е (0x0435 * 2 + 1 against 0x0435 * 2); taking the one away lets
        // "елка" find "ёлка".
        out.push_back(w == 0x0435u * 2 + 1 ? 0x0435u * 2 : w);
    }
    return out;
}

}  // namespace

TCategoryChooser::TCategoryChooser() : CB("CB") {
    Name = "FormCB";
    ClientWidth = 149;
    ClientHeight = 24;
    Width = 149;
    Height = 24;
    CB.DropDownList = false;
    CB.Left = 0;
    CB.Top = 0;
    CB.Width = 149;
    CB.Height = 23;
    CB.OnClick = [this] { CBClick(); };
}

std::string TCategoryChooser::TidyCategory(std::string_view text) {
    std::string_view s = Utf8Prefix(text, kMaxTextChars);
    // Only trailing spaces go; leading and inner ones stay.
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.empty()) return {};
    char32_t cp = 0;
    int first = DecodeUtf8(s, 0, cp);
    // A byte that does not decode still counts as one character, so the split below has a first
    // part.
    if (first <= 0) first = 1;
    std::string out = UpperText(s.substr(0, static_cast<std::size_t>(first)));
    out += LowerText(s.substr(static_cast<std::size_t>(first)));
    return out;
}

void TCategoryChooser::ClosePopup() { SetVisible(false); }

void TCategoryChooser::AcceptChoice() {
    // Done is set before the window hides: the loss of focus on closing runs FormDeactivate, which
    // would otherwise accept a second time.
    Done = true;
    if (link_) link_->CategoryChosen();
    ClosePopup();
}

void TCategoryChooser::CancelChoice() {
    Done = true;
    ClosePopup();
}

void TCategoryChooser::TidyAndAccept() {
    if (Done) return;
    CB.Text = TidyCategory(CB.Text);
    CB.Changed.Notify();
    AcceptChoice();
}

void TCategoryChooser::CBClick() {
    // Choosing an item puts its text into the edit part as listed.
    if (CB.ItemIndex() >= 0) {
        CB.Text = CB.ItemText();
        CB.Changed.Notify();
    }
    AcceptChoice();
}

void TCategoryChooser::CBDblClick() { TidyAndAccept(); }

void TCategoryChooser::CBKeyPress(char& key) {
    if (key == 27) {
        key = 0;
        CancelChoice();
    } else if (key == 13) {
        key = 0;
        TidyAndAccept();
    }
}

void TCategoryChooser::FormActivate() {
    Done = false;
    // As the platform's combo box does: the item equal to the text is the chosen one.
    const auto& items = CB.Items();
    int index = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == CB.Text) {
            index = static_cast<int>(i);
            break;
        }
    CB.SetItemIndex(index);
}

std::vector<std::string> TCategoryChooser::MatchingCategories(std::string_view text) const {
    const std::vector<std::uint32_t> wanted = MatchWeights(text);
    std::vector<std::string> found;
    for (const std::string& item : CB.Items()) {
        const std::vector<std::uint32_t> weights = MatchWeights(item);
        // An empty text is found at the start of an item, so it narrows nothing.
        if (std::search(weights.begin(), weights.end(), wanted.begin(), wanted.end()) != weights.end())
            found.push_back(item);
    }
    return found;
}

void TCategoryChooser::FormDeactivate() {
    if (!Done) TidyAndAccept();
}

}  // namespace kalmeto
