#include "platform/crpe/output.h"

#include "platform/crpe/file_commit.h"
#include "platform/crpe/print_system.h"
#include "platform/crpe/text_rules.h"
#include "platform/crpe/word_scan.h"
#include "platform/crpe/xls_writer.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace crpe {

FontCache::FontCache(const Result &r)
{
    for (const FontSpec &f : r.fonts) {
        QFont q(f.family);
        q.setPixelSize(std::max(1, int(std::lround(f.size * 20))));
        q.setBold(f.bold);
        q.setItalic(f.italic);
        q.setUnderline(f.underline);
        q.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF m(q);
        static const QString latin = QString::fromUtf8(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                "ĄĆĘŁŃÓŚŹŻąćęłńóśźżÄÖÜäöüß .,;:-+*/%()[]_'\"!?#&@=<>");
        double widest = 0;
        for (QChar c : latin)
            widest = std::max(widest, m.horizontalAdvance(c));
        m_fonts.push_back(q);
        m_metrics.push_back(m);
        m_ascent.push_back(m.ascent());
        m_latinWidth.push_back(widest);
    }
}

namespace {

int hAlign(int a)
{
    switch (a) {
    case haRight:
        return Qt::AlignRight;
    case haCenter:
        return Qt::AlignHCenter;
    case haJustify:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

void paintGraph(QPainter &p, const Page &page, const Op &op, const QFont &font)
{
    const GraphData &g = page.graphs[size_t(op.aux)];
    p.save();
    p.setFont(font);
    const QFontMetricsF m(font);
    const double lineH = m.height();
    QRectF area(op.x, op.y, op.w, op.h);
    if (!g.title.isEmpty()) {
        p.drawText(QRectF(area.left(), area.top(), area.width(), lineH), Qt::AlignHCenter, g.title);
        area.setTop(area.top() + lineH * 1.5);
    }
    area.setBottom(area.bottom() - lineH * 1.5);
    area.setLeft(area.left() + lineH);
    p.setPen(QPen(Qt::black, 10));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.bottomLeft(), area.topLeft());
    double max = 0;
    for (const auto &b : g.bars)
        max = std::max(max, b.second);
    if (!g.bars.empty() && max > 0) {
        const double slot = area.width() / double(g.bars.size());
        static const QColor colours[] = {QColor(0x2f, 0x6f, 0xb0), QColor(0xd0, 0x6b, 0x2a),
                                         QColor(0x4a, 0x9a, 0x4a), QColor(0x9a, 0x4a, 0x9a)};
        for (size_t i = 0; i < g.bars.size(); ++i) {
            const double h = area.height() * g.bars[i].second / max;
            const QRectF bar(area.left() + slot * double(i) + slot * 0.15, area.bottom() - h, slot * 0.7, h);
            p.fillRect(bar, colours[i % 4]);
            p.drawText(QRectF(area.left() + slot * double(i), area.bottom() + lineH * 0.2, slot, lineH),
                       Qt::AlignHCenter | Qt::TextSingleLine, g.bars[i].first);
        }
    }
    p.restore();
}

// One text in its box. A line is drawn at its box's baseline; one wider than its box is cut at
// the box. A left-aligned line of letters, digits and punctuation fits when the widest of them
// would, and is drawn without measuring; any other line is shaped once, for its width and its
// drawing alike. Lines in tall boxes and several lines wrap as laid-out text.
void paintText(QPainter &p, const FontCache &fonts, const Op &op, const QString &whole)
{
    const double baseline = op.y + fonts.ascent(op.font);
    const bool oneLine = !whole.contains(QLatin1Char('\n'));
    const bool wraps = !oneLine || op.h > fonts.ascent(op.font) * 2.2;
    // No box shows more characters than this: the part of a longer text that could show is
    // drawn, as shaping the whole of it could run out of memory and leave the box empty.
    constexpr qsizetype kMaxShown = 65534;
    QString text = whole;
    if (whole.size() > kMaxShown) {
        if (wraps || op.align == haLeft || op.align == haJustify)
            text = whole.left(kMaxShown);
        else if (op.align == haRight)
            text = whole.right(kMaxShown);
        else
            text = whole.mid((whole.size() - kMaxShown) / 2, kMaxShown);
    }
    if (oneLine && op.align != haJustify) {
        // Plain: European letters, digits and punctuation without control characters, which a
        // laid-out line measures exactly as the font's metrics do.
        bool latin = op.align == haLeft, plain = true;
        for (QChar ch : text) {
            if (ch.unicode() >= 0x180)
                latin = false;
            if (ch.unicode() < 0x20 || ch.unicode() >= 0x590)
                plain = false;
        }
        if (latin && double(text.size()) * fonts.latinCharWidth(op.font) <= op.w) {
            p.drawText(QPointF(op.x, baseline), text);
            return;
        }
        if (plain) {
            QTextLayout layout(text, fonts.font(op.font));
            layout.setCacheEnabled(true); // the glyphs shaped for the width are the ones drawn
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            option.setFlags(QTextOption::IncludeTrailingSpaces);
            layout.setTextOption(option);
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            const double w = line.naturalTextWidth();
            const bool fits = w <= op.w;
            if (layout.lineCount() == 1 && line.textLength() == text.size() && (fits || !wraps)) {
                double left = op.x;
                if (op.align == haRight)
                    left = op.x + op.w - w;
                else if (op.align == haCenter)
                    left = op.x + (op.w - w) / 2;
                if (!fits) {
                    p.save();
                    p.setClipRect(QRectF(op.x, op.y, op.w, op.h), Qt::IntersectClip);
                }
                line.draw(&p, QPointF(left, baseline - line.ascent()));
                if (!fits)
                    p.restore();
                return;
            }
        }
        // Other scripts, control characters, or a separator the layout would break the line at.
        const double w = fonts.width(op.font, text);
        if (w <= op.w) {
            const double shift = op.align == haRight ? op.w - w
                : op.align == haCenter               ? (op.w - w) / 2
                                                     : 0;
            p.drawText(QPointF(op.x + shift, baseline), text);
            return;
        }
    }
    int flags = hAlign(op.align) | Qt::AlignTop;
    if (wraps)
        flags |= Qt::TextWordWrap;
    p.drawText(QRectF(op.x, op.y, op.w, op.h), flags, text);
}

} // namespace

void paintPage(QPainter &p, const Result &r, const FontCache &fonts, const Page &laid, int mark)
{
    const int page = laid.number;
    const std::vector<Op> &ops = laid.ops;
    int currentFont = -1;
    QColor currentColor = Qt::black;
    p.setPen(currentColor);
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op &op = ops[i];
        switch (op.kind) {
        case OpKind::Text:
        case OpKind::PageNumber:
        case OpKind::PageCount:
        case OpKind::PageNofM: {
            if (op.font != currentFont) {
                currentFont = op.font;
                p.setFont(fonts.font(op.font));
                const QColor c = r.fonts[op.font].color;
                if (c != currentColor) {
                    currentColor = c;
                    p.setPen(c);
                }
            }
            const QString text = op.kind == OpKind::Text ? op.text : opText(r, op, page);
            if (int(i) == mark)
                p.fillRect(QRectF(op.x, op.y, op.w, op.h), QColor(255, 230, 120));
            paintText(p, fonts, op, text);
            break;
        }
        case OpKind::Line:
            p.save();
            p.setPen(QPen(Qt::black, std::max(op.aux, 1)));
            p.drawLine(QPointF(op.x, op.y), QPointF(op.x + op.w, op.y + op.h));
            p.restore();
            break;
        case OpKind::Box:
            p.save();
            p.setPen(QPen(Qt::black, std::max(op.aux, 1)));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(op.x, op.y, op.w, op.h));
            p.restore();
            break;
        case OpKind::Image:
            p.drawImage(QRectF(op.x, op.y, op.w, op.h), r.images[size_t(op.aux)]);
            break;
        case OpKind::Graph:
            paintGraph(p, laid, op, fonts.font(op.font));
            currentFont = -1;
            break;
        }
    }
}

