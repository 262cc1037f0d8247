#include "ramka/list_export.h"
#include "ramka/list_save.h"

#include "tests/ramka/list_fixture.h"

#include "platform/rtl/sysutils.h"
#include "platform/rtl/textfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <iterator>

using namespace ramka;
using namespace Qt::StringLiterals;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray golden(const QString &name)
{
    return readBytes(QStringLiteral(KM_GOLDEN_DIR "/") + name);
}

class ListExport : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        exec("create table stawki (id int, nazwa nvarchar(50), kwota money, aktywny bit, "
             "opis nvarchar(200))");
    }

    void twoRows()
    {
        exec("insert into stawki values (1, 'Stawka; \"A\"', 1234.5, 1, "
             "'X & Y <Z>' || char(13) || char(10) || 'O''Neil')");
        exec("insert into stawki values (2, 'Zwykła', null, null, 'prosty')");
    }

    std::unique_ptr<TADOQuery> rows()
    {
        auto q = query("select * from stawki order by id");
        static_cast<TNumericField *>(q->FieldByName("kwota"))->SetDisplayFormat("#,##0.00");
        return q;
    }

    // Writes all three files of the list as the list does (as streams) and compares them with
    // the checked-in ones; so are the files of the lines made whole.
    void expectGolden(const QString &stem)
    {
        auto q = rows();
        const std::vector<ExportColumn> columns = { { "nazwa", "Nazwa", 100 },
            { "kwota", "Kwota", 100 }, { "aktywny", "", 100 }, { "opis", "Opis <i>", 33 } };
        ExportTexts texts { "Stawki 2024/2025 & inne", { "AKTYWNY" }, "Tak", "Nie" };
        const QStringList fields
            = printDataFields({ "czy_zaznaczono_ramka", "nazwa", "kwota", "aktywny", "opis" }, 25);
        writeListFile(q.get(), columns, texts, ExportFormat::Csv, path(stem + ".csv"), {});
        writeListFile(q.get(), columns, texts, ExportFormat::Html, path(stem + ".html"), {});
        ASSERT_TRUE(saveExportFile(
            [&](const ExportLine &line) { writePrintData(q.get(), fields, texts, line); },
            path(stem + ".xml"), rtl::TextEncoding::Utf8));
        // A list the code page cannot hold goes into UTF-8.
        const bool utf8 = readBytes(path(stem + ".csv")).startsWith("\xEF\xBB\xBF");
        ASSERT_TRUE(saveExportFile(csvLines(q.get(), columns, texts), path(stem + ".lines.csv"),
            utf8 ? rtl::TextEncoding::Utf8 : rtl::TextEncoding::Ansi));
        ASSERT_TRUE(saveExportFile(htmlLines(q.get(), columns, texts), path(stem + ".lines.html"),
            rtl::TextEncoding::Utf16LE));
        ASSERT_TRUE(saveExportFile(printDataLines(q.get(), fields, texts),
            path(stem + ".lines.xml"), rtl::TextEncoding::Utf8));
        for (const char *ext : { ".csv", ".html", ".xml" }) {
            // KM_UPDATE_GOLDEN=1 (scripts/regen-golden) writes the files anew (then look at them
            // before checking in).
            if (qEnvironmentVariableIsSet("KM_UPDATE_GOLDEN")) {
                QFile::remove(QStringLiteral(KM_GOLDEN_DIR "/") + stem + ext);
                QFile::copy(path(stem + ext), QStringLiteral(KM_GOLDEN_DIR "/") + stem + ext);
            }
            EXPECT_EQ(readBytes(path(stem + ext)), golden(stem + ext)) << ext;
            EXPECT_EQ(readBytes(path(stem + ".lines" + ext)), golden(stem + ext)) << ext;
        }
    }
};

TEST_F(ListExport, EmptyListGivesHeadersOnly)
{
    expectGolden("lista_pusta");
}

