/*
 * Checks the about box, the two icon animators, the URL filter and the version text by calling
 * Tick() and Click() by hand, so results depend on tick counts and not on elapsed time. The box
 * runs two timers that the tests advance separately: one scrolls the text, the other flips the
 * icons, and the exclamation mark depends on both. Showing the box starts the two timers; closing
 * stops them and puts back the scroll position and the application icon. Clicks on links end up as
 * addresses in the fake shell, and a logo that cannot be loaded ends up as an error box in the
 * fake dialogs.
 */
#include "components/AboutBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeDialogs.h"
#include "FakeShell.h"
#include "TestSupport.h"

namespace kalmeto {
namespace {

const TIcon kSmile{kSmileIcon};
const TIcon kFrown{kFrownIcon};
// Differs from both faces, so a test can tell a restored application icon from one the animation
// left behind.
const TIcon kAppIcon{":/icons/the-program.png"};

// Google Test builds a new fixture for each test, so the icon phase and the scroll position start
// afresh; the tick counts below rely on that. The box changes appIcon through a reference, so
// appIcon must stay declared before about, to be built first and destroyed last.
struct AboutBox : ::testing::Test {
    test::FakeShell shell;
    test::FakeDialogs dialogs;
    TIconSlot appIcon{kAppIcon};
    TAboutBox about{shell, dialogs, appIcon, test::SourcePath("data/")};