// ---- PDF ----

namespace {

QPageLayout pageLayout(const Result &r)
{
    const double w = r.pageWidth / 20.0, h = r.pageHeight / 20.0; // points
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Point, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

// Writes a PDF of the report whole or not at all; `paint` draws its pages.
WriteError writePdfFile(const Result &r, const QString &file,
    const std::function<void(QPdfWriter &, QPainter &)> &paint)
{
    FileCommit out(file);
    bool outOfMemory = false;
    if (QIODevice *device = out.device()) {
        QPdfWriter w(device);
        w.setTitle(r.title);
        w.setCreator(QStringLiteral("Kolmar"));
        w.setResolution(1440);
        w.setPageLayout(pageLayout(r));
        auto p = std::make_unique<QPainter>();
        if (p->begin(&w)) {
            try {
                paint(w, *p);
                if (!p->end())
                    out.abandon();
            } catch (const std::bad_alloc &) {
                // Memory ran out mid-page: the painter is left unended, as ending it writes
                // the page, and its destructor, ending it during the unwinding, would end the
                // process.
                (void)p.release();
                outOfMemory = true;
                out.abandon();
            }
        } else {
            out.abandon();
        }
    }
    const WriteError error = out.commit();
    if (outOfMemory)
        throw std::bad_alloc();
    return error;
}

} // namespace

WriteError writePdf(const Result &r, const QString &file)
{
    return writePdfFile(r, file, [&r](QPdfWriter &w, QPainter &p) {
        const FontCache fonts(r);
        r.forEachPage([&](const Page &page) {
            if (page.number > 0)
                w.newPage();
            paintPage(p, r, fonts, page);
            return true;
        });
    });
}

// ---- lines of the text exports ----

std::vector<ExportLine> exportLines(const Result &r, const Page &page, bool onceHeaders)
{
    std::vector<ExportLine> lines;
    exportLines(r, page, onceHeaders, lines);
    return lines;
}

void exportLines(
    const Result &r, const Page &page, bool onceHeaders, std::vector<ExportLine> &lines)
{
    size_t count = 0;
    const int last = r.pageCount() - 1;
    for (const BandInstance &b : page.bands) {
        if (onceHeaders
            && ((b.area == QLatin1String("PH") && b.page != 0)
                || (b.area == QLatin1String("PF") && b.page != last)))
            continue;
        if (count == lines.size())
            lines.emplace_back();
        ExportLine &line = lines[count];
        line.band = &b;
        line.cells.clear();
        line.cells.reserve(b.last - b.first);
        const std::vector<Op> &ops = page.ops;
        for (uint32_t i = b.first; i < b.last; ++i) {
            const Op &op = ops[i];
            if (op.kind == OpKind::Text || op.kind == OpKind::PageNumber
                || op.kind == OpKind::PageCount || op.kind == OpKind::PageNofM)
                line.cells.push_back(&op);
        }
        // A band that shows nothing is no line; a record is one, whatever values it lacks.
        const bool shows = std::any_of(line.cells.begin(), line.cells.end(),
            [](const Op *op) { return op->kind != OpKind::Text || !op->empty(); });
        if (line.cells.empty() || (!shows && b.area != QLatin1String("D")))
            continue;
        // Left to right, then top to bottom; a band's objects mostly come so already.
        const auto before
            = [](const Op *a, const Op *b) { return a->x != b->x ? a->x < b->x : a->y < b->y; };
        if (!std::is_sorted(line.cells.begin(), line.cells.end(), before))
            std::stable_sort(line.cells.begin(), line.cells.end(), before);
        ++count;
    }
    lines.resize(count);
}

namespace {

WriteError saveText(const QString &file, const QByteArray &bytes)
{
    return saveWhole(file, bytes);
}

// Only what XML 1.0 allows is written: other control characters and the non-characters U+FFFE
// and U+FFFF are left out.
QString xmlEscape(const QString &s)
{
    const QString clean = wellFormed(s);
    QString out;
    out.reserve(clean.size());
    for (const QChar c : clean) {
        switch (c.unicode()) {
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        default:
            if ((c.unicode() < 0x20 && c != '\n' && c != '\t') || c.unicode() >= 0xFFFE)
                continue;
            out += c;
        }
    }
    return out;
}

} // namespace

namespace {

// Bytes gathered for a file: appended to in place, written out in blocks.
class ByteBlock
{
public:
    qsizetype size() const { return m_used; }
    QByteArray bytes() const { return QByteArray::fromRawData(m_bytes.constData(), m_used); }
    void clear() { m_used = 0; }
    // Room for `n` more bytes at the end, to be taken with take().
    char *room(qsizetype n)
    {
        if (m_used + n > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n)); // not cleared
        return m_bytes.data() + m_used;
    }
    void take(char *end) { m_used = end - m_bytes.constData(); }
    void put(const char *data, qsizetype n)
    {
        std::memcpy(room(n), data, size_t(n));
        m_used += n;
    }
    void put(const QByteArray &b) { put(b.constData(), b.size()); }

private:
    QByteArray m_bytes;
    qsizetype m_used = 0;
};

// `text` in UTF-8 after `out`. False, with `out` as it was, when the text holds `stop` or
// `stop2`.
bool appendUtf8(ByteBlock &out, QStringView text, char16_t stop = 0, char16_t stop2 = 0)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    char *o = out.room(text.size() * 3);
    // Four ASCII characters at a time, none of them a stop.
    const auto holds
        = [](uint64_t w, char16_t c) { return c != 0 && lanesEqual<char16_t>(w, c) != 0; };
    for (; p < end; ++p) {
        while (end - p >= 4) {
            const uint64_t w = loadWord(p);
            if ((w & 0xFF80FF80FF80FF80ull) != 0 || holds(w, stop) || holds(w, stop2))
                break;
            o[0] = char(w);
            o[1] = char(w >> 16);
            o[2] = char(w >> 32);
            o[3] = char(w >> 48);
            o += 4;
            p += 4;
        }
        if (p == end)
            break;
        const char16_t c = *p;
        if ((c == stop || c == stop2) && c != 0)
            return false;
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            break;
        }
    }
    if (p < end) {
        // Pairs, and halves of pairs as U+FFFD.
        const QStringView rest(p, end);
        if ((stop && rest.contains(QChar(stop))) || (stop2 && rest.contains(QChar(stop2))))
            return false;
        out.take(o);
        out.put(wellFormed(rest.toString()).toUtf8());
        return true;
    }
    out.take(o);
    return true;
}

