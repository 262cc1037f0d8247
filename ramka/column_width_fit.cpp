#include "ramka/column_width_fit.h"

#include "platform/ado/db.h"
#include "platform/rtl/sysutils.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace ramka {

namespace {

// Text widths as the font lays the texts out. Layout adds the glyphs' advances and the pairs'
// kerning in 1/64 pixel and rounds the sum, so a text with no neighbouring pair that joins is as
// wide as its characters and pairs say; any other text is laid out, once.
class TextMeasure
{
public:
    explicit TextMeasure(const QFont &font)
        : m_font(font)
        , m_metrics(font)
        , m_exact(font)
        , m_indexOf(0x10000, 0)
        , m_pairs(size_t(kChars) * kChars, kUntried)
    { }

    int width(const QString &text)
    {
        int64_t sum = 0;
        int previous = -1;
        for (const QChar ch : text) {
            const int i = indexOf(ch.unicode());
            if (i < 0 || (previous >= 0 && !pairAdds(previous, i, sum)))
                return laidOut(text);
            sum += m_advance[size_t(i)];
            previous = i;
        }
        return pixels(sum);
    }

    // The width of UTF-8 text when its characters add up, else -1 (the caller lays it out).
    int additiveWidth(QByteArrayView utf8)
    {
        int64_t sum = 0;
        int previous = -1;
        const auto *b = reinterpret_cast<const unsigned char *>(utf8.data());
        const auto *end = b + utf8.size();
        while (b < end) {
            char32_t c = *b;
            if (c < 0x80) {
                ++b;
            } else if ((c & 0xE0) == 0xC0 && end - b >= 2 && (b[1] & 0xC0) == 0x80) {
                c = char32_t((c & 0x1F) << 6 | (b[1] & 0x3F));
                b += 2;
            } else if ((c & 0xF0) == 0xE0 && end - b >= 3 && (b[1] & 0xC0) == 0x80
                && (b[2] & 0xC0) == 0x80) {
                c = char32_t((c & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F));
                b += 3;
            } else {
                return -1; // beyond the basic plane, or not UTF-8
            }
            if (c < 0x80 ? c < 0x20 : c < 0xA0 || (c >= 0xD800 && c < 0xE000))
                return -1;
            const int i = indexOf(char16_t(c));
            if (i < 0 || (previous >= 0 && !pairAdds(previous, i, sum)))
                return -1;
            sum += m_advance[size_t(i)];
            previous = i;
        }
        return pixels(sum);
    }

    // Whether every character of `chars` adds up, unkerned, before and after every digit, and all
    // digits are equally wide: then a number's text is as wide as its digits, signs and
    // separators say. Two characters other than digits never stand side by side in such a text
    // (a sign or a separator is always followed by a digit), so their pair does not count.
    bool uniform(const QString &chars)
    {
        std::vector<int> indexes;
        std::vector<bool> digit;
        for (const QChar ch : chars) {
            const int i = indexOf(ch.unicode());
            if (i < 0)
                return false;
            indexes.push_back(i);
            digit.push_back(ch >= u'0' && ch <= u'9');
        }
        for (size_t a = 0; a < indexes.size(); ++a)
            for (size_t b = 0; b < indexes.size(); ++b) {
                int64_t kern = 0;
                if ((digit[a] || digit[b])
                    && (!pairAdds(indexes[a], indexes[b], kern) || kern != 0))
                    return false;
            }
        const int zero = indexOf(u'0');
        for (char16_t d = u'1'; d <= u'9'; ++d)
            if (m_advance[size_t(indexOf(d))] != m_advance[size_t(zero)])
                return false;
        return true;
    }

private:
    static constexpr int kChars = 512;
    static constexpr int16_t kUntried = INT16_MIN;
    static constexpr int16_t kJoins = INT16_MIN + 1;

    // 1/64 pixel to whole pixels, half up as layout rounds.
    static int pixels(int64_t sixtyFourths) { return int((sixtyFourths + 32) >> 6); }

    int indexOf(char16_t c)
    {
        const int known = m_indexOf[c];
        if (known != 0) [[likely]]
            return known > 0 ? known - 1 : -1;
        return firstIndexOf(c);
    }

