/*
 * Swaps icons on each timer tick and puts the resting ones back on a restoring stop. The timer's
 * handler calls the virtual Tick, so a derived version runs where there is one. TProgAniIcon runs
 * the base step first, then picks the application's image from the phase that step has just
 * flipped.
 */
#include "components/FormIcons.h"

namespace kalmeto {

TFormAniIcon::TFormAniIcon(TIconSlot& windowIcon) : windowIcon_(windowIcon) {
    Timer.OnTimer = [this] { Tick(); };
    Timer.SetEnabled(false);
    SetInterval(400);
    iconDisable_ = windowIcon_.Icon();
}

// Stops the timer only; the window's icon slot is not written to.
TFormAniIcon::~TFormAniIcon() { TFormAniIcon::Stop(false); }

void TFormAniIcon::SetInterval(unsigned ms) {
    interval_ = ms;
    Timer.Interval = static_cast<int>(ms);
    Timer.Changed.Notify();
}

void TFormAniIcon::SetIconDisable(const TIcon& icon) {
    iconDisable_ = icon;
    windowIcon_.SetIcon(iconDisable_);
}

void TFormAniIcon::SetTik_Tak(bool value) {
    requested_ = value;
    // The request is remembered even when an image is missing, so Loaded can start the animation
    // once both are set.
    tikTak_ = value && !icon1st_.Empty() && !icon2nd_.Empty();
    if (tikTak_)
        Start();
    else
        Stop(true);
}

void TFormAniIcon::Loaded() { SetTik_Tak(requested_); }

void TFormAniIcon::Start() { Timer.SetEnabled(true); }

void TFormAniIcon::Stop(bool restore) {
    Timer.SetEnabled(false);
    if (restore) windowIcon_.SetIcon(iconDisable_);
}

void TFormAniIcon::Tick() {
    phase_ = !phase_;
    if (phase_) {
        windowIcon_.SetIcon(icon1st_);
        Fire(OnTik);
    } else {
        windowIcon_.SetIcon(icon2nd_);
        Fire(OnTak);
    }
}

TProgAniIcon::TProgAniIcon(TIconSlot& windowIcon, TIconSlot& applicationIcon)
    : TFormAniIcon(windowIcon),
      applicationIcon_(applicationIcon),
      savedApplicationIcon_(applicationIcon.Icon()) {}

void TProgAniIcon::Tick() {
    TFormAniIcon::Tick();
    applicationIcon_.SetIcon(Phase() ? progIcon1_ : progIcon2_);
}

void TProgAniIcon::Stop(bool restore) {
    TFormAniIcon::Stop(restore);
    if (restore) applicationIcon_.SetIcon(savedApplicationIcon_);
}

}  // namespace kalmeto
