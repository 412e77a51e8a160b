#pragma once
// The program's translation files behind the core's catalogue: the English
// forms of its Russian texts come from translations/kalmeto_en.qm in the
// program's data folder, read with QTranslator.
#include <QTranslator>
#include <string>

#include "base/Translation.h"

class QCoreApplication;

namespace kalmeto::gui {

class QtCatalogue : public Catalogue {
public:
    // Reads the language's file from the folder; false when there is none
    // (Russian needs none: it is the texts' own language).
    bool Load(Language language, const std::string& folder);
    std::string Translate(const char* context, const char* text) const override;
    QTranslator& Translator() { return translator_; }

private:
    QTranslator translator_;
};

// The folder of the translation files: "translations/" in the data folder.
std::string TranslationsFolder();

// Sets the language of the run's texts: for English the program's catalogue
// (a warning on standard error, and Russian texts, when its file is missing).
// Once an application exists, Qt's own texts and the views' follow as well:
// call again with the application made.
void UseLanguage(Language language, QCoreApplication* application = nullptr);

}  // namespace kalmeto::gui
