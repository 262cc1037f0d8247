#include "platform/crpe/xls_writer.h"

#include "platform/crpe/file_commit.h"
#include "platform/crpe/text_rules.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QTemporaryFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <string_view>

namespace crpe {

namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxRecordData = 8224;
// Cell formats: the plain one, one that wraps a text of several lines (readers show one line
// of a cell that does not wrap), then one a number format.
constexpr uint16_t kCellXf = 15, kWrapXf = 16, kFormatXf = 17;
constexpr uint16_t kRowHeight = 255; // twips, a line of the 10-point font

void put16(QByteArray &b, uint16_t v)
{
    b += char(v & 0xFF);
    b += char(v >> 8);
}

void put32(QByteArray &b, uint32_t v)
{
    put16(b, uint16_t(v & 0xFFFF));
    put16(b, uint16_t(v >> 16));
}

// Half a surrogate pair makes a reader refuse the whole workbook.
void putUtf16(QByteArray &b, const QString &s)
{
    for (QChar c : wellFormed(s))
        put16(b, c.unicode());
}

void record(QByteArray &out, uint16_t type, const QByteArray &data)
{
    put16(out, type);
    put16(out, uint16_t(data.size()));
    out += data;
}

QByteArray bof(uint16_t kind)
{
    QByteArray d;
    put16(d, 0x0600); // BIFF8
    put16(d, kind);
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0);
    put32(d, 0x0006);
    return d;
}

QByteArray font(const QString &name, bool bold)
{
    QByteArray d;
    put16(d, 200); // 10 pt
    put16(d, 0);
    put16(d, 0x7FFF);
    put16(d, bold ? 700 : 400);
    put16(d, 0);
    d += char(0);
    d += char(0);
    d += char(0xEE); // East European character set
    d += char(0);
    d += char(name.size());
    d += char(1);
    putUtf16(d, name);
    return d;
}

QByteArray xf(bool style, uint16_t format = 0, bool wrap = false)
{
    QByteArray d;
    put16(d, 0);                        // font
    put16(d, format); // number format, 0 "General"
    put16(d, style ? 0xFFF5 : 0x0001);  // locked; a style XF has no parent
    d += char(wrap ? 0x28 : 0x20); // bottom-aligned; a text of several lines wraps
    d += char(0);
    d += char(0);
    d += char(style ? 0 : char(0xF8));  // a cell XF uses its own attributes
    put32(d, 0);
    put32(d, 0);
    put16(d, 0x20C0);                   // default pattern colours
    return d;
}

QString sheetName(QString n)
{
    static const QString bad = QStringLiteral("[]:*?/\\");
    for (QChar &c : n)
        if (bad.contains(c))
            c = QLatin1Char('_');
    n = n.trimmed();
    if (n.isEmpty())
        n = QStringLiteral("Arkusz");
    return n.left(31);
}

// Formats Excel knows by number; others are written as FORMAT records from 164 on.
uint16_t formatNumber(const QString &code, int index)
{
    if (code == QLatin1String("0"))
        return 1;
    if (code == QLatin1String("0.00"))
        return 2;
    if (code == QLatin1String("#,##0"))
        return 3;
    if (code == QLatin1String("#,##0.00"))
        return 4;
    return uint16_t(164 + index);
}

constexpr qsizetype kSpill = 1 << 20; // bytes kept in memory before a temporary file
constexpr qsizetype kChunk = 256 * 1024; // output handed on in pieces of about this size

void le16(char *p, uint16_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}

void le32(char *p, uint32_t v)
{
    le16(p, uint16_t(v & 0xFFFF));
    le16(p + 2, uint16_t(v >> 16));
}

std::u16string_view view(const QString &s)
{
    return { QStringView(s).utf16(), size_t(s.size()) };
}

uint16_t rd16(const char *p)
{
    return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
}

uint32_t rd32(const char *p)
{
    return rd16(p) | uint32_t(rd16(p + 2)) << 16;
}