    // A character met for the first time: its advance, when it adds up.
    [[gnu::noinline]] int firstIndexOf(char16_t c)
    {
        const QChar ch(c);
        const QChar::Category category = ch.category();
        if (ch.isSurrogate() || ch.isMark() || category == QChar::Other_Control
            || category == QChar::Other_Format || m_chars.size() >= size_t(kChars)) {
            m_indexOf[c] = -1;
            return -1;
        }
        const qreal exact = m_exact.horizontalAdvance(QString(ch)) * 64;
        if (exact != std::round(exact) || exact < 0) {
            m_indexOf[c] = -1;
            return -1;
        }
        const int advance = int(exact);
        m_chars.push_back(c);
        m_advance.push_back(advance);
        m_indexOf[c] = int16_t(m_chars.size());
        return int(m_chars.size()) - 1;
    }

    // A pair that stays two glyphs moves its second by a fixed kerning (in 1/64 pixel); one that
    // joins into a ligature, or shapes otherwise, is no sum of its parts.
    bool pairAdds(int a, int b, int64_t &sum)
    {
        int16_t &known = m_pairs[size_t(a) * kChars + size_t(b)];
        if (known == kUntried) [[unlikely]]
            known = pairKerning(a, b);
        if (known == kJoins)
            return false;
        sum += known;
        return true;
    }

    [[gnu::noinline]] int16_t pairKerning(int a, int b) const
    {
        const QChar both[] = { QChar(m_chars[size_t(a)]), QChar(m_chars[size_t(b)]) };
        const QString pair(both, 2);
        const qreal kern
            = m_exact.horizontalAdvance(pair) * 64 - m_advance[size_t(a)] - m_advance[size_t(b)];
        return kern == std::round(kern) && std::abs(kern) < 4096 && glyphsOf(pair) == 2
            ? int16_t(kern)
            : kJoins;
    }

    int glyphsOf(const QString &text) const
    {
        QTextLayout layout(text, m_font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun &run : layout.glyphRuns())
            glyphs += int(run.glyphIndexes().size());
        return glyphs;
    }

    int laidOut(const QString &text)
    {
        const auto it = m_measured.constFind(text);
        if (it != m_measured.constEnd())
            return *it;
        if (m_measured.size() >= 100000)
            m_measured.clear();
        const int w = m_metrics.horizontalAdvance(text);
        m_measured.insert(text, w);
        return w;
    }

    QFont m_font;
    QFontMetrics m_metrics;
    QFontMetricsF m_exact;
    std::vector<int16_t> m_indexOf; // by code unit: 0 not seen, -1 not additive, else index + 1
    std::vector<char16_t> m_chars;
    std::vector<int> m_advance; // in 1/64 pixel
    std::vector<int16_t> m_pairs; // the kerning of each pair tried, kJoins, or kUntried
    QHash<QString, int> m_measured;
};

// The widths of the texts met so far in a column, by their bytes: a column of few distinct texts
// measures each of them once. A slot keeps the last text hashed to it; in a column whose texts
// hardly repeat (numbers, keys) the look-ups stop.
class SeenTexts
{
public:
    SeenTexts()
        : m_slots(kSlots)
    { }

    template <typename Measure> int width(QByteArrayView bytes, Measure &&measure)
    {
        if (m_off)
            return measure(bytes);
        const size_t hash = hashOf(bytes);
        Slot &slot = m_slots[hash & (kSlots - 1)];
        if (slot.hash == hash && slot.size == bytes.size()
            && std::memcmp(slot.data, bytes.data(), size_t(bytes.size())) == 0) {
            ++m_hits;
            return slot.width;
        }
        const int w = measure(bytes);
        slot = { bytes.data(), bytes.size(), hash, w };
        if (++m_misses == kTrial && m_hits < m_misses)
            m_off = true;
        return w;
    }

private:
    // The texts are short (names, places, codes): a word at a time, mixed, without a call.
    static size_t hashOf(QByteArrayView bytes)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
        const size_t n = size_t(bytes.size());
        const auto load = [](const unsigned char *at, auto word) {
            std::memcpy(&word, at, sizeof word);
            return uint64_t(word);
        };
        uint64_t h = 0x9E3779B97F4A7C15ull ^ n, w;
        if (n >= 8) {
            for (size_t i = 0; i + 8 < n; i += 8) {
                h = (h ^ load(p + i, uint64_t())) * 0xBF58476D1CE4E5B9ull;
                h ^= h >> 29;
            }
            w = load(p + n - 8, uint64_t()); // the last word, overlapping the one before
        } else if (n >= 4) {
            w = load(p, uint32_t()) << 32 | load(p + n - 4, uint32_t());
        } else {
            w = n ? uint64_t(p[0]) << 16 | uint64_t(p[n / 2]) << 8 | p[n - 1] : 0;
        }
        h = (h ^ w) * 0x94D049BB133111EBull;
        return size_t(h ^ (h >> 32));
    }