// Quoting of ";", quotes and line breaks in CSV, escaping in HTML and XML, check-box columns with
// and without a value, a thousands separator that CSV drops, an empty caption.
TEST_F(ListExport, TwoRowsInEveryFormat)
{
    twoRows();
    expectGolden("lista_dwa_wiersze");
}

// A longer list whose names need UTF-8: Cyrillic and Greek names, negative and empty amounts,
// every other flag unset.
TEST_F(ListExport, ManyRowsInEveryFormat)
{
    static const char *const names[] = { "Nowak Jan", "Иванов Пётр", "Παπαδόπουλος Νίκος", "Żółć" };
    for (int i = 1; i <= 16; ++i)
        exec(QString::fromUtf8("insert into stawki values (%1, '%2 %1', %3, %4, %5)")
                 .arg(i)
                 .arg(QString::fromUtf8(names[i % 4]))
                 .arg(i % 7 == 0 ? QStringLiteral("null")
                                 : QString::number((i * 7919 % 20000 - 5000) / 100.0, 'f', 2))
                 .arg(i % 2 == 0 ? QStringLiteral("null") : QString::number(i % 3 == 0 ? 0 : 1))
                 .arg(i % 5 == 0 ? QStringLiteral("null") : QStringLiteral("'opis %1'").arg(i)));
    expectGolden("lista_wiele_wierszy");
}

TEST_F(ListExport, ProgressIsToldOncePerWholePercent)
{
    for (int i = 0; i < 250; ++i)
        exec(QString("insert into stawki (id, nazwa) values (%1, 'n')").arg(i));
    auto q = rows();
    std::vector<int> told;
    csvLines(q.get(), {{"nazwa", "Nazwa", 10}}, {}, [&](int p) { told.push_back(p); });
    ASSERT_EQ(told.size(), 100u);
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), 99);
}

TEST_F(ListExport, ExportValueRewritesOnlyThePrintFile)
{
    twoRows();
    auto q = rows();
    const QStringList lines = printDataLines(
            q.get(), {"id", "nazwa"}, {}, [](const QString &field, const QString &value) {
                return field == "id" ? "#" + value : value;
            });
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[2].startsWith("<row><pole1>#1</pole1><pole2>Stawka; \"A\"</pole2><pole3></pole3>"));
    EXPECT_TRUE(lines[2].endsWith("<pole25></pole25></row>"));
}

// A file longer than a block is written in pieces; its bytes are those of the whole text
// encoded at once, in every encoding, also for characters the code page lacks.
TEST_F(ListExport, ALongFileWrittenInBlocksHasTheBytesOfTheWholeText)
{
    QStringList lines;
    for (int i = 0; i < 4000; ++i)
        lines << QString::fromUtf8("%1;Łódź Żółć \xE2\x82\xAC \xE2\x88\x9E \xF0\x9F\x98\x80;%2;")
                         .arg(i)
                         .arg(QString(i % 50, QChar('x')));
    QString whole;
    for (const QString &line : lines)
        whole += line + "\r\n";
    for (const auto encoding : {rtl::TextEncoding::Ansi, rtl::TextEncoding::Utf8,
                                rtl::TextEncoding::Utf16LE, rtl::TextEncoding::Utf8NoBom}) {
        ASSERT_TRUE(saveExportFile(lines, path("dlugi.txt"), encoding));
        EXPECT_EQ(readBytes(path("dlugi.txt")), rtl::EncodeText(whole, encoding)) << int(encoding);
    }
}