// The globals up to the shared string table.
QByteArray globalsOf(const std::vector<QString> &formats, const QStringList &sheetNames,
    const std::vector<uint32_t> &offsets)
{
    QByteArray g;
    record(g, 0x0809, bof(0x0005));
    QByteArray cp;
    put16(cp, 1200);
    record(g, 0x0042, cp);
    QByteArray w1;
    put16(w1, 0);
    put16(w1, 0);
    put16(w1, 0x4000);
    put16(w1, 0x2000);
    put16(w1, 0x0038);
    put16(w1, 0);
    put16(w1, 0);
    put16(w1, 1);
    put16(w1, 0x0258);
    record(g, 0x003D, w1);
    for (int i = 0; i < 4; ++i)
        record(g, 0x0031, font(QStringLiteral("Arial"), i == 1));
    for (size_t i = 0; i < formats.size(); ++i) {
        const uint16_t n = formatNumber(formats[i], int(i));
        if (n < 164)
            continue;
        QByteArray fm;
        put16(fm, n);
        put16(fm, uint16_t(formats[i].size()));
        fm += char(1);
        putUtf16(fm, formats[i]);
        record(g, 0x041E, fm);
    }
    for (int i = 0; i < 15; ++i)
        record(g, 0x00E0, xf(true));
    record(g, 0x00E0, xf(false));
    record(g, 0x00E0, xf(false, 0, true)); // kWrapXf
    // Cells of number format k use the cell XF kFormatXf + k.
    for (size_t i = 0; i < formats.size(); ++i)
        record(g, 0x00E0, xf(false, formatNumber(formats[i], int(i))));
    QByteArray st;
    put16(st, 0x8000);
    st += char(0);
    st += char(0xFF);
    record(g, 0x0293, st);
    for (qsizetype i = 0; i < sheetNames.size(); ++i) {
        QByteArray bs;
        put32(bs, offsets.empty() ? 0 : offsets[size_t(i)]);
        bs += char(0);
        bs += char(0);
        const QString n = sheetName(sheetNames[i]);
        bs += char(n.size());
        bs += char(1);
        putUtf16(bs, n);
        record(g, 0x0085, bs);
    }
    return g;
}

// ---- compound file ----

constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512, kMini = 64, kCutoff = 4096;

QByteArray dirEntry(const QString &name, uint8_t type, uint32_t child, uint32_t start, uint32_t size)
{
    QByteArray e;
    QByteArray n;
    putUtf16(n, name);
    n.resize(64, '\0');
    e += n;
    put16(e, name.isEmpty() ? 0 : uint16_t((name.size() + 1) * 2));
    e += char(type);
    e += char(type == 0 ? 0 : 1); // black
    put32(e, kNoStream);
    put32(e, kNoStream);
    put32(e, child);
    e += QByteArray(16, '\0');
    put32(e, 0);
    e += QByteArray(16, '\0');
    put32(e, start);
    put32(e, size);
    put32(e, 0);
    return e;
}

