// Laying reports out: rows from the logged-on database with bound parameters, groups, sub-reports
// linked to their parent's rows, page breaks with headers and footers, and the page view's
// navigation and search.
#include "tests/platform/crpe/crpe_fixture.h"

#include "platform/crpe/page_view.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QRegularExpression>
#include <sqlite3.h>

namespace {

class StagedRows : public CrpeFixture
{
protected:
    void SetUp() override
    {
        for (const char *name : {"KolmarMDF", "KolmarKONFIG"}) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(path(QString(name) + ".db").toUtf8().constData(), &db), SQLITE_OK);
            sqlite3_close(db);
        }
        exec("create table dummy (id_dummy integer primary key autoincrement, kto nvarchar(50), "
             "int1 int, int2 int, int3 int, str1 nvarchar(255), str2 nvarchar(255), "
             "str3 nvarchar(255), dt1 datetime, dt2 datetime, num1 money, num2 money, mem1 nvarchar(4000))");
        // Drivers (int3 = 1) of two branches, with their days (int3 = 2); another key's row
        // must not show.
        exec("insert into dummy (kto, int1, int3, str1, str2, num1, dt1) values "
             "('PC1.7', 1, 1, 'Nowak Jan', 'Gdańsk', 160.5, 45353), "
             "('PC1.7', 2, 1, 'Żak Ewa', 'Gdańsk', 120, 45354), "
             "('PC1.7', 3, 1, 'Kowalski Piotr', 'Łódź', 90.25, 45355), "
             "('INNY.1', 4, 1, 'Obcy Adam', 'Łódź', 1, 45356)");
        exec("insert into dummy (kto, int1, int3, str3, num2, dt1) values "
             "('PC1.7', 1, 2, 'kurs Gdańsk–Berlin', 9.5, 45353), "
             "('PC1.7', 1, 2, 'postój', 2, 45354), "
             "('PC1.7', 3, 2, null, 7, 45355)");
    }

    void exec(const char *sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path("KolmarMDF.db").toUtf8().constData(), &db), SQLITE_OK);
        char *err = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    void logOn(TCrpe &c)
    {
        c.Connect()->SetServerName(dir.path());
        c.Connect()->SetDatabaseName("KolmarMDF");
    }

    void openSummary(TCrpe &c)
    {
        for (const char *f : {"ROZ_RZEST.rpt", "logo_firmy.png", "stopka_firmy.png"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KM_REPORTS_DIR "/") + f, path(f)));
        c.SetReportName(path("ROZ_RZEST.rpt"));
        logOn(c);
        c.ParamByName("@kto")->SetCurrentValue("PC1.7");
        c.ParamByName("@data_od")->SetCurrentValue("2024,03,01 00:00:00");
        c.ParamByName("@data_do")->SetCurrentValue("2024,03,31 00:00:00");
        c.ParamByName("@nazwa_programu")->SetCurrentValue("Kelvo 1.0");
    }

    QString exportText(TCrpe &c, int type, const QString &file)
    {
        c.ExportOptions()->SetFileType(type);
        c.ExportOptions()->SetFileName(path(file));
        EXPECT_TRUE(c.Export());
        if (type == etPDF)
            return pdfText(path(file));
        QFile f(path(file));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};

// The summary report as it ships: branches as groups, each driver followed by the rows of its
// sub-report, the graph at the end, logo, footer and translated captions.
TEST_F(StagedRows, SummaryReportGroupsDriversWithTheirDays)
{
    TCrpe c;
    openSummary(c);
    c.FormulaByName("!tlumaczenie")
            ->SetFormula(QStringList{"Shared StringVar Resstrings_IDS_ZEST_Kierowca := \"Kierowca (\"\"imię\"\")\";"});
    EXPECT_EQ(c.Pages()->Count(), 1);
    EXPECT_EQ(c.LastErrNumber(), 0);
    const QString csv = exportText(c, etSeparatedValues, "z.csv");
    const QStringList expected = {
        "\"Zestawienie czasu pracy kierowców\";\"Okres: 01.03.2024 – 31.03.2024\"",
        "\"Kierowca (\"\"imię\"\")\";\"Godziny\";\"Data\"",
        "\"Oddział: Gdańsk\"",
        "\"Nowak Jan\";\"160,50\";\"04-03-2024\"",
        "\"04-03-2024\";\"kurs Gdańsk–Berlin\";\"9,50\"",
        "\"05-03-2024\";\"postój\";\"2,00\"",
        "\"Żak Ewa\";\"120,00\";\"05-03-2024\"",
        "\"Oddział: Łódź\"",
        "\"Kowalski Piotr\";\"90,25\";\"06-03-2024\"",
        "\"06-03-2024\";\"\";\"7,00\"",
        "\"Kelvo 1.0\";\"Strona 1 z 1\"",
    };
    const QStringList lines = QString(csv).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_FALSE(csv.contains("Obcy"));

    const QString pdf = exportText(c, etPDF, "z.pdf");
    EXPECT_TRUE(pdf.contains(QString::fromUtf8("Godziny pracy kierowców"))); // the graph's title
    const QString images = run("pdfimages", {"-list", path("z.pdf")});
    EXPECT_GE(images.count(QRegularExpression("\\n +1 +\\d+ +image")), 2) << images.toStdString();
}

