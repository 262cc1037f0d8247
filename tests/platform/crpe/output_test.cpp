// What the component writes, read back by readers nobody here wrote: poppler for PDF, libfreexl
// for XLS, pugixml for HTML and XML.
#include "tests/platform/crpe/crpe_fixture.h"
#include "tests/support/read_back.h"

#include <freexl.h>
#include <pugixml.hpp>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The generic list report as it ships, with its data file beside it.
class ListReport : public CrpeFixture
{
protected:
    void SetUp() override
    {
        for (const char *f : {"SYS_R.rpt", "sys_r_logo.png"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KM_REPORTS_DIR "/") + f, path(f)));
    }

    // Columns laid out as the list layout does: captions, fields and summaries.
    void layColumns(TCrpe &c, const QStringList &captions, const std::vector<int> &widths)
    {
        int left = 0;
        for (int i = 0; i < captions.size(); ++i) {
            TCrpeDatabaseFieldsItem *f = c.DatabaseFields()->Items(i);
            f->SetLeft(left);
            f->SetWidth(widths[size_t(i)]);
            TCrpeTextObjectsItem *t = c.TextObjects()->Items(i);
            t->SetLines({captions[i]});
            t->SetLeft(left);
            t->SetWidth(widths[size_t(i)]);
            left += widths[size_t(i)] + 60;
        }
    }

    std::vector<QStringList> rows(int n) const
    {
        std::vector<QStringList> r;
        for (int i = 1; i <= n; ++i)
            r.push_back({QStringLiteral("Wiersz %1").arg(i), QString::fromUtf8("Łódź-%1").arg(i % 7),
                         QStringLiteral("%1,50").arg(i), QString::fromUtf8("zażółć")});
        return r;
    }

    void open(TCrpe &c, int n)
    {
        writeListData("SYS_R.xml", rows(n));
        c.SetReportName(path("SYS_R.rpt"));
        c.ParamByName("@tytul")->SetCurrentValue(QString::fromUtf8("Stawki minimalne – lista"));
        c.ParamByName("@nazwa_programu")->SetCurrentValue("Kelvo");
        layColumns(c, {"Nazwa", "Miasto", "Kwota", "Uwagi"}, {2500, 2000, 1500, 2000});
    }

    const QStringList captions{"Nazwa", "Miasto", "Kwota", "Uwagi"};
};

// The job keeps the rows it read: laid out again after its caller removed the data file, it
// shows them still; a closed job reads the file afresh.
TEST_F(ListReport, AJobLaysOutItsDataAgainAfterTheFileIsGone)
{
    TCrpe c;
    open(c, 100);
    ASSERT_EQ(c.Pages()->Count(), 2);
    ASSERT_TRUE(QFile::remove(path("SYS_R.xml")));
    layColumns(c, {"Nazwa", "Miasto", "Kwota", "Uwagi"}, {2000, 2000, 1500, 2000});
    c.ExportOptions()->SetFileType(etPDF);
    c.ExportOptions()->SetFileName(path("lista.pdf"));
    ASSERT_TRUE(c.Export());
    EXPECT_TRUE(pdfText(path("lista.pdf")).contains("Wiersz 100"));

    c.CloseJob();
    EXPECT_THROW(c.Export(), ECrpeError);
    EXPECT_EQ(c.LastErrNumber(), crpeDataFileMissing);
}

// Another list printed from the folder puts a file of its own under the data file's name, as a
// print writes it (a new file renamed into place). The job lays out its own rows again all the
// same: on a changed layout, on Refresh, in each format.
TEST_F(ListReport, AJobKeepsItsRowsWhenAnotherFileTakesItsDataFilesName)
{
    TCrpe c;
    open(c, 100);
    ASSERT_EQ(c.Pages()->Count(), 2);
    std::vector<QStringList> other;
    for (int i = 1; i <= 300; ++i)
        other.push_back({ QStringLiteral("Obcy %1").arg(i) });
    writeListData("inny.xml", other);
    ASSERT_EQ(::rename(QFile::encodeName(path("inny.xml")).constData(),
                  QFile::encodeName(path("SYS_R.xml")).constData()),
        0);

    const struct
    {
        const char *what;
        std::function<void()> change;
        TCrpeExportType type;
        const char *file;
    } cases[] = {
        { "a changed layout",
            [&] {
                layColumns(c, captions, { 2000, 2000, 1500, 2000 });
            },
            etPDF, "lista.pdf" },
        { "Refresh", [&] { c.Refresh(); }, etSeparatedValues, "lista.csv" },
        { "Refresh", [&] { c.Refresh(); }, etExcel, "lista.xls" },
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.what) + " " + k.file);
        k.change();
        EXPECT_EQ(c.Pages()->Count(), 2);
        c.ExportOptions()->SetFileType(k.type);
        c.ExportOptions()->SetFileName(path(k.file));
        ASSERT_TRUE(c.Export());
        const QString text = km::test::ReadBack(path(k.file));
        EXPECT_TRUE(text.contains("Wiersz 100"));
        EXPECT_FALSE(text.contains("Obcy")) << "another print's rows";
    }
}

TEST_F(ListReport, PdfHasEveryRowAndHeadersAndFootersOnEveryPage)
{
    TCrpe c;
    open(c, 300);
    const int pages = c.Pages()->Count();
    ASSERT_GT(pages, 3);
    c.ExportOptions()->SetFileType(etPDF);
    c.ExportOptions()->SetFileName(path("lista.pdf"));
    ASSERT_TRUE(c.Export());
    EXPECT_EQ(pdfPages(path("lista.pdf")), pages);

    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const QString page = run("pdftotext", {"-layout", "-f", QString::number(p), "-l", QString::number(p),
                                               path("lista.pdf"), "-"});
        EXPECT_TRUE(page.contains(QString::fromUtf8("Stawki minimalne – lista")));
        EXPECT_TRUE(page.contains(QRegularExpression("Nazwa +Miasto +Kwota +Uwagi")));
        EXPECT_TRUE(page.contains(QStringLiteral("Strona %1 z %2").arg(p).arg(pages)));
        EXPECT_TRUE(page.contains("Kelvo"));
    }
    const QString all = pdfText(path("lista.pdf"));
    for (int i = 1; i <= 300; ++i)
        ASSERT_TRUE(all.contains(QRegularExpression(QString::fromUtf8("Wiersz %1 +Łódź-%2 +%1,50 +zażółć\\n")
                                                            .arg(i)
                                                            .arg(i % 7))))
                << i;
}

