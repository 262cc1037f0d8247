// TRozCzas: a signed working-time span in whole minutes.
#pragma once

#include "funkcje/export.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/variant.h"

#include <QString>

class FUNKCJE_EXPORT TRozCzas
{
public:
    TRozCzas() = default;
    TRozCzas(const TRozCzas &) = default;
    TRozCzas(int minuty)
        : m_minuty(minuty)
    { }
    TRozCzas(TDateTime okres);

    TRozCzas &operator=(const TRozCzas &) = default;
    TRozCzas &operator=(int minuty);
    TRozCzas &operator=(TDateTime okres);

    operator int() const { return m_minuty; }
    operator Variant() const;
    operator Currency() const;
    operator TDateTime() const;

    bool operator==(const TRozCzas &o) const { return m_minuty == o.m_minuty; }
    bool operator!=(const TRozCzas &o) const { return m_minuty != o.m_minuty; }
    bool operator<(const TRozCzas &o) const { return m_minuty < o.m_minuty; }
    bool operator>(const TRozCzas &o) const { return m_minuty > o.m_minuty; }
    bool operator<=(const TRozCzas &o) const { return !(*this > o); }
    bool operator>=(const TRozCzas &o) const { return !(*this < o); }

    TRozCzas operator+(const TRozCzas &o) const;
    TRozCzas operator-(const TRozCzas &o) const;
    TRozCzas operator*(const TRozCzas &o) const;
    TRozCzas &operator+=(const TRozCzas &o);
    TRozCzas &operator-=(const TRozCzas &o);

    // Hours as a number: 1.5 sets 90 minutes.
    void FromDoubleGM(double godziny);
    double ToDoubleGM() const;
    // "h:mm", or decimal hours "0.00" in the locale; zero gives zeroText in the chosen form.
    QString ToStr(bool dziesietnie, QString tekstZera) const;
    // "<d>d <h>h <m>m ".
    QString GetCzasString() const;

private:
    int m_minuty = 0;
};
