#pragma once
// The plain control models: exactly the state the windows rely on, with a
// change notification for the view that draws them. Writes by the program
// follow the toolkit's rules: setting a check box raises its click event,
// setting an edit's text raises its change event, choosing an item by program
// raises nothing.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/Cp1251.h"
#include "components/Notify.h"

namespace kalmeto {

// 0xRRGGBB.
using Color = std::uint32_t;
namespace colors {
constexpr Color Black = 0x000000, White = 0xFFFFFF, Red = 0xFF0000, Blue = 0x0000FF,
                Navy = 0x000080, Green = 0x008000, Yellow = 0xFFFF00, WindowText = 0x000000,
                BtnFace = 0xF0F0F0, Info = 0xFFFFE1;
}

// Shift keys and mouse buttons held during a key or mouse event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                      ssMiddle = 32, ssDouble = 64;

// Key codes of key-down events, numbered as the toolkit the program came from
// numbers them (letters and digits are their upper-case ASCII codes).
namespace vk {
constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
              Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38,
              Right = 39, Down = 40, Insert = 45, Delete = 46, F1 = 112, F2 = 113, F3 = 114,
              F4 = 115, F5 = 116, F6 = 117, F7 = 118, F8 = 119, F9 = 120, F10 = 121, F11 = 122,
              F12 = 123;
}

class TControl {
public:
    explicit TControl(std::string name = {}) : Name(std::move(name)) {}
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    std::string Name;
    Notifier Changed;  // any visible state changed

    bool Visible() const { return visible_; }
    void SetVisible(bool v) { if (v != visible_) { visible_ = v; Changed.Notify(); } }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { if (v != enabled_) { enabled_ = v; Changed.Notify(); } }
    const std::string& Hint() const { return hint_; }
    void SetHint(std::string h) { if (h != hint_) { hint_ = std::move(h); Changed.Notify(); } }
    bool ShowHint = true;
    int Tag = 0;

    // Geometry as the view reports it (or as a model rule sets it).
    int Left = 0, Top = 0, Width = 0, Height = 0;

private:
    bool visible_ = true;
    bool enabled_ = true;
    std::string hint_;
};

class TLabel : public TControl {
public:
    using TControl::TControl;
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string c) { if (c != caption_) { caption_ = std::move(c); Changed.Notify(); } }
    Color FontColor() const { return fontColor_; }
    void SetFontColor(Color c) { if (c != fontColor_) { fontColor_ = c; Changed.Notify(); } }
private:
    std::string caption_;
    Color fontColor_ = colors::WindowText;
};

class TButton : public TControl {
public:
    using TControl::TControl;
    std::string Caption;
    NotifyEvent OnClick;
    // The picture from the main window's image list (-1: none).
    int ImageIndex = -1;
    void Click() { if (Enabled()) Fire(OnClick); }
};

class TCheckBox : public TControl {
public:
    using TControl::TControl;
    std::string Caption;
    NotifyEvent OnClick;
    bool Checked() const { return checked_; }
    // By program or by the user alike: a change raises OnClick.
    void SetChecked(bool v) {
        if (v == checked_) return;
        checked_ = v;
        Changed.Notify();
        Fire(OnClick);
    }
    void Toggle() { SetChecked(!checked_); }
private:
    bool checked_ = false;
};

class TEdit : public TControl {
public:
    using TControl::TControl;
    NotifyEvent OnChange;
    bool ReadOnly = false;
    const std::string& Text() const { return text_; }
    // Raises OnChange synchronously when the text really changes.
    virtual void SetText(std::string t) {
        if (t == text_) return;
        text_ = std::move(t);
        Changed.Notify();
        TextDidChange();
    }
    void SelectAll() { selectAllRequested_ = true; Changed.Notify(); }
    bool TakeSelectAllRequest() { bool r = selectAllRequested_; selectAllRequested_ = false; return r; }
    // Whether the text goes into the project file: a text its code page
    // cannot hold is marked then.
    bool MarksUnstorableTexts = false;
    // "" or what the view marks the text with.
    virtual std::string Mark() const { return MarksUnstorableTexts ? UnstorableTextMark(text_) : std::string(); }
protected:
    virtual void TextDidChange() { Fire(OnChange); }
private:
    std::string text_;
    bool selectAllRequested_ = false;
};

class TMemo : public TControl {
public:
    using TControl::TControl;
    NotifyEvent OnChange;
    const std::vector<std::string>& Lines() const { return lines_; }
    void SetLines(std::vector<std::string> lines) {
        if (lines == lines_) return;
        lines_ = std::move(lines);
        Changed.Notify();
        Fire(OnChange);
    }
    void Clear() { SetLines({}); }
    void Add(std::string line) { auto l = lines_; l.push_back(std::move(line)); SetLines(std::move(l)); }
    // As TEdit's: the lines go into the project file.
    bool MarksUnstorableTexts = false;
    std::string Mark() const {
        if (!MarksUnstorableTexts) return {};
        std::string all;
        for (const std::string& line : lines_) all += line;
        return UnstorableTextMark(all);
    }
private:
    std::vector<std::string> lines_;
};

