#include "ramka/text_widths.h"

#include <QFontMetricsF>
#include <algorithm>

namespace ramka {

namespace {

// A cell's font, a bold one for system rows and the check glyphs' font, with room to spare; the
// texts of a few pages.
constexpr size_t kFonts = 4;
constexpr qsizetype kTexts = 4096;

} // namespace

qreal TextWidths::width(const QFont &font, const QString &text)
{
    auto measured = std::find_if(
        m_fonts.begin(), m_fonts.end(), [&](const Measured &m) { return m.font == font; });
    if (measured == m_fonts.end()) {
        if (m_fonts.size() >= kFonts)
            m_fonts.erase(m_fonts.begin());
        m_fonts.push_back({ font, {} });
        measured = std::prev(m_fonts.end());
    }
    if (const auto known = measured->widths.constFind(text); known != measured->widths.cend())
        return *known;
    if (measured->widths.size() >= kTexts)
        measured->widths.clear();
    const qreal w = QFontMetricsF(font).horizontalAdvance(text);
    measured->widths.insert(text, w);
    return w;
}

} // namespace ramka
