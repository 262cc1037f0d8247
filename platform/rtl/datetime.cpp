/*
 * Converts between calendar fields, millisecond counts and TDateTime, whose Val counts days from
 * 1899-12-30 with the time of day as the fraction. The fraction is a magnitude even before that
 * date: -1.25 is 06:00 on 1899-12-29, so plain addition on Val goes wrong there. Decoding,
 * shifting and differences therefore pass through DateTimeToMilliseconds, which gives a linear
 * count, and MillisecondsToDateTime turns a count back. The Encode functions raise EConvertError
 * for fields out of range, while the Try forms return false. The current time comes from
 * rtl::hooks::now by way of Now.
 */
#include "platform/rtl/datetime.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/sysutils.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
constexpr qint64 JulianDayOfZero = 2415019; // 1899-12-30

// Rounds down where C++ division truncates: -64800000 ms over a day gives -1, not 0, which leaves
// a time of day that is not negative.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

struct Parts
{
    int year, month, day, hour, min, sec, msec;
};

Parts split(TDateTime value)
{
    // Rounding to whole milliseconds happens before the day is split off, so a value a fraction of
    // a millisecond short of midnight decodes as 00:00 of the next day, not as an hour of 24.
    const int64_t ms = DateTimeToMilliseconds(value);
    const int64_t day = floorDiv(ms, MSecsPerDay);
    int64_t t = ms - day * MSecsPerDay;
    const QDate d = QDate::fromJulianDay(JulianDayOfZero + day);
    Parts p;
    d.getDate(&p.year, &p.month, &p.day); // one calendar look-up for the three
    p.hour = int(t / 3600000);
    t %= 3600000;
    p.min = int(t / 60000);
    t %= 60000;
    p.sec = int(t / 1000);
    p.msec = int(t % 1000);
    return p;
}

} // namespace

TDateTime::TDateTime(unsigned short year, unsigned short month, unsigned short day)
    : Val(EncodeDate(year, month, day).Val)
{}

TDateTime::TDateTime(unsigned short hour, unsigned short min, unsigned short sec,
                     unsigned short msec)
    : Val(EncodeTime(hour, min, sec, msec).Val)
{}

void TDateTime::DecodeDate(unsigned short *year, unsigned short *month, unsigned short *day) const
{
    // All three results are written unconditionally, so none of the pointers may be null.
    const Parts p = split(*this);
    *year = p.year;
    *month = p.month;
    *day = p.day;
}

void TDateTime::DecodeTime(unsigned short *hour, unsigned short *min, unsigned short *sec,
                           unsigned short *msec) const
{
    const Parts p = split(*this);
    *hour = p.hour;
    *min = p.min;
    *sec = p.sec;
    *msec = p.msec;
}

QString TDateTime::FormatString(const QString &format) const
{
    return FormatDateTime(format, *this);
}

QString TDateTime::DateString() const
{
    return DateToStr(*this);
}

QString TDateTime::TimeString() const
{
    return TimeToStr(*this);
}

QString TDateTime::DateTimeString() const
{
    return DateTimeToStr(*this);
}

TDateTime TDateTime::CurrentDate()
{
    return Date();
}

TDateTime TDateTime::CurrentTime()
{
    return Time();
}

TDateTime TDateTime::CurrentDateTime()
{
    return Now();
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

int DaysInAMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    // The month is tested before DaysInAMonth is called, and a refused date leaves result as it
    // was.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > DaysInAMonth(year, month))
        return false;
    result = TDateTime(double(QDate(year, month, day).toJulianDay() - JulianDayOfZero));
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &result)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0
        || msec > 999)
        return false;
    // Noon is 43200000 ms, which over MSecsPerDay gives 0.5.
    result = TDateTime(double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime r;
    if (!TryEncodeTime(hour, min, sec, msec, r))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    // Takes only the day from date and only the fraction from time. Before day zero the fraction
    // is subtracted: day -1 with 0.25 gives -1.25, still 06:00 of that day.
    const double d = std::trunc(date.Val);
    const double t = std::fabs(time.Val - std::trunc(time.Val));
    return TDateTime(d < 0 ? d - t : d + t);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime value, unsigned short &year, unsigned short &month, unsigned short &day)
{
    value.DecodeDate(&year, &month, &day);
}

