// What the native procedure bodies share: their parameter lists, reading parameter values, and
// a savepoint that makes one body's statements stand or fall together.
#pragma once

#include "platform/ado/procedures.h"

namespace hostdb::support {

inline ado::ProcedureParameter In(const char *name, TFieldType type, int size = 0)
{
    return { QString::fromLatin1(name), type, pdInput, size, type == ftInteger ? 10 : 0 };
}

inline ado::ProcedureParameter InOut(const char *name, TFieldType type, int size = 0)
{
    return { QString::fromLatin1(name), type, pdInputOutput, size, type == ftInteger ? 10 : 0 };
}

// A parameter's value; a null or empty one reads as the fallback, "" or false.
inline int IntValue(const Variant &v, int fallback = 0)
{
    return v.IsNull() || v.IsEmpty() ? fallback : v.toInt();
}

inline bool FlagValue(const Variant &v)
{
    return !v.IsNull() && !v.IsEmpty() && v.toBool();
}

inline QString TextValue(const Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? QString() : v.toString();
}

// Whether `sql` (binding :id) finds a row; no id finds nothing.
inline bool RowExists(ado::ProcedureCall &call, const QString &sql, int id)
{
    return id > 0 && !call.Scalar(sql, { { QStringLiteral(":id"), id } }).IsNull();
}

// Updates the row `sql` names by :id with the values.
inline void UpdateRow(ado::ProcedureCall &call, const QString &sql, ado::NamedValues values, int id)
{
    values.emplace_back(QStringLiteral(":id"), id);
    call.Execute(sql, values);
}

// Inserts the row and hands its new key back through the key parameter.
inline void InsertRow(ado::ProcedureCall &call, const QString &sql, const ado::NamedValues &values,
    const char *keyParameter)
{
    call.Execute(sql, values);
    call.SetParam(QString::fromLatin1(keyParameter),
        call.Scalar(QStringLiteral("select last_insert_rowid()")));
}

// Synchronisation with the central database is running: saves wait for it to end.
inline bool SyncInProgress(ado::ProcedureCall &call)
{
    const Variant w = call.Scalar(QStringLiteral(
        "select wartosc from ustawienia where co = 'synchronizacja_w_toku' and kod = 'ALL'"
        " and id_f is null and id_u is null"));
    return !w.IsNull() && w.toString().trimmed() == QLatin1String("1");
}

// Makes the statements of one body stand or fall together, also outside a transaction: a
// replacement whose insert fails keeps the row it was to replace.
class Savepoint
{
public:
    Savepoint(ado::ProcedureCall &call, const char *name)
        : m_call(call)
        , m_name(QString::fromLatin1(name))
    {
        m_call.Execute(QStringLiteral("savepoint ") + m_name);
    }
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    ~Savepoint()
    {
        if (!m_open)
            return;
        try {
            m_call.Execute(QStringLiteral("rollback to ") + m_name);
            m_call.Execute(QStringLiteral("release ") + m_name);
        } catch (...) {
            // A transaction the server rolled back has no savepoint left; the error on its way
            // out says why.
        }
    }
    void Commit()
    {
        m_call.Execute(QStringLiteral("release ") + m_name);
        m_open = false;
    }

private:
    ado::ProcedureCall &m_call;
    QString m_name;
    bool m_open = true;
};

} // namespace hostdb::support
