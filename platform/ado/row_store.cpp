#include "platform/ado/row_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/mman.h>

namespace ado {

namespace {

constexpr size_t kFirstSlab = size_t(4) << 10;
constexpr size_t kFirstArraySlab = size_t(64) << 10;
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kFirstPiece = size_t(64) << 10; // smaller slabs come from the heap
constexpr size_t kMostAhead = 8; // regions the helper keeps ready at most

// Memory of its own on huge pages where the system gives them: size bytes from a 2 MiB boundary.
char *mapHuge(size_t size)
{
    void *mapped = mmap(
        nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto *start = static_cast<char *>(mapped);
    const auto at = reinterpret_cast<uintptr_t>(start);
    char *aligned = start + ((kHugePage - at % kHugePage) % kHugePage);
    if (aligned > start)
        munmap(start, size_t(aligned - start));
    if (char *end = aligned + size; end < start + size + kHugePage)
        munmap(end, size_t(start + size + kHugePage - end));
#ifdef MADV_HUGEPAGE
    madvise(aligned, size, MADV_HUGEPAGE); // only advice: without it the pages are small
#endif
    return aligned;
}

// Has the system give the memory its pages now.
void faultIn(char *memory, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    if (madvise(memory, size, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    for (size_t i = 0; i < size; i += 4096)
        static_cast<volatile char *>(memory)[i] = 0;
}

} // namespace

RowStore::Slab::Slab(Slab &&other) noexcept
    : base(std::exchange(other.base, nullptr))
    , size(std::exchange(other.size, 0))
    , used(std::exchange(other.used, 0))
    , kind(other.kind)
{ }

RowStore::Slab &RowStore::Slab::operator=(Slab &&other) noexcept
{
    if (this != &other) {
        Slab gone(std::move(*this));
        base = std::exchange(other.base, nullptr);
        size = std::exchange(other.size, 0);
        used = std::exchange(other.used, 0);
        kind = other.kind;
    }
    return *this;
}

RowStore::Slab::~Slab()
{
    if (!base)
        return;
    if (kind == Kind::Heap)
        std::free(base);
    else if (kind == Kind::Mapped)
        munmap(base, size);
}

// The helper faults regions in while the loading thread steps the query. It keeps `wanted`
// ready, more the more are taken; asked to stop, it gives back what is still ready and ends.
struct RowStore::SlabSource::Helper
{
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<char *> ready;
    size_t wanted = 2;
    bool stop = false;
    std::thread thread;

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || ready.size() < wanted; });
            if (stop)
                break;
            lock.unlock();
            char *region = nullptr;
            try {
                region = mapHuge(kHugePage);
                faultIn(region, kHugePage);
            } catch (const std::bad_alloc &) {
                return; // the loading thread maps its own
            }
            lock.lock();
            ready.push_back(region);
        }
        for (char *region : ready)
            munmap(region, kHugePage);
        ready.clear();
    }
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_one();
    }
};

RowStore::SlabSource::SlabSource() = default;
RowStore::SlabSource::SlabSource(SlabSource &&) noexcept = default;

RowStore::SlabSource &RowStore::SlabSource::operator=(SlabSource &&other) noexcept
{
    if (this != &other) {
        endHelper();
        m_chunks = std::move(other.m_chunks);
        m_helper = std::move(other.m_helper);
        m_regionsTaken = std::exchange(other.m_regionsTaken, 0);
        m_handedOut = std::exchange(other.m_handedOut, 0);
    }
    return *this;
}

RowStore::SlabSource::~SlabSource()
{
    endHelper();
}

// Not waiting for the region the helper may be faulting in: it ends on its own, and is joined
// when the store is cleared or goes.
void RowStore::SlabSource::settle()
{
    if (m_helper)
        m_helper->finish();
}

void RowStore::SlabSource::endHelper()
{
    if (!m_helper)
        return;
    m_helper->finish();
    m_helper->thread.join();
    for (char *region : m_helper->ready) // left by a helper that ran out of memory
        munmap(region, kHugePage);
    m_helper.reset();
}

void RowStore::SlabSource::clear()
{
    endHelper();
    m_chunks.clear();
    m_regionsTaken = 0;
    m_handedOut = 0;
}

