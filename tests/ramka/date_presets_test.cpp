/*
 * Checks how a preset code and a given "today" become a date range, which codes the lists offer
 * and how a chosen end day becomes its last moment. The range cases run through one parameterised
 * test: a table row supplies code, day and expected bounds, while computePreset writes the bounds
 * through its reference arguments and returns what kind of effect the code has. Dates are day
 * numbers with the time of day as the fraction, and 0 stands for an empty bound.
 */
#include "ramka/date_presets.h"

#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

using namespace ramka;

namespace {

// 0.99999 of a day is 86399.136 seconds, so such an end reads as 23:59:59 and still belongs to its
// own day.
constexpr double kEnd = 0.99999;

struct PresetCase
{
    const char *name;
    TDateTime today;
    int code;
    TDateTime from; // 0: empty
    double to; // 0: empty; else a day number + kEnd
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PresetCase; a failure then shows the case's name instead of its bytes.
void PrintTo(const PresetCase &c, std::ostream *os)
{
    *os << c.name;
}

double endOf(int y, int m, int d)
{
    return EncodeDate(y, m, d).Val + kEnd;
}

class PresetTable : public testing::TestWithParam<PresetCase>
{
};

TEST_P(PresetTable, GivesTheRangeOfItsCode)
{
    const PresetCase &c = GetParam();
    // No table row expects these start values, so a bound left unwritten is noticed, also where
    // the row expects 0.
    TDateTime from = 123.0, to = 456.0;
    // A time of day on "today" must not shift anything.
    EXPECT_EQ(computePreset(c.code, TDateTime(c.today.Val + 0.75), from, to), PresetEffect::Set);
    EXPECT_DOUBLE_EQ(from.Val, c.from.Val);
    EXPECT_DOUBLE_EQ(to.Val, c.to);
}

// 2024-03-31 is a Sunday in a leap year; 2024-11-04 a Monday; 2023-02-15 a Wednesday.
const TDateTime kSunday = EncodeDate(2024, 3, 31);
const TDateTime kMonday = EncodeDate(2024, 11, 4);
const TDateTime kFebruary = EncodeDate(2023, 2, 15);

// Codes 1, 2, 3, 6 and 12 count calendar months including the current one: 6 on 2024-03-31 starts
// at 2023-10-01. Weeks start on Monday, so that Sunday still belongs to the week of 25 March. The
// coming days include today, hence 7 of them end on 6 April. Names returned by the lambda must be
// unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Presets, PresetTable,
    testing::Values(PresetCase { "lastMonthOpenEnd", kSunday, 1, EncodeDate(2024, 3, 1), 0 },
        PresetCase { "last2Months", kSunday, 2, EncodeDate(2024, 2, 1), 0 },
        PresetCase { "last3Months", kSunday, 3, EncodeDate(2024, 1, 1), 0 },
        PresetCase { "last6MonthsAcrossYear", kSunday, 6, EncodeDate(2023, 10, 1), 0 },
        PresetCase { "last12Months", kSunday, 12, EncodeDate(2023, 4, 1), 0 },
        PresetCase { "showAllIsNoRange", kSunday, 90, 0.0, 0 },
        PresetCase { "unknownCodeIsNoRange", kSunday, 55, 0.0, 0 },
        PresetCase { "today", kSunday, 110, kSunday, endOf(2024, 3, 31) },
        PresetCase { "yesterday", kSunday, 120, EncodeDate(2024, 3, 30), endOf(2024, 3, 30) },
        PresetCase { "weekOnSunday", kSunday, 130, EncodeDate(2024, 3, 25), endOf(2024, 3, 31) },
        PresetCase {
            "previousWeekOnSunday", kSunday, 140, EncodeDate(2024, 3, 18), endOf(2024, 3, 24) },
        PresetCase { "weekOnMonday", kMonday, 130, kMonday, endOf(2024, 11, 10) },
        PresetCase { "monthInLeapFebruary", EncodeDate(2024, 2, 10), 150, EncodeDate(2024, 2, 1),
            endOf(2024, 2, 29) },
        PresetCase {
            "monthInFebruary", kFebruary, 150, EncodeDate(2023, 2, 1), endOf(2023, 2, 28) },
        PresetCase {
            "previousMonthOn31March", kSunday, 160, EncodeDate(2024, 2, 1), endOf(2024, 2, 29) },
        PresetCase { "previousMonthInJanuary", EncodeDate(2024, 1, 20), 160,
            EncodeDate(2023, 12, 1), endOf(2023, 12, 31) },
        PresetCase {
            "quarterInNovember", kMonday, 170, EncodeDate(2024, 10, 1), endOf(2024, 12, 31) },
        PresetCase {
            "quarterInFebruary", kFebruary, 170, EncodeDate(2023, 1, 1), endOf(2023, 3, 31) },
        PresetCase { "year", kSunday, 180, EncodeDate(2024, 1, 1), endOf(2024, 12, 31) },
        PresetCase { "next2Days", kSunday, 200, kSunday, endOf(2024, 4, 1) },
        PresetCase { "next7Days", kSunday, 210, kSunday, endOf(2024, 4, 6) },
        PresetCase { "next14Days", kSunday, 220, kSunday, endOf(2024, 4, 13) }),
    [](const testing::TestParamInfo<PresetCase> &info) { return std::string(info.param.name); });

TEST(Presets, OwnRangeInspectionAndMoreLeaveTheDates)
{
    for (int code : { 0, 80, 100 }) {
        TDateTime from = 5.0, to = 7.0;
        const PresetEffect effect = computePreset(code, kSunday, from, to);
        EXPECT_EQ(effect, code == 100 ? PresetEffect::MoreList : PresetEffect::Keep) << code;
        EXPECT_EQ(from.Val, 5.0);
        EXPECT_EQ(to.Val, 7.0);
    }
}

TEST(Presets, ShortAndLongListsInComboOrder)
{
    // The first flag picks the short list, which ends in 100; the long one has 110 to 220 in its
    // place. The second flag puts 80 right after 0.
    EXPECT_EQ(presetCodes(true, false), (std::vector<int> { 0, 1, 2, 3, 6, 12, 90, 100 }));
    EXPECT_EQ(presetCodes(true, true), (std::vector<int> { 0, 80, 1, 2, 3, 6, 12, 90, 100 }));
    EXPECT_EQ(presetCodes(false, false),
        (std::vector<int> {
            0, 1, 2, 3, 6, 12, 90, 110, 120, 130, 140, 150, 160, 170, 180, 200, 210, 220 }));
    for (int code : presetCodes(false, true))
        EXPECT_TRUE(presetCaptionKey(code).startsWith("Resstrings_IDS_")) << code;
    EXPECT_TRUE(presetCaptionKey(55).isEmpty());
}

TEST(Presets, EndMomentOfADayOrAMonth)
{
    const TDateTime day = EncodeDate(2024, 3, 15);
    EXPECT_EQ(
        FormatDateTime("yyyy-mm-dd hh:nn:ss", rangeEndMoment(day, false)), "2024-03-15 23:59:59");
    // 23:59:51 fits a fraction of 0.9999 (86391.36 seconds), slightly earlier than the end of a
    // single day above.
    EXPECT_EQ(
        FormatDateTime("yyyy-mm-dd hh:nn:ss", rangeEndMoment(day, true)), "2024-03-31 23:59:51");
    // A time of day already chosen is kept; an empty end stays open.
    const TDateTime noon(day.Val + 0.5);
    EXPECT_EQ(rangeEndMoment(noon, false).Val, noon.Val);
    EXPECT_EQ(rangeEndMoment(0.0, false).Val, 0.0);
    EXPECT_EQ(rangeEndMoment(0.0, true).Val, 0.0);
}

} // namespace
