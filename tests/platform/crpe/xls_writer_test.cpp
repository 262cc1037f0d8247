// The workbook writer read back by libfreexl: a tiny workbook (its stream in the compound file's
// small-stream area), a shared string table that needs continuation records, and a sheet longer
// than a BIFF8 sheet can hold.
#include "platform/crpe/xls_writer.h"

#include <freexl.h>
#include <gtest/gtest.h>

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
        return i % 5000 == 0 ? t + QString(4200, QChar(0x141)) : t + QString(i % 37, QLatin1Char('x'));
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
    for (int i : {0, 1, 4999, 5000, 5001, 33333, 65535})
        EXPECT_EQ(b.text(unsigned(i), 0), textOf(i)) << i;
    EXPECT_DOUBLE_EQ(b.cell(65535, 1).value.double_value, 65535);
    b.select(1, &r1, &c1);
    EXPECT_EQ(r1, 20u);
    EXPECT_EQ(b.text(19, 0), textOf(rows - 1));
}

} // namespace
