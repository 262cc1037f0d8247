// Currency: a 64-bit integer scaled by 10000, so exactly four decimal places.
#pragma once

#include <QString>
#include <compare>
#include <cstdint>

class Currency
{
public:
    int64_t Val = 0; // the amount times 10000

    Currency() = default;
    Currency(int value) : Val(int64_t(value) * 10000) {}
    Currency(int64_t value) : Val(value * 10000) {}
    // Rounds to four decimal places, halves to even as the FPU's conversion does.
    Currency(double value);

    static Currency FromScaled(int64_t scaled)
    {
        Currency c;
        c.Val = scaled;
        return c;
    }

    double ToDouble() const { return double(Val) / 10000.0; }
    explicit operator double() const { return ToDouble(); }
    // Whole part, rounded half to even.
    int64_t Round() const;
    int64_t Trunc() const { return Val / 10000; }
    QString ToString() const; // CurrToStr: shortest text with the locale's decimal separator

    Currency operator-() const { return FromScaled(-Val); }
    Currency operator+(const Currency &o) const { return FromScaled(Val + o.Val); }
    Currency operator-(const Currency &o) const { return FromScaled(Val - o.Val); }
    Currency operator*(const Currency &o) const;
    Currency operator/(const Currency &o) const; // raises EDivByZero
    Currency &operator+=(const Currency &o) { Val += o.Val; return *this; }
    Currency &operator-=(const Currency &o) { Val -= o.Val; return *this; }
    Currency &operator*=(const Currency &o) { return *this = *this * o; }
    Currency &operator/=(const Currency &o) { return *this = *this / o; }

    bool operator==(const Currency &o) const = default;
    std::strong_ordering operator<=>(const Currency &o) const = default;
};

QString CurrToStr(Currency value);
Currency StrToCurr(const QString &text); // raises EConvertError
