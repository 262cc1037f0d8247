// Golden outputs: every shipped report definition and one small definition per mechanism, on 1,
// 2, 100 and 1,000 or 3,000 rows, written in every format with a fixed clock and zone and compared
// with what is kept under golden/expected. Text formats byte for byte; PDF (export and print into a
// file) as poppler's text and page count; XLS as its bytes' digest with its records and cells
// (formats, widths) as text. A long run's output is kept as its digest with a readable part of it;
// when it differs, the whole output is written beside the build. KM_UPDATE_GOLDEN=1 (run by
// scripts/regen-golden) writes them anew; a changed output is then a diff to review.
#include "tests/platform/crpe/crpe_fixture.h"
#include "tests/platform/crpe/xls_dump.h"

#include "platform/rtl/hooks.h"

#include <freexl.h>
#include <pugixml.hpp>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

const QString kGolden = QStringLiteral(KM_GOLDEN_DIR);
const QString kShipped = QStringLiteral(KM_REPORTS_DIR);
constexpr qsizetype kWholeUpTo = 64 * 1024;

struct Definition
{
    const char *name;
    bool shipped;
    // The long run's rows: fewer where each row or page costs more (a sub-report a row, a graph
    // over every row on every page).
    int many = 3000;
    // Whether every format shows the same cells: not where a cell holds characters some format
    // does not carry (XML leaves out U+FFFE, a font has no glyph for them).
    bool sameCells = true;
};

const Definition kDefinitions[] = {
    { "SYS_R", true },
    { "ROZ_RZEST", true, 1000 },
    { "ROZ_RMKPP", true },
    { "ROZ_RON", true },
    { "ROZ_RON_A4", true },
    { "ROZ_RWU", true },
    { "ROZ_RWU_A4", true },
    { "strona_suma", false },
    { "sumy_biezace", false },
    { "sumy_grup", false },
    { "podraporty", false, 1000 },
    { "numery_stron", false },
    { "daty", false },
    { "dlugie_teksty", false },
    { "jezyki", false },
    { "puste_pola", false },
    { "kwoty_ujemne", false },
    { "wykres_naglowek", false, 1000 },
    { "strony_liczone", false },
    { "znaki_strefy", false, 3000, false },
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under a sanitizer the long runs take minutes; what they keep is checked in the plain build.
constexpr bool kLongRuns = false;
#else
constexpr bool kLongRuns = true;
#endif

// ---- the rows ----

QString nazwa(int i)
{
    static const char *const names[] = { "Nowak Jan", "Żółć Gęślą", "Иванов Пётр",
        "Παπαδόπουλος Νίκος", "Kowalski & Syn <sp. z o.o.>", "Wiśniewska \"Ewa\"; O'Neil" };
    return QString::fromUtf8(names[i % 6]) + QStringLiteral(" %1").arg(i);
}

// Groups of seven rows in a row.
QString grupa(int i)
{
    static const char *const cities[] = { "Gdańsk", "Łódź", "Київ", "Αθήνα" };
    const int block = (i - 1) / 7;
    return QString::fromUtf8(cities[block % 4])
        + QStringLiteral(" %1").arg(block + 1, 3, 10, QLatin1Char('0'));
}

// Hundredths, about one in four below zero.
int kwota(int i)
{
    return (i * 7919) % 200000 - 50000;
}

QString kwotaText(int i)
{
    const int k = kwota(i);
    return QStringLiteral("%1%2.%3")
        .arg(k < 0 ? "-" : "")
        .arg(std::abs(k) / 100)
        .arg(std::abs(k) % 100, 2, 10, QLatin1Char('0'));
}

// Empty on every third row, long on some, with a line break on others.
QString opis(int i)
{
    if (i % 3 == 0)
        return QString();
    if (i % 10 == 1)
        return QString::fromUtf8("Długi opis przejazdu ").repeated(20)
            + QStringLiteral("koniec %1").arg(i);
    if (i % 5 == 2)
        return QStringLiteral("linia pierwsza %1\nlinia druga").arg(i);
    return QString::fromUtf8("opis %1 {RTF} \\ ¿ ; \"cudzysłów\"").arg(i);
}

QDate dzien(int i)
{
    return QDate(2024, 3, 1).addDays(i % 28);
}

// A day with its time as the database keeps it: days since 1900-01-01.
double dayNumber(const QDateTime &t)
{
    return double(QDate(1900, 1, 1).daysTo(t.date()))
        + t.time().msecsSinceStartOfDay() / 86400000.0;
}

// Summer and winter, the hour the clocks skip and the one they repeat, then a walk through
// the year.
QDateTime chwila(int i)
{
    static const QDateTime fixed[] = {
        QDateTime(QDate(2024, 7, 15), QTime(13, 45)),
        QDateTime(QDate(2024, 1, 15), QTime(12, 0)),
        QDateTime(QDate(2024, 3, 31), QTime(2, 30)),
        QDateTime(QDate(2024, 10, 27), QTime(2, 30)),
        QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(2000, 2, 29), QTime(0, 0)),
    };
    if (i <= int(std::size(fixed)))
        return fixed[i - 1];
    return QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 31979);
}