// Whether `text` is well-formed UTF-8 (as a decoder takes it without a replacement) holding
// neither `stop` nor `stop2` (ASCII characters).
bool plainUtf8(std::string_view text, char stop, char stop2)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *const end = p + text.size();
    while (p < end) {
        // Sixteen or eight bytes at a time: up to the first that is a stop (none) or not ASCII
        // (checked below).
#if defined(__SSE2__)
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const int stops = _mm_movemask_epi8(_mm_or_si128(
                _mm_cmpeq_epi8(v, _mm_set1_epi8(stop)), _mm_cmpeq_epi8(v, _mm_set1_epi8(stop2))));
            const int hits = stops | _mm_movemask_epi8(v);
            if (hits == 0) {
                p += 16;
                continue;
            }
            const int at = __builtin_ctz(unsigned(hits));
            if (stops & (1 << at))
                return false;
            p += at;
            break;
        }
#endif
        while (end - p >= 8) {
            const uint64_t w = loadWord(p);
            // Exact up to the first hit, which is all that is read of them.
            const uint64_t hits = (w & kLaneHighs<uint8_t>) | lanesEqual<uint8_t>(w, uint8_t(stop))
                | lanesEqual<uint8_t>(w, uint8_t(stop2));
            if (hits == 0) {
                p += 8;
                continue;
            }
            const int at = firstLane<uint8_t>(hits);
            if ((w & (0x80ull << (8 * at))) == 0)
                return false; // a stop
            p += at;
            break;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c == uint8_t(stop) || c == uint8_t(stop2))
                return false;
            ++p;
            continue;
        }
        // The second byte's range narrows for E0, ED, F0 and F4: no overlong forms, surrogates
        // or code points past U+10FFFF.
        size_t n = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 2, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        else
            return false;
        if (size_t(end - p) <= n || p[1] < low || p[1] > high)
            return false;
        for (size_t i = 2; i <= n; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += n + 1;
    }
    return true;
}

} // namespace

