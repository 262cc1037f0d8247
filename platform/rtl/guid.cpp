/*
 * Converts 128-bit identifiers between their binary fields and the 38-character braced text, and
 * makes new ones through QUuid. TryStringToGUID holds the one parser; StringToGUID wraps it and
 * turns a refusal into EConvertError. Text from GUIDToString parses back to the same value.
 */
#include "platform/rtl/guid.h"

#include "platform/rtl/exceptions.h"

#include <QUuid>

QString GUIDToString(const TGUID &g)
{
    // Zero padding keeps each field at full width: D1 = 0x1A gives 0000001A.
    return QStringLiteral("{%1-%2-%3-%4%5-%6%7%8%9%10%11}")
        .arg(g.D1, 8, 16, QLatin1Char('0'))
        .arg(g.D2, 4, 16, QLatin1Char('0'))
        .arg(g.D3, 4, 16, QLatin1Char('0'))
        .arg(g.D4[0], 2, 16, QLatin1Char('0'))
        .arg(g.D4[1], 2, 16, QLatin1Char('0'))
        .arg(g.D4[2], 2, 16, QLatin1Char('0'))
        .arg(g.D4[3], 2, 16, QLatin1Char('0'))
        .arg(g.D4[4], 2, 16, QLatin1Char('0'))
        .arg(g.D4[5], 2, 16, QLatin1Char('0'))
        .arg(g.D4[6], 2, 16, QLatin1Char('0'))
        .arg(g.D4[7], 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool TryStringToGUID(const QString &text, TGUID &guid)
{
    // Exactly the braced form, hex digits of either case.
    if (text.size() != 38 || text.at(0) != QLatin1Char('{') || text.at(37) != QLatin1Char('}'))
        return false;
    for (int i = 1; i < 37; ++i) {
        const QChar c = text.at(i);
        // Groups of 8-4-4-4-12 digits put the dashes at these places.
        const bool dash = (i == 9 || i == 14 || i == 19 || i == 24);
        if (dash ? c != QLatin1Char('-') : !isxdigit(c.toLatin1()) || c.unicode() > 127)
            return false;
    }
    // The loop has checked the digits, so the conversion needs no error flag.
    auto hex = [&](int from, int len) { return text.mid(from, len).toULongLong(nullptr, 16); };
    TGUID g;
    g.D1 = uint32_t(hex(1, 8));
    g.D2 = uint16_t(hex(10, 4));
    g.D3 = uint16_t(hex(15, 4));
    g.D4[0] = uint8_t(hex(20, 2));
    g.D4[1] = uint8_t(hex(22, 2));
    // i = 5 reads characters 35 and 36, the last before the brace.
    for (int i = 0; i < 6; ++i)
        g.D4[2 + i] = uint8_t(hex(25 + 2 * i, 2));
    // Written only now, so a refused text leaves the caller's value alone.
    guid = g;
    return true;
}

TGUID StringToGUID(const QString &text)
{
    TGUID g;
    if (!TryStringToGUID(text, g))
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(text));
    return g;
}

int CreateGUID(TGUID &guid)
{
    const QUuid u = QUuid::createUuid();
    guid.D1 = u.data1;
    guid.D2 = u.data2;
    guid.D3 = u.data3;
    for (int i = 0; i < 8; ++i)
        guid.D4[i] = u.data4[i];
    return 0;
}

bool IsEqualGUID(const TGUID &a, const TGUID &b)
{
    return a == b;
}
