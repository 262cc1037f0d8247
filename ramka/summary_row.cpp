/*
 * Sums chosen fields of a list and shows the results in a header control whose sections correspond
 * to the grid columns by index. Each summed field's entry in KolumnyPodsumowania carries its
 * section number in the object pointer: recalculateSummary sets it, followMovedColumn changes it
 * along with the texts, and summarySection reads it. A section number and its text must therefore
 * change together.
 */
#include "ramka/summary_row.h"

#include "ramka/frame_parts.h"
#include "ramka/list_summary.h"
#include "ramka/ramka_services.h"

#include "platform/vcl/clipbrd.h"
#include "platform/vcl/headerctrl.h"
#include "platform/vdx/vdxdbgrid.h"

namespace ramka {

int columnOfField(TDBGridColumns *columns, const QString &field, bool hiddenToo)
{
    for (int i = 0; i < columns->Count(); ++i) {
        TColumn *c = columns->Items(i);
        // Names are compared case-sensitively. A hidden column does not end the search, so a later
        // visible column of the same field is still found.
        if (c->FieldName() == field && (hiddenToo || c->Visible()))
            return i;
    }
    return -1;
}

int summarySection(const ListFrameParts &parts, const QString &field)
{
    const TStringList *summed = parts.KolumnyPodsumowania.get();
    if (!summed)
        return -1;
    const int i = summed->IndexOf(field);
    // The pointer is a plain number and is never dereferenced; a null object reads as section 0.
    return i < 0 ? -1 : int(reinterpret_cast<intptr_t>(summed->Objects(i)));
}

QString summaryNumberFormat(TDataSet *dataSet, const QString &field, bool invoicePrices)
{
    QString format = QStringLiteral("0.00");
    // An unknown field and one that is not numeric both give null here and keep "0.00".
    if (auto *number = qobject_cast<TNumericField *>(dataSet->FindField(field));
        number && !number->DisplayFormat().isEmpty())
        format = number->DisplayFormat();
    if (field == QLatin1String("cena") && invoicePrices) {
        // An invoice's prices show as many decimals as its precision field says.
        TField *pp = dataSet->FindField(QStringLiteral("pp"));
        const int decimals = pp ? pp->AsInteger() : 2;
        format = decimals == 4 ? QStringLiteral("0.0000")
            : decimals == 3    ? QStringLiteral("0.000")
                               : QStringLiteral("0.00");
    }
    return format;
}

QString summaryText(const ListFrameParts &parts, const QString &field, int type, double sum,
    const QString &start, bool invoicePrices)
{
    return formatSummary(field, type, sum, start,
        summaryNumberFormat(parts.Lista, field, invoicePrices),
        { PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dni")),
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dzien")) });
}

void recalculateSummary(ListFrameParts &parts, TDBGridColumns *columns, bool invoicePrices,
    const std::function<QString(const QString &, const QString &)> &decorate)
{
    TDataSet *dataSet = parts.Lista;
    // KolumnyPodsumowania must be set before this call.
    TStringList *summed = parts.KolumnyPodsumowania.get();
    THeaderSections *sections = parts.PodsumowanieHeader->Sections();
    for (int i = 0; i < columns->Count() && i < sections->Count(); ++i)
        sections->Items(i)->SetText(QString());

    // Restores the list on every way out, also when summing raises an exception. It is built
    // before DisableControls so that the bookmark is that of the user's row.
    struct Restore
    {
        TDataSet *d;
        TBookmark mark;
        ~Restore()
        {
            d->EnableControls();
            // The jump is skipped when the bookmark no longer denotes a row.
            if (d->BookmarkValid(mark))
                d->GotoBookmark(mark);
        }
    } restore { dataSet, dataSet->GetBookmark() };
    dataSet->DisableControls();
    for (const SummaryTotal &s : sumColumns(dataSet, summed->ToStringList())) {
        const int section = columnOfField(columns, s.field, false);
        // A field without a visible column, or beyond the last section, shows no sum, and its
        // entry keeps the section number it had.
        if (section < 0 || section >= sections->Count())
            continue;
        const QString text
            = summaryText(parts, s.field, s.type, s.sum, QStringLiteral("0"), invoicePrices);
        sections->Items(section)->SetText(decorate ? decorate(text, s.field) : text);
        summed->SetObjects(summed->IndexOf(s.field), reinterpret_cast<void *>(intptr_t(section)));
    }
}

void followMovedColumn(ListFrameParts &parts, TDBGridColumns *columns, int column)
{
    TStringList *summed = parts.KolumnyPodsumowania.get();
    if (!summed || column < 0 || column >= columns->Count())
        return;
    // The grid must have moved the column already: the field is looked up at the new position,
    // while its entry still names the old section.
    const int s = summarySection(parts, columns->Items(column)->FieldName());
    THeaderSections *sections = parts.PodsumowanieHeader->Sections();
    if (s < 0 || s == column || s >= sections->Count() || column >= sections->Count())
        return;
    // One pass with either-or branches, so no entry is swapped back. If the moved sum stood in
    // section 1 and column is 3, entries with 1 get 3 and those with 3 get 1.
    for (int i = 0; i < summed->Count(); ++i) {
        const int at = int(reinterpret_cast<intptr_t>(summed->Objects(i)));
        if (at == s)
            summed->SetObjects(i, reinterpret_cast<void *>(intptr_t(column)));
        else if (at == column)
            summed->SetObjects(i, reinterpret_cast<void *>(intptr_t(s)));
    }
    // The finished texts trade places, so nothing is summed again.
    const QString text = sections->Items(s)->Text();
    sections->Items(s)->SetText(sections->Items(column)->Text());
    sections->Items(column)->SetText(text);
}

void hideSectionsOfHiddenColumns(ListFrameParts &parts, TDBGridColumns *columns)
{
    THeaderSections *sections = parts.PodsumowanieHeader->Sections();
    // A zero width keeps the section in place, so section and column indexes still agree. Nothing
    // here gives a width back to a column shown again.
    for (int i = 0; i < columns->Count() && i < sections->Count(); ++i)
        if (!columns->Items(i)->Visible())
            sections->Items(i)->SetWidth(0);
}

void copySummarySection(ListFrameParts &parts)
{
    THeaderControl *header = parts.PodsumowanieHeader;
    const int screenX = parts.pmPodsumowanie->PopupPoint().X;
    // The popup point is in screen coordinates, so the header's left edge is converted to them
    // before the sections' offsets are added. Only the horizontal position is tested.
    const int left = header->ClientToScreen(TPoint(0, 0)).X;
    THeaderSection *chosen = nullptr;
    THeaderSections *sections = header->Sections();
    for (int i = 0; i < sections->Count(); ++i) {
        THeaderSection *s = sections->Items(i);
        const int from = left + s->Left();
        // Both ends count: on a boundary the section to the right wins.
        if (from <= screenX && screenX <= from + s->Width())
            chosen = s;
    }
    if (chosen)
        Clipboard()->SetAsText(chosen->Text());
}

} // namespace ramka