TEST_F(StagedRows, DatabaseFailuresAreError520)
{
    TCrpe c;
    openSummary(c);
    c.Connect()->SetServerName(path("brak"));
    EXPECT_THROW(c.Pages()->Count(), ECrpeError);
    EXPECT_EQ(c.LastErrNumber(), crpeDatabaseError);
    logOn(c);
    c.SQL()->SetQuery({"select * from nie_ma_takiej where kto = {?@kto}"});
    EXPECT_THROW(c.Pages()->Count(), ECrpeError);
    EXPECT_EQ(c.LastErrNumber(), crpeDatabaseError);
    TCrpe notLoggedOn;
    notLoggedOn.SetReportName(path("ROZ_RZEST.rpt"));
    notLoggedOn.ParamByName("@kto")->SetCurrentValue("x");
    notLoggedOn.ParamByName("@data_od")->SetCurrentValue("2024,03,01 00:00:00");
    notLoggedOn.ParamByName("@data_do")->SetCurrentValue("2024,03,31 00:00:00");
    EXPECT_THROW(notLoggedOn.Pages()->Count(), ECrpeError);
    EXPECT_EQ(notLoggedOn.LastErrNumber(), crpeDatabaseError);
}

// Every definition that ships loads, runs on staged rows and exports.
TEST_F(StagedRows, EveryShippedDefinitionRuns)
{
    const QDir reports(QStringLiteral(KM_REPORTS_DIR));
    for (const QString &f : reports.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(reports.filePath(f), path(f)));
    writeListData("SYS_R.xml", {{"a", "b"}});
    exec("insert into dummy (kto, int3, str1, dt1, dt2, num1) values "
         "('PC1.7', 3, 'Nowak Jan', 45353, 45353, 8), ('PC1.7', 4, 'Nowak Jan', 45353, 45360, 0), "
         "('PC1.7', 5, 'Nowak Jan', 45353, 45355, 0)");
    const QStringList definitions = reports.entryList({"*.rpt"}, QDir::Files);
    EXPECT_GE(definitions.size(), 7);
    for (const QString &name : definitions) {
        SCOPED_TRACE(name.toStdString());
        TCrpe c;
        c.SetReportName(path(name));
        logOn(c);
        for (int i = 0; i < c.ParamFields()->Count(); ++i) {
            TCrpeParamFieldsItem *p = c.ParamFields()->Items(i);
            if (p->HasCurrentValue())
                continue;
            const int t = p->ValueType();
            const bool end = p->Name() == "@data_do";
            p->SetCurrentValue(t == fvDateTime || t == fvDate ? (end ? "2024,03,31 00:00:00" : "2024,03,01 00:00:00")
                               : t == fvString                 ? "PC1.7"
                                                               : "1");
        }
        EXPECT_GE(c.Pages()->Count(), 1);
        EXPECT_EQ(c.LastErrNumber(), 0) << c.LastErrString().toStdString();
        c.ExportOptions()->SetFileName(path(name + ".pdf"));
        EXPECT_TRUE(c.Export());
    }
}