// A line wider than its box shows up to the box's edges and nothing past them, whichever way
// it is aligned and whatever its letters; one that fits shows whole. Read from the page as a
// PDF renderer draws it, at 144 dpi: a tenth of a pixel a twip.
TEST_F(CrpeFixture, PdfCutsALineWiderThanItsBoxAtTheBox)
{
    const struct
    {
        const char *align;
        const char *text;
        bool fits;
    } cases[] = {
        { "left", "WWWWWWWWWWWWWWWWWWWWWWWW", false },
        { "right", "WWWWWWWWWWWWWWWWWWWWWWWW", false },
        { "center", "WWWWWWWWWWWWWWWWWWWWWWWW", false },
        { "left", "ΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩΩ", false },
        { "right", "12 345,67", true },
    };
    QByteArray sections;
    for (size_t i = 0; i < std::size(cases); ++i)
        sections += QStringLiteral(R"(<text number="%1" left="3000" top="%2" width="1440"
            height="240" align="%3">%4</text>)")
                        .arg(i)
                        .arg(i * 600)
                        .arg(QLatin1String(cases[i].align), QString::fromUtf8(cases[i].text))
                        .toUtf8();
    write("a.rpt",
        R"(<report title="a"><margins left="567" right="567" top="567" bottom="567"/>
        <fonts><font id="f" family="Arial" size="10"/></fonts>
        <section name="PH" height="3200">)"
            + sections + "</section></report>");
    TCrpe r;
    r.SetReportName(path("a.rpt"));
    r.ExportOptions()->SetFileType(etPDF);
    r.ExportOptions()->SetFileName(path("a.pdf"));
    ASSERT_TRUE(r.Export());
    run("pdftoppm", { "-r", "144", "-gray", "-f", "1", "-l", "1", path("a.pdf"), path("p") });
    QImage page(path("p-1.pgm"));
    ASSERT_FALSE(page.isNull());
    page = page.convertToFormat(QImage::Format_Grayscale8);
    // Ink between two x positions (pixels) in the text's band.
    const auto inked = [&page](int top, double from, double to) {
        for (int y = (567 + top) / 10; y < (567 + top + 240) / 10; ++y)
            for (int x = int(std::ceil(from)); x <= int(to); ++x)
                if (qGray(page.pixel(x, y)) < 160)
                    return true;
        return false;
    };
    const double left = (567 + 3000) / 10.0, right = (567 + 3000 + 1440) / 10.0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << cases[i].align << " " << cases[i].text);
        const int top = int(i) * 600;
        EXPECT_EQ(inked(top, left + 1, left + 12), !cases[i].fits);
        EXPECT_TRUE(inked(top, right - 12, right - 1));
        EXPECT_FALSE(inked(top, left - 80, left - 2));
        EXPECT_FALSE(inked(top, right + 2, right + 80));
    }
    EXPECT_TRUE(pdfText(path("a.pdf")).contains(QStringLiteral("12 345,67")));
}

TEST_F(ListReport, XlsIsAWorkbookWithEveryRowAndColumn)
{
    TCrpe c;
    open(c, 120);
    c.ExportOptions()->SetFileType(etExcel);
    c.ExportOptions()->SetExcelPageHeaders(1); // once per report
    c.ExportOptions()->SetFileName(path("lista.xls"));
    ASSERT_TRUE(c.Export());

    const void *h = nullptr;
    ASSERT_EQ(freexl_open(path("lista.xls").toUtf8().constData(), &h), FREEXL_OK);
    unsigned sheets = 0;
    ASSERT_EQ(freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets), FREEXL_OK);
    EXPECT_EQ(sheets, 1u);
    ASSERT_EQ(freexl_select_active_worksheet(h, 0), FREEXL_OK);
    unsigned rowCount = 0;
    unsigned short colCount = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(h, &rowCount, &colCount), FREEXL_OK);
    auto cell = [&](unsigned r, unsigned short col) {
        FreeXL_CellValue v;
        EXPECT_EQ(freexl_get_cell_value(h, r, col, &v), FREEXL_OK);
        if (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT)
            return QString::fromUtf8(v.value.text_value);
        if (v.type == FREEXL_CELL_DOUBLE)
            return QString::number(v.value.double_value);
        return QString();
    };
    // Find the captions' row; every data row follows in order below it.
    unsigned header = rowCount;
    unsigned short first = 0;
    for (unsigned r = 0; r < rowCount && header == rowCount; ++r)
        for (unsigned short col = 0; col < colCount; ++col)
            if (cell(r, col) == "Nazwa") {
                header = r;
                first = col;
            }
    ASSERT_LT(header, rowCount);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(cell(header, first + k), captions[k]);
    for (int i = 1; i <= 120; ++i) {
        const unsigned r = header + unsigned(i);
        ASSERT_EQ(cell(r, first), QStringLiteral("Wiersz %1").arg(i));
        EXPECT_EQ(cell(r, first + 1), QString::fromUtf8("Łódź-%1").arg(i % 7));
        EXPECT_EQ(cell(r, first + 3), QString::fromUtf8("zażółć"));
    }
    // Once per report: the captions appear once however many pages the report has.
    int captionsSeen = 0;
    for (unsigned r = 0; r < rowCount; ++r)
        captionsSeen += cell(r, first) == "Nazwa";
    EXPECT_EQ(captionsSeen, 1);
    freexl_close(h);
}