// Everything of the compound file before its one stream's bytes.
QByteArray compoundHead(const QString &streamName, qint64 size)
{
    const bool mini = size < kCutoff;
    const qint64 miniStreamSize = mini ? (size + kMini - 1) / kMini * kMini : 0;
    QByteArray miniFat;
    if (mini) {
        const int n = int(miniStreamSize / kMini);
        for (int i = 0; i < n; ++i)
            put32(miniFat, i + 1 < n ? uint32_t(i + 1) : kEnd);
        miniFat.resize((miniFat.size() + kSector - 1) / kSector * kSector, char(0xFF));
    }
    auto sectorsOf = [](qint64 bytes) { return int((bytes + kSector - 1) / kSector); };
    const int dirSectors = 1;
    const int miniFatSectors = sectorsOf(miniFat.size());
    const int miniStreamSectors = sectorsOf(miniStreamSize);
    const int dataSectors = mini ? 0 : sectorsOf(size);
    const int others = dirSectors + miniFatSectors + miniStreamSectors + dataSectors;
    // The header lists 109 FAT sectors; more are listed in DIFAT sectors of 127 entries each.
    int fatSectors = 1, difatSectors = 0;
    for (;;) {
        difatSectors = fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
        if (fatSectors * (kSector / 4) >= fatSectors + difatSectors + others)
            break;
        ++fatSectors;
    }

    std::vector<uint32_t> fat(size_t(fatSectors) * (kSector / 4), kFree);
    uint32_t next = 0;
    for (int i = 0; i < fatSectors; ++i)
        fat[next++] = kFatSect;
    const uint32_t difatStart = difatSectors ? next : kEnd;
    for (int i = 0; i < difatSectors; ++i)
        fat[next++] = 0xFFFFFFFC;
    auto chain = [&](int count) -> uint32_t {
        if (count == 0)
            return kEnd;
        const uint32_t start = next;
        for (int i = 0; i < count; ++i, ++next)
            fat[next] = i + 1 < count ? next + 1 : kEnd;
        return start;
    };
    const uint32_t dirStart = chain(dirSectors);
    const uint32_t miniFatStart = chain(miniFatSectors);
    const uint32_t miniStreamStart = chain(miniStreamSectors);
    const uint32_t dataStart = chain(dataSectors);

    QByteArray out;
    out += QByteArray::fromHex("D0CF11E0A1B11AE1");
    out += QByteArray(16, '\0');
    put16(out, 0x003E);
    put16(out, 0x0003);
    put16(out, 0xFFFE);
    put16(out, 9);
    put16(out, 6);
    out += QByteArray(6, '\0');
    put32(out, 0);
    put32(out, uint32_t(fatSectors));
    put32(out, dirStart);
    put32(out, 0);
    put32(out, kCutoff);
    put32(out, mini ? miniFatStart : kEnd);
    put32(out, uint32_t(miniFatSectors));
    put32(out, difatStart);
    put32(out, uint32_t(difatSectors));
    for (int i = 0; i < 109; ++i)
        put32(out, i < fatSectors ? uint32_t(i) : kFree);

    for (uint32_t v : fat)
        put32(out, v);
    for (int d = 0; d < difatSectors; ++d) {
        for (int k = 0; k < 127; ++k) {
            const int f = 109 + d * 127 + k;
            put32(out, f < fatSectors ? uint32_t(f) : kFree);
        }
        put32(out, d + 1 < difatSectors ? difatStart + uint32_t(d) + 1 : kEnd);
    }
    out += dirEntry(QStringLiteral("Root Entry"), 5, 1, mini ? miniStreamStart : kEnd,
        uint32_t(miniStreamSize));
    out += dirEntry(streamName, 2, kNoStream, mini ? 0 : dataStart, uint32_t(size));
    out += dirEntry(QString(), 0, kNoStream, 0, 0);
    out += dirEntry(QString(), 0, kNoStream, 0, 0);
    out += miniFat;
    return out;
}

// The stream, small or not, fills whole sectors.
qint64 compoundPadding(qint64 size)
{
    return (kSector - size % kSector) % kSector;
}

// Bytes written in order and read back once: in memory up to kSpill, then in a temporary file.
class Spool
{
public:
    explicit Spool(const QString &folder)
        : m_folder(folder)
    { }
    qint64 size() const { return m_size; }
    bool failed() const { return m_failed; }
    // At most kSpill bytes at a time.
    void append(const char *p, qsizetype n)
    {
        if (m_used + n > kSpill)
            spill();
        if (!m_buf)
            m_buf = std::make_unique_for_overwrite<char[]>(size_t(kSpill));
        std::memcpy(m_buf.get() + m_used, p, size_t(n));
        m_used += n;
        m_size += n;
    }
    void append(const QByteArray &b) { append(b.constData(), b.size()); }
    // Back to the first byte for more().
    bool rewind()
    {
        m_read = 0;
        if (!m_file)
            return true;
        spill();
        if (!m_failed && !m_file->seek(0))
            m_failed = true;
        return !m_failed;
    }
    // The bytes not yet taken, the last `unread` of what the call before gave, then the next
    // ones, about kSpill in all; valid until the next call. Only those `unread` at the end (or
    // after a failed read).
    std::string_view more(qsizetype unread)
    {
        if (!m_file) {
            const qsizetype from = m_read - unread;
            m_read = m_used;
            return { m_buf.get() + from, size_t(m_used - from) };
        }
        std::memmove(m_buf.get(), m_buf.get() + m_read - unread, size_t(unread));
        const qint64 n = m_failed ? 0 : m_file->read(m_buf.get() + unread, kSpill - unread);
        m_read = unread + qsizetype(std::max<qint64>(n, 0));
        return { m_buf.get(), size_t(m_read) };
    }
    // The temporary file goes; the bytes with it.
    void drop()
    {
        m_file.reset();
        m_buf.reset();
        m_used = 0;
    }

private:
    // Once a write failed the bytes are dropped: the workbook fails anyway.
    void spill()
    {
        if (!m_failed && !m_file) {
            const QString folder = m_folder.isEmpty() ? QDir::tempPath() : m_folder;
            m_file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/xls_XXXXXX.tmp"));
            if (!m_file->open())
                m_failed = true;
        }
        if (!m_failed && m_file->write(m_buf.get(), qint64(m_used)) != qint64(m_used))
            m_failed = true;
        m_used = 0;
    }

