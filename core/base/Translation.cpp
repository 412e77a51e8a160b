/*
 * Chooses the interface language and looks up translated texts. The command line outranks the
 * setting, which outranks the environment. Tr reads one catalogue pointer shared by the whole
 * process, so texts made before UseCatalogue, the option's error message included, stay as written
 * in the source.
 */
#include "base/Translation.h"

#include <cstdlib>

namespace kalmeto {

const char* LanguageCode(Language language) { return language == Language::Russian ? "ru" : "en"; }

// Only the exact lower-case codes match, so a locale name must go through LanguagePart first.
std::optional<Language> LanguageFromCode(std::string_view code) {
    if (code == "ru") return Language::Russian;
    if (code == "en") return Language::English;
    return std::nullopt;
}

namespace {
// The language part of a locale name: "ru" of "ru_RU.UTF-8@euro".
std::string_view LanguagePart(std::string_view locale) {
    // Without a separator end is npos, and substr then keeps the whole name.
    const auto end = locale.find_first_of("_.@-");
    return locale.substr(0, end);
}
}  // namespace

Language LanguageFromEnvironment(const std::function<const char*(const char*)>& getenv) {
    if (const char* list = getenv("LANGUAGE"); list && *list) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            // The first known entry wins and unknown ones are passed over: "de:ru_RU:en" gives
            // Russian.
            if (auto language = LanguageFromCode(LanguagePart(entry))) return *language;
            // Needed before the step below: npos + 1 wraps to 0, which would remove nothing and
            // loop forever.
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        // The first variable that is set decides, even for another language: LC_ALL=de_DE with
        // LANG=ru_RU gives English.
        if (value && *value) return LanguagePart(value) == "ru" ? Language::Russian : Language::English;
    }
    return Language::English;
}

Language SystemLanguage() {
    return LanguageFromEnvironment([](const char* name) { return std::getenv(name); });
}

Language ChooseLanguage(std::optional<Language> commandLine, const std::string& setting, Language system) {
    if (commandLine) return *commandLine;
    if (auto chosen = LanguageFromCode(setting)) return *chosen;
    return system;
}

std::optional<Language> TakeLanguageOption(std::vector<std::string>& args, std::optional<std::string>& wrong) {
    static const std::string kOption = "--language";
    std::optional<Language> result;
    for (std::size_t i = 0; i < args.size();) {
        const std::string& a = args[i];
        // The "--" and what follows it stay in args untouched.
        if (a == "--") break;
        std::optional<std::string> code;
        std::size_t taken = 1;
        if (a == kOption) {
            // With no value to take, only the option itself is removed and wrong becomes an empty
            // string.
            if (i + 1 < args.size() && args[i + 1] != "--") code = args[i + 1];
            taken = code ? 2 : 1;
        } else if (a.compare(0, kOption.size() + 1, kOption + "=") == 0) {
            code = a.substr(kOption.size() + 1);
        } else {
            ++i;
            continue;
        }
        // The next argument moves into place i, so i stays. A later valid option replaces an
        // earlier one, but wrong stays set once filled.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + taken));
        if (auto language = code ? LanguageFromCode(*code) : std::nullopt)
            result = language;
        else
            wrong = code.value_or(std::string());
    }
    return result;
}

std::string LanguageOptionError(const std::string& wrong) {
    if (wrong.empty()) return Tr("CommandLine", "после --language нужен язык: ru или en");
    return Tr("CommandLine", "--language: язык ru или en, а не ") + wrong;
}

namespace {
// Not owned: the catalogue must outlive its use here, and null means no translation.
const Catalogue* gCatalogue = nullptr;
}  // namespace

void UseCatalogue(const Catalogue* catalogue) { gCatalogue = catalogue; }

std::string Tr(const char* context, const char* text) {
    if (gCatalogue) {
        std::string translated = gCatalogue->Translate(context, text);
        if (!translated.empty()) return translated;
    }
    return text;
}

}  // namespace kalmeto