// Amounts go into the workbook as numbers with the format they show in: a spreadsheet sums
// them. A right-aligned body text that reads as a number is one; codes, dates and texts stay
// texts, and so does every left-aligned column. Once per report, the page footer is the
// sheet's printed footer instead of its last row.
TEST_F(ListReport, XlsKeepsAmountsAsNumbersAndThePageFooterInThePrintedFooter)
{
    const struct
    {
        const char *shown;
        bool number;
        double value;
    } cases[] = {
        { "13,1", true, 13.1 },
        { "-7", true, -7 },
        { "0,25", true, 0.25 },
        { "1 234,50", true, 1234.5 },
        { "1\u00A0234\u00A0567", true, 1234567 },
        { "007", false, 0 },
        { "12 34", false, 0 },
        { "1,2,3", false, 0 },
        { "12,", false, 0 },
        { "01.02.2024", false, 0 },
        { "5 zł", false, 0 },
        { "1234567890123456", false, 0 },
    };
    std::vector<QStringList> data;
    for (const auto &k : cases)
        data.push_back({ QString::fromUtf8(k.shown), QString::fromUtf8(k.shown) });
    writeListData("SYS_R.xml", data);
    TCrpe c;
    c.SetReportName(path("SYS_R.rpt"));
    c.ParamByName("@tytul")->SetCurrentValue(QStringLiteral("Kwoty"));
    c.ParamByName("@nazwa_programu")->SetCurrentValue("Kelvo");
    layColumns(c, { "Kwota", "Opis" }, { 2000, 2000 });
    c.DatabaseFields()->Items(0)->Format()->SetAlignment(haRight);
    c.DatabaseFields()->Items(1)->Format()->SetAlignment(haLeft);
    c.ExportOptions()->SetFileType(etExcel);
    c.ExportOptions()->SetExcelPageHeaders(1);
    c.ExportOptions()->SetFileName(path("kwoty.xls"));
    ASSERT_TRUE(c.Export());

    const void *h = nullptr;
    ASSERT_EQ(freexl_open(path("kwoty.xls").toUtf8().constData(), &h), FREEXL_OK);
    ASSERT_EQ(freexl_select_active_worksheet(h, 0), FREEXL_OK);
    unsigned rows = 0;
    unsigned short cols = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(h, &rows, &cols), FREEXL_OK);
    auto cell = [&](unsigned r, unsigned short col) {
        FreeXL_CellValue v {};
        EXPECT_EQ(freexl_get_cell_value(h, r, col, &v), FREEXL_OK);
        return v;
    };
    auto text = [&](const FreeXL_CellValue &v) {
        return v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT
            ? QString::fromUtf8(v.value.text_value)
            : QString();
    };
    unsigned header = rows;
    for (unsigned r = 0; r < rows && header == rows; ++r)
        if (text(cell(r, 0)) == "Kwota")
            header = r;
    ASSERT_LT(header, rows);
    unsigned r = header;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.shown);
        ++r;
        const FreeXL_CellValue amount = cell(r, 0);
        if (k.number) {
            ASSERT_TRUE(amount.type == FREEXL_CELL_DOUBLE || amount.type == FREEXL_CELL_INT);
            EXPECT_DOUBLE_EQ(amount.type == FREEXL_CELL_DOUBLE ? amount.value.double_value
                                                               : double(amount.value.int_value),
                k.value);
        } else {
            EXPECT_EQ(text(amount), QString::fromUtf8(k.shown));
        }
        EXPECT_EQ(text(cell(r, 1)), QString::fromUtf8(k.shown)) << "left-aligned: a text";
    }
    // Nothing of the page footer stands in the rows.
    for (unsigned k = 0; k < rows; ++k)
        for (unsigned short col = 0; col < cols; ++col) {
            const QString t = text(cell(k, col));
            EXPECT_FALSE(t.startsWith("Strona") || t == "Kelvo") << k << ": " << t.toStdString();
        }
    freexl_close(h);
    // The printed footer holds them, with the spreadsheet's page numbers.
    QFile f(path("kwoty.xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    auto utf16 = [](const QString &s) {
        return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    };
    EXPECT_TRUE(bytes.contains(utf16("&LKelvo&RStrona &P z &N")));
}

