#include "funkcje/rozdata.h"

#include "platform/rtl/sysutils.h"

namespace {

const TDateTime kSmalldatetimeFirst = EncodeDate(1900, 1, 1);
// Not the type's own last day: what this class lets through and puts in place of any date
// out of range.
const TDateTime kSmalldatetimeLimit = EncodeDate(2079, 6, 1);

} // namespace

TRozData::TRozData(const QString &tekst)
    : m_wartosc(StrToDateTime(tekst))
{ }

TRozData::TRozData(unsigned short rok, unsigned short miesiac, unsigned short dzien)
    : m_wartosc(EncodeDate(rok, miesiac, dzien))
{ }

TRozData::TRozData(unsigned short godzina, unsigned short minuta, unsigned short sekunda,
    unsigned short milisekunda)
    : m_wartosc(EncodeTime(godzina, minuta, sekunda, milisekunda))
{ }

TRozData::TRozData(unsigned short rok, unsigned short miesiac, unsigned short dzien,
    unsigned short godzina, unsigned short minuta, unsigned short sekunda,
    unsigned short milisekunda)
    : m_wartosc(EncodeDateTime(rok, miesiac, dzien, godzina, minuta, sekunda, milisekunda))
{ }

bool TRozData::operator==(const TRozData &o) const
{
    return SameDateTime(m_wartosc, o.m_wartosc);
}

bool TRozData::operator!=(const TRozData &o) const
{
    return !(*this == o);
}

bool TRozData::operator<(const TRozData &o) const
{
    return CompareDateTime(m_wartosc, o.m_wartosc) == LessThanValue;
}

bool TRozData::operator>(const TRozData &o) const
{
    return CompareDateTime(m_wartosc, o.m_wartosc) == GreaterThanValue;
}

bool TRozData::operator<=(const TRozData &o) const
{
    return !(*this > o);
}

bool TRozData::operator>=(const TRozData &o) const
{
    return !(*this < o);
}

TDateTime TRozData::ToSQLSmalldatetime(TDateTime wartosc, bool tylkoData)
{
    if (wartosc.Val < kSmalldatetimeFirst.Val)
        return TTimeToSQLSmalldatetime(wartosc);
    return TDateToSQLSmalldatetime(wartosc, tylkoData);
}

TDateTime TRozData::ToSQLSmalldatetime(bool tylkoData) const
{
    return ToSQLSmalldatetime(m_wartosc, tylkoData);
}

TDateTime TRozData::TDateToSQLSmalldatetime(TDateTime wartosc, bool tylkoData)
{
    const TDateTime t = RecodeMilliSecond(wartosc, 0);
    if (CompareDateTime(t, kSmalldatetimeFirst) == LessThanValue
        || CompareDateTime(t, kSmalldatetimeLimit) == GreaterThanValue)
        return kSmalldatetimeLimit;
    return tylkoData ? StartOfTheDay(t) : t;
}

TDateTime TRozData::SQLSmalldatetimeToTDate(TDateTime wartosc, bool tylkoData)
{
    return tylkoData ? StartOfTheDay(wartosc) : wartosc;
}

TDateTime TRozData::TTimeToSQLSmalldatetime(TDateTime wartosc)
{
    unsigned short h, m, s, ms;
    DecodeTime(wartosc, h, m, s, ms);
    return TDateTime(EncodeDate(2000, 1, 1).Val + EncodeTime(h, m, 0, 0).Val);
}

TDateTime TRozData::SQLSmalldatetimeToTTime(TDateTime wartosc)
{
    unsigned short h, m, s, ms;
    DecodeTime(wartosc, h, m, s, ms);
    return EncodeTime(h, m, 0, 0);
}

TRozData TRozData::FloorMinutes(TRozData wartosc)
{
    return TRozData(RecodeMilliSecond(RecodeSecond(wartosc.m_wartosc, 0), 0));
}
