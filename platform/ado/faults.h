// Fault injection for tests: per database file (or per data-source folder, which stands for
// the server), for every connection on it in this process.
#pragma once

#include "platform/ado/errors.h"

#include <QString>
#include <functional>
#include <optional>

namespace ado::faults {

// The next `count` statements run on the file fail with this error (procedure calls count,
// and so does each statement a procedure body runs).
void failNext(const QString &path, int count, int nativeError, const QString &sqlState,
              const QString &message);

// While set, connections to the file (or to any file in the folder) cannot be opened, and
// statements on connections already open fail as on a lost server.
void setUnreachable(const QString &path, bool unreachable);

// Called before every statement run on the file (counted as failNext counts them), before a
// fault set for it applies: tests end a process there as a crash would.
void setStatementHook(const QString &path, std::function<void()> hook);

// Removes the faults set for one path, or for all.
void clear(const QString &path);
void clearAll();

// For the connections: the paths a connection is on (its file and its folder).
bool isUnreachable(const QString &file, const QString &folder);
std::optional<TADOError> takeStatementFault(const QString &file, const QString &folder);

} // namespace ado::faults
