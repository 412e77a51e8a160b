#pragma once
// The desktop shell's "open" action: a web page or a "mailto:" address in the
// user's programs, a local file in the program associated with it. The
// program never checks the outcome (a missing browser gives no message), but
// the result says whether the shell accepted the request.
#include <string>

namespace kalmeto {

class Shell {
public:
    virtual ~Shell() = default;

    // An "http:", "https:" or "mailto:" address; anything else is refused.
    virtual bool OpenUrl(const std::string& url) = 0;
    // A local file by its path.
    virtual bool OpenFile(const std::string& path) = 0;
};

// True for the address kinds OpenUrl accepts. Implementations use it so that
// a text handed over can never run a command or open a local file. The
// scheme is compared without regard to case; control characters and blanks
// are refused anywhere in the address.
inline bool IsOpenableUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    auto startsWith = [&url](const char* prefix) {
        std::size_t i = 0;
        for (; prefix[i]; ++i) {
            if (i >= url.size()) return false;
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return url.size() > i;  // something after the scheme
    };
    return startsWith("http://") || startsWith("https://") || startsWith("mailto:");
}

}  // namespace kalmeto