WriteError writeCsv(
    const Result &r, const QString &file, const QString &separator, const QString &delimiter)
{
    // Written in blocks as the pages are laid out; the file appears whole or not at all.
    FileCommit out(file);
    out.write(kByteOrderMark);
    const QByteArray sep = separator.toUtf8(), delim = delimiter.toUtf8();
    const QByteArray sepDelim = sep + delim;
    ByteBlock bytes;
    const auto flush = [&] {
        out.write(bytes.bytes());
        bytes.clear();
    };
    const bool oneChar = delimiter.isEmpty() || (delimiter.size() == 1 && delimiter[0] != u'\0');
    // A data file's field is copied as it lies when it is UTF-8 with no line end and no
    // delimiter in it, as most are; a delimiter beyond ASCII makes every field a text first.
    const bool asciiDelimiter = oneChar && (delimiter.isEmpty() || delimiter[0].unicode() < 0x80);
    const char stop = delimiter.isEmpty() ? '\n' : char(delimiter[0].unicode());
    QString number;
    std::vector<ExportLine> lines;
    const auto writePage = [&](const Page &page) {
        exportLines(r, page, true, lines);
        for (const ExportLine &line : lines) {
            bool first = true;
            for (const Op *op : line.cells) {
                const QByteArray &opening = first ? delim : sepDelim;
                first = false;
                if (op->utf8Size > 0) {
                    const std::string_view field = page.utf8Of(*op);
                    if (asciiDelimiter && plainUtf8(field, '\n', stop)) {
                        // The cell whole at once: most of a list's cells come this way.
                        const qsizetype n = opening.size() + qsizetype(field.size()) + delim.size();
                        char *o = bytes.room(n);
                        std::memcpy(o, opening.constData(), size_t(opening.size()));
                        o += opening.size();
                        std::memcpy(o, field.data(), field.size());
                        o += field.size();
                        std::memcpy(o, delim.constData(), size_t(delim.size()));
                        bytes.take(o + delim.size());
                        continue;
                    }
                }
                bytes.put(opening);
                const QString &t = op->utf8Size > 0 ? (number = QString::fromUtf8(page.utf8Of(*op)))
                    : op->kind == OpKind::Text      ? op->text
                                                    : (number = opText(r, *op, line.band->page));
                // A cell with a line end or the delimiter is rewritten; most go as they are.
                const bool asIs = oneChar ? appendUtf8(bytes, t, u'\n',
                                      delimiter.isEmpty() ? u'\n' : delimiter[0].unicode())
                                          : !t.contains(delimiter) && appendUtf8(bytes, t, u'\n');
                if (!asIs) {
                    QString cell = t;
                    cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
                    if (!delimiter.isEmpty())
                        cell.replace(delimiter, delimiter + delimiter);
                    appendUtf8(bytes, cell);
                }
                bytes.put(delim);
            }
            bytes.put("\r\n", 2);
            if (bytes.size() >= (1 << 20))
                flush();
        }
        return true;
    };
    // Its page header goes once, its page footer once: the other pages' are not filled.
    r.forEachPage(writePage, 0, -1, Layout::Headers::Once, Layout::Fields::Utf8);
    flush();
    return out.commit();
}

