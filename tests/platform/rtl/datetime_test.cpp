/*
 * Checks date values stored as a double, with whole days counted from 30 December 1899 and the
 * time of day as a fraction. Much of it concerns values below zero, where the fraction still
 * counts forwards from midnight, and rounding to the millisecond.
 */
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

TEST(DateTime, EncodesDaysSince18991230)
{
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30).Val, 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1).Val, 2.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2024, 2, 29).Val, 45351.0);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0).Val, 0.25);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, NegativeValueKeepsPositiveTimeOfDay)
{
    // The sign belongs to the day part only: day -1 is 29 December, and the .25 is added as 6:00,
    // not taken away.
    const TDateTime t(-1.25);
    unsigned short y, mo, d, h, mi, s, ms;
    DecodeDateTime(t, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(y, 1899);
    EXPECT_EQ(mo, 12);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(mi, 0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0).Val, -1.25);
    EXPECT_DOUBLE_EQ(TimeOf(t).Val, 0.25);
}

TEST(DateTime, DecodeRoundsToTheMillisecondWithoutAHour24)
{
    // 1e-10 of a day is about 0.009 ms, so the time rounds up to midnight and the carry moves the
    // date to 31 December.
    const TDateTime almostMidnight(1.0 - 1e-10);
    unsigned short y, mo, d, h, mi, s, ms;
    DecodeDateTime(almostMidnight, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(h, 0);
}

TEST(DateTime, IncrementsWalkTheTimeLine)
{
    EXPECT_DOUBLE_EQ(IncMinute(TDateTime(0.0), 90).Val, 90.0 / 1440);
    const TDateTime t = EncodeDateTime(2024, 3, 31, 23, 30, 0, 0);
    EXPECT_TRUE(SameDateTime(IncMinute(t, 45), EncodeDateTime(2024, 4, 1, 0, 15, 0, 0)));
    EXPECT_TRUE(SameDateTime(IncMinute(t, -45), EncodeDateTime(2024, 3, 31, 22, 45, 0, 0)));
    // February has no 31st, so the day is cut back to the month's last, the 29th in 2024.
    EXPECT_TRUE(SameDateTime(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29)));
    // Crossing day 0 backwards keeps the time of day counting forwards.
    EXPECT_DOUBLE_EQ(IncHour(TDateTime(0.25), -12).Val, -1.75);
    // One day of 1440 minutes plus one hour of 60.
    EXPECT_EQ(MinutesBetween(EncodeDate(2024, 1, 1), EncodeDateTime(2024, 1, 2, 1, 0, 0, 0)), 1500);
}

TEST(DateTime, ValuesUnderAMillisecondApartAreTheSame)
{
    const TDateTime a = EncodeDateTime(2024, 5, 1, 12, 0, 0, 0);
    // 0.4 ms later, which is under the tolerance; the next value is a full millisecond later and
    // counts as different.
    const TDateTime b(a.Val + 0.4 / 86400000.0);
    const TDateTime c(a.Val + 1.0 / 86400000.0);
    EXPECT_TRUE(SameDateTime(a, b));
    EXPECT_EQ(CompareDateTime(a, b), EqualsValue);
    EXPECT_FALSE(SameDateTime(a, c));
    EXPECT_EQ(CompareDateTime(a, c), LessThanValue);
    EXPECT_EQ(CompareDateTime(c, a), GreaterThanValue);
}

TEST(DateTime, DayOfWeekCountsFromSunday)
{
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7); // a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);   // a Sunday
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 3, 4)), 1); // a Monday
    // The day part of -1.5 is -1, a Friday. Rounding down to -2 would give Thursday, 5.
    EXPECT_EQ(DayOfWeek(TDateTime(-1.5)), 6);
}
