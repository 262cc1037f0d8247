/*
 * Builds the per-column filters of a list frame and runs its phrase search. The phrase menu holds
 * an "all columns" item at index 0 and one item per column after it; its check marks decide which
 * names land in KolumnyWyszukiwania, and that list feeds both the search condition and the next
 * rebuild of the menu. In these lists a leading '#' marks an integer column, and the menu items
 * carry the same mark as a nonzero Tag. Filtering then hands the typed phrase and its condition to
 * the collector.
 */
#include "ramka/column_filters.h"

#include "ramka/frame_parts.h"
#include "ramka/phrase_search.h"
#include "ramka/ramka_services.h"
#include "ramka/ramka_types.h"

#include "platform/vdx/vdxdbgrid.h"

namespace ramka {

namespace {

const QString kCheckColumn = QStringLiteral("czy_zaznaczono_ramka");

// Accepts a field that is neither calculated nor lookup, holds an integer or text, isn't excluded
// and has a visible grid column. Names compare without case.
bool searchable(TField *field, TDBGridColumns *columns, const QStringList &excluded)
{
    if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup)
        return false;
    const TFieldType type = field->DataType();
    if (type != ftInteger && type != ftString && type != ftWideString)
        return false;
    const QString name = field->FieldName().toUpper();
    for (const QString &e : excluded)
        if (e.toUpper() == name)
            return false;
    for (int i = 0; i < columns->Count(); ++i)
        if (columns->Items(i)->Visible() && columns->Items(i)->FieldName().toUpper() == name)
            return true;
    return false;
}

} // namespace

void createColumnFilters(ListFrameParts &parts, TDBGridColumns *columns, TWinControl *grid,
    const ColumnFilterOptions &options)
{
    TFilterCollector *collector = parts.Filtry.get();
    TDataSet *dataSet = parts.Lista;
    // Old filters go first, since the loop appends one filter per column and slot i must belong to
    // column i.
    collector->UsunFiltry();
    for (int i = 0; i < columns->Count(); ++i) {
        TColumn *c = columns->Items(i);
        TField *field = c->Field() ? c->Field() : dataSet->FindField(c->FieldName());
        const QString name = c->FieldName();
        // The check column counts as boolean whatever its field's type is. It also escapes the
        // calculated and lookup rule below, but without a field it is still made unavailable.
        const TFieldType type = name == kCheckColumn ? ftBoolean
            : field                                  ? field->DataType()
                                                     : ftUnknown;
        auto *filter = new TComboFiltr(name, type, grid, parts.TekstTak, parts.TekstNie,
            options.numberPairs && name == QLatin1String("numer"), collector);
        filter->OnOK = options.onOK;
        filter->WysokoscNaglowka = options.titleHeight;
        filter->UstawKolumneCheckBox(parts.KolumnyCheckBox.IndexOf(name) >= 0);
        // A column without a field keeps its slot, so that slots stay with their columns.
        if (!field
            || (name != kCheckColumn
                && (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup)))
            filter->UstawDostepny(false);
        for (int j = 0; j < parts.KolumnyBezFiltru.Count(); ++j)
            if (AnsiCompareStr(parts.KolumnyBezFiltru[j], name) == 0)
                filter->UstawDostepny(false);
        collector->Filters().push_back(filter);
    }
}

QStringList phraseColumns(bool fromMenu, TPopupMenu *menu, TDataSet *dataSet,
    TDBGridColumns *columns, const QStringList &excluded)
{
    QStringList result;
    TMenuItem *items = menu->Items();
    // The checked column items count only while item 0 is unchecked; otherwise, or with an empty
    // menu, the search covers all searchable fields.
    if (fromMenu && items->Count() > 0 && !items->Items(0)->Checked()) {
        for (int i = 1; i < items->Count(); ++i) {
            TMenuItem *m = items->Items(i);
            // A checked item "numer" with Tag 1 gives "#numer", the form rebuildPhraseMenu takes
            // apart again.
            if (m->Checked())
                result << (m->Tag() != 0 ? QStringLiteral("#") : QString()) + m->Name();
        }
        return result;
    }
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField *field = dataSet->Fields()->Fields(i);
        if (searchable(field, columns, excluded))
            result << (field->DataType() == ftInteger ? QStringLiteral("#") : QString())
                    + field->FieldName();
    }
    return result;
}