QByteArray xmlText(const QString &s)
{
    return s.toHtmlEscaped().toUtf8();
}

class Golden : public CrpeFixture, public ::testing::WithParamInterface<int>
{
protected:
    static void SetUpTestSuite()
    {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
    }

    const Definition &definition() const { return kDefinitions[GetParam()]; }

    void SetUp() override
    {
        // Local times are Warsaw's, whatever the machine's zone.
        ASSERT_EQ(QDateTime(QDate(2024, 7, 15), QTime(12, 0)).offsetFromUtc(), 7200);
        ASSERT_EQ(QDateTime(QDate(2024, 1, 15), QTime(12, 0)).offsetFromUtc(), 3600);
    }

    void check(int n);

    // A data file's name field starts with a byte-order mark on every fourth row, which no
    // export shows.
    static QString markedName(int i) { return i % 4 == 0 ? QChar(0xFEFF) + nazwa(i) : nazwa(i); }

    void writeData(int n)
    {
        QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dane>\n";
        for (int i = 1; i <= n; ++i)
            x += "<r><nr>" + QByteArray::number(i) + "</nr><nazwa>" + xmlText(markedName(i))
                + "</nazwa><grupa>" + xmlText(grupa(i)) + "</grupa><kwota>" + kwotaText(i).toUtf8()
                + "</kwota><opis>" + xmlText(opis(i)) + "</opis><data>"
                + dzien(i).toString(Qt::ISODate).toUtf8() + "</data></r>\n";
        write("dane.xml", x + "</dane>\n");
        write("firma.xml",
            QString::fromUtf8("<d><r><linia>Firma Przewozowa „Kelvo” Sp. z o.o.</linia></r>"
                              "<r><linia>ul. Świętokrzyska 7, 00-001 Warszawa</linia></r></d>")
                .toUtf8());
        write("pozycje.xml",
            QString::fromUtf8("<d><r><opis>załadunek</opis><ilosc>2</ilosc></r>"
                              "<r><opis>rozładunek</opis><ilosc>-1</ilosc></r></d>")
                .toUtf8());
        // The list print's data file: the columns the list lays out below.
        std::vector<QStringList> list;
        for (int i = 1; i <= n; ++i)
            list.push_back({ markedName(i), grupa(i), kwotaText(i).replace('.', ','), opis(i) });
        writeListData("SYS_R.xml", list);
    }

