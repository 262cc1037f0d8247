// Variant: a tagged value with the original's type codes. Unassigned (varEmpty) and Null are
// distinct. Conversions are the named to*() members (or static_cast); they raise
// EVariantTypeCastError where the original does, e.g. Null to a number or a text.
#pragma once

#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/guid.h"

#include <QString>
#include <QVariant>
#include <cstdint>

using TVarType = uint16_t;

enum : TVarType {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varDispatch = 0x0009,
    varError = 0x000A,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varUnknown = 0x000D,
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varUInt64 = 0x0015,
    varString = 0x0100,
    varUString = 0x0102,
    varTypeMask = 0x0FFF,
};

class Variant
{
public:
    Variant() = default; // Unassigned
    Variant(int v) : m_type(varInteger), m_int(v) {}
    Variant(short v) : m_type(varSmallint), m_int(v) {}
    Variant(signed char v) : m_type(varShortInt), m_int(v) {}
    Variant(unsigned char v) : m_type(varByte), m_int(v) {}
    Variant(unsigned short v) : m_type(varWord), m_int(v) {}
    Variant(unsigned int v) : m_type(varLongWord), m_int(v) {}
    Variant(long v) : m_type(varInt64), m_int(v) {}
    Variant(long long v) : m_type(varInt64), m_int(v) {}
    Variant(unsigned long v) : m_type(varUInt64), m_int(int64_t(v)) {}
    Variant(unsigned long long v) : m_type(varUInt64), m_int(int64_t(v)) {}
    Variant(double v) : m_type(varDouble), m_double(v) {}
    Variant(float v) : m_type(varSingle), m_double(v) {}
    Variant(bool v) : m_type(varBoolean), m_int(v ? 1 : 0) {}
    Variant(Currency v) : m_type(varCurrency), m_int(v.Val) {}
    Variant(TDateTime v) : m_type(varDate), m_double(v.Val) {}
    Variant(const QString &v) : m_type(varUString), m_string(v) {}
    Variant(const char16_t *v) : m_type(varUString), m_string(QString::fromUtf16(v)) {}
    Variant(const char *v) : m_type(varUString), m_string(QString::fromUtf8(v)) {}
    Variant(const wchar_t *v) : m_type(varUString), m_string(QString::fromWCharArray(v)) {}
    Variant(const TGUID &v); // its text in braces

    static Variant Empty() { return Variant(); }
    static Variant NullValue();

    TVarType VarType() const { return m_type; }
    bool IsEmpty() const { return m_type == varEmpty; }
    bool IsNull() const { return m_type == varNull; }
    bool IsString() const;
    bool IsNumeric() const; // integer, floating, currency or boolean codes
    bool IsOrdinal() const; // integer codes and boolean

    // Unassigned gives 0 / "" / false; Null raises. Texts are read with FormatSettings.
    int toInt() const;
    int64_t toInt64() const;
    double toDouble() const;
    bool toBool() const;
    QString toString() const;
    Currency toCurrency() const;
    TDateTime toDateTime() const;
    TGUID toGUID() const; // raises EConvertError on bad text

    explicit operator int() const { return toInt(); }
    explicit operator int64_t() const { return toInt64(); }
    explicit operator double() const { return toDouble(); }
    explicit operator bool() const { return toBool(); }
    explicit operator QString() const { return toString(); }
    explicit operator Currency() const { return toCurrency(); }
    explicit operator TDateTime() const { return toDateTime(); }

    // Casts in place to a type code; raises EVariantTypeCastError and leaves the value as it
    // was when the value does not convert.
    void ChangeType(TVarType type);
    Variant AsType(TVarType type) const;

    // Equality: Null equals only Null, Unassigned only Unassigned or an empty/zero value of its
    // partner's kind; numbers compare as numbers, texts case-sensitively, a text against a
    // number as a number.
    bool operator==(const Variant &o) const;
    bool operator!=(const Variant &o) const { return !(*this == o); }
    // Ordering: Null before everything else, then as for equality.
    bool operator<(const Variant &o) const;
    bool operator>(const Variant &o) const { return o < *this; }
    bool operator<=(const Variant &o) const { return !(o < *this); }
    bool operator>=(const Variant &o) const { return !(*this < o); }

    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant &v);

private:
    TVarType m_type = varEmpty;
    int64_t m_int = 0;      // integer codes, boolean (0/1), currency (scaled)
    double m_double = 0.0;  // floating codes and dates
    QString m_string;
};

Variant Unassigned();
Variant Null();

inline TVarType VarType(const Variant &v) { return v.VarType(); }
inline bool VarIsNull(const Variant &v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant &v) { return v.IsEmpty(); }
inline bool VarIsClear(const Variant &v) { return v.IsEmpty(); }
bool VarIsStr(const Variant &v);
bool VarIsNumeric(const Variant &v);
// Null and Unassigned give "".
QString VarToStr(const Variant &v);
QString VarToStrDef(const Variant &v, const QString &def);
void VarCast(Variant &dest, const Variant &source, TVarType type);
Variant VarAsType(const Variant &v, TVarType type);
QString VarTypeAsText(TVarType type);
