/*
 * Converts, compares and exchanges values that carry their type at run time. The type code in
 * m_type decides which field holds the value: m_int for integers, booleans and scaled currency,
 * m_double for floats and dates, m_string for text. The to... methods switch on that code, AsType
 * builds on them to make a variant of another type, and both comparison operators go through
 * compareValues. Empty converts as zero, false or empty text, while Null refuses conversion to a
 * value; a conversion that cannot be done ends in castError.
 */
#include "platform/rtl/variant.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace {

// Codes whose m_int is the value itself. Boolean and Currency use m_int too but stay out, because
// theirs must be translated first: a stored 1 reads as -1 for True, and currency is scaled.
bool isIntegerCode(TVarType t)
{
    switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
        return true;
    default:
        return false;
    }
}

bool isFloatCode(TVarType t)
{
    return t == varSingle || t == varDouble;
}

bool isStringCode(TVarType t)
{
    return t == varOleStr || t == varString || t == varUString;
}

// Being noreturn, it can end a function that returns a value, with no return after it.
[[noreturn]] void castError(TVarType from, TVarType to)
{
    throw EVariantTypeCastError(
        QStringLiteral("Could not convert variant of type (%1) into type (%2)")
            .arg(VarTypeAsText(from), VarTypeAsText(to)));
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
// limits are -2^63, which fits, and 2^63, which does not, hence < on one side and >= on the other.
// They are tested before the cast, since casting a double out of range is undefined.
int64_t roundEven(double v, TVarType from, TVarType to)
{
    const double r = std::nearbyint(v);
    if (!std::isfinite(r) || r < -9.2233720368547758e18 || r >= 9.2233720368547758e18)
        castError(from, to);
    return int64_t(r);
}

} // namespace

// A GUID is kept as text, and toGUID parses it back from there.
Variant::Variant(const TGUID &v) : m_type(varUString), m_string(GUIDToString(v)) {}

Variant Variant::NullValue()
{
    Variant v;
    v.m_type = varNull;
    return v;
}

Variant Unassigned()
{
    return Variant();
}

Variant Null()
{
    return Variant::NullValue();
}

bool Variant::IsString() const
{
    return isStringCode(m_type);
}

bool Variant::IsNumeric() const
{
    // Dates are not numeric here, though they hold a double; toDateTime and kindOf name varDate
    // themselves for that reason.
    return isIntegerCode(m_type) || isFloatCode(m_type) || m_type == varCurrency
        || m_type == varBoolean;
}

bool Variant::IsOrdinal() const
{
    return isIntegerCode(m_type) || m_type == varBoolean;
}

