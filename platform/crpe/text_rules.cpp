/*
 * Replaces unpaired surrogates one unit for one, so the text's length never changes.
 */
#include "platform/crpe/text_rules.h"

namespace crpe {

QString wellFormed(const QString &s)
{
    if (!anySurrogate(s))
        return s;
    // Looks at neighbours in s: of D800 D800 DC00, only the first is lone.
    const auto lone = [&](qsizetype i) {
        return s[i].isHighSurrogate()
            ? i + 1 == s.size() || !s[i + 1].isLowSurrogate()
            : s[i].isLowSurrogate() && (i == 0 || !s[i - 1].isHighSurrogate());
    };
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i].isSurrogate() && lone(i)) {
            // Null means nothing is replaced yet, so a text of intact pairs is never copied.
            if (out.isNull())
                out = s;
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    return out.isNull() ? s : out;
}

} // namespace crpe