// Headers and footers on every page, the report header once, groups closing before the next
// group opens, and a page never cut through a band.
TEST_F(CrpeFixture, BandsFlowOverPages)
{
    write("g.rpt", R"rpt(<report title="g">
      <margins left="0" right="0" top="0" bottom="0"/>
      <data><xml file="g.xml" row="r"/><group field="{t.grupa}"/></data>
      <section name="RH" height="1000"><text left="0" width="3000" height="240">POCZATEK</text></section>
      <section name="PH" height="500"><text left="0" width="3000" height="240">NAGLOWEK</text></section>
      <section name="GH1" height="400"><field name="{t.grupa}" left="0" width="3000" height="240"/></section>
      <section name="D" height="3000"><field name="{t.nazwa}" left="0" width="3000" height="240"/></section>
      <section name="GF1" height="400"><text left="0" width="3000" height="240">KONIEC GRUPY</text></section>
      <section name="RF" height="400"><text left="0" width="3000" height="240">KONIEC</text></section>
      <section name="PF" height="500"><special kind="pagenofm" left="0" width="3000" height="240"/></section>
    </report>)rpt");
    QByteArray rows;
    for (int i = 1; i <= 9; ++i)
        rows += QStringLiteral("<r><grupa>G%1</grupa><nazwa>W%2</nazwa></r>").arg((i - 1) / 3 + 1).arg(i).toUtf8();
    write("g.xml", "<d>" + rows + "</d>");
    TCrpe c;
    c.SetReportName(path("g.rpt"));
    // 16840 high, 500 + 500 for header and footer: five detail bands fit on a page at most.
    const int pages = c.Pages()->Count();
    EXPECT_EQ(pages, 3);
    c.ExportOptions()->SetFileType(etPDF);
    c.ExportOptions()->SetFileName(path("g.pdf"));
    ASSERT_TRUE(c.Export());
    QStringList order;
    for (int p = 1; p <= pages; ++p) {
        const QString text = run("pdftotext", {"-f", QString::number(p), "-l", QString::number(p), path("g.pdf"), "-"});
        EXPECT_EQ(text.count("NAGLOWEK"), 1) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Strona %1 z %2").arg(p).arg(pages))) << p;
        for (const QString &w : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            if (QRegularExpression("^(POCZATEK|G\\d|W\\d|GRUPY|KONIEC)$").match(w).hasMatch())
                order << w;
    }
    EXPECT_EQ(order.join(' '), "POCZATEK G1 W1 W2 W3 KONIEC GRUPY G2 W4 W5 W6 KONIEC GRUPY G3 W7 W8 W9 "
                               "KONIEC GRUPY KONIEC");
}

TEST_F(CrpeFixture, PageViewNavigatesSearchesAndTellsPageChanges)
{
    write("s.rpt", R"rpt(<report title="s">
      <data><xml file="s.xml" row="r"/></data>
      <section name="D" height="1500"><field name="{t.n}" left="0" width="3000" height="240"/></section>
    </report>)rpt");
    QByteArray rows;
    for (int i = 1; i <= 40; ++i)
        rows += QStringLiteral("<r><n>Wiersz %1%2</n></r>").arg(i).arg(i % 10 == 0 ? " szukany" : "").toUtf8();
    write("s.xml", "<d>" + rows + "</d>");
    TCrpe c;
    c.SetReportName(path("s.rpt"));
    int stops = 0;
    c.wOnStopEvent = [&](TObject *, bool &) { ++stops; };
    ASSERT_TRUE(c.Show());
    ASSERT_NE(c.ReportWindow(), nullptr);
    ASSERT_NE(c.ReportWindowHandle(), nullptr);
    const int pages = c.Pages()->Count();
    ASSERT_EQ(pages, 4); // ten rows a page
    EXPECT_EQ(c.Pages()->GetIndex(), 1);
    c.Pages()->GoToPage(3);
    EXPECT_EQ(c.Pages()->GetIndex(), 3);
    EXPECT_EQ(stops, 1);
    c.Pages()->GoToPage(99);
    EXPECT_EQ(c.Pages()->GetIndex(), 4);
    c.Pages()->First();
    EXPECT_EQ(c.Pages()->GetDisplayed(), 1);

    // Each search goes to the next hit, and round to the first after the last.
    std::vector<int> hits;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(c.Search("SZUKANY"));
        hits.push_back(c.Pages()->GetIndex());
    }
    EXPECT_EQ(hits, (std::vector<int>{1, 2, 3, 4, 1}));
    EXPECT_FALSE(c.Search("nie ma"));

    c.WindowZoom()->SetPreview(2);
    c.WindowZoom()->SetMagnification(50);
    EXPECT_EQ(c.WindowZoom()->Magnification(), 50);
    c.CloseWindow();
    EXPECT_EQ(c.ReportWindow(), nullptr);
    c.CloseJob();
    EXPECT_EQ(c.Status(), crsJobNotStarted);
}