WriteError writeHtml(const Result &r, const QString &file, bool navigator, bool separatePages)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                        "<meta charset=\"utf-8\"/>\n<title>")
        + xmlEscape(r.title) + QStringLiteral("</title>\n</head>\n<body>\n");
    r.forEachPage([&](const Page &laid) {
        const int page = laid.number;
        const std::vector<ExportLine> lines = exportLines(r, laid, false);
        h += QStringLiteral("<div class=\"page\" id=\"strona%1\">\n<table>\n").arg(page + 1);
        for (size_t li = 0; li < lines.size(); ++li) {
            h += QStringLiteral("<tr class=\"") + xmlEscape(lines[li].band->section) + QStringLiteral("\">");
            for (const Op *op : lines[li].cells)
                h += QStringLiteral("<td>") + xmlEscape(opText(r, *op, page)).replace(QLatin1Char('\n'), QStringLiteral("<br/>"))
                     + QStringLiteral("</td>");
            h += QStringLiteral("</tr>\n");
        }
        h += QStringLiteral("</table>\n");
        if (navigator && r.pageCount() > 1) {
            h += QStringLiteral("<p class=\"nav\">");
            h += QStringLiteral("<a href=\"#strona1\">Pierwsza</a> ");
            if (page > 0)
                h += QStringLiteral("<a href=\"#strona%1\">Poprzednia</a> ").arg(page);
            if (page + 1 < r.pageCount())
                h += QStringLiteral("<a href=\"#strona%1\">Następna</a> ").arg(page + 2);
            h += QStringLiteral("<a href=\"#strona%1\">Ostatnia</a></p>\n").arg(r.pageCount());
        }
        h += QStringLiteral("</div>\n");
        if (separatePages && page + 1 < r.pageCount())
            h += QStringLiteral("<hr/>\n");
        return true;
    });
    h += QStringLiteral("</body>\n</html>\n");
    return saveText(file, h.toUtf8());
}

WriteError writeXml(const Result &r, const QString &file)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    x += QStringLiteral("<Report Title=\"%1\" Pages=\"%2\">\n")
             .arg(xmlEscape(r.title))
             .arg(r.pageCount());
    r.forEachPage([&](const Page &laid) {
        const int page = laid.number;
        const std::vector<ExportLine> lines = exportLines(r, laid, false);
        x += QStringLiteral(" <Page Number=\"%1\">\n").arg(page + 1);
        for (size_t li = 0; li < lines.size(); ++li) {
            x += QStringLiteral("  <Section Name=\"%1\">\n").arg(xmlEscape(lines[li].band->section));
            for (const Op *op : lines[li].cells)
                x += QStringLiteral("   <Field Left=\"%1\" Top=\"%2\" Width=\"%3\">%4</Field>\n")
                             .arg(op->x)
                             .arg(op->y)
                             .arg(op->w)
                             .arg(xmlEscape(opText(r, *op, page)));
            x += QStringLiteral("  </Section>\n");
        }
        x += QStringLiteral(" </Page>\n");
        return true;
    });
    x += QStringLiteral("</Report>\n");
    return saveText(file, x.toUtf8());
}

namespace {

QByteArray rtfText(const QString &s)
{
    const QString clean = wellFormed(s);
    QByteArray out;
    for (const QChar c : clean) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(short(u)) + '?';
        }
    }
    return out;
}

} // namespace

WriteError writeRtf(const Result &r, const QString &file)
{
    QByteArray s = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n";
    s += "\\paperw" + QByteArray::number(r.pageWidth) + "\\paperh" + QByteArray::number(r.pageHeight);
    if (r.pageWidth > r.pageHeight)
        s += "\\landscape";
    s += "\\margl567\\margr567\\margt567\\margb567\r\n";
    r.forEachPage([&](const Page &laid) {
        const int page = laid.number;
        const std::vector<ExportLine> lines = exportLines(r, laid, false);
        if (page > 0)
            s += "\\page\r\n";
        for (size_t li = 0; li < lines.size(); ++li) {
            s += "\\pard\\plain\\f0\\fs18";
            const int base = lines[li].cells.front()->x;
            int lastStop = 0;
            for (size_t k = 1; k < lines[li].cells.size(); ++k) {
                const int stop = std::max(lines[li].cells[k]->x - base, lastStop + 1);
                s += "\\tx" + QByteArray::number(stop);
                lastStop = stop;
            }
            s += ' ';
            for (size_t k = 0; k < lines[li].cells.size(); ++k) {
                if (k > 0)
                    s += "\\tab ";
                s += rtfText(opText(r, *lines[li].cells[k], page));
            }
            s += "\\par\r\n";
        }
        return true;
    });
    s += "}\r\n";
    return saveText(file, s);
}