TEST_F(ListReport, HtmlXmlCsvAndRtfHoldTheRows)
{
    TCrpe c;
    open(c, 60);
    const struct
    {
        int type;
        const char *file;
    } formats[] = {{etHTML, "l.html"}, {etXML, "l.xml"}, {etSeparatedValues, "l.csv"}, {etRTF, "l.rtf"}};
    for (const auto &f : formats) {
        c.ExportOptions()->SetFileType(f.type);
        c.ExportOptions()->SetFileName(path(f.file));
        ASSERT_TRUE(c.Export()) << f.file;
    }

    for (const char *f : {"l.html", "l.xml"}) {
        SCOPED_TRACE(f);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(path(f).toUtf8().constData()));
        QStringList texts;
        const char *xpath = QByteArray(f).endsWith("html") ? "//td" : "//Field";
        for (const pugi::xpath_node &n : doc.select_nodes(xpath))
            texts << QString::fromUtf8(n.node().child_value());
        for (int i = 1; i <= 60; ++i)
            EXPECT_TRUE(texts.contains(QStringLiteral("Wiersz %1").arg(i))) << i;
        EXPECT_TRUE(texts.contains(QString::fromUtf8("Łódź-3")));
    }

    QFile csv(path("l.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(text.contains(QString::fromUtf8("\"Wiersz 7\";\"Łódź-0\";\"7,50\";\"zażółć\"\r\n")));
    EXPECT_EQ(text.count("\"Nazwa\";\"Miasto\""), 1);

    QFile rtf(path("l.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    const QByteArray r = rtf.readAll();
    EXPECT_TRUE(r.startsWith("{\\rtf1"));
    EXPECT_TRUE(r.contains("Wiersz 60\\tab \\u321?\\u243?d\\u378?-4"));
}

// A data file's field that starts with a byte-order mark shows without it in every format, be
// it copied as bytes (the CSV's plain fields) or written as a text; a mark further on stays.
TEST_F(ListReport, ALeadingByteOrderMarkOfAFieldGoesInEveryFormat)
{
    const QString mark(QChar(0xFEFF));
    TCrpe c;
    writeListData("SYS_R.xml",
        { { mark + "Wiersz", mark + QString::fromUtf8("z \"cudzysłowem\""), "7,50",
            "w" + mark + "środku" } });
    c.SetReportName(path("SYS_R.rpt"));
    c.ParamByName("@tytul")->SetCurrentValue("Lista");
    c.ParamByName("@nazwa_programu")->SetCurrentValue("Kelvo");
    layColumns(c, captions, { 2500, 2000, 1500, 2000 });
    // Each file's texts as it holds them, a mark as U+FEFF; "|" first, so the decoder keeps one.
    const auto textOf = [&](const QString &file) -> QString {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray raw = f.readAll();
        if (file.endsWith(".csv") && raw.startsWith("\xEF\xBB\xBF"))
            raw.remove(0, 3); // the file's own mark
        if (file.endsWith(".rtf"))
            return QString::fromLatin1(raw).replace("\\u-257?", mark);
        if (file.endsWith(".pdf"))
            return "|" + pdfText(file);
        if (!file.endsWith(".xls"))
            return QString::fromUtf8("|" + raw);
        const void *h = nullptr;
        QByteArray cells = "|";
        unsigned rows = 0;
        unsigned short columns = 0;
        if (freexl_open(file.toUtf8().constData(), &h) != FREEXL_OK)
            return {};
        if (freexl_select_active_worksheet(h, 0) == FREEXL_OK
            && freexl_worksheet_dimensions(h, &rows, &columns) == FREEXL_OK)
            for (unsigned r = 0; r < rows; ++r)
                for (unsigned short k = 0; k < columns; ++k) {
                    FreeXL_CellValue v;
                    if (freexl_get_cell_value(h, r, k, &v) == FREEXL_OK
                        && (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT))
                        cells += QByteArray(v.value.text_value) + "|";
                }
        freexl_close(h);
        return QString::fromUtf8(cells);
    };
    const struct
    {
        int type;
        const char *file;
    } formats[] = { { etPDF, "b.pdf" }, { etExcel, "b.xls" }, { etSeparatedValues, "b.csv" },
        { etHTML, "b.html" }, { etXML, "b.xml" }, { etRTF, "b.rtf" } };
    for (const auto &f : formats) {
        SCOPED_TRACE(f.file);
        c.ExportOptions()->SetFileType(f.type);
        c.ExportOptions()->SetFileName(path(f.file));
        ASSERT_TRUE(c.Export());
        const QString text = textOf(path(f.file));
        EXPECT_TRUE(text.contains("Wiersz")) << text.toStdString();
        EXPECT_FALSE(text.contains(mark + "Wiersz"));
        EXPECT_FALSE(text.contains(mark + "z "));
        if (f.type != etPDF && f.type != etRTF) {
            EXPECT_TRUE(text.contains(QString("w" + mark + QString::fromUtf8("środku"))));
        }
    }
}

// Characters a file's reader refuses, from the data and from a formula: every writer gives a
// file its reader takes (xmllint for XML and XHTML, libfreexl for XLS, Python's csv module for
// CSV, poppler for PDF; an RTF's \u escapes pair their surrogates), with the text around them.
TEST_F(CrpeFixture, HostileCharactersGiveFilesTheirReadersTake)
{
    for (const char *name : { "KolmarMDF", "KolmarKONFIG" }) {
        QFile f(path(QString(name) + ".db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct
    {
        const char *what, *sql, *formula;
    } cases[] = {
        { "U+FFFE from the data", "'a' || char(65534) || 'b'", "'-'" },
        { "U+FFFF from the data", "'a' || char(65535) || 'b'", "'-'" },
        { "U+FFFE from a formula", "'-'", "'a' + Chr(65534) + 'b'" },
        { "U+FFFF from a formula", "'-'", "'a' + Chr(65535) + 'b'" },
        { "a high surrogate alone", "'-'", "'a' + Chr(55296) + 'b'" },
        { "a low surrogate alone", "'-'", "'a' + Chr(56320) + 'b'" },
        { "a high surrogate at the end", "'-'", "'a' + 'b' + Chr(56319)" },
        { "two high surrogates", "'-'", "'a' + Chr(55357) + Chr(55357) + Chr(56832) + 'b'" },
        { "a control character", "'a' || char(1) || 'b'", "'a' + Chr(27) + 'b'" },
    };
    const struct
    {
        int type;
        const char *file;
    } formats[] = { { etXML, "z.xml" }, { etHTML, "z.html" }, { etRTF, "z.rtf" },
        { etExcel, "z.xls" }, { etSeparatedValues, "z.csv" }, { etPDF, "z.pdf" } };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        write("z.rpt",
            QStringLiteral(R"(<report title="z">
          <formulas><formula name="f" type="string">%1</formula></formulas>
          <data table="t"><sql>select %2 as s</sql></data>
          <section name="D" height="300">
            <field name="{t.s}" left="0" width="3000" height="240"/>
            <formula name="f" left="3100" width="3000" height="240"/>
          </section></report>)")
                .arg(QString::fromUtf8(k.formula).toHtmlEscaped(), QString::fromUtf8(k.sql))
                .toUtf8());
        TCrpe c;
        c.SetReportName(path("z.rpt"));
        c.Connect()->SetServerName(dir.path());
        c.Connect()->SetDatabaseName("KolmarMDF");
        for (const auto &f : formats) {
            SCOPED_TRACE(f.file);
            c.ExportOptions()->SetFileType(f.type);
            c.ExportOptions()->SetFileName(path(f.file));
            ASSERT_TRUE(c.Export());
            const QString file = path(f.file);
            const QByteArray suffix = QByteArray(f.file).mid(2);
            if (suffix == "xml" || suffix == "html") {
                QProcess lint;
                lint.start("xmllint", { "--noout", file });
                ASSERT_TRUE(lint.waitForFinished(-1));
                EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
                continue;
            }
            if (suffix == "rtf") {
                QFile rtf(file);
                ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
                const QByteArray bytes = rtf.readAll();
                QString text;
                static const QRegularExpression escape(QStringLiteral("\\\\u(-?\\d+)\\?"));
                for (const auto &m : escape.globalMatch(QString::fromLatin1(bytes)))
                    text += QChar(char16_t(m.captured(1).toShort()));
                for (qsizetype i = 0; i < text.size(); ++i) {
                    if (text[i].isHighSurrogate())
                        EXPECT_TRUE(i + 1 < text.size() && text[++i].isLowSurrogate()) << i;
                    else
                        EXPECT_FALSE(text[i].isLowSurrogate()) << i;
                }
                EXPECT_TRUE(bytes.contains("a") && bytes.contains("b"));
                continue;
            }
            const QString read = km::test::ReadBack(file);
            EXPECT_TRUE(read.contains(QLatin1Char('a')) && read.contains(QLatin1Char('b')))
                << "read back: " << read.toStdString();
        }
    }
}

// An RTF file's text as a reader shows it: escapes decoded (a \u escape's fallback skipped),
// tabs, paragraphs and line breaks as blanks, the font table left out.
QString rtfReadBack(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    QString text;
    int depth = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b[i];
        if (c == '{' || c == '}') {
            depth += c == '{' ? 1 : -1;
        } else if (c != '\\') {
            if (depth == 1 && c != '\r' && c != '\n')
                text += QChar(uchar(c));
        } else if (i + 1 < b.size() && !std::isalpha(uchar(b[i + 1]))) {
            text += QChar(uchar(b[++i]));
        } else {
            qsizetype e = i + 1;
            while (e < b.size() && std::isalpha(uchar(b[e])))
                ++e;
            const QByteArray word = b.mid(i + 1, e - i - 1);
            const qsizetype digits = e;
            while (e < b.size() && (std::isdigit(uchar(b[e])) || (e == digits && b[e] == '-')))
                ++e;
            const int value = b.mid(digits, e - digits).toInt();
            if (e < b.size() && b[e] == ' ')
                ++e;
            if (word == "u") {
                text += QChar(char16_t(short(value)));
                ++e;
            } else if (word == "tab" || word == "par" || word == "line") {
                text += QLatin1Char(' ');
            }
            i = e - 1;
        }
    }
    return text.simplified();
}

// A text reads back alike from every writer: half a surrogate pair as U+FFFD, a pair kept; a
// data file's field less its leading byte-order mark, whichever way its row is read (as the
// check found it; field by field, as a row with an attribute is; token by token). Each case is
// a row: a data file's field and a formula. A PDF shows no glyph for a character its fonts lack
// (the pair, the mark inside a text).
TEST_F(CrpeFixture, EveryWriterShowsATextAlike)
{
    const struct
    {
        const char *what, *row, *field, *formula, *shown;
        bool pdf;
    } cases[] = {
        { "half a pair, high", "<r>", "x", "'a' + Chr(55296) + 'b'", "x a\uFFFDb", true },
        { "half a pair, low", "<r>", "x", "'a' + Chr(56320) + 'b'", "x a\uFFFDb", true },
        { "half a pair at the end", "<r>", "x", "'ab' + Chr(56319)", "x ab\uFFFD", true },
        { "a pair reversed", "<r>", "x", "'a' + Chr(56832) + Chr(55357) + 'b'", "x a\uFFFD\uFFFDb",
            true },
        { "a pair", "<r>", "x", "'a' + Chr(55357) + Chr(56832) + 'b'", "x a\U0001F600b", false },
        { "two highs, then a low", "<r>", "x", "'a' + Chr(55357) + Chr(55357) + Chr(56832) + 'b'",
            "x a\uFFFD\U0001F600b", false },
        { "half a pair beside the delimiter", "<r>", "x", "'a\"' + Chr(55296) + 'b'",
            "x a\"\uFFFDb", true },
        // \357\273\277: the mark in UTF-8.
        { "a field led by a byte-order mark", "<r>", "\357\273\277Wiersz", "'-'", "Wiersz -",
            true },
        { "... with a reference", "<r>", "\357\273\277a&amp;b", "'-'", "a&b -", true },
        { "... read field by field", "<r k=\"1\">", "\357\273\277Wiersz", "'-'", "Wiersz -", true },
        { "... with a reference, field by field", "<r k=\"1\">", "\357\273\277a&amp;b", "'-'",
            "a&b -", true },
        { "... in character data", "<r>", "<![CDATA[\357\273\277c]]>", "'-'", "c -", true },
        { "... with the delimiter", "<r>", "\357\273\277z &quot;q&quot;", "'-'", "z \"q\" -",
            true },
        { "a mark further on", "<r>", "w\357\273\277x", "'-'", "w\uFEFFx -", false },
        // Only the first of two leading marks is the file's; the second belongs to the text.
        { "a field led by two marks", "<r>", "\357\273\277\357\273\277Wiersz", "'-'",
            "\uFEFFWiersz -", false },
        { "... read field by field", "<r k=\"1\">", "\357\273\277\357\273\277Wiersz", "'-'",
            "\uFEFFWiersz -", false },
    };
    const struct
    {
        int type;
        const char *file;
    } writers[] = { { etSeparatedValues, "t.csv" }, { etHTML, "t.html" }, { etXML, "t.xml" },
        { etRTF, "t.rtf" }, { etExcel, "t.xls" }, { etPDF, "t.pdf" } };
    // The formula gives each row its case's text.
    QString formula = "''";
    for (size_t i = std::size(cases); i-- > 0;)
        formula = "if {t.n} = '" + QString::number(i) + "' then " + cases[i].formula + " else "
            + formula;
    write("t.rpt",
        QStringLiteral(R"(<report title="">
          <formulas><formula name="f" type="string">%1</formula></formulas>
          <data><xml file="d.xml" row="r"/></data>
          <section name="D" height="300">
            <field name="{t.a}" left="0" top="0" width="3000" height="240"/>
            <formula name="f" left="3100" top="0" width="3000" height="240"/>
          </section></report>)")
            .arg(formula.toHtmlEscaped())
            .toUtf8());
    for (const auto &w : writers) {
        SCOPED_TRACE(w.file);
        QByteArray data = "<d>\n";
        for (size_t i = 0; i < std::size(cases); ++i)
            if (w.type != etPDF || cases[i].pdf)
                data += QByteArray(cases[i].row) + "<n>" + QByteArray::number(qulonglong(i))
                    + "</n><a>" + cases[i].field + "</a></r>\n";
        write("d.xml", data + "</d>\n");
        TCrpe c;
        c.SetReportName(path("t.rpt"));
        c.ExportOptions()->SetFileType(w.type);
        c.ExportOptions()->SetFileName(path(w.file));
        ASSERT_TRUE(c.Export());
        const QStringList read
            = (w.type == etRTF ? rtfReadBack(path(w.file)) : km::test::ReadBack(path(w.file)))
                  .split(QLatin1Char(' '));
        // Case by case: each row's words where the whole reads back alike.
        qsizetype at = 0;
        for (const auto &k : cases) {
            if (w.type == etPDF && !k.pdf)
                continue;
            // The decoder would drop a leading mark the case expects.
            const QString shown = std::strncmp(k.shown, "\357\273\277", 3) == 0
                ? QChar(0xFEFF) + QString::fromUtf8(k.shown + 3)
                : QString::fromUtf8(k.shown);
            const QStringList words = shown.split(QLatin1Char(' '));
            EXPECT_EQ(
                read.mid(at, words.size()).join(' ').toStdString(), words.join(' ').toStdString())
                << k.what;
            at += words.size();
        }
        EXPECT_EQ(at, read.size());
    }
}

// Read back by the readers a user's programs use, every row of the text exports has a cell
// for each column, an empty value as an empty cell under its caption. In the workbook a number
// column's amounts are numbers in the format they show in, whatever their alignment; the
// sheet's columns are the list's, and every text of the page header has a cell in the column it
// starts in: the title and the range under it share a left edge.
TEST_F(ListReport, EveryColumnKeepsItsPlaceInCsvHtmlAndXls)
{
    writeListData("SYS_R.xml",
        { { QString::fromUtf8("Łódź"), "01.01.2024", "", "13,1", "007" }, { "", "", "", "", "" },
            { QString::fromUtf8("Київ"), "01.01.2024", "31.12.2024", "1 234,50", "" } });
    TCrpe c;
    c.SetReportName(path("SYS_R.rpt"));
    c.ParamByName("@tytul")->SetCurrentValue(QStringLiteral("Minimalne stawki wynagrodzenia"));
    c.ParamByName("@nazwa_pliku2")->SetCurrentValue(QStringLiteral("- wszystkie"));
    c.ParamByName("@uzytk_rap")->SetCurrentValue(QStringLiteral("jkowalski"));
    c.ParamByName("@data_rap")->SetCurrentValue(QStringLiteral("1"));
    const QStringList columns { "Nazwa", "Od", "Do", "Kwota", "Kod" };
    layColumns(c, columns, { 2500, 1500, 1500, 1500, 1000 });
    c.DatabaseFields()->Items(3)->SetFieldType(fvNumber);
    c.DatabaseFields()->Items(3)->Format()->SetAlignment(haLeft);
    c.ExportOptions()->SetExcelPageHeaders(1);

    const QStringList amounts[] = { { "13,1", "1 234,50" }, { "=13.1", "=1234.5" } };
    const struct
    {
        int type;
        const char *file;
        int amounts;
    } formats[]
        = { { etSeparatedValues, "l.csv", 0 }, { etHTML, "l.html", 0 }, { etExcel, "l.xls", 1 } };
    for (const auto &f : formats) {
        SCOPED_TRACE(f.file);
        c.ExportOptions()->SetFileType(f.type);
        c.ExportOptions()->SetFileName(path(f.file));
        ASSERT_TRUE(c.Export());
        const std::vector<QStringList> rows = km::test::ReadBackRows(path(f.file));
        const auto header = std::find_if(
            rows.begin(), rows.end(), [](const QStringList &r) { return r.contains("Nazwa"); });
        ASSERT_NE(header, rows.end());
        // A sheet places texts by their left edges: the page header's may stand between.
        std::vector<qsizetype> at;
        for (const QString &caption : columns) {
            at.push_back(header->indexOf(caption));
            ASSERT_GE(at.back(), 0) << caption.toStdString();
        }
        ASSERT_GE(rows.end() - header, 4);
        const QStringList expected[] = {
            { QString::fromUtf8("Łódź"), "01.01.2024", "", amounts[f.amounts][0], "007" },
            { "", "", "", "", "" },
            { QString::fromUtf8("Київ"), "01.01.2024", "31.12.2024", amounts[f.amounts][1], "" },
        };
        for (int k = 0; k < 3; ++k) {
            const QStringList &row = header[k + 1];
            EXPECT_EQ(row.size(), header->size()) << k;
            QStringList cells;
            for (qsizetype i : at)
                cells << row.value(i);
            EXPECT_EQ(cells, expected[k]) << row.join('|').toStdString();
        }
        QStringList all;
        for (const QStringList &r : rows)
            all += r;
        for (const char *t : { "Minimalne stawki wynagrodzenia", "- wszystkie" })
            EXPECT_TRUE(all.contains(QString::fromUtf8(t))) << t;
        EXPECT_TRUE(all.contains(QString::fromUtf8("Wydrukował(a): jkowalski")));
        if (f.type == etExcel) {
            EXPECT_EQ(at, (std::vector<qsizetype> { 0, 1, 2, 3, 4 }));
            EXPECT_EQ(header->size(), 5);
            // It starts just left of the third column: in the second.
            const auto printedBy = std::find_if(rows.begin(), rows.end(), [](const QStringList &r) {
                return r.contains(QString::fromUtf8("Wydrukował(a): jkowalski"));
            });
            EXPECT_EQ(printedBy->indexOf(QString::fromUtf8("Wydrukował(a): jkowalski")), 1);
        }
        EXPECT_TRUE(std::any_of(all.begin(), all.end(),
            [](const QString &t) { return t.startsWith("Data wydruku: "); }));
    }
    // The amounts keep the format they show in.
    QFile xls(path("l.xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xls.readAll().contains(QByteArray("0\0.\0"
                                                  "0\0",
        6)));
}

// A sheet's columns are those of the details: a header text takes the column it starts in, and
// two that start in one column take rows of their own.
TEST_F(CrpeFixture, XlsColumnsAreTheDetailsColumns)
{
    writeListData("d.xml", { { "x1", "y1" }, { "x2", "y2" } });
    write("k.rpt", R"(<report title="k"><margins left="0" right="0" top="567" bottom="567"/>
        <fonts><font id="f" family="Arial" size="8"/></fonts>
        <data table="t"><xml file="d.xml" row="row"/></data>
        <section name="PH" height="300">
          <text number="0" left="0" top="0" width="900" height="240">A</text>
          <text number="1" left="1000" top="0" width="1900" height="240">B</text>
          <text number="2" left="3500" top="0" width="1500" height="240">C</text>
        </section>
        <section name="D" height="240">
          <field number="0" name="{t.pole1}" left="0" top="0" width="2900" height="240"/>
          <field number="1" name="{t.pole2}" left="3000" top="0" width="2000" height="240"/>
        </section></report>)");
    TCrpe r;
    r.SetReportName(path("k.rpt"));
    r.ExportOptions()->SetFileType(etExcel);
    r.ExportOptions()->SetFileName(path("k.xls"));
    ASSERT_TRUE(r.Export());
    const std::vector<QStringList> expected
        = { { "A", "C" }, { "B", "" }, { "x1", "y1" }, { "x2", "y2" } };
    EXPECT_EQ(km::test::ReadBackRows(path("k.xls")), expected);
}

// A field's table part names the report's table in any case, as the report designer wrote it.
TEST_F(CrpeFixture, AFieldsTableIsTheReportsInAnyCase)
{
    writeListData("d.xml", { { "x1", "y1" } });
    const struct
    {
        const char *table, *field;
    } cases[] = { { "t", "{T.pole1}" }, { "T", "{t.pole1}" }, { "Tab", "{tAB.pole1}" } };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.field);
        write("k.rpt",
            QStringLiteral(R"(<report title="k">
            <data table="%1"><xml file="d.xml" row="row"/></data>
            <section name="D" height="240">
              <field number="0" name="%2" left="0" top="0" width="2900" height="240"/>
            </section></report>)")
                .arg(QLatin1String(k.table), QLatin1String(k.field))
                .toUtf8());
        TCrpe r;
        r.SetReportName(path("k.rpt"));
        r.ExportOptions()->SetFileType(etSeparatedValues);
        r.ExportOptions()->SetFileName(path("k.csv"));
        ASSERT_TRUE(r.Export()) << r.LastErrString().toStdString();
        EXPECT_EQ(km::test::ReadBack(path("k.csv")).toStdString(), "x1");
    }
}

