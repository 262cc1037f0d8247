// The list tools over 1,000,000 loaded rows: a column-value filter, the phrase search, sorting
// and the CSV export, each against a plain loop over the same rows measured in the same run.
// Prints both times and their ratio.
#include "ramka/list_export.h"
#include "ramka/phrase_search.h"
#include "ramka/ramka_types.h"

#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/listview.h"
#include "platform/vdx/vdxadodataset.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Bound as the last id in fill, so ids run from 1 to 1,000,000, each of the 20 cities gets 50,000
// rows and each of the 997 drivers 1003 or 1004.
constexpr int kRows = 1000000;

// Uses the steady clock, so a change of the system time during a run cannot distort a measurement.
double seconds(const std::chrono::steady_clock::time_point &start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void fill(const QString &folder)
{
    for (const char *name : {"KolmarMDF", "KolmarKONFIG"}) {
        sqlite3 *db = nullptr;
        sqlite3_open(QDir(folder).filePath(QString(name) + ".db").toUtf8().constData(), &db);
        if (QString(name) == "KolmarMDF") {
            sqlite3_exec(db,
                         "create table kurs (id int primary key, kierowca nvarchar(50), "
                         "miasto nvarchar(50), kwota money)",
                         nullptr, nullptr, nullptr);
            sqlite3_stmt *insert = nullptr;
            // The recursive query counts x from 1 up to ?1, so one statement makes the whole
            // table. For x = 1000 it stores 'Kierowca 3', 'Miasto 0' and 250.
            sqlite3_prepare_v2(db,
                               "insert into kurs with recursive n(x) as (select 1 union all "
                               "select x + 1 from n where x < ?1) select x, 'Kierowca ' || (x % "
                               "997), 'Miasto ' || (x % 20), x * 0.25 from n",
                               -1, &insert, nullptr);
            sqlite3_bind_int(insert, 1, kRows);
            // An insert returns no rows, so this single step runs it to the end.
            sqlite3_step(insert);
            sqlite3_finalize(insert);
        }
        sqlite3_close(db);
    }
}

// The frame side the filters need: a parent for their pop-ups and an OK that filters.
class Frame : public IRamka
{
public:
    explicit Frame(TVDXADODataSet *dataSet) : form(new TForm(nullptr))
    {
        collector = std::make_unique<TFilterCollector>(dataSet, nullptr, this, nullptr);
    }
    ~Frame()
    {
        // The collector was built with a pointer to this frame, whose Kontrolka() hands out the
        // form. It goes first; left to its unique_ptr, it would be destroyed only after the form
        // was freed.
        collector.reset();
        vcl::Free(form);
    }
    // The frame adds no condition of its own, so the row counts compared in main depend on the
    // column filter alone.
    bool CzyWierszPrzechodzi(TDataSet *) override { return true; }
    void OdswiezSiatke() override { }
    TWinControl *Kontrolka() override { return form; }
    TDBGridColumns *Kolumny() override { return nullptr; }
    QString Nazwa() override { return QStringLiteral("lista_frame"); }
    TFilterCollector *Get_FilterCollector() override { return collector.get(); }
    bool CzyKolumnaPominieta(int) override { return false; }
    void DopasujSzerokosciRaz() override { }

    TForm *form;
    std::unique_ptr<TFilterCollector> collector;
};

void report(const char *what, double ours, double reference)
{
    // A ratio above 1 means the tool is slower than the plain loop: 0.5 s against 0.25 s prints
    // 2.00. A reference time of zero prints 0.00 instead of dividing.
    std::printf("%-34s %8.3f s   reference %8.3f s   ratio %6.2f\n", what, ours, reference,
                reference > 0 ? ours / reference : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform when constructed. The last argument
    // 0 lets a platform already set in the environment win.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Declared before the connection and the dataset, so the folder is removed only after both
    // have been destroyed.
    QTemporaryDir dir;
    fill(dir.path());

    TADOConnection connection;
    connection.SetConnectionString("Provider=SQLOLEDB.1;Data Source=" + dir.path()
                                   + ";Initial Catalog=KolmarMDF");
    TVDXADODataSet lista;
    lista.SetConnection(&connection);
    lista.SetCommandText(QStringLiteral("select * from kurs"));
    lista.Open();
    // The reference loops read cells straight from this store by column and row number. The column
    // indexes are looked up once here, which keeps lookups by name out of those loops.
    const ado::RowStore &rows = lista.Rows();
    const int cMiasto = rows.columnIndex(QStringLiteral("miasto"));
    const int cKierowca = rows.columnIndex(QStringLiteral("kierowca"));
    std::printf("%d rows loaded\n", lista.RecordCount());

    // Column-value filter: every city but one, most recent filter.
    {
        Frame frame(&lista);
        auto *filter = new TComboFiltr(QStringLiteral("miasto"), ftWideString, nullptr, "Tak", "Nie",
                                       false, frame.collector.get());
        frame.collector->Filters().push_back(filter);
        auto start = std::chrono::steady_clock::now();
        // Timed against the loop below, which groups row numbers by city into 20 lists of 50,000.
        filter->WczytajWartosci(&lista, &frame, nullptr);
        const double loaded = seconds(start);
        start = std::chrono::steady_clock::now();
        std::map<QString, std::vector<int>> values;
        for (int r = 0; r < rows.rowCount(); ++r)
            values[rows.text(cMiasto, r)].push_back(r);
        report("filter values of a column", loaded, seconds(start));
        // Unchecking this one city should leave 950,000 of the 1,000,000 rows.
        for (TComboFiltr::item *i : filter->Wszystkie())
            if (i->text == QLatin1String("Miasto 7"))
                i->checked = false;
        start = std::chrono::steady_clock::now();
        // The time covers both handing over the filter's condition and running it over the rows.
        frame.collector->ZastosujFiltr(filter->Lista());
        frame.collector->Filtruj();
        const double ours = seconds(start);
        const int shown = lista.RecordCount();

        start = std::chrono::steady_clock::now();
        // A flag is stored for each row as well as counted, so the reference produces a result per
        // row and not just a total.
        std::vector<uint8_t> passes(size_t(rows.rowCount()));
        int reference = 0;
        for (int r = 0; r < rows.rowCount(); ++r)
            reference += passes[size_t(r)] = rows.text(cMiasto, r) != QLatin1String("Miasto 7");
        report("column filter (one city out)", ours, seconds(start));
        // A mismatch is only printed; the run goes on and the exit code stays 0.
        if (shown != reference)
            std::printf("  rows differ: %d against %d\n", shown, reference);
        // The filter is taken off again because the next reference loops go over all rows, and the
        // tools must start from the same set.
        frame.collector->WylaczFiltry();
        frame.collector->Filtruj();
    }

    // Phrase search over two text columns.
    {
        auto start = std::chrono::steady_clock::now();
        // Building the condition is part of the measured time, as is switching the filter on.
        lista.SetFilter(ramka::phraseCondition(QStringLiteral("ca 12"), {"kierowca", "miasto"}));
        lista.SetFiltered(true);
        const double ours = seconds(start);
        const int shown = lista.RecordCount();
        start = std::chrono::steady_clock::now();
        int reference = 0;
        // The phrase fits drivers 12 and 120 to 129, 11 names of 1003 rows each, so 11,033 rows.
        // No city contains it, so both columns are tested on nearly every row.
        for (int r = 0; r < rows.rowCount(); ++r)
            reference += rows.text(cKierowca, r).contains(QLatin1String("ca 12"), Qt::CaseInsensitive)
                    || rows.text(cMiasto, r).contains(QLatin1String("ca 12"), Qt::CaseInsensitive);
        report("phrase search (two columns)", ours, seconds(start));
        if (shown != reference)
            std::printf("  rows differ: %d against %d\n", shown, reference);
        lista.SetFiltered(false);
    }

    // Sorting by a text column with the id as the tie-break.
    {
        auto start = std::chrono::steady_clock::now();
        lista.SetSort(QStringLiteral("kierowca ASC,id  ASC"));
        const double ours = seconds(start);
        start = std::chrono::steady_clock::now();
        // Row numbers are sorted rather than rows. They start in load order and the sort is
        // stable, so equal names keep that order, which stands in for the id tie-break because
        // fill inserts ids ascending.
        std::vector<int> order(size_t(rows.rowCount()));
        for (int r = 0; r < rows.rowCount(); ++r)
            order[size_t(r)] = r;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return QString::compare(rows.text(cKierowca, a), rows.text(cKierowca, b),
                                    Qt::CaseInsensitive)
                    < 0;
        });
        report("sort by a text column", ours, seconds(start));
        lista.SetSort(QString());
    }

    // CSV export of three columns.
    {
        const QString ours_file = QDir(dir.path()).filePath("lista.csv");
        auto start = std::chrono::steady_clock::now();
        // The lines are built in memory first and then saved; the time covers both.
        const QStringList lines = ramka::csvLines(&lista,
                                                  {{"kierowca", "Kierowca", 100},
                                                   {"miasto", "Miasto", 100},
                                                   {"kwota", "Kwota", 80}},
                                                  {QStringLiteral("Kursy"), {}, "Tak", "Nie"});
        ramka::saveExportFile(lines, ours_file, rtl::TextEncoding::Ansi);
        const double ours = seconds(start);

        start = std::chrono::steady_clock::now();
        // Title, headings and an empty line come first. Each field, the last included, ends with a
        // semicolon, so id 1 gives "Kierowca 1;Miasto 1;0.25;".
        QString text = QStringLiteral("Kursy\r\nKierowca;Miasto;Kwota;\r\n\r\n");
        const int cKwota = rows.columnIndex(QStringLiteral("kwota"));
        bool ok = false;
        for (int r = 0; r < rows.rowCount(); ++r)
            text += rows.text(cKierowca, r) + QLatin1Char(';') + rows.text(cMiasto, r)
                    + QLatin1Char(';') + QString::number(ado::numberOfCell(rows, cKwota, r, &ok))
                    + QStringLiteral(";\r\n");
        QFile plain(QDir(dir.path()).filePath("plain.csv"));
        plain.open(QIODevice::WriteOnly);
        plain.write(rtl::ToCP1250(text));
        // Closing before the time is read counts the flush of the file's buffer too.
        plain.close();
        report("CSV export (three columns)", ours, seconds(start));
    }
    return 0;
}
