// Fitting list columns to their widest cell text over the dataset's visible rows. Each distinct
// stored value is turned into its text once, and a text is measured by the advances of its
// characters where the font neither kerns nor joins them, so a million rows cost about what their
// distinct values do.
#pragma once

#include <QFont>
#include <QString>
#include <functional>
#include <vector>

class TDataSet;
class TField;

namespace ramka {

struct WidthFitColumn
{
    TField *field = nullptr; // none: the column keeps its width
    int width = 0; // the minimum in, the fitted width out
    int extra = 0; // added to a text's width (the cell's padding, an icon)
    bool wholeDays = false; // the text shows a date's day only: one text for each day
};

// Whether a date format's text changes with the time of day.
bool showsTimeOfDay(const QString &format);

// The text of a field in the dataset's current row, as fitting measures it.
using WidthFitText = std::function<QString(TField *)>;
// A cell's text as the list frames show it: the field's display-text handler's text where it has
// one, else a number other than an integer through its display format, a date through its own,
// anything else as its string.
QString widthFitText(TField *field);

// Widens each column to the widest of its non-null cells' text width + extra. Moves the dataset's
// current row; the caller keeps its position, scroll handlers and controls. With texts as
// widthFitText gives them, a text column is measured from its stored bytes and a number column by
// its largest and smallest values where the font allows; a field with a display-text handler is
// asked at every row.
void fitColumnWidths(TDataSet *dataSet, std::vector<WidthFitColumn> &columns, const QFont &font);
// The same with texts of the caller's own: each distinct value formatted and measured.
void fitColumnWidths(TDataSet *dataSet, std::vector<WidthFitColumn> &columns, const QFont &font,
    const WidthFitText &text);

} // namespace ramka