    void Ticks(TTimer& timer, int n) {
        for (int i = 0; i < n; ++i) timer.Tick();
    }
};

// One tick moves the text up by 1. The first pass runs from -5 to its limit of -197, which takes
// 192 ticks; reaching the limit does not end a pass, the tick after it does. The second pass has
// the limit -100: 95 ticks reach it and the 96th goes one past, to -101, and stops the timer. Both
// passes take 193 + 96 = 289 ticks.
TEST_F(AboutBox, TextScrollsTwoPassesThenRests) {
    about.ShowAbout();
    ASSERT_TRUE(about.scrollTimer.Enabled());
    EXPECT_EQ(about.scrollTimer.Interval, 50);
    EXPECT_EQ(about.scrollPanel.Top, -5);

    Ticks(about.scrollTimer, 192);
    EXPECT_EQ(about.scrollPanel.Top, -197);
    about.scrollTimer.Tick();  // the 193rd: back to the start for the second pass
    EXPECT_EQ(about.scrollPanel.Top, -5);
    EXPECT_EQ(about.ScrollLimit(), -100);
    EXPECT_TRUE(about.scrollTimer.Enabled());

    Ticks(about.scrollTimer, 95);
    EXPECT_EQ(about.scrollPanel.Top, -100);
    EXPECT_TRUE(about.scrollTimer.Enabled());
    about.scrollTimer.Tick();  // the 96th of the second pass
    EXPECT_EQ(about.scrollPanel.Top, -101);
    EXPECT_FALSE(about.scrollTimer.Enabled());
    Ticks(about.scrollTimer, 10);  // a stopped timer moves nothing
    EXPECT_EQ(about.scrollPanel.Top, -101);
}

TEST_F(AboutBox, IconsWinkOppositeFacesAndTheApplicationIconComesBack) {
    EXPECT_EQ(about.Icon.Icon(), kSmile);
    EXPECT_FALSE(about.PA.Timer.Enabled());
    about.ShowAbout();
    ASSERT_TRUE(about.PA.Tik_Tak());
    EXPECT_TRUE(about.PA.Timer.Enabled());
    EXPECT_EQ(about.PA.Timer.Interval, 100);

    for (int tick = 1; tick <= 6; ++tick) {
        about.PA.Timer.Tick();
        const bool odd = tick % 2 == 1;  // the first tick shows the first images
        EXPECT_EQ(about.Icon.Icon(), odd ? kSmile : kFrown) << tick;
        EXPECT_EQ(appIcon.Icon(), odd ? kFrown : kSmile) << tick;
    }
    // This seventh tick leaves the animation halfway through a pair, so closing has to restore
    // both icons from the middle of a cycle.
    about.PA.Timer.Tick();  // phase now true
    about.FormClose();
    EXPECT_FALSE(about.PA.Timer.Enabled());
    EXPECT_EQ(about.Icon.Icon(), kSmile);
    EXPECT_EQ(appIcon.Icon(), kAppIcon);

    // The phase is never reset: the next showing goes on from where it stood.
    about.ShowAbout();
    // The eighth tick counted from the first showing, an even one, hence the second images. Had
    // closing reset the phase, the first images would show here.
    about.PA.Timer.Tick();
    EXPECT_EQ(about.Icon.Icon(), kFrown);
    EXPECT_EQ(appIcon.Icon(), kSmile);
    about.FormClose();
    EXPECT_EQ(appIcon.Icon(), kAppIcon);
}

TEST_F(AboutBox, ExclamationBlinksOnlyOnceTheTextRests) {
    about.ShowAbout();
    // The two timers advance in step, so many second-image ticks pass while the text still moves,
    // and the mark must stay hidden through them.
    for (int i = 0; i < 288; ++i) {  // both passes but the last tick
        about.PA.Timer.Tick();
        about.scrollTimer.Tick();
        ASSERT_FALSE(about.VZ.Visible()) << i;
    }
    about.scrollTimer.Tick();
    ASSERT_FALSE(about.scrollTimer.Enabled());
    // 288 icon ticks: the phase is false, so the next is a "tik".
    about.PA.Timer.Tick();
    EXPECT_FALSE(about.VZ.Visible());
    about.PA.Timer.Tick();
    EXPECT_TRUE(about.VZ.Visible());
    about.PA.Timer.Tick();
    EXPECT_FALSE(about.VZ.Visible());
    about.PA.Timer.Tick();
    EXPECT_TRUE(about.VZ.Visible());

    about.FormClose();
    EXPECT_FALSE(about.VZ.Visible());
    EXPECT_EQ(about.scrollPanel.Top, -5);
    EXPECT_FALSE(about.scrollTimer.Enabled());
}

// The 50 ticks bring the text to -55, well inside the first pass. Closing there must put back the
// position, and the next showing must have the long limit of -197 again, not the -100 of a second
// pass.
TEST_F(AboutBox, ClosingDuringTheFirstPassRestartsTheScrollNextTime) {
    about.ShowAbout();
    Ticks(about.scrollTimer, 50);
    Ticks(about.PA.Timer, 9);
    about.FormClose();
    EXPECT_FALSE(about.VZ.Visible());
    EXPECT_EQ(about.scrollPanel.Top, -5);

    about.ShowAbout();
    EXPECT_EQ(about.ScrollLimit(), -197);
    Ticks(about.scrollTimer, 192);
    EXPECT_EQ(about.scrollPanel.Top, -197);  // a full first pass again
    EXPECT_TRUE(about.scrollTimer.Enabled());
}

TEST_F(AboutBox, ShowAboutRunsTheModalHookWithEverythingStarted) {
    int shown = 0;
    // The hook runs inside ShowAbout, so the click closes the box before ShowAbout returns; the
    // checks after the call therefore see stopped timers.
    about.ShowModal = [&] {
        ++shown;
        EXPECT_TRUE(about.scrollTimer.Enabled());
        EXPECT_TRUE(about.PA.Timer.Enabled());
        about.BClose.Click();  // no CloseRequest: closes at once
    };
    about.ShowAbout();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(about.scrollTimer.Enabled());
    EXPECT_FALSE(about.PA.Timer.Enabled());

    int closeRequests = 0;
    // Once a CloseRequest is set, the button's click goes to it, even though the box is already
    // closed here.
    about.CloseRequest = [&] { ++closeRequests; };
    about.BClose.Click();
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(about.BClose.Hint(), "Закрыть окно \"О программе\"");
}

TEST_F(AboutBox, LinksHandTheMakersAddressesToTheShell) {
    const std::string site = kMakerSite;
    struct Link {
        std::function<void()> click;
        std::string url;
    };
    const std::vector<Link> links = {
        {[&] { about.emailLink.Click(); }, std::string("mailto:") + kMakerEmail},
        {[&] { about.Image1.Click(); }, site},
        {[&] { about.siteLink.Click(); }, site},
        {[&] { about.siteCaptionLink.Click(); }, site},
        {[&] { about.sloganLink.Click(); }, site},
        {[&] { about.mottoLink.Click(); }, site},
        {[&] { about.LicenceLabel.Click(); }, kLicenceUrl},
    };
    std::vector<std::string> expected;
    for (const Link& link : links) {
        link.click();
        expected.push_back(link.url);
    }
    // Comparing the whole list also catches a click that opens nothing, opens twice or opens in
    // the wrong order.
    EXPECT_EQ(shell.Urls, expected);
    for (const std::string& url : shell.Urls) EXPECT_TRUE(IsOpenableUrl(url)) << url;
    EXPECT_EQ(about.emailLink.Caption(), kMakerEmail);
    EXPECT_EQ(about.siteLink.Caption(), kMakerSiteHost);
}

// The box and --version say under which licence the program is free.
TEST_F(AboutBox, TellsTheLicence) {
    EXPECT_EQ(about.LicenceLabel.Caption(), "Свободная программа: GNU GPL версии 3 или более поздней");
    EXPECT_EQ(about.LicenceLabel.Hint(), "https://www.gnu.org/licenses/gpl-3.0.html");
    const std::string version = VersionText();
    EXPECT_EQ(version.substr(0, version.find('\n')), std::string("kalmeto ") + KALMETO_VERSION);
    EXPECT_NE(version.find("Лицензия GPLv3+: GNU GPL версии 3 или более поздней "
                           "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"),
              std::string::npos)
        << version;
    // main writes this text to standard output without adding a line end, so the text must bring
    // its own.
    EXPECT_EQ(version.back(), '\n');
}

TEST_F(AboutBox, LoadsTheShippedLogo) {
    // The fixture has already built the box, so a failed load would have left an error box by now.
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(about.Image1.Picture(), test::SourcePath("data/") + "Logo.bmp");
}

TEST(AboutBoxLogo, AMissingLogoIsReportedAndTheBoxGoesOn) {
    test::FakeShell shell;
    test::FakeDialogs dialogs;
    TIconSlot appIcon{kAppIcon};
    TAboutBox about(shell, dialogs, appIcon, "/nonexistent/kalmeto/");
    // Must stop the test on failure, because front() on an empty list is undefined.
    ASSERT_EQ(dialogs.Count(test::BoxKind::Error), 1u);
    EXPECT_NE(dialogs.Texts().front().find("/nonexistent/kalmeto/Logo.bmp"), std::string::npos);
    EXPECT_EQ(about.Image1.Picture(), "");
    about.ShowAbout();
    about.FormClose();
}

// A request to animate made before the images exist reads back as false but is remembered, and
// Loaded() carries it out once both are set. Five ticks alternate starting with the first image,
// giving 3 tiks and 2 taks, and the handlers run after the icon has changed.
TEST(FormAniIcon, AnimatesOnlyWithBothImagesWhateverTheOrderTheyAreSet) {
    TIconSlot window{kSmile};
    TFormAniIcon ani(window);
    EXPECT_EQ(ani.Interval(), 400u);
    EXPECT_EQ(ani.IconDisable(), kSmile);

    ani.SetTik_Tak(true);  // before the images, as a window description may do
    EXPECT_FALSE(ani.Tik_Tak());
    EXPECT_FALSE(ani.Timer.Enabled());
    ani.Seticon1st(kSmile);
    ani.Seticon2nd(kFrown);
    ani.SetIconDisable(TIcon{"rest"});
    EXPECT_EQ(window.Icon().Name, "rest");  // shown at once
    ani.Loaded();
    EXPECT_TRUE(ani.Tik_Tak());
    EXPECT_TRUE(ani.Timer.Enabled());

    int tiks = 0, taks = 0;
    ani.OnTik = [&] { ++tiks; EXPECT_EQ(window.Icon(), kSmile); };
    ani.OnTak = [&] { ++taks; EXPECT_EQ(window.Icon(), kFrown); };
    for (int i = 0; i < 5; ++i) ani.Timer.Tick();
    EXPECT_EQ(tiks, 3);
    EXPECT_EQ(taks, 2);

    ani.Seticon2nd(TIcon{});
    ani.SetTik_Tak(true);  // an empty image: rests instead
    EXPECT_FALSE(ani.Tik_Tak());
    EXPECT_FALSE(ani.Timer.Enabled());
    EXPECT_EQ(window.Icon().Name, "rest");
}

TEST(ProgAniIcon, KeepsTheApplicationIconItFoundAtCreation) {
    TIconSlot window{kSmile};
    TIconSlot app{kAppIcon};
    {
        // The inner scope destroys the animator before the last check, which shows that its
        // destruction leaves the restored icon in place.
        TProgAniIcon ani(window, app);
        ani.Seticon1st(kSmile);
        ani.Seticon2nd(kFrown);
        ani.SetProgIcon1(kFrown);
        ani.SetProgIcon2(kSmile);
        ani.SetTik_Tak(true);
        ani.Timer.Tick();
        EXPECT_EQ(app.Icon(), kFrown);
        ani.Stop(false);  // without restore the faces stay
        EXPECT_EQ(app.Icon(), kFrown);
        // Restoring works on an animation that has already been stopped without it.
        ani.Stop(true);
        EXPECT_EQ(app.Icon(), kAppIcon);
    }
    EXPECT_EQ(app.Icon(), kAppIcon);
}

// The scheme matches in either case, something must follow it, and a space or line break inside
// the address refuses it. Local paths and other schemes are refused too.
TEST(ShellUrls, OnlyWebAndMailAddressesAreOpenable) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://kalmeto.ru/", true}, {"HTTP://kalmeto.ru", true}, {"mailto:a@b.ru", true},
        {"file:///etc/passwd", false}, {"/usr/bin/xterm", false},   {"javascript:alert(1)", false},
        {"https://", false},           {"https://a b", false},      {"https://a\nb", false},
        {"", false},                   {"mailto:", false},           {"smb://host/share", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableUrl(c.url), c.ok) << c.url;
}

}  // namespace
TEST(AboutVersion, TheBoxShowsTheVersionTheBuildDefines) {
    test::FakeShell shell;
    test::FakeDialogs dialogs;
    TIconSlot appIcon{kAppIcon};
    TAboutBox about(shell, dialogs, appIcon, "/nonexistent/kalmeto/");
    std::string spaced;
    // Puts one space between neighbouring characters and none before the first: "abc" becomes "a b
    // c".
    for (char c : std::string(KALMETO_VERSION)) spaced += spaced.empty() ? std::string(1, c) : std::string(" ") + c;
    EXPECT_EQ(about.versionLabel.Caption(), "В е р с и я  " + spaced);
}

}  // namespace kalmeto