// A list of texts with one chosen item (-1 for none).
class TItemsControl : public TControl {
public:
    using TControl::TControl;
    NotifyEvent OnChange;  // the user chose an item
    NotifyEvent OnClick;
    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(std::vector<std::string> items) {
        items_ = std::move(items);
        if (itemIndex_ >= static_cast<int>(items_.size())) itemIndex_ = -1;
        Changed.Notify();
    }
    int ItemIndex() const { return itemIndex_; }
    // By program: no event.
    void SetItemIndex(int i) {
        if (i < -1 || i >= static_cast<int>(items_.size())) i = -1;
        if (i != itemIndex_) { itemIndex_ = i; Changed.Notify(); }
    }
    // By the user: the events follow.
    void UserSelect(int i) { SetItemIndex(i); Fire(OnChange); Fire(OnClick); }
    std::string ItemText() const { return itemIndex_ >= 0 ? items_[itemIndex_] : std::string(); }
private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

class TComboBox : public TItemsControl {
public:
    using TItemsControl::TItemsControl;
    bool DropDownList = true;  // list only, no typing
    std::string Text;          // the edit part when typing is allowed
};

class TListBox : public TItemsControl {
public:
    using TItemsControl::TItemsControl;
};

class TRadioGroup : public TItemsControl {
public:
    using TItemsControl::TItemsControl;
    std::string Caption;
};

class TTabControl : public TItemsControl {
public:
    using TItemsControl::TItemsControl;
    // The tabs are the items; TabIndex is the item index.
    int TabIndex() const { return ItemIndex(); }
};

struct TStatusPanel {
    std::string Text;
    int Width = 50;
};

class TStatusBar : public TControl {
public:
    using TControl::TControl;
    std::vector<TStatusPanel> Panels;
    void SetPanelText(std::size_t i, std::string text) {
        if (i >= Panels.size()) Panels.resize(i + 1);
        if (Panels[i].Text != text) { Panels[i].Text = std::move(text); Changed.Notify(); }
    }
    const std::string& PanelText(std::size_t i) const {
        static const std::string empty;
        return i < Panels.size() ? Panels[i].Text : empty;
    }
};

class TPanel : public TControl {
public:
    using TControl::TControl;
    std::string Caption;
};

class TGroupBox : public TControl {
public:
    using TControl::TControl;
    std::string Caption;
};

// A timer is state: the view drives it with a real timer calling Tick().
class TTimer {
public:
    int Interval = 1000;  // ms
    NotifyEvent OnTimer;
    Notifier Changed;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { if (v != enabled_) { enabled_ = v; Changed.Notify(); } }
    void Tick() { if (enabled_) Fire(OnTimer); }
private:
    bool enabled_ = false;
};

class TMenuItem {
public:
    TMenuItem() = default;
    TMenuItem(std::string name, std::string caption, std::string shortCut = {})
        : Name(std::move(name)), Caption(std::move(caption)), ShortCut(std::move(shortCut)) {}

    std::string Name;
    std::string Caption;   // with "&" before the access key; "-" is a separator
    std::string ShortCut;  // "Ctrl+S", "Shift+Ins", "F5" ...
    std::string Hint;
    int ImageIndex = -1;
    bool Visible = true;
    bool Enabled = true;
    bool Checked = false;
    bool AutoCheck = false;
    NotifyEvent OnClick;
    std::vector<TMenuItem*> Items;  // submenu, not owned
    Notifier Changed;

    void Click() {
        if (!Enabled) return;
        if (AutoCheck) SetChecked(!Checked);
        Fire(OnClick);
    }
    void SetChecked(bool v) { if (v != Checked) { Checked = v; Changed.Notify(); } }
    void SetVisible(bool v) { if (v != Visible) { Visible = v; Changed.Notify(); } }
    void SetEnabled(bool v) { if (v != Enabled) { Enabled = v; Changed.Notify(); } }
    void SetCaption(std::string c) { if (c != Caption) { Caption = std::move(c); Changed.Notify(); } }
};

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// What every window model has: caption, placement and shown state.
class TForm {
public:
    TForm() { made_.fetch_add(1, std::memory_order_relaxed); }
    virtual ~TForm() = default;
    // How many window models this process has made (the headless report
    // makes none).
    static long Made() { return made_.load(std::memory_order_relaxed); }
    std::string Name;  // also the window's settings file section
    Notifier Changed;
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string c) { if (c != caption_) { caption_ = std::move(c); Changed.Notify(); } }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { if (v != visible_) { visible_ = v; Changed.Notify(); } }
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int ClientWidth = 0, ClientHeight = 0;
    TWindowState WindowState = TWindowState::wsNormal;
private:
    static inline std::atomic<long> made_{0};
    std::string caption_;
    bool visible_ = false;
};

}  // namespace kalmeto