TEST_F(ListReport, PrintsTheChosenPagesToAFile)
{
    TCrpe c;
    open(c, 300);
    ASSERT_GE(c.Pages()->Count(), 4);
    c.PrintOptions()->Clear();
    c.PrintOptions()->SetStartPage(2);
    c.PrintOptions()->SetStopPage(3);
    c.PrintOptions()->SetCopies(2);
    c.PrintOptions()->SetOutputFileName(path("wydruk.pdf"));
    ASSERT_TRUE(c.Print());
    EXPECT_EQ(pdfPages(path("wydruk.pdf")), 4);
    const QString text = pdfText(path("wydruk.pdf"));
    EXPECT_EQ(text.count(QStringLiteral("Strona 2 z ")), 2);
    EXPECT_EQ(text.count(QStringLiteral("Strona 1 z ")), 0);

    // A range past the last page prints nothing.
    c.PrintOptions()->SetStartPage(200);
    c.PrintOptions()->SetStopPage(65535);
    EXPECT_FALSE(c.Print());
}

// "Print to file" chosen in the printer dialog: the print goes into the PDF file named there.
TEST_F(ListReport, PrintToFileChosenInThePrinterDialogWritesThatPdf)
{
    TCrpe c;
    open(c, 10);
    const QString file = path("z_okna.pdf");
    bool answered = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog || answered)
            return;
        answered = true;
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (!printers || !name) {
            dialog->reject();
            return;
        }
        // The dialog offers printing to a PDF file last.
        printers->setCurrentIndex(printers->count() - 1);
        name->setText(file);
        dialog->accept();
    });
    user.start(10);
    ASSERT_TRUE(c.Printer()->Prompt());
    ASSERT_TRUE(answered);
    ASSERT_TRUE(c.Print());
    EXPECT_EQ(pdfPages(file), c.Pages()->Count());
}