    static constexpr size_t kSlots = 4096;
    static constexpr int kTrial = 1 << 14;
    struct Slot
    {
        const char *data = nullptr;
        qsizetype size = -1;
        size_t hash = 0;
        int width = 0;
    };
    std::vector<Slot> m_slots;
    int m_hits = 0;
    int m_misses = 0;
    bool m_off = false;
};

// The visible positions (from 1) that hold a value not seen before in the column, in order; a
// column of too many distinct values gives every position that holds a value.
std::vector<int> distinctPositions(TDataSet *dataSet, int column, bool wholeDays)
{
    const ado::RowStore &store = dataSet->Rows();
    const int count = dataSet->RecordCount();
    constexpr size_t kMostRemembered = 1 << 16;
    std::unordered_set<int64_t> integers, reals;
    std::unordered_set<std::string_view> texts;
    bool remembering = true;
    std::vector<int> positions;
    for (int p = 1; p <= count; ++p) {
        const int row = dataSet->BookmarkAt(p).row;
        bool fresh = true;
        switch (store.type(column, row)) {
        case ado::CellType::Null:
            continue;
        case ado::CellType::Integer:
            if (remembering)
                fresh = integers.insert(store.integer(column, row)).second;
            break;
        case ado::CellType::Real: {
            if (!remembering)
                break;
            double d = store.real(column, row);
            if (wholeDays)
                d = std::trunc(d + 2); // the day of the TDateTime, also before 1899
            int64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            fresh = reals.insert(bits).second;
            break;
        }
        default:
            if (remembering) {
                const QByteArrayView b = store.bytes(column, row);
                fresh = texts.insert(std::string_view(b.data(), size_t(b.size()))).second;
            }
            break;
        }
        if (!fresh)
            continue;
        positions.push_back(p);
        if (remembering && integers.size() + reals.size() + texts.size() > kMostRemembered) {
            remembering = false;
            integers = {};
            reals = {};
            texts = {};
        }
    }
    return positions;
}

// How a field's cells turn into text, as far as fitting can tell without formatting every row.
enum class Shown {
    Formatted, // each distinct value formatted and measured
    StoredText, // a text cell is shown as stored
    WholeNumber, // an integer's decimal digits
    FixedNumber, // a number with a fixed count of decimals, maybe grouped
};

// A display format of digit places, grouping and fixed decimals only ("#0.00", ",0.0000"): the
// text's width grows with the count of whole digits.
bool fixedDecimals(const QString &format)
{
    if (format.isEmpty())
        return false;
    const qsizetype point = format.indexOf(u'.');
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        const bool allowed = point >= 0 && i > point
            ? c == u'0'
            : c == u'#' || c == u'0' || c == u',' || i == point;
        if (!allowed)
            return false;
    }
    return true;
}

Shown shownOf(TField *f)
{
    if (ado::isTextFieldType(f->DataType()) && f->DataType() != ftGuid && f->DataType() != ftBlob)
        return Shown::StoredText;
    if (qobject_cast<TIntegerField *>(f))
        return Shown::WholeNumber;
    if (auto *n = qobject_cast<TNumericField *>(f); n && fixedDecimals(n->DisplayFormat()))
        return Shown::FixedNumber;
    return Shown::Formatted;
}

