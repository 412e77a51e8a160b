/*
 * Fills in the about box and drives its two independent motions, the icon animation and the text
 * scroll. Construction lays out the controls, connects their events and loads the logo, but starts
 * nothing. ShowAbout rewinds the scroll, switches both motions on and then opens the box;
 * ScrollStep moves the text on each timer tick and finally switches the timer off, which is what
 * lets PATak show the "!". FormClose undoes this, so the same box can be shown again.
 */
#include "components/AboutBox.h"
#include "ports/Dialogs.h"
#include "ports/Shell.h"

#include <fstream>

#include "base/Translation.h"

namespace kalmeto {

namespace {

// Colours are 0xRRGGBB: here red is 01, green D8 and blue FE.
constexpr Color kLightBlue = 0x01D8FE;
constexpr Color kPaleGreyBlue = 0xC8D9DB;
constexpr Color kSilver = 0xC0C0C0;
constexpr Color kTextGrey = 0xE1E1E1;

// Values of scrollPanel.Top. The first limit carries all the text out of the 105-high frame: the
// last line ends at 176 + 13 = 189, and 189 - 197 = -8.
constexpr int kScrollStart = -5;
constexpr int kFirstLimit = -197;
// The second pass ends with the text in view: at the final top of -101 the first line is at 113 -
// 101 = 12 and the last ends at 189 - 101 = 88. ScrollStep also uses this value to tell the passes
// apart, so the two limits must not be equal.
constexpr int kSecondLimit = -100;

// Left, Top, Width and Height are plain fields, so no Changed is raised here.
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
    return in.gcount() == 2 && magic[0] == 'B' && magic[1] == 'M';
}

}  // namespace

std::string VersionText() {
    // Tr is called anew each time, and the version, addresses and line layout around the licence
    // sentence stay outside the translated text.
    return std::string("kalmeto ") + KALMETO_VERSION + "\n" + "© 2026 Kalmeto <" + kMakerEmail + ">\n" +
           Tr("CommandLine", "Лицензия GPLv3+: GNU GPL версии 3 или более поздней") + " <" + kLicenceUrl + ">.\n" +
           Tr("CommandLine",
              "Это свободная программа: её можно изменять и распространять.\n"
              "Гарантий нет, насколько это допускает закон.\n");
}

// The box keeps references to the shell, the dialogs and the application icon, so all three have
// to outlive it. The event handlers capture this, which holds because the controls inside make the
// box impossible to copy or move.
TAboutBox::TAboutBox(Shell& shell, Dialogs& dialogs, TIconSlot& applicationIcon,
                     std::string dataFolder)
    : Icon(TIcon{kSmileIcon}),
      PA(Icon, applicationIcon),
      shell_(shell),
      dialogs_(dialogs),
      dataFolder_(std::move(dataFolder)) {
    // Also names the window's section in the settings file; another name would make it use another
    // section.
    Name = "FormAbout";
    SetCaption("О программе");
    ClientWidth = 425;
    ClientHeight = 289;

    Place(backgroundPanel, 0, 0, 425, 289);
    const std::string site = kMakerSite;

    Place(Image1, 274, 93, 142, 41);
    Image1.Stretch = true;
    Image1.SetHint(site);
    Image1.OnClick = [this] { GoToKalmeto(Image1); };

    Place(emailLink, 272, 199, 145, 16);
    emailLink.SetCaption(kMakerEmail);
    emailLink.SetFontColor(kLightBlue);
    // The hint is what a click opens, so it carries the full address while the caption shows the
    // short one.
    emailLink.SetHint(std::string("mailto:") + kMakerEmail);
    emailLink.OnClick = [this] { GoToKalmeto(emailLink); };

    Place(siteLink, 315, 81, 100, 16);
    siteLink.SetCaption(kMakerSiteHost);
    siteLink.SetFontColor(kLightBlue);
    siteLink.SetHint(site);
    siteLink.OnClick = [this] { GoToKalmeto(siteLink); };

    Place(Bevel1, 8, 217, 402, 2);

    Place(siteCaptionLink, 274, 81, 35, 16);
    siteCaptionLink.SetCaption("Сайт:");
    siteCaptionLink.SetFontColor(kLightBlue);
    siteCaptionLink.SetHint(site);
    siteCaptionLink.OnClick = [this] { GoToKalmeto(siteCaptionLink); };

    Place(sloganLink, 272, 129, 146, 13);
    sloganLink.SetCaption("Всё для создания бизнеса:");
    sloganLink.SetFontColor(colors::White);
    sloganLink.SetHint(site);
    sloganLink.OnClick = [this] { GoToKalmeto(sloganLink); };

    Place(Bevel2, 272, 163, 145, 2);

    Place(questionsLabel, 272, 169, 145, 17);
    questionsLabel.SetCaption("По вопросам эксплуатации");
    questionsLabel.SetFontColor(kSilver);

    Place(writeToLabel, 272, 184, 145, 13);
    writeToLabel.SetCaption("программы пишите:");
    writeToLabel.SetFontColor(kSilver);

    Place(mottoLink, 261, 145, 166, 13);
    mottoLink.SetCaption("идеи,технологии,изобретения");
    mottoLink.SetFontColor(colors::White);
    mottoLink.SetHint(site);
    mottoLink.OnClick = [this] { GoToKalmeto(mottoLink); };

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

    Place(titlePanel, 16, 8, 393, 65);
    Place(programNameLabel, 0, 0, 393, 29);
    programNameLabel.SetCaption("K a l m e t o ");
    programNameLabel.SetFontColor(colors::White);
    Place(versionLabel, 0, 42, 393, 23);
    // The build's version, spaced out as the caption's letters are.
    std::string version;
    for (char c : std::string(KALMETO_VERSION)) {
        // Puts the space before each character but the first, so "1.2" becomes "1 . 2" with none
        // at the end.
        if (!version.empty()) version += ' ';
        version += c;
    }
    versionLabel.SetCaption("В е р с и я  " + version);
    versionLabel.SetFontColor(kPaleGreyBlue);

    Place(scrollFrame, 8, 96, 258, 105);
    Place(scrollPanel, 8, kScrollStart, 241, 305);
    Place(purposeLine1, 1, 113, 239, 13);
    purposeLine1.SetCaption("Данная программа предназначена для");
    purposeLine1.SetFontColor(kTextGrey);
    Place(purposeLine2, 1, 126, 239, 13);
    purposeLine2.SetCaption("предварительного расчета эффективности");
    purposeLine2.SetFontColor(kTextGrey);
    Place(purposeLine3, 1, 139, 239, 13);
    purposeLine3.SetCaption("производства и реализации продукции.");
    purposeLine3.SetFontColor(kTextGrey);
    Place(warningLine1, 1, 160, 239, 16);
    warningLine1.SetCaption("Не рискуйте зря деньгами,");
    warningLine1.SetFontColor(colors::Red);
    Place(warningLine2, 1, 176, 239, 13);
    warningLine2.SetCaption("смоделируйте дело на компьютере");
    warningLine2.SetFontColor(colors::Red);
    Place(VZ, 216, 153, 16, 35);
    VZ.SetCaption("!");
    VZ.SetFontColor(colors::Red);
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

    // At 50 ms a tick, the 193 + 96 = 289 ticks of both passes take about 14.5 seconds.
    scrollTimer.Interval = 50;
    scrollTimer.SetEnabled(false);
    scrollTimer.OnTimer = [this] { ScrollStep(); };

    FormCreate();
}