TEST_F(ListReport, AnUnwritableFileIsError530)
{
    TCrpe c;
    open(c, 5);
    c.ExportOptions()->SetFileType(etPDF);
    c.ExportOptions()->SetFileName(path("brak/folder/x.pdf"));
    try {
        c.Export();
        ADD_FAILURE();
    } catch (const ECrpeError &e) {
        EXPECT_EQ(e.ErrNo, crpeCannotWriteFile);
    }
}

// Runs `step` in a child process whose files may not grow past `bytes` (a full disk as a
// writer meets it: the write fails, no signal ends the process); the child's exit code.
int underSizeLimit(rlim_t bytes, const std::function<int()> &step)
{
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(90);
        _exit(step());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Runs `step` in a child process whose memory may not grow by more than `bytes`; the child's
// exit code.
int underMemoryLimit(rlim_t bytes, const std::function<int()> &step)
{
    const pid_t child = fork();
    if (child == 0) {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            _exit(90);
        const rlim_t size = statm.readAll().split(' ').value(0).toULongLong() * getpagesize();
        rlimit limit {};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = size + bytes;
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(90);
        _exit(step());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A text of millions of characters is drawn in the memory its box needs: the page shows it,
// where drawing the whole of it ran out of memory and left the box empty.
TEST_F(CrpeFixture, AHugeTextIsDrawnInTheMemoryItsBoxNeeds)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's allocator ends the process when memory runs out";
#endif
    write("d.xml", "<d><r><a>" + QByteArray(4000000, 'a') + "</a></r></d>");
    write("d.rpt", R"(<report title="d"><data><xml file="d.xml" row="r"/></data>
        <section name="D" height="240"><field name="{t.a}" left="0" width="5000" height="240"/>
        </section></report>)");
    TCrpe r;
    r.SetReportName(path("d.rpt"));
    r.ExportOptions()->SetFileType(etPDF);
    r.ExportOptions()->SetFileName(path("d.pdf"));
    const int outcome = underMemoryLimit(64 << 20, [&] {
        try {
            return r.Export() ? 0 : 1;
        } catch (...) {
            return 2;
        }
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_TRUE(pdfText(path("d.pdf")).contains(QByteArray(40, 'a'))) << "an empty page";
}

// Memory running out in an export is the component's error 500, which its callers answer, not
// an exception that escapes it; nothing is left under the target's name.
TEST_F(CrpeFixture, MemoryRunningOutInAnExportIsError500)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's allocator ends the process when memory runs out";
#endif
    write("d.xml", "<d><r><a>" + QByteArray(20000000, 'a') + "</a></r></d>");
    write("d.rpt", R"(<report title="d"><data><xml file="d.xml" row="r"/></data>
        <section name="D" height="240"><field name="{t.a}" left="0" width="5000" height="240"/>
        </section></report>)");
    enum { Refused = 0, Written = 1, OtherError = 2, Escaped = 3 };
    for (const auto &[type, file] :
        { std::pair(etPDF, "d.pdf"), std::pair(etSeparatedValues, "d.csv") }) {
        SCOPED_TRACE(file);
        TCrpe r;
        r.SetReportName(path("d.rpt"));
        r.ExportOptions()->SetFileType(type);
        r.ExportOptions()->SetFileName(path(file));
        const int outcome = underMemoryLimit(32 << 20, [&] {
            try {
                r.Export();
                return int(Written);
            } catch (const ECrpeError &e) {
                return e.ErrNo == crpeNotEnoughMemory ? int(Refused) : int(OtherError);
            } catch (...) {
                return int(Escaped);
            }
        });
        EXPECT_EQ(outcome, Refused);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ "d.rpt", "d.xml" }));
    }
}