// Widest text of a column read straight from the store (-1: every cell is null): a text cell
// measured from its bytes, a number by the texts of its largest and smallest values alone.
// Nullopt when the font's digits and separators do not add up evenly, so that only laying out
// each value tells.
std::optional<int> widestFromStore(
    TDataSet *dataSet, TField *f, Shown shown, TextMeasure &measure, const WidthFitText &text)
{
    const ado::RowStore &store = dataSet->Rows();
    const int column = f->StoreColumn();
    const int count = dataSet->RecordCount();
    int widest = -1; // no cell with a value
    std::vector<int> others; // cells stored otherwise than the field holds them
    int highest = 0, lowest = 0;
    double high = 0, low = 0;
    SeenTexts seen;
    const auto measured = [&measure](QByteArrayView bytes) {
        const int w = measure.additiveWidth(bytes);
        return w >= 0 ? w : measure.width(QString::fromUtf8(bytes));
    };
    // A cell at visible position p; its text's bytes asked for only where the field shows text.
    const auto visit = [&](int p, int row, ado::CellType type, auto &&textBytes) {
        if (type == ado::CellType::Null)
            return;
        if (shown == Shown::StoredText) {
            if (type != ado::CellType::Text)
                others.push_back(p);
            else
                widest = std::max(widest, seen.width(textBytes(), measured));
            return;
        }
        // Only the count of whole digits and the sign tell widths apart, so the largest and the
        // smallest value are the widest of each sign.
        double v;
        if (type == ado::CellType::Integer)
            v = double(store.integer(column, row));
        else if (type == ado::CellType::Real && shown == Shown::FixedNumber)
            v = store.real(column, row);
        else
            v = std::nan("");
        if (std::isnan(v)) {
            others.push_back(p);
            return;
        }
        if (!highest || v > high)
            high = v, highest = p;
        if (!lowest || v < low)
            low = v, lowest = p;
    };
    if (dataSet->ShowsRowsInLoadOrder()) {
        // Every row in load order: the store's own walk, no look-up per cell.
        store.forEachCell(column, [&](int row, ado::CellType type, QByteArrayView bytes) {
            visit(row + 1, row, type, [bytes] { return bytes; });
        });
    } else {
        for (int p = 1; p <= count; ++p) {
            const int row = dataSet->BookmarkAt(p).row;
            visit(p, row, store.type(column, row), [&] { return store.bytes(column, row); });
        }
    }
    if (highest) {
        dataSet->SetRecNo(highest);
        const QString a = text(f);
        dataSet->SetRecNo(lowest);
        const QString b = text(f);
        if (!measure.uniform(QStringLiteral("0123456789-") + a + b))
            return std::nullopt;
        widest = std::max({ widest, measure.width(a), measure.width(b) });
    }
    for (int p : others) {
        dataSet->SetRecNo(p);
        widest = std::max(widest, measure.width(text(f)));
    }
    return widest;
}

} // namespace

QString widthFitText(TField *f)
{
    if (f->OnGetText)
        return f->DisplayText();
    if (auto *liczba = qobject_cast<TNumericField *>(f);
        liczba && !qobject_cast<TIntegerField *>(f))
        return FormatFloat(liczba->DisplayFormat(), f->AsFloat());
    if (auto *data = qobject_cast<TDateTimeField *>(f))
        return FormatDateTime(data->DisplayFormat(), f->AsDateTime());
    return f->AsString();
}

bool showsTimeOfDay(const QString &format)
{
    const TDateTime day(45000);
    const QString midnight = FormatDateTime(format, day);
    for (double part : { 0.25, 0.5 + 1.5 / 86400, 0.75 + 0.123 / 86400, 0.999 })
        if (FormatDateTime(format, TDateTime(day.Val + part)) != midnight)
            return true;
    return false;
}

namespace {

void fitColumns(TDataSet *dataSet, std::vector<WidthFitColumn> &columns, const QFont &font,
    const WidthFitText &text, bool shownAsFramesShow)
{
    TextMeasure measure(font);
    const int count = dataSet->RecordCount();
    for (WidthFitColumn &c : columns) {
        TField *f = c.field;
        if (!f)
            continue;
        auto consider = [&] { c.width = std::max(c.width, measure.width(text(f)) + c.extra); };
        // A display-text handler may show anything, also from other fields of the row: every
        // row is asked.
        const bool ownText = shownAsFramesShow && f->OnGetText;
        const int column = ownText ? -1 : f->StoreColumn();
        if (column >= 0 && shownAsFramesShow) {
            const Shown shown = shownOf(f);
            if (shown != Shown::Formatted) {
                if (const auto w = widestFromStore(dataSet, f, shown, measure, text)) {
                    if (*w >= 0)
                        c.width = std::max(c.width, *w + c.extra);
                    continue;
                }
            }
        }
        if (column < 0) {
            for (int p = 1; p <= count; ++p) {
                dataSet->SetRecNo(p);
                if (!f->IsNull())
                    consider();
            }
            continue;
        }
        for (int p : distinctPositions(dataSet, column, c.wholeDays)) {
            dataSet->SetRecNo(p);
            consider();
        }
    }
}

} // namespace

void fitColumnWidths(TDataSet *dataSet, std::vector<WidthFitColumn> &columns, const QFont &font)
{
    fitColumns(dataSet, columns, font, widthFitText, true);
}

void fitColumnWidths(TDataSet *dataSet, std::vector<WidthFitColumn> &columns, const QFont &font,
    const WidthFitText &text)
{
    fitColumns(dataSet, columns, font, text, false);
}

} // namespace ramka