TMenuItem *addAllColumnsPhraseItem(TPopupMenu *menu)
{
    auto *all = new TMenuItem(menu);
    all->SetName(QStringLiteral("btnSzukajWszystkie"));
    all->SetCaption(QStringLiteral("(")
        + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_RapWszystkie")) + QStringLiteral(")"));
    all->SetChecked(true);
    menu->Items()->Add(all);
    return all;
}

// Replaces the column items while keeping item 0 and the user's choices. An empty menu is left
// alone, because the code below relies on item 0 being there.
void rebuildPhraseMenu(TPopupMenu *menu, const QStringList &columns, TDBGridColumns *gridColumns,
    const TNotifyEvent &onClick)
{
    TMenuItem *items = menu->Items();
    if (items->Count() == 0)
        return;
    // Choices are remembered by name without '#', before the items holding them are freed.
    QStringList checked;
    for (int i = 1; i < items->Count(); ++i)
        if (items->Items(i)->Checked())
            checked << items->Items(i)->Name();
    // Taken from the end, so that item 0 is the one left.
    while (items->Count() > 1) {
        TMenuItem *m = items->Items(items->Count() - 1);
        items->Remove(m);
        vcl::Free(m);
    }
    for (QString name : columns) {
        int tag = 0;
        if (name.startsWith(QLatin1Char('#'))) {
            name.remove(0, 1);
            tag = 1;
        }
        auto *m = new TMenuItem(menu);
        m->SetTag(tag);
        m->SetName(name);
        QString caption;
        for (int j = 0; j < gridColumns->Count(); ++j)
            if (gridColumns->Items(j)->FieldName().toUpper() == name.toUpper()) {
                caption = gridColumns->Items(j)->Title()->Caption();
                break;
            }
        // A title may hold a resource key instead of text; it is translated before it becomes the
        // caption.
        if (caption.startsWith(QLatin1String("Resstrings_IDS_")))
            caption = PobierzTekstZasobu(caption);
        m->SetCaption(caption);
        m->SetChecked(checked.contains(name));
        m->OnClick = onClick;
        // A column without a grid column or a title gets no item.
        if (caption.trimmed().isEmpty())
            vcl::Free(m);
        else
            items->Add(m);
    }
    // If the columns that were checked are gone from the new list, nothing would be chosen, so the
    // search falls back to all columns.
    bool any = items->Items(0)->Checked();
    for (int i = 1; i < items->Count(); ++i)
        any = any || items->Items(i)->Checked();
    if (!any)
        items->Items(0)->SetChecked(true);
}

// Flips one item and keeps item 0 exclusive with the column items. Returns false, changing
// nothing, when the click would clear the last check mark. With A and B checked, clicking A leaves
// B; clicking B then is refused.
bool togglePhraseMenuItem(TPopupMenu *menu, TMenuItem *item)
{
    TMenuItem *items = menu->Items();
    if (item->Checked()) {
        int checked = 0;
        for (int i = 0; i < items->Count(); ++i)
            checked += items->Items(i)->Checked();
        if (checked == 1)
            return false; // at least one choice stays
    }
    item->SetChecked(!item->Checked());
    if (items->IndexOf(item) == 0) {
        if (item->Checked())
            for (int i = 1; i < items->Count(); ++i)
                items->Items(i)->SetChecked(false);
    } else {
        items->Items(0)->SetChecked(false);
    }
    return true;
}

