#include "ramka/list_summary.h"

#include "funkcje/text_utils.h"

#include "platform/ado/db.h"
#include "platform/rtl/sysutils.h"

#include <cmath>

namespace ramka {

std::vector<SummaryTotal> sumColumns(TDataSet *dataSet, const QStringList &fields)
{
    std::vector<SummaryTotal> totals;
    std::vector<TField *> f;
    for (const QString &name : fields) {
        totals.push_back({name, varNull, 0});
        f.push_back(dataSet->FieldByName(name));
    }
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        for (size_t i = 0; i < totals.size(); ++i) {
            const Variant v = f[i]->Value();
            SummaryTotal &t = totals[i];
            if (t.type == varNull)
                t.type = v.IsNull() ? int(varNull) : int(v.VarType());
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

} // namespace ramka