// Dates in a format without the time are formatted once a day: moments of one day, the last
// millisecond before midnight and dates before 1899 read as each formatted alone (a stored day
// number is two days short of its TDateTime). The HTML page shows the stored moment whatever
// the format, its time too.
TEST_F(ListExport, DateCellsReadAsTheirOwnFormattingWhateverTheFormat)
{
    exec("create table kursy (id int, data datetime)");
    const double moments[] = { 45000.0, 45000.25, 45000.999, 45000.99999999, 45001.5, -1.25, -1.75,
        -2.0, 45000.75, 0.0 };
    for (size_t i = 0; i < std::size(moments); ++i)
        exec(QString("insert into kursy values (%1, %2)").arg(i).arg(moments[i], 0, 'g', 17));
    for (const char *format : { "dd.mm.yyyy", "yyyy-mm-dd hh:nn:ss.zzz", "ddddd", "dddd" }) {
        auto q = query("select * from kursy order by id");
        static_cast<TDateTimeField *>(q->FieldByName("data"))->SetDisplayFormat(format);
        const QStringList lines = csvLines(q.get(), { { "data", "Data", 10 } }, {});
        ASSERT_EQ(lines.size(), 3 + qsizetype(std::size(moments))) << format;
        for (size_t i = 0; i < std::size(moments); ++i)
            EXPECT_EQ(
                lines[3 + qsizetype(i)], FormatDateTime(format, TDateTime(moments[i] + 2)) + ";")
                << format << " " << moments[i];
        const QString cell = "<FONT COLOR=\"#000000\"><FONT FACE=\"Times, serif\"><FONT SIZE=3>";
        QStringList page;
        for (const QString &line : htmlLines(q.get(), { { "data", "Data", 10 } }, {}))
            if (line.startsWith(cell))
                page << line.mid(cell.size()).section('<', 0, 0);
        ASSERT_EQ(page.size(), qsizetype(std::size(moments))) << format;
        for (size_t i = 0; i < std::size(moments); ++i)
            EXPECT_EQ(page[qsizetype(i)].toStdString(),
                DateTimeToStr(TDateTime(moments[i] + 2)).toStdString())
                << format << " " << moments[i];
    }
}