    void exec(sqlite3 *db, const QString &sql)
    {
        char *err = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "") << sql.toStdString();
        sqlite3_free(err);
    }

    // The staged rows the shipped reports read (int3 says which report), and the moments of
    // the dates report.
    void writeDatabase(int n)
    {
        for (const char *name : { "KolmarKONFIG", "KolmarMDF" }) {
            QFile::remove(path(QString(name) + ".db"));
            sqlite3 *db = nullptr;
            ASSERT_EQ(
                sqlite3_open(path(QString(name) + ".db").toUtf8().constData(), &db), SQLITE_OK);
            if (QLatin1String(name) == QLatin1String("KolmarMDF")) {
                exec(db,
                    "create table dummy (id_dummy integer primary key autoincrement, kto "
                    "nvarchar(50), "
                    "int1 int, int2 int, int3 int, str1 nvarchar(255), str2 nvarchar(255), "
                    "str3 nvarchar(255), dt1 datetime, dt2 datetime, num1 money, num2 money, "
                    "mem1 nvarchar(4000))");
                // The summary's sub-report asks for each driver's days.
                exec(db, "create index ix_dummy_kto on dummy (kto, int3, int1)");
                exec(db, "begin");
                sqlite3_stmt *st = nullptr;
                ASSERT_EQ(sqlite3_prepare_v2(db,
                              "insert into dummy (kto, int1, int3, str1, str2, str3, dt1, dt2, "
                              "num1, num2) "
                              "values ('PC1.7', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              -1, &st, nullptr),
                    SQLITE_OK);
                const auto row = [&](int i, int kind, const QString &s1, const QString &s2,
                                     const QString &s3, double dt1, double dt2, double num1,
                                     double num2) {
                    const QByteArray b1 = s1.toUtf8(), b2 = s2.toUtf8(), b3 = s3.toUtf8();
                    sqlite3_bind_int(st, 1, i);
                    sqlite3_bind_int(st, 2, kind);
                    sqlite3_bind_text(st, 3, b1.constData(), int(b1.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_text(st, 4, b2.constData(), int(b2.size()), SQLITE_TRANSIENT);
                    if (s3.isNull())
                        sqlite3_bind_null(st, 5);
                    else
                        sqlite3_bind_text(st, 5, b3.constData(), int(b3.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_double(st, 6, dt1);
                    sqlite3_bind_double(st, 7, dt2);
                    sqlite3_bind_double(st, 8, num1);
                    sqlite3_bind_double(st, 9, num2);
                    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
                    sqlite3_reset(st);
                };
                for (int i = 1; i <= n; ++i) {
                    const double day = dayNumber(QDateTime(dzien(i), QTime(0, 0)));
                    const double amount = kwota(i) / 100.0;
                    row(i, 1, nazwa(i), grupa(i), QString(), day, 0, amount, 0);
                    if (i % 3 == 1)
                        row(i, 2, QString(), QString(), opis(i), day, 0, 0, amount / 10);
                    row(i, 3, nazwa(i), QString(), opis(i), day, 0, amount, 0);
                    row(i, 4, nazwa(i), QString(), QString::fromUtf8("wypoczynkowy"), day,
                        day + i % 5, 0, 0);
                    row(i, 5, nazwa(i), QString(), opis(i), day, day + i % 3, 0, 0);
                    row(i, 6, QString(), QString(), QString(), dayNumber(chwila(i)), 0, 0, 0);
                }
                sqlite3_finalize(st);
                exec(db, "commit");
            }
            sqlite3_close(db);
        }
    }

    // What a program writes, however long it takes on a busy machine (the test's own time
    // limit holds); "" when it fails.
    static QByteArray output(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QByteArray();
        return p.readAllStandardOutput();
    }

    static QByteArray pdfPageCount(const QString &file)
    {
        for (const QByteArray &line : output(QStringLiteral("pdfinfo"), { file }).split('\n'))
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed();
        return QByteArray();
    }

    static QByteArray pdfTextAndPages(const QString &file)
    {
        return "Pages: " + pdfPageCount(file) + "\n\n"
            + output(QStringLiteral("pdftotext"),
                { QStringLiteral("-layout"), file, QStringLiteral("-") });
    }

    void open(TCrpe &c)
    {
        const Definition &d = definition();
        const QString file = QString::fromLatin1(d.name) + QStringLiteral(".rpt");
        const QDir from(d.shipped ? kShipped : kGolden + QStringLiteral("/definitions"));
        QFile::remove(path(file));
        ASSERT_TRUE(QFile::copy(from.filePath(file), path(file)));
        for (const QString &picture : QDir(kShipped).entryList({ "*.png" }, QDir::Files))
            QFile::copy(QDir(kShipped).filePath(picture), path(picture));
        c.SetReportName(path(file));
        c.Connect()->SetServerName(dir.path());
        c.Connect()->SetDatabaseName("KolmarMDF");
        for (int i = 0; i < c.ParamFields()->Count(); ++i) {
            TCrpeParamFieldsItem *p = c.ParamFields()->Items(i);
            const QString name = p->Name();
            if (name == "@data_od")
                p->SetCurrentValue("2024,03,01 00:00:00");
            else if (name == "@data_do")
                p->SetCurrentValue("2024,03,31 00:00:00");
            else if (name == "@kto")
                p->SetCurrentValue("PC1.7");
            else if (name == "@nazwa_programu")
                p->SetCurrentValue("Kelvo 1.0");
            else if (name == "@tytul")
                p->SetCurrentValue(QString::fromUtf8("Stawki – lista"));
            else if (name == "@data_rap")
                p->SetCurrentValue("1");
            else if (name == "@uzytk_rap")
                p->SetCurrentValue(QString::fromUtf8("Łucja Żak"));
        }
        if (QLatin1String(d.name) == QLatin1String("SYS_R")) {
            // Columns as the list print lays them out: captions over fields.
            const QStringList captions = { "Nazwa", "Grupa", "Kwota", "Opis" };
            const int widths[] = { 3000, 1800, 1400, 4000 };
            int left = 0;
            for (int i = 0; i < captions.size(); ++i) {
                TCrpeDatabaseFieldsItem *f = c.DatabaseFields()->Items(i);
                f->SetLeft(left);
                f->SetWidth(widths[i]);
                TCrpeTextObjectsItem *t = c.TextObjects()->Items(i);
                t->SetLines({ captions[i] });
                t->SetLeft(left);
                t->SetWidth(widths[i]);
                left += widths[i] + 60;
            }
        }
    }
};

// ---- what is compared ----

QByteArray readFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// What is kept of an output: the whole of it, or above the bound (the long runs) its digest
// and a readable part of it: its first lines; then each line of a form not seen before (digits
// and spaces folded), so a changed format or width shows wherever it first appears; the digest
// of each block of lines, to tell where it changed; and its last lines.
QByteArray kept(const QByteArray &output, bool &whole)
{
    whole = output.size() <= kWholeUpTo;
    if (whole)
        return output;
    constexpr qsizetype kHead = 100, kForms = 200, kBlock = 1000, kTail = 20;
    QList<QByteArray> lines = output.split('\n');
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    QByteArray out = "sha256 " + sha256(output) + "\nbytes " + QByteArray::number(output.size())
        + "\nlines " + QByteArray::number(lines.size()) + "\n--- first lines\n";
    const auto line
        = [&](qsizetype i) { out += QByteArray::number(i + 1) + ": " + lines[i].left(400) + "\n"; };
    const auto form = [](const QByteArray &l) {
        QByteArray f;
        for (char c : l) {
            const char k = c >= '0' && c <= '9' ? '9' : c;
            if (!(f.endsWith(k) && (k == '9' || k == ' ')))
                f += k;
        }
        return f;
    };
    QSet<QByteArray> seen;
    const qsizetype head = std::min(kHead, lines.size());
    for (qsizetype i = 0; i < head; ++i) {
        line(i);
        seen.insert(form(lines[i]));
    }
    out += "--- lines of a new form\n";
    qsizetype forms = 0;
    for (qsizetype i = head; i < lines.size(); ++i)
        if (!seen.contains(form(lines[i]))) {
            seen.insert(form(lines[i]));
            if (++forms <= kForms)
                line(i);
        }
    if (forms > kForms)
        out += QByteArray::number(forms - kForms) + " more\n";
    out += "--- blocks of " + QByteArray::number(kBlock) + " lines\n";
    for (qsizetype from = 0; from < lines.size(); from += kBlock) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (qsizetype i = from; i < std::min(from + kBlock, lines.size()); ++i) {
            h.addData(lines[i]);
            h.addData("\n");
        }
        out += QByteArray::number(from + 1) + " " + h.result().toHex().left(16) + "\n";
    }
    out += "--- last lines\n";
    for (qsizetype i = std::max(head, lines.size() - kTail); i < lines.size(); ++i)
        line(i);
    return out;
}

// The first line where two outputs part, for the failure's message.
std::string firstDifference(const QByteArray &expected, const QByteArray &actual)
{
    const QList<QByteArray> a = expected.split('\n'), b = actual.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray x = i < a.size() ? a[i] : "<end>", y = i < b.size() ? b[i] : "<end>";
        if (x != y)
            return "line " + std::to_string(i + 1) + "\n  expected: " + x.left(300).toStdString()
                + "\n  written:  " + y.left(300).toStdString();
    }
    return "same lines";
}

TEST_P(Golden, EveryFormatWritesWhatIsKept)
{
    for (int n : { 1, 2, 100, definition().many }) {
        if (n > 100 && !kLongRuns)
            continue;
        SCOPED_TRACE(testing::Message() << n << " rows");
        check(n);
    }
}

void Golden::check(int n)
{
    const Definition &d = definition();
    // A summer afternoon in Warsaw: the clock and the zone every date shown depends on.
    rtl::VirtualTime clock(EncodeDateTime(2024, 7, 15, 13, 45, 30, 0));
    writeData(n);
    writeDatabase(n);
    TCrpe c;
    open(c);

    std::vector<std::pair<QString, QByteArray>> outputs;
    const auto exportAs = [&](int type, const QString &file, int excelHeaders = 2) {
        c.ExportOptions()->SetFileType(type);
        c.ExportOptions()->SetExcelPageHeaders(excelHeaders);
        c.ExportOptions()->SetFileName(path(file));
        EXPECT_TRUE(c.Export()) << file.toStdString();
        return path(file);
    };
    outputs.emplace_back("pdf.txt", pdfTextAndPages(exportAs(etPDF, "out.pdf")));
    if (n <= 100) {
        // Printing into a file draws the same pages as the PDF export.
        c.PrintOptions()->SetOutputFileName(path("print.pdf"));
        EXPECT_TRUE(c.Print());
        EXPECT_EQ(pdfTextAndPages(path("print.pdf")), outputs.back().second);
        // Pages printed alone show what they show in the whole print.
        if (c.Pages()->Count() >= 3) {
            c.PrintOptions()->SetStartPage(2);
            c.PrintOptions()->SetStopPage(3);
            c.PrintOptions()->SetOutputFileName(path("range.pdf"));
            EXPECT_TRUE(c.Print());
            const auto text = [](const QString &file, const char *from, const char *to) {
                return output(QStringLiteral("pdftotext"),
                    { QStringLiteral("-layout"), QStringLiteral("-f"), from, QStringLiteral("-l"),
                        to, file, QStringLiteral("-") });
            };
            EXPECT_EQ(text(path("range.pdf"), "1", "2"), text(path("print.pdf"), "2", "3"));
            c.PrintOptions()->SetStartPage(1);
            c.PrintOptions()->SetStopPage(65535);
        }
    }
    outputs.emplace_back("csv", readFile(exportAs(etSeparatedValues, "out.csv")));
    outputs.emplace_back("xls-pages.txt", xlsDump(exportAs(etExcel, "pages.xls", 2)));
    outputs.emplace_back("xls-once.txt", xlsDump(exportAs(etExcel, "once.xls", 1)));
    outputs.emplace_back("html", readFile(exportAs(etHTML, "out.html")));
    outputs.emplace_back("xml", readFile(exportAs(etXML, "out.xml")));
    outputs.emplace_back("rtf", readFile(exportAs(etRTF, "out.rtf")));

    const QDir expected(kGolden + QStringLiteral("/expected/") + QLatin1String(d.name));
    const QDir actual(
        QDir::current().filePath(QStringLiteral("golden-actual/") + QLatin1String(d.name)));
    const bool update = qEnvironmentVariableIsSet("KM_UPDATE_GOLDEN");
    for (const auto &[ext, output] : outputs) {
        SCOPED_TRACE(ext.toStdString());
        EXPECT_FALSE(output.isEmpty());
        bool whole = true;
        const QByteArray mine = kept(output, whole);
        const QString stem = QStringLiteral("%1.%2").arg(n).arg(ext);
        const QString name = whole ? stem : stem + QStringLiteral(".digest");
        if (update) {
            QDir().mkpath(expected.path());
            QFile::remove(expected.filePath(stem));
            QFile::remove(expected.filePath(stem + QStringLiteral(".digest")));
            QFile f(expected.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(mine);
            continue;
        }
        const QByteArray theirs = readFile(expected.filePath(name));
        if (theirs != mine) {
            // The output as written, beside the build, to compare with the kept one.
            QDir().mkpath(actual.path());
            QFile f(actual.filePath(name));
            if (f.open(QIODevice::WriteOnly))
                f.write(mine);
            if (!whole) {
                QFile w(actual.filePath(stem));
                if (w.open(QIODevice::WriteOnly))
                    w.write(output);
            }
            ADD_FAILURE() << expected.filePath(name).toStdString() << " differs from "
                          << actual.filePath(name).toStdString() << " at "
                          << (theirs.isEmpty() ? std::string("its start (nothing kept)")
                                               : firstDifference(theirs, mine));
        }
    }
}

// ---- the same cells in every format ----

// A printed band's cells, as a format gives them back.
struct Line
{
    QString area; // "PH", "D", "GF1", ...: the section's name without its lower-case suffix
    QStringList cells;
};
using Pages = std::vector<std::vector<Line>>;

QString areaOf(QString section)
{
    while (!section.isEmpty() && section.back().isLower())
        section.chop(1);
    return section;
}

// The XML export: pages of sections of fields, each with its place.
Pages xmlPages(const QString &file)
{
    Pages pages;
    pugi::xml_document doc;
    if (!doc.load_file(file.toUtf8().constData()))
        return pages;
    for (pugi::xml_node page : doc.child("Report").children("Page")) {
        pages.emplace_back();
        for (pugi::xml_node section : page.children("Section")) {
            Line line { areaOf(QString::fromUtf8(section.attribute("Name").value())), {} };
            for (pugi::xml_node field : section.children("Field"))
                line.cells << QString::fromUtf8(field.text().get());
            pages.back().push_back(line);
        }
    }
    return pages;
}

// The HTML export: a table a page, a row a band, "<br/>" for a line break.
Pages htmlPages(const QString &file)
{
    Pages pages;
    pugi::xml_document doc;
    if (!doc.load_file(file.toUtf8().constData()))
        return pages;
    for (pugi::xml_node div : doc.child("html").child("body").children("div")) {
        pages.emplace_back();
        for (pugi::xml_node tr : div.child("table").children("tr")) {
            Line line { areaOf(QString::fromUtf8(tr.attribute("class").value())), {} };
            for (pugi::xml_node td : tr.children("td")) {
                QString cell;
                for (pugi::xml_node part : td.children())
                    cell += part.type() == pugi::node_pcdata ? QString::fromUtf8(part.value())
                                                             : QStringLiteral("\n");
                line.cells << cell;
            }
            pages.back().push_back(line);
        }
    }
    return pages;
}

// The RTF export: "\page" between pages, a paragraph a band, tabs between its cells.
Pages rtfPages(const QString &file)
{
    Pages pages(1);
    const QByteArray rtf = readFile(file);
    for (QByteArray row : rtf.split('\n')) {
        row = row.trimmed();
        if (row == "\\page") {
            pages.emplace_back();
            continue;
        }
        if (!row.startsWith("\\pard") || !row.endsWith("\\par"))
            continue;
        row.chop(4);
        qsizetype i = row.indexOf(' ') + 1; // past the paragraph's tab stops
        Line line;
        QString cell;
        while (i < row.size()) {
            const char ch = row[i];
            if (ch != '\\') {
                cell += QLatin1Char(ch);
                ++i;
                continue;
            }
            if (i + 1 < row.size() && QByteArray("\\{}").contains(row[i + 1])) {
                cell += QLatin1Char(row[i + 1]);
                i += 2;
            } else if (row.mid(i).startsWith("\\tab ")) {
                line.cells << cell;
                cell.clear();
                i += 5;
            } else if (row.mid(i).startsWith("\\line ")) {
                cell += QLatin1Char('\n');
                i += 6;
            } else if (row.mid(i).startsWith("\\u")) {
                const qsizetype q = row.indexOf('?', i);
                cell += QChar(char16_t(row.mid(i + 2, q - i - 2).toShort()));
                i = q + 1;
            } else {
                cell += QLatin1Char(ch);
                ++i;
            }
        }
        line.cells << cell;
        pages.back().push_back(line);
    }
    return pages;
}

// The CSV export's lines of cells: quoted, a doubled quote inside.
std::vector<QStringList> csvLines(const QString &file)
{
    std::vector<QStringList> lines;
    const QString text = QString::fromUtf8(readFile(file)).remove(QChar(0xFEFF));
    for (const QString &row : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList cells;
        QString cell;
        bool quoted = false;
        for (qsizetype i = 0; i < row.size(); ++i) {
            const QChar ch = row[i];
            if (quoted && ch == u'"' && i + 1 < row.size() && row[i + 1] == u'"') {
                cell += ch;
                ++i;
            } else if (ch == u'"') {
                quoted = !quoted;
            } else if (ch == u';' && !quoted) {
                cells << cell;
                cell.clear();
            } else {
                cell += ch;
            }
        }
        cells << cell;
        lines.push_back(cells);
    }
    return lines;
}

// A number as a sheet keeps it, so a number cell and the text showing it compare equal.
QString asCell(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral(R"(^-?\d{1,3}([ \x{00A0}\x{202F}]\d{3})*(,\d+)?$|^-?\d+(,\d+)?$)"));
    if (!number.match(text).hasMatch())
        return text;
    QString plain = text;
    plain.remove(QChar(' '))
        .remove(QChar(0xA0))
        .remove(QChar(0x202F))
        .replace(QLatin1Char(','), QLatin1Char('.'));
    return QLatin1Char('=') + QString::number(plain.toDouble(), 'g', 15);
}

// The workbook's non-empty cells, sorted, numbers as values.
QStringList xlsCellList(const QString &file)
{
    QStringList out;
    const void *h = nullptr;
    if (freexl_open(file.toUtf8().constData(), &h) != FREEXL_OK)
        return out;
    unsigned sheets = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets);
    for (unsigned short s = 0; s < sheets; ++s) {
        unsigned rows = 0;
        unsigned short columns = 0;
        freexl_select_active_worksheet(h, s);
        freexl_worksheet_dimensions(h, &rows, &columns);
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned short col = 0; col < columns; ++col) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, col, &v) != FREEXL_OK)
                    continue;
                if (v.type == FREEXL_CELL_INT)
                    out << QLatin1Char('=') + QString::number(v.value.int_value);
                else if (v.type == FREEXL_CELL_DOUBLE)
                    out << QLatin1Char('=') + QString::number(v.value.double_value, 'g', 15);
                else if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT)
                    out << asCell(QString::fromUtf8(v.value.text_value));
            }
    }
    freexl_close(h);
    out.sort();
    return out;
}

