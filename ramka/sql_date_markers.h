// Rewriting a list's SQL for its date range: the date markers become literal bounds, and the
// date column of the lower bound can be exchanged for another one.
#pragma once

#include "platform/rtl/datetime.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace ramka {

// One marker as replaced; a parameter of the same name takes the same value.
struct DateMarkerValue
{
    QString parameter; // "okres_od", "okres_do1", ...
    bool isNumber = true;
    int number = 0; // a day number (from) or the open-end marker 65535 / 1000000
    TDateTime moment; // the end moment when !isNumber
};

// The precision of the list's parameter of that name, or nullopt when the list has none.
using ParameterPrecision = std::function<std::optional<int>(const QString &name)>;

// Replaces the markers :okres_od, :okres_do, :okres_od1, :okres_do1, :okres_od2, :okres_do2
// whose parameter exists: a start by its whole-day number - 2 (the server's day count), an end
// by a convert(...) of the moment, or, for an open end, by 65535 for a smalldatetime parameter
// (precision 16), else 1000000. Only whole markers are replaced: ":okres_od" never touches
// ":okres_od1". `values` receives what each replaced marker's parameter is to hold.
QString replaceDateMarkers(const QString &sql, TDateTime from, TDateTime endMoment,
    const ParameterPrecision &precision, std::vector<DateMarkerValue> *values = nullptr);

// Exchanges the date column that the where clause bounds with ">= :okres_od" (or ">= @okres_od")
// for newColumn, everywhere in the where clause. Whole names only, outside string literals;
// the rest of the text keeps its case.
QString exchangeDateColumn(const QString &sql, const QString &newColumn);

} // namespace ramka
