#include "StartWarmUp.h"

#include <QDBusConnection>
#include <QImageReader>
#include <QLibraryInfo>
#include <QString>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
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

// The platform plugin the application is going to load for this display,
// or "" where that cannot be told for sure (another platform asked for, a
// Wayland session): a wrong guess would only load a plugin for nothing.
std::string DisplayPlugin(const std::string& pluginsFolder) {
    const char* asked = std::getenv("QT_QPA_PLATFORM");
    if (asked && *asked) {
        if (std::strcmp(asked, "xcb") != 0) return {};
    } else {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* session = std::getenv("XDG_SESSION_TYPE");
        if (!display || !*display || (wayland && *wayland) || (session && std::strcmp(session, "wayland") == 0))
            return {};
    }
    return pluginsFolder + "/platforms/libqxcb.so";
}
}  // namespace

StartWarmUp::StartWarmUp() {
    // The configuration fontconfig keeps for the process: Qt's font database
    // asks for the same and finds it read.
    fonts_ = OnItsOwnThread([] { FcInit(); });
    const std::string pluginsFolder = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    const std::string imagePlugins = pluginsFolder + "/imageformats";
    // The display's plugin first, with the libraries it needs (the X
    // connection's twenty): the application loads it early in its making,
    // and the windows' models are made on the main thread meanwhile. One loader
    // works at a time, so the image plugins come after it.
    const std::string displayPlugin = DisplayPlugin(pluginsFolder);
    plugins_ = OnItsOwnThread([displayPlugin, imagePlugins] {
        if (!displayPlugin.empty()) dlopen(displayPlugin.c_str(), RTLD_LAZY | RTLD_LOCAL);
        LoadPlugins(imagePlugins);
    });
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
