/*
 * Checks GUID parsing, formatting, creation and ordering; parsing takes either letter case, while
 * formatting gives upper case in braces.
 */
#include "platform/rtl/exceptions.h"
#include "platform/rtl/guid.h"

#include <gtest/gtest.h>

TEST(Guid, TextRoundTripsInUpperCaseBraces)
{
    const TGUID g = StringToGUID("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    EXPECT_EQ(g.D1, 0x0A1B2C3Du);
    EXPECT_EQ(g.D4[7], 0xF9);
    EXPECT_EQ(GUIDToString(g), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_EQ(GUIDToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_TRUE(GUID_NULL.IsEmpty());
}

TEST(Guid, BadTextRaises)
{
    // In turn: empty, no braces, one digit short, a letter that is not hexadecimal, and a plus
    // where a dash belongs.
    for (const char *bad : {"", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",
                            "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",
                            "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}",
                            "{0A1B2C3D+4E5F-6071-8293-A4B5C6D7E8F9}"})
        EXPECT_THROW(StringToGUID(bad), EConvertError) << bad;
}

TEST(Guid, CreatedGuidsDifferAndOrder)
{
    TGUID a, b;
    EXPECT_EQ(CreateGUID(a), 0);
    CreateGUID(b);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.IsEmpty());
    EXPECT_EQ(StringToGUID(GUIDToString(a)), a);
    // For two different values exactly one direction of the comparison may hold.
    EXPECT_TRUE((a < b) != (b < a));
}
