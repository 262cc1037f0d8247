/*
 * Dumps an .xls workbook by reading it twice. The first pass unpacks the compound file by hand,
 * walks the workbook stream record by record and turns each non-cell record into a line, noting on
 * the way which XF each cell names. The second pass lets libfreexl read the cell values, and the
 * two meet by sheet position, row and column. Format strings and XFs gathered in the first pass
 * must be complete before cell attributes are printed, so the cells come last. The byte readers
 * yield zero past the end, so a short record still gives a line.
 */
#include "tests/platform/crpe/xls_dump.h"

#include <freexl.h>

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <cstring>
#include <map>
#include <vector>

namespace {

uint8_t u8(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at < b.size() ? uint8_t(b[at]) : 0;
}

// Little-endian. Both bytes must lie inside the array: with only one left the result is 0, not the
// lone byte.
uint16_t u16(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// Each half is checked on its own, so with only two bytes left the low half survives and the high
// half is 0.
uint32_t u32(const QByteArray &b, qsizetype at)
{
    return u16(b, at) | uint32_t(u16(b, at + 2)) << 16;
}

double f64(const QByteArray &b, qsizetype at)
{
    // The bits are assembled by value and then copied, so the result depends neither on alignment
    // nor on the host's byte order.
    const uint64_t bits = u32(b, at) | uint64_t(u32(b, at + 4)) << 32;
    double d = 0;
    std::memcpy(&d, &bits, 8);
    return d;
}

// The named stream of a compound file, read by its own tables; empty when there is none.
QByteArray compoundStream(const QByteArray &file, const QStringList &names)
{
    if (!file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")) || file.size() < 512)
        return {};
    // Sector sizes are stored as powers of two: 9 means 512 bytes. The limits keep the shifts
    // below valid and a small sector smaller than a full one.
    const int shift = u16(file, 0x1E), miniShift = u16(file, 0x20);
    if (shift < 9 || shift > 12 || miniShift < 1 || miniShift >= shift)
        return {};
    const qsizetype sector = qsizetype(1) << shift, mini = qsizetype(1) << miniShift;
    // The header takes the place of one sector, so sector 0 starts one sector in: at 512 when
    // sectors are 512 bytes.
    const auto at = [&](uint32_t s) { return (qsizetype(s) + 1) * sector; };
    const uint32_t fatCount = u32(file, 0x2C);
    std::vector<uint32_t> fatSectors;
    // The header itself lists up to 109 allocation table sectors; 0x4C + 4 * 109 is 512, just
    // where it ends.
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(file, 0x4C + 4 * i));
    // Larger files continue the list in a chain of sectors, each ending with the number of the
    // next. Values from 0xFFFFFFFA up are markers, not sectors. A chain that loops still ends,
    // since every pass adds entries until fatCount is reached.
    for (uint32_t d = u32(file, 0x44);
         d < 0xFFFFFFFA && fatSectors.size() < fatCount && at(d) + sector <= file.size();
         d = u32(file, at(d) + sector - 4))
        for (qsizetype k = 0; k + 1 < sector / 4 && fatSectors.size() < fatCount; ++k)
            fatSectors.push_back(u32(file, at(d) + 4 * k));
    // The tables are joined in list order because an entry's index is the sector it describes. A
    // table sector outside the file adds zeros rather than nothing, so the later entries keep
    // their index.
    std::vector<uint32_t> fat;
    for (uint32_t s : fatSectors)
        for (qsizetype k = 0; k < sector / 4; ++k)
            fat.push_back(u32(file, at(s) + 4 * k));
    const auto follow = [](uint32_t s, const std::vector<uint32_t> &table) {
        std::vector<uint32_t> out;
        // End and free markers are larger than any table, so they stop the walk. The length test
        // stops a chain that loops back on itself.
        while (s < table.size() && out.size() <= table.size()) {
            out.push_back(s);
            s = table[s];
        }
        return out;
    };
    // Returns whole sectors, padding included; callers that know the stream's size cut it with
    // left().
    const auto read = [&](uint32_t start) {
        QByteArray b;
        for (uint32_t s : follow(start, fat))
            b += file.mid(at(s), sector);
        return b;
    };
    const QByteArray dir = read(u32(file, 0x30));
    if (dir.size() < 128)
        return {};
    // Streams shorter than this size lie in the small-sector area instead of in sectors of their
    // own.
    const uint32_t cutoff = u32(file, 0x38);
    for (qsizetype e = 0; e + 128 <= dir.size(); e += 128) {
        QString name;
        // The length is in bytes and counts the closing null: "Workbook" stores 18, which is 9
        // units, and k + 1 < 9 takes the 8 letters.
        for (int k = 0; k + 1 < u16(dir, e + 64) / 2 && k < 32; ++k)
            name += QChar(u16(dir, e + 2 * k));
        // Type 2 is a stream; storages and the root are passed over. The first match in directory
        // order is taken, whatever the order of `names`.
        if (uint8_t(dir[e + 66]) != 2 || !names.contains(name, Qt::CaseInsensitive))
            continue;
        const uint32_t start = u32(dir, e + 116), size = u32(dir, e + 120);
        if (size >= cutoff)
            return read(start).left(size);
        // The first directory entry is the root, and its start sector leads to the stream that
        // holds all the small sectors.
        const QByteArray miniStream = read(u32(dir, 116));
        std::vector<uint32_t> miniFat;
        const QByteArray mf = read(u32(file, 0x3C));
        for (qsizetype k = 0; k + 4 <= mf.size(); k += 4)
            miniFat.push_back(u32(mf, k));
        QByteArray b;
        // Small sectors are counted from the start of that stream, with no header to skip, unlike
        // at().
        for (uint32_t s : follow(start, miniFat))
            b += miniStream.mid(qsizetype(s) * mini, mini);
        return b.left(size);
    }
    return {};
}

// An XLUnicodeString's characters from its option byte at `at`.
QString chars(const QByteArray &b, qsizetype at, int count)
{
    // Bit 0 of the option byte chooses two bytes a character; otherwise each byte is the low half
    // of a character whose high half is zero.
    const bool wide = at < b.size() && (uint8_t(b[at]) & 1);
    QString s;
    for (int k = 0; k < count; ++k)
        s += wide ? QChar(u16(b, at + 1 + 2 * k)) : QChar(u8(b, at + 1 + k));
    return s;
}

QByteArray quoted(const QString &s)
{
    // Backslashes go first: done later, they would double the ones put in for newlines and quotes.
    // With newlines escaped, a text stays on one line of the dump.
    return '"' + s.toUtf8().replace("\\", "\\\\").replace("\n", "\\n").replace("\"", "\\\"") + '"';
}

// Labels only: recordLine decodes by number, so a type missing here is still printed, under its
// hex number.
const std::map<uint16_t, const char *> kNames = {
    { 0x0006, "FORMULA" },
    { 0x000A, "EOF" },
    { 0x000C, "CALCCOUNT" },
    { 0x000D, "CALCMODE" },
    { 0x000F, "REFMODE" },
    { 0x0010, "DELTA" },
    { 0x0011, "ITERATION" },
    { 0x0012, "PROTECT" },
    { 0x0014, "HEADER" },
    { 0x0015, "FOOTER" },
    { 0x001A, "VERTICALPAGEBREAKS" },
    { 0x001B, "HORIZONTALPAGEBREAKS" },
    { 0x001D, "SELECTION" },
    { 0x0022, "DATEMODE" },
    { 0x0026, "LEFTMARGIN" },
    { 0x0027, "RIGHTMARGIN" },
    { 0x0028, "TOPMARGIN" },
    { 0x0029, "BOTTOMMARGIN" },
    { 0x002A, "PRINTHEADERS" },
    { 0x002B, "PRINTGRIDLINES" },
    { 0x0031, "FONT" },
    { 0x003C, "CONTINUE" },
    { 0x003D, "WINDOW1" },
    { 0x0041, "PANE" },
    { 0x0042, "CODEPAGE" },
    { 0x0055, "DEFCOLWIDTH" },
    { 0x005F, "SAVERECALC" },
    { 0x007D, "COLINFO" },
    { 0x0080, "GUTS" },
    { 0x0081, "WSBOOL" },
    { 0x0082, "GRIDSET" },
    { 0x0083, "HCENTER" },
    { 0x0084, "VCENTER" },
    { 0x0085, "BOUNDSHEET" },
    { 0x008C, "COUNTRY" },
    { 0x0092, "PALETTE" },
    { 0x00A1, "SETUP" },
    { 0x00BD, "MULRK" },
    { 0x00BE, "MULBLANK" },
    { 0x00D7, "DBCELL" },
    { 0x00E0, "XF" },
    { 0x00E5, "MERGEDCELLS" },
    { 0x00FC, "SST" },
    { 0x00FD, "LABELSST" },
    { 0x00FF, "EXTSST" },
    { 0x0200, "DIMENSIONS" },
    { 0x0201, "BLANK" },
    { 0x0203, "NUMBER" },
    { 0x0204, "LABEL" },
    { 0x0205, "BOOLERR" },
    { 0x0208, "ROW" },
    { 0x020B, "INDEX" },
    { 0x0225, "DEFAULTROWHEIGHT" },
    { 0x023E, "WINDOW2" },
    { 0x027E, "RK" },
    { 0x0293, "STYLE" },
    { 0x041E, "FORMAT" },
    { 0x0809, "BOF" },
};

QByteArray nameOf(uint16_t type)
{
    // A type without a label is padded to four digits, so 0x1B6 gives "record 01b6".
    const auto it = kNames.find(type);
    return it != kNames.end() ? QByteArray(it->second)
                              : "record " + QByteArray::number(type, 16).rightJustified(4, '0');
}

// Used when the workbook has no FORMAT record for the number; a number not listed here is printed
// as it is, as in "builtin 22".
QString builtinFormat(uint16_t n)
{
    static const QHash<uint16_t, QString> known
        = { { 0, "General" }, { 1, "0" }, { 2, "0.00" }, { 3, "#,##0" }, { 4, "#,##0.00" },
              { 9, "0%" }, { 10, "0.00%" }, { 14, "m/d/yy" }, { 49, "@" } };
    return known.value(n, QStringLiteral("builtin %1").arg(n));
}

struct Xf
{
    uint16_t font = 0, format = 0;
    // 2 is bottom, the usual vertical alignment, so a default Xf makes xfText return nothing.
    uint8_t horizontal = 0, vertical = 2;
    bool wrap = false;
};

Xf xfOf(const QByteArray &d)
{
    Xf x;
    x.font = u16(d, 0);
    x.format = u16(d, 2);
    // One byte packs three fields: 0x2A gives horizontal 2 (center), the wrap bit 8 set, and
    // vertical 2 (bottom).
    const uint8_t align = u8(d, 6);
    x.horizontal = align & 7;
    x.vertical = (align >> 4) & 7;
    x.wrap = (align & 8) != 0;
    return x;
}

// What a cell's XF says beyond the default: its number format, alignment and font.
QByteArray xfText(const Xf &x, const QHash<uint16_t, QString> &formats)
{
    static const char *const horizontal[]
        = { "general", "left", "center", "right", "fill", "justify", "across", "distributed" };
    static const char *const vertical[] = { "top", "middle", "bottom", "justify", "distributed" };
    QByteArrayList parts;
    // The workbook's own format string wins over the built-in one of the same number.
    if (x.format != 0)
        parts << "format " + quoted(formats.value(x.format, builtinFormat(x.format)));
    if (x.horizontal != 0)
        parts << "align " + QByteArray(x.horizontal < 8 ? horizontal[x.horizontal] : "?");
    // Three bits allow values up to 7 but only five have names, so the rest print as "?".
    if (x.vertical != 2)
        parts << "valign " + QByteArray(x.vertical < 5 ? vertical[x.vertical] : "?");
    if (x.wrap)
        parts << "wrap";
    if (x.font != 0)
        parts << "font " + QByteArray::number(x.font);
    return parts.join(", ");
}

// Cell records get no line of their own; xlsDump takes only their XF and leaves the values to
// libfreexl. A type added here must keep row, column and XF in its first three words, or be
// handled there like MULRK and MULBLANK.
bool isCell(uint16_t type)
{
    switch (type) {
    case 0x0006:
    case 0x00BD:
    case 0x00BE:
    case 0x00FD:
    case 0x0201:
    case 0x0203:
    case 0x0204:
    case 0x0205:
    case 0x027E:
        return true;
    default:
        return false;
    }
}

// A record other than a cell as a line: decoded where its fields are known, its bytes in hex
// otherwise. Stream offsets (which move with any change) are left out; the digest pins them.
QByteArray recordLine(uint16_t type, const QByteArray &d, const QHash<uint16_t, QString> &formats,
    int &fonts, int &xfs)
{
    QByteArray line = nameOf(type);
    const auto num = [](double v) { return QByteArray::number(v, 'g', 10); };
    switch (type) {
    case 0x0809:
        return line
            + (u16(d, 2) == 0x0005        ? " globals"
                    : u16(d, 2) == 0x0010 ? " worksheet"
                                          : " kind " + QByteArray::number(u16(d, 2), 16));
    case 0x0031:
        // Height is in twentieths of a point, so 200 prints as 10pt. The name's length is at 14,
        // and its option byte follows at 15.
        return line + " " + QByteArray::number(fonts++) + " " + quoted(chars(d, 15, u8(d, 14)))
            + " " + num(u16(d, 0) / 20.0) + "pt weight " + QByteArray::number(u16(d, 6))
            + (u16(d, 2) & 2 ? " italic" : "") + " colour " + QByteArray::number(u16(d, 4));
    case 0x041E:
        return line + " " + QByteArray::number(u16(d, 0)) + " " + quoted(chars(d, 4, u16(d, 2)));
    case 0x00E0: {
        const QByteArray attrs = xfText(xfOf(d), formats);
        // The number counts XF records from 0, which is the index that cells and COLINFO name. The
        // full hex follows so that changes in fields not decoded, such as borders, show too.
        return line + " " + QByteArray::number(xfs++) + (u16(d, 4) & 4 ? " style" : " cell")
            + (attrs.isEmpty() ? "" : " " + attrs) + " | " + d.toHex(' ');
    }
    case 0x0085:
        // The first four bytes, the sheet's stream offset, are left out.
        return line + " " + quoted(chars(d, 7, u8(d, 6))) + " state " + QByteArray::number(u8(d, 4))
            + " type " + QByteArray::number(u8(d, 5));
    case 0x00FC:
        return line + " " + QByteArray::number(u32(d, 0)) + " texts, "
            + QByteArray::number(u32(d, 4)) + " entries";
    case 0x0014:
    case 0x0015:
        return line + (d.isEmpty() ? "" : " " + quoted(chars(d, 2, u16(d, 0))));
    case 0x0026:
    case 0x0027:
    case 0x0028:
    case 0x0029:
        return line + " " + num(f64(d, 0)) + " in";
    case 0x00A1:
        return line + " paper " + QByteArray::number(u16(d, 0)) + " scale "
            + QByteArray::number(u16(d, 2)) + " start " + QByteArray::number(u16(d, 4)) + " fit "
            + QByteArray::number(u16(d, 6)) + "x" + QByteArray::number(u16(d, 8)) + " options "
            + QByteArray::number(u16(d, 10), 16) + " margins " + num(f64(d, 16)) + "/"
            + num(f64(d, 24)) + " in copies " + QByteArray::number(u16(d, 32));
    case 0x0200:
        // The second number of each pair is one past the last used, so "rows 0-2" means two rows.
        return line + " rows " + QByteArray::number(u32(d, 0)) + "-" + QByteArray::number(u32(d, 4))
            + " columns " + QByteArray::number(u16(d, 8)) + "-" + QByteArray::number(u16(d, 10));
    case 0x007D:
        // Width is in 1/256 of a character: 2560 prints as 10.
        return line + " columns " + QByteArray::number(u16(d, 0)) + "-"
            + QByteArray::number(u16(d, 2)) + " width " + num(u16(d, 4) / 256.0) + " xf "
            + QByteArray::number(u16(d, 6)) + (u16(d, 8) & 1 ? " hidden" : "");
    case 0x0208:
        // The low 15 bits are the height in twentieths of a point: 510 prints as 25.5pt. Bit 0x40
        // marks a height set explicitly.
        return line + " " + QByteArray::number(u16(d, 0)) + " height "
            + num((u16(d, 6) & 0x7FFF) / 20.0) + "pt" + (u32(d, 12) & 0x40 ? " custom" : "");
    case 0x0055:
        return line + " " + QByteArray::number(u16(d, 0));
    case 0x0225:
        return line + " " + num(u16(d, 2) / 20.0) + "pt options "
            + QByteArray::number(u16(d, 0), 16);
    case 0x003C:
    case 0x00FF:
    case 0x020B:
    case 0x00D7:
        return line; // offsets and string pieces
    default:
        // At most 64 bytes are shown; a change further on shows only in the digest.
        return line + (d.isEmpty() ? "" : " " + d.left(64).toHex(' '));
    }
}

} // namespace

QByteArray xlsDump(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened counts as empty: the dump then has the digest of no bytes, "no
    // workbook stream" and "not a workbook".
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    QByteArray out
        = "sha256 " + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\n";
    const QByteArray s = compoundStream(bytes, { "Workbook", "Book" });

    // The records, with the XF of every cell by sheet, row and column.
    struct Sheet
    {
        QByteArrayList lines;
        // How many lines came before the sheet's first cell record, which is where its cells are
        // printed; -1 while none has been met.
        int cellsAt = -1;
        std::map<std::pair<uint32_t, uint16_t>, uint16_t> xf;
    };
    QByteArrayList globals;
    std::vector<Sheet> sheets;
    QHash<uint16_t, QString> formats;
    std::vector<Xf> xfs;
    int fonts = 0, xfCount = 0;
    bool inGlobals = true;
    QByteArray lastLine;
    int repeats = 0;
    for (qsizetype at = 0; at + 4 <= s.size();) {
        const uint16_t type = u16(s, at), len = u16(s, at + 2);
        const QByteArray d = s.mid(at + 4, len);
        // Moved on before any `continue` below, so every path advances by at least the four header
        // bytes.
        at += 4 + len;
        // A worksheet's BOF ends the globals for good and adds its Sheet, so sheets.back() exists
        // whenever inGlobals is false.
        if (type == 0x0809 && u16(d, 2) == 0x0010) {
            inGlobals = false;
            sheets.emplace_back();
        }
        // Stored before recordLine runs, so the XF lines that follow can print the format's text.
        if (type == 0x041E)
            formats.insert(u16(d, 0), chars(d, 4, u16(d, 2)));
        if (type == 0x00E0)
            xfs.push_back(xfOf(d));
        if (!inGlobals && !sheets.empty() && isCell(type)) {
            Sheet &sh = sheets.back();
            if (sh.cellsAt < 0)
                sh.cellsAt = int(sh.lines.size());
            const uint32_t row = u16(d, 0);
            if (type == 0x00BD || type == 0x00BE) {
                const int step = type == 0x00BD ? 6 : 2;
                // Items start at byte 4 and the last two bytes repeat the final column, so they
                // are kept out. A MULRK of two cells has 18 bytes: k = 0 and 1 reach 6 and 12,
                // within 16, and k = 2 would reach 18.
                for (qsizetype k = 0; 4 + k * step + 2 <= d.size() - 2; ++k)
                    sh.xf[{ row, uint16_t(u16(d, 2) + k) }] = u16(d, 4 + k * step);
            } else {
                sh.xf[{ row, u16(d, 2) }] = u16(d, 4);
            }
            continue;
        }
        QByteArrayList &lines = inGlobals ? globals : sheets.back().lines;
        const QByteArray line = recordLine(type, d, formats, fonts, xfCount);
        // Runs of the same line (string pieces, style XFs) as one.
        if (line == lastLine && !lines.isEmpty()) {
            // The second copy makes repeats 1 and prints "(2 times)". lastLine keeps the text
            // without the count, so a third copy still matches.
            lines.back() = line + " (" + QByteArray::number(++repeats + 1) + " times)";
            continue;
        }
        repeats = 0;
        lastLine = line;
        lines << line;
    }
    out += s.isEmpty() ? "no workbook stream\n" : "globals\n";
    for (const QByteArray &l : globals)
        out += "  " + l + "\n";

    const void *h = nullptr;
    if (freexl_open(file.toUtf8().constData(), &h) != FREEXL_OK)
        return out + "not a workbook\n";
    unsigned count = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned short n = 0; n < count; ++n) {
        const char *name = nullptr;
        freexl_get_worksheet_name(h, n, &name);
        unsigned rows = 0;
        unsigned short columns = 0;
        // The dimensions and cell values below are those of the active sheet, so this must come
        // first.
        freexl_select_active_worksheet(h, n);
        freexl_worksheet_dimensions(h, &rows, &columns);
        out += "sheet " + QByteArray(name ? name : "") + " " + QByteArray::number(rows) + "x"
            + QByteArray::number(columns) + "\n";
        const Sheet empty;
        // Sheets are paired by position. If libfreexl counts more than the record pass found, the
        // extra ones print their cells without attributes.
        const Sheet &sh = n < sheets.size() ? sheets[n] : empty;
        QByteArray cells;
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned short col = 0; col < columns; ++col) {
                FreeXL_CellValue v;
                // A cell libfreexl reports as null is skipped even when the record pass noted an
                // XF for it.
                if (freexl_get_cell_value(h, r, col, &v) != FREEXL_OK || v.type == FREEXL_CELL_NULL)
                    continue;
                QByteArray cell;
                // The prefix tells a number from a text that looks like one: "= 12" against "'12".
                if (v.type == FREEXL_CELL_INT)
                    cell = "= " + QByteArray::number(v.value.int_value);
                else if (v.type == FREEXL_CELL_DOUBLE)
                    cell = "= " + QByteArray::number(v.value.double_value, 'g', 15);
                else if (v.value.text_value)
                    cell = "'"
                        + QByteArray(v.value.text_value).replace("\\", "\\\\").replace("\n", "\\n");
                const auto x = sh.xf.find({ r, col });
                // An XF index past the records read gives no attributes instead of reading outside
                // the list.
                const QByteArray attrs = x != sh.xf.end() && x->second < xfs.size()
                    ? xfText(xfs[x->second], formats)
                    : QByteArray();
                cells += "    " + QByteArray::number(r) + ":" + QByteArray::number(col) + " " + cell
                    + (attrs.isEmpty() ? "" : "  {" + attrs + "}") + "\n";
            }
        // Runs one step past the last line, so cells can also follow it. With 5 lines and cellsAt
        // 3 the cells come after the third; with no cell record met they come at the end.
        for (int i = 0; i <= int(sh.lines.size()); ++i) {
            if (i == sh.cellsAt || (sh.cellsAt < 0 && i == int(sh.lines.size())))
                out += cells;
            if (i < int(sh.lines.size()))
                out += "  " + sh.lines[i] + "\n";
        }
    }
    freexl_close(h);
    return out;
}
