/*
 * Moves a grid's column layout, its sort and its date range between the live columns and per-user
 * database rows. Writers fill a stored procedure's parameters and run it once per row, while
 * applyStoredColumns rebuilds the columns from a dataset of such rows. Stored widths leave out the
 * funnel width, so writing subtracts it and applying adds it back; both sides need the same value.
 * In-memory snapshots serve to detect changes and to put the designed layout back. Further helpers
 * remember whether a width fit was done and translate the column titles.
 */
#include "ramka/list_layout.h"

#include "ramka/list_text_rules.h"
#include "ramka/ramka_services.h"

#include "platform/vdx/vdxdbgrid.h"

namespace ramka {

namespace {

void Parametr(TADOStoredProc *procedura, const char *nazwa, const Variant &wartosc)
{
    procedura->Parameters()->ParamByName(QString::fromLatin1(nazwa))->SetValue(wartosc);
}

// A field the dataset lacks counts the same as a null one, so callers need no separate check for a
// missing column.
bool Pusty(TField *pole)
{
    return !pole || pole->IsNull();
}

// A text inside quotes of the statement.
QString Tekst(const QString &tekst)
{
    // Works on a copy because replace changes the string in place; O'Neil becomes O''Neil, which
    // keeps the quote from ending the SQL literal.
    return QString(tekst).replace(QLatin1Char('\''), QLatin1String("''"));
}

// Gives 0 for a missing or null field.
int Liczba(TDataSet *wiersze, const char *nazwa)
{
    TField *p = wiersze->FindField(QString::fromLatin1(nazwa));
    return Pusty(p) ? 0 : p->AsInteger();
}

} // namespace

// Sets the keys shared by all row kinds. The frame is not among them: the sort and column writers
// pass it themselves as @menu.
void setLayoutKeys(TADOStoredProc *procedure, const LayoutKeys &keys)
{
    Parametr(procedure, "@form", keys.form);
    Parametr(procedure, "@id_u", keys.userId);
    Parametr(procedure, "@kod_dll", keys.moduleCode);
}

// The row reuses general parameters: the order number travels in @kolejnosc, the sort text in
// @napis and the sort column in @filtr.
void writeSortRow(TADOStoredProc *procedure, const LayoutKeys &keys, const QString &sortText,
    const QString &sortColumn, int order)
{
    setLayoutKeys(procedure, keys);
    Parametr(procedure, "@typ", QStringLiteral("TFilterCollector"));
    Parametr(procedure, "@nazwa", QStringLiteral("filtr_sortowania"));
    Parametr(procedure, "@kolejnosc", order);
    Parametr(procedure, "@napis", sortText);
    Parametr(procedure, "@filtr", sortColumn);
    Parametr(procedure, "@menu", keys.frame);
    WykonajProcedure(procedure, false);
}

// Here @kolejnosc carries the preset code and @napis the date kind, not a position and a caption.
void writeDateRangeRow(TADOStoredProc *procedure, const LayoutKeys &keys, int presetCode,
    const Variant &dateKind, const Variant &from, const Variant &to)
{
    setLayoutKeys(procedure, keys);
    Parametr(procedure, "@typ", QStringLiteral("TDateTimePicker"));
    Parametr(procedure, "@nazwa", QStringLiteral("okres"));
    Parametr(procedure, "@kolejnosc", presetCode);
    Parametr(procedure, "@napis", dateKind);
    Parametr(procedure, "@filtr", Null());
    Parametr(procedure, "@czy_widoczny", Null());
    Parametr(procedure, "@data_od", from);
    Parametr(procedure, "@data_do", to);
    WykonajProcedure(procedure, false);
}

// Runs the procedure once per column. The position stored is the index in the grid, so leaving out
// skipField leaves a gap: with the skipped column at 0, the others are stored as 1, 2, 3.
void writeColumnRows(TADOStoredProc *procedure, const LayoutKeys &keys, TDBGridColumns *columns,
    int funnelWidth, const QString &skipField)
{
    for (int i = 0; i < columns->Count(); ++i) {
        TColumn *k = columns->Items(i);
        if (k->FieldName() == skipField)
            continue;
        setLayoutKeys(procedure, keys);
        Parametr(procedure, "@typ", QStringLiteral("TColumn"));
        Parametr(procedure, "@menu", keys.frame);
        Parametr(procedure, "@nazwa", k->FieldName());
        Parametr(procedure, "@kolejnosc", i);
        Parametr(procedure, "@napis", k->ImeName());
        Parametr(procedure, "@czy_widoczny", k->Visible());
        Parametr(procedure, "@wyrownanie", int(k->Alignment()));
        // With a funnel of 16, a column 120 wide is stored as 104.
        Parametr(procedure, "@szer", k->Width() - funnelWidth);
        WykonajProcedure(procedure, false);
    }
}

// Removes the column and sort rows of one user, form, module and frame; the date range row, of
// type TDateTimePicker, stays.
void deleteColumnAndSortRows(const LayoutKeys &keys)
{
    WykonajSQL(QStringLiteral("delete from ust_form where id_u = ") + QString::number(keys.userId)
            + QStringLiteral(" AND typ in ('TColumn', 'TFilterCollector') AND formularz = '")
            + Tekst(keys.form) + QStringLiteral("' AND kod_dll = '") + Tekst(keys.moduleCode)
            + QStringLiteral("' and menu = '") + Tekst(keys.frame) + QStringLiteral("'"),
        PobierzBaze(), false);
}

std::vector<TUstKolumna> columnSnapshot(TDBGridColumns *columns)
{
    std::vector<TUstKolumna> migawka;
    for (int i = 0; i < columns->Count(); ++i) {
        TColumn *k = columns->Items(i);
        migawka.push_back(TUstKolumna { i, k->FieldName(), k->Title()->Caption(), k->Width(),
            k->Visible(), k->ImeName(), k->Alignment() });
    }
    return migawka;
}

// Compares position, field, visibility and width only; a new caption, key or alignment does not
// count as a change.
bool columnsChanged(const std::vector<TUstKolumna> &snapshot, TDBGridColumns *columns)
{
    for (int i = 0; i < columns->Count() && i < int(snapshot.size()); ++i) {
        const TUstKolumna &z = snapshot[size_t(i)];
        TColumn *k = columns->Items(i);
        if (z.index != i || z.pole != k->FieldName() || z.widoczna != k->Visible()
            || z.szerokosc != k->Width())
            return true;
    }
    return false;
}

// Column order follows the order in which the dataset delivers its rows, since no position is read
// from them. Without rows the grid is left untouched.
void applyStoredColumns(TDataSet *rows, TDBGridColumns *columns, int funnelWidth, int maxWidth,
    const QString &firstField, bool widenUnstored)
{
    if (!rows || rows->IsEmpty())
        return;
    // Must be taken before Clear, as it is then the sole source of the captions, keys and fields
    // the new columns start from.
    const std::vector<TUstKolumna> projekt = columnSnapshot(columns);
    std::vector<bool> wzieta(projekt.size(), false);
    const auto ustaw = [&](int index, const TUstKolumna &u) {
        TColumn *k = columns->Items(index);
        k->SetFieldName(u.pole);
        k->Title()->SetCaption(u.napis);
        k->SetImeName(u.klucz);
        k->SetAlignment(u.wyrownanie);
        // The cap applies after the funnel width was added: 700 stored plus 16 with a maximum of
        // 600 gives 600.
        k->SetWidth(std::min(u.szerokosc, maxWidth));
        k->SetVisible(u.widoczna);
    };
    columns->BeginUpdate();
    columns->Clear();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString nazwa = rows->FieldByName(QStringLiteral("nazwa"))->AsString();
        size_t j = 0;
        // Finds the first unused column of that name, so two columns on the same field each take
        // their own row. A row with no column left to match is skipped.
        while (j < projekt.size() && (wzieta[j] || projekt[j].pole != nazwa))
            ++j;
        if (j == projekt.size())
            continue;
        TField *widoczny = rows->FindField(QStringLiteral("czy_widoczny"));
        const QString klucz = rows->FieldByName(QStringLiteral("napis"))->AsString();
        TUstKolumna u = projekt[j];
        // A title of plain text has no key it could be stored under: it keeps its caption.
        if (!klucz.isEmpty()) {
            u.klucz = klucz;
            u.napis = klucz;
        }
        u.szerokosc = Liczba(rows, "szerokosc") + funnelWidth;
        // A missing or null visibility hides the column.
        u.widoczna = !Pusty(widoczny) && widoczny->AsBoolean();
        u.wyrownanie = TAlignment(Liczba(rows, "wyrownanie"));
        columns->Add();
        ustaw(columns->Count() - 1, u);
        wzieta[j] = true;
    }
    // Columns without a stored row are kept: firstField goes to the front, the rest to the end in
    // their earlier order.
    for (size_t j = 0; j < projekt.size(); ++j) {
        if (wzieta[j])
            continue;
        int index = columns->Count();
        if (projekt[j].pole == firstField) {
            columns->Insert(0);
            index = 0;
        } else {
            columns->Add();
        }
        TUstKolumna u = projekt[j];
        // Needed when the snapshot widths do not yet include the funnel.
        if (widenUnstored)
            u.szerokosc += funnelWidth;
        ustaw(index, u);
    }
    columns->EndUpdate();
}

