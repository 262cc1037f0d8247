// The summary row of a list: the sums of chosen number, money and duration columns over every
// loaded row, and their texts.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class Variant;

class TDataSet;

namespace ramka {

// The sum of one field and the variant type of its first non-Null value (1 while every value
// was Null). Durations (date-time values, type 7) add up their distance from 1900-01-01, on top
// of 1900-01-01 itself.
struct SummaryTotal
{
    QString field;
    int type = 1;
    double sum = 0;
};

// Walks the dataset from its first row to its last; raises when a name is no field of it.
std::vector<SummaryTotal> sumColumns(TDataSet *dataSet, const QStringList &fields);

// The words a duration needs.
struct SummaryWords
{
    QString days; // more than one day
    QString day;  // one day
};

// The text of a section: integer types the start plus the whole sum, money and floats in the
// number format, durations as "[days unit ]hh:nn" (the field czas_trw with the unit "d"), any
// other type nothing.
QString formatSummary(const QString &field, int type, double sum, const QString &start,
                      const QString &numberFormat, const SummaryWords &words);

// The text of a section from one value (a server-computed sum): integer types added to the
// start, numbers in the format added to the start, date-times as "[days <days word> ]hh:nn" of
// the value itself; any other type nothing.
QString formatSummaryValue(const Variant &value, const QString &start, const QString &numberFormat,
                           const QString &daysWord);

// A statement of sums over the list's statement: "select <sums> from ..." without the order by
// part, with the extra condition joined to its where part. The sum of "czas_trw" adds durations.
QString summaryQuery(const QString &sql, const QStringList &fields, const QString &condition);

} // namespace ramka