namespace {

// A text as the report shows a number: an optional minus, digits (grouped in threes by a blank
// or the thousands separator, or not at all), an optional decimal separator and digits; no
// leading zero, so codes such as "007" stay texts. Gives the value and how it is shown: grouped
// in threes or not, and its decimals.
bool shownNumber(const QString &text, double &value, bool &grouped, int &decimals)
{
    const QChar decimal = FormatSettings.DecimalSeparator.isNull()
        ? QLatin1Char('.')
        : FormatSettings.DecimalSeparator;
    const QChar thousands = FormatSettings.ThousandSeparator;
    auto isGroup = [&](QChar c) {
        return c == QLatin1Char(' ') || c == QChar(0xA0) || c == QChar(0x202F)
            || (!thousands.isNull() && c == thousands && c != decimal);
    };
    // The value's characters, converted without a string of their own; a text with more
    // characters than any number that passes is refused before they are read.
    char digits[32];
    int used = 0;
    const auto keep = [&](char c) {
        if (used < int(sizeof digits))
            digits[used] = c;
        ++used;
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == QLatin1Char('-')) {
        keep('-');
        ++i;
    }
    int run = 0, groups = 0, whole = 0;
    bool leadingZero = false;
    grouped = false;
    for (; i < n && text[i] != decimal; ++i) {
        if (text[i].isDigit() && text[i].unicode() < 0x80) {
            if (whole == 0)
                leadingZero = text[i] == QLatin1Char('0');
            keep(char(text[i].unicode()));
            ++run;
            ++whole;
        } else if (isGroup(text[i]) && run > 0 && (groups > 0 ? run == 3 : run <= 3)) {
            grouped = true;
            ++groups;
            run = 0;
        } else {
            return false;
        }
    }
    if (run == 0 || (grouped && run != 3))
        return false;
    if (whole > 1 && leadingZero)
        return false;
    decimals = 0;
    if (i < n) {
        keep('.');
        for (++i; i < n; ++i, ++decimals) {
            if (!text[i].isDigit() || text[i].unicode() >= 0x80)
                return false;
            keep(char(text[i].unicode()));
        }
        if (decimals == 0)
            return false;
    }
    // More digits than a double keeps would change the value; such a text stays a text.
    if (whole + decimals > 15)
        return false;
    const auto [end, error] = std::from_chars(digits, digits + used, value);
    return error == std::errc() && end == digits + used;
}

// The spreadsheet format that shows a number as shownNumber read it.
QString numberFormatOf(bool grouped, int decimals)
{
    QString format = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return format;
}

// The page footer as the sheet's printed footer: what stands on the left half of the page on
// the left, the rest on the right, page numbers as the spreadsheet's own.
QString printedFooter(const Result &r, const std::vector<const Op *> &cells)
{
    QString left, right;
    for (const Op *op : cells) {
        if (op->kind == OpKind::Text && op->text.isEmpty())
            continue;
        QString t;
        switch (op->kind) {
        case OpKind::PageNumber:
            t = QStringLiteral("&P");
            break;
        case OpKind::PageCount:
            t = QStringLiteral("&N");
            break;
        case OpKind::PageNofM:
            t = QString(op->text)
                    .replace(QLatin1Char('&'), QStringLiteral("&&"))
                    .replace(QStringLiteral("%1"), QStringLiteral("&P"))
                    .replace(QStringLiteral("%2"), QStringLiteral("&N"));
            break;
        default:
            t = QString(op->text).replace(QLatin1Char('&'), QStringLiteral("&&"));
            break;
        }
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QString &side = op->x + op->w / 2 < r.pageWidth / 2 ? left : right;
        side += (side.isEmpty() ? QString() : QStringLiteral(" ")) + t;
    }
    QString footer;
    if (!left.isEmpty())
        footer += QStringLiteral("&L") + left;
    if (!right.isEmpty())
        footer += QStringLiteral("&R") + right;
    return footer;
}

// The sheet rows of a band, top to bottom. Texts standing below one another in the band get
// rows of their own, and texts in one column never share a row, so nothing drawn on the page
// overwrites another. Empty texts are blank cells.
template <class ColumnOf>
void sheetRows(const ExportLine &line, const ColumnOf &columnOf,
    std::vector<std::vector<const Op *>> &out, std::vector<const Op *> &cells)
{
    cells.clear();
    for (const Op *op : line.cells)
        if (op->kind != OpKind::Text || !op->text.isEmpty())
            cells.push_back(op);
    // Most bands are one row: texts side by side, each in a column of its own. Their row is
    // the cells as they come, left to right.
    bool oneRow = true;
    for (size_t i = 1; i < cells.size() && oneRow; ++i)
        oneRow = cells[i]->y == cells[0]->y && cells[i - 1]->x < cells[i]->x
            && columnOf(cells[i - 1]->x) != columnOf(cells[i]->x);
    if (oneRow) {
        out.resize(cells.empty() ? 0 : 1);
        if (!cells.empty())
            out[0].assign(cells.begin(), cells.end());
        return;
    }
    std::stable_sort(cells.begin(), cells.end(),
        [](const Op *a, const Op *b) { return a->y != b->y ? a->y < b->y : a->x < b->x; });
    struct Row
    {
        int bottom; // the highest foot of its texts: a text starting below it is below them
        std::vector<const Op *> cells;
    };
    std::vector<Row> rows;
    for (const Op *op : cells) {
        const int foot = op->y + std::max(op->h, 1);
        const int column = columnOf(op->x);
        const auto fits = [&](const Row &row) {
            return op->y < row.bottom
                && std::none_of(row.cells.begin(), row.cells.end(),
                    [&](const Op *other) { return columnOf(other->x) == column; });
        };
        const auto row = std::find_if(rows.begin(), rows.end(), fits);
        if (row == rows.end()) {
            rows.push_back({ foot, { op } });
        } else {
            row->bottom = std::min(row->bottom, foot);
            row->cells.push_back(op);
        }
    }
    out.clear();
    for (Row &row : rows)
        out.push_back(std::move(row.cells));
}

} // namespace

