/*
 * Rewrites a list's SQL text for a date range in two separate passes, each returning a new string.
 * One puts literal values in place of the markers and can report them, so that parameters are set
 * to the same values; the other finds the column tested by the lower bound and exchanges it. The
 * exchange searches for the very marker that the replacement removes, so for the colon form
 * exchangeDateColumn has to run before replaceDateMarkers.
 */
#include "ramka/sql_date_markers.h"

#include "platform/rtl/sysutils.h"

#include <cmath>

namespace ramka {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@')
        || c == QLatin1Char('#') || c == QLatin1Char('$');
}

// Characters of a column reference: a name, possibly qualified ("z.data_zlec").
bool isColumnChar(QChar c)
{
    return isNameChar(c) || c == QLatin1Char('.');
}

// For each position: whether it lies inside a '...' literal (quotes doubled inside).
std::vector<bool> literalMask(const QString &text)
{
    std::vector<bool> mask(text.size(), false);
    bool inside = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The quotes themselves are marked too. A doubled quote closes and reopens the literal, so
        // 'a''b' is marked over all six characters and the state after it is right without a
        // special case.
        if (text[i] == QLatin1Char('\'')) {
            mask[i] = true;
            inside = !inside;
            continue;
        }
        mask[i] = inside;
    }
    return mask;
}

// Replaces every whole occurrence of marker (not followed by a name character).
QString replaceWholeMarker(const QString &text, const QString &marker, const QString &by)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(marker, from);
        if (at < 0)
            break;
        const qsizetype after = at + marker.size();
        out += QStringView(text).mid(from, at - from);
        // Searching for ":okres_od" also hits ":okres_od1"; the "1" that follows is a name
        // character, so the marker is copied unchanged and left for its own turn.
        if (after < text.size() && isNameChar(text[after]))
            out += marker;
        else
            out += by;
        // The search goes on behind the marker in the source text, so inserted text is never
        // scanned again.
        from = after;
    }
    out += QStringView(text).mid(from);
    return out;
}

// First case-insensitive occurrence of word outside literals, standing as a word of its own.
qsizetype findKeyword(const QString &text, const std::vector<bool> &mask, const QString &word)
{
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + word.size();
        if (mask[at])
            continue;
        // The dot counts as part of the word here, so a qualified name such as "z.where" is not
        // taken for the keyword.
        if (at > 0 && isColumnChar(text[at - 1]))
            continue;
        if (after < text.size() && isColumnChar(text[after]))
            continue;
        return at;
    }
    return -1;
}

} // namespace

QString replaceDateMarkers(const QString &sql, TDateTime from, TDateTime endMoment,
    const ParameterPrecision &precision, std::vector<DateMarkerValue> *values)
{
    static const char *const kOrder[]
        = { "okres_od", "okres_do", "okres_od1", "okres_do1", "okres_od2", "okres_do2" };
    QString text = sql;
    for (const char *name : kOrder) {
        const QString parameter = QString::fromLatin1(name);
        const std::optional<int> prec = precision(parameter);
        // Without a parameter the marker stays in the text and no value is reported.
        if (!prec)
            continue;
        DateMarkerValue value;
        value.parameter = parameter;
        QString by;
        if (parameter.startsWith(QLatin1String("okres_od"))) {
            // TDateTime counts days from 30 December 1899, SQL Server from 1 January 1900, hence
            // the 2: 45292.75 becomes 45290. The time of day is dropped.
            value.number = int(std::floor(from.Val)) - 2;
            by = QString::number(value.number);
        } else if (std::floor(endMoment.Val) < 1) {
            // 65535 is the last day a smalldatetime can hold; the larger number would overflow it.
            value.number = *prec == 16 ? 65535 : 1000000;
            by = QString::number(value.number);
        } else {
            // Style 120 is read the same way under any language or date order of the server
            // session.
            value.isNumber = false;
            value.moment = endMoment;
            by = QLatin1String(" convert(datetime,'")
                + FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), endMoment)
                + QLatin1String("',120) ");
        }
        // Reported for each existing parameter, even when its marker does not occur in the text.
        if (values)
            values->push_back(value);
        text = replaceWholeMarker(text, QLatin1Char(':') + parameter, by);
    }
    return text;
}

QString exchangeDateColumn(const QString &sql, const QString &newColumn)
{
    const std::vector<bool> mask = literalMask(sql);
    const qsizetype where = findKeyword(sql, mask, QStringLiteral("where"));
    if (where < 0)
        return sql;
    // The clause starts one character after the keyword, as the rewriting always did.
    const qsizetype clauseStart = qMin(where + 6, sql.size());

    // The bound: "<column> >= :okres_od", or the same with "@".
    qsizetype bound = -1;
    // The colon form is sought through the whole clause before the "@" form is tried.
    for (const char *form : { ">= :okres_od", ">= @okres_od" }) {
        const QString f = QString::fromLatin1(form);
        for (qsizetype at = sql.indexOf(f, clauseStart, Qt::CaseInsensitive); at >= 0;
             at = sql.indexOf(f, at + 1, Qt::CaseInsensitive)) {
            // A hit at the very start of the clause has no room for a column before it.
            if (!mask[at] && at > clauseStart) {
                bound = at;
                break;
            }
        }
        if (bound >= 0)
            break;
    }
    if (bound < 0)
        return sql;

    // The column: read backwards from the last character before the blanks that precede ">=".
    qsizetype end = bound - 1;
    while (end >= clauseStart && sql[end].isSpace())
        --end;
    qsizetype start = end;
    const auto stops = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t')
            || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('\r');
    };
    while (start >= clauseStart && !stops(sql[start]))
        --start;
    const QString oldColumn = sql.mid(start + 1, end - start);
    if (oldColumn.isEmpty() || newColumn.isEmpty())
        return sql;

    // Everything from here to the end of the text counts as the clause, so the column is exchanged
    // in a following order by as well.
    QString out = sql.left(clauseStart);
    qsizetype i = clauseStart;
    while (i < sql.size()) {
        // A token starts only where no column character precedes it and is compared whole: with
        // the old column "data", both "z.data" and "data_zlec" stay. Characters inside literals
        // fall through to the plain copy below.
        if (!mask[i] && isColumnChar(sql[i]) && (i == 0 || !isColumnChar(sql[i - 1]))) {
            qsizetype j = i;
            while (j < sql.size() && isColumnChar(sql[j]) && !mask[j])
                ++j;
            const QStringView token = QStringView(sql).mid(i, j - i);
            if (token.compare(oldColumn, Qt::CaseInsensitive) == 0)
                out += newColumn;
            else
                out += token;
            i = j;
            continue;
        }
        out += sql[i];
        ++i;
    }
    return out;
}

} // namespace ramka
