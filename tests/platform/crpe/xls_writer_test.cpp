// The workbook writer read back by libfreexl: a tiny workbook (its stream in the compound file's
// small-stream area), a shared string table that needs continuation records, a sheet longer
// than a BIFF8 sheet can hold, and workbooks written row by row through temporary files.
#include "platform/crpe/xls_writer.h"

#include <freexl.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace crpe;

namespace {

class Book
{
public:
    explicit Book(const QString &file)
    {
        ok = freexl_open(file.toUtf8().constData(), &h) == FREEXL_OK;
    }
    ~Book()
    {
        if (h)
            freexl_close(h);
    }
    unsigned sheets()
    {
        unsigned n = 0;
        freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &n);
        return n;
    }
    void select(unsigned short s, unsigned *rows, unsigned short *cols)
    {
        ASSERT_EQ(freexl_select_active_worksheet(h, s), FREEXL_OK);
        ASSERT_EQ(freexl_worksheet_dimensions(h, rows, cols), FREEXL_OK);
    }
    QString name(unsigned short s)
    {
        const char *n = nullptr;
        freexl_get_worksheet_name(h, s, &n);
        return QString::fromUtf8(n);
    }
    FreeXL_CellValue cell(unsigned r, unsigned short c)
    {
        FreeXL_CellValue v;
        EXPECT_EQ(freexl_get_cell_value(h, r, c, &v), FREEXL_OK);
        return v;
    }
    QString text(unsigned r, unsigned short c)
    {
        const FreeXL_CellValue v = cell(r, c);
        EXPECT_TRUE(v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT) << r << "," << c;
        return QString::fromUtf8(v.value.text_value);
    }
    const void *h = nullptr;
    bool ok = false;
};

TEST(XlsWriter, TinyWorkbookWithTextAndNumbers)
{
    QTemporaryDir dir;
    XlsWorkbook book;
    XlsSheet &s = book.addSheet("Lista: stawki/2024");
    s.setText(0, 0, QString::fromUtf8("Państwo"));
    s.setText(0, 1, "Kwota");
    s.setText(1, 0, QString::fromUtf8("Węgry"));
    s.setNumber(1, 1, 1234.56);
    ASSERT_TRUE(book.save(dir.filePath("a.xls")));
    EXPECT_LT(book.workbookStream().size(), 4096); // kept in the small-stream area

    Book b(dir.filePath("a.xls"));
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.sheets(), 1u);
    EXPECT_EQ(b.name(0), "Lista_ stawki_2024");
    unsigned rows = 0;
    unsigned short cols = 0;
    b.select(0, &rows, &cols);
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(cols, 2u);
    EXPECT_EQ(b.text(0, 0), QString::fromUtf8("Państwo"));
    EXPECT_EQ(b.text(1, 0), QString::fromUtf8("Węgry"));
    const FreeXL_CellValue n = b.cell(1, 1);
    EXPECT_EQ(n.type, FREEXL_CELL_DOUBLE);
    EXPECT_DOUBLE_EQ(n.value.double_value, 1234.56);
}

TEST(XlsWriter, LongStringTableAndRowsPastOneSheet)
{
    QTemporaryDir dir;
    XlsWorkbook book;
    XlsSheet &s = book.addSheet("Dane");
    const int rows = 65536 + 20;
    // Distinct texts of varied length (some longer than one record holds) fill many continuation
    // records; every string must come back whole.
    auto textOf = [](int i) {
        QString t = QString::fromUtf8("żółw-%1-").arg(i);
        return i % 5000 == 0 ? t + QString(4200, QChar(0x141))
                             : t + QString(i % 37, QLatin1Char('x'));
    };
    for (int i = 0; i < rows; ++i) {
        s.setText(i, 0, textOf(i));
        s.setNumber(i, 1, i);
    }
    ASSERT_TRUE(book.save(dir.filePath("b.xls")));

    Book b(dir.filePath("b.xls"));
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.sheets(), 2u);
    EXPECT_EQ(b.name(1), "Dane (2)");
    unsigned r0 = 0, r1 = 0;
    unsigned short c0 = 0, c1 = 0;
    b.select(0, &r0, &c0);
    EXPECT_EQ(r0, 65536u);
    for (int i : { 0, 1, 4999, 5000, 5001, 33333, 65535 })
        EXPECT_EQ(b.text(unsigned(i), 0), textOf(i)) << i;
    EXPECT_DOUBLE_EQ(b.cell(65535, 1).value.double_value, 65535);
    b.select(1, &r1, &c1);
    EXPECT_EQ(r1, 20u);
    EXPECT_EQ(b.text(19, 0), textOf(rows - 1));
}

