// The language of the run: from the environment as Qt and gettext read it,
// from the command line and from the options; and a text's way through the
// catalogue.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Translation.h"

namespace kalmeto {
namespace {

TEST(Translation, TheEnvironmentGivesRussianForARussianLocaleAndEnglishOtherwise) {
    using Env = std::map<std::string, std::string>;
    // LANGUAGE is asked first, then LC_ALL, LC_MESSAGES and LANG, and an empty value is passed
    // over. In "de:fr_FR:ru:en" the entries de and fr_FR are skipped and ru decides, before en and
    // before LANG. With "de:fr" no entry is known, so LANG decides. LC_ALL=POSIX does count as
    // set: it gives English and LANG is not reached.
    const struct {
        const char* what;
        Env env;
        Language expected;
    } cases[] = {
        {"nothing set", {}, Language::English},
        {"LANG Russian", {{"LANG", "ru_RU.UTF-8"}}, Language::Russian},
        {"LANG of Ukraine in Russian", {{"LANG", "ru_UA.UTF-8"}}, Language::Russian},
        {"LANG bare ru", {{"LANG", "ru"}}, Language::Russian},
        {"LANG German", {{"LANG", "de_DE.UTF-8"}}, Language::English},
        {"C.UTF-8", {{"LANG", "C.UTF-8"}}, Language::English},
        {"POSIX", {{"LC_ALL", "POSIX"}, {"LANG", "ru_RU.UTF-8"}}, Language::English},
        {"not a prefix match", {{"LANG", "rus"}}, Language::English},
        {"LC_ALL before LANG", {{"LC_ALL", "ru_RU.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::Russian},
        {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, Language::English},
        {"LC_ALL before LC_MESSAGES", {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, Language::English},
        {"empty LC_ALL does not count", {{"LC_ALL", ""}, {"LANG", "ru_RU.UTF-8"}}, Language::Russian},
        {"LANGUAGE before the locale", {{"LANGUAGE", "en"}, {"LC_ALL", "ru_RU.UTF-8"}}, Language::English},
        {"LANGUAGE's first known entry", {{"LANGUAGE", "de:fr_FR:ru:en"}, {"LANG", "en_US.UTF-8"}}, Language::Russian},
        {"LANGUAGE with a region", {{"LANGUAGE", "ru_RU"}, {"LANG", "C"}}, Language::Russian},
        {"LANGUAGE of unknown ones only", {{"LANGUAGE", "de:fr"}, {"LANG", "ru_RU.UTF-8"}}, Language::Russian},
        {"LANGUAGE with empty entries", {{"LANGUAGE", "::en"}, {"LANG", "ru_RU.UTF-8"}}, Language::English},
    };
    for (const auto& c : cases) {
        const Env env = c.env;
        // Answers as getenv does: null for an unset variable, an empty string for one set to
        // nothing. The pointer leads into env, which must therefore outlive the call.
        const Language got = LanguageFromEnvironment([&env](const char* name) -> const char* {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// In the first three checks the sources disagree, so the result shows which one won. A setting
// counts only when spelled exactly: "EN" does not give English, and the system's Russian stands.
TEST(Translation, TheCommandLineWinsOverTheOptionsWhichWinOverTheSystem) {
    EXPECT_EQ(ChooseLanguage(Language::English, "ru", Language::Russian), Language::English);
    EXPECT_EQ(ChooseLanguage(std::nullopt, "en", Language::Russian), Language::English);
    EXPECT_EQ(ChooseLanguage(std::nullopt, "ru", Language::English), Language::Russian);
    // "As the system", and anything a hand-edited file may hold.
    for (const char* setting : {"", "EN", "de", "ru "})
        EXPECT_EQ(ChooseLanguage(std::nullopt, setting, Language::Russian), Language::Russian) << setting;
}

TEST(Translation, TheLanguageOptionIsTakenOutOfTheArguments) {
    using Args = std::vector<std::string>;
    // Both spellings are removed together with their value, and the last of several wins. An
    // unknown value such as "de" is removed too and handed back in wrong, with no language chosen.
    // A missing value is reported as an empty string, which differs from nullopt, meaning no
    // mistake. "--" is never taken as the value: it stays in the rest and ends the search.
    const struct {
        Args args;
        std::optional<Language> language;
        std::optional<std::string> wrong;
        Args rest;
    } cases[] = {
        {{"a.biz"}, std::nullopt, std::nullopt, {"a.biz"}},
        {{"--language", "en", "a.biz"}, Language::English, std::nullopt, {"a.biz"}},
        {{"--report", "a.biz", "--language=ru"}, Language::Russian, std::nullopt, {"--report", "a.biz"}},
        {{"--language", "ru", "--language", "en"}, Language::English, std::nullopt, {}},
        {{"--language", "de", "--help"}, std::nullopt, std::string("de"), {"--help"}},
        {{"--language=", "a.biz"}, std::nullopt, std::string(""), {"a.biz"}},
        {{"--language"}, std::nullopt, std::string(""), {}},
        // After "--" come file names, whatever they look like.
        {{"--language", "--", "x"}, std::nullopt, std::string(""), {"--", "x"}},
        {{"--", "--language", "en"}, std::nullopt, std::nullopt, {"--", "--language", "en"}},
        {{"--languages", "en"}, std::nullopt, std::nullopt, {"--languages", "en"}},
    };
    for (const auto& c : cases) {
        // The call changes the arguments in place, so it gets a copy and c.args remains whole for
        // the failure message.
        Args args = c.args;
        std::optional<std::string> wrong;
        const auto language = TakeLanguageOption(args, wrong);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(language, c.language) << what;
        EXPECT_EQ(wrong, c.wrong) << what;
        EXPECT_EQ(args, c.rest) << what;
    }
}

class FakeCatalogue : public Catalogue {
public:
    std::string Translate(const char* context, const char* text) const override {
        // Compared as std::string, since == on two char pointers would compare addresses. The
        // empty string returned below means "no translation", and Tr then gives back the source
        // text.
        if (std::string(context) == "CommandLine" && std::string(text) == "эта справка") return "this help";
        return {};
    }
};

TEST(Translation, ATextTakesTheCataloguesFormAndStaysRussianWithoutOne) {
    EXPECT_EQ(Tr("CommandLine", "эта справка"), "эта справка");
    FakeCatalogue catalogue;
    // Tr goes through this local object from here on, and the setting is shared by the whole
    // process.
    UseCatalogue(&catalogue);
    EXPECT_EQ(Tr("CommandLine", "эта справка"), "this help");
    EXPECT_EQ(Tr("CommandLine", "версия программы"), "версия программы") << "not in the catalogue";
    EXPECT_EQ(Tr("Other", "эта справка"), "эта справка") << "another context";
    // Has to come before the catalogue goes out of scope, or later Tr calls would use a dead
    // object. The checks above are EXPECT, not ASSERT, so a failed one does not skip this step.
    UseCatalogue(nullptr);
    EXPECT_EQ(Tr("CommandLine", "эта справка"), "эта справка");
}

}  // namespace
}  // namespace kalmeto