// Gives 3 when the search covers all columns, either through item 0 or because each column item is
// checked, 4 for a narrower choice, and -1 for an empty menu.
int phraseMenuImage(TPopupMenu *menu)
{
    TMenuItem *items = menu->Items();
    if (items->Count() == 0)
        return -1;
    bool all = items->Items(0)->Checked();
    if (!all) {
        all = true;
        for (int i = 1; i < items->Count(); ++i)
            all = all && items->Items(i)->Checked();
    }
    return all ? 3 : 4;
}

void filterByPhrase(TFilterCollector &collector, const QString &phrase, const QString &condition,
    const QString &errorTitle)
{
    collector.UstawSzukanaFraze(phrase);
    collector.UstawWarunekFrazy(condition);
    try {
        collector.Filtruj();
    } catch (EDatabaseError &e) {
        // A condition the database rejects would fail again at the next filtering, so both texts
        // are cleared and the list is filtered anew before the error is shown. A failure of this
        // second run goes to the caller.
        collector.UstawWarunekFrazy(QString());
        collector.UstawSzukanaFraze(QString());
        collector.Filtruj();
        PokazWyjatek(errorTitle, &e);
    }
}

// Appends without clearing, so a caller that wants a fresh list has to empty KolumnyWyszukiwania
// first.
void addPhraseColumns(
    ListFrameParts &parts, TDBGridColumns *columns, bool fromMenu, const QStringList &excluded)
{
    for (const QString &k :
        phraseColumns(fromMenu, parts.pmWyszWgFrazy, parts.Lista, columns, excluded))
        parts.KolumnyWyszukiwania.Add(k);
}

void rebuildPhraseMenu(ListFrameParts &parts, TDBGridColumns *columns, const TNotifyEvent &onClick)
{
    rebuildPhraseMenu(
        parts.pmWyszWgFrazy, parts.KolumnyWyszukiwania.ToStringList(), columns, onClick);
}

bool choosePhraseColumn(
    ListFrameParts &parts, TMenuItem *item, TDBGridColumns *columns, const QStringList &excluded)
{
    // The toggle comes before the list is cleared: a refused click leaves the search columns as
    // they were, and an accepted one is read back from the new check marks.
    if (!item || !togglePhraseMenuItem(parts.pmWyszWgFrazy, item))
        return false;
    parts.KolumnyWyszukiwania.Clear();
    addPhraseColumns(parts, columns, true, excluded);
    return true;
}

QString typedPhrase(const ListFrameParts &parts)
{
    const QString phrase = parts.szukany_tekst->Text();
    // Text in italics doesn't count as a phrase, so it reads as empty.
    return parts.szukany_tekst->Font()->Style().Contains(fsItalic) ? QString() : phrase;
}

void filterByTypedPhrase(ListFrameParts &parts, bool extraTakesLiteral,
    const std::function<QString(const QString &phrase)> &extra, const QString &errorTitle)
{
    const QString phrase = typedPhrase(parts);
    // An empty phrase still goes through filtering with an empty condition, which lifts an earlier
    // search. Without extraTakesLiteral, the wrapper drops the argument phraseCondition supplies
    // and gives extra the phrase as typed.
    const QString condition = phrase.isEmpty() ? QString()
        : extraTakesLiteral
        ? phraseCondition(phrase, parts.KolumnyWyszukiwania.ToStringList(), extra)
        : phraseCondition(phrase, parts.KolumnyWyszukiwania.ToStringList(),
            [&](const QString &) { return extra(phrase); });
    filterByPhrase(*parts.Filtry, phrase, condition, errorTitle);
}

void showPhraseMenuImage(ListFrameParts &parts)
{
    // An empty menu yields -1, and the button then keeps its current image.
    if (const int image = phraseMenuImage(parts.pmWyszWgFrazy); image >= 0)
        parts.bSzukany_tekst->SetImageIndex(image);
}

} // namespace ramka