// The strings of a workbook stream's shared string table, read across its continuation records
// (libfreexl reads no string that spans more than two records).
QStringList sharedStrings(const QByteArray &stream)
{
    auto u16 = [&](qsizetype at) {
        return uint16_t(uint8_t(stream[at]) | uint8_t(stream[at + 1]) << 8);
    };
    std::vector<QByteArray> records;
    for (qsizetype at = 0; at + 4 <= stream.size(); at += 4 + u16(at + 2)) {
        const uint16_t type = u16(at);
        if (type == 0x00FC || (type == 0x003C && !records.empty()))
            records.push_back(stream.mid(at + 4, u16(at + 2)));
        else if (!records.empty())
            break;
    }
    QStringList out;
    size_t r = 0;
    qsizetype p = 8;
    while (r < records.size()) {
        if (p >= records[r].size()) {
            ++r;
            p = 0;
            continue;
        }
        const QByteArray &rec = records[r];
        int left = p + 3 <= rec.size() ? uint8_t(rec[p]) | uint8_t(rec[p + 1]) << 8 : 0;
        p += 3;
        QString text;
        while (left > 0) {
            if (p + 2 > records[r].size()) {
                if (++r == records.size())
                    return out << text; // the table ends within the string
                p = 1; // the continuation's option byte
            }
            const int n = std::min(left, int(records[r].size() - p) / 2);
            text += QString(reinterpret_cast<const QChar *>(records[r].constData() + p), n);
            p += 2 * n;
            left -= n;
        }
        out << text;
    }
    return out;
}

// A cell holds at most 32,767 characters: a longer text is cut there, whole characters only,
// and the texts after it in the string table keep their places.
TEST(XlsWriter, ATextLongerThanACellHoldsIsCutAndTheRestKeepTheirPlaces)
{
    XlsWorkbook book;
    XlsSheet &s = book.addSheet("Dane");
    const QString pair = QString::fromUtf8("\xF0\x9F\x9A\x9A"); // one character, two units
    s.setText(0, 0, QString(70000, QLatin1Char('a')));
    s.setText(1, 0, QString(32766, QLatin1Char('b')) + pair + "c");
    s.setText(2, 0, QString::fromUtf8("Łódź"));
    const QStringList strings = sharedStrings(book.workbookStream());
    ASSERT_EQ(strings.size(), 3);
    EXPECT_EQ(strings[0], QString(32767, QLatin1Char('a')));
    EXPECT_EQ(strings[1], QString(32766, QLatin1Char('b')));
    EXPECT_EQ(strings[2], QString::fromUtf8("Łódź"));
}