TAboutBox::~TAboutBox() {
    // The animation must not outlive the box: put the application icon back.
    PA.SetTik_Tak(false);
}

void TAboutBox::FormCreate() {
    // Joined without a separator, so dataFolder has to end in one.
    const std::string path = dataFolder_ + "Logo.bmp";
    if (ReadableBitmap(path)) {
        Image1.SetPicture(path);
    } else {
        // Changes nothing on the first call, when the picture is already empty; on a later call it
        // drops a logo whose file has gone.
        Image1.SetPicture({});
        dialogs_.ShowError("Kalmeto", "Не удалось открыть файл \"" + path + "\".");
    }
}

// Both motions start before ShowModal because it returns only when the box is closed. Without a
// view the method returns at once with them running.
void TAboutBox::ShowAbout() {
    PA.SetTik_Tak(true);
    scrollPosition_ = kScrollStart;
    // Needed for every showing: the last full run left the second limit here, and FormClose does
    // not touch it.
    scrollLimit_ = kFirstLimit;
    scrollTimer.SetEnabled(true);
    if (ShowModal) ShowModal();
}

// The position is lowered first and then tested, so the limit itself is still shown: -197 is
// drawn, and -198 turns into a restart at -5. In the second pass -101 stops the timer but is kept
// and drawn, as the final place of the text.
void TAboutBox::ScrollStep() {
    --scrollPosition_;
    if (scrollPosition_ < scrollLimit_) {
        if (scrollLimit_ == kSecondLimit) {
            scrollTimer.SetEnabled(false);
        } else {
            scrollPosition_ = kScrollStart;
            scrollLimit_ = kSecondLimit;
        }
    }
    if (scrollPanel.Top != scrollPosition_) {
        // Top raises no event of its own, so the view has to be told.
        scrollPanel.Top = scrollPosition_;
        scrollPanel.Changed.Notify();
    }
}

void TAboutBox::PATik() { VZ.SetVisible(false); }

void TAboutBox::PATak() {
    // While the timer runs the text is still moving, and the mark stays hidden.
    if (!scrollTimer.Enabled()) VZ.SetVisible(true);
}

// A repeated call changes nothing: the setters ignore an equal value, and the panel is moved and
// reported only if it is away from its start.
void TAboutBox::FormClose() {
    PA.SetTik_Tak(false);
    scrollTimer.SetEnabled(false);
    scrollPosition_ = kScrollStart;
    if (scrollPanel.Top != kScrollStart) {
        scrollPanel.Top = kScrollStart;
        scrollPanel.Changed.Notify();
    }
    VZ.SetVisible(false);
}

void TAboutBox::GoToKalmeto(const TControl& sender) { shell_.OpenUrl(sender.Hint()); }

// Only one branch runs, because the view's close leads to FormClose by itself.
void TAboutBox::BCloseClick() {
    if (CloseRequest)
        CloseRequest();
    else
        FormClose();
}

}  // namespace kalmeto
