#pragma once
// The show/hide controls: a two-state picture button (TAcBitBtn) whose state
// a linked menu item mirrors with its check mark, and a panel (THidePanel)
// whose header is such a button and which collapses to the header's height.
// The panels keep their open state in the settings file, in the section
// "<panel name>_Button".
#include <functional>
#include <string>
#include <vector>

#include "components/Controls.h"

namespace kalmeto {

class TIniFile;

// Sender and the new state.
using TActiveEvent = std::function<void(TControl* sender, bool value)>;

// The pictures of the panels' header buttons.
inline constexpr const char* kGlyphHandsHid = "HANDSHID";  // shown while active
inline constexpr const char* kGlyphHandsVis = "HANDSVIS";  // shown while inactive

class TCustomAcBitBtn : public TButton {
public:
    // The plain button: inactive, no pictures.
    explicit TCustomAcBitBtn(std::string name = {});
    // The button with its two pictures (active first); starts active.
    TCustomAcBitBtn(std::string name, const std::string& activeGlyph, const std::string& inactiveGlyph);
    ~TCustomAcBitBtn() override;

    bool Active() const { return active_; }
    // Program write: picture and menu check follow, no OnSetActive.
    virtual void SetActive(bool value);
    // The user's flip: SetActive(!Active), then OnSetActive.
    void Toggle();
    // The button's click: its own OnClick first, then the flip.
    void Click();
    // The handler given to the linked menu item.
    virtual void MenuClick();

    TMenuItem* Menushka() const { return menushka_; }
    // Takes over the item's click handler and sets its check mark.
    void SetMenushka(TMenuItem* item);

    // Index 0: the picture while inactive; 1: while active.
    const std::string& GlyphName(int index) const { return glyphs_[index ? 1 : 0]; }
    // The picture shown now.
    const std::string& Glyph() const { return glyph_; }

    void SetCaption(std::string caption);

    // Reads the state from the section named after the button (no file: nothing).
    void LoadActiveFromIni(TIniFile* file);
    TIniFile* IniFile() const { return ini_; }

    TActiveEvent OnSetActive;

    // Layout of the picture button.
    int Spacing = 0;
    int NumGlyphs = 1;
    int Margin = -1;

private:
    void UpdateGlyph();

    bool active_ = false;
    TMenuItem* menushka_ = nullptr;
    std::string glyphs_[2];
    std::string glyph_;
    TIniFile* ini_ = nullptr;
};

// The header button of the collapsible panels and the tool bar's toggles.
class TAcBitBtn : public TCustomAcBitBtn {
public:
    explicit TAcBitBtn(std::string name = {});
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class THidePanel : public TPanel {
public:
    explicit THidePanel(std::string name = {}, TAlign align = TAlign::alTop, int height = 0,
                        bool autoSize = false);
    ~THidePanel() override;

    bool ClientShowing() const { return clientShowing_; }
    virtual void SetClientShowing(bool value);

    const std::string& ButtonCaption() const { return button_.Caption; }
    void SetButtonCaption(std::string caption) { button_.SetCaption(std::move(caption)); }
    void SetButtonHint(std::string hint);
    TMenuItem* Menushka() const { return button_.Menushka(); }
    void SetMenushka(TMenuItem* item) { button_.SetMenushka(item); }

    // Disabling the panel disables its header button too.
    void SetEnabled(bool value);

    TAcBitBtn& Button() { return button_; }
    const TAcBitBtn& Button() const { return button_; }

    TActiveEvent OnClientSetActive;

    // Layout state the view follows; Height is the panel's current height.
    TAlign Align = TAlign::alTop;
    bool AutoSize = false;
    int BevelWidth = 1;

    // What an open panel returns to.
    int OpenHeight() const { return openHeight_; }

private:
    void ButtonSetActive(bool value);
    void UpdateHint();

    bool clientShowing_ = true;
    int openHeight_ = 0;
    bool openAutoSize_ = false;
    TAlign openAlign_ = TAlign::alTop;
    std::string buttonHint_;
    bool fromButton_ = false;
    TAcBitBtn button_;
};

// Names the header button "<panel>_Button" and loads its state.
void LoadHidePanelFromIni(THidePanel& panel, TIniFile* file);
// Every panel of a window, in its component order (loaded last to first).
void LoadHidePanels(TIniFile* file, const std::vector<THidePanel*>& panels);

}  // namespace kalmeto
