/*
 * Checks that Qt runs on its offscreen platform, needing no display.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

TEST(Harness, RunsHeadless)
{
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}