// A 2 MiB region: one the helper readied if there is one. The helper starts with the second
// region, as rows that fill one are seldom many.
char *RowStore::SlabSource::region()
{
    ++m_regionsTaken;
    if (!m_helper && m_regionsTaken == 2) {
        auto helper = std::make_unique<Helper>();
        try {
            helper->thread = std::thread([h = helper.get()] { h->run(); });
            m_helper = std::move(helper);
        } catch (const std::system_error &) {
            // no thread to spare: each region is faulted in as it fills
        }
    }
    if (m_helper) {
        std::unique_lock<std::mutex> lock(m_helper->mutex);
        m_helper->wanted = std::min(kMostAhead, size_t(m_regionsTaken) + 1);
        char *region = nullptr;
        if (!m_helper->ready.empty()) {
            region = m_helper->ready.back();
            m_helper->ready.pop_back();
        }
        lock.unlock();
        m_helper->wake.notify_one();
        if (region)
            return region;
    }
    return mapHuge(kHugePage);
}

RowStore::Slab RowStore::SlabSource::after(size_t previous, size_t first, size_t wanted)
{
    size_t size = previous == 0 ? first : std::min(previous * 2, kHugePage);
    if (size < wanted)
        size = (wanted + kHugePage - 1) / kHugePage * kHugePage;
    Slab slab;
    slab.size = size;
    // A store that holds less than a huge page takes no memory by huge pages: a small list
    // costs what its data does.
    const bool small = m_handedOut < kHugePage;
    m_handedOut += size;
    if (size < kFirstPiece || (small && size < kHugePage)) {
        slab.base = static_cast<char *>(std::malloc(size));
        if (!slab.base)
            throw std::bad_alloc();
        slab.kind = Slab::Kind::Heap;
        return slab;
    }
    if (size < kHugePage) {
        // The first chunk with room: pieces of a power of two leave little unused.
        auto chunk = std::find_if(m_chunks.begin(), m_chunks.end(),
            [size](const Slab &c) { return c.size - c.used >= size; });
        if (chunk == m_chunks.end()) {
            Slab fresh;
            fresh.base = region();
            fresh.size = kHugePage;
            fresh.kind = Slab::Kind::Mapped;
            m_chunks.push_back(std::move(fresh));
            chunk = m_chunks.end() - 1;
        }
        slab.base = chunk->base + chunk->used;
        chunk->used += size;
        slab.kind = Slab::Kind::Piece;
        return slab;
    }
    slab.kind = Slab::Kind::Mapped;
    slab.base = size == kHugePage ? region() : mapHuge(size);
    return slab;
}

char *RowStore::TextSlabs::place(
    SlabSource &source, char *data, uint32_t used, uint32_t capacity, size_t wanted)
{
    bool emptied = false; // the last slab held only the data, which moves on
    if (!m_slabs.empty()) {
        Slab &last = m_slabs.back();
        const auto base = reinterpret_cast<uintptr_t>(last.base);
        const auto at = reinterpret_cast<uintptr_t>(data);
        const bool atTop = data && at >= base && at - base + capacity == last.used;
        if (atTop && at - base + wanted <= last.size) {
            last.used = at - base + wanted;
            return data;
        }
        if (last.size - last.used >= wanted) {
            char *room = last.base + last.used;
            last.used += wanted;
            if (used > 0)
                std::memcpy(room, data, used);
            return room;
        }
        if (atTop) {
            last.used -= capacity;
            emptied = last.used == 0;
        }
    }
    Slab slab = source.after(m_slabs.empty() ? 0 : m_slabs.back().size, kFirstSlab, wanted);
    char *memory = slab.base;
    slab.used = wanted;
    m_slabs.push_back(std::move(slab));
    if (used > 0)
        std::memcpy(memory, data, used);
    if (emptied)
        m_slabs.erase(m_slabs.end() - 2);
    return memory;
}

bool RowStore::TextSlabs::trim(char *data, uint32_t capacity, uint32_t size)
{
    if (m_slabs.empty() || !data)
        return false;
    Slab &last = m_slabs.back();
    const auto base = reinterpret_cast<uintptr_t>(last.base);
    const auto at = reinterpret_cast<uintptr_t>(data);
    if (at < base || at - base + capacity != last.used)
        return false;
    last.used = at - base + size;
    return true;
}

// What the texts hold: the slabs given up with their unused ends, the last one as far as used.
size_t RowStore::TextSlabs::heldBytes() const
{
    size_t total = 0;
    for (const Slab &slab : m_slabs)
        total += &slab == &m_slabs.back() ? slab.used : slab.size;
    return total;
}