void DecodeTime(TDateTime value, unsigned short &hour, unsigned short &min, unsigned short &sec,
                unsigned short &msec)
{
    value.DecodeTime(&hour, &min, &sec, &msec);
}

void DecodeDateTime(TDateTime value, unsigned short &year, unsigned short &month,
                    unsigned short &day, unsigned short &hour, unsigned short &min,
                    unsigned short &sec, unsigned short &msec)
{
    const Parts p = split(value);
    year = p.year;
    month = p.month;
    day = p.day;
    hour = p.hour;
    min = p.min;
    sec = p.sec;
    msec = p.msec;
}

int DayOfWeek(TDateTime value)
{
    const int64_t day = floorDiv(DateTimeToMilliseconds(value), MSecsPerDay);
    // Sunday is 1 here. Day 0 was a Saturday: (0 + 6) % 7 + 1 = 7. The second modulo keeps days
    // before 1899-12-30 in range.
    return int(((day + 6) % 7 + 7) % 7) + 1;
}

int DayOfTheWeek(TDateTime value)
{
    const int64_t day = floorDiv(DateTimeToMilliseconds(value), MSecsPerDay);
    // Monday is 1 here, so the same Saturday gives (0 + 5) % 7 + 1 = 6.
    return int(((day + 5) % 7 + 7) % 7) + 1;
}

int YearOf(TDateTime value) { return split(value).year; }
int MonthOf(TDateTime value) { return split(value).month; }
int DayOf(TDateTime value) { return split(value).day; }
int HourOf(TDateTime value) { return split(value).hour; }
int MinuteOf(TDateTime value) { return split(value).min; }
int SecondOf(TDateTime value) { return split(value).sec; }
int MilliSecondOf(TDateTime value) { return split(value).msec; }

TDateTime DateOf(TDateTime value)
{
    // Truncation, not floor, is right for negative values: -1.25 belongs to day -1. Unlike split,
    // this does not round to milliseconds first.
    return TDateTime(std::trunc(value.Val));
}

TDateTime TimeOf(TDateTime value)
{
    return TDateTime(std::fabs(value.Val - std::trunc(value.Val)));
}

TDateTime StartOfTheDay(TDateTime value)
{
    return DateOf(value);
}

TDateTime RecodeSecond(TDateTime value, int sec)
{
    const Parts p = split(value);
    // The encoder checks the new second, so a value outside 0 to 59 raises EConvertError.
    return EncodeDateTime(p.year, p.month, p.day, p.hour, p.min, sec, p.msec);
}

TDateTime RecodeMilliSecond(TDateTime value, int msec)
{
    const Parts p = split(value);
    return EncodeDateTime(p.year, p.month, p.day, p.hour, p.min, p.sec, msec);
}

QString LocalZoneName(TDateTime wallClock)
{
    constexpr int64_t unixEpoch = 25569 * MSecsPerDay; // 1970-01-01
    // The wall clock is counted as if it were UTC; taking a zone offset from it then gives a
    // candidate instant.
    const int64_t wall = DateTimeToMilliseconds(wallClock) - unixEpoch;
    const auto at = [](int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime); };
    // The offsets a day either side; the wall clock belongs to the first that reads it back.
    const QDateTime before = at(wall - MSecsPerDay);
    for (const QDateTime &side : { before, at(wall + MSecsPerDay) }) {
        // An offset fits if it is in force at the instant it yields. In the hour repeated when
        // clocks go back both would fit, and the earlier side is tried first, so the name from
        // before the change wins.
        const QDateTime instant = at(wall - int64_t(side.offsetFromUtc()) * 1000);
        if (instant.offsetFromUtc() == side.offsetFromUtc())
            return instant.timeZoneAbbreviation();
    }
    // Reached for a wall clock that the zone skips. With a jump from +1 to +2 at 02:00, 02:30
    // reads back with the other offset from either side, so the name before the jump is used.
    return before.timeZoneAbbreviation();
}

TDateTime Now()
{
    return rtl::hooks::now();
}

TDateTime Date()
{
    // Date and Time each read the clock anew, so a pair of calls can straddle midnight; take one
    // Now and split it when both parts must agree.
    return DateOf(Now());
}

TDateTime Time()
{
    return TimeOf(Now());
}