// Row by row, with columns numbered by position: a position first seen in the last row still
// becomes the first column, a second cell at a position replaces the first, and the cells that
// went to the temporary file come back in their sheets.
TEST(XlsWriter, StreamedRowsTakeTheirColumnsFromTheDistinctPositions)
{
    QTemporaryDir dir, spill;
    XlsStream book(XlsStream::Columns::ByPosition, spill.path());
    book.addSheet("Lista", 20);
    const int rows = 65536 + 10;
    for (int i = 0; i < rows; ++i) {
        book.setNumber(i, 3000, i);
        book.setText(i, 500, "stary");
        book.setText(i, 500, QStringLiteral("w%1").arg(i % 100));
        if (i == rows - 1)
            book.setText(i, -200, QString::fromUtf8("ostatni wiersz"));
    }
    book.setFooter("&LKelvo&R&P");
    book.addSheet("Druga");
    book.setText(0, 7, "x");
    book.setText(1, 9, "y");
    QFile file(dir.filePath("s.xls"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(book.finish(file));
    file.close();
    EXPECT_TRUE(QDir(spill.path()).isEmpty()) << "the temporary file is gone";

    Book b(dir.filePath("s.xls"));
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.sheets(), 3u);
    EXPECT_EQ(b.name(0), "Lista");
    EXPECT_EQ(b.name(1), "Lista (2)");
    EXPECT_EQ(b.name(2), "Druga");
    unsigned n = 0;
    unsigned short cols = 0;
    b.select(0, &n, &cols);
    EXPECT_EQ(n, 65536u);
    EXPECT_EQ(cols, 3u);
    EXPECT_EQ(b.cell(0, 0).type, FREEXL_CELL_NULL);
    EXPECT_EQ(b.text(0, 1), "w0");
    EXPECT_DOUBLE_EQ(b.cell(0, 2).value.double_value, 0);
    EXPECT_EQ(b.text(65535, 1), "w35");
    EXPECT_DOUBLE_EQ(b.cell(65535, 2).value.double_value, 65535);
    b.select(1, &n, &cols);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(cols, 3u);
    EXPECT_EQ(b.text(9, 0), QString::fromUtf8("ostatni wiersz"));
    EXPECT_EQ(b.text(9, 1), QStringLiteral("w%1").arg((rows - 1) % 100));
    EXPECT_DOUBLE_EQ(b.cell(9, 2).value.double_value, rows - 1);
    b.select(2, &n, &cols);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(cols, 2u);
    EXPECT_EQ(b.text(0, 0), "x");
    EXPECT_EQ(b.text(1, 1), "y");
}

// The sheet's records stand in the order readers expect, the printed footer among the page
// settings (a reader drops a footer met straight after the sheet's first record), and a text
// of several lines has a format that wraps, in a row as high as its lines, while a one-line
// text and a number have none.
// libfreexl ignores both, so the records are read here as they lie.
TEST(XlsWriter, SheetRecordsComeInOrderAndTextsOfSeveralLinesWrap)
{
    XlsWorkbook book;
    const int format = book.numberFormat("#,##0.00");
    XlsSheet &s = book.addSheet("Lista");
    s.footer = "&LKelvo&RStrona &P z &N";
    s.setText(0, 0, "jedna linia");
    s.setText(0, 1, "dwie\nlinie");
    s.setNumber(1, 1, 12.5, format);
    const QByteArray w = book.workbookStream();
    struct Record
    {
        uint16_t type;
        QByteArray data;
    };
    std::vector<Record> globals, sheet;
    int substream = 0;
    for (qsizetype at = 0; at + 4 <= w.size();) {
        const auto rd16
            = [&](qsizetype p) { return uint16_t(uint8_t(w[p]) | uint8_t(w[p + 1]) << 8); };
        const uint16_t type = rd16(at), size = rd16(at + 2);
        if (type == 0x0809)
            ++substream;
        (substream == 1 ? globals : sheet).push_back({ type, w.mid(at + 4, size) });
        at += 4 + size;
    }
    std::vector<uint16_t> head, cells, tail;
    for (const Record &r : sheet)
        (r.type == 0x00FD || r.type == 0x0203 || r.type == 0x0208 ? cells
                : cells.empty()                                   ? head
                                                                  : tail)
            .push_back(r.type);
    const std::vector<uint16_t> expected = {
        0x0809, // BOF
        0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F, // calculation settings
        0x002A, 0x002B, 0x0082, 0x0080, 0x0225, 0x0081, // PRINTHEADERS .. WSBOOL
        0x0015, 0x0083, 0x0084, // FOOTER, HCENTER, VCENTER
        0x0055, 0x007D, 0x0200, // DEFCOLWIDTH, COLINFO, DIMENSIONS
    };
    EXPECT_EQ(head, expected);
    // The row of two lines is two lines high; the others keep the default height.
    EXPECT_EQ(cells, (std::vector<uint16_t> { 0x0208, 0x00FD, 0x00FD, 0x0203 }));
    const QByteArray row = sheet[head.size()].data;
    ASSERT_EQ(row.size(), 16);
    EXPECT_EQ(uint8_t(row[0]) | uint8_t(row[1]) << 8, 0); // the first row
    EXPECT_EQ(uint8_t(row[6]) | uint8_t(row[7]) << 8, 2 * 255);
    EXPECT_EQ(tail, (std::vector<uint16_t> { 0x023E, 0x000A })); // WINDOW2, EOF

    std::vector<QByteArray> xfs;
    for (const Record &r : globals)
        if (r.type == 0x00E0)
            xfs.push_back(r.data);
    const auto wraps = [&](const Record &cell) {
        const size_t xf = uint8_t(cell.data[4]) | uint8_t(cell.data[5]) << 8;
        EXPECT_LT(xf, xfs.size());
        return xf < xfs.size() && (uint8_t(xfs[xf][6]) & 0x08) != 0;
    };
    std::vector<bool> wrapped;
    for (const Record &r : sheet)
        if (r.type == 0x00FD || r.type == 0x0203)
            wrapped.push_back(wraps(r));
    EXPECT_EQ(wrapped, (std::vector<bool> { false, true, false }));
}

// Free texts beyond what the writer remembers for sharing: every text comes back whole over
// several sheets, a text that recurs through them keeps coming back, and the string table holds
// one entry a distinct text: the recurring one is never forgotten.
TEST(XlsWriter, ManyDistinctTextsOverSeveralSheetsComeBackWhole)
{
    QTemporaryDir dir;
    XlsStream book(XlsStream::Columns::AsGiven, dir.path());
    book.addSheet("Uwagi");
    const int rows = 2 * 65536 + 9000;
    auto noteOf = [](int i) {
        return QString::fromUtf8("Dostawa %1 – rozładunek po 14:00, paleta zwrotna").arg(i);
    };
    for (int i = 0; i < rows; ++i) {
        book.setText(i, 0, noteOf(i));
        book.setText(i, 1, QString::fromUtf8("Łódź"));
    }
    QFile file(dir.filePath("u.xls"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(book.finish(file));
    file.close();

    Book b(file.fileName());
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.sheets(), 3u);
    unsigned strings = 0;
    freexl_get_info(b.h, FREEXL_BIFF_STRING_COUNT, &strings);
    EXPECT_EQ(strings, unsigned(rows) + 1);
    for (int i : { 0, 1, 20000, 65535, 65536, 100000, 131071, 131072, rows - 1 }) {
        const unsigned sheet = unsigned(i / 65536), r = unsigned(i % 65536);
        unsigned n = 0;
        unsigned short cols = 0;
        b.select(static_cast<unsigned short>(sheet), &n, &cols);
        EXPECT_EQ(b.text(r, 0), noteOf(i)) << i;
        EXPECT_EQ(b.text(r, 1), QString::fromUtf8("Łódź")) << i;
    }
}

// A temporary file that cannot be made, or an output that refuses its bytes, fails the workbook.
TEST(XlsWriter, AStreamThatCannotBeWrittenFails)
{
    QTemporaryDir dir;
    const struct
    {
        const char *what;
        QString tempFolder;
        QIODevice::OpenMode output;
    } cases[] = {
        { "no temporary folder", dir.filePath("brak"), QIODevice::WriteOnly },
        { "output refuses", dir.path(), QIODevice::ReadOnly },
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        XlsStream book(XlsStream::Columns::AsGiven, k.tempFolder);
        book.addSheet("Dane");
        for (int i = 0; i < 60000; ++i) {
            book.setText(i, 0, QStringLiteral("w%1").arg(i));
            book.setNumber(i, 1, i);
        }
        QBuffer out;
        out.open(k.output);
        EXPECT_FALSE(book.finish(out));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }
}

} // namespace