unsigned char *RowStore::ArraySlabs::take(SlabSource &source, int width)
{
    // A given-up array of this size, else the first part of a wider one, its rest given up too.
    for (int w = width; w <= 8; w *= 2) {
        std::vector<unsigned char *> &free = m_free[sizeClass(w)];
        if (free.empty())
            continue;
        unsigned char *array = free.back();
        free.pop_back();
        for (; w > width; w /= 2)
            give(array + size_t(kBlockRows) * size_t(w / 2), w / 2);
        return array;
    }
    const size_t wanted = size_t(kBlockRows) * size_t(width);
    if (m_slabs.empty() || m_slabs.back().size - m_slabs.back().used < wanted) {
        if (!m_slabs.empty()) {
            // The rest of the full slab is cut into the narrower arrays it holds.
            Slab &full = m_slabs.back();
            for (int w = 4; w >= 1; w /= 2)
                while (full.size - full.used >= size_t(kBlockRows) * size_t(w)) {
                    give(reinterpret_cast<unsigned char *>(full.base + full.used), w);
                    full.used += size_t(kBlockRows) * size_t(w);
                }
        }
        m_slabs.push_back(
            source.after(m_slabs.empty() ? 0 : m_slabs.back().size, kFirstArraySlab, wanted));
    }
    Slab &last = m_slabs.back();
    auto *array = reinterpret_cast<unsigned char *>(last.base + last.used);
    last.used += wanted;
    return array;
}

unsigned char *RowStore::ArraySlabs::widen(
    SlabSource &source, unsigned char *array, int from, int to)
{
    if (!m_slabs.empty()) {
        Slab &last = m_slabs.back();
        const auto base = reinterpret_cast<uintptr_t>(last.base);
        const auto at = reinterpret_cast<uintptr_t>(array);
        const size_t rows = size_t(kBlockRows);
        if (at >= base && at - base + rows * size_t(from) == last.used
            && at - base + rows * size_t(to) <= last.size) {
            last.used = at - base + rows * size_t(to);
            return array;
        }
    }
    return take(source, to);
}

void RowStore::ArraySlabs::give(unsigned char *array, int width)
{
    if (array)
        m_free[sizeClass(width)].push_back(array);
}

// The arrays taken: the slabs as far as cut, less what waits to be taken again.
size_t RowStore::ArraySlabs::heldBytes() const
{
    size_t total = 0;
    for (const Slab &slab : m_slabs)
        total += slab.used;
    for (int c = 0; c < 4; ++c)
        total -= m_free[c].size() * (size_t(kBlockRows) << c);
    return total;
}

uint32_t RowStore::TextBuffer::append(
    SlabSource &source, TextSlabs &slabs, const char *bytes, size_t length, uint32_t hint)
{
    unsigned char prefix[5];
    int prefixSize = 0;
    size_t rest = length;
    do {
        prefix[prefixSize++] = static_cast<unsigned char>((rest & 0x7F) | (rest > 0x7F ? 0x80 : 0));
        rest >>= 7;
    } while (rest != 0 && prefixSize < 5);
    const uint64_t needed = uint64_t(size) + uint64_t(prefixSize) + length;
    if (length > 0xFFFFFFFFu || needed > 0xFFFFFFFFu)
        throw std::bad_alloc(); // a block's texts are addressed with 32 bits
    if (needed > capacity) {
        uint64_t grown = std::max<uint64_t>({needed, uint64_t(capacity) * 2, uint64_t(hint), 256});
        grown = std::min<uint64_t>(grown, 0xFFFFFFFFu);
        data = slabs.place(source, data, size, capacity, size_t(grown));
        capacity = uint32_t(grown);
    }
    const uint32_t start = size;
    std::memcpy(data + size, prefix, size_t(prefixSize));
    if (length > 0)
        std::memcpy(data + size + prefixSize, bytes, length);
    size = uint32_t(needed);
    return start;
}

// A finished block gives its spare room back when it ends its slab, as it mostly does.
void RowStore::TextBuffer::fit(TextSlabs &slabs)
{
    if (capacity > size && slabs.trim(data, capacity, size))
        capacity = size;
}

RowStore::RowStore() = default;
RowStore::~RowStore() = default;
RowStore::RowStore(RowStore &&) noexcept = default;
RowStore &RowStore::operator=(RowStore &&) noexcept = default;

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
    clear();
    m_columns.resize(columns.size());
    for (size_t c = 0; c < columns.size(); ++c)
        m_columns[c].info = std::move(columns[c]);
}

void RowStore::clear()
{
    m_columns.clear();
    m_arrays = ArraySlabs();
    m_source.clear(); // after the slabs cut from its chunks
    m_rows = 0;
}

void RowStore::finishAppending()
{
    m_source.settle();
}

int RowStore::columnIndex(const QString &name) const
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].info.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

