#include "ramka/column_width_fit.h"

#include "platform/ado/db.h"
#include "platform/rtl/sysutils.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace ramka {

namespace {

// Text widths as the font lays the texts out. A text whose characters all have whole-pixel
// advances, with no neighbouring pair that kerns or joins, is as wide as their sum; any other
// text is laid out, once.
class TextMeasure
{
public:
    explicit TextMeasure(const QFont &font)
        : m_metrics(font), m_exact(font), m_indexOf(0x10000, 0),
          m_pairs(size_t(kChars) * kChars, -1)
    {}

    int width(const QString &text)
    {
        int sum = 0;
        int previous = -1;
        for (const QChar ch : text) {
            const int i = indexOf(ch.unicode());
            if (i < 0 || (previous >= 0 && !pairAdds(previous, i)))
                return laidOut(text);
            sum += m_advance[size_t(i)];
            previous = i;
        }
        return sum;
    }

private:
    static constexpr int kChars = 512;

    int indexOf(char16_t c)
    {
        const int known = m_indexOf[c];
        if (known != 0)
            return known > 0 ? known - 1 : -1;
        const QChar ch(c);
        const QChar::Category category = ch.category();
        if (ch.isSurrogate() || ch.isMark() || category == QChar::Other_Control
            || category == QChar::Other_Format || m_chars.size() >= size_t(kChars)) {
            m_indexOf[c] = -1;
            return -1;
        }
        const QString one(ch);
        const qreal exact = m_exact.horizontalAdvance(one);
        const int advance = m_metrics.horizontalAdvance(one);
        if (exact != std::round(exact) || advance != int(exact)) {
            m_indexOf[c] = -1;
            return -1;
        }
        m_chars.push_back(c);
        m_advance.push_back(advance);
        m_indexOf[c] = int16_t(m_chars.size());
        return int(m_chars.size()) - 1;
    }

    bool pairAdds(int a, int b)
    {
        int8_t &known = m_pairs[size_t(a) * kChars + size_t(b)];
        if (known < 0) {
            const QChar both[] = {QChar(m_chars[size_t(a)]), QChar(m_chars[size_t(b)])};
            const QString pair(both, 2);
            known = m_metrics.horizontalAdvance(pair) == m_advance[size_t(a)] + m_advance[size_t(b)];
        }
        return known == 1;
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

    QFontMetrics m_metrics;
    QFontMetricsF m_exact;
    std::vector<int16_t> m_indexOf; // by code unit: 0 not seen, -1 not additive, else index + 1
    std::vector<char16_t> m_chars;
    std::vector<int> m_advance;
    std::vector<int8_t> m_pairs; // -1 not tried, 0 kerns or joins, 1 adds up
    QHash<QString, int> m_measured;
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

} // namespace

bool showsTimeOfDay(const QString &format)
{
    const TDateTime day(45000);
    const QString midnight = FormatDateTime(format, day);
    for (double part : {0.25, 0.5 + 1.5 / 86400, 0.75 + 0.123 / 86400, 0.999})
        if (FormatDateTime(format, TDateTime(day.Val + part)) != midnight)
            return true;
    return false;
}

void fitColumnWidths(TDataSet *dataSet, std::vector<WidthFitColumn> &columns, const QFont &font,
                     const WidthFitText &text)
{
    TextMeasure measure(font);
    const int count = dataSet->RecordCount();
    for (WidthFitColumn &c : columns) {
        TField *f = c.field;
        if (!f)
            continue;
        auto consider = [&] {
            c.width = std::max(c.width, measure.width(text(f)) + c.extra);
        };
        const int column = f->StoreColumn();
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

} // namespace ramka
