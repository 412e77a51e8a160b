#pragma once
// The languages the program speaks, and how its texts reach the user in the
// chosen one. The texts are written in Russian in the code, and Russian is
// what the program shows without a catalogue, exactly as written. A catalogue
// gives a text's form in another language; the Qt side supplies one from the
// program's translation files (gui/QtCatalogue.h), and the tests may supply
// their own.
//
// A text goes through the catalogue by its context and its Russian form:
//     Tr("CommandLine", "эта справка")
// The translation tools collect these calls into translations/kalmeto_en.ts
// (lupdate with "-tr-function-alias translate+=Tr"); a text that is not there
// yet shows in Russian.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmeto {

enum class Language { Russian, English };

// "ru" or "en".
const char* LanguageCode(Language language);
// "ru" or "en" (the whole word, lower case), else nothing.
std::optional<Language> LanguageFromCode(std::string_view code);

// The user's language as Qt and gettext take it from the environment: the
// first of LANGUAGE (a list separated by ':', of which the first entry that
// names Russian or English counts), LC_ALL, LC_MESSAGES and LANG that is set.
// Russian for a Russian locale ("ru", "ru_RU.UTF-8", "ru_UA"...), English for
// any other one, "C" and "POSIX" included, and when none is set.
Language LanguageFromEnvironment(const std::function<const char*(const char*)>& getenv);
// The same from the process's environment.
Language SystemLanguage();

// The language of the run: the command line's choice, else the one the user
// chose in the options ("ru", "en"; anything else, as "" for "as the
// system", does not count), else the system's.
Language ChooseLanguage(std::optional<Language> commandLine, const std::string& setting, Language system);

// Takes "--language CODE" and "--language=CODE" out of the arguments (up to
// "--", after which come file names). Returns the last one given; wrong is
// set to a code that is not "ru" or "en" ("" for a missing one).
std::optional<Language> TakeLanguageOption(std::vector<std::string>& args, std::optional<std::string>& wrong);
// The usage error for such a code, in the language of the run.
std::string LanguageOptionError(const std::string& wrong);

// The form of Russian texts in another language.
class Catalogue {
public:
    virtual ~Catalogue() = default;
    // The text's form, or "" when the catalogue has none.
    virtual std::string Translate(const char* context, const char* text) const = 0;
};

// The catalogue in use for the rest of the run (not owned); null for
// Russian. Set once at the start, before any text is asked for.
void UseCatalogue(const Catalogue* catalogue);
// The text in the language of the run: the catalogue's form, else the
// Russian text as it is.
std::string Tr(const char* context, const char* text);

}  // namespace kalmeto
