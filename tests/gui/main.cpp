// The view tests run against a real QApplication on the offscreen platform.
// Each test starts with the program's decimal separator as the process began
// with it, whatever the test before it chose: the tests stand alone in one
// process as under ctest.
#include <QApplication>
#include <gtest/gtest.h>

#include <string>

#include "base/Numbers.h"

namespace {

class SeparatorPerTest : public ::testing::EmptyTestEventListener {
public:
    SeparatorPerTest() : atStart_(kalmeto::DecimalSeparator()) {}
    void OnTestStart(const ::testing::TestInfo&) override { kalmeto::SetDecimalSeparator(atStart_); }

private:
    std::string atStart_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeparatorPerTest);
    return RUN_ALL_TESTS();
}
