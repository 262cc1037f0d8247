// TGUID: a 128-bit identifier; its text form is upper-case "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <QString>
#include <compare>
#include <cstdint>

struct TGUID
{
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};

    static TGUID Empty() { return TGUID(); }
    bool IsEmpty() const { return *this == TGUID(); }

    bool operator==(const TGUID &o) const = default;
    std::strong_ordering operator<=>(const TGUID &o) const = default;
};

inline const TGUID GUID_NULL{};

QString GUIDToString(const TGUID &guid);
// Raises EConvertError when the text is not a GUID in braces.
TGUID StringToGUID(const QString &text);
bool TryStringToGUID(const QString &text, TGUID &guid);
// Fills guid with a new random GUID; returns 0 (S_OK).
int CreateGUID(TGUID &guid);
bool IsEqualGUID(const TGUID &a, const TGUID &b);