    QString m_folder;
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<char[]> m_buf; // kSpill bytes once any come
    qsizetype m_used = 0; // bytes of m_buf not yet in the file
    qint64 m_size = 0;
    qsizetype m_read = 0; // the end of what more() gave
    bool m_failed = false;
};

// The workbook's bytes to their device in writes of about kChunk.
class Output
{
public:
    explicit Output(QIODevice &out)
        : m_out(out)
        , m_buf(std::make_unique_for_overwrite<char[]>(size_t(kChunk)))
    { }
    bool failed() const { return m_failed; }
    // Room for `n` bytes (at most kChunk), filled by the caller, who then calls took(n).
    char *room(qsizetype n)
    {
        if (m_used + n > kChunk)
            flush();
        return m_buf.get() + m_used;
    }
    void took(qsizetype n) { m_used += n; }
    void put(const char *p, qsizetype n)
    {
        if (n >= kChunk) {
            flush();
            if (!m_failed && m_out.write(p, n) != n)
                m_failed = true;
            return;
        }
        std::memcpy(room(n), p, size_t(n));
        m_used += n;
    }
    void put(const QByteArray &b) { put(b.constData(), b.size()); }
    bool flush()
    {
        if (m_used > 0 && !m_failed && m_out.write(m_buf.get(), m_used) != m_used)
            m_failed = true;
        m_used = 0;
        return !m_failed;
    }

private:
    QIODevice &m_out;
    std::unique_ptr<char[]> m_buf;
    qsizetype m_used = 0;
    bool m_failed = false;
};

// The shared string table, built as texts come: the SST record stays in memory (its counts are
// known at the end), its CONTINUE records go to a spool as each fills. A string's header never
// splits; its characters split on a character boundary and the continuation repeats the option
// byte. A text seen lately gets the index it had; the texts remembered for that are bounded, and
// a text forgotten is added again (the table may hold a text twice; a cell points to either).
class StringTable
{
public:
    explicit StringTable(const QString &folder)
        : m_rest(folder)
    {
        m_first.resize(8); // the two counts
    }

    // The hash index() takes for `text`. Its slots are fetched meanwhile: by the time the
    // text's row is written they are at hand.
    uint32_t expect(const QString &text)
    {
        if (text.size() > kSharedLength)
            return 0;
        const uint32_t hash = uint32_t(qHash(text));
        __builtin_prefetch(&m_sets[hash & (kSets - 1)]);
        return hash;
    }

    uint32_t index(const QString &text) { return index(text, expect(text)); }

    uint32_t index(const QString &text, uint32_t hash)
    {
        if (anySurrogate(text)) {
            if (const QString w = wellFormed(text); w.constData() != text.constData())
                return index(w);
        }
        // A cell holds at most 32,767 characters; a longer text is cut there, not split within
        // a character.
        if (text.size() > kMaxCellText) {
            const bool pair = text[kMaxCellText - 1].isHighSurrogate();
            return index(text.left(pair ? kMaxCellText - 1 : kMaxCellText));
        }
        ++m_total;
        const std::u16string_view s = view(text);
        if (text.size() <= kSharedLength) {
            Slot *set = m_sets[hash & (kSets - 1)].way;
            for (int way = 0; way < 2; ++way)
                if (set[way].index != kNone && set[way].hash == hash && holds(set[way], s)) {
                    if (way == 1)
                        std::swap(set[0], set[1]);
                    // A text found again keeps its characters from being written over.
                    if (m_written - (set[0].where >> 8) > kArena / 2)
                        set[0].where = remember(s);
                    return set[0].index;
                }
            set[1] = set[0];
            set[0] = { remember(s), hash, m_count };
        }
        add(s);
        return m_count++;
    }

    bool failed() const { return m_rest.failed(); }
    void drop() { m_rest.drop(); }

    qint64 size() const
    {
        return 4 + m_first.size() + m_rest.size() + (m_open ? 4 + m_cur.size() : 0);
    }

