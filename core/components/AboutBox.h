#pragma once
// The about box: a title banner, a short text that scrolls up through a
// viewport, the maker's logo and addresses. While it is open its window icon
// and the application icon wink between a smiling and a frowning face, and
// once the text has come to rest a red "!" blinks beside it.
#include <functional>
#include <string>

#include "components/Controls.h"
#include "components/FormIcons.h"

namespace kalmeto {

class Dialogs;
class Shell;

// The maker's addresses, kept here and nowhere else.
inline constexpr const char* kMakerSite = "https://kalmeto.ru/";
inline constexpr const char* kMakerSiteHost = "www.kalmeto.ru";
inline constexpr const char* kMakerEmail = "support@kalmeto.ru";

// The program is free software under the GNU GPL, version 3 or any later
// version; the full text is the sources' LICENSE.
inline constexpr const char* kLicenceLine = "Свободная программа: GNU GPL версии 3 или более поздней";
inline constexpr const char* kLicenceUrl = "https://www.gnu.org/licenses/gpl-3.0.html";
// What `kalmeto --version` prints: the version on the first line, then the
// maker and the licence.
std::string VersionText();

// The pictures the about box and the application use (Qt resource paths;
// the view loads them, the models only pass the names around).
inline constexpr const char* kSmileIcon = ":/about/smile.png";
inline constexpr const char* kFrownIcon = ":/about/frown.png";
inline constexpr const char* kProgramIcon = ":/icons/kalmeto.png";

// A label the user can click.
class TLinkLabel : public TLabel {
public:
    using TLabel::TLabel;
    NotifyEvent OnClick;
    void Click() { if (Enabled()) Fire(OnClick); }
};

// A picture from a file, drawn stretched into the control's bounds.
class TImage : public TControl {
public:
    using TControl::TControl;
    NotifyEvent OnClick;
    void Click() { if (Enabled()) Fire(OnClick); }
    // The file shown; "" for none.
    const std::string& Picture() const { return picture_; }
    void SetPicture(std::string path) {
        if (path != picture_) { picture_ = std::move(path); Changed.Notify(); }
    }
    bool Stretch = true;
private:
    std::string picture_;
};

// A line separating parts of a window.
class TBevel : public TControl {
public:
    using TControl::TControl;
};

class TAboutBox : public TForm {
public:
    // applicationIcon: the application's icon, whose image at this moment is
    // put back whenever the box closes. dataFolder holds "Logo.bmp".
    TAboutBox(Shell& shell, Dialogs& dialogs, TIconSlot& applicationIcon,
              std::string dataFolder);
    ~TAboutBox() override;

    TIconSlot Icon;  // the window's own icon

    TPanel backgroundPanel{"Panel1"};
    TImage Image1{"Image1"};
    TLinkLabel emailLink{"Label1"};
    TLinkLabel siteLink{"Label2"};
    TBevel Bevel1{"Bevel1"};
    TLinkLabel siteCaptionLink{"Label10"};
    TLinkLabel sloganLink{"Label11"};
    TBevel Bevel2{"Bevel2"};
    TLabel questionsLabel{"Label12"};
    TLabel writeToLabel{"Label13"};
    TLinkLabel mottoLink{"Label14"};
    TLinkLabel LicenceLabel{"LicenceLabel"};  // the licence; its hint is the licence's page
    TButton BClose{"BClose"};
    TPanel titlePanel{"Panel2"};
    TLabel programNameLabel{"Label3"};
    TLabel versionLabel{"Label4"};
    TPanel scrollFrame{"Panel3"};
    TPanel scrollPanel{"Panel4"};
    TLabel purposeLine1{"Label5"};
    TLabel purposeLine2{"Label6"};
    TLabel purposeLine3{"Label9"};
    TLabel warningLine1{"Label8"};
    TLabel warningLine2{"Label7"};
    TLabel VZ{"VZ"};
    TProgAniIcon PA;
    TTimer scrollTimer;

    // Loads the logo. A missing or unreadable file is reported and the box
    // goes on without it. Called by the constructor.
    void FormCreate();
    // Starts the icons and the scroll, then shows the box modally through
    // ShowModal (when a view has set it).
    void ShowAbout();
    void ScrollStep();
    void PATik();
    void PATak();
    // Stops everything and puts the text back; safe to call more than once.
    void FormClose();
    // Hands the sender's hint (a web or "mailto:" address) to the shell.
    void GoToKalmeto(const TControl& sender);
    // The close button: the view's CloseRequest closes the window (and then
    // calls FormClose); without a view FormClose runs at once.
    void BCloseClick();

    int ScrollLimit() const { return scrollLimit_; }

    // Set by the view: show the box modally (returns when it is closed), and
    // close it.
    std::function<void()> ShowModal;
    std::function<void()> CloseRequest;

private:
    Shell& shell_;
    Dialogs& dialogs_;
    std::string dataFolder_;
    int scrollPosition_ = -5;
    int scrollLimit_ = -197;
};

}  // namespace kalmeto