int64_t DateTimeToMilliseconds(TDateTime value)
{
    const double days = std::trunc(value.Val);
    const double frac = std::fabs(value.Val - days);
    // The fraction is added even to a negative day: -1.25 gives -86400000 + 21600000 = -64800000.
    return int64_t(days) * MSecsPerDay + std::llround(frac * MSecsPerDay);
}

TDateTime MillisecondsToDateTime(int64_t ms)
{
    const int64_t day = floorDiv(ms, MSecsPerDay);
    const double t = double(ms - day * MSecsPerDay) / MSecsPerDay;
    // Inverse of the above: -64800000 floors to day -1 with 0.25 left over, and subtracting that
    // restores -1.25.
    return TDateTime(day >= 0 ? double(day) + t : double(day) - t);
}

TDateTime IncMilliSecond(TDateTime value, int64_t count)
{
    // Six hours added to -1.25 give -43200000 ms, hence -1.5: Val falls although time moves
    // forward. The result is also rounded to whole milliseconds.
    return MillisecondsToDateTime(DateTimeToMilliseconds(value) + count);
}

TDateTime IncSecond(TDateTime value, int64_t count)
{
    return IncMilliSecond(value, count * 1000);
}

TDateTime IncMinute(TDateTime value, int64_t count)
{
    return IncMilliSecond(value, count * 60000);
}

TDateTime IncHour(TDateTime value, int64_t count)
{
    return IncMilliSecond(value, count * 3600000);
}

TDateTime IncDay(TDateTime value, int count)
{
    return IncMilliSecond(value, int64_t(count) * MSecsPerDay);
}

TDateTime IncMonth(TDateTime value, int count)
{
    const Parts p = split(value);
    // Months are counted from zero so that division carries the year: January 2023 plus one is
    // 24277, giving year 2023 and month 2. A result outside years 1 to 9999 raises EConvertError
    // in the encoder.
    int months = p.year * 12 + (p.month - 1) + count;
    const int year = months / 12;
    const int month = months % 12 + 1;
    // The day is cut to the length of the target month, so 31 January 2023 plus one month is 28
    // February. Going back a month then gives 28 January, not the 31st.
    const int day = std::min(p.day, DaysInAMonth(year, month));
    return EncodeDateTime(year, month, day, p.hour, p.min, p.sec, p.msec);
}

TDateTime IncYear(TDateTime value, int count)
{
    // 29 February 2024 plus one year becomes 28 February 2025 through the same cut.
    return IncMonth(value, count * 12);
}

int64_t MilliSecondsBetween(TDateTime a, TDateTime b)
{
    return std::llabs(DateTimeToMilliseconds(a) - DateTimeToMilliseconds(b));
}

int64_t SecondsBetween(TDateTime a, TDateTime b)
{
    return MilliSecondsBetween(a, b) / 1000;
}

int64_t MinutesBetween(TDateTime a, TDateTime b)
{
    return MilliSecondsBetween(a, b) / 60000;
}

int64_t DaysBetween(TDateTime a, TDateTime b)
{
    // Counts full 24-hour spans, not calendar days: 23:00 to 01:00 the next day is 0.
    return MilliSecondsBetween(a, b) / MSecsPerDay;
}

bool SameDateTime(TDateTime a, TDateTime b)
{
    // Equal means equal once both are rounded to milliseconds, which absorbs small floating-point
    // differences.
    return MilliSecondsBetween(a, b) < 1;
}

bool SameDate(TDateTime a, TDateTime b)
{
    return std::trunc(a.Val) == std::trunc(b.Val);
}

TValueRelationship CompareDateTime(TDateTime a, TDateTime b)
{
    if (SameDateTime(a, b))
        return EqualsValue;
    // Compares the linear counts because Val runs backwards within a day before day zero: -1.25 is
    // earlier than -1.5.
    return DateTimeToMilliseconds(a) < DateTimeToMilliseconds(b) ? LessThanValue
                                                                 : GreaterThanValue;
}

TValueRelationship CompareDate(TDateTime a, TDateTime b)
{
    // Only the whole days count, so two times on one date compare equal.
    const double da = std::trunc(a.Val), db = std::trunc(b.Val);
    return da == db ? EqualsValue : (da < db ? LessThanValue : GreaterThanValue);
}
