#include "platform/ado/sort_keys.h"

#include "platform/ado/filter_sort.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace ado {

namespace {

// Folded code points of U+0000..U+07FF (the two-byte range holds the Latin letters), looked up
// instead of asked for each character.
const std::array<char32_t, 0x800> &lowFolds()
{
    static const std::array<char32_t, 0x800> table = [] {
        std::array<char32_t, 0x800> t {};
        for (char32_t u = 0; u < 0x800; ++u)
            t[u] = QChar::toCaseFolded(u);
        return t;
    }();
    return table;
}

char32_t fold(char32_t u)
{
    return u < 0x800 ? lowFolds()[u] : QChar::toCaseFolded(u);
}

// Decodes the code point at p; U+FFFD and one byte for anything that is not a whole, shortest
// valid sequence.
char32_t decode(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char b = *p;
    if (b < 0x80) {
        ++p;
        return b;
    }
    int extra;
    char32_t u;
    char32_t least;
    if ((b & 0xE0) == 0xC0) {
        extra = 1, u = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2, u = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3, u = b & 0x07, least = 0x10000;
    } else {
        ++p;
        return 0xFFFD;
    }
    if (end - p <= extra) {
        ++p;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return 0xFFFD;
        }
        u = (u << 6) | (p[i] & 0x3F);
    }
    if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
        ++p;
        return 0xFFFD;
    }
    p += extra + 1;
    return u;
}

