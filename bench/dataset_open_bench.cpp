// Opening a dataset of 100,000 and 1,000,000 rows against reading the same query with the bare
// SQLite API. Prints both times and their ratio.
#include "platform/ado/adodb.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

namespace {

double seconds(const std::chrono::steady_clock::time_point &start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Creates the table in the given file and fills it with ids 1 to rows; main calls it on files in a
// new temporary folder, so the table never exists beforehand.
void fill(const QString &file, int rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "create table pozycja (id int primary key, nazwa nvarchar(50), kwota money, "
                 "data datetime, aktywny bit, uwagi nvarchar(100))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    // The recursive query generates the rows inside SQLite, so the whole fill is one statement and
    // one implicit transaction rather than a commit per row. Row 3 gets kwota 0.75, data
    // 45000.003, aktywny 1 and a null uwagi, as does every third row.
    sqlite3_prepare_v2(db,
                       "insert into pozycja with recursive n(x) as (select 1 union all select x + 1 "
                       "from n where x < ?1) select x, 'Pozycja numer ' || x, x * 0.25, "
                       "45000 + x / 1000.0, x % 2, case when x % 3 = 0 then null else 'uwagi' end from n",
                       -1, &insert, nullptr);
    // The bound value ends the recursion: x grows while it is below rows, so the last id equals
    // rows. With 1, only the starting row is inserted.
    sqlite3_bind_int(insert, 1, rows);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// Reads every cell once, as a program on the bare API would.
double bare(const QString &file, const char *sql, long long *checksum)
{
    // The clock starts before the file is opened, so opening, preparing, reading and closing all
    // count.
    const auto start = std::chrono::steady_clock::now();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    long long sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // The type is asked per cell because it can vary within a column: kwota has numeric
            // affinity, so row 1 holds the float 0.25 but row 4 the integer 1. Nulls add nothing
            // to the sum.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sum += sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: sum += (long long)sqlite3_column_double(st, c); break;
            case SQLITE_TEXT:
                sum += (long long)(sqlite3_column_text(st, c)[0]) + sqlite3_column_bytes(st, c);
                break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    *checksum = sum;
    return seconds(start);
}

// Times the same query through the ADO classes, connection set-up included, and hands back the
// record count through count.
double dataset(const QString &folder, const char *sql, int *count)
{
    const auto start = std::chrono::steady_clock::now();
    TADOConnection connection;
    connection.SetConnectionString("Provider=SQLOLEDB.1;Data Source=" + folder
                                   + ";Initial Catalog=KolmarMDF");
    TADOQuery query;
    query.SetConnection(&connection);
    // The query text has no parameters to look for.
    query.SetParamCheck(false);
    query.SQL()->SetText(QString::fromUtf8(sql));
    query.Open();
    *count = query.RecordCount();
    return seconds(start);
}

} // namespace

int main()
{
    const char *sql = "select id, nazwa, kwota, data, aktywny, uwagi from pozycja";
    for (int rows : {100000, 1000000}) {
        // Each size gets its own folder, deleted with its databases when the iteration ends.
        QTemporaryDir dir;
        const QString main = QDir(dir.path()).filePath("KolmarMDF.db");
        fill(main, rows);
        fill(QDir(dir.path()).filePath("KolmarKONFIG.db"), 1);
        long long checksum = 0;
        int count = 0;
        // A warm-up of each, then the best of three.
        bare(main, sql, &checksum);
        dataset(dir.path(), sql, &count);
        // The starting values exceed any real run, so the first measurement replaces them.
        double bareBest = 1e9, dataSetBest = 1e9;
        for (int i = 0; i < 3; ++i) {
            bareBest = std::min(bareBest, bare(main, sql, &checksum));
            dataSetBest = std::min(dataSetBest, dataset(dir.path(), sql, &count));
        }
        // A ratio above 1 means the dataset is slower: 0.100 s bare against 0.250 s gives 2.50.
        std::printf("%8d rows: bare SQLite %.3f s, dataset open %.3f s (%d rows), ratio %.2f\n",
                    rows, bareBest, dataSetBest, count, dataSetBest / bareBest);
    }
    return 0;
}
