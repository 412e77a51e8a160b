/*
 * Keeps a two-state button, its linked menu item and a collapsible panel in step. A user's flip
 * goes from Toggle through SetActive to OnSetActive, which the panel routes into SetClientShowing.
 * A program's change of the panel goes the other way, into the button's SetActive, which raises no
 * OnSetActive, so the two paths do not loop. The state is read on loading and written back when
 * the button is destroyed, so the settings file must outlive the button.
 */
#include "components/VButObjects.h"

#include "base/IniFile.h"

namespace kalmeto {

namespace {
constexpr std::size_t kGlyphNameLength = 50;
}

TCustomAcBitBtn::TCustomAcBitBtn(std::string name) : TButton(std::move(name)) {}

TCustomAcBitBtn::TCustomAcBitBtn(std::string name, const std::string& activeGlyph,
                                 const std::string& inactiveGlyph)
    : TButton(std::move(name)) {
    Height = 22;
    Spacing = 10;
    NumGlyphs = 2;
    Margin = 4;
    active_ = true;
    glyphs_[1] = activeGlyph.substr(0, kGlyphNameLength);
    glyphs_[0] = inactiveGlyph.substr(0, kGlyphNameLength);
    UpdateGlyph();
}

TCustomAcBitBtn::~TCustomAcBitBtn() {
    if (ini_) ini_->WriteBool(Name, "active", active_);
    // The item outlives us in the menu: it must not call into a freed button.
    if (menushka_) menushka_->OnClick = nullptr;
}

void TCustomAcBitBtn::SetActive(bool value) {
    if (value == active_) return;
    active_ = value;
    UpdateGlyph();
    if (menushka_) menushka_->SetChecked(value);
    Changed.Notify();
}

void TCustomAcBitBtn::Toggle() {
    SetActive(!active_);
    if (OnSetActive) OnSetActive(this, active_);
}

void TCustomAcBitBtn::Click() {
    if (!Enabled()) return;
    Fire(OnClick);
    Toggle();
}

void TCustomAcBitBtn::MenuClick() { Toggle(); }

void TCustomAcBitBtn::SetMenushka(TMenuItem* item) {
    if (menushka_ == item) return;
    if (menushka_) menushka_->OnClick = nullptr;
    menushka_ = item;
    if (!item) return;
    // The lambda holds a bare this, which is why relinking and destruction clear OnClick on the
    // item left behind.
    item->OnClick = [this] { MenuClick(); };
    item->SetChecked(active_);
}

void TCustomAcBitBtn::SetCaption(std::string caption) {
    if (caption == Caption) return;
    Caption = std::move(caption);
    Changed.Notify();
}

void TCustomAcBitBtn::LoadActiveFromIni(TIniFile* file) {
    if (!file) return;
    ini_ = file;
    SetActive(file->ReadBool(Name, "active", active_));
    // Raised even when the stored value equals the current one, so that the owner can bring itself
    // in line; a panel already in that state returns early from SetClientShowing.
    if (OnSetActive) OnSetActive(this, active_);
}

void TCustomAcBitBtn::UpdateGlyph() { glyph_ = glyphs_[active_ ? 1 : 0]; }

TAcBitBtn::TAcBitBtn(std::string name) : TCustomAcBitBtn(std::move(name), kGlyphHandsHid, kGlyphHandsVis) {}

THidePanel::THidePanel(std::string name, TAlign align, int height, bool autoSize)
    : TPanel(std::move(name)), Align(align), AutoSize(autoSize) {
    Height = height;
    openHeight_ = height;
    openAlign_ = align;
    openAutoSize_ = autoSize;
    button_.OnSetActive = [this](TControl*, bool value) { ButtonSetActive(value); };
}

THidePanel::~THidePanel() = default;

void THidePanel::SetClientShowing(bool value) {
    if (value == clientShowing_) return;
    clientShowing_ = value;
    // When the button started the change it already holds the new state; a program's call still
    // has to pass it on.
    if (!fromButton_) button_.SetActive(value);
    if (value) {
        Height = openHeight_;
        AutoSize = openAutoSize_;
        Align = openAlign_;
    } else {
        // Each layout value is saved just before it is overwritten. A panel 120 high with a button
        // of 22 and a bevel of 1 shrinks to 23 and reopens at 120.
        openAutoSize_ = AutoSize;
        AutoSize = false;
        openAlign_ = Align;
        if (Align == TAlign::alClient) Align = TAlign::alTop;
        openHeight_ = Height;
        Height = button_.Height + BevelWidth;
    }
    UpdateHint();
    Changed.Notify();
    if (OnClientSetActive) OnClientSetActive(this, value);
}

void THidePanel::SetButtonHint(std::string hint) {
    buttonHint_ = std::move(hint);
    UpdateHint();
}

void THidePanel::SetEnabled(bool value) {
    TControl::SetEnabled(value);
    button_.SetEnabled(value);
}

void THidePanel::ButtonSetActive(bool value) {
    fromButton_ = true;
    SetClientShowing(value);
    fromButton_ = false;
}

void THidePanel::UpdateHint() {
    button_.SetHint((clientShowing_ ? "Скрыть " : "Показать ") + buttonHint_);
}

void LoadHidePanelFromIni(THidePanel& panel, TIniFile* file) {
    // The name is set first because loading reads the section called after the button, and the
    // destructor later writes to it.
    panel.Button().Name = panel.Name + "_Button";
    panel.Button().LoadActiveFromIni(file);
}

void LoadHidePanels(TIniFile* file, const std::vector<THidePanel*>& panels) {
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if (*it) LoadHidePanelFromIni(**it, file);
}

}  // namespace kalmeto
