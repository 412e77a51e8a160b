#ifndef KALMETO_WINDOWS_TOOLWINDOW_H
#define KALMETO_WINDOWS_TOOLWINDOW_H

#include "base/IniFile.h"
#include "components/Controls.h"
#include "components/Placement.h"
#include "components/VButObjects.h"

namespace kalmeto {

// A window on top of the main window that its tool bar toggles ("Анализ",
// "План"): its placement kept in the settings, its toggle released when it
// is hidden, and what it shows brought up to date after each recalculation
// while shown and again whenever it is shown.
class TToolWindow : public TForm {
public:
    TAcBitBtn* Toggle = nullptr;  // the main window's toggle of this window

    void FormCreate(TIniFile* settings) {
        if (settings) RestorePlacement(*this, *settings, true);
    }
    void FormHide() {
        if (Toggle) Toggle->SetActive(false);
    }
    void FormDestroy(TIniFile* settings) {
        if (settings) SavePlacement(*this, *settings);
    }
    // Called after every recalculation; only a shown window follows it.
    void ProjectRecalculated() {
        if (Visible()) Refresh();
    }
    // Computes what the window shows now and shows it.
    virtual void Refresh() = 0;

protected:
    // Called by the window's constructor once its controls are made.
    void RefreshWhenShown() {
        Changed.Connect([this] {
            const bool visible = Visible();
            if (visible && !wasVisible_) {
                wasVisible_ = true;
                Refresh();
            }
            wasVisible_ = visible;
        });
    }

private:
    bool wasVisible_ = false;
};

}  // namespace kalmeto

#endif
