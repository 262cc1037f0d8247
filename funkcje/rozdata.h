// TRozData: a date-time and its conversions to and from a smalldatetime column.
#pragma once

#include "funkcje/export.h"
#include "platform/rtl/datetime.h"

#include <QString>

class FUNKCJE_EXPORT TRozData
{
public:
    TRozData() = default;
    TRozData(const TDateTime wartosc)
        : m_wartosc(wartosc)
    { }
    TRozData(const double wartosc)
        : m_wartosc(wartosc)
    { }
    TRozData(const int dni)
        : m_wartosc(dni)
    { }
    // Parsed with the current locale settings; raises EConvertError.
    TRozData(const QString &tekst);
    TRozData(unsigned short rok, unsigned short miesiac, unsigned short dzien);
    TRozData(unsigned short godzina, unsigned short minuta, unsigned short sekunda,
        unsigned short milisekunda);
    TRozData(unsigned short rok, unsigned short miesiac, unsigned short dzien,
        unsigned short godzina, unsigned short minuta, unsigned short sekunda,
        unsigned short milisekunda);

    operator TDateTime() const { return m_wartosc; }

    // Values less than one millisecond apart are equal.
    bool operator==(const TRozData &o) const;
    bool operator!=(const TRozData &o) const;
    bool operator<(const TRozData &o) const;
    bool operator>(const TRozData &o) const;
    bool operator<=(const TRozData &o) const;
    bool operator>=(const TRozData &o) const;

    // What a smalldatetime column can hold: a value before 1900-01-01 is a time of day.
    static TDateTime ToSQLSmalldatetime(TDateTime wartosc, bool tylkoData);
    TDateTime ToSQLSmalldatetime(bool tylkoData) const;
    // Milliseconds dropped; outside 1900-01-01 .. 2079-06-01 the value becomes 2079-06-01.
    static TDateTime TDateToSQLSmalldatetime(TDateTime wartosc, bool tylkoData);
    static TDateTime SQLSmalldatetimeToTDate(TDateTime wartosc, bool tylkoData);
    // A time of day is stored on 2000-01-01, to the minute.
    static TDateTime TTimeToSQLSmalldatetime(TDateTime wartosc);
    static TDateTime SQLSmalldatetimeToTTime(TDateTime wartosc);
    static TRozData FloorMinutes(TRozData wartosc);

private:
    TDateTime m_wartosc;
};
