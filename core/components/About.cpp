/*
 * Builds the model of the about window and runs its scrolling text and blinking "!". The
 * constructor places the controls, ties clicks and timer events to the methods and loads the logo,
 * leaving everything stopped. ShowAbout resets the scroll and starts the icons and T1 before it
 * opens the window; T1Timer then moves Panel4, and PATik and PATak blink the mark once the scroll
 * has ended. FormClose stops it all and returns the text to its start. The links share one path: a
 * click hands the control's hint to the shell.
 */
#include "components/About.h"

#include <fstream>

namespace kalmeto {

namespace {

constexpr Color kLightBlue = 0x01D8FE;
constexpr Color kPaleGreyBlue = 0xC8D9DB;
constexpr Color kSilver = 0xC0C0C0;
constexpr Color kTextGrey = 0xE1E1E1;

// Tops of Panel4, falling as the text moves up behind Panel3, which is 105 high. At -5 the first
// line, 113 down the panel, sits at 108, just below the frame; at -197 the last line's bottom, 176
// + 13 = 189, is at -8, just above it.
constexpr int kScrollStart = -5;
constexpr int kFirstLimit = -197;
// Has to differ from the first limit: T1Timer recognises the second pass by this value.
constexpr int kSecondLimit = -100;

// Writes plain fields, which raise no Changed; code that moves a control later has to notify by
// itself, as T1Timer does.
void Place(TControl& c, int left, int top, int width, int height) {
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
}

// A picture file the view can show: it opens and is a Windows bitmap.
bool ReadableBitmap(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char magic[2] = {};
    in.read(magic, 2);
    // A file shorter than two bytes fails on gcount. Nothing past the signature is checked.
    return in.gcount() == 2 && magic[0] == 'B' && magic[1] == 'M';
}

}  // namespace

std::string VersionText() {
    return std::string("kalmeto ") + KALMETO_VERSION + "\n"
           "© 2026 Kalmeto <" + kMakerEmail + ">\n"
           "Лицензия GPLv3+: GNU GPL версии 3 или более поздней <" + kLicenceUrl + ">.\n"
           "Это свободная программа: её можно изменять и распространять.\n"
           "Гарантий нет, насколько это допускает закон.\n";
}

TFormAbout::TFormAbout(Shell& shell, Dialogs& dialogs, TIconSlot& applicationIcon,
                       std::string dataFolder)
    : Icon(TIcon{kSmileIcon}),
      PA(Icon, applicationIcon),
      shell_(shell),
      dialogs_(dialogs),
      dataFolder_(std::move(dataFolder)) {
    Name = "FormAbout";
    SetCaption("О программе");
    ClientWidth = 425;
    ClientHeight = 289;

    Place(Panel1, 0, 0, 425, 289);
    const std::string site = kMakerSite;

    Place(Image1, 274, 93, 142, 41);
    Image1.Stretch = true;
    Image1.SetHint(site);
    Image1.OnClick = [this] { GoToKalmeto(Image1); };

    Place(Label1, 272, 199, 145, 16);
    Label1.SetCaption(kMakerEmail);
    Label1.SetFontColor(kLightBlue);
    // GoToKalmeto opens the hint, not the caption, so the mail link needs its scheme here.
    Label1.SetHint(std::string("mailto:") + kMakerEmail);
    Label1.OnClick = [this] { GoToKalmeto(Label1); };

    Place(Label2, 315, 81, 100, 16);
    Label2.SetCaption(kMakerSiteHost);
    Label2.SetFontColor(kLightBlue);
    Label2.SetHint(site);
    Label2.OnClick = [this] { GoToKalmeto(Label2); };

    Place(Bevel1, 8, 217, 402, 2);

    Place(Label10, 274, 81, 35, 16);
    Label10.SetCaption("Сайт:");
    Label10.SetFontColor(kLightBlue);
    Label10.SetHint(site);
    Label10.OnClick = [this] { GoToKalmeto(Label10); };

    Place(Label11, 272, 129, 146, 13);
    Label11.SetCaption("Всё для создания бизнеса:");
    Label11.SetFontColor(colors::White);
    Label11.SetHint(site);
    Label11.OnClick = [this] { GoToKalmeto(Label11); };

    Place(Bevel2, 272, 163, 145, 2);

    Place(Label12, 272, 169, 145, 17);
    Label12.SetCaption("По вопросам эксплуатации");
    Label12.SetFontColor(kSilver);

    Place(Label13, 272, 184, 145, 13);
    Label13.SetCaption("программы пишите:");
    Label13.SetFontColor(kSilver);

    Place(Label14, 261, 145, 166, 13);
    Label14.SetCaption("идеи,технологии,изобретения");
    Label14.SetFontColor(colors::White);
    Label14.SetHint(site);
    Label14.OnClick = [this] { GoToKalmeto(Label14); };

    // Beside the close button, under the line.
    Place(LicenceLabel, 136, 258, 281, 16);
    LicenceLabel.SetCaption(kLicenceLine);
    LicenceLabel.SetFontColor(kSilver);
    LicenceLabel.SetHint(kLicenceUrl);
    LicenceLabel.OnClick = [this] { GoToKalmeto(LicenceLabel); };

    Place(BClose, 34, 254, 95, 25);
    BClose.Caption = "&Закрыть";
    BClose.SetHint("Закрыть окно \"О программе\"");
    BClose.OnClick = [this] { BCloseClick(); };

    Place(Panel2, 16, 8, 393, 65);
    Place(Label3, 0, 0, 393, 29);
    Label3.SetCaption("K a l m e t o ");
    Label3.SetFontColor(colors::White);
    Place(Label4, 0, 42, 393, 23);
    // The build's version, spaced out as the caption's letters are.
    std::string version;
    // "1.2" becomes "1 . 2". The loop goes byte by byte, so a character of several bytes would be
    // torn apart.
    for (char c : std::string(KALMETO_VERSION)) {
        if (!version.empty()) version += ' ';
        version += c;
    }
    Label4.SetCaption("В е р с и я  " + version);
    Label4.SetFontColor(kPaleGreyBlue);

    Place(Panel3, 8, 96, 258, 105);
    Place(Panel4, 8, kScrollStart, 241, 305);
    Place(Label5, 1, 113, 239, 13);
    Label5.SetCaption("Данная программа предназначена для");
    Label5.SetFontColor(kTextGrey);
    Place(Label6, 1, 126, 239, 13);
    Label6.SetCaption("предварительного расчета эффективности");
    Label6.SetFontColor(kTextGrey);
    Place(Label9, 1, 139, 239, 13);
    Label9.SetCaption("производства и реализации продукции.");
    Label9.SetFontColor(kTextGrey);
    Place(Label8, 1, 160, 239, 16);
    Label8.SetCaption("Не рискуйте зря деньгами,");
    Label8.SetFontColor(colors::Red);
    Place(Label7, 1, 176, 239, 13);
    Label7.SetCaption("смоделируйте дело на компьютере");
    Label7.SetFontColor(colors::Red);
    Place(VZ, 216, 153, 16, 35);
    VZ.SetCaption("!");
    VZ.SetFontColor(colors::Red);
    // Controls start out visible, and the mark must not show before the scroll has ended.
    VZ.SetVisible(false);

    // The animated icons, property by property as the window description
    // sets them; Loaded() makes the order irrelevant.
    PA.SetInterval(100);
    PA.SetIconDisable(TIcon{kSmileIcon});
    PA.SetProgIcon2(TIcon{kSmileIcon});
    PA.Seticon1st(TIcon{kSmileIcon});
    PA.Seticon2nd(TIcon{kFrownIcon});
    PA.SetProgIcon1(TIcon{kFrownIcon});
    PA.SetTik_Tak(false);
    PA.OnTik = [this] { PATik(); };
    PA.OnTak = [this] { PATak(); };
    PA.Loaded();

    T1.Interval = 50;
    T1.SetEnabled(false);
    T1.OnTimer = [this] { T1Timer(); };

    // Runs inside the constructor, so a missing logo raises its error dialog before the caller has
    // the window.
    FormCreate();
}

TFormAbout::~TFormAbout() {
    // The animation must not outlive the box: put the application icon back.
    PA.SetTik_Tak(false);
}

void TFormAbout::FormCreate() {
    // The folder has to end in a separator: "data/" gives "data/Logo.bmp", but "data" would give
    // "dataLogo.bmp".
    const std::string path = dataFolder_ + "Logo.bmp";
    if (ReadableBitmap(path)) {
        Image1.SetPicture(path);
    } else {
        Image1.SetPicture({});
        dialogs_.ShowError("Kalmeto", "Не удалось открыть файл \"" + path + "\".");
    }
}

void TFormAbout::ShowAbout() {
    PA.SetTik_Tak(true);
    scrollPosition_ = kScrollStart;
    // A finished run leaves the limit at -100 and FormClose does not reset it; without this line a
    // reopened window would skip the first pass.
    scrollLimit_ = kFirstLimit;
    T1.SetEnabled(true);
    if (ShowModal) ShowModal();
}

// Moves the text one pixel a tick, in two passes. From -5 the top reaches -197 after 192 ticks;
// the 193rd makes it -198, past the limit, and restarts at -5 with the limit -100. That is reached
// after 95 more ticks, and the 96th stops T1 with the top at -101, where the text rests.
void TFormAbout::T1Timer() {
    --scrollPosition_;
    if (scrollPosition_ < scrollLimit_) {
        if (scrollLimit_ == kSecondLimit) {
            T1.SetEnabled(false);
        } else {
            scrollPosition_ = kScrollStart;
            scrollLimit_ = kSecondLimit;
        }
    }
    if (Panel4.Top != scrollPosition_) {
        Panel4.Top = scrollPosition_;
        Panel4.Changed.Notify();
    }
}

void TFormAbout::PATik() { VZ.SetVisible(false); }

void TFormAbout::PATak() {
    // T1 being off is the sign that the text has come to rest.
    if (!T1.Enabled()) VZ.SetVisible(true);
}

void TFormAbout::FormClose() {
    PA.SetTik_Tak(false);
    T1.SetEnabled(false);
    scrollPosition_ = kScrollStart;
    if (Panel4.Top != kScrollStart) {
        Panel4.Top = kScrollStart;
        Panel4.Changed.Notify();
    }
    // Hidden after the animation is stopped, since a PATak during the rest may have left it
    // showing.
    VZ.SetVisible(false);
}

void TFormAbout::GoToKalmeto(const TControl& sender) { shell_.OpenUrl(sender.Hint()); }

// With CloseRequest set, FormClose is not called from here; whoever set it has to see that it
// runs, or the icons and the scroll go on.
void TFormAbout::BCloseClick() {
    if (CloseRequest)
        CloseRequest();
    else
        FormClose();
}

}  // namespace kalmeto