// The list's CSV file is made as a stream from the stored rows, yet its bytes are those of its
// lines encoded whole, whatever the cells hold (texts to quote, line breaks, no-break spaces,
// numbers in a text column), with a field's own text handler, and in the list's own sorted
// order: in CP1250 while every character fits, else (characters the code page lacks, bytes that
// are no UTF-8) in UTF-8 with its mark.
TEST_F(ListExport, TheCsvFileHasTheBytesOfItsLinesEncoded)
{
    const std::vector<std::string> fitting
        = { "Łódź", "a;b", "say \"hi\"", "two\r\nlines", "lone\nLF",
              "no\xC2\xA0"
              "break",
              "€ x", "", "Żółć" };
    std::vector<std::string> lacking = fitting;
    lacking.insert(lacking.end(), { "€ ∞ 😀", "\xEF\xBB\xBFmark", "bad \xC3(", "\x80lone" });
    const struct
    {
        const std::vector<std::string> &texts;
        rtl::TextEncoding encoding;
        QByteArray shown;
    } cases[] = {
        { fitting, rtl::TextEncoding::Ansi, rtl::ToCP1250(u";Łódź;Łódź!;"_s) },
        { lacking, rtl::TextEncoding::Utf8, u";€ ∞ 😀;€ ∞ 😀!;"_s.toUtf8() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.encoding));
        exec("drop table if exists teksty");
        exec("create table teksty (id int, nazwa nvarchar(50), uwagi nvarchar(100), "
             "kwota money, aktywny bit, data datetime)");
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path("KolmarMDF.db").toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(
            db, "insert into teksty values (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        const int rows = 60;
        for (int i = 0; i < rows; ++i) {
            const std::string &t = c.texts[size_t(i) % c.texts.size()];
            sqlite3_bind_int(insert, 1, i);
            if (i % 13 == 5)
                sqlite3_bind_null(insert, 2);
            else if (i % 13 == 7)
                sqlite3_bind_int(insert, 2, i * 1000);
            else
                sqlite3_bind_text(insert, 2, t.data(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, t.data(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 4, i * 1234.5);
            sqlite3_bind_int(insert, 5, i % 3);
            sqlite3_bind_double(insert, 6, 45000 + i % 4);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);

        auto q = query("select * from teksty");
        static_cast<TNumericField *>(q->FieldByName("kwota"))->SetDisplayFormat("#,##0.00");
        static_cast<TDateTimeField *>(q->FieldByName("data"))->SetDisplayFormat("dd.mm.yyyy");
        q->FieldByName("uwagi")->OnGetText = [](TField *, QString &text, bool) { text += "!"; };
        q->SetSort("nazwa DESC");
        const std::vector<ExportColumn> columns
            = { { "id", "Id", 10 }, { "nazwa", "Nazwa", 10 }, { "uwagi", "Uwagi", 10 },
                  { "kwota", "Kwota", 10 }, { "aktywny", "Aktywny", 10 }, { "data", "Data", 10 } };
        const ExportTexts list { "Teksty", { "aktywny" }, "Tak", "Nie" };
        writeListFile(q.get(), columns, list, ExportFormat::Csv, path("lista.csv"), {});
        ASSERT_TRUE(
            saveExportFile(csvLines(q.get(), columns, list), path("linie.csv"), c.encoding));
        const QByteArray file = readBytes(path("lista.csv"));
        EXPECT_EQ(file, readBytes(path("linie.csv")));
        EXPECT_TRUE(file.contains(c.shown)) << file.constData();
        EXPECT_TRUE(file.contains(";7000;")) << file.constData();
    }
}

// What a spreadsheet user opens: a list of Polish names reads back in the ANSI code page, one
// with a driver's Cyrillic name reads back whole from UTF-8 (its mark says so), also where only
// the title or a caption holds such letters; empty cells keep their columns.
TEST_F(ListExport, TheCsvFileReadsBackWithEveryLetterOfTheList)
{
    exec("create table kierowcy (id int, nazwisko nvarchar(50), stawka money, koniec datetime)");
    const std::vector<ExportColumn> columns
        = { { "nazwisko", "Nazwisko", 10 }, { "stawka", "Stawka", 10 }, { "koniec", "Do", 10 } };
    const struct
    {
        const char *name, *title, *caption;
        const char *encoding; // how the file reads back
    } cases[] = {
        { "Żółkiewski", "Stawki kierowców", "Nazwisko", "cp1250" },
        { "Иванов", "Stawki kierowców", "Nazwisko", "utf-8-sig" },
        { "Żółkiewski", "Ставки", "Nazwisko", "utf-8-sig" },
        { "Żółkiewski", "Stawki kierowców", "Фамилия", "utf-8-sig" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from kierowcy");
        exec(QString("insert into kierowcy values (1, '%1', 13.1, null)").arg(c.name));
        exec("insert into kierowcy values (2, 'Kowalski', null, 45000)");
        auto q = query("select * from kierowcy order by id");
        static_cast<TDateTimeField *>(q->FieldByName("koniec"))->SetDisplayFormat("yyyy-mm-dd");
        std::vector<ExportColumn> named = columns;
        named[0].caption = QString::fromUtf8(c.caption);
        const ExportTexts list { QString::fromUtf8(c.title), {}, "Tak", "Nie" };
        writeListFile(q.get(), named, list, ExportFormat::Csv, path("lista.csv"), {});

        QProcess python;
        python.start("python3",
            { "-c",
                "import csv, json, sys\n"
                "raw = open(sys.argv[1], 'rb').read()\n"
                "if sys.argv[2] == 'cp1250' and raw.startswith(b'\\xef\\xbb\\xbf'): sys.exit(3)\n"
                "rows = csv.reader(open(sys.argv[1], encoding=sys.argv[2], newline=''),"
                " delimiter=';')\n"
                "print(json.dumps(list(rows)))\n",
                path("lista.csv"), c.encoding });
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        const auto row = [&rows](int i) {
            QStringList cells;
            for (const QJsonValue &v : rows.at(i).toArray())
                cells << v.toString();
            return cells;
        };
        ASSERT_EQ(rows.size(), 5);
        EXPECT_EQ(row(0), QStringList { QString::fromUtf8(c.title) });
        EXPECT_EQ(row(1), (QStringList { QString::fromUtf8(c.caption), "Stawka", "Do", "" }));
        EXPECT_EQ(row(3), (QStringList { QString::fromUtf8(c.name), "13,1", "", "" }));
        EXPECT_EQ(row(4), (QStringList { "Kowalski", "", "2023-03-17", "" }));
    }
}

// A text handler may show more of its row than the stored value: equal amounts in different
// currencies keep their own texts in every export that shows the handler's text.
TEST_F(ListExport, TextsFromAHandlerAreTheirRowsOwn)
{
    exec("create table kwoty (id int, kwota money, waluta nvarchar(3))");
    exec("insert into kwoty values (1, 10, 'PLN'), (2, 10, 'EUR'), (3, 10, 'USD'), "
         "(4, 20, 'EUR')");
    auto q = query("select * from kwoty order by id");
    TField *waluta = q->FieldByName("waluta");
    q->FieldByName("kwota")->OnGetText
        = [waluta](TField *, QString &text, bool) { text += " " + waluta->AsString(); };
    const std::vector<ExportColumn> columns = { { "kwota", "Kwota", 10 } };
    const QStringList shown = { "10 PLN", "10 EUR", "10 USD", "20 EUR" };

    writeListFile(q.get(), columns, {}, ExportFormat::Csv, path("lista.csv"), {});
    const QStringList file
        = QString::fromLatin1(readBytes(path("lista.csv"))).split("\r\n").mid(3, 4);
    const QStringList lines = csvLines(q.get(), columns, {}).mid(3);
    const QStringList print = printDataLines(q.get(), { "kwota" }, {}).mid(2, 4);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(file.value(i).toStdString(), (shown[i] + ";").toStdString());
        EXPECT_EQ(lines.value(i).toStdString(), (shown[i] + ";").toStdString());
        EXPECT_TRUE(print.value(i).startsWith("<row><pole1>" + shown[i] + "</pole1>"))
            << print.value(i).toStdString();
    }
}

TEST(ListExportRules, FileEndingChoosesTheFormatWhateverItsCase)
{
    const struct
    {
        const char *name;
        ExportFormat format;
    } cases[] = {{"lista.csv", ExportFormat::Csv},   {"lista.CSV", ExportFormat::Csv},
                 {"lista.html", ExportFormat::Html}, {"LISTA.HTML", ExportFormat::Html},
                 {"lista.txt", ExportFormat::None},  {"lista.htm", ExportFormat::None},
                 {"cs", ExportFormat::None}};
    for (const auto &c : cases)
        EXPECT_EQ(exportFormatOfFileName(c.name), c.format) << c.name;
    EXPECT_EQ(defaultExportFileName("Stawki 2024/2025"), "Stawki 2024 2025");
}

TEST(ListExportRules, HtmlWidthsAreTruncatedSharesOrEqualWithoutWidths)
{
    const std::vector<ExportColumn> five = {{"a", "", 100}, {"b", "", 100}, {"c", "", 100},
                                            {"d", "", 100}, {"e", "", 33}};
    EXPECT_EQ(htmlWidthPercents(five), (std::vector<int>{23, 23, 23, 23, 7}));
    EXPECT_EQ(htmlWidthPercents({{"a", "", 0}, {"b", "", 0}, {"c", "", 0}}),
              (std::vector<int>{33, 33, 33}));
}

TEST(ListExportRules, PrintFieldsSkipRowChecksAndStopAtTheCount)
{
    QStringList thirty;
    for (int i = 1; i <= 30; ++i)
        thirty << QString("p%1").arg(i);
    EXPECT_EQ(printDataFields(thirty, 99).size(), 25);
    EXPECT_EQ(printDataFields({"czy_zaznaczono", "a", "czy_zaznaczono_ramka", "b", "c"}, 2),
              (QStringList{"a", "b"}));
}

} // namespace
