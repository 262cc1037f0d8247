// Text rules of the list frame that need nothing but text: edit-window captions from a
// template, the sort clause of a column, the key of the once-per-list width fitting, and the
// one-line form of a cell text.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ramka {

// The text of a field of the current row, or nullopt when there is no such field.
using FieldText = std::function<std::optional<QString>(const QString &field)>;

// Fills "%<field>" placeholders of the template; a placeholder ends at a blank or a line feed.
// Each placeholder of the template is filled once: values put in are never scanned again, so a
// value holding its own placeholder stays as it is. A field that does not exist gives "" and
// its name is appended to missing.
QString fillCaptionTemplate(
    const QString &templ, const FieldText &fieldText, QStringList *missing = nullptr);

// The ADO sort text for a click on column `field`: the column's substitutions
// ("<column>;<sort expression>") or the column itself, each with the direction, then the id
// tie-break in the same direction ("nazwa ASC,id  ASC"). Toggles `descending` as the header does.
QString sortClause(const QString &field, const QStringList &substitutions, bool &descending);

// The key of the width-fitting flag: the names of the frame's parents from the nearest up to
// and including the first form, each followed by "_", outermost first ("<form>_..._<parent>_").
// parents[0] is the frame's parent; formIndex is the index of the form among them.
QString widthKey(const QStringList &parents, int formIndex, const QString &frameName);

// A cell text on one line: line breaks become one blank, "&" is doubled for DrawText.
QString flattenCellText(const QString &text);

// The display format of a number column shown with the given decimal places: "4", "3" and "0"
// as they say, anything else two.
QString numberDisplayFormat(const QString &decimals);

} // namespace ramka