WriteError writeXls(
    const Result &r, const QString &file, bool headersOncePerReport, int columnWidthChars)
{
    // Once per report the page footer is the sheet's printed footer, not its last rows: a
    // sheet has no report pages for "page 4 of 4" to count.
    const auto isFooter = [&](const ExportLine &l) {
        return headersOncePerReport && l.band->area == QLatin1String("PF");
    };
    FileCommit out(file);
    QIODevice *device = out.device();
    if (!device)
        return out.commit();
    // Columns: the details' columns, which any other text takes the one it starts in; in a
    // report without details, every distinct left edge of the exported texts, numbered once all
    // are seen.
    const std::vector<int> &detail = r.detailColumns;
    const auto columnOf = [&detail](int x) {
        if (detail.empty())
            return x;
        const auto after = std::upper_bound(detail.begin(), detail.end(), x);
        return std::max(0, int(after - detail.begin()) - 1);
    };
    XlsStream book(detail.empty() ? XlsStream::Columns::ByPosition : XlsStream::Columns::AsGiven,
        QFileInfo(file).absolutePath());
    book.addSheet(r.title.isEmpty() ? QStringLiteral("Raport") : r.title, columnWidthChars);
    std::vector<const Op *> footerCells;
    // The workbook's number formats by grouping and decimals (a number has at most 15 digits).
    std::array<std::array<int, 16>, 2> formats;
    for (auto &f : formats)
        f.fill(-1);
    int row = 0;
    // Room that serves again: the pages of a list are alike.
    std::vector<ExportLine> lines;
    std::vector<std::vector<const Op *>> rows;
    std::vector<const Op *> cellRoom;
    r.forEachPage([&](const Page &page) {
        exportLines(r, page, headersOncePerReport, lines);
        for (const ExportLine &l : lines) {
            if (isFooter(l)) {
                footerCells.insert(footerCells.end(), l.cells.begin(), l.cells.end());
                continue;
            }
            // Amounts are numbers the spreadsheet can sum: a value of a number type (a number
            // column of a data file gives texts), or a right-aligned text of the report's body
            // that shows one. Each keeps the format it shows in.
            const bool body
                = l.band->area != QLatin1String("PH") && l.band->area != QLatin1String("PF");
            sheetRows(l, columnOf, rows, cellRoom);
            if (rows.empty())
                ++row; // a record without values is a blank row
            for (const std::vector<const Op *> &cells : rows) {
                for (const Op *op : cells) {
                    const QString t = opText(r, *op, l.band->page);
                    double v = 0;
                    bool grouped = false;
                    int decimals = 0;
                    if ((op->number || (body && op->kind == OpKind::Text && op->align == haRight))
                        && shownNumber(t, v, grouped, decimals)) {
                        int &f = formats[grouped][size_t(decimals)];
                        if (f < 0)
                            f = book.numberFormat(numberFormatOf(grouped, decimals));
                        book.setNumber(row, columnOf(op->x), v, f);
                    } else {
                        book.setText(row, columnOf(op->x), t);
                    }
                }
                ++row;
            }
        }
        if (!footerCells.empty()) {
            book.setFooter(printedFooter(r, footerCells));
            footerCells.clear();
        }
        return true;
    });
    if (!book.finish(*device))
        out.abandon();
    return out.commit();
}

// ---- the component's export and print ----

