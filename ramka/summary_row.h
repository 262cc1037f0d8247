// The summary row under a list's grid (the parts' PodsumowanieHeader): one header section per
// grid column, holding the sums of the columns a derived list chose (KolumnyPodsumowania, field
// names whose objects hold each sum's section), kept under their columns when columns move or
// hide. Both list frames keep their row through these steps.
#pragma once

#include <QString>
#include <functional>

class TDataSet;
class TDBGridColumns;
class THeaderControl;
class TStringList;

namespace ramka {

struct ListFrameParts;

// The first grid column of the field, among the visible ones unless hiddenToo; -1 when none.
int columnOfField(TDBGridColumns *columns, const QString &field, bool hiddenToo);

// The section that shows the field's sum; -1 when the field is not summed or there is no list.
int summarySection(const ListFrameParts &parts, const QString &field);

// The number format of a money or float sum: the field's display format, else "0.00". Invoice
// prices (the field "cena" of an invoice list) follow the precision field "pp" of the row.
QString summaryNumberFormat(TDataSet *dataSet, const QString &field, bool invoicePrices);

// The text of a section (integers, money and floats in the format of the list's field,
// durations in days and hh:nn).
QString summaryText(const ListFrameParts &parts, const QString &field, int type, double sum,
    const QString &start, bool invoicePrices);

// Empties the sections of the grid's columns, sums the summed fields over every row of the list
// and writes each sum (through decorate, given the text and the field) into the section of its
// visible column, which becomes the entry's object. The list's controls are disabled and its
// current row kept meanwhile. Raises when a summed name is no field of the list.
void recalculateSummary(ListFrameParts &parts, TDBGridColumns *columns, bool invoicePrices,
    const std::function<QString(const QString &text, const QString &field)> &decorate);

// A column moved to `column`: the sum of its field goes with it, trading places with the sum
// that stood there.
void followMovedColumn(ListFrameParts &parts, TDBGridColumns *columns, int column);

// The sections of hidden grid columns take no room.
void hideSectionsOfHiddenColumns(ListFrameParts &parts, TDBGridColumns *columns);

// Puts the text of the section where the summary's menu popped up on the clipboard (on a border
// the section to the right wins); nothing when no section is there.
void copySummarySection(ListFrameParts &parts);

} // namespace ramka
