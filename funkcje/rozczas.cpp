#include "funkcje/rozczas.h"

#include "platform/rtl/sysutils.h"

#include <cmath>

namespace {

// Through Currency first, as the original did: four decimals, then half away from zero.
int roundMinutes(long double x)
{
    const double v = Currency(double(x)).ToDouble();
    const double r = std::floor(std::fabs(v) + 0.5);
    return int(v < 0 ? -r : r);
}

} // namespace

TRozCzas::TRozCzas(TDateTime okres)
{
    *this = okres;
}

TRozCzas &TRozCzas::operator=(int minuty)
{
    m_minuty = minuty;
    return *this;
}

TRozCzas &TRozCzas::operator=(TDateTime okres)
{
    const double t = okres.Val;
    const int sign = t < 0.0 ? -1 : 1;
    const double days = sign > 0 ? std::fabs(std::floor(t)) : std::fabs(std::ceil(t));
    unsigned short h, m, s, ms;
    DecodeTime(TDateTime(std::fabs(t - std::trunc(t))), h, m, s, ms);
    const long double total
        = (long double)days * 1440 + h * 60 + m + (long double)s / 60 + (long double)ms / 60000;
    m_minuty = sign * roundMinutes(total);
    return *this;
}

TRozCzas::operator Variant() const
{
    return Variant(m_minuty);
}

TRozCzas::operator Currency() const
{
    return Currency(m_minuty);
}

TRozCzas::operator TDateTime() const
{
    const TDateTime span = IncMinute(TDateTime(0.0), std::abs(int64_t(m_minuty)));
    return m_minuty < 0 ? TDateTime(-span.Val) : span;
}

TRozCzas TRozCzas::operator+(const TRozCzas &o) const
{
    return TRozCzas(m_minuty + o.m_minuty);
}

TRozCzas TRozCzas::operator-(const TRozCzas &o) const
{
    return TRozCzas(m_minuty - o.m_minuty);
}

TRozCzas TRozCzas::operator*(const TRozCzas &o) const
{
    return TRozCzas(m_minuty * o.m_minuty);
}

TRozCzas &TRozCzas::operator+=(const TRozCzas &o)
{
    m_minuty += o.m_minuty;
    return *this;
}

TRozCzas &TRozCzas::operator-=(const TRozCzas &o)
{
    m_minuty -= o.m_minuty;
    return *this;
}

void TRozCzas::FromDoubleGM(double godziny)
{
    m_minuty = roundMinutes((long double)godziny * 60);
}

double TRozCzas::ToDoubleGM() const
{
    return double((long double)m_minuty * (1.0L / 60.0L));
}

QString TRozCzas::ToStr(bool dziesietnie, QString tekstZera) const
{
    const QChar decimal = FormatSettings.DecimalSeparator;
    const QChar time = FormatSettings.TimeSeparator;
    if (m_minuty == 0) {
        if (dziesietnie)
            tekstZera.replace(time, decimal);
        else
            tekstZera.replace(decimal, time);
        return tekstZera;
    }
    if (dziesietnie)
        return FormatFloat(QStringLiteral("0.00"), ToDoubleGM());
    const int n = std::abs(m_minuty);
    const int hours = n / 60;
    const int rest = n - hours * 60;
    return (m_minuty < 0 ? QStringLiteral("-") : QString()) + QString::number(hours) + time
        + (rest < 10 ? QStringLiteral("0") : QString()) + QString::number(rest);
}

QString TRozCzas::GetCzasString() const
{
    const int d = m_minuty / 1440;
    const int r = m_minuty % 1440;
    return QStringLiteral("%1d %2h %3m ").arg(d).arg(r / 60).arg(r % 60);
}
