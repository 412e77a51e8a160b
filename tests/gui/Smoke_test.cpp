/*
 * Checks that a plain QWidget can be created and starts hidden.
 */
#include <gtest/gtest.h>
#include <QWidget>
TEST(GuiSmoke, CreatesWidget) { QWidget w; EXPECT_FALSE(w.isVisible()); }