    // The records in order into `out`; false when the spool cannot be read back whole.
    bool write(Output &out)
    {
        le32(m_first.data(), m_total);
        le32(m_first.data() + 4, m_count);
        QByteArray h;
        record(h, 0x00FC, m_first);
        out.put(h);
        if (!m_rest.rewind())
            return false;
        for (qint64 left = m_rest.size(); left > 0;) {
            const std::string_view b = m_rest.more(0);
            if (b.empty())
                return false; // the temporary file came back short
            out.put(b.data(), qsizetype(b.size()));
            left -= qint64(b.size());
        }
        m_rest.drop();
        if (m_open) {
            h.clear();
            record(h, 0x003C, m_cur);
            out.put(h);
        }
        return true;
    }

private:
    // A text is remembered in the set of two slots its hash picks, first in the set (so is a
    // text found there), in place of the one used longer ago; a text repeated often stays while
    // texts seen once pass through. Longer texts are not remembered, so the slots stay small.
    // Their characters go round a ring of kArena: a slot whose characters were written over
    // since holds nothing.
    static constexpr size_t kSets = 16384;
    static constexpr qsizetype kSharedLength = 255;
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr qsizetype kMaxCellText = 32767;
    static constexpr uint64_t kArena = 1 << 19;
    struct Slot
    {
        uint64_t where = 0; // the characters' place in the ring (counted from its start) << 8,
                            // and their count
        uint32_t hash = 0;
        uint32_t index = kNone;
    };
    struct alignas(32) Set
    {
        Slot way[2];
    };

    bool holds(const Slot &slot, std::u16string_view s) const
    {
        const uint64_t at = slot.where >> 8;
        return (slot.where & 0xFF) == s.size() && m_written - at <= kArena
            && std::memcmp(m_arena.get() + at % kArena, s.data(), 2 * s.size()) == 0;
    }

    uint64_t remember(std::u16string_view s)
    {
        size_t at = size_t(m_written % kArena);
        if (at + s.size() > kArena) {
            m_written += kArena - at;
            at = 0;
        }
        if (!m_arena)
            m_arena = std::make_unique_for_overwrite<char16_t[]>(kArena);
        std::memcpy(m_arena.get() + at, s.data(), 2 * s.size());
        const uint64_t where = m_written << 8 | s.size();
        m_written += s.size();
        return where;
    }

    QByteArray &cur() { return m_open ? m_cur : m_first; }

    void next()
    {
        if (m_open) {
            char h[4];
            le16(h, 0x003C);
            le16(h + 2, uint16_t(m_cur.size()));
            m_rest.append(h, 4);
            m_rest.append(m_cur);
        }
        m_open = true;
        m_cur.resize(0);
    }

    void add(std::u16string_view s)
    {
        if (cur().size() + 3 + 2 > kMaxRecordData)
            next();
        put16(cur(), uint16_t(s.size()));
        cur() += char(1);
        size_t i = 0;
        while (i < s.size()) {
            qsizetype room = (kMaxRecordData - cur().size()) / 2;
            if (room <= 0) {
                next();
                cur() += char(1);
                room = (kMaxRecordData - 1) / 2;
            }
            const size_t n = std::min(size_t(room), s.size() - i);
            QByteArray &c = cur();
            const qsizetype at = c.size();
            c.resize(at + qsizetype(2 * n));
            qToLittleEndian<quint16>(s.data() + i, qsizetype(n), c.data() + at);
            i += n;
        }
    }

    QByteArray m_first; // the SST record's data
    QByteArray m_cur; // the CONTINUE record being filled, once the SST record is full
    bool m_open = false;
    Spool m_rest;
    std::vector<Set> m_sets = std::vector<Set>(kSets);
    std::unique_ptr<char16_t[]> m_arena;
    uint64_t m_written = 0; // characters that went round the ring
    uint32_t m_count = 0, m_total = 0;
};

} // namespace

struct XlsStream::Impl
{
    // A sheet of at most 65,536 rows; its cell entries are the bytes [from, to) of the cells
    // written.
    struct Part
    {
        QString name;
        qint64 from = 0, to = 0;
        qint64 bytes = 0; // its cell records
        int rows = 0;
        int lastColumn = -1; // the greatest column (or position) given; -1 none
    };
    struct Sheet
    {
        QString name;
        int columnWidth = 12;
        QString footer;
        std::vector<Part> parts;
        std::vector<int> positions; // distinct and sorted (Columns::ByPosition)
    };
    struct Cell
    {
        int column = 0;
        bool number = false;
        int16_t format = -1;
        double value = 0;
        QString text;
        uint32_t hash = 0; // StringTable::expect
    };

