#pragma once
// The process locale the environment names (LC_ALL, LANG), taken as the
// program's window takes it at its start, for as long as the object lives;
// the locale before is given back after. A locale the environment names but
// the system does not have fails the test: under ru_RU.UTF-8 it would
// otherwise prove nothing (scripts/install-deps --tests generates it).
#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace kalmeto::test {

class UserLocale {
public:
    UserLocale() {
        if (const char* now = std::setlocale(LC_ALL, nullptr)) before_ = now;
        if (!std::setlocale(LC_ALL, ""))
            ADD_FAILURE() << "the locale the environment names is not installed (LC_ALL, LANG)";
    }
    ~UserLocale() { std::setlocale(LC_ALL, before_.c_str()); }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

    // The decimal point the C runtime formats with now.
    std::string DecimalPoint() const { return std::localeconv()->decimal_point; }

private:
    std::string before_ = "C";
};

}  // namespace kalmeto::test
