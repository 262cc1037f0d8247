/*
 * Checks TRozCzas, a span held in whole minutes, and TRozData, a moment compared to the
 * millisecond. The first part covers conversion from and to day fractions, hours and text,
 * together with arithmetic. The second covers building a date from parts or text and the
 * conversions that fit it to the smalldatetime range and precision. Most tests are tables or
 * single comparisons without shared state, so they can run in any order.
 */
#include "funkcje/rozczas.h"
#include "funkcje/rozdata.h"

#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TRozCzas, FromASpanRoundsToTheMinuteAwayFromZero)
{
    // A span is in days, so 0.5 is 720 minutes and -1.25 is -1800. Half a minute rounds away from
    // zero on both sides: 30 seconds give 1 and -30 give -1, while 29 give 0.
    const struct
    {
        double span;
        int minutes;
    } cases[] = {
        { 0.5, 720 },
        { 29.0 / 86400, 0 },
        { 30.0 / 86400, 1 },
        { -30.0 / 86400, -1 },
        { -1.25, -1800 },
        { 1.0 + 90.0 / 1440, 1530 },
        { (59 * 60 + 59.999) / 86400, 60 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(int(TRozCzas(TDateTime(c.span))), c.minutes) << c.span;
}

TEST(TRozCzas, ConvertsBackToASpanAndOtherForms)
{
    // 90 minutes of the 1440 in a day are 0.0625.
    EXPECT_DOUBLE_EQ(TDateTime(TRozCzas(90)).Val, 0.0625);
    EXPECT_DOUBLE_EQ(TDateTime(TRozCzas(-90)).Val, -0.0625);
    EXPECT_EQ(Currency(TRozCzas(90)), Currency(90));
    const Variant v = TRozCzas(-7);
    EXPECT_EQ(v.VarType(), varInteger);
    EXPECT_EQ(v.toInt(), -7);
    EXPECT_DOUBLE_EQ(TRozCzas(90).ToDoubleGM(), 1.5);
}

TEST(TRozCzas, ArithmeticAndComparison)
{
    // The product is taken on the bare minute counts, 3 * 4 = 12.
    EXPECT_EQ(int(TRozCzas(3) * TRozCzas(4)), 12);
    EXPECT_EQ(int(TRozCzas(3) - TRozCzas(4)), -1);
    TRozCzas t(10);
    t += TRozCzas(5);
    t -= TRozCzas(20);
    EXPECT_EQ(int(t), -5);
    EXPECT_TRUE(TRozCzas(1) < TRozCzas(2));
    EXPECT_TRUE(TRozCzas(2) <= TRozCzas(2));
    EXPECT_TRUE(TRozCzas(2) >= TRozCzas(2));
    EXPECT_FALSE(TRozCzas(2) > TRozCzas(2));
    EXPECT_TRUE(TRozCzas(2) != TRozCzas(3));

    TRozCzas h;
    h.FromDoubleGM(1.5);
    EXPECT_EQ(int(h), 90);
    // 0.0083 hours are 0.498 minutes, which rounds to 0.
    h.FromDoubleGM(0.0083);
    EXPECT_EQ(int(h), 0);
    h.FromDoubleGM(-0.5);
    EXPECT_EQ(int(h), -30);
}

TEST(TRozCzas, TextForms)
{
    // The Polish settings: decimal ",", time ":".
    const struct
    {
        int minutes;
        bool decimal;
        // What to show for a zero span. An empty text shows nothing and a dash is shown as it is,
        // but a zero in either notation is rewritten to suit the decimal flag: 0,00 comes out as
        // 0:00 when decimal is false.
        const char16_t *zero;
        const char16_t *text;
    } cases[] = {
        { 59, false, u"", u"0:59" },
        { 60, false, u"", u"1:00" },
        { -61, false, u"", u"-1:01" },
        { 90, false, u"", u"1:30" },
        { -5, false, u"", u"-0:05" },
        { 6000, false, u"", u"100:00" },
        { -90, true, u"", u"-1,50" },
        { 90, true, u"", u"1,50" },
        { 0, false, u"", u"" },
        { 0, false, u"0,00", u"0:00" },
        { 0, true, u"0:00", u"0,00" },
        { 0, true, u"-", u"-" },
    };
    for (const auto &c : cases) {
        // The sign belongs to the whole span, so -5 minutes keep it although the hours are 0:
        // -0:05. In decimal form -90 minutes are -1,50 hours.
        EXPECT_EQ(TRozCzas(c.minutes).ToStr(c.decimal, QString::fromUtf16(c.zero)),
            QString::fromUtf16(c.text))
            << c.minutes << " " << c.decimal;
    }
    EXPECT_EQ(TRozCzas(0).GetCzasString(), u"0d 0h 0m "_s);
    // 1501 = 1440 + 60 + 1. For a negative span each part that is not zero carries its own sign,
    // and the text ends in a space.
    EXPECT_EQ(TRozCzas(1501).GetCzasString(), u"1d 1h 1m "_s);
    EXPECT_EQ(TRozCzas(-90).GetCzasString(), u"0d -1h -30m "_s);
}

TEST(TRozData, ComparesToTheMillisecond)
{
    const TRozData a(TDateTime(45000.5));
    // Half a millisecond later still counts as equal, so neither value is less than the other; the
    // two milliseconds used further down do count.
    const TRozData b(TDateTime(45000.5 + 0.5 / 86400000));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a <= b && a >= b);
    const TRozData later(TDateTime(45000.5 + 2.0 / 86400000));
    EXPECT_TRUE(a < later);
    EXPECT_TRUE(later > a);
    EXPECT_TRUE(a != later);
}

TEST(TRozData, BuildsFromPartsAndText)
{
    EXPECT_DOUBLE_EQ(TDateTime(TRozData(2024, 5, 6)).Val, EncodeDate(2024, 5, 6).Val);
    // Four parts are a time of day: 10.5 hours of 24 are 0.4375.
    EXPECT_DOUBLE_EQ(TDateTime(TRozData(10, 30, 0, 0)).Val, 0.4375);
    EXPECT_TRUE(TRozData(2024, 5, 6, 13, 14, 15, 678)
        == TRozData(EncodeDateTime(2024, 5, 6, 13, 14, 15, 678)));
    EXPECT_TRUE(TRozData(u"06.05.2024 13:14:15"_s) == TRozData(2024, 5, 6, 13, 14, 15, 0));
    EXPECT_THROW(TRozData(u"jutro"_s), EConvertError);
    // A single whole number is taken as a count of days.
    EXPECT_DOUBLE_EQ(TDateTime(TRozData(3)).Val, 3.0);
}

TEST(TRozData, SmalldatetimeConversions)
{
    const TDateTime limit = EncodeDate(2079, 6, 1);
    const TDateTime stamp = EncodeDateTime(2024, 5, 6, 13, 14, 15, 678);
    const auto same = [](TDateTime a, TDateTime b) { return SameDateTime(a, b); };

    // Dates too early and too late both end up at the same upper limit, 1 June 2079, whichever
    // flag is passed.
    EXPECT_TRUE(same(TRozData::TDateToSQLSmalldatetime(EncodeDate(1850, 1, 1), false), limit));
    EXPECT_TRUE(same(TRozData::TDateToSQLSmalldatetime(EncodeDate(2080, 1, 1), true), limit));
    // Ten o'clock on the limit day is already past the limit and is brought back to its midnight.
    EXPECT_TRUE(same(
        TRozData::TDateToSQLSmalldatetime(EncodeDateTime(2079, 6, 1, 10, 0, 0, 0), false), limit));
    // With true only the date remains; with false just the 678 milliseconds are dropped and the
    // seconds stay.
    EXPECT_TRUE(same(TRozData::TDateToSQLSmalldatetime(stamp, true), EncodeDate(2024, 5, 6)));
    EXPECT_TRUE(same(TRozData::TDateToSQLSmalldatetime(stamp, false),
        EncodeDateTime(2024, 5, 6, 13, 14, 15, 0)));

    // Before 1900 a value is a time of day, stored on 2000-01-01 without its seconds.
    const TDateTime tenThirty = EncodeTime(10, 30, 45, 0);
    const TDateTime stored = EncodeDateTime(2000, 1, 1, 10, 30, 0, 0);
    EXPECT_TRUE(same(TRozData::ToSQLSmalldatetime(tenThirty, true), stored));
    EXPECT_TRUE(same(TRozData(tenThirty).ToSQLSmalldatetime(false), stored));
    // Only the fraction of the day survives, so noon on any day before 1900 becomes noon on
    // 2000-01-01.
    EXPECT_TRUE(same(TRozData::ToSQLSmalldatetime(EncodeDate(1899, 1, 1) + 0.5, false),
        EncodeDateTime(2000, 1, 1, 12, 0, 0, 0)));
    EXPECT_TRUE(same(TRozData::ToSQLSmalldatetime(stamp, true), EncodeDate(2024, 5, 6)));
    // The way back drops the date and the 45 seconds, leaving 10:30.
    EXPECT_TRUE(same(TRozData::SQLSmalldatetimeToTTime(EncodeDateTime(2000, 1, 1, 10, 30, 45, 0)),
        EncodeTime(10, 30, 0, 0)));
    EXPECT_TRUE(same(TRozData::SQLSmalldatetimeToTDate(stamp, true), EncodeDate(2024, 5, 6)));
    EXPECT_TRUE(same(TRozData::SQLSmalldatetimeToTDate(stamp, false), stamp));
    // 59.999 seconds are cut off, not rounded, so the result is 13:14 and not 13:15.
    EXPECT_DOUBLE_EQ(TDateTime(TRozData::FloorMinutes(TRozData(EncodeTime(13, 14, 59, 999)))).Val,
        EncodeTime(13, 14, 0, 0).Val);
}

} // namespace
