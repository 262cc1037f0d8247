// Helper process for the lock contention test: takes the write lock of a database file, says
// "locked" on stdout and holds the lock until a line arrives on stdin.
#include <cstdio>
#include <sqlite3.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 3;
    if (sqlite3_exec(db, "begin immediate; insert into licznik values (100)", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        return 4;
    std::puts("locked");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 5;
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
