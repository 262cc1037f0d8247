// The grid list's summary row: the sums of chosen columns over the loaded rows in a header under
// the grid, the server-side tools a derived list may use instead, the toggle and the copy.
#include "ramka/ramka_lista_fr.h"

#include "ramka/list_summary.h"
#include "ramka/ramka_services.h"
#include "ramka/summary_row.h"

#include "platform/vcl/headerctrl.h"

// Shows column sums in header sections matched to grid columns by index, handing the arithmetic
// and text building to ramka helpers that get the frame itself. CzyPodsumowanie gates
// recalculation and the summary query, while WypelnijPodsumowanie and SumujPodsumowanie fill the
// sections from a dataset the caller supplies. The shared kolumnyPodsumowania names the summed
// fields, and those two methods store in its object slots the section index they last filled.
bool Tramka_lista_frame::cenyFaktury() const
{
    return CzyWKontrolce(QStringLiteral("edycja_fvz_form"))
        || CzyWKontrolce(QStringLiteral("edycja_fvs_form"));
}

// False for a missing or empty column list, a hidden header, or while przeliczPodsumowanie is set,
// so PrzeliczPodsumowanie does nothing in those cases.
bool Tramka_lista_frame::CzyPodsumowanie()
{
    return kolumnyPodsumowania && kolumnyPodsumowania->Count() > 0 && PodsumowanieHeader->Visible()
        && !przeliczPodsumowanie;
}

void Tramka_lista_frame::UkryjPodsumowanie()
{
    pPanelDoRozPodsumowania->SetVisible(false);
    PodsumowanieHeader->SetVisible(false);
}

int Tramka_lista_frame::IndeksKolumny(const QString &pole, bool takzeUkryte)
{
    return ramka::columnOfField(ListaGrid->Columns(), pole, takzeUkryte);
}

int Tramka_lista_frame::SekcjaPodsumowania(const QString &pole)
{
    return ramka::summarySection(*this, pole);
}

void Tramka_lista_frame::UzgodnijSekcjePodsumowania(int kolumna)
{
    ramka::followMovedColumn(*this, ListaGrid->Columns(), kolumna);
}

void Tramka_lista_frame::UkryjSekcjePodsumowania()
{
    ramka::hideSectionsOfHiddenColumns(*this, ListaGrid->Columns());
}

QString Tramka_lista_frame::TekstPodsumowania(const QString &tekst, const QString &)
{
    return tekst;
}

void Tramka_lista_frame::PrzeliczPodsumowanie()
{
    if (!CzyPodsumowanie())
        return;
    // The destructor lifts bezMalowania and repaints the grid on every way out, so an exception in
    // the calculation cannot leave painting switched off.
    struct Wolny
    {
        Tramka_lista_frame *r;
        ~Wolny()
        {
            r->bezMalowania = false;
            r->ListaGrid->Invalidate();
        }
    } wolny { this };
    bezMalowania = true;
    ramka::recalculateSummary(*this, ListaGrid->Columns(), cenyFaktury(),
        [this](
            const QString &tekst, const QString &pole) { return TekstPodsumowania(tekst, pole); });
}

QString Tramka_lista_frame::TekstSumy(
    const QString &pole, int typ, double suma, const QString &poprzedni)
{
    return ramka::summaryText(*this, pole, typ, suma, poprzedni, cenyFaktury());
}

QString Tramka_lista_frame::TekstWartosciPodsumowania(
    const QString &pole, TField *dane, const QString &poprzedni)
{
    return ramka::formatSummaryValue(dane->Value(), poprzedni,
        ramka::summaryNumberFormat(Lista, pole, false),
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dni")));
}

QString Tramka_lista_frame::ZapytaniePodsumowania(
    const QString &sql, TStrings *kolumny, const QString &warunek)
{
    if (!CzyPodsumowanie())
        return sql;
    QStringList pola;
    // A null kolumny ends the loop at once and the helper gets an empty field list.
    for (int i = 0; kolumny && i < kolumny->Count(); ++i)
        pola << (*kolumny)[i];
    return ramka::summaryQuery(sql, pola, warunek);
}

// Reads just the record the dataset stands on after opening, so the query is expected to deliver
// its totals in one row.
void Tramka_lista_frame::WypelnijPodsumowanie(TDataSet *zbior)
{
    OtworzDataSet(zbior, false);
    KopiujFormatyPol(zbior, Lista);
    THeaderSections *sekcje = PodsumowanieHeader->Sections();
    for (int i = 0; kolumnyPodsumowania && i < kolumnyPodsumowania->Count(); ++i) {
        const QString pole = (*kolumnyPodsumowania)[i];
        const int k = IndeksKolumny(pole, false);
        // IndeksKolumny is asked without hidden columns, so a hidden column, or one with no
        // section yet, is passed over.
        if (k < 0 || k >= sekcje->Count())
            continue;
        sekcje->Items(k)->SetText(
            TekstWartosciPodsumowania(pole, zbior->FieldByName(pole), QStringLiteral("0")));
        // The slot holds a plain number cast to a pointer; it must never be dereferenced or freed.
        kolumnyPodsumowania->SetObjects(i, reinterpret_cast<void *>(intptr_t(k)));
    }
    zbior->Close();
}

// Goes through all rows and hands each value over with the section's present text, so the text
// itself carries the running result from row to row.
void Tramka_lista_frame::SumujPodsumowanie(TDataSet *zbior)
{
    OtworzDataSet(zbior, false);
    // Keeps bound controls from following the cursor through the loop.
    zbior->DisableControls();
    THeaderSections *sekcje = PodsumowanieHeader->Sections();
    for (zbior->First(); !zbior->Eof(); zbior->Next())
        for (int i = 0; kolumnyPodsumowania && i < kolumnyPodsumowania->Count(); ++i) {
            const QString pole = (*kolumnyPodsumowania)[i];
            const int k = IndeksKolumny(pole, false);
            if (k < 0 || k >= sekcje->Count())
                continue;
            sekcje->Items(k)->SetText(TekstWartosciPodsumowania(
                pole, zbior->FieldByName(pole), sekcje->Items(k)->Text()));
            kolumnyPodsumowania->SetObjects(i, reinterpret_cast<void *>(intptr_t(k)));
        }
    zbior->EnableControls();
    zbior->Close();
}

void Tramka_lista_frame::pPanelDoRozPodsumowaniaClick(TObject *)
{
    PodsumowanieHeader->SetVisible(!PodsumowanieHeader->Visible());
    // Recalculates after showing, because PrzeliczPodsumowanie returns at once while the header is
    // hidden.
    if (PodsumowanieHeader->Visible())
        PrzeliczPodsumowanie();
    ListaGrid->Invalidate();
}

void Tramka_lista_frame::KopiujdoschowkaClick(TObject *)
{
    ramka::copySummarySection(*this);
}
