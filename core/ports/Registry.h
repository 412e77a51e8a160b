#pragma once
// The file type registry the program ties itself into: keys under the
// classes root, each with one default (unnamed) string value. On Windows it
// was the registry; here the desktop's files hold the same facts (see
// mainwindow/FreedesktopRegistry.h). Every operation may throw RegistryError
// (a key that cannot be read or written, missing access rights).
#include <stdexcept>
#include <string>

namespace kalmeto {

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The keys the program uses, with "\" between the names.
namespace regkeys {
inline constexpr const char* Extension = ".biz";
inline constexpr const char* FileClass = "Kalmeto_project";
inline constexpr const char* Shell = "Kalmeto_project\\Shell";
inline constexpr const char* ShellOpen = "Kalmeto_project\\Shell\\Open";
inline constexpr const char* OpenCommand = "Kalmeto_project\\Shell\\Open\\Command";
inline constexpr const char* DefaultIcon = "Kalmeto_project\\DefaultIcon";
}  // namespace regkeys

// Default values written by the program (besides the command and the icon,
// which depend on where the program lives).
namespace regvalues {
inline constexpr const char* FileClass = "Kalmeto_project";
inline constexpr const char* FileClassName = "Kalmeto проект";
inline constexpr const char* ShellVerb = "Open";
inline constexpr const char* OpenVerbName = "Открыть проект";
}  // namespace regvalues

class Registry {
public:
    virtual ~Registry() = default;

    virtual bool KeyExists(const std::string& key) = 0;
    // Opens the key, creating it when missing; a key that was open is closed.
    virtual void OpenKey(const std::string& key) = 0;
    // The open key's default value; "" when it has none.
    virtual std::string ReadDefault() = 0;
    virtual void WriteDefault(const std::string& value) = 0;
    // Closes the open key (nothing when none is open); pending writes are
    // stored by now.
    virtual void CloseKey() = 0;
};

}  // namespace kalmeto
