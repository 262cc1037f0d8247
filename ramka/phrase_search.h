// The phrase search of a list: the dataset filter condition that keeps the rows in which one of
// the searched columns contains the phrase (text columns) or equals it (integer columns). The
// phrase is taken literally: quotes, wildcards and brackets in it match only themselves.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace ramka {

// The phrase as it may stand inside a quoted like pattern: "'" doubled, "%", "*" and "[" as
// "[%]", "[*]" and "[[]".
QString likeLiteral(const QString &phrase);

// A phrase of decimal digits only that fits a 32-bit integer; "007" is 7, "-7" is no number.
bool phraseNumber(const QString &phrase, int &number);

// The condition for the phrase over the searched columns (a name with a leading "#" is an
// integer column, compared for equality), joined by " or " in parentheses; the extra condition
// (given the phrase as likeLiteral gives it) joins them. Only integer columns and a phrase that
// is no number give "(id=0)", which no row meets. An empty phrase gives "".
QString phraseCondition(const QString &phrase, const QStringList &columns,
                        const std::function<QString(const QString &literal)> &extra = {});

} // namespace ramka