// UTF-8, except that U+E000..U+FFFF take lead bytes above those of the supplementary planes:
// the bytes then order as the texts' UTF-16 code units do, which is how texts compare.
int encode(char32_t u, char *out)
{
    if (u < 0x80) {
        out[0] = char(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = char(0xC0 | (u >> 6));
        out[1] = char(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        out[0] = char(u >= 0xE000 ? 0xF5 + ((u >> 12) - 0xE) : 0xE0 | (u >> 12));
        out[1] = char(0x80 | ((u >> 6) & 0x3F));
        out[2] = char(0x80 | (u & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (u >> 18));
    out[1] = char(0x80 | ((u >> 12) & 0x3F));
    out[2] = char(0x80 | ((u >> 6) & 0x3F));
    out[3] = char(0x80 | (u & 0x3F));
    return 4;
}

inline char foldAscii(unsigned char b)
{
    return char(b >= 'A' && b <= 'Z' ? b + 32 : b);
}

} // namespace

void appendFolded(QByteArrayView utf8, std::string &out)
{
    auto p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto end = p + utf8.size();
    while (p < end) {
        if (*p < 0x80) {
            out += foldAscii(*p++);
            continue;
        }
        char buf[4];
        out.append(buf, size_t(encode(fold(decode(p, end)), buf)));
    }
}

int compareFolded(QByteArrayView utf8, std::string_view folded)
{
    auto p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto end = p + utf8.size();
    auto q = reinterpret_cast<const unsigned char *>(folded.data());
    const auto qend = q + folded.size();
    while (p < end) {
        if (*p < 0x80) {
            if (q == qend)
                return 1;
            const unsigned char a = static_cast<unsigned char>(foldAscii(*p++));
            if (a != *q)
                return a < *q ? -1 : 1;
            ++q;
            continue;
        }
        char buf[4];
        const int n = encode(fold(decode(p, end)), buf);
        for (int i = 0; i < n; ++i, ++q) {
            if (q == qend)
                return 1;
            const auto a = static_cast<unsigned char>(buf[i]);
            if (a != *q)
                return a < *q ? -1 : 1;
        }
    }
    return q == qend ? 0 : -1;
}

FoldedMatcher::FoldedMatcher(std::string_view foldedPattern, Where where)
    : m_pattern(foldedPattern), m_where(where)
{}

bool FoldedMatcher::matches(QByteArrayView utf8) const
{
    if (m_where == Where::Whole)
        return compareFolded(utf8, m_pattern) == 0;
    m_buffer.clear();
    appendFolded(utf8, m_buffer);
    const std::string_view text(m_buffer);
    switch (m_where) {
    case Where::Start:
        return text.starts_with(m_pattern);
    case Where::End:
        return text.ends_with(m_pattern);
    default:
        return text.find(m_pattern) != std::string_view::npos;
    }
}

// ---- Sort ----

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Scratch arrays of a sort. Fresh small pages cost a fault each, dear next to the sort itself, so
// from 2 MiB up they stand on huge pages.
template <typename T> struct ScratchAllocator
{
    using value_type = T;
    ScratchAllocator() = default;
    template <typename U> ScratchAllocator(const ScratchAllocator<U> &) { }
    T *allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        void *memory = nullptr;
        if (bytes >= kHugePage) {
            const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            memory = std::aligned_alloc(kHugePage, size);
#ifdef MADV_HUGEPAGE
            if (memory)
                madvise(memory, size, MADV_HUGEPAGE); // only advice: without it the pages are small
#endif
        } else {
            memory = std::malloc(bytes);
        }
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T *>(memory);
    }
    void deallocate(T *p, size_t)
    {
        std::free(p);
    }
    template <typename U> bool operator==(const ScratchAllocator<U> &) const
    {
        return true;
    }
};

template <typename T> using ScratchVector = std::vector<T, ScratchAllocator<T>>;

// One sort key's values for every row of the store, made once before the sort.
struct KeyColumn
{
    enum class Kind { Text, Integer, Real, Mixed } kind = Kind::Mixed;
    int column = -1;
    bool descending = false;
    // Null 0, number 1, text 2: compareCells' order of storage classes.
    ScratchVector<uint8_t> rank;
    // Text: the first eight folded bytes as a big-endian number, and where the rest is.
    ScratchVector<uint64_t> prefix;
    ScratchVector<uint32_t> length;
    ScratchVector<size_t> offset;
    ScratchVector<char> folded;
    ScratchVector<int64_t> integers;
    ScratchVector<double> reals;

    int compare(const RowStore &store, int a, int b) const
    {
        switch (kind) {
        case Kind::Mixed:
            return compareCells(store, column, a, b);
        case Kind::Integer: {
            if (rank[size_t(a)] != rank[size_t(b)])
                return rank[size_t(a)] < rank[size_t(b)] ? -1 : 1;
            const int64_t x = integers[size_t(a)], y = integers[size_t(b)];
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case Kind::Real: {
            if (rank[size_t(a)] != rank[size_t(b)])
                return rank[size_t(a)] < rank[size_t(b)] ? -1 : 1;
            const double x = reals[size_t(a)], y = reals[size_t(b)];
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case Kind::Text:
            break;
        }
        if (rank[size_t(a)] != rank[size_t(b)])
            return rank[size_t(a)] < rank[size_t(b)] ? -1 : 1;
        const uint64_t pa = prefix[size_t(a)], pb = prefix[size_t(b)];
        if (pa != pb)
            return pa < pb ? -1 : 1;
        const uint32_t la = length[size_t(a)], lb = length[size_t(b)];
        const uint32_t n = std::min(la, lb);
        if (n > 8) {
            const int r = std::memcmp(folded.data() + offset[size_t(a)] + 8,
                                      folded.data() + offset[size_t(b)] + 8, n - 8);
            if (r != 0)
                return r;
        }
        return la < lb ? -1 : (la > lb ? 1 : 0);
    }
};

// How a column's cells among the rows compare: as texts, integers or reals alone (nulls aside),
// or else as the cells themselves. Amounts: a column may hold whole ones as integers. The two
// compare as doubles, which is exact while every whole number has a double of its own.
KeyColumn::Kind kindOf(const RowStore &store, const std::vector<int> &rows, int c)
{
    constexpr int64_t kExact = int64_t(1) << 53;
    bool text = false, integer = false, real = false, inexact = false;
    for (int r : rows) {
        switch (store.type(c, r)) {
        case CellType::Integer: {
            integer = true;
            const int64_t v = store.integer(c, r);
            inexact = inexact || v > kExact || v < -kExact;
            break;
        }
        case CellType::Real: real = true; break;
        case CellType::Text: case CellType::Blob: text = true; break;
        default: break;
        }
    }
    if (text)
        return integer || real ? KeyColumn::Kind::Mixed : KeyColumn::Kind::Text;
    if (real)
        return inexact ? KeyColumn::Kind::Mixed : KeyColumn::Kind::Real;
    return integer ? KeyColumn::Kind::Integer : KeyColumn::Kind::Mixed;
}

KeyColumn makeKeyColumn(const RowStore &store, const std::vector<int> &rows, const SortKey &key)
{
    KeyColumn k;
    k.column = key.field.column;
    k.descending = key.descending;
    const int c = k.column;
    const KeyColumn::Kind kind = kindOf(store, rows, c);
    const size_t n = size_t(store.rowCount());
    if (kind == KeyColumn::Kind::Text) {
        k.kind = KeyColumn::Kind::Text;
        k.rank.assign(n, 0);
        k.prefix.assign(n, 0);
        k.length.assign(n, 0);
        k.offset.assign(n, 0);
        std::string key;
        for (int r : rows) {
            if (store.type(c, r) == CellType::Null)
                continue;
            k.rank[size_t(r)] = 2;
            const size_t start = k.folded.size();
            key.clear();
            appendFolded(store.bytes(c, r), key);
            k.folded.insert(k.folded.end(), key.begin(), key.end());
            const size_t len = key.size();
            uint64_t p = 0;
            for (size_t i = 0; i < 8; ++i)
                p = (p << 8) | (i < len ? static_cast<unsigned char>(k.folded[start + i]) : 0u);
            k.prefix[size_t(r)] = p;
            k.length[size_t(r)] = uint32_t(len);
            k.offset[size_t(r)] = start;
        }
    } else if (kind == KeyColumn::Kind::Integer) {
        k.kind = KeyColumn::Kind::Integer;
        k.rank.assign(n, 0);
        k.integers.assign(n, 0);
        for (int r : rows)
            if (store.type(c, r) == CellType::Integer) {
                k.rank[size_t(r)] = 1;
                k.integers[size_t(r)] = store.integer(c, r);
            }
    } else if (kind == KeyColumn::Kind::Real) {
        k.kind = KeyColumn::Kind::Real;
        k.rank.assign(n, 0);
        k.reals.assign(n, 0);
        for (int r : rows) {
            const CellType t = store.type(c, r);
            if (t == CellType::Real)
                k.reals[size_t(r)] = store.real(c, r);
            else if (t == CellType::Integer)
                k.reals[size_t(r)] = double(store.integer(c, r));
            else
                continue;
            k.rank[size_t(r)] = 1;
        }
    }
    return k;
}

} // namespace

namespace {

// A number as an unsigned integer in the same order: integers with the sign bit flipped, reals by
// their bits with the negative ones inverted (-0 as 0, the two being equal).
uint64_t integerKey(int64_t v)
{
    return uint64_t(v) ^ (uint64_t(1) << 63);
}

uint64_t realKey(double d)
{
    if (d == 0)
        d = 0;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
}

// A number key's value with what settles its ties: the row's place in the order the rows came
// in (the row itself when they came in stored order). Twelve bytes: the sort moves less.
#pragma pack(push, 4)
struct NumberEntry
{
    uint64_t key;
    uint32_t place;
};
#pragma pack(pop)
static_assert(sizeof(NumberEntry) == 12);

// Sorts by a number key (Integer or Real) built straight from the store as key and place, with
// an in-place sort that settles ties by the place, so no copy of the rows' values and no merge
// buffer is needed; nulls stand before the numbers (after them descending) in the order they
// came. Rows the first key leaves tied are then ordered by the later keys, each tie on its own.
void sortByNumberKey(std::vector<int> &rows, const RowStore &store, const SortKey &first,
    KeyColumn::Kind kind, const std::vector<SortKey> &laterKeys)
{
    const int c = first.field.column;
    const size_t n = rows.size();
    // The rows' own numbers tell their order while they came ascending; else a copy keeps it.
    const bool stored = std::is_sorted(rows.begin(), rows.end());
    std::vector<int> original;
    if (!stored)
        original = rows;
    ScratchVector<NumberEntry> entries;
    entries.reserve(n);
    size_t nulls = 0;
    for (size_t i = 0; i < n; ++i) {
        const int r = rows[i];
        const uint32_t place = stored ? uint32_t(r) : uint32_t(i);
        switch (store.type(c, r)) {
        case CellType::Integer:
            entries.push_back(
                { kind == KeyColumn::Kind::Integer ? integerKey(store.integer(c, r))
                                                   : realKey(double(store.integer(c, r))),
                    place });
            break;
        case CellType::Real:
            entries.push_back({ realKey(store.real(c, r)), place });
            break;
        default:
            rows[nulls++] = r; // never ahead of the row being read
            break;
        }
    }
    if (first.descending)
        std::sort(entries.begin(), entries.end(), [](const NumberEntry &a, const NumberEntry &b) {
            return a.key != b.key ? a.key > b.key : a.place < b.place;
        });
    else
        std::sort(entries.begin(), entries.end(), [](const NumberEntry &a, const NumberEntry &b) {
            return a.key != b.key ? a.key < b.key : a.place < b.place;
        });
    const size_t firstEntry = first.descending ? 0 : nulls;
    const size_t firstNull = first.descending ? entries.size() : 0;
    if (first.descending)
        std::copy_backward(rows.begin(), rows.begin() + std::ptrdiff_t(nulls), rows.end());
    for (size_t i = 0; i < entries.size(); ++i)
        rows[firstEntry + i] = stored ? int(entries[i].place) : original[entries[i].place];
    if (laterKeys.empty())
        return;
    // The ties the first key leaves, as ranges of rows.
    std::vector<std::pair<size_t, size_t>> ties;
    size_t largest = 0;
    const auto tie = [&](size_t from, size_t to) {
        if (to - from > 1) {
            ties.emplace_back(from, to);
            largest = std::max(largest, to - from);
        }
    };
    tie(firstNull, firstNull + nulls);
    for (size_t i = 0; i < entries.size();) {
        size_t j = i + 1;
        while (j < entries.size() && entries[j].key == entries[i].key)
            ++j;
        tie(firstEntry + i, firstEntry + j);
        i = j;
    }
    if (ties.empty())
        return;
    // Small ties compare their cells as they are; large ones are worth each key's values made
    // once for every row.
    constexpr size_t kSmallTie = 64;
    std::vector<KeyColumn> columns;
    columns.reserve(laterKeys.size());
    for (const SortKey &key : laterKeys) {
        KeyColumn k;
        if (largest > kSmallTie) {
            k = makeKeyColumn(store, rows, key);
        } else {
            k.column = key.field.column;
            k.descending = key.descending;
        }
        columns.push_back(std::move(k));
    }
    const auto later = [&](int a, int b) {
        for (const KeyColumn &k : columns) {
            const int cmp = k.compare(store, a, b);
            if (cmp != 0)
                return k.descending ? cmp > 0 : cmp < 0;
        }
        return false;
    };
    for (const auto &[from, to] : ties) {
        const auto begin = rows.begin() + std::ptrdiff_t(from);
        const auto end = rows.begin() + std::ptrdiff_t(to);
        if (to - from > kSmallTie) {
            std::stable_sort(begin, end, later);
            continue;
        }
        // Insertion, which keeps equal rows in their order and needs no buffer.
        for (auto i = begin + 1; i != end; ++i) {
            const int row = *i;
            auto j = i;
            for (; j != begin && later(row, *(j - 1)); --j)
                *j = *(j - 1);
            *j = row;
        }
    }
}

} // namespace

void sortRowsByKeys(std::vector<int> &rows, const RowStore &store, const std::vector<SortKey> &keys)
{
    if (!keys.empty()) {
        const KeyColumn::Kind kind = kindOf(store, rows, keys[0].field.column);
        if (kind == KeyColumn::Kind::Integer || kind == KeyColumn::Kind::Real) {
            sortByNumberKey(
                rows, store, keys[0], kind, std::vector<SortKey>(keys.begin() + 1, keys.end()));
            return;
        }
    }
    std::vector<KeyColumn> columns;
    columns.reserve(keys.size());
    for (const SortKey &key : keys)
        columns.push_back(makeKeyColumn(store, rows, key));
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const KeyColumn &k : columns) {
            const int cmp = k.compare(store, a, b);
            if (cmp != 0)
                return k.descending ? cmp > 0 : cmp < 0;
        }
        return false;
    });
}

} // namespace ado
