// TDateTime: days since 1899-12-30 as a double; the fraction is the time of day. A negative value
// keeps a positive time part: -1.25 is 1899-12-29 06:00.
#pragma once

#include <QString>
#include <cstdint>

class TDateTime
{
public:
    double Val = 0.0;

    TDateTime() = default;
    TDateTime(double value) : Val(value) {}
    TDateTime(int days) : Val(days) {}
    TDateTime(unsigned short year, unsigned short month, unsigned short day);
    TDateTime(unsigned short hour, unsigned short min, unsigned short sec, unsigned short msec);

    operator double() const { return Val; }

    void DecodeDate(unsigned short *year, unsigned short *month, unsigned short *day) const;
    void DecodeTime(unsigned short *hour, unsigned short *min, unsigned short *sec,
                    unsigned short *msec) const;

    QString FormatString(const QString &format) const;
    QString DateString() const;
    QString TimeString() const;
    QString DateTimeString() const;

    static TDateTime CurrentDate();
    static TDateTime CurrentTime();
    static TDateTime CurrentDateTime();

    TDateTime &operator+=(double days) { Val += days; return *this; }
    TDateTime &operator-=(double days) { Val -= days; return *this; }
};

// Building and taking apart. Encode* raise EConvertError on values out of range.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &result);
void DecodeDate(TDateTime value, unsigned short &year, unsigned short &month, unsigned short &day);
void DecodeTime(TDateTime value, unsigned short &hour, unsigned short &min, unsigned short &sec,
                unsigned short &msec);
void DecodeDateTime(TDateTime value, unsigned short &year, unsigned short &month,
                    unsigned short &day, unsigned short &hour, unsigned short &min,
                    unsigned short &sec, unsigned short &msec);
// A date (whole days) and a time of day (0 <= time < 1) as one value, honouring negative dates.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DayOfWeek(TDateTime value); // 1 = Sunday ... 7 = Saturday
int DayOfTheWeek(TDateTime value); // 1 = Monday ... 7 = Sunday
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int HourOf(TDateTime value);
int MinuteOf(TDateTime value);
int SecondOf(TDateTime value);
int MilliSecondOf(TDateTime value);
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
TDateTime StartOfTheDay(TDateTime value);
TDateTime RecodeSecond(TDateTime value, int sec);
TDateTime RecodeMilliSecond(TDateTime value, int msec);

// The name of the local time zone in force at a wall-clock time ("CET", "CEST"). In the hour the
// clocks skip it is the zone before the change; in the hour they repeat, the earlier zone.
QString LocalZoneName(TDateTime wallClock);

// The clock, through rtl::hooks (virtual in tests).
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Arithmetic on the millisecond time line (a negative value's time part counts forwards).
int64_t DateTimeToMilliseconds(TDateTime value);
TDateTime MillisecondsToDateTime(int64_t ms);
TDateTime IncMilliSecond(TDateTime value, int64_t count = 1);
TDateTime IncSecond(TDateTime value, int64_t count = 1);
TDateTime IncMinute(TDateTime value, int64_t count = 1);
TDateTime IncHour(TDateTime value, int64_t count = 1);
TDateTime IncDay(TDateTime value, int count = 1);
TDateTime IncMonth(TDateTime value, int count = 1);
TDateTime IncYear(TDateTime value, int count = 1);
int64_t MilliSecondsBetween(TDateTime a, TDateTime b);
int64_t SecondsBetween(TDateTime a, TDateTime b);
int64_t MinutesBetween(TDateTime a, TDateTime b);
int64_t DaysBetween(TDateTime a, TDateTime b);

// Comparisons: values less than one millisecond apart are the same.
enum TValueRelationship : int { LessThanValue = -1, EqualsValue = 0, GreaterThanValue = 1 };
bool SameDateTime(TDateTime a, TDateTime b);
bool SameDate(TDateTime a, TDateTime b);
TValueRelationship CompareDateTime(TDateTime a, TDateTime b);
TValueRelationship CompareDate(TDateTime a, TDateTime b);

constexpr double MinDateTime = -693593.0; // 0001-01-01
constexpr double MaxDateTime = 2958465.99999999;
