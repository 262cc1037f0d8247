// The rows a dataset holds on the client: one column at a time, each cell a storage class and
// eight bytes (an integer, a real's bits or the offset of its text in the column's arena).
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

struct sqlite3_stmt;

namespace ado {

enum class CellType : uint8_t { Null, Integer, Real, Text, Blob };

struct ColumnInfo
{
    QString name;
    QString declaredType; // empty for an expression column
};

class RowStore
{
public:
    // Takes the columns of a prepared statement.
    void setColumns(sqlite3_stmt *statement);
    void setColumns(std::vector<ColumnInfo> columns);
    // Appends the statement's current row.
    void appendRow(sqlite3_stmt *statement);
    void clear();

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    const ColumnInfo &column(int c) const { return m_columns[size_t(c)].info; }
    int columnIndex(const QString &name) const;

    CellType type(int c, int row) const { return CellType(m_columns[size_t(c)].types[size_t(row)]); }
    int64_t integer(int c, int row) const { return m_columns[size_t(c)].payload[size_t(row)]; }
    double real(int c, int row) const
    {
        double d;
        const int64_t bits = m_columns[size_t(c)].payload[size_t(row)];
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // UTF-8 bytes of a text cell (also of a blob).
    QByteArrayView bytes(int c, int row) const;
    QString text(int c, int row) const { return QString::fromUtf8(bytes(c, row)); }
    // The first non-null cell's storage class, or Null.
    CellType firstValueType(int c) const;

    // For rows built by hand: the cell of the last appended row.
    void appendEmptyRow();
    void setNull(int c, int row);
    void setInteger(int c, int row, int64_t value);
    void setReal(int c, int row, double value);
    void setText(int c, int row, const QString &value);

private:
    struct Column
    {
        ColumnInfo info;
        std::vector<uint8_t> types;
        std::vector<int64_t> payload;
        std::vector<char> arena;
    };
    int64_t putBytes(Column &column, const char *data, int size);

    std::vector<Column> m_columns;
    int m_rows = 0;
};

} // namespace ado