    Impl(Columns c, const QString &folder)
        : columns(c)
        , cells(folder)
        , strings(folder)
    { }

    Columns columns = Columns::AsGiven;
    // Cell entries as BIFF cell records whose column is 4 bytes wide and holds the column or
    // position given.
    Spool cells;
    StringTable strings;
    bool finished = false;
    std::vector<Sheet> sheets;
    std::vector<QString> formats;
    std::vector<Cell> row;
    int rowNumber = -1;

    void add(int r, Cell &&c)
    {
        if (sheets.empty())
            addSheet(QStringLiteral("Arkusz1"), 12);
        Q_ASSERT(r >= rowNumber);
        if (r != rowNumber) {
            endRow();
            rowNumber = r;
        }
        row.push_back(std::move(c));
    }

    void addSheet(const QString &name, int columnWidth)
    {
        endRow();
        rowNumber = -1;
        Part first;
        first.name = name;
        first.from = first.to = cells.size();
        sheets.push_back({ name, columnWidth, {}, { first }, {} });
    }

    void endRow()
    {
        if (row.empty())
            return;
        const auto byColumn = [](const Cell &a, const Cell &b) { return a.column < b.column; };
        if (!std::is_sorted(row.begin(), row.end(), byColumn))
            std::stable_sort(row.begin(), row.end(), byColumn);
        Sheet &s = sheets.back();
        const size_t p = size_t(rowNumber / kMaxRows);
        while (s.parts.size() <= p) {
            Part n;
            n.name = QStringLiteral("%1 (%2)").arg(s.name).arg(s.parts.size() + 1);
            n.from = n.to = cells.size();
            s.parts.push_back(n);
        }
        Part &part = s.parts.back();
        const uint16_t r = uint16_t(rowNumber % kMaxRows);
        // A row with a text of several lines is as high as its longest: readers keep a row at
        // one line's height.
        qsizetype lines = 1;
        for (const Cell &c : row)
            if (!c.number && c.text.contains(QLatin1Char('\n')))
                lines = std::max(lines, c.text.count(QLatin1Char('\n')) + 1);
        if (lines > 1) {
            char e[22];
            le16(e, 0x0208); // ROW
            le16(e + 2, 16);
            le16(e + 4, r);
            le32(e + 6, uint32_t(row.back().column)); // the last column, numbered on writing
            le16(e + 10, 0); // its end, set on writing
            le16(e + 12, uint16_t(std::min<qsizetype>(lines, 32) * kRowHeight));
            le32(e + 14, 0);
            le16(e + 18, 0x0140); // a height of its own
            le16(e + 20, kCellXf);
            cells.append(e, 22);
            part.bytes += 20;
        }
        for (size_t i = 0; i < row.size(); ++i) {
            const Cell &c = row[i];
            if (i + 1 < row.size() && row[i + 1].column == c.column)
                continue; // the later cell replaces it
            char e[20];
            le16(e + 4, r);
            le32(e + 6, uint32_t(c.column));
            le16(e + 10,
                c.number ? uint16_t(c.format >= 0 ? kFormatXf + c.format : kCellXf)
                    : lines > 1 && c.text.contains(QLatin1Char('\n')) ? kWrapXf
                                                                      : kCellXf);
            qsizetype size = 0;
            if (c.number) {
                le16(e, 0x0203);
                le16(e + 2, 14);
                uint64_t bits = 0;
                std::memcpy(&bits, &c.value, 8);
                le32(e + 12, uint32_t(bits & 0xFFFFFFFFu));
                le32(e + 16, uint32_t(bits >> 32));
                size = 20;
            } else {
                le16(e, 0x00FD);
                le16(e + 2, 10);
                le32(e + 12, strings.index(c.text, c.hash));
                size = 16;
            }
            cells.append(e, size);
            part.bytes += size - 2;
            part.lastColumn = std::max(part.lastColumn, c.column);
            if (columns == Columns::ByPosition) {
                const auto at = std::lower_bound(s.positions.begin(), s.positions.end(), c.column);
                if (at == s.positions.end() || *at != c.column)
                    s.positions.insert(at, c.column);
            }
        }
        part.rows = std::max(part.rows, int(r) + 1);
        part.to = cells.size();
        row.clear();
    }

    uint16_t columnOf(const Sheet &s, int given) const
    {
        if (columns == Columns::AsGiven)
            return uint16_t(given);
        return uint16_t(
            std::lower_bound(s.positions.begin(), s.positions.end(), given) - s.positions.begin());
    }

