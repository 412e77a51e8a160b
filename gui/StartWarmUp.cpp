#include "StartWarmUp.h"

#include <QDBusConnection>
#include <QImageReader>
#include <QLibraryInfo>
#include <QString>
#include <dirent.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <string>
#include <system_error>

namespace kalmeto::gui {

namespace {
template <typename Task>
std::future<void> OnItsOwnThread(Task task) {
    // Where no thread can be started the work is left to whoever needs it,
    // as without the warm-up.
    try {
        return std::async(std::launch::async, std::move(task));
    } catch (const std::system_error&) {
        return {};
    }
}

// Loads every plugin of the folder as Qt would (lazily bound, local): Qt's
// own loading of the same file then finds it in place. They stay loaded,
// as Qt keeps its plugins.
void LoadPlugins(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() < 4 || name.compare(name.size() - 3, 3, ".so") != 0) continue;
        dlopen((folder + "/" + name).c_str(), RTLD_LAZY | RTLD_LOCAL);
    }
    closedir(dir);
}
}  // namespace

StartWarmUp::StartWarmUp() {
    // The configuration fontconfig keeps for the process: Qt's font database
    // asks for the same and finds it read.
    fonts_ = OnItsOwnThread([] { FcInit(); });
    const std::string imagePlugins =
        QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/imageformats";
    plugins_ = OnItsOwnThread([imagePlugins] { LoadPlugins(imagePlugins); });
}

StartWarmUp::~StartWarmUp() {
    if (fonts_.valid()) fonts_.wait();
    if (plugins_.valid()) plugins_.wait();
}

void StartWarmUp::Ready() {
    if (fonts_.valid()) fonts_.get();
    if (plugins_.valid()) plugins_.get();
}

ApplicationWarmUp::ApplicationWarmUp() {
    bus_ = OnItsOwnThread([] { (void)QDBusConnection::sessionBus().isConnected(); });
    imageFormats_ = OnItsOwnThread([] { (void)QImageReader::supportedImageFormats(); });
}

ApplicationWarmUp::~ApplicationWarmUp() {
    if (bus_.valid()) bus_.wait();
    if (imageFormats_.valid()) imageFormats_.wait();
}

}  // namespace kalmeto::gui