// A data file is read as an XML parser reads it: references, CDATA, line ends, nested text,
// fields by name in any order, a byte-order mark, comments and a document type.
TEST_F(CrpeFixture, DataFileFieldsReadAsAParserReadsThem)
{
    write("x.rpt", R"rpt(<report title="x"><data><xml file="x.xml" row="r"/></data>
      <section name="D" height="300">
        <field name="{t.a}" left="0" top="0" width="3000" height="240"/>
        <field name="{t.b}" left="3100" top="0" width="3000" height="240"/>
      </section></report>)rpt");
    write("x.xml",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE d [<!ELEMENT d "
        "ANY>]>\r\n"
        "<!-- lista --><d>\r\n"
        "<r><a>&lt;Nowak &amp; syn&gt; &#261;&#x17C;</a><b><![CDATA[<&>]]></b></r>\r\n"
        "<r x=\"1>2\"><b>dwa\r\nwiersze</b><a>Żak <i>Ewa</i></a><c>pominięte</c></r>\r\n"
        "<inne><a>nie wiersz</a></inne>\r\n"
        "<r><a/><b>'&quot;&apos;'</b></r>\r\n"
        "</d>\r\n<!-- koniec -->\r\n");
    TCrpe c;
    c.SetReportName(path("x.rpt"));
    c.ExportOptions()->SetFileType(etSeparatedValues);
    c.ExportOptions()->SetFileName(path("x.csv"));
    ASSERT_TRUE(c.Export());
    QFile f(path("x.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(),
        "\xEF\xBB\xBF\"<Nowak & syn> ąż\";\"<&>\"\r\n"
        "\"Żak Ewa\";\"dwa wiersze\"\r\n"
        "\"\";\"'\"\"''\"\r\n");
}

// A CSV cell keeps its text on one line and doubles its delimiter inside it, whatever the
// separator and delimiter: none, one character, beyond Latin-1, or several; on every row, the
// first and the later ones. Bytes of a data file that are not UTF-8 come out as a parser reads
// them, each bad sequence replaced.
TEST_F(CrpeFixture, CsvCellsQuoteTheirDelimiterWithAnySeparator)
{
    write("q.rpt", R"rpt(<report title="q"><data><xml file="q.xml" row="r"/></data>
      <section name="D" height="300">
        <field name="{t.a}" left="0" top="0" width="3000" height="240"/>
        <field name="{t.b}" left="3100" top="0" width="3000" height="240"/>
      </section></report>)rpt");
    const QByteArray row = "<r><a>Ż \xF0\x9F\x98\x80 \"x\" «y»</a><b>1\n2 ||</b></r>";
    // A surrogate, past U+10FFFF, overlong; a bad first byte, a lone continuation, a cut one.
    write("q.xml",
        "<d>" + row + row
            + "<r><a>\xED\xA0\x80 \xF4\x90\x80\x80 \xE0\x80\xAF</a><b>\xC0\xAF \x80 "
              "\xC5</b></r></d>");
    const std::string u = "\xEF\xBF\xBD", a = u + u + u + " " + u + u + u + u + " " + u + u + u,
                      b = u + u + " " + u + " " + u;
    const struct
    {
        const char *separator, *delimiter, *line;
    } cases[] = {
        { ";", "\"", "\"Ż \xF0\x9F\x98\x80 \"\"x\"\" «y»\";\"1 2 ||\"" },
        { "\t", "", "Ż \xF0\x9F\x98\x80 \"x\" «y»\t1 2 ||" },
        { ",", "«", "«Ż \xF0\x9F\x98\x80 \"x\" ««y»«,«1 2 ||«" },
        { ";", "||", "||Ż \xF0\x9F\x98\x80 \"x\" «y»||;||1 2 ||||||" },
    };
    for (const auto &k : cases) {
        TCrpe c;
        c.SetReportName(path("q.rpt"));
        c.ExportOptions()->SetFileType(etSeparatedValues);
        c.ExportOptions()->SetFieldSeparator(QString::fromUtf8(k.separator));
        c.ExportOptions()->SetStringDelimiter(QString::fromUtf8(k.delimiter));
        c.ExportOptions()->SetFileName(path("q.csv"));
        ASSERT_TRUE(c.Export());
        QFile f(path("q.csv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string d = k.delimiter;
        EXPECT_EQ(f.readAll().toStdString(),
            "\xEF\xBB\xBF" + std::string(k.line) + "\r\n" + k.line + "\r\n" + d + a + d
                + k.separator + d + b + d + "\r\n")
            << k.delimiter;
    }
}

// CSV writes the page header once and the page footer once; a page header formula that counts
// the pages still counts every page for the rows that show its count.
TEST_F(CrpeFixture, CsvPageHeaderOnceStillCountsItsPages)
{
    write("h.rpt", R"rpt(<report title="h">
      <margins left="0" right="0" top="0" bottom="0"/>
      <formulas>
        <formula name="strona" type="string">Shared StringVar strony; strony := strony + "I"; strony</formula>
        <formula name="tytul" type="string">"Lista " + ToText(2, 0)</formula>
        <formula name="ile" type="string">Shared StringVar strony; strony</formula>
      </formulas>
      <data><xml file="h.xml" row="r"/></data>
      <section name="PHa" height="500"><formula name="tytul" left="0" width="3000" height="240"/></section>
      <section name="PHb" height="500"><formula name="strona" left="0" width="3000" height="240"/></section>
      <section name="D" height="3000">
        <field name="{t.n}" left="0" width="3000" height="240"/>
        <formula name="ile" left="3100" width="3000" height="240"/>
      </section>
      <section name="PF" height="500"><special kind="pagenofm" left="0" width="3000" height="240"/></section>
    </report>)rpt");
    QByteArray rows;
    for (int i = 1; i <= 7; ++i)
        rows += QStringLiteral("<r><n>W%1</n></r>").arg(i).toUtf8();
    write("h.xml", "<d>" + rows + "</d>");
    TCrpe c;
    c.SetReportName(path("h.rpt"));
    c.ExportOptions()->SetFileType(etSeparatedValues);
    c.ExportOptions()->SetFileName(path("h.csv"));
    ASSERT_TRUE(c.Export());
    EXPECT_EQ(c.Pages()->Count(), 2);
    QFile f(path("h.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(),
        "\xEF\xBB\xBF\"Lista 2\"\r\n\"I\"\r\n"
        "\"W1\";\"I\"\r\n\"W2\";\"I\"\r\n\"W3\";\"I\"\r\n\"W4\";\"I\"\r\n\"W5\";\"I\"\r\n"
        "\"W6\";\"II\"\r\n\"W7\";\"II\"\r\n\"Strona 2 z 2\"\r\n");
}

// The texts a widget paints, in the order it paints them.
class PaintedTexts : public QPaintDevice
{
public:
    explicit PaintedTexts(QSize size)
        : m_size(size)
    { }
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QString text() const { return m_engine.texts.join(QLatin1Char('\n')); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }

private:
    struct Engine : QPaintEngine
    {
        QStringList texts;
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        Type type() const override { return User; }
    };
    QSize m_size;
    mutable Engine m_engine;
};

// A page laid out alone (a print of some pages, the preview's page, a search from a page) shows
// what it shows in the whole print, also where the page footer's "page N of M" pattern is a
// formula that counts the pages in a variable, and the next page header shows that count.
TEST_F(CrpeFixture, APageShowsWhatItShowsInTheWholePrint)
{
    write("l.rpt", R"rpt(<report title="l">
      <margins left="0" right="0" top="0" bottom="0"/>
      <formulas>
        <formula name="wzor" type="string">Shared NumberVar liczone; liczone := liczone + 1; "Strona %1 z %2 (liczone " + ToText(liczone, 0) + ")"</formula>
        <formula name="pokaz" type="string">Shared NumberVar liczone; "po " + ToText(liczone, 0) + " stronach"</formula>
      </formulas>
      <data><xml file="l.xml" row="r"/></data>
      <section name="PH" height="500"><formula name="pokaz" left="0" width="4000" height="240"/></section>
      <section name="D" height="3000"><field name="{t.n}" left="0" width="3000" height="240"/></section>
      <section name="PF" height="500"><special kind="pagenofm" text="{@wzor}" left="0" width="4000" height="240"/></section>
    </report>)rpt");
    QByteArray rows;
    for (int i = 1; i <= 20; ++i)
        rows += QStringLiteral("<r><n>W%1</n></r>").arg(i).toUtf8();
    write("l.xml", "<d>" + rows + "</d>");
    TCrpe c;
    c.SetReportName(path("l.rpt"));
    ASSERT_EQ(c.Pages()->Count(), 4);
    c.ExportOptions()->SetFileType(etPDF);
    c.ExportOptions()->SetFileName(path("l.pdf"));
    ASSERT_TRUE(c.Export());
    const auto pdfPage = [&](const QString &file, int p) {
        return run("pdftotext", { "-f", QString::number(p), "-l", QString::number(p), file, "-" });
    };
    const auto shows = [](const QString &text, int p) {
        return text.contains(QStringLiteral("Strona %1 z 4 (liczone %1)").arg(p))
            && text.contains(QStringLiteral("po %1 stronach").arg(p - 1));
    };
    for (int p = 1; p <= 4; ++p)
        EXPECT_TRUE(shows(pdfPage(path("l.pdf"), p), p)) << "whole print, page " << p;

    // Printed pages 2-3 into a file.
    c.PrintOptions()->Clear();
    c.PrintOptions()->SetStartPage(2);
    c.PrintOptions()->SetStopPage(3);
    c.PrintOptions()->SetOutputFileName(path("zakres.pdf"));
    ASSERT_TRUE(c.Print());
    EXPECT_TRUE(shows(pdfPage(path("zakres.pdf"), 1), 2)) << "print of pages 2-3, page 2";
    EXPECT_TRUE(shows(pdfPage(path("zakres.pdf"), 2), 3)) << "print of pages 2-3, page 3";

    // The preview: each page as it is painted, reached by a jump, by the next page and back.
    c.PrintOptions()->SetOutputFileName(QString());
    ASSERT_TRUE(c.Show());
    auto *view = static_cast<crpe::PageView *>(c.ReportWindow());
    view->resize(900, 1200);
    const auto painted = [&] {
        PaintedTexts texts(view->viewport()->size());
        view->viewport()->render(&texts);
        return texts.text();
    };
    for (int p : { 3, 2, 4 }) {
        c.Pages()->GoToPage(p);
        EXPECT_TRUE(shows(painted(), p)) << "preview, page " << p << ":\n"
                                         << painted().toStdString();
    }
    c.Pages()->Previous();
    EXPECT_TRUE(shows(painted(), 3)) << "preview, back to page 3";

    // A search from page 3 lays out the pages from there.
    c.Pages()->GoToPage(3);
    ASSERT_TRUE(c.Search(QStringLiteral("po 3 stronach")));
    EXPECT_EQ(c.Pages()->GetIndex(), 4);
}

// A data file that is not well-formed fails the run with 512, however deep it nests.
TEST_F(CrpeFixture, AMalformedDataFileIsError512)
{
    write("m.rpt", R"rpt(<report title="m"><data><xml file="m.xml" row="r"/></data>
      <section name="D" height="300"><field name="{t.a}" left="0" top="0" width="3000" height="240"/>
      </section></report>)rpt");
    QByteArray deep;
    for (int i = 0; i < 300000; ++i)
        deep += "<r>";
    const struct
    {
        const char *what;
        QByteArray xml;
    } cases[] = {
        { "empty", "" },
        { "unclosed document", "<d><r><a>x</a></r>" },
        { "mismatched tags", "<d><r><a>x</b></r></d>" },
        { "a field's end tag longer", "<d><r><a>x</ab></r></d>" },
        { "a field's end tag shorter", "<d><r><ab>x</a></r></d>" },
        { "a reference without its end", "<d><r><a>x &amp y</a></r></d>" },
        { "a field cut by the file's end", "<d><r><a>x</a" },
        { "unknown entity", "<d><r><a>&nbsp;</a></r></d>" },
        { "text after the document", "<d><r><a>x</a></r></d>tekst" },
        { "second document element", "<d></d><d></d>" },
        { "unterminated comment", "<d><r><a>x</a></r></d><!--" },
        { "nested 300,000 deep", "<d>" + deep },
        // The rows before name the fields: a later row is checked against what it holds.
        { "a later row's end tag unlike its start", "<d><r><a>x</a></r><r><a>y</b></r></d>" },
        { "a later row's end tag longer", "<d><r><a>x</a></r><r><a>y</ab></r></d>" },
        { "a later row's start tag longer", "<d><r><a>x</a></r><r><ab>y</a></r></d>" },
        { "a later row's unknown entity", "<d><r><a>x</a></r><r><a>y &nbsp;</a></r></d>" },
    };
    for (const auto &k : cases) {
        write("m.xml", k.xml);
        TCrpe c;
        c.SetReportName(path("m.rpt"));
        EXPECT_THROW(c.Pages()->Count(), ECrpeError) << k.what;
        EXPECT_EQ(c.LastErrNumber(), crpeDataFileMissing) << k.what;
    }
}

// Rows of a data file in any form read alike: those the check found plain and those it did not,
// one after another, the last row and a field's references, line ends and byte-order mark.
TEST_F(CrpeFixture, RowsOfEveryFormReadAlike)
{
    write("w.rpt", R"rpt(<report title="w"><data><xml file="w.xml" row="r"/></data>
      <section name="D" height="300">
        <field name="{t.a}" left="0" top="0" width="2000" height="240"/>
        <field name="{t.b}" left="2100" top="0" width="2000" height="240"/>
      </section></report>)rpt");
    write("w.xml",
        "<d>\n<r><a>1</a><b>x</b></r>\n"
        "<r><a>2 &amp; 3</a><b>y\r\nz</b></r>\n"
        "<r><b>w</b><a>4</a></r>\n"
        "<r><a k=\"1\">5</a><b>v</b></r>\n"
        "<r>\n <a>6</a>\n <b>u</b>\n</r>\n"
        "<r><a>7</a></r>\n"
        "<r><a>8</a><c>-</c><b>t</b></r>\n"
        "<r><a><![CDATA[9 <x>]]></a><b>s</b></r>\n"
        "<r k=\"1\"><a>10</a><b>r</b></r>\n"
        "<r><a>\xEF\xBB\xBF"
        "11</a><b>q</b></r>\n"
        "<r><a>12</a><b></b></r>\n"
        "<r><a>13</a><b>p</b></r>\n</d>");
    TCrpe c;
    c.SetReportName(path("w.rpt"));
    c.ExportOptions()->SetFileType(etSeparatedValues);
    c.ExportOptions()->SetFileName(path("w.csv"));
    ASSERT_TRUE(c.Export());
    QFile f(path("w.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList expected = { "\"1\";\"x\"", "\"2 & 3\";\"y z\"", "\"4\";\"w\"", "\"5\";\"v\"",
        "\"6\";\"u\"", "\"7\";\"\"", "\"8\";\"t\"", "\"9 <x>\";\"s\"", "\"10\";\"r\"",
        "\"11\";\"q\"", "\"12\";\"\"", "\"13\";\"p\"" };
    EXPECT_EQ(
        f.readAll().toStdString(), "\xEF\xBB\xBF" + expected.join("\r\n").toStdString() + "\r\n");
}

// A click on a linked field hands its link text to the drill event; elsewhere nothing happens.
TEST_F(CrpeFixture, ClickOnALinkReachesTheDrillEvent)
{
    write("h.rpt", R"rpt(<report title="h">
      <margins left="1000" right="1000" top="1000" bottom="1000"/>
      <data><xml file="h.xml" row="r"/></data>
      <section name="D" height="400">
        <field name="{t.nazwa}" left="500" top="0" width="3000" height="300" hyperlink="'id_t:' + {t.id}"/>
      </section>
    </report>)rpt");
    write("h.xml", "<d><r><id>7</id><nazwa>Nowak</nazwa></r><r><id>9</id><nazwa>Żak</nazwa></r></d>");
    TCrpe c;
    c.SetReportName(path("h.rpt"));
    QStringList links;
    c.wOnDrillHyperLink = [&](TObject *sender, const QString &link, bool &) {
        EXPECT_EQ(sender, &c);
        links << link;
    };
    c.WindowCursor()->SetHyperLink(19);
    ASSERT_TRUE(c.Show());
    auto *view = static_cast<crpe::PageView *>(c.ReportWindow());
    view->resize(900, 1200);
    const double s = view->scale();
    auto click = [&](double xTwips, double yTwips) {
        const QPointF at(xTwips * s, yTwips * s);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
    };
    click(1000 + 600, 1000 + 400 + 150); // the second row's field
    click(1000 + 3600, 1000 + 150);      // right of the first row's field
    EXPECT_EQ(links, QStringList{"id_t:9"});
}

// The page view lives in the window parent's widget: when the parent goes first the component
// neither reaches nor frees the view again, and a later Show builds a new one.
TEST_F(CrpeFixture, WindowParentFreedBeforeTheComponent)
{
    write("p.rpt", R"rpt(<report title="p"><section name="RH" height="300">
      <text left="0" width="2000" height="240">Tekst</text></section></report>)rpt");
    TCrpe c;
    c.SetReportName(path("p.rpt"));
    TForm *form = vcl::Create<TForm>(nullptr);
    auto *panel = new TPanel(form);
    panel->SetParent(form);
    c.SetWindowParent(panel);
    ASSERT_TRUE(c.Show());
    EXPECT_EQ(c.ReportWindow()->parentWidget(), panel->ClientWidget());
    ASSERT_NE(c.ReportWindowHandle(), nullptr);
    vcl::Free(form);
    EXPECT_EQ(c.ReportWindow(), nullptr);
    EXPECT_EQ(c.ReportWindowHandle(), nullptr);
    c.Pages()->GoToPage(1);
    c.SetWindowParent(nullptr);
    ASSERT_TRUE(c.Show());
    EXPECT_NE(c.ReportWindow(), nullptr);
}

// Objects anchored to the right edge of the printable width follow it when the page is turned
// or its side margins change; anchored to both edges they grow or shrink with it; the rest stay
// where they were placed. A placed formula keeps the alignment it was placed with.
TEST_F(CrpeFixture, AnchoredObjectsFollowThePrintableWidth)
{
    write("a.rpt", R"rpt(<report title="a" orientation="portrait">
      <margins left="567" right="567" top="567" bottom="567"/>
      <formulas><formula name="f" type="string">"PRAWA"</formula></formulas>
      <section name="PH" height="900">
        <formula name="f" left="8300" top="0" width="2473" height="240" align="right" anchor="right"/>
        <text left="0" top="300" width="10773" height="240" align="right" anchor="both">SZEROKA</text>
        <text left="0" top="600" width="10773" height="240" align="right">STALA</text>
      </section></report>)rpt");
    const struct
    {
        int orientation;
        int margin; // left and right, twips
        double right, fixedRight; // where the anchored and the fixed texts end, points
    } cases[] = {
        { crpePortrait, 567, (11907 - 567) / 20.0, (11907 - 567) / 20.0 },
        { crpeLandscape, 567, (16840 - 567) / 20.0, (11907 - 567) / 20.0 },
        { crpePortrait, 1134, (11907 - 1134) / 20.0, (1134 + 10773) / 20.0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.margin);
        TCrpe r;
        r.SetReportName(path("a.rpt"));
        r.Printer()->SetOrientation(c.orientation);
        r.Margins()->SetLeft(c.margin);
        r.Margins()->SetRight(c.margin);
        r.ExportOptions()->SetFileType(etPDF);
        r.ExportOptions()->SetFileName(path("a.pdf"));
        ASSERT_TRUE(r.Export());
        const QString boxes = run("pdftotext", { "-bbox", path("a.pdf"), "-" });
        auto rightOf = [&](const char *word) {
            const QRegularExpressionMatch m
                = QRegularExpression(QStringLiteral("xMax=\"([0-9.]+)\"[^>]*>%1<").arg(word))
                      .match(boxes);
            EXPECT_TRUE(m.hasMatch()) << word;
            return m.captured(1).toDouble();
        };
        EXPECT_NEAR(rightOf("PRAWA"), c.right, 1.5);
        EXPECT_NEAR(rightOf("SZEROKA"), c.right, 1.5);
        EXPECT_NEAR(rightOf("STALA"), c.fixedRight, 1.5);
    }
}

} // namespace
