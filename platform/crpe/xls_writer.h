// An Excel 97-2003 workbook: BIFF8 records in the "Workbook" stream of a compound file. Texts go
// through the shared string table; a sheet holds at most 65,536 rows, so longer data continues
// on further sheets.
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

namespace crpe {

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
    std::vector<XlsSheet> m_sheets;
    std::vector<QString> m_formats;
};

// The compound file holding one stream named `streamName`.
QByteArray compoundFile(const QString &streamName, const QByteArray &stream);

} // namespace crpe
