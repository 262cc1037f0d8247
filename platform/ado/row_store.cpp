#include "platform/ado/row_store.h"

#include <sqlite3.h>

namespace ado {

void RowStore::setColumns(sqlite3_stmt *statement)
{
    std::vector<ColumnInfo> columns;
    const int n = sqlite3_column_count(statement);
    for (int c = 0; c < n; ++c) {
        const char *decl = sqlite3_column_decltype(statement, c);
        columns.push_back({QString::fromUtf8(sqlite3_column_name(statement, c)),
                           decl ? QString::fromUtf8(decl) : QString()});
    }
    setColumns(std::move(columns));
}

void RowStore::setColumns(std::vector<ColumnInfo> columns)
{
    m_columns.clear();
    m_rows = 0;
    for (auto &info : columns)
        m_columns.push_back({std::move(info), {}, {}, {}});
}

void RowStore::clear()
{
    m_columns.clear();
    m_rows = 0;
}

int RowStore::columnIndex(const QString &name) const
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].info.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

int64_t RowStore::putBytes(Column &column, const char *data, int size)
{
    const int64_t offset = int64_t(column.arena.size());
    const uint32_t length = uint32_t(size);
    column.arena.resize(column.arena.size() + sizeof length + size_t(size));
    std::memcpy(column.arena.data() + offset, &length, sizeof length);
    if (size > 0)
        std::memcpy(column.arena.data() + offset + sizeof length, data, size_t(size));
    return offset;
}

void RowStore::appendRow(sqlite3_stmt *statement)
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        Column &col = m_columns[c];
        const int type = sqlite3_column_type(statement, int(c));
        int64_t payload = 0;
        CellType cell;
        switch (type) {
        case SQLITE_INTEGER:
            cell = CellType::Integer;
            payload = sqlite3_column_int64(statement, int(c));
            break;
        case SQLITE_FLOAT: {
            cell = CellType::Real;
            const double d = sqlite3_column_double(statement, int(c));
            std::memcpy(&payload, &d, sizeof d);
            break;
        }
        case SQLITE_TEXT: {
            cell = CellType::Text;
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, int(c)));
            payload = putBytes(col, text, sqlite3_column_bytes(statement, int(c)));
            break;
        }
        case SQLITE_BLOB: {
            cell = CellType::Blob;
            const auto *blob = static_cast<const char *>(sqlite3_column_blob(statement, int(c)));
            payload = putBytes(col, blob, sqlite3_column_bytes(statement, int(c)));
            break;
        }
        default:
            cell = CellType::Null;
        }
        col.types.push_back(uint8_t(cell));
        col.payload.push_back(payload);
    }
    ++m_rows;
}

QByteArrayView RowStore::bytes(int c, int row) const
{
    const Column &col = m_columns[size_t(c)];
    const CellType t = CellType(col.types[size_t(row)]);
    if (t != CellType::Text && t != CellType::Blob)
        return {};
    const int64_t offset = col.payload[size_t(row)];
    uint32_t length;
    std::memcpy(&length, col.arena.data() + offset, sizeof length);
    return QByteArrayView(col.arena.data() + offset + sizeof length, qsizetype(length));
}

CellType RowStore::firstValueType(int c) const
{
    for (uint8_t t : m_columns[size_t(c)].types)
        if (CellType(t) != CellType::Null)
            return CellType(t);
    return CellType::Null;
}

void RowStore::appendEmptyRow()
{
    for (Column &col : m_columns) {
        col.types.push_back(uint8_t(CellType::Null));
        col.payload.push_back(0);
    }
    ++m_rows;
}

void RowStore::setNull(int c, int row)
{
    m_columns[size_t(c)].types[size_t(row)] = uint8_t(CellType::Null);
}

void RowStore::setInteger(int c, int row, int64_t value)
{
    m_columns[size_t(c)].types[size_t(row)] = uint8_t(CellType::Integer);
    m_columns[size_t(c)].payload[size_t(row)] = value;
}

void RowStore::setReal(int c, int row, double value)
{
    int64_t bits;
    std::memcpy(&bits, &value, sizeof value);
    m_columns[size_t(c)].types[size_t(row)] = uint8_t(CellType::Real);
    m_columns[size_t(c)].payload[size_t(row)] = bits;
}

void RowStore::setText(int c, int row, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    Column &col = m_columns[size_t(c)];
    col.types[size_t(row)] = uint8_t(CellType::Text);
    col.payload[size_t(row)] = putBytes(col, utf8.constData(), int(utf8.size()));
}

} // namespace ado
