// The list frame over 100,000 and 1,000,000 rows: opening the list (set-up with its date range,
// formats, sort and rows), sorting it by a header click, and scrolling through it page by page
// with painting, each against the bare SQLite query of the same rows measured in the same run.
// Prints both times and their ratio.
#include "ramka/ramka_lista_vt.h"

#include "platform/ado/adodb.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal.h"
#include "platform/vdx/vdxadodataset.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

double seconds(const std::chrono::steady_clock::time_point &start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a statement that must succeed: on an error it prints SQLite's message and ends the process
// with code 1, so no figures are printed for a half-built database.
void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(1);
    }
}

// Orders dated within the last 300 days; the flag row keeps the width fitting away.
void fill(const QString &file, int rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    exec(db,
        "create table zlecenie (id int primary key, guid uniqueidentifier, numer nvarchar(30), "
        "kontrahent nvarchar(100), data_zlec datetime, kwota money, zaplacone bit)");
    exec(db,
        "create table ustawienia (id_ust integer primary key, co nvarchar(50), "
        "kod nvarchar(50), id_f int, id_u int, wartosc nvarchar(4000))");
    exec(db,
        "insert into ustawienia (co, kod, id_u, wartosc) values "
        "('lista_zlecen_form_', 'ramka_lista_fr', 0, '1')");
    sqlite3_stmt *insert = nullptr;
    // For x = 1000 the row is 'Z/1000', 'Kontrahent 0', ?2 - 100.01, 250 and 0. As 7919 shares no
    // factor with 1000, the customers cover all 1000 names evenly and out of order, which gives
    // the sort real work. The fraction x / 100000.0 reaches 10 days at 1,000,000 rows, so the
    // oldest order lies just under 309 days before ?2.
    sqlite3_prepare_v2(db,
        "insert into zlecenie with recursive n(x) as (select 1 union all select x + 1 "
        "from n where x < ?1) select x, null, 'Z/' || x, 'Kontrahent ' || (x * 7919 % 1000), "
        "?2 - (x % 300) - x / 100000.0, x * 0.25, x % 2 from n",
        -1, &insert, nullptr);
    sqlite3_bind_int(insert, 1, rows);
    // Dates are stored as day numbers two below Date().Val. The lower bound in main subtracts the
    // same 2, and the two must stay on one scale.
    sqlite3_bind_double(insert, 2, double(int(Date().Val) - 2));
    // One step carries out the whole insert, since it returns no rows.
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// Reads every cell once, as a program on the bare API would.
double bare(const QString &file, const QString &sql, int *count)
{
    // The clock starts before the file is opened, so opening, preparing and closing all count
    // towards the bare time.
    const auto start = std::chrono::steady_clock::now();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    // Collects text lengths and numeric values so that each cell is really fetched. It enters the
    // count only as sum & 0, which is zero, so the count stays the number of rows.
    long long sum = 0;
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++n;
        for (int c = 0; c < columns; ++c)
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                sum += sqlite3_column_bytes(st, c);
            else
                sum += sqlite3_column_int64(st, c);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    *count = n + int(sum & 0);
    return seconds(start);
}

class Tlista_zlecen_frame : public Tramka_lista_vtree
{
public:
    explicit Tlista_zlecen_frame(TComponent *owner)
        : Tramka_lista_vtree(owner)
    {
        SetName(QStringLiteral("lista_zlecen_frame"));
        // Adds a grid column that shows the field's name as its title; columns appear in the order
        // of the calls below.
        const auto kolumna = [this](const char *pole, int szerokosc) {
            TColumn *k = ListaGrid->Columns()->Add();
            k->SetFieldName(QString::fromLatin1(pole));
            k->Title()->SetCaption(QString::fromLatin1(pole));
            k->SetWidth(szerokosc);
        };
        // Not a column of the table: the query supplies it as a constant 0.
        kolumna("czy_zaznaczono_ramka", 24);
        kolumna("numer", 90);
        kolumna("kontrahent", 200);
        kolumna("data_zlec", 100);
        kolumna("kwota", 90);
        kolumna("zaplacone", 70);
        DodajKolumneCheckBox(QStringLiteral("zaplacone"), false);
        KolumnaDaty = QStringLiteral("data_zlec");
        PolaKwotowe.Add(QStringLiteral("kwota"));
        // The columns match those of the bare query in main, so both sides read the same cells;
        // keep the two in step. Only the period differs in form, being parameters here and numbers
        // there.
        Lista->SetCommandText(QStringLiteral(
            "select id, guid, numer, kontrahent, data_zlec, kwota, zaplacone, "
            "0 as czy_zaznaczono_ramka from zlecenie where data_zlec >= :okres_od and "
            "data_zlec <= :okres_do"));
    }
    using Tramka_lista_vtree::OtworzListe;
};

// A window with the list frame on its own connection. main builds a new one for each round, so
// opening is measured each time on a list not opened before.
struct Lista
{
    TForm *okno = nullptr;
    Tlista_zlecen_frame *ramka = nullptr;
    // Destroyed after the destructor's body, so the connection outlives the frame and the dataset
    // using it.
    std::unique_ptr<TADOConnection> polaczenie;

    explicit Lista(const QString &folder)
    {
        polaczenie = std::make_unique<TADOConnection>();
        polaczenie->SetConnectionString(
            "Provider=SQLOLEDB.1;Data Source=" + folder + ";Initial Catalog=KolmarMDF");
        okno = vcl::Create<TForm>(Application);
        // main passes this name to Inicjalizuj, and the flag row in fill holds it with an
        // underscore added, so change them together.
        okno->SetName(QStringLiteral("lista_zlecen_form"));
        okno->SetBounds(0, 0, 1000, 700);
        ramka = vcl::Create<Tlista_zlecen_frame>(okno);
        ramka->SetParent(okno);
        ramka->SetAlign(alClient);
        ramka->Lista->SetConnection(polaczenie.get());
        // Shown here, before main starts its clock, so creating the window does not count as
        // opening the list.
        okno->Show();
    }
    ~Lista()
    {
        ramka->NazwaFormy.clear(); // no host to store a layout in
        // The form owns the frame, which therefore needs no separate release.
        vcl::Free(okno);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // The last argument 1 replaces a platform set in the environment, so painting is measured
    // offscreen on every machine. It has to precede QApplication.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Nobody is there to answer a dialog, so any modal window is reported on stderr and cancelled
    // instead of stopping the run.
    vcl::modal::SetResponder(QStringLiteral("*"), [](vcl::modal::Window &w) {
        std::fprintf(stderr, "unexpected window: %s\n", w.Text.toUtf8().constData());
        w.Close(mrCancel);
    });
    // %1 takes the first day of the month 11 months back: in June, 1 July of the year before. That
    // is at least 334 days ago, beyond the oldest order, and 1000000 lies above every stored day,
    // so the query returns all rows.
    const QString warunek = QStringLiteral("select id, guid, numer, kontrahent, data_zlec, kwota, "
                                           "zaplacone, 0 as czy_zaznaczono_ramka from zlecenie "
                                           "where data_zlec >= %1 and data_zlec <= 1000000");
    for (int wierszy : { 100000, 1000000 }) {
        QTemporaryDir dir;
        const QString plik = QDir(dir.path()).filePath("KolmarMDF.db");
        fill(plik, wierszy);
        fill(QDir(dir.path()).filePath("KolmarKONFIG.db"), 1);

        // The list opens on the last 12 months: the same bound for the bare query.
        const int od = int(IncMonth(EncodeDate(YearOf(Date()), MonthOf(Date()), 1), -11).Val) - 2;
        int n = 0;
        // This time is thrown away; the run brings the file into the system's cache before the
        // timed rounds.
        bare(plik, warunek.arg(od), &n);
        // Starts above any real time, so the first round replaces it and the fastest of three
        // remains.
        double bareOpen = 1e9, bareSort = 1e9;
        for (int i = 0; i < 3; ++i) {
            bareOpen = std::min(bareOpen, bare(plik, warunek.arg(od), &n));
            bareSort
                = std::min(bareSort, bare(plik, warunek.arg(od) + " order by kontrahent, id", &n));
        }

        double otwarcie = 1e9, sortowanie = 1e9, przewijanie = 1e9;
        int pokazane = 0, strony = 0;
        for (int i = 0; i < 3; ++i) {
            Lista lista(dir.path());
            auto start = std::chrono::steady_clock::now();
            lista.ramka->Inicjalizuj(QStringLiteral("bench.dll"), false, 1,
                QStringLiteral("Zlecenia"), lista.okno->Name(), false);
            // Handles the messages waiting after the set-up, so the work they bring counts as part
            // of opening.
            Application->ProcessMessages();
            otwarcie = std::min(otwarcie, seconds(start));
            pokazane = lista.ramka->Lista->RecordCount();

            TVDXVirtualDBGrid *siatka = lista.ramka->ListaGrid;
            const TColumnIndex kontrahent
                = siatka->Columns()->ColumnByFieldName(QStringLiteral("kontrahent"))->Index();
            start = std::chrono::steady_clock::now();
            // The column's index was looked up before the clock started; the snapshot after the
            // sort adds the painting of the new order to the time.
            lista.ramka->SortujWgKolumny(kontrahent);
            siatka->Snapshot();
            sortowanie = std::min(sortowanie, seconds(start));

            // 200 pages spread over the whole list, each painted.
            start = std::chrono::steady_clock::now();
            const unsigned razem = siatka->RootNodeCount();
            strony = 200;
            for (int s = 0; s < strony; ++s) {
                // Spreads the pages evenly from the first node to the last: with 1,000,000 rows, s
                // = 1 gives node 5025 and s = 199 gives 999,999. The 64-bit product cannot wrap
                // for larger lists, and strony must stay above 1 because strony - 1 divides.
                siatka->SetTopNode(
                    siatka->NodeAt(unsigned(uint64_t(razem - 1) * s / (strony - 1))));
                siatka->Snapshot();
            }
            przewijanie = std::min(przewijanie, seconds(start));
        }
        std::printf("%8d rows (%d shown): bare query %.3f s; list open %.3f s, ratio %.2f\n",
            wierszy, pokazane, bareOpen, otwarcie, otwarcie / bareOpen);
        std::printf("%8d rows: bare sorted query %.3f s; header sort %.3f s, ratio %.2f\n", wierszy,
            bareSort, sortowanie, sortowanie / bareSort);
        // The time per page is the total over the 200 pages, so 0.8 s prints as 4.00 ms.
        std::printf("%8d rows: %d pages scrolled and painted %.3f s (%.2f ms a page), ratio to the "
                    "bare query %.2f\n",
            wierszy, strony, przewijanie, 1000 * przewijanie / strony, przewijanie / bareOpen);
        // Puts out the figures of the smaller size before the long run over 1,000,000 rows, even
        // when the output goes to a file.
        std::fflush(stdout);
    }
    return 0;
}