int64_t Variant::toInt64() const
{
    if (isIntegerCode(m_type))
        return m_int;
    switch (m_type) {
    case varEmpty:
        return 0;
    case varBoolean:
        return m_int ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
        return roundEven(m_double, m_type, varInt64);
    case varCurrency:
        return Currency::FromScaled(m_int).Round();
    case varOleStr:
    case varString:
    case varUString: {
        int64_t i = 0;
        // Whole numbers are tried first, because a double would lose digits past 2^53:
        // 9007199254740993 would come out as 9007199254740992. Text with a fraction is then
        // rounded as floats are, and last come the words that toString writes for booleans.
        if (TryStrToInt64(m_string, i))
            return i;
        double d = 0;
        if (TryStrToFloat(m_string, d))
            return roundEven(d, m_type, varInt64);
        if (m_string.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return -1;
        if (m_string.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return 0;
        break;
    }
    default:
        break;
    }
    castError(m_type, varInt64);
}

// A value that converts but does not fit names Integer in its error, while text that is no number
// fails earlier, inside toInt64, and names Int64.
int Variant::toInt() const
{
    const int64_t v = toInt64();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        castError(m_type, varInteger);
    return int(v);
}

double Variant::toDouble() const
{
    if (isIntegerCode(m_type))
        return m_type == varUInt64 ? double(uint64_t(m_int)) : double(m_int);
    switch (m_type) {
    case varEmpty:
        return 0.0;
    case varBoolean:
        return m_int ? -1.0 : 0.0;
    case varSingle:
    case varDouble:
    case varDate:
        return m_double;
    case varCurrency:
        return Currency::FromScaled(m_int).ToDouble();
    case varOleStr:
    case varString:
    case varUString: {
        // The words True and False are not tried here, unlike in toInt64.
        double d = 0;
        if (TryStrToFloat(m_string, d))
            return d;
        break;
    }
    default:
        break;
    }
    castError(m_type, varDouble);
}

bool Variant::toBool() const
{
    // Scaled currency needs no unscaling for this test, as only a zero amount has a zero scaled
    // value.
    if (isIntegerCode(m_type) || m_type == varBoolean || m_type == varCurrency)
        return m_int != 0;
    switch (m_type) {
    case varEmpty:
        return false;
    case varSingle:
    case varDouble:
    case varDate:
        return m_double != 0.0;
    case varOleStr:
    case varString:
    case varUString:
        // Turns the parser's exception into the cast error the other conversions raise, so callers
        // have one kind to catch.
        try {
            return StrToBool(m_string);
        } catch (const EConvertError &) {
            castError(m_type, varBoolean);
        }
    default:
        break;
    }
    castError(m_type, varBoolean);
}

QString Variant::toString() const
{
    if (isIntegerCode(m_type))
        return m_type == varUInt64 ? QString::number(qulonglong(m_int))
                                   : QString::number(qlonglong(m_int));
    switch (m_type) {
    case varEmpty:
        return QString();
    case varBoolean:
        return m_int ? QStringLiteral("True") : QStringLiteral("False");
    case varSingle:
    case varDouble:
        return FloatToStr(m_double);
    case varDate:
        return DateTimeToStr(TDateTime(m_double));
    case varCurrency:
        return CurrToStr(Currency::FromScaled(m_int));
    case varOleStr:
    case varString:
    case varUString:
        return m_string;
    default:
        break;
    }
    castError(m_type, varUString);
}

Currency Variant::toCurrency() const
{
    if (m_type == varCurrency)
        return Currency::FromScaled(m_int);
    if (isIntegerCode(m_type) && m_type != varUInt64)
        return Currency(m_int);
    if (m_type == varEmpty)
        return Currency();
    try {
        return Currency(toDouble());
    } catch (const EConvertError &) {
        castError(m_type, varCurrency);
    }
}

TDateTime Variant::toDateTime() const
{
    switch (m_type) {
    case varEmpty:
        return TDateTime();
    case varDate:
    case varSingle:
    case varDouble:
        return TDateTime(m_double);
    case varOleStr:
    case varString:
    case varUString: {
        TDateTime t;
        if (TryStrToDateTime(m_string, t))
            return t;
        break;
    }
    case varNull:
        break;
    default:
        // Integers, currency and booleans count as the date's number, so Integer 5 gives
        // TDateTime(5.0).
        if (IsNumeric())
            return TDateTime(toDouble());
        break;
    }
    castError(m_type, varDate);
}

TGUID Variant::toGUID() const
{
    return StringToGUID(toString());
}

Variant Variant::AsType(TVarType type) const
{
    // Comes before the other tests, so a cast to the variant's own type succeeds for every code,
    // even those the switch below refuses.
    if (type == m_type)
        return *this;
    switch (type) {
    case varEmpty:
        return Variant();
    case varNull:
        return NullValue();
    default:
        break;
    }
    // Refused here and not in the conversions below, so that the error names the type asked for:
    // Null to Byte reports Byte, not Int64.
    if (m_type == varNull)
        castError(m_type, type);
    Variant r;
    switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64: {
        // All integer targets pass through int64 and are then held to the range of their own type:
        // 300 to Byte raises, 255 passes. Int64 keeps the full limits set here.
        const int64_t v = toInt64();
        int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
        switch (type) {
        case varSmallint: lo = -32768; hi = 32767; break;
        case varInteger: lo = std::numeric_limits<int>::min(); hi = std::numeric_limits<int>::max(); break;
        case varShortInt: lo = -128; hi = 127; break;
        case varByte: lo = 0; hi = 255; break;
        case varWord: lo = 0; hi = 65535; break;
        case varLongWord: lo = 0; hi = 4294967295LL; break;
        case varUInt64: lo = 0; break;
        default: break;
        }
        if (v < lo || v > hi)
            castError(m_type, type);
        r.m_int = v;
        break;
    }
    case varSingle:
    case varDouble:
        r.m_double = toDouble();
        // Passing through float cuts the value to what a Single can hold, so 0.1 is kept as about
        // 0.1000000015.
        if (type == varSingle)
            r.m_double = double(float(r.m_double));
        break;
    case varCurrency:
        r.m_int = toCurrency().Val;
        break;
    case varDate:
        r.m_double = toDateTime().Val;
        break;
    case varBoolean:
        r.m_int = toBool() ? 1 : 0;
        break;
    case varOleStr:
    case varString:
    case varUString:
        r.m_string = toString();
        break;
    default:
        castError(m_type, type);
    }
    // The code is set last, once the matching field is filled.
    r.m_type = type;
    return r;
}

// The new value is complete before it is assigned, so a failed cast leaves this variant as it was.
void Variant::ChangeType(TVarType type)
{
    *this = AsType(type);
}

namespace {

enum class Kind { Empty, Null, Number, Text, Other };

Kind kindOf(const Variant &v)
{
    if (v.IsEmpty())
        return Kind::Empty;
    if (v.IsNull())
        return Kind::Null;
    if (v.IsString())
        return Kind::Text;
    // Dates are compared as numbers, by their stored double.
    if (v.IsNumeric() || v.VarType() == varDate)
        return Kind::Number;
    return Kind::Other;
}

// -1, 0, 1; or 2 when the two cannot be compared.
int compareValues(const Variant &a, const Variant &b)
{
    const Kind ka = kindOf(a), kb = kindOf(b);
    // Null is settled first: it equals Null and sorts before everything else, so it does not reach
    // the conversions, which would raise.
    if (ka == Kind::Null || kb == Kind::Null)
        return ka == kb ? 0 : (ka == Kind::Null ? -1 : 1);
    if (ka == Kind::Empty && kb == Kind::Empty)
        return 0;
    if (ka == Kind::Text && kb == Kind::Text) {
        const int c = a.toString().compare(b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Empty reads as empty text beside a text, so the two are equal when the text is empty. Beside
    // a number it goes on to the double comparison and counts as 0.
    if ((ka == Kind::Text && kb == Kind::Empty) || (ka == Kind::Empty && kb == Kind::Text)) {
        const int c = a.toString().compare(b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ka == Kind::Other || kb == Kind::Other)
        return 2;
    try {
        // Whole numbers are compared as int64, since doubles would make 9007199254740992 and
        // 9007199254740993 equal. True counts as -1 here, so it equals Integer -1 and not 1.
        if (a.IsOrdinal() && b.IsOrdinal()) {
            const int64_t x = a.toInt64(), y = b.toInt64();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        if (a.VarType() == varCurrency && b.VarType() == varCurrency) {
            const auto x = a.toCurrency(), y = b.toCurrency();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    } catch (const EVariantError &) {
        return 2;
    }
}

} // namespace

bool Variant::operator==(const Variant &o) const
{
    // The 2 for values that cannot be compared also means not equal.
    return compareValues(*this, o) == 0;
}

bool Variant::operator<(const Variant &o) const
{
    const int c = compareValues(*this, o);
    // Falls back to the order of the texts: number 5 against text "abc" compares "5" with "abc".
    if (c == 2)
        return toString() < o.toString();
    return c < 0;
}

QVariant Variant::toQVariant() const
{
    switch (m_type) {
    case varEmpty:
        return QVariant();
    case varNull:
        // A null pointer value keeps Null apart from Empty, which becomes an invalid QVariant;
        // fromQVariant tells them apart by the same signs.
        return QVariant::fromValue(nullptr);
    case varBoolean:
        return QVariant(m_int != 0);
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
        return QVariant(int(m_int));
    // LongWord reaches 4294967295, more than an int holds, so it travels as a 64-bit number.
    case varLongWord:
    case varInt64:
        return QVariant(qlonglong(m_int));
    case varUInt64:
        return QVariant(qulonglong(m_int));
    case varSingle:
    case varDouble:
        return QVariant(m_double);
    case varCurrency:
        // Currency leaves as a plain double, so fromQVariant cannot tell that it was currency.
        return QVariant(Currency::FromScaled(m_int).ToDouble());
    case varDate: {
        unsigned short y, mo, d, h, mi, s, ms;
        DecodeDateTime(TDateTime(m_double), y, mo, d, h, mi, s, ms);
        return QVariant(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)));
    }
    default:
        return QVariant(m_string);
    }
}

Variant Variant::fromQVariant(const QVariant &v)
{
    if (!v.isValid())
        return Variant();
    // Only the null pointer type counts as Null. A null of another type goes to its own case below
    // and gives that type's default, such as 0 for an int.
    if (v.isNull() && v.metaType().id() == QMetaType::Nullptr)
        return NullValue();
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return Variant(v.toInt());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return Variant(v.toUInt());
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Variant(static_cast<long long>(v.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Variant(static_cast<unsigned long long>(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(v.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return Variant(EncodeDateTime(dt.date().year(), dt.date().month(), dt.date().day(),
                                      dt.time().hour(), dt.time().minute(), dt.time().second(),
                                      dt.time().msec()));
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return Variant(EncodeDate(d.year(), d.month(), d.day()));
    }
    // Types not listed above are carried as their text, which is empty where Qt has no conversion
    // to a string.
    default:
        return Variant(v.toString());
    }
}

bool VarIsStr(const Variant &v)
{
    return v.IsString();
}

bool VarIsNumeric(const Variant &v)
{
    return v.IsNumeric();
}

QString VarToStr(const Variant &v)
{
    return VarToStrDef(v, QString());
}

QString VarToStrDef(const Variant &v, const QString &def)
{
    // Null is caught before toString, which would raise for it; Empty gives def too, not an empty
    // text.
    if (v.IsNull() || v.IsEmpty())
        return def;
    return v.toString();
}

void VarCast(Variant &dest, const Variant &source, TVarType type)
{
    // AsType returns a separate value, so dest and source may be the same variant.
    dest = source.AsType(type);
}

Variant VarAsType(const Variant &v, TVarType type)
{
    return v.AsType(type);
}

QString VarTypeAsText(TVarType type)
{
    switch (type) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("Smallint");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varOleStr: return QStringLiteral("OleStr");
    case varDispatch: return QStringLiteral("Dispatch");
    case varError: return QStringLiteral("Error");
    case varBoolean: return QStringLiteral("Boolean");
    case varVariant: return QStringLiteral("Variant");
    case varUnknown: return QStringLiteral("Unknown");
    case varShortInt: return QStringLiteral("ShortInt");
    case varByte: return QStringLiteral("Byte");
    case varWord: return QStringLiteral("Word");
    case varLongWord: return QStringLiteral("LongWord");
    case varInt64: return QStringLiteral("Int64");
    case varUInt64: return QStringLiteral("UInt64");
    case varString: return QStringLiteral("String");
    case varUString: return QStringLiteral("UnicodeString");
    // Codes without a name still give text for castError: 300 becomes $012c.
    default: return QStringLiteral("$%1").arg(type, 4, 16, QLatin1Char('0'));
    }
}
