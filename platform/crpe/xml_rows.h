// Rows of an XML data file read where they lie: one pass checks the file and notes where each
// row starts, and a row's fields are read from the file when the layout reaches it. Memory holds
// a file position a row, never the file.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QFile;

namespace crpe {

class XmlRows
{
public:
    // Rows are the document element's children named `rowName`, their children the fields; a
    // field's text is all the text inside it. `columns` are the lower-case field names kept.
    XmlRows(std::shared_ptr<QFile> file, const QString &rowName, const QStringList &columns);
    ~XmlRows();

    // Reads the whole file once: false, with `error` set, when it is not well-formed XML.
    bool index(QString *error);
    int count() const { return int(m_offsets.size()); }
    // The kept fields of row `row` (in the order of `columns`; absent ones empty).
    const std::vector<QString> &row(int row);

private:
    struct Scanner;
    static bool plainElement(Scanner &s);
    // The column the field-th field of a row, named `name`, goes to; -1 for none.
    int columnAt(size_t field, std::string_view name);
    bool plainField(size_t field, std::vector<QString> &out);

    std::shared_ptr<QFile> m_file;
    std::string m_rowName;
    std::vector<std::string> m_columns;
    std::vector<qint64> m_offsets;
    // Two decoded rows: the layout reads the current row and the one before it.
    int m_cachedRow[2] = { -1, -1 };
    std::vector<QString> m_cached[2];
    int m_nextSlot = 0;
    // The n-th field of a row, as last seen, and its column.
    std::vector<std::pair<std::string, int>> m_columnAt;
    std::unique_ptr<Scanner> m_scanner;
    std::string m_text; // a field's text as it is read
};

} // namespace crpe
