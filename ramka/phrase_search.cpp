/*
 * Turns what the user typed into a filter condition. phraseCondition asks phraseNumber whether the
 * phrase can be compared with integer columns and likeLiteral for its escaped form, then joins one
 * term for each usable column. The column names and the extra condition go in as they are; only
 * the phrase is escaped.
 */
#include "ramka/phrase_search.h"

namespace ramka {

QString likeLiteral(const QString &phrase)
{
    QString out;
    out.reserve(phrase.size() + 8);
    // Working character by character keeps the added brackets from being escaped again: "50%"
    // becomes "50[%]".
    for (const QChar c : phrase) {
        switch (c.unicode()) {
        case '\'': out += QStringLiteral("''"); break;
        case '%': out += QStringLiteral("[%]"); break;
        case '*': out += QStringLiteral("[*]"); break;
        case '[': out += QStringLiteral("[[]"); break;
        default: out += c;
        }
    }
    return out;
}

bool phraseNumber(const QString &phrase, int &number)
{
    if (phrase.isEmpty())
        return false;
    // Checked by hand because toLongLong would also accept a sign or blanks around the digits.
    for (const QChar c : phrase)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const qlonglong value = phrase.toLongLong(&ok);
    // 2147483647 still passes and 2147483648 does not. On failure number keeps its old value.
    if (!ok || value > std::numeric_limits<int>::max())
        return false;
    number = int(value);
    return true;
}

QString phraseCondition(const QString &phrase, const QStringList &columns,
                        const std::function<QString(const QString &literal)> &extra)
{
    if (phrase.isEmpty())
        return QString();
    int number = 0;
    const bool isNumber = phraseNumber(phrase, number);
    const QString literal = likeLiteral(phrase);
    QString cond;
    bool hasIntegerColumns = false;
    for (const QString &column : columns) {
        if (column.startsWith(QLatin1Char('#'))) {
            // Noted before the number check, because the last line must know that integer columns
            // were asked for even when none gave a term.
            hasIntegerColumns = true;
            if (!isNumber)
                continue;
            if (!cond.isEmpty())
                cond += QStringLiteral(" or ");
            // The number is written, not the phrase, so "007" searches for 7. Columns "nazwa" and
            // "#nr" with the phrase "12" give "(nazwa like '%12%'  or nr=12)".
            cond += column.mid(1) + QLatin1Char('=') + QString::number(number);
        } else {
            if (!cond.isEmpty())
                cond += QStringLiteral(" or ");
            cond += column + QStringLiteral(" like '%") + literal + QStringLiteral("%' ");
        }
    }
    const QString more = extra ? extra(literal) : QString();
    if (!more.isEmpty()) {
        if (!cond.isEmpty())
            cond += QStringLiteral(" or ");
        cond += more;
    }
    if (!cond.isEmpty())
        return QLatin1Char('(') + cond + QLatin1Char(')');
    // An empty condition would leave the list unfiltered, as if the phrase had matched everything.
    return hasIntegerColumns ? QStringLiteral("(id=0)") : QString();
}

} // namespace ramka
