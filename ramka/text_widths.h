// The widths of the texts a list draws, kept for the fonts they were measured in: a list shows
// the same names, places and flags row after row, and paints its page again on every scroll.
#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <vector>

namespace ramka {

class TextWidths
{
public:
    // The text's advance in the font, as QFontMetricsF gives it.
    qreal width(const QFont &font, const QString &text);

private:
    struct Measured
    {
        QFont font;
        QHash<QString, qreal> widths;
    };
    std::vector<Measured> m_fonts;
};

} // namespace ramka
