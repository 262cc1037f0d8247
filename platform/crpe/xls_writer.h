// An Excel 97-2003 workbook: BIFF8 records in the "Workbook" stream of a compound file. Texts go
// through the shared string table; a sheet holds at most 65,536 rows, so longer data continues
// on further sheets.
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class QIODevice;

namespace crpe {

// Writes a workbook as its rows come, so memory does not grow with them: cell records and the
// shared string table's records each go to a temporary file (past their first megabyte); a text
// seen lately shares its entry, older ones are not remembered. finish() puts globals, string
// table and sheets together.
class XlsStream
{
public:
    enum class Columns {
        AsGiven,
        // The column given is a position (a left edge): the sheet's columns are the distinct
        // positions in order, known only at the end.
        ByPosition,
    };
    // The temporary file goes into `tempFolder` (the system's when empty).
    explicit XlsStream(Columns columns = Columns::AsGiven, const QString &tempFolder = QString());
    ~XlsStream();
    XlsStream(const XlsStream &) = delete;
    XlsStream &operator=(const XlsStream &) = delete;

    // Starts a sheet; rows count from 0 in it. Rows past 65,535 continue on further sheets
    // ("Name (2)", ...).
    void addSheet(const QString &name, int columnWidth = 12);
    // The printed footer of the sheet begun last, in the spreadsheet's codes ("&L", "&R", "&P").
    void setFooter(const QString &footer);
    // The index of a number format ("0.00", "#,##0.0", ...) for setNumber, added once.
    int numberFormat(const QString &code);
    // Rows come in order (a row never before the previous cell's). Within a row any column
    // order; a second cell in a column replaces the first.
    void setText(int row, int column, const QString &text);
    void setNumber(int row, int column, double value, int format = -1);
    // The workbook stream in its compound file, or bare; false when a write (of the temporary
    // file too) failed. Once only.
    bool finish(QIODevice &out, bool compound = true);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A workbook built whole in memory, cells in any order, for small workbooks.
struct XlsSheet
{
    QString name;
    int columnWidth = 12; // characters
    // The printed page footer in the spreadsheet's codes ("&L", "&R", "&P", "&N"); "" none.
    QString footer;
    struct Cell
    {
        bool number = false;
        int16_t format = -1; // XlsWorkbook::numberFormat, -1 "General"
        double value = 0;
        QString text;
    };
    std::map<std::pair<int, int>, Cell> cells; // (row, column)

    void setText(int row, int column, const QString &text)
    {
        cells[{ row, column }] = { false, -1, 0, text };
    }
    void setNumber(int row, int column, double value, int format = -1)
    {
        cells[{ row, column }] = { true, int16_t(format), value, {} };
    }
};

class XlsWorkbook
{
public:
    // Rows past 65,535 go to the next sheets ("Name (2)", ...).
    XlsSheet &addSheet(const QString &name);
    // The index of a number format ("0.00", "#,##0.0", ...) for setNumber, added once.
    int numberFormat(const QString &code);
    QByteArray workbookStream() const;
    QByteArray bytes() const;
    bool save(const QString &file) const;

private:
    bool write(QIODevice &out, bool compound) const;

    std::vector<XlsSheet> m_sheets;
    std::vector<QString> m_formats;
};

// The compound file holding one stream named `streamName`.
QByteArray compoundFile(const QString &streamName, const QByteArray &stream);

} // namespace crpe
