// The list grid over 100,000 and 1,000,000 rows: opening the list dataset with the grid bound to
// it, sorting it and scrolling through it, against reading the same query with the bare SQLite
// API. Prints the times and the ratios.
#include "platform/vcl/forms.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdbgrid.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sqlite3.h>

namespace {

double seconds(const std::chrono::steady_clock::time_point &start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void fill(const QString &file, int rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "create table pozycja (id int primary key, guid uniqueidentifier, "
                 "nazwa nvarchar(50), kwota money, data datetime, uwagi nvarchar(100))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into pozycja with recursive n(x) as (select 1 union all select x + 1 "
                       "from n where x < ?1) select x, printf('{%08X-0000-0000-0000-000000000000}', "
                       "x), 'Pozycja numer ' || (x * 7919 % ?1), x * 0.25, 45000 + x / 1000.0, "
                       "case when x % 3 = 0 then null else 'uwagi' end from n",
                       -1, &insert, nullptr);
    sqlite3_bind_int(insert, 1, rows);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

double bare(const QString &file, const char *sql)
{
    const auto start = std::chrono::steady_clock::now();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    long long sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c)
            sum += sqlite3_column_bytes(st, c);
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (sum < 0)
        std::abort();
    return seconds(start);
}

struct GridTimes
{
    double open = 0;   // dataset open with the grid binding its rows
    double sort = 0;   // client sort and the grid's rows bound again
    double scroll = 0; // one jump of the top row and the paint of the rows on screen
    unsigned rows = 0;
};

GridTimes grid(const QString &folder, const char *sql)
{
    GridTimes t;
    TADOConnection connection;
    connection.SetConnectionString("Provider=SQLOLEDB.1;Data Source=" + folder
                                   + ";Initial Catalog=KolmarMDF");
    TForm *form = vcl::Create<TForm>(nullptr);
    TVDXADODataSet lista(nullptr);
    lista.SetConnection(&connection);
    lista.SetParamCheck(false);
    lista.SetCommandText(QString::fromUtf8(sql));
    TDataSource source(nullptr);
    source.SetDataSet(&lista);
    auto *g = new TVDXVirtualDBGrid(form);
    g->SetParent(form);
    g->SetBounds(0, 0, 900, 600);
    for (const char *field : {"id", "nazwa", "kwota", "data", "uwagi"})
        g->Columns()->Add()->SetFieldName(QString::fromLatin1(field));
    g->SetDataSource(&source);

    auto start = std::chrono::steady_clock::now();
    lista.Open();
    t.open = seconds(start);
    t.rows = g->RootNodeCount();

    start = std::chrono::steady_clock::now();
    lista.SetSort("nazwa ASC,id  ASC");
    g->RefreshRows();
    t.sort = seconds(start);

    std::mt19937 random(7);
    const int jumps = 200;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < jumps; ++i) {
        g->SetTopNode(g->NodeAt(unsigned(random() % t.rows)));
        g->Snapshot();
    }
    t.scroll = seconds(start) / jumps;
    vcl::Free(form);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const char *sql = "select id, guid, nazwa, kwota, data, uwagi from pozycja";
    for (int rows : {100000, 1000000}) {
        QTemporaryDir dir;
        const QString main = QDir(dir.path()).filePath("KolmarMDF.db");
        fill(main, rows);
        fill(QDir(dir.path()).filePath("KolmarKONFIG.db"), 1);
        bare(main, sql);
        grid(dir.path(), sql);
        double bareBest = 1e9;
        GridTimes best{1e9, 1e9, 1e9, 0};
        for (int i = 0; i < 3; ++i) {
            bareBest = std::min(bareBest, bare(main, sql));
            const GridTimes t = grid(dir.path(), sql);
            best.open = std::min(best.open, t.open);
            best.sort = std::min(best.sort, t.sort);
            best.scroll = std::min(best.scroll, t.scroll);
            best.rows = t.rows;
        }
        std::printf("%8d rows: bare SQLite %.3f s; list open with grid %.3f s (ratio %.2f), "
                    "sort %.3f s (ratio %.2f), scroll and paint %.2f ms (%u rows bound)\n",
                    rows, bareBest, best.open, best.open / bareBest, best.sort,
                    best.sort / bareBest, best.scroll * 1000, best.rows);
    }
    return 0;
}