int RowStore::rowsInBlockOf(int row) const
{
    return std::min(kBlockRows, m_rows - (row & ~kMask));
}

void RowStore::setType(Block &b, int index, int rowsInBlock, CellType t)
{
    if (b.types) {
        b.types[size_t(index)] = uint8_t(t);
        return;
    }
    if (t == b.uniform)
        return;
    if (rowsInBlock == 1) {
        b.uniform = t;
        return;
    }
    b.types = m_arrays.take(m_source, 1);
    std::memset(b.types, int(b.uniform), size_t(kBlockRows));
    b.types[size_t(index)] = uint8_t(t);
}

namespace {

int widthOf(int64_t v)
{
    if (v >= INT8_MIN && v <= INT8_MAX)
        return 1;
    if (v >= INT16_MIN && v <= INT16_MAX)
        return 2;
    if (v >= INT32_MIN && v <= INT32_MAX)
        return 4;
    return 8;
}

void store(unsigned char *array, int width, size_t i, int64_t v)
{
    switch (width) {
    case 1: {
        const int8_t n = int8_t(v);
        std::memcpy(array + i, &n, 1);
        break;
    }
    case 2: {
        const int16_t n = int16_t(v);
        std::memcpy(array + 2 * i, &n, 2);
        break;
    }
    case 4: {
        const int32_t n = int32_t(v);
        std::memcpy(array + 4 * i, &n, 4);
        break;
    }
    default:
        std::memcpy(array + 8 * i, &v, 8);
    }
}

} // namespace

// A block holds its first number alone; its numbers take an array once they differ, and a wider
// one (at most three times a block) when a number does not fit.
void RowStore::putNumber(Block &b, int index, int64_t bits)
{
    if (b.numberWidth == 0) {
        if (!b.hasNumber || bits == b.constant) {
            b.constant = bits;
            b.hasNumber = true;
            return;
        }
    } else if (widthOf(bits) <= b.numberWidth) {
        store(b.numbers, b.numberWidth, size_t(index), bits);
        return;
    }
    const int width
        = std::max(widthOf(bits), b.numberWidth == 0 ? widthOf(b.constant) : int(b.numberWidth));
    unsigned char *wider = b.numbers ? m_arrays.widen(m_source, b.numbers, b.numberWidth, width)
                                     : m_arrays.take(m_source, width);
    // From the last cell back, as the wider array may be the same one grown in place.
    for (size_t i = size_t(kBlockRows); i-- > 0;) {
        int64_t v = b.constant;
        switch (b.numberWidth) {
        case 1:
            v = int8_t(b.numbers[i]);
            break;
        case 2:
            v = load<int16_t>(b.numbers, i);
            break;
        case 4:
            v = load<int32_t>(b.numbers, i);
            break;
        default:
            break;
        }
        store(wider, width, i, v);
    }
    if (wider != b.numbers)
        m_arrays.give(b.numbers, b.numberWidth);
    b.numbers = wider;
    b.numberWidth = uint8_t(width);
    store(b.numbers, width, size_t(index), bits);
}

// Places take two bytes while the block's texts stay within 64 KiB, four after.
void RowStore::putBytes(Column &column, Block &b, int index, const char *data, size_t size)
{
    const uint32_t hint = column.lastTextSize + column.lastTextSize / 32;
    const uint32_t start = b.text.append(m_source, column.texts, data, size, hint);
    if (b.startWidth == 0) {
        b.starts = m_arrays.take(m_source, 2);
        b.startWidth = 2;
    }
    if (b.startWidth == 2 && start > 0xFFFF) {
        unsigned char *wider = m_arrays.widen(m_source, b.starts, 2, 4);
        for (size_t i = size_t(kBlockRows); i-- > 0;) {
            const uint32_t v = load<uint16_t>(b.starts, i);
            std::memcpy(wider + 4 * i, &v, 4);
        }
        if (wider != b.starts)
            m_arrays.give(b.starts, 2);
        b.starts = wider;
        b.startWidth = 4;
    }
    if (b.startWidth == 2) {
        const uint16_t v = uint16_t(start);
        std::memcpy(b.starts + 2 * size_t(index), &v, 2);
    } else {
        std::memcpy(b.starts + 4 * size_t(index), &start, 4);
    }
}

// A new row opens a block in every column when the last one is full; the full one's texts are
// then fitted, as no row of it is being built any more.
void RowStore::startRow()
{
    if ((m_rows & kMask) == 0)
        for (Column &col : m_columns) {
            if (!col.blocks.empty()) {
                Block &full = col.blocks.back();
                full.text.fit(col.texts);
                if (full.starts)
                    col.lastTextSize = full.text.size;
            }
            col.blocks.emplace_back();
        }
    ++m_rows;
}