QByteArray show(const std::vector<Line> &lines)
{
    QStringList out;
    for (const Line &l : lines)
        out << l.area + QStringLiteral(": ")
                + l.cells.join(QStringLiteral(" | "))
                      .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return out.join(QLatin1Char('\n')).toUtf8();
}

// The cells one sorted list holds and the other does not, a few of each.
std::string unlike(const QStringList &expected, const QStringList &actual)
{
    QStringList missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
        std::back_inserter(missing));
    std::set_difference(
        actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    return ("missing: " + missing.mid(0, 5).join(QStringLiteral(" | "))
        + "\n  extra: " + extra.mid(0, 5).join(QStringLiteral(" | ")))
        .toStdString();
}

// Each definition on 100 rows: every format shows the same cells on the same pages. The XML
// export, which names each band, is the measure: HTML and RTF have the same bands on the same
// pages; CSV has them too, with the page header of the first page and the page footer of the
// last only; the workbook has the same non-empty cells; the PDF as many pages, each showing
// its cells.
TEST_P(Golden, EveryFormatShowsTheSameCells)
{
    if (!definition().sameCells)
        GTEST_SKIP() << "its cells hold characters some formats do not carry";
    const int n = 100;
    rtl::VirtualTime clock(EncodeDateTime(2024, 7, 15, 13, 45, 30, 0));
    writeData(n);
    writeDatabase(n);
    TCrpe c;
    open(c);
    const auto exportAs = [&](int type, const QString &file) {
        c.ExportOptions()->SetFileType(type);
        c.ExportOptions()->SetExcelPageHeaders(2);
        c.ExportOptions()->SetFileName(path(file));
        EXPECT_TRUE(c.Export()) << file.toStdString();
        return path(file);
    };
    const Pages xml = xmlPages(exportAs(etXML, "out.xml"));
    ASSERT_FALSE(xml.empty());
    const Pages html = htmlPages(exportAs(etHTML, "out.html"));
    const Pages rtf = rtfPages(exportAs(etRTF, "out.rtf"));
    ASSERT_EQ(html.size(), xml.size());
    ASSERT_EQ(rtf.size(), xml.size());
    std::vector<QStringList> once;
    QStringList all;
    for (size_t p = 0; p < xml.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        EXPECT_TRUE(show(html[p]) == show(xml[p]))
            << "HTML " << firstDifference(show(xml[p]), show(html[p]));
        std::vector<Line> rtfExpected = xml[p];
        for (Line &l : rtfExpected)
            l.area = QString();
        EXPECT_TRUE(show(rtf[p]) == show(rtfExpected))
            << "RTF " << firstDifference(show(rtfExpected), show(rtf[p]));
        for (const Line &l : xml[p]) {
            if ((l.area == QLatin1String("PH") && p > 0)
                || (l.area == QLatin1String("PF") && p + 1 < xml.size()))
                continue;
            QStringList cells = l.cells;
            for (QString &cell : cells)
                cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            once.push_back(cells);
        }
        for (const Line &l : xml[p])
            for (const QString &cell : l.cells)
                if (!cell.isEmpty())
                    all << asCell(cell);
    }
    const auto joined = [](const std::vector<QStringList> &lines) {
        QStringList out;
        for (const QStringList &l : lines)
            out << l.join(QStringLiteral(" | "));
        return out.join(QLatin1Char('\n')).toUtf8();
    };
    const QByteArray csv = joined(csvLines(exportAs(etSeparatedValues, "out.csv")));
    EXPECT_TRUE(csv == joined(once)) << "CSV " << firstDifference(joined(once), csv);
    all.sort();
    const QStringList xls = xlsCellList(exportAs(etExcel, "out.xls"));
    EXPECT_TRUE(xls == all) << "XLS " << unlike(all, xls);

    // The PDF has as many pages, and poppler's text of each (without white space) holds each
    // cell's text. A text wider than its box is cut there, and poppler mixes what the box hides
    // into the neighbours' words: such a text shows its start or end, its neighbours each of
    // their longer words.
    exportAs(etPDF, "out.pdf");
    EXPECT_EQ(pdfPageCount(path("out.pdf")), QByteArray::number(qsizetype(xml.size())));
    const QStringList pdfPages = QString::fromUtf8(
        output(QStringLiteral("pdftotext"), { path("out.pdf"), QStringLiteral("-") }))
                                     .split(QLatin1Char('\f'));
    ASSERT_GE(pdfPages.size(), qsizetype(xml.size()));
    static const QRegularExpression space(QStringLiteral("[\\s\\x{00A0}\\x{202F}]+"));
    const auto shows = [](const QString &page, const QString &cell) {
        const QString text = QString(cell).remove(space);
        if (page.contains(text)
            || (text.size() > 20
                && (page.contains(text.left(10)) || page.contains(text.right(10)))))
            return true;
        const QStringList words = cell.split(space, Qt::SkipEmptyParts);
        const auto longer = [](const QString &w) { return w.size() >= 3; };
        return std::any_of(words.begin(), words.end(), longer)
            && std::all_of(words.begin(), words.end(),
                [&](const QString &w) { return !longer(w) || page.contains(w); });
    };
    for (size_t p = 0; p < xml.size(); ++p) {
        const QString page = QString(pdfPages[qsizetype(p)]).remove(space);
        for (const Line &l : xml[p])
            for (const QString &cell : l.cells)
                EXPECT_TRUE(shows(page, cell))
                    << "PDF page " << p + 1 << ": " << cell.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Definitions, Golden, ::testing::Range(0, int(std::size(kDefinitions))),
    [](const ::testing::TestParamInfo<int> &info) {
        return std::string(kDefinitions[info.param].name);
    });

} // namespace
