/*
 * Passes once calc/Numbers.h compiles and the test program links and runs.
 */
#include <gtest/gtest.h>
#include "calc/Numbers.h"
TEST(Smoke, Builds) { SUCCEED(); }
