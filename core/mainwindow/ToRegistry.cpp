/*
 * Ties ".biz" files to the program and finds its help page. RegisterFileType first brings the keys
 * of the file class up to date and then points the extension at that class, asking through Dialogs
 * before it replaces what it finds. RegisterFileTypeWithoutQuestions runs the same steps with a
 * Dialogs that agrees to everything, and tells failure by the warning left behind. The help
 * functions build a path from the data folder, which must end with its separator since the names
 * are simply appended.
 */
#include "mainwindow/ToRegistry.h"
#include "ports/Dialogs.h"
#include "ports/Registry.h"
#include "ports/Shell.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <system_error>

namespace kalmeto {

namespace {

const char* const kAskRegister =
    "Назначить для открытия по умолчанию файлов с расширением *.biz программу Kalmeto?";
const char* const kAskUpdate =
    "В системе обнаружена предыдущая установка программы Kalmeto!\r\nОбновить конфигурацию?";
const char* const kAskTakeOver =
    "Файлы с расширением *.biz зарегистрированы на другую программу!\r\n"
    "Назначить для открытия по умолчанию файлов с расширением *.biz программу Kalmeto?";
const char* const kRegistryFailed =
    "Не удалось установить конфигурацию!\r\nВетвь реестра HKEY_CLASSES_ROOT недоступна";

// A throw in the middle skips CloseKey; the handler in RegisterFileType then closes the key.
void WriteKey(Registry& registry, const char* key, const std::string& value) {
    registry.OpenKey(key);
    registry.WriteDefault(value);
    registry.CloseKey();
}

}  // namespace

// The quotes keep a path with blanks in one piece, for the program as well as for the file put in
// place of %1.
std::string OpenCommandFor(const std::string& programPath) {
    return "\"" + programPath + "\" \"%1\"";
}

std::string IconValueFor(const std::string& programPath) { return programPath + ",0"; }

void RegisterFileType(Registry& registry, Dialogs& dialogs, const std::string& programPath) {
    try {
        // Settled before the key is opened below, because the answer decides which question is
        // asked and whether the stored command is compared at all.
        const bool isNew = !registry.KeyExists(regkeys::OpenCommand);
        // A declined first registration leaves no trace, not even on ".biz".
        if (isNew && !dialogs.AskOkCancel(kAskRegister)) return;

        // Without the program's own path the command would open nothing.
        if (programPath.empty()) throw RegistryError("the program path is unknown");
        const std::string command = OpenCommandFor(programPath);
        const std::string icon = IconValueFor(programPath);

        registry.OpenKey(regkeys::OpenCommand);
        bool write = true;
        // For an existing registration only the open command is compared. If it matches, none of
        // the class keys is rewritten; if it differs and the user declines, they stay too, but the
        // extension is still checked below.
        if (!isNew) {
            if (registry.ReadDefault() == command)
                write = false;
            else if (!dialogs.AskOkCancel(kAskUpdate))
                write = false;
        }
        if (write) {
            WriteKey(registry, regkeys::OpenCommand, command);
            WriteKey(registry, regkeys::ShellOpen, regvalues::OpenVerbName);
            WriteKey(registry, regkeys::Shell, regvalues::ShellVerb);
            WriteKey(registry, regkeys::DefaultIcon, icon);
            WriteKey(registry, regkeys::FileClass, regvalues::FileClassName);
        }
        registry.CloseKey();

        if (registry.KeyExists(regkeys::Extension)) {
            registry.OpenKey(regkeys::Extension);
            // The extension already leads to the file class, so there is nothing to ask or write.
            if (registry.ReadDefault() == regvalues::FileClass) {
                registry.CloseKey();
                return;
            }
            if (!dialogs.AskOkCancel(kAskTakeOver)) {
                registry.CloseKey();
                return;
            }
            // The key is still open from the comparison above, so the value is written directly
            // and not through WriteKey.
            registry.WriteDefault(regvalues::FileClass);
            registry.CloseKey();
        } else {
            WriteKey(registry, regkeys::Extension, regvalues::FileClass);
        }
    } catch (const std::exception&) {
        // Closing can fail as well. Its exception is swallowed so that the warning is still shown
        // and the failure does not reach the caller.
        try {
            registry.CloseKey();
        } catch (const std::exception&) {
            // The warning below says it all.
        }
        dialogs.Warn(kRegistryFailed);
    }
}

namespace {

// Answers every question with OK and keeps the warning.
class ConsentDialogs : public Dialogs {
public:
    // Stays empty unless Warn or ShowError is called; RegisterFileTypeWithoutQuestions takes that
    // as success.
    std::string warning;
    bool AskOkCancel(const std::string&) override { return true; }
    void Warn(const std::string& text) override { warning = text; }
    int AskYesNoCancel(const std::string&) override { return 0; }
    void ShowMessage(const std::string&, const std::string&) override {}
    void ShowError(const std::string&, const std::string& text) override { warning = text; }
    bool OpenFileDialog(const std::string&, std::string&) override { return false; }
    bool SaveFileDialog(const std::string&, std::string&) override { return false; }
};

}  // namespace

bool RegisterFileTypeWithoutQuestions(Registry& registry, const std::string& programPath,
                                      std::string& warning) {
    // With each question answered by OK, the early returns for a refusal cannot be taken. The
    // caller's warning is overwritten in any case, with an empty text on success.
    ConsentDialogs consent;
    RegisterFileType(registry, consent, programPath);
    warning = consent.warning;
    return warning.empty();
}

std::string HelpFilePath(const std::string& dataFolder) { return dataFolder + "Help/Index.htm"; }

std::string HelpFilePath(const std::string& dataFolder, Language language) {
    if (language == Language::English) {
        const std::string english = dataFolder + "Help/en/Index.htm";
        // Only the English page is checked for; the Russian path is returned whether or not the
        // file exists.
        if (HelpFileExists(english)) return english;
    }
    return HelpFilePath(dataFolder);
}

void ShowHelp(Shell& shell, const std::string& dataFolder) {
    shell.OpenFile(HelpFilePath(dataFolder));
}

std::string RunningProgramPath() {
    std::error_code ec;
    // The error code overload reports a failure without throwing. The empty path that results
    // makes RegisterFileType give its warning instead of storing a command.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

bool HelpFileExists(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts, while a folder of that name
    // does not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string HelpMissingWarning(const std::string& path) {
    return "Не найден файл справки\r\n" + path + "\r\nСправка входит в поставку программы: переустановите её.";
}

}  // namespace kalmeto
