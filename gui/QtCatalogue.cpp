#include "QtCatalogue.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <cstdio>

#include "base/ProgramPaths.h"

namespace kalmeto::gui {

bool QtCatalogue::Load(Language language, const std::string& folder) {
    const QString name = QStringLiteral("kalmeto_") + QLatin1String(LanguageCode(language));
    return translator_.load(name, QString::fromStdString(folder));
}

std::string QtCatalogue::Translate(const char* context, const char* text) const {
    const QString translated = translator_.translate(context, text);
    return translated.isEmpty() ? std::string() : translated.toStdString();
}

std::string TranslationsFolder() { return DataFolder() + "translations/"; }

namespace {
struct RunLanguage {
    bool loaded = false;
    QtCatalogue catalogue;
    QTranslator qtTexts;
};

RunLanguage& Run() {
    static RunLanguage* run = new RunLanguage;  // lives to the end, as the texts it gives
    return *run;
}
}  // namespace

void UseLanguage(Language language, QCoreApplication* application) {
    RunLanguage& run = Run();
    if (language == Language::Russian) {
        UseCatalogue(nullptr);
    } else if (!run.loaded) {
        const std::string folder = TranslationsFolder();
        if (run.catalogue.Load(language, folder)) {
            run.loaded = true;
            UseCatalogue(&run.catalogue);
        } else {
            std::fprintf(stderr, "kalmeto: %skalmeto_%s.qm cannot be read; the texts stay Russian\n",
                         folder.c_str(), LanguageCode(language));
        }
    }
    if (!application) return;
    if (run.loaded && language != Language::Russian) QCoreApplication::installTranslator(&run.catalogue.Translator());
    // Qt's own texts (the file dialog, the context menus) are English
    // without a translation. The windows' own texts are still Russian in
    // either language, so Qt's texts stay Russian beside them: a window half
    // in one language and half in the other helps nobody.
    if (run.qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&run.qtTexts);
}

}  // namespace kalmeto::gui
