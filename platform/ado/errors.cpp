/*
 * Turns failures into TADOError records: SQLite results through errorFromSqlite, an unreachable
 * database through two fixed link errors. The low byte of the code is tested first, then the
 * extended code for constraints or the message text for general errors. A code that no branch
 * claims keeps its own number under state HY000.
 */
#include "platform/ado/errors.h"

#include <sqlite3.h>

namespace ado {

// The low byte of an extended code is the primary code, so busy variants count too:
// SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
bool isBusyCode(int extendedCode)
{
    return (extendedCode & 0xff) == SQLITE_BUSY;
}

TADOError errorFromSqlite(int extendedCode, const QString &message)
{
    const int primary = extendedCode & 0xff;
    if (primary == SQLITE_BUSY)
        return {NativeDeadlock, QStringLiteral("40001"),
                QStringLiteral("The transaction was rolled back: the database is locked by another "
                               "connection (%1).").arg(message)};
    if (primary == SQLITE_INTERRUPT)
        return {NativeTimeout, TimeoutState, QStringLiteral("Query timeout expired")};
    if (primary == SQLITE_CONSTRAINT) {
        // Only the full code tells constraints apart: a unique failure is 2067, whose low byte is
        // just 19, SQLITE_CONSTRAINT. Others, such as NOT NULL, keep SQLite's number.
        switch (extendedCode) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return {NativeDuplicateKey, QStringLiteral("23000"), message};
        case SQLITE_CONSTRAINT_FOREIGNKEY:
        case SQLITE_CONSTRAINT_CHECK:
            return {NativeConstraint, QStringLiteral("23000"), message};
        default:
            return {extendedCode, QStringLiteral("23000"), message};
        }
    }
    if (primary == SQLITE_ERROR) {
        // SQLITE_ERROR covers many failures, so the message text decides, matched with case.
        if (message.startsWith(QLatin1String("no such table"))
            || message.startsWith(QLatin1String("no such column"))
            || message.startsWith(QLatin1String("no such view"))
            || message.startsWith(QLatin1String("no such function"))
            || message.startsWith(QLatin1String("no such table function")))
            return {NativeMissingObject, QStringLiteral("42S02"), message};
        if (message.contains(QLatin1String("syntax error"))
            || message.startsWith(QLatin1String("incomplete input"))
            || message.startsWith(QLatin1String("unrecognized token")))
            return {NativeSyntax, QStringLiteral("42000"), message};
    }
    return {extendedCode, QStringLiteral("HY000"), message};
}

TADOError serverLostError(const QString &what)
{
    return {NativeLinkFailure, QStringLiteral("08S01"),
            QStringLiteral("Communication link failure: the database %1 is gone.").arg(what)};
}

TADOError serverNotFoundError(const QString &what)
{
    return {NativeServerNotFound, QStringLiteral("08001"),
            QStringLiteral("The server does not exist or access was denied (%1).").arg(what)};
}

} // namespace ado
