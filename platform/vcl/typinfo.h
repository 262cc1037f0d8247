// Published properties by name, over Qt's property system: what translation of forms and
// styling use to set "Caption", "Left", ... on any component.
#pragma once

#include "platform/rtl/exceptions.h"

#include <QString>
#include <QVariant>

class QObject;

// True when the object's class declares the property (names compare ignoring case, as the
// original's do).
bool IsPublishedProp(const QObject *instance, const QString &propName);
bool IsWritableProp(const QObject *instance, const QString &propName);

// EPropertyError for an unknown property.
QVariant GetPropValue(const QObject *instance, const QString &propName);
// EPropertyError for an unknown or read-only property; EConvertError for a value the
// property's type does not take ("True"/"False" and decimal texts convert).
void SetPropValue(QObject *instance, const QString &propName, const QVariant &value);
// The object a property holds, or null; EPropertyError for an unknown property.
QObject *GetObjectProp(const QObject *instance, const QString &propName);