bool exportReport(TCrpe *owner, const Result &r)
{
    TCrpeExportOptions *o = owner->ExportOptions();
    const QString file = rtl::NativePath(o->FileName());
    if (o->Destination() != edToFile)
        owner->fail(crpeExportFormatError, QStringLiteral("Only export to a file is available."));
    if (file.isEmpty())
        owner->fail(crpeCannotWriteFile, QStringLiteral("Nie podano nazwy pliku eksportu."));
    WriteError error;
    switch (o->FileType()) {
    case etPDF:
        error = writePdf(r, file);
        break;
    case etExcel:
        error = writeXls(r, file, o->ExcelPageHeaders() == 1, o->ExcelColumnWidth());
        break;
    case etSeparatedValues:
        error = writeCsv(r, file, o->FieldSeparator(), o->StringDelimiter());
        break;
    case etHTML:
        error = writeHtml(r, file, o->HTMLPageNavigator(), o->HTMLSeparatePages());
        break;
    case etXML:
        error = writeXml(r, file);
        break;
    case etRTF:
        error = writeRtf(r, file);
        break;
    default:
        owner->fail(crpeExportFormatError, QStringLiteral("Export type %1 is not available.").arg(o->FileType()));
    }
    if (!error.isEmpty())
        owner->fail(crpeCannotWriteFile, error);
    return true;
}

namespace {

// The chosen pages (numbered from 1, in printing order), copies and collation onto a paged
// device whose painter draws in twips.
void paintPages(QPagedPaintDevice &device, QPainter &p, const Result &r,
    const std::vector<int> &pages, int copies, bool collate)
{
    const FontCache fonts(r);
    bool first = true;
    auto one = [&](const Page &page) {
        if (!first)
            device.newPage();
        first = false;
        paintPage(p, r, fonts, page);
    };
    // Pages in their own order are laid out in one pass; others one at a time.
    auto each = [&](const std::function<void(const Page &)> &paint) {
        if (pages.empty())
            return;
        if (std::is_sorted(pages.begin(), pages.end())) {
            size_t next = 0;
            r.forEachPage(
                [&](const Page &page) {
                    if (page.number + 1 == pages[next]) {
                        paint(page);
                        ++next;
                    }
                    return next < pages.size();
                },
                pages.front() - 1, pages.back() - 1);
            return;
        }
        for (const int n : pages)
            r.forEachPage(
                [&](const Page &page) {
                    paint(page);
                    return false;
                },
                n - 1, n - 1);
    };
    if (collate) {
        for (int c = 0; c < copies; ++c)
            each(one);
    } else {
        each([&](const Page &page) {
            for (int c = 0; c < copies; ++c)
                one(page);
        });
    }
}

} // namespace

bool printReport(TCrpe *owner, const Result &r)
{
    TCrpePrintOptions *o = owner->PrintOptions();
    const std::vector<int> pages = o->ChosenPages(r.pageCount());
    if (pages.empty())
        return false;
    const int copies = std::max(o->Copies(), 1);
    const bool collate = o->Collation();
    const auto paint
        = [&](QPdfWriter &w, QPainter &p) { paintPages(w, p, r, pages, copies, collate); };
    if (!o->OutputFileName().isEmpty()) {
        // Printing to a file writes that PDF whole or not at all, as an export does.
        const WriteError error = writePdfFile(r, rtl::NativePath(o->OutputFileName()), paint);
        if (!error.isEmpty())
            owner->fail(crpeCannotWriteFile, error);
        return true;
    }
    const QString queue
        = owner->Printer()->PrinterOptions() & popPrinter ? owner->Printer()->Name() : QString();
    // The print system would take a job for any queue without a word: ask it first.
    const PrinterStatus status = printerStatus(queue);
    switch (status.state) {
    case PrinterStatus::Ready:
        break;
    case PrinterStatus::NoService:
        owner->fail(crpeCannotWriteFile, QStringLiteral("The print service does not answer."));
    case PrinterStatus::NoSuchPrinter:
        owner->fail(crpeCannotWriteFile, QStringLiteral("There is no printer \"%1\".").arg(queue));
    case PrinterStatus::NotAccepting:
        owner->fail(crpeCannotWriteFile,
            QStringLiteral("The printer \"%1\" does not accept jobs.").arg(status.name));
    }
    // The document reaches the print system as a PDF of its own, so that the job it makes is
    // known by its id (a list of the user's jobs shows only the oldest ones).
    QTemporaryDir spool;
    const QString document = spool.filePath(QStringLiteral("wydruk.pdf"));
    const WriteError error
        = spool.isValid() ? writePdfFile(r, document, paint) : spool.errorString();
    if (!error.isEmpty())
        owner->fail(crpeCannotWriteFile, error);
    const JobOptions chosen = owner->Printer()->PrinterOptions() & popMode
        ? unpackJobOptions(owner->Printer()->Mode())
        : JobOptions();
    return jobAlive(sendToPrinter(status.name, document, r.title, chosen));
}

} // namespace crpe
