#include "platform/crpe/xls_writer.h"

#include "platform/crpe/file_commit.h"

#include <QHash>
#include <cstring>

namespace crpe {

namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxRecordData = 8224;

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

void putDouble(QByteArray &b, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    put32(b, uint32_t(bits & 0xFFFFFFFFu));
    put32(b, uint32_t(bits >> 32));
}

void putUtf16(QByteArray &b, const QString &s)
{
    for (QChar c : s)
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

QByteArray xf(bool style, uint16_t format = 0)
{
    QByteArray d;
    put16(d, 0);                        // font
    put16(d, format); // number format, 0 "General"
    put16(d, style ? 0xFFF5 : 0x0001);  // locked; a style XF has no parent
    d += char(0x20);                    // bottom-aligned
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

// The SST record and its CONTINUE records: a string's header never splits, its characters
// split on a character boundary and the continuation repeats the option byte.
QByteArray sstRecords(const QStringList &strings, uint32_t total)
{
    QByteArray out;
    QByteArray cur;
    put32(cur, total);
    put32(cur, uint32_t(strings.size()));
    uint16_t type = 0x00FC;
    auto flush = [&] {
        record(out, type, cur);
        cur.clear();
        type = 0x003C;
    };
    for (const QString &s : strings) {
        if (cur.size() + 3 + 2 > kMaxRecordData)
            flush();
        put16(cur, uint16_t(s.size()));
        cur += char(1);
        int i = 0;
        while (i < s.size()) {
            int room = (kMaxRecordData - int(cur.size())) / 2;
            if (room <= 0) {
                flush();
                cur += char(1);
                room = (kMaxRecordData - 1) / 2;
            }
            const int n = std::min(room, int(s.size()) - i);
            putUtf16(cur, s.mid(i, n));
            i += n;
        }
    }
    flush();
    return out;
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

} // namespace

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

QByteArray XlsWorkbook::workbookStream() const
{
    // Sheets longer than a BIFF8 sheet continue on further sheets.
    std::vector<XlsSheet> sheets;
    for (const XlsSheet &s : m_sheets) {
        int part = 0;
        XlsSheet cur;
        cur.name = s.name;
        cur.columnWidth = s.columnWidth;
        cur.footer = s.footer;
        for (const auto &[pos, cell] : s.cells) {
            const int p = pos.first / kMaxRows;
            while (p > part) {
                sheets.push_back(cur);
                ++part;
                cur.cells.clear();
                cur.name = QStringLiteral("%1 (%2)").arg(s.name).arg(part + 1);
            }
            cur.cells[{pos.first % kMaxRows, pos.second}] = cell;
        }
        sheets.push_back(cur);
    }
    if (sheets.empty())
        sheets.emplace_back().name = QStringLiteral("Arkusz1");

    QStringList strings;
    QHash<QString, uint32_t> stringIndex;
    uint32_t total = 0;
    for (const XlsSheet &s : sheets)
        for (const auto &[pos, cell] : s.cells)
            if (!cell.number) {
                ++total;
                if (!stringIndex.contains(cell.text)) {
                    stringIndex.insert(cell.text, uint32_t(strings.size()));
                    strings << cell.text;
                }
            }

    // Sheet substreams first, so the globals can give their offsets.
    std::vector<QByteArray> bodies;
    for (const XlsSheet &s : sheets) {
        QByteArray b;
        record(b, 0x0809, bof(0x0010));
        if (!s.footer.isEmpty()) {
            const QString f = s.footer.left(255);
            QByteArray ft;
            put16(ft, uint16_t(f.size()));
            ft += char(1);
            putUtf16(ft, f);
            record(b, 0x0015, ft);
        }
        int rows = 0, cols = 0;
        for (const auto &[pos, cell] : s.cells) {
            rows = std::max(rows, pos.first + 1);
            cols = std::max(cols, pos.second + 1);
        }
        QByteArray dim;
        put32(dim, 0);
        put32(dim, uint32_t(rows));
        put16(dim, 0);
        put16(dim, uint16_t(cols));
        put16(dim, 0);
        record(b, 0x0200, dim);
        if (cols > 0) {
            QByteArray ci;
            put16(ci, 0);
            put16(ci, uint16_t(cols - 1));
            put16(ci, uint16_t(std::min(s.columnWidth, 255) * 256));
            put16(ci, 15);
            put16(ci, 0);
            put16(ci, 0);
            record(b, 0x007D, ci);
        }
        for (const auto &[pos, cell] : s.cells) {
            QByteArray c;
            put16(c, uint16_t(pos.first));
            put16(c, uint16_t(pos.second));
            put16(c, uint16_t(cell.number && cell.format >= 0 ? 16 + cell.format : 15));
            if (cell.number) {
                putDouble(c, cell.value);
                record(b, 0x0203, c);
            } else {
                put32(c, stringIndex.value(cell.text));
                record(b, 0x00FD, c);
            }
        }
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
        bodies.push_back(b);
    }

    auto globals = [&](const std::vector<uint32_t> &offsets) {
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
        for (size_t i = 0; i < m_formats.size(); ++i) {
            const uint16_t n = formatNumber(m_formats[i], int(i));
            if (n < 164)
                continue;
            QByteArray fm;
            put16(fm, n);
            put16(fm, uint16_t(m_formats[i].size()));
            fm += char(1);
            putUtf16(fm, m_formats[i]);
            record(g, 0x041E, fm);
        }
        for (int i = 0; i < 15; ++i)
            record(g, 0x00E0, xf(true));
        record(g, 0x00E0, xf(false));
        // Cells of number format k use the cell XF 16 + k.
        for (size_t i = 0; i < m_formats.size(); ++i)
            record(g, 0x00E0, xf(false, formatNumber(m_formats[i], int(i))));
        QByteArray st;
        put16(st, 0x8000);
        st += char(0);
        st += char(0xFF);
        record(g, 0x0293, st);
        for (size_t i = 0; i < sheets.size(); ++i) {
            QByteArray bs;
            put32(bs, offsets.empty() ? 0 : offsets[i]);
            bs += char(0);
            bs += char(0);
            const QString n = sheetName(sheets[i].name);
            bs += char(n.size());
            bs += char(1);
            putUtf16(bs, n);
            record(g, 0x0085, bs);
        }
        g += sstRecords(strings, total);
        record(g, 0x000A, {});
        return g;
    };
    const int globalsSize = int(globals({}).size());
    std::vector<uint32_t> offsets;
    uint32_t at = uint32_t(globalsSize);
    for (const QByteArray &b : bodies) {
        offsets.push_back(at);
        at += uint32_t(b.size());
    }
    QByteArray stream = globals(offsets);
    for (const QByteArray &b : bodies)
        stream += b;
    return stream;
}

QByteArray XlsWorkbook::bytes() const { return compoundFile(QStringLiteral("Workbook"), workbookStream()); }

bool XlsWorkbook::save(const QString &file) const
{
    return saveWhole(file, bytes()).isEmpty();
}

// ---- compound file ----

namespace {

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

} // namespace

QByteArray compoundFile(const QString &streamName, const QByteArray &stream)
{
    const bool mini = stream.size() < kCutoff;
    QByteArray miniStream, miniFat;
    QByteArray data = stream;
    if (mini) {
        miniStream = stream;
        miniStream.resize((stream.size() + kMini - 1) / kMini * kMini, '\0');
        const int n = int(miniStream.size()) / kMini;
        for (int i = 0; i < n; ++i)
            put32(miniFat, i + 1 < n ? uint32_t(i + 1) : kEnd);
        miniFat.resize((miniFat.size() + kSector - 1) / kSector * kSector, char(0xFF));
        data.clear();
    }
    auto sectorsOf = [](qsizetype bytes) { return int((bytes + kSector - 1) / kSector); };
    const int dirSectors = 1;
    const int miniFatSectors = sectorsOf(miniFat.size());
    const int miniStreamSectors = sectorsOf(miniStream.size());
    const int dataSectors = sectorsOf(data.size());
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

    QByteArray h;
    h += QByteArray::fromHex("D0CF11E0A1B11AE1");
    h += QByteArray(16, '\0');
    put16(h, 0x003E);
    put16(h, 0x0003);
    put16(h, 0xFFFE);
    put16(h, 9);
    put16(h, 6);
    h += QByteArray(6, '\0');
    put32(h, 0);
    put32(h, uint32_t(fatSectors));
    put32(h, dirStart);
    put32(h, 0);
    put32(h, kCutoff);
    put32(h, mini ? miniFatStart : kEnd);
    put32(h, uint32_t(miniFatSectors));
    put32(h, difatStart);
    put32(h, uint32_t(difatSectors));
    for (int i = 0; i < 109; ++i)
        put32(h, i < fatSectors ? uint32_t(i) : kFree);

    QByteArray out = h;
    for (uint32_t v : fat)
        put32(out, v);
    for (int d = 0; d < difatSectors; ++d) {
        for (int k = 0; k < 127; ++k) {
            const int f = 109 + d * 127 + k;
            put32(out, f < fatSectors ? uint32_t(f) : kFree);
        }
        put32(out, d + 1 < difatSectors ? difatStart + uint32_t(d) + 1 : kEnd);
    }
    QByteArray dir;
    dir += dirEntry(QStringLiteral("Root Entry"), 5, 1, mini ? miniStreamStart : kEnd,
                    uint32_t(miniStream.size()));
    dir += dirEntry(streamName, 2, kNoStream, mini ? 0 : dataStart, uint32_t(stream.size()));
    dir += dirEntry(QString(), 0, kNoStream, 0, 0);
    dir += dirEntry(QString(), 0, kNoStream, 0, 0);
    out += dir;
    auto padded = [&](QByteArray b) {
        b.resize(qsizetype(sectorsOf(b.size())) * kSector, '\0');
        return b;
    };
    out += miniFat;
    out += padded(miniStream);
    out += padded(data);
    return out;
}

} // namespace crpe
