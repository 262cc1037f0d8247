// A list's column-value filters and the columns of its phrase search, made from its grid columns
// and dataset fields, and the menu of searched columns on the filter strip. Both list frames
// build and use them through these steps.
#pragma once

#include "platform/vcl/controls.h"

#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;
class TDBGridColumns;
class TFilterCollector;
class TMenuItem;
class TPopupMenu;
class TStringList;
class TWinControl;

namespace ramka {

struct ListFrameParts;

// What a list's filters take besides its parts.
struct ColumnFilterOptions
{
    bool numberPairs = false; // the column "numer" sorts its values as "n/m"
    TMouseEvent onOK; // the list's OK of a pop-up
    std::function<int()> titleHeight; // a grid that is no virtual DB grid: its title row
};

// Drops the list's filters and makes one per grid column over its rows, in column order: the
// frame's check column as a yes/no filter; a calculated or lookup field, a column without a
// field and the columns named in KolumnyBezFiltru (compared with case) keep their slot but
// offer no filter.
void createColumnFilters(ListFrameParts &parts, TDBGridColumns *columns, TWinControl *grid,
    const ColumnFilterOptions &options);

// The phrase-search columns: with fromMenu and a menu whose first item ("all columns") is not
// checked, the checked items ("#" in front of an integer column); otherwise every text or
// integer data field shown in a visible grid column and not named in excluded (names compared
// without case).
QStringList phraseColumns(bool fromMenu, TPopupMenu *menu, TDataSet *dataSet,
    TDBGridColumns *columns, const QStringList &excluded = {});

// Item 0 of an empty phrase menu, "(all)" in the user's language, checked.
TMenuItem *addAllColumnsPhraseItem(TPopupMenu *menu);

// Rebuilds the menu's column items (item 0 stays): one per searched column that has a grid
// column with a title, captioned with that title (translated when it is a message key), checked
// as it was before; item 0 is checked when nothing else is. No items yet: nothing to do.
void rebuildPhraseMenu(TPopupMenu *menu, const QStringList &columns, TDBGridColumns *gridColumns,
    const TNotifyEvent &onClick);

// A click on an item of the menu: toggles it, item 0 and the column items excluding each other.
// False, and nothing changes, when it would leave no item checked.
bool togglePhraseMenuItem(TPopupMenu *menu, TMenuItem *item);

// The picture of the menu's button: 3 when every column is searched, 4 when some are chosen;
// -1 while the menu has no items.
int phraseMenuImage(TPopupMenu *menu);

// Filters the rows by the phrase (empty: none) and its condition. A condition the dataset cannot
// take (a derived list's extra part) is dropped and said with errorTitle, and the list shows
// without it.
void filterByPhrase(TFilterCollector &collector, const QString &phrase, const QString &condition,
    const QString &errorTitle);

// The phrase search on a list's parts. The searched columns (KolumnyWyszukiwania) get those
// phraseColumns gives from the list's menu and rows.
void addPhraseColumns(ListFrameParts &parts, TDBGridColumns *columns, bool fromMenu,
    const QStringList &excluded = {});
// The menu rebuilt from the searched columns.
void rebuildPhraseMenu(ListFrameParts &parts, TDBGridColumns *columns, const TNotifyEvent &onClick);
// A click on an item of the menu; when it changed the menu, the searched columns follow it.
bool choosePhraseColumn(ListFrameParts &parts, TMenuItem *item, TDBGridColumns *columns,
    const QStringList &excluded = {});
// The phrase typed into the strip's edit; none while the edit shows its prompt in italics.
QString typedPhrase(const ListFrameParts &parts);
// Filters the rows by the typed phrase over the searched columns, the list's extra condition
// given the phrase as extra wants it (likeLiteral or as typed).
void filterByTypedPhrase(ListFrameParts &parts, bool extraTakesLiteral,
    const std::function<QString(const QString &phrase)> &extra, const QString &errorTitle);
// The menu's button shows whether every column is searched.
void showPhraseMenuImage(ListFrameParts &parts);

} // namespace ramka