void RowStore::appendRow(sqlite3_stmt *statement)
{
    startRow();
    const int row = m_rows - 1;
    const int index = row & kMask;
    const int inBlock = index + 1;
    // The connection's lock held for the whole row: the cells' values are read under it, and
    // taking it again for each cell only counts up (once a process has threads, each first take
    // is an atomic operation).
    struct Held
    {
        sqlite3_mutex *mutex;
        ~Held() { sqlite3_mutex_leave(mutex); }
    } held { sqlite3_db_mutex(sqlite3_db_handle(statement)) };
    sqlite3_mutex_enter(held.mutex);
    for (size_t c = 0; c < m_columns.size(); ++c) {
        Column &col = m_columns[c];
        Block &b = col.blocks.back();
        // The cell taken once and read as a value.
        sqlite3_value *value = sqlite3_column_value(statement, int(c));
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            setType(b, index, inBlock, CellType::Integer);
            putNumber(b, index, sqlite3_value_int64(value));
            break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(value);
            int64_t bits;
            std::memcpy(&bits, &d, sizeof d);
            setType(b, index, inBlock, CellType::Real);
            putNumber(b, index, bits);
            break;
        }
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
            const int size = sqlite3_value_bytes(value);
            setType(b, index, inBlock, CellType::Text);
            putBytes(col, b, index, text, size_t(size));
            break;
        }
        case SQLITE_BLOB: {
            const auto *blob = static_cast<const char *>(sqlite3_value_blob(value));
            const int size = sqlite3_value_bytes(value);
            setType(b, index, inBlock, CellType::Blob);
            putBytes(col, b, index, blob, size_t(size));
            break;
        }
        default:
            setType(b, index, inBlock, CellType::Null);
        }
    }
}

QByteArrayView RowStore::bytes(int c, int row) const
{
    const Block &b = block(c, row);
    const size_t index = size_t(row & kMask);
    const CellType t = b.types ? CellType(b.types[index]) : b.uniform;
    if ((t != CellType::Text && t != CellType::Blob) || !b.starts)
        return {};
    return textAt(b, index);
}

CellType RowStore::firstValueType(int c) const
{
    const Column &col = m_columns[size_t(c)];
    for (size_t k = 0; k < col.blocks.size(); ++k) {
        const Block &b = col.blocks[k];
        if (!b.types) {
            if (b.uniform != CellType::Null)
                return b.uniform;
            continue;
        }
        const int n = rowsInBlockOf(int(k) << kBlockShift);
        for (int i = 0; i < n; ++i)
            if (CellType(b.types[size_t(i)]) != CellType::Null)
                return CellType(b.types[size_t(i)]);
    }
    return CellType::Null;
}

void RowStore::appendEmptyRow()
{
    startRow();
    const int index = (m_rows - 1) & kMask;
    for (Column &col : m_columns)
        setType(col.blocks.back(), index, index + 1, CellType::Null);
}

void RowStore::setNull(int c, int row)
{
    Block &b = m_columns[size_t(c)].blocks[size_t(row >> kBlockShift)];
    setType(b, row & kMask, rowsInBlockOf(row), CellType::Null);
}

void RowStore::setInteger(int c, int row, int64_t value)
{
    Block &b = m_columns[size_t(c)].blocks[size_t(row >> kBlockShift)];
    setType(b, row & kMask, rowsInBlockOf(row), CellType::Integer);
    putNumber(b, row & kMask, value);
}

void RowStore::setReal(int c, int row, double value)
{
    int64_t bits;
    std::memcpy(&bits, &value, sizeof value);
    Block &b = m_columns[size_t(c)].blocks[size_t(row >> kBlockShift)];
    setType(b, row & kMask, rowsInBlockOf(row), CellType::Real);
    putNumber(b, row & kMask, bits);
}

void RowStore::setText(int c, int row, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    Column &col = m_columns[size_t(c)];
    Block &b = col.blocks[size_t(row >> kBlockShift)];
    setType(b, row & kMask, rowsInBlockOf(row), CellType::Text);
    putBytes(col, b, row & kMask, utf8.constData(), size_t(utf8.size()));
}

size_t RowStore::heldBytes() const
{
    size_t total = m_arrays.heldBytes();
    for (const Column &col : m_columns)
        total += col.texts.heldBytes() + col.blocks.size() * sizeof(Block);
    return total;
}

} // namespace ado