// The design is changed in place when its size differs from the grid's: entries whose field has no
// column are dropped and the rest renumbered. If b is gone from a, b, c, then c moves from index 2
// to 1.
void restoreDesignedLayout(
    std::deque<TUstKolumna> &design, TDBGridColumns *columns, bool withVisibility)
{
    if (int(design.size()) != columns->Count()) {
        std::deque<TUstKolumna> zostaja;
        for (const TUstKolumna &u : design)
            if (columns->ColumnByFieldName(u.pole))
                zostaja.push_back(u);
        int i = 0;
        for (TUstKolumna &u : zostaja)
            u.index = i++;
        design = zostaja;
    }
    columns->BeginUpdate();
    for (const TUstKolumna &u : design) {
        // Caught per column, inside the loop, so that EndUpdate is still reached.
        try {
            TColumn *k = columns->Items(u.index);
            k->SetFieldName(u.pole);
            k->Title()->SetCaption(u.napis);
            if (withVisibility)
                k->SetVisible(u.widoczna);
            k->SetImeName(u.klucz);
            k->SetWidth(u.szerokosc);
            k->SetAlignment(u.wyrownanie);
        } catch (const std::exception &) {
            // One column that cannot be put back leaves the others to go on.
        }
    }
    columns->EndUpdate();
}

