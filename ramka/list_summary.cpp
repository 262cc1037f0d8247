/*
 * Computes and words the sums under a list, in two ways. Either sumColumns adds up the loaded rows
 * and formatSummary words each total, or summaryQuery builds a statement that lets the server add
 * and formatSummaryValue words the value that comes back. Both ways carry a duration as a
 * date-time counted from 1900-01-01, which is day 2 of TDateTime, so the same 2 is added or taken
 * off throughout.
 */
#include "ramka/list_summary.h"

#include "funkcje/text_utils.h"

#include "platform/ado/db.h"
#include "platform/rtl/sysutils.h"

#include <cmath>

namespace ramka {

std::vector<SummaryTotal> sumColumns(TDataSet *dataSet, const QStringList &fields)
{
    std::vector<SummaryTotal> totals;
    // Fields are looked up once, before the walk; f[i] belongs to totals[i].
    std::vector<TField *> f;
    for (const QString &name : fields) {
        totals.push_back({name, varNull, 0});
        f.push_back(dataSet->FieldByName(name));
    }
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        for (size_t i = 0; i < totals.size(); ++i) {
            const Variant v = f[i]->Value();
            SummaryTotal &t = totals[i];
            // The first value that is not Null fixes the type for the column; until then each row
            // tries again.
            if (t.type == varNull)
                t.type = v.IsNull() ? int(varNull) : int(v.VarType());
            // The base day goes in once and each value adds only its distance from it: 2.5 and
            // 2.25 (12 and 6 hours) give 2 + 0.5 + 0.25 = 2.75, which is 18 hours.
            if (t.type == varDate) {
                if (t.sum == 0)
                    t.sum = 2;
                if (!v.IsNull())
                    t.sum += v.toDouble() - 2;
            } else if (v.IsNumeric()) {
                // Texts give no sum (their section stays empty) rather than an error.
                t.sum += v.toDouble();
            }
        }
    }
    return totals;
}

QString formatSummary(const QString &field, int type, double sum, const QString &start,
                      const QString &numberFormat, const SummaryWords &words)
{
    switch (type) {
    case varSmallint:
    case varInteger:
    case varBoolean:
        // The sum is cut toward zero before the start is added: start "10" and sum 7.0 give "17".
        // A start that is no number counts as 0.
        return QString::number(StrToIntDef(start, 0) + qint64(std::trunc(sum)));
    case varSingle:
    case varDouble:
    case varCurrency:
    case 271:
        return FormatFloat(numberFormat.isEmpty() ? QStringLiteral("0.00") : numberFormat,
                           sum + StrToFloatDef(start, 0));
    case varDate: {
        TDateTime total(sum);
        ZaokraglijDoMinuty(total, true);
        // Days and time both come from the total as ZaokraglijDoMinuty leaves it, so they agree. A
        // total of 4.5 gives 4 - 2 = 2 days and "12:00".
        const int days = int(std::trunc(total.Val)) - 2;
        QString unit;
        if (field == QLatin1String("czas_trw"))
            unit = QStringLiteral("d");
        else if (days > 1)
            unit = words.days;
        else if (days == 1)
            unit = words.day;
        const QString time = FormatDateTime(QStringLiteral("hh:nn"), total);
        if (days <= 0)
            return time;
        return QString::number(days) + QLatin1Char(' ') + unit + QLatin1Char(' ') + time;
    }
    default:
        return QString();
    }
}

// Unlike formatSummary it does not pass the moment through ZaokraglijDoMinuty and has one word for
// any number of days: 3.25 gives "1 <daysWord> 06:00".
QString formatSummaryValue(const Variant &value, const QString &start, const QString &numberFormat,
                           const QString &daysWord)
{
    if (value.IsNull())
        return QString();
    switch (value.VarType()) {
    case varSmallint:
    case varInteger:
    case varBoolean:
        return QString::number(value.toInt() + StrToIntDef(start, 0));
    case varSingle:
    case varDouble:
    case varCurrency:
        return FormatFloat(numberFormat.isEmpty() ? QStringLiteral("0.00") : numberFormat,
                           StrToFloatDef(start, 0) + value.toDouble());
    case varDate: {
        const TDateTime moment(value.toDouble());
        const int days = int(std::trunc(moment.Val)) - 2;
        const QString time = FormatDateTime(QStringLiteral("hh:nn"), moment);
        if (days < 1)
            return time;
        return QString::number(days) + QLatin1Char(' ') + daysWord + QLatin1Char(' ') + time;
    }
    default:
        return QString();
    }
}

QString summaryQuery(const QString &sql, const QStringList &fields, const QString &condition)
{
    // The search is case-sensitive and takes the first match, so the statement needs its keywords
    // in lower case and no "from" inside its column list.
    const int from = sql.indexOf(QLatin1String("from"));
    const QString rest = from < 0 ? QString() : sql.mid(from);
    QString list;
    for (const QString &name : fields) {
        // SQL Server does not sum datetime values, so they are added as floats. Its day 0 is
        // 1900-01-01, so the sum cast back is the base day plus the duration, as
        // formatSummaryValue expects.
        const QString term = name == QLatin1String("czas_trw")
                ? QStringLiteral("cast(sum(cast(") + name + QStringLiteral(" as float)) as datetime) as ")
                        + name + QLatin1Char(' ')
                : QStringLiteral("sum(") + name + QStringLiteral(") as ") + name + QLatin1Char(' ');
        // Each term goes in front, so fields a, b come out as "sum(b) as b ,sum(a) as a ". Read
        // the results by name, not by position.
        list = list.isEmpty() ? term : term + QLatin1Char(',') + list;
    }
    QString statement = QStringLiteral("select ") + list + rest;
    // The order part must go before the condition is added, or the condition would land behind it.
    if (const int order = statement.indexOf(QLatin1String("order by")); order >= 0)
        statement.truncate(order);
    if (!condition.isEmpty()) {
        // The parentheses keep an "or" inside the condition from widening the existing where part.
        if (statement.contains(QLatin1String("where")))
            statement += QStringLiteral(" and (") + condition + QStringLiteral(") ");
        else
            statement += QStringLiteral(" where ") + condition + QLatin1Char(' ');
    }
    return statement;
}

} // namespace ramka
