#pragma once
// Icons that wink on a timer: TFormAniIcon alternates the icon of the window
// that owns it between two images, TProgAniIcon the application's icon too.
// An icon here is the name of a picture the view knows how to draw (a Qt
// resource path); an empty name is an empty icon.
#include <string>
#include <utility>

#include "components/Controls.h"
#include "components/Notify.h"

namespace kalmeto {

struct TIcon {
    std::string Name;
    bool Empty() const { return Name.empty(); }
    bool operator==(const TIcon& o) const { return Name == o.Name; }
    bool operator!=(const TIcon& o) const { return Name != o.Name; }
};

// A place that shows an icon: a window's caption icon or the application's
// icon on the task bar. The view redraws it on Changed.
class TIconSlot {
public:
    TIconSlot() = default;
    explicit TIconSlot(TIcon icon) : icon_(std::move(icon)) {}
    TIconSlot(const TIconSlot&) = delete;
    TIconSlot& operator=(const TIconSlot&) = delete;

    const TIcon& Icon() const { return icon_; }
    void SetIcon(const TIcon& icon) {
        if (icon == icon_) return;
        icon_ = icon;
        Changed.Notify();
    }
    Notifier Changed;

private:
    TIcon icon_;
};

class TFormAniIcon {
public:
    // windowIcon: the icon of the owner window (not owned); its current image
    // becomes the resting image.
    explicit TFormAniIcon(TIconSlot& windowIcon);
    virtual ~TFormAniIcon();
    TFormAniIcon(const TFormAniIcon&) = delete;
    TFormAniIcon& operator=(const TFormAniIcon&) = delete;

    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);

    void Seticon1st(const TIcon& icon) { icon1st_ = icon; }
    void Seticon2nd(const TIcon& icon) { icon2nd_ = icon; }
    const TIcon& IconDisable() const { return iconDisable_; }
    // Also shows the resting image at once.
    void SetIconDisable(const TIcon& icon);

    bool Tik_Tak() const { return tikTak_; }
    // Runs the animation only when both images are there; otherwise reads
    // back false and shows the resting image.
    void SetTik_Tak(bool value);
    // After all properties are set: applies the requested state again, so the
    // order in which they were set does not matter.
    void Loaded();

    NotifyEvent OnTik;  // the first image has been shown
    NotifyEvent OnTak;  // the second image has been shown

    // The animation timer; the view drives it (Tick() while enabled).
    TTimer Timer;
    bool Phase() const { return phase_; }

    void Start();
    virtual void Tick();
    virtual void Stop(bool restore);

protected:
    TIconSlot& windowIcon_;

private:
    TIcon icon1st_, icon2nd_, iconDisable_;
    unsigned interval_ = 400;
    bool tikTak_ = false;
    bool requested_ = false;
    bool phase_ = false;
};

class TProgAniIcon : public TFormAniIcon {
public:
    // applicationIcon: the application's icon (not owned); a copy of its
    // current image is kept to put back when the animation stops.
    TProgAniIcon(TIconSlot& windowIcon, TIconSlot& applicationIcon);

    void SetProgIcon1(const TIcon& icon) { progIcon1_ = icon; }
    void SetProgIcon2(const TIcon& icon) { progIcon2_ = icon; }

    void Tick() override;
    void Stop(bool restore) override;

private:
    TIconSlot& applicationIcon_;
    TIcon savedApplicationIcon_;
    TIcon progIcon1_, progIcon2_;
};

}  // namespace kalmeto
