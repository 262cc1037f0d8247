/*
 * Holds string rules with no state of their own: each function works from its arguments alone,
 * apart from the field lookup the caller passes in and the direction flag sortClause flips. They
 * can be called in any order. Results depend on exact, case-sensitive text, so the separators and
 * the order of the replacements matter.
 */
#include "ramka/list_text_rules.h"

#include <map>

namespace ramka {

QString fillCaptionTemplate(const QString &templ, const FieldText &fieldText, QStringList *missing)
{
    std::map<QString, QString> known;
    QString out;
    out.reserve(templ.size());
    qsizetype i = 0;
    while (i < templ.size()) {
        if (templ[i] != QLatin1Char('%')) {
            out += templ[i++];
            continue;
        }
        // The name runs to the next blank or line feed, so punctuation belongs to it: "%nazwa, x"
        // asks for the field "nazwa,".
        qsizetype j = i + 1;
        while (j < templ.size() && templ[j] != QLatin1Char(' ') && templ[j] != QLatin1Char('\n'))
            ++j;
        const QString field = templ.mid(i + 1, j - i - 1);
        // Each name is looked up once and its text reused, so a missing field is reported once
        // however often it appears.
        auto it = known.find(field);
        if (it == known.end()) {
            const std::optional<QString> value = fieldText(field);
            if (!value && missing)
                missing->append(field);
            it = known.emplace(field, value.value_or(QString())).first;
        }
        out += it->second;
        // j stands on the blank or line feed, which the next round copies to the output.
        i = j;
    }
    return out;
}

QString sortClause(const QString &field, const QStringList &substitutions, bool &descending)
{
    // The clause uses the direction as passed in; the flag is flipped only for the next click.
    const QString dir = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    QString clause = field;
    bool matched = false;
    for (const QString &entry : substitutions) {
        const QStringList parts = entry.split(QLatin1Char(';'));
        if (parts.size() != 2 || parts[0] != field)
            continue;
        // The first match replaces the column and later ones follow it. For field "a" with "a;b"
        // and "a;c", ascending, the result is "b ASC, c ASC,id  ASC".
        if (!matched)
            clause = parts[1];
        else
            clause += QStringLiteral(", ") + parts[1];
        clause += dir;
        matched = true;
    }
    if (!matched)
        clause = field + dir;
    descending = !descending;
    return clause + QStringLiteral(",id ") + dir;
}

QString widthKey(const QStringList &parents, int formIndex, const QString &frameName)
{
    if (parents.isEmpty())
        return QString();
    QString key;
    // A negative formIndex means no form was found, and then all parents count; otherwise it must
    // be a valid index into parents. Parents "p", "f" with index 1 give "p_", then "f_p_".
    const int last = formIndex >= 0 ? formIndex : int(parents.size()) - 1;
    for (int i = 0; i <= last && i < parents.size(); ++i)
        key = parents[i] + QLatin1Char('_') + key;
    constexpr int kLimit = 48;
    // A key that is too long drops the names in between and keeps the form, the nearest parent and
    // the frame. If the form is itself the nearest parent, the key is only cut to 48 characters
    // below.
    if (key.size() > kLimit && formIndex >= 0 && parents[0] != parents[formIndex])
        key = parents[formIndex] + QLatin1Char('_') + parents[0] + QLatin1Char('_') + frameName;
    if (key.size() > kLimit)
        key.truncate(kLimit);
    return key;
}

QString flattenCellText(const QString &text)
{
    // Most cells have neither: no copy for them.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('&')))
        return text;
    QString t = text;
    // "\r\n" must go first, or its "\r" would stay in the text. The next two take in one blank
    // beside the break, so "a \nb" gives "a b" with a single blank.
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1String(" \n"), QLatin1String(" "));
    t.replace(QLatin1String("\n "), QLatin1String(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('&'), QLatin1String("&&"));
    return t;
}

// The leading comma asks for thousands separators. The argument is compared as text, so an empty
// one gives two places.
QString numberDisplayFormat(const QString &decimals)
{
    if (decimals == QLatin1String("4"))
        return QStringLiteral(",0.0000");
    if (decimals == QLatin1String("3"))
        return QStringLiteral(",0.000");
    if (decimals == QLatin1String("0"))
        return QStringLiteral(",0");
    return QStringLiteral(",0.00");
}

} // namespace ramka