    // The sheet's records before its cells, in the order readers expect: some take a page
    // setting only where it belongs (a footer straight after BOF is lost).
    QByteArray head(const Sheet &s, const Part &p) const
    {
        QByteArray b;
        const auto word = [&b](uint16_t type, uint16_t value) {
            QByteArray d;
            put16(d, value);
            record(b, type, d);
        };
        record(b, 0x0809, bof(0x0010));
        word(0x000D, 1); // CALCMODE: automatic
        word(0x000C, 100); // CALCCOUNT
        word(0x000F, 1); // REFMODE: A1
        word(0x0011, 0); // ITERATION off
        QByteArray delta(8, '\0');
        const double step = 0.001;
        std::memcpy(delta.data(), &step, 8);
        record(b, 0x0010, delta); // DELTA
        word(0x005F, 1); // SAVERECALC
        word(0x002A, 0); // PRINTHEADERS
        word(0x002B, 0); // PRINTGRIDLINES
        word(0x0082, 1); // GRIDSET
        record(b, 0x0080, QByteArray(8, '\0')); // GUTS: no outline
        QByteArray rowHeight;
        put16(rowHeight, 0);
        put16(rowHeight, 255);
        record(b, 0x0225, rowHeight); // DEFAULTROWHEIGHT
        word(0x0081, 0x04C1); // WSBOOL
        if (!s.footer.isEmpty()) {
            const QString f = s.footer.left(255);
            QByteArray ft;
            put16(ft, uint16_t(f.size()));
            ft += char(1);
            putUtf16(ft, f);
            record(b, 0x0015, ft); // FOOTER
        }
        word(0x0083, 0); // HCENTER
        word(0x0084, 0); // VCENTER
        word(0x0055, 8); // DEFCOLWIDTH
        const int cols = p.lastColumn < 0 ? 0 : columnOf(s, p.lastColumn) + 1;
        if (cols > 0) {
            QByteArray ci;
            put16(ci, 0);
            put16(ci, uint16_t(cols - 1));
            put16(ci, uint16_t(std::min(s.columnWidth, 255) * 256));
            put16(ci, kCellXf);
            put16(ci, 0);
            put16(ci, 0);
            record(b, 0x007D, ci); // COLINFO
        }
        QByteArray dim;
        put32(dim, 0);
        put32(dim, uint32_t(p.rows));
        put16(dim, 0);
        put16(dim, uint16_t(cols));
        put16(dim, 0);
        record(b, 0x0200, dim); // DIMENSIONS
        return b;
    }

    static QByteArray tail()
    {
        QByteArray b;
        QByteArray w2;
        put16(w2, 0x06B6);
        put16(w2, 0);
        put16(w2, 0);
        put32(w2, 0x40);
        put16(w2, 0);
        put16(w2, 0);
        put32(w2, 0);
        record(b, 0x023E, w2);
        record(b, 0x000A, {});
        return b;
    }

    bool finish(QIODevice &out, bool compound)
    {
        if (finished)
            return false;
        finished = true;
        if (sheets.empty())
            addSheet(QStringLiteral("Arkusz1"), 12);
        endRow();
        const bool ok = !cells.failed() && !strings.failed() && write(out, compound);
        cells.drop();
        strings.drop();
        return ok;
    }