// A file cut short by a full disk or a size limit is error 530 with its reason in Polish; the
// target keeps what it held before and nothing half-written is left beside it.
TEST_F(ListReport, AFileCutShortIsAnErrorAndTheTargetKeepsItsOldContent)
{
    TCrpe c;
    open(c, 300);
    ASSERT_GT(c.Pages()->Count(), 3);
    const struct
    {
        const char *file;
        int type; // -1: printed to the file
    } cases[] = { { "l.pdf", etPDF }, { "l.xls", etExcel }, { "l.csv", etSeparatedValues },
        { "l.html", etHTML }, { "l.xml", etXML }, { "l.rtf", etRTF }, { "druk.pdf", -1 } };
    enum { Refused = 0, Written = 1, OtherError = 2 };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.file);
        write(k.file, "poprzedni");
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (k.type >= 0) {
            c.ExportOptions()->SetFileType(k.type);
            c.ExportOptions()->SetFileName(path(k.file));
        } else {
            c.PrintOptions()->Clear();
            c.PrintOptions()->SetOutputFileName(path(k.file));
        }
        const int outcome = underSizeLimit(4096, [&] {
            try {
                if (k.type >= 0)
                    c.Export();
                else
                    c.Print();
                return int(Written);
            } catch (const ECrpeError &e) {
                return e.ErrNo == crpeCannotWriteFile
                        && e.Message.contains(QString::fromUtf8("Nie można zapisać pliku"))
                    ? int(Refused)
                    : int(OtherError);
            }
        });
        EXPECT_EQ(outcome, Refused);
        QFile f(path(k.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "poprzedni");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files)
            << "no temporary file is left";
    }
}

TEST_F(ListReport, AnEmptyListRunsWithNoDataAsItsLastError)
{
    TCrpe c;
    open(c, 0);
    EXPECT_EQ(c.Pages()->Count(), 1);
    EXPECT_EQ(c.LastErrNumber(), crpeNoData);
}

} // namespace
