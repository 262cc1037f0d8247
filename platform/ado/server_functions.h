// The original server's built-in functions the system's SQL texts call and SQLite lacks:
// datepart, dateadd, datalength and len, dates as day numbers since 1900-01-01.
#pragma once

struct sqlite3;

namespace ado {

// Puts them on a connection's database as it opens.
void installServerFunctions(sqlite3 *db);

} // namespace ado
