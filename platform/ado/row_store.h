// The rows a dataset holds on the client, one column at a time in blocks of rows. A block keeps
// one storage class for all its cells until they differ, one number until they differ, then its
// numbers in as few bytes as the widest needs, and its texts side by side in one buffer, each
// after its length; nothing is zero-filled or copied as the rows grow, and an open list costs
// about what its data does.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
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
    static constexpr int kBlockShift = 12;
    static constexpr int kBlockRows = 1 << kBlockShift;

    RowStore();
    ~RowStore();
    RowStore(RowStore &&) noexcept;
    RowStore &operator=(RowStore &&) noexcept;

    // Takes the columns of a prepared statement.
    void setColumns(sqlite3_stmt *statement);
    void setColumns(std::vector<ColumnInfo> columns);
    // Appends the statement's current row.
    void appendRow(sqlite3_stmt *statement);
    // After the last appended row of a load: memory readied ahead for more rows is given back.
    void finishAppending();
    void clear();

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    const ColumnInfo &column(int c) const { return m_columns[size_t(c)].info; }
    int columnIndex(const QString &name) const;

    CellType type(int c, int row) const
    {
        const Block &b = block(c, row);
        return b.types ? CellType(b.types[size_t(row & kMask)]) : b.uniform;
    }
    // The cell's eight bytes: an integer, or a real's bits; 0 in a block that never held a number
    // (a cell holding no number may read as its block's other numbers).
    int64_t integer(int c, int row) const
    {
        const Block &b = block(c, row);
        const size_t i = size_t(row & kMask);
        switch (b.numberWidth) {
        case 1:
            return int8_t(b.numbers[i]);
        case 2:
            return load<int16_t>(b.numbers, i);
        case 4:
            return load<int32_t>(b.numbers, i);
        case 8:
            return load<int64_t>(b.numbers, i);
        default:
            return b.constant;
        }
    }
    double real(int c, int row) const
    {
        double d;
        const int64_t bits = integer(c, row);
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // UTF-8 bytes of a text cell (also of a blob).
    QByteArrayView bytes(int c, int row) const;
    // Calls f(row, type, bytes) for every cell of a column in stored order, the bytes of a text
    // or blob cell and empty ones for the others: a scan without a lookup per cell.
    template <typename F> void forEachCell(int c, F &&f) const
    {
        const Column &col = m_columns[size_t(c)];
        int row = 0;
        for (const Block &b : col.blocks) {
            const int n = std::min(kBlockRows, m_rows - row);
            for (int i = 0; i < n; ++i) {
                const CellType t = b.types ? CellType(b.types[size_t(i)]) : b.uniform;
                f(row + i, t,
                    (t == CellType::Text || t == CellType::Blob) && b.starts ? textAt(b, size_t(i))
                                                                             : QByteArrayView());
            }
            row += n;
        }
    }
    QString text(int c, int row) const { return QString::fromUtf8(bytes(c, row)); }
    // Where reading the cell goes first: its class, its number and its text's place (null where
    // its block keeps none). A walk in an order of its own asks the cache for them some rows
    // ahead, then for textPlace once they are in. (Addresses, not prefetches: a function that
    // only prefetches looks free of effects to the compiler, and its calls are dropped.)
    std::array<const void *, 3> cellPlaces(int c, int row) const
    {
        const Block &b = block(c, row);
        const size_t i = size_t(row & kMask);
        return { b.types ? b.types + i : nullptr,
            b.numberWidth > 0 ? b.numbers + i * b.numberWidth : nullptr,
            b.starts ? b.starts + i * b.startWidth : nullptr };
    }
    const void *textPlace(int c, int row) const
    {
        const Block &b = block(c, row);
        return b.starts ? b.text.data + startOf(b, size_t(row & kMask)) : nullptr;
    }
    // The first non-null cell's storage class, or Null.
    CellType firstValueType(int c) const;

    // For rows built by hand: the cell of the last appended row.
    void appendEmptyRow();
    void setNull(int c, int row);
    void setInteger(int c, int row, int64_t value);
    void setReal(int c, int row, double value);
    void setText(int c, int row, const QString &value);

    // Bytes held for the rows (the blocks' arrays and text buffers).
    size_t heldBytes() const;

private:
    static constexpr int kMask = kBlockRows - 1;

    // Memory in slabs that double up to 2 MiB and from there stand on huge pages: a million
    // rows cost a few hundred page faults, not tens of thousands.
    struct Slab
    {
        enum class Kind : uint8_t { Heap, Mapped, Piece }; // a piece is a part of a chunk
        char *base = nullptr;
        size_t size = 0;
        size_t used = 0;
        Kind kind = Kind::Heap;

        Slab() = default;
        Slab(Slab &&other) noexcept;
        Slab &operator=(Slab &&other) noexcept;
        ~Slab();
    };

    // Where the slabs come from. Small ones from the heap, and all while the store is small;
    // from 64 KiB they stand on huge pages, cut from chunks the whole store shares up to 1 MiB,
    // in regions of their own from 2 MiB.
    // While many rows load, a helper thread faults the next regions in ahead of need, so new
    // memory is zeroed beside the query rather than after each step of it.
    class SlabSource
    {
    public:
        SlabSource();
        ~SlabSource();
        SlabSource(SlabSource &&) noexcept;
        SlabSource &operator=(SlabSource &&) noexcept;

        // A slab of at least wanted bytes following one of previous bytes (0 for the first).
        Slab after(size_t previous, size_t first, size_t wanted);
        // The rows are in: the helper stops, giving back what it readied ahead.
        void settle();
        // Gives back the chunks too; no slab cut from them may be left.
        void clear();

    private:
        struct Helper;
        char *region();
        void endHelper();
        std::vector<Slab> m_chunks;
        std::unique_ptr<Helper> m_helper;
        int m_regionsTaken = 0;
        size_t m_handedOut = 0; // bytes of the slabs made
    };

    // The memory a column's texts take. Blocks fill one after the other, so the one being
    // filled is mostly the last slab's top and grows or fits in place.
    class TextSlabs
    {
    public:
        // Room for wanted bytes holding the used bytes of data (capacity long) first.
        char *place(
            SlabSource &source, char *data, uint32_t used, uint32_t capacity, size_t wanted);
        // Gives back what lies past size when data ends the last slab; false if it does not.
        bool trim(char *data, uint32_t capacity, uint32_t size);
        size_t heldBytes() const;

    private:
        std::vector<Slab> m_slabs;
    };

    // The blocks' arrays of every column, kBlockRows cells of 1, 2, 4 or 8 bytes each. An array
    // given up when its block's cells widen is taken again by the next one of its size.
    class ArraySlabs
    {
    public:
        unsigned char *take(SlabSource &source, int width);
        // An array of `to` bytes a cell for one of `from`: the same one grown in place when it
        // ends the last slab and the slab has room (its cells are then to be moved from the
        // last back), else another one.
        unsigned char *widen(SlabSource &source, unsigned char *array, int from, int to);
        void give(unsigned char *array, int width);
        size_t heldBytes() const;

    private:
        static int sizeClass(int width)
        {
            return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
        }
        std::vector<Slab> m_slabs;
        std::vector<unsigned char *> m_free[4];
    };

    // Texts of one block: each a length (7 bits a byte, low first) and its bytes; the memory is
    // the column's.
    struct TextBuffer
    {
        char *data = nullptr;
        uint32_t size = 0;
        uint32_t capacity = 0;
        uint32_t append(
            SlabSource &source, TextSlabs &slabs, const char *bytes, size_t length, uint32_t hint);
        void fit(TextSlabs &slabs);
    };

    struct Block
    {
        CellType uniform = CellType::Null; // every cell's class while types is null
        uint8_t numberWidth = 0; // bytes a cell takes in numbers; 0 while all are constant
        uint8_t startWidth = 0; // bytes a cell takes in starts, once a cell holds a text
        bool hasNumber = false;
        int64_t constant = 0; // the one number the block's cells hold so far
        // Arrays of the store's ArraySlabs:
        uint8_t *types = nullptr; // once the cells' classes differ
        unsigned char *numbers = nullptr; // once the cells' numbers differ
        unsigned char *starts = nullptr; // each text cell's place in text
        TextBuffer text;
    };

    template <typename T> static T load(const unsigned char *array, size_t i)
    {
        T v;
        std::memcpy(&v, array + i * sizeof(T), sizeof(T));
        return v;
    }
    static uint32_t startOf(const Block &b, size_t i)
    {
        return b.startWidth == 2 ? load<uint16_t>(b.starts, i) : load<uint32_t>(b.starts, i);
    }
    static QByteArrayView textAt(const Block &b, size_t i)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(b.text.data + startOf(b, i));
        size_t length = 0;
        int shift = 0;
        unsigned char byte;
        do {
            byte = *p++;
            length |= size_t(byte & 0x7F) << shift;
            shift += 7;
        } while (byte & 0x80);
        return QByteArrayView(reinterpret_cast<const char *>(p), qsizetype(length));
    }

    struct Column
    {
        ColumnInfo info;
        TextSlabs texts; // before blocks, which point into it
        std::vector<Block> blocks;
        uint32_t lastTextSize = 0; // the previous block's texts: the next one's first guess
    };

    const Block &block(int c, int row) const { return m_columns[size_t(c)].blocks[size_t(row >> kBlockShift)]; }
    // The cell's class; the block's row count includes the row.
    void setType(Block &b, int index, int rowsInBlock, CellType t);
    int rowsInBlockOf(int row) const;
    void startRow();
    void putNumber(Block &b, int index, int64_t bits);
    void putBytes(Column &column, Block &b, int index, const char *data, size_t size);

    SlabSource m_source; // first: the slabs of the arrays and texts may be cut from its chunks
    ArraySlabs m_arrays; // before the columns, whose blocks point into it
    std::vector<Column> m_columns;
    int m_rows = 0;
};

} // namespace ado
