#include "platform/vcl/typinfo.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>

namespace {

int findProperty(const QObject *instance, const QString &name)
{
    if (!instance || name.isEmpty())
        return -1;
    const QMetaObject *mo = instance->metaObject();
    const int exact = mo->indexOfProperty(name.toLatin1().constData());
    if (exact >= 0)
        return exact;
    for (int i = 0; i < mo->propertyCount(); ++i)
        if (name.compare(QLatin1String(mo->property(i).name()), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QMetaProperty requireProperty(const QObject *instance, const QString &name)
{
    const int index = findProperty(instance, name);
    if (index < 0)
        throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(name));
    return instance->metaObject()->property(index);
}

[[noreturn]] void badValue(const QVariant &value, const char *what)
{
    throw EConvertError(
            QStringLiteral("'%1' is not a valid %2 value").arg(value.toString(), what));
}

QVariant convertFor(const QMetaProperty &prop, const QVariant &value)
{
    const bool isText = value.metaType().id() == QMetaType::QString;
    const QString text = value.toString().trimmed();
    if (prop.isEnumType()) {
        if (isText) {
            bool ok = false;
            const int v = prop.enumerator().keyToValue(text.toLatin1().constData(), &ok);
            if (ok)
                return v;
            const int n = text.toInt(&ok);
            if (ok)
                return n;
            badValue(value, "enumeration");
        }
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok)
            badValue(value, "enumeration");
        return n;
    }
    switch (prop.metaType().id()) {
    case QMetaType::Bool:
        if (isText) {
            if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == "1")
                return true;
            if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == "0")
                return false;
            badValue(value, "boolean");
        }
        if (!value.canConvert<bool>())
            badValue(value, "boolean");
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: {
        bool ok = false;
        const qlonglong n = isText ? text.toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok)
            badValue(value, "integer");
        return n;
    }
    case QMetaType::Double: {
        bool ok = false;
        const double d = isText ? text.toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            badValue(value, "floating point");
        return d;
    }
    case QMetaType::QString:
        return value.toString();
    default:
        return value;
    }
}

} // namespace

bool IsPublishedProp(const QObject *instance, const QString &propName)
{
    return findProperty(instance, propName) >= 0;
}

bool IsWritableProp(const QObject *instance, const QString &propName)
{
    const int index = findProperty(instance, propName);
    return index >= 0 && instance->metaObject()->property(index).isWritable();
}

QVariant GetPropValue(const QObject *instance, const QString &propName)
{
    return requireProperty(instance, propName).read(instance);
}

void SetPropValue(QObject *instance, const QString &propName, const QVariant &value)
{
    const QMetaProperty prop = requireProperty(instance, propName);
    if (!prop.isWritable())
        throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(propName));
    const QVariant v = convertFor(prop, value);
    if (!prop.write(instance, v))
        badValue(value, prop.typeName());
}

QObject *GetObjectProp(const QObject *instance, const QString &propName)
{
    const QVariant v = requireProperty(instance, propName).read(instance);
    return v.value<QObject *>();
}