// Collects parent names from the nearest outward, up to and including the form. For a frame on a
// panel in a form, the form's index is 1; it stays -1 when no form is found.
QString widthFitKey(const TControl *frame)
{
    QStringList parents;
    int form = -1;
    for (TWinControl *p = frame->Parent(); p; p = p->Parent()) {
        parents << p->Name();
        if (qobject_cast<TForm *>(p)) {
            form = int(parents.size()) - 1;
            break;
        }
    }
    return widthKey(parents, form, frame->Name());
}

bool widthFitPending(const QString &key, TADOConnection *connection)
{
    const QString stored
        = PobierzTekstSQL(QStringLiteral("select wartosc from ustawienia where co='") + Tekst(key)
                + QStringLiteral("' and kod='ramka_lista_fr' and id_u=")
                + QString::number(PobierzIdu()),
            QStringLiteral("wartosc"), connection);
    // Anything but a stored 1 means the fit is still to be done.
    return stored.trimmed() != QLatin1String("1");
}

// Writes the row that widthFitPending looks for, under the same key, code and user. It is a plain
// insert, so call it only after widthFitPending returned true.
void storeWidthFitDone(const QString &key, TADOConnection *connection)
{
    WykonajSQL(QStringLiteral("insert into ustawienia (co, wartosc, kod, id_u, id_f) values('")
            + Tekst(key) + QStringLiteral("', '1', 'ramka_lista_fr', ")
            + QString::number(PobierzIdu()) + QStringLiteral(", NULL)"),
        connection, false);
}

void translateColumnTitles(TDBGridColumns *columns, const std::function<bool(int, TColumn *)> &hide)
{
    for (int i = 0; i < columns->Count(); ++i) {
        TColumn *k = columns->Items(i);
        if (k->Title()->Caption().startsWith(QLatin1String("Resstrings_IDS_")))
            k->Title()->SetCaption(PobierzTekstZasobu(k->Title()->Caption()));
        // Asked after the translation, so the callback sees the final caption. It can only hide a
        // column; false leaves the visibility as it was.
        if (hide && hide(i, k))
            k->SetVisible(false);
    }
}

} // namespace ramka
