// The core tests run in the process locale the environment names, as the
// program's window does from its start: registered again under ru_RU.UTF-8,
// a number that reached a file through the C runtime's formatting would come
// out with a comma there.
#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>

#include <clocale>
#include <string>

namespace kalmeto {
namespace {

const bool kUserLocale = std::setlocale(LC_ALL, "") != nullptr;

// Under a locale the system lacks the run would prove nothing.
TEST(UserLocale, IsTheOneTheEnvironmentNames) {
    ASSERT_TRUE(kUserLocale) << "the locale the environment names is not installed "
                                "(scripts/install-deps --tests generates ru_RU.UTF-8)";
    locale_t named = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    ASSERT_NE(named, static_cast<locale_t>(nullptr));
    EXPECT_STREQ(std::localeconv()->decimal_point, ::nl_langinfo_l(RADIXCHAR, named));
    ::freelocale(named);
}

}  // namespace
}  // namespace kalmeto