    bool write(QIODevice &out, bool compound)
    {
        // Globals first, giving each sheet's offset in the stream.
        QStringList names;
        std::vector<QByteArray> heads;
        std::vector<const Part *> parts;
        std::vector<const Sheet *> sheetOf;
        const QByteArray end = tail();
        for (const Sheet &s : sheets)
            for (const Part &p : s.parts) {
                names << p.name;
                heads.push_back(head(s, p));
                parts.push_back(&p);
                sheetOf.push_back(&s);
            }
        QByteArray eof;
        record(eof, 0x000A, {});
        std::vector<uint32_t> offsets;
        qint64 at = globalsOf(formats, names, {}).size() + strings.size() + eof.size();
        for (size_t i = 0; i < parts.size(); ++i) {
            offsets.push_back(uint32_t(at));
            at += heads[i].size() + parts[i]->bytes + end.size();
        }
        const qint64 size = at;
        if (size > qint64(UINT32_MAX))
            return false; // more than a compound file's stream can hold

        Output o(out);
        if (compound)
            o.put(compoundHead(QStringLiteral("Workbook"), size));
        o.put(globalsOf(formats, names, offsets));
        if (!strings.write(o))
            return false;
        o.put(eof);

        // The cell entries in order, each with its sheet column.
        std::string_view in;
        qsizetype pos = 0, have = 0;
        if (!cells.rewind())
            return false;
        for (size_t i = 0; i < parts.size() && !o.failed(); ++i) {
            o.put(heads[i]);
            for (qint64 left = parts[i]->to - parts[i]->from; left > 0;) {
                if (have - pos < 22) {
                    in = cells.more(have - pos);
                    have = qsizetype(in.size());
                    pos = 0;
                }
                const char *e = in.data() + pos;
                const qsizetype len = have - pos < 6 ? 0 : rd16(e + 2);
                if (len < 4 || len > 16 || have - pos < len + 6)
                    return false; // the temporary file came back short
                char *rec = o.room(len + 4);
                std::memcpy(rec, e, 6);
                const uint16_t column = columnOf(*sheetOf[i], int(rd32(e + 6)));
                std::memcpy(rec + 8, e + 10, size_t(len - 4));
                if (rd16(e) == 0x0208) {
                    le16(rec + 6, 0); // a row's columns: from the first to past its last
                    le16(rec + 8, uint16_t(column + 1));
                } else {
                    le16(rec + 6, column);
                }
                o.took(len + 4);
                pos += len + 6;
                left -= len + 6;
            }
            o.put(end);
        }
        if (compound)
            o.put(QByteArray(compoundPadding(size), '\0'));
        return o.flush();
    }
};

XlsStream::XlsStream(Columns columns, const QString &tempFolder)
    : d(std::make_unique<Impl>(columns, tempFolder))
{ }

XlsStream::~XlsStream() = default;

void XlsStream::addSheet(const QString &name, int columnWidth)
{
    d->addSheet(name, columnWidth);
}

void XlsStream::setFooter(const QString &footer)
{
    if (!d->sheets.empty())
        d->sheets.back().footer = footer;
}

int XlsStream::numberFormat(const QString &code)
{
    for (size_t i = 0; i < d->formats.size(); ++i)
        if (d->formats[i] == code)
            return int(i);
    d->formats.push_back(code);
    return int(d->formats.size()) - 1;
}

void XlsStream::setText(int row, int column, const QString &text)
{
    d->add(row, { column, false, -1, 0, text, d->strings.expect(text) });
}

void XlsStream::setNumber(int row, int column, double value, int format)
{
    d->add(row, { column, true, int16_t(format), value, {} });
}

bool XlsStream::finish(QIODevice &out, bool compound)
{
    return d->finish(out, compound);
}

int XlsWorkbook::numberFormat(const QString &code)
{
    for (size_t i = 0; i < m_formats.size(); ++i)
        if (m_formats[i] == code)
            return int(i);
    m_formats.push_back(code);
    return int(m_formats.size()) - 1;
}

XlsSheet &XlsWorkbook::addSheet(const QString &name)
{
    m_sheets.push_back(XlsSheet());
    m_sheets.back().name = name;
    return m_sheets.back();
}

bool XlsWorkbook::write(QIODevice &out, bool compound) const
{
    XlsStream s;
    for (const QString &f : m_formats)
        s.numberFormat(f);
    for (const XlsSheet &sheet : m_sheets) {
        s.addSheet(sheet.name, sheet.columnWidth);
        s.setFooter(sheet.footer);
        for (const auto &[pos, cell] : sheet.cells) {
            if (cell.number)
                s.setNumber(pos.first, pos.second, cell.value, cell.format);
            else
                s.setText(pos.first, pos.second, cell.text);
        }
    }
    return s.finish(out, compound);
}

QByteArray XlsWorkbook::workbookStream() const
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    write(b, false);
    return b.data();
}

QByteArray XlsWorkbook::bytes() const
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    write(b, true);
    return b.data();
}

bool XlsWorkbook::save(const QString &file) const
{
    FileCommit out(file);
    if (QIODevice *device = out.device(); device && !write(*device, true))
        out.abandon();
    return out.commit().isEmpty();
}

QByteArray compoundFile(const QString &streamName, const QByteArray &stream)
{
    return compoundHead(streamName, stream.size()) + stream
        + QByteArray(compoundPadding(stream.size()), '\0');
}

} // namespace crpe
