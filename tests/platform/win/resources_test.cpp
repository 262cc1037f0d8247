/*
 * Reads named resources out of a built library file and compares them with the source file they
 * were made from. Type and name are matched without regard to case.
 */
#include "platform/win/resources.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(Resources, ReadFromTheBinaryByTypeAndName)
{
    QFile source(QStringLiteral(KM_TESTLIB_RESOURCE));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray expected = source.readAll();

    EXPECT_EQ(win::ReadFileResource(KM_TESTLIB, QStringLiteral("RCDATA"), QStringLiteral("DANE")),
        expected);
    EXPECT_EQ(win::ReadFileResource(KM_TESTLIB, QStringLiteral("rcdata"), QStringLiteral("dane")),
        expected);
    // An existing resource with no bytes gives an empty array, which differs from the empty result
    // for a missing one.
    EXPECT_EQ(win::ReadFileResource(KM_TESTLIB, QStringLiteral("RCDATA"), QStringLiteral("PUSTY")),
        QByteArray());
}

TEST(Resources, MissingResourceSectionOrFileGivesNothing)
{
    EXPECT_FALSE(
        win::ReadFileResource(KM_TESTLIB, QStringLiteral("RCDATA"), QStringLiteral("INNE")));
    EXPECT_FALSE(win::ReadFileResource(KM_TESTLIB, QStringLiteral("ICON"), QStringLiteral("DANE")));
    // This file exists but gives nothing, just as a missing path does.
    EXPECT_FALSE(win::ReadFileResource(KM_RTL, QStringLiteral("RCDATA"), QStringLiteral("DANE")));
    EXPECT_FALSE(win::ReadFileResource(
        QStringLiteral("/nie/ma/takiego.so"), QStringLiteral("RCDATA"), QStringLiteral("DANE")));
}
