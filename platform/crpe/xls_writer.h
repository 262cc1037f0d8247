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
    struct Cell
    {
        bool number = false;
        double value = 0;
        QString text;
    };
    std::map<std::pair<int, int>, Cell> cells; // (row, column)

    void setText(int row, int column, const QString &text) { cells[{row, column}] = {false, 0, text}; }
    void setNumber(int row, int column, double value) { cells[{row, column}] = {true, value, {}}; }
};

class XlsWorkbook
{
public:
    // Rows past 65,535 go to the next sheets ("Name (2)", ...).
    XlsSheet &addSheet(const QString &name);
    QByteArray workbookStream() const;
    QByteArray bytes() const;
    bool save(const QString &file) const;

private:
    std::vector<XlsSheet> m_sheets;
};

// The compound file holding one stream named `streamName`.
QByteArray compoundFile(const QString &streamName, const QByteArray &stream);

} // namespace crpe
