// A list's layout as each user keeps it in ust_form: the rows of its sort, its date range and
// its columns written through the host's "zap_ust" procedure, the columns restored from the
// rows "pob_ust2" reads, the snapshot that tells whether the columns changed, the designed
// layout a reset brings back, and the flag of the once-only width fit.
#pragma once

#include "ramka/ramka_types.h"

#include "platform/rtl/variant.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

class TADOConnection;
class TADOStoredProc;
class TColumn;
class TControl;
class TDataSet;
class TDBGridColumns;

namespace ramka {

// What every row of one list's layout is stored under.
struct LayoutKeys
{
    QString form; // @form: the list's settings key
    int userId = 0; // @id_u
    QString moduleCode; // @kod_dll
    QString frame; // @menu: the frame's component name
};

// Sets the keys of a save on the procedure (before any row).
void setLayoutKeys(TADOStoredProc *procedure, const LayoutKeys &keys);
// One row each; the procedure runs through the runtime services.
void writeSortRow(TADOStoredProc *procedure, const LayoutKeys &keys, const QString &sortText,
    const QString &sortColumn, int order);
// dateKind, from and to may be Null.
void writeDateRangeRow(TADOStoredProc *procedure, const LayoutKeys &keys, int presetCode,
    const Variant &dateKind, const Variant &from, const Variant &to);
// One row per column in grid order, but the column of skipField; widths less funnelWidth.
void writeColumnRows(TADOStoredProc *procedure, const LayoutKeys &keys, TDBGridColumns *columns,
    int funnelWidth, const QString &skipField);

// The user's stored columns and sort of the list go; its date range stays.
void deleteColumnAndSortRows(const LayoutKeys &keys);

// The grid's columns as they stand: index, field, title, width, visibility, key, alignment.
std::vector<TUstKolumna> columnSnapshot(TDBGridColumns *columns);
// Whether a column moved, changed its field, visibility or width since the snapshot.
bool columnsChanged(const std::vector<TUstKolumna> &snapshot, TDBGridColumns *columns);

// Lays the columns out as the stored rows (nazwa, napis, szerokosc, czy_widoczny, wyrownanie)
// give them, in the rows' order; widths grow by funnelWidth and stay below maxWidth. Stored
// columns the grid no longer has are skipped; designed columns the rows lack follow them (the
// column of firstField first), grown by funnelWidth too when widenUnstored. A title of plain
// text keeps its caption.
void applyStoredColumns(TDataSet *rows, TDBGridColumns *columns, int funnelWidth, int maxWidth,
    const QString &firstField, bool widenUnstored = false);

// Titles that are text keys ("Resstrings_IDS_...") show their texts; a column hide says of
// (by its index) goes hidden.
void translateColumnTitles(
    TDBGridColumns *columns, const std::function<bool(int, TColumn *)> &hide = nullptr);

// The key the user's once-only width fit of the frame is kept under in ustawienia: the names
// of its parents up to its form, and its own.
QString widthFitKey(const TControl *frame);
// Whether the user's width fit under the key is still to come (no flag "1" stored for it).
bool widthFitPending(const QString &key, TADOConnection *connection);
// Stores that the user's width fit under the key is done.
void storeWidthFitDone(const QString &key, TADOConnection *connection);

// The designed layout back: entries whose field the grid lacks are dropped (and the rest
// renumbered) when the counts differ; each entry then sets its column, visibility only when
// withVisibility. An entry that cannot be applied is skipped.
void restoreDesignedLayout(
    std::deque<TUstKolumna> &design, TDBGridColumns *columns, bool withVisibility);

} // namespace ramka
