/*
 * Does decimal arithmetic and text conversion on 64-bit amounts scaled by 10000. Products,
 * quotients and Round go through divRoundEven, with 128-bit intermediates so that the scaling step
 * cannot overflow before the division. Text uses the decimal separator in FormatSettings both
 * ways, so changing that setting changes what StrToCurr accepts.
 */
#include "platform/rtl/currency.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

#include <cmath>

namespace {

// a / b rounded half to even.
int64_t divRoundEven(__int128 a, __int128 b)
{
    if (b < 0) {
        a = -a;
        b = -b;
    }
    __int128 q = a / b;
    __int128 r = a % b;
    // Division truncates toward zero, so a negative remainder is first moved to floor form. For
    // -25000 / 10000, q goes from -2 to -3 and r from -5000 to 5000; the tie then lifts the odd -3
    // to -2.
    if (r < 0) {
        --q;
        r += b;
    }
    const __int128 twice = 2 * r;
    if (twice > b || (twice == b && (q & 1)))
        ++q;
    return int64_t(q);
}

} // namespace

Currency::Currency(double value)
{
    const double scaled = value * 10000.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18)
        throw EConvertError(QStringLiteral("Invalid currency value"));
    Val = int64_t(std::nearbyint(scaled));
}

int64_t Currency::Round() const
{
    return divRoundEven(Val, 10000);
}

Currency Currency::operator*(const Currency &o) const
{
    return FromScaled(divRoundEven(__int128(Val) * o.Val, 10000));
}

Currency Currency::operator/(const Currency &o) const
{
    if (o.Val == 0)
        throw EDivByZero(QStringLiteral("Division by zero"));
    return FromScaled(divRoundEven(__int128(Val) * 10000, o.Val));
}

QString Currency::ToString() const
{
    return CurrToStr(*this);
}

QString CurrToStr(Currency value)
{
    const bool negative = value.Val < 0;
    // Negating the lowest int64_t would overflow, so 1 is added first and put back once the value
    // is unsigned.
    const uint64_t abs = negative ? uint64_t(-(value.Val + 1)) + 1 : uint64_t(value.Val);
    QString text = QString::number(abs / 10000);
    uint64_t frac = abs % 10000;
    if (frac != 0) {
        // 12.05 leaves the fraction 500, padded to 0500 and then trimmed to 05.
        QString digits = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += FormatSettings.DecimalSeparator + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

Currency StrToCurr(const QString &text)
{
    const QString t = text.trimmed();
    const QChar sep = FormatSettings.DecimalSeparator;
    const int dot = int(t.indexOf(sep));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    bool ok = !whole.isEmpty() || !frac.isEmpty();
    bool negative = false;
    QString w = whole;
    if (w.startsWith(QLatin1Char('-')) || w.startsWith(QLatin1Char('+'))) {
        negative = w.startsWith(QLatin1Char('-'));
        w.remove(0, 1);
    }
    for (QChar c : w + frac)
        ok = ok && c.isDigit() && c.unicode() < 128;
    if (!ok || w.size() > 15)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    __int128 scaled = __int128(w.isEmpty() ? 0 : w.toLongLong()) * 10000;
    QString f = frac.left(5).leftJustified(5, QLatin1Char('0'));
    scaled += f.left(4).toInt();
    // A fifth decimal of 5 rounds away from zero here, not to even: 1.00005 becomes 10001 scaled.
    if (f.at(4).digitValue() >= 5)
        scaled += 1;
    return Currency::FromScaled(int64_t(negative ? -scaled : scaled));
}
