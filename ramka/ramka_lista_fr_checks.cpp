// The grid list frame's checked rows and select all.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

// ---------------------------------------------------------------------------------------------
// TCheckLista

int TCheckLista::Znajdz(sIdGuid klucz) const
{
    // The scan is linear and stops at the first match, so each lookup costs more as the list
    // grows.
    for (size_t i = 0; i < m_pozycje.size(); ++i)
        if (m_pozycje[i].klucz == klucz)
            return int(i);
    return -1;
}

// Appends without looking for an empty or repeated key; callers that can meet either check first.
// The returned reference holds only until the next append, which may reallocate the vector.
TCheckLista::Pozycja &TCheckLista::Dodaj(sIdGuid klucz, bool zaznaczony)
{
    m_pozycje.push_back({ klucz, zaznaczony });
    return m_pozycje.back();
}

// Returns the new state, and false as well for an empty or unlisted key. Unlike Zaznacz, it never
// adds an entry.
bool TCheckLista::Przelacz(sIdGuid klucz)
{
    if (klucz.CzyPusty())
        return false;
    const int i = Znajdz(klucz);
    if (i < 0)
        return false;
    m_pozycje[size_t(i)].zaznaczony = !m_pozycje[size_t(i)].zaznaczony;
    return m_pozycje[size_t(i)].zaznaczony;
}

bool TCheckLista::CzyZaznaczony(sIdGuid klucz) const
{
    if (klucz.CzyPusty())
        return false;
    const int i = Znajdz(klucz);
    return i >= 0 && m_pozycje[size_t(i)].zaznaczony;
}

// An entry already listed keeps its state: Zapewnij(k, false) on a ticked k leaves it ticked.
void TCheckLista::Zapewnij(sIdGuid klucz, bool zaznaczony)
{
    if (!klucz.CzyPusty() && Znajdz(klucz) < 0)
        Dodaj(klucz, zaznaczony);
}

void TCheckLista::Zaznacz(sIdGuid klucz)
{
    if (klucz.CzyPusty())
        return;
    const int i = Znajdz(klucz);
    if (i >= 0)
        m_pozycje[size_t(i)].zaznaczony = true;
    else
        Dodaj(klucz, true);
}

void TCheckLista::ZaznaczWszystkie()
{
    for (Pozycja &p : m_pozycje)
        p.zaznaczony = true;
}

// The entries stay in the list, only unticked, whereas Wyczysc drops them.
void TCheckLista::OdznaczWszystkie()
{
    for (Pozycja &p : m_pozycje)
        p.zaznaczony = false;
}

void TCheckLista::Wyczysc()
{
    m_pozycje.clear();
}

int TCheckLista::LiczbaZaznaczonych() const
{
    int n = 0;
    for (const Pozycja &p : m_pozycje)
        n += p.zaznaczony ? 1 : 0;
    return n;
}

void TCheckLista::PobierzZaznaczone(std::vector<sIdGuid> &wynik, TDataSet *dane, bool bezBiezacego)
{
    if (!dane || !dane->Active())
        return;
    wynik.clear();
    dane->DisableControls();
    TField *id = dane->FindField(QStringLiteral("id"));
    TField *guid = dane->FindField(QStringLiteral("guid"));
    // Reads the fields at the moment of the call, so the one lambda gives the key of whichever
    // record is current after each move; an empty dataset gives an empty key.
    const auto biezacy = [&] { return dane->IsEmpty() ? sIdGuid() : sIdGuid(id, guid); };
    for (const Pozycja &p : m_pozycje) {
        if (!p.zaznaczony)
            continue;
        if (wczytano
            && !UstawRekordWgIdLubGuid(dane, p.klucz.id, p.klucz.guid, QStringLiteral("id")))
            continue;
        // The key is passed on only if the record the dataset now stands on really carries it.
        if (biezacy() == p.klucz)
            wynik.push_back(p.klucz);
    }
    // With nothing collected, the current row stands in for the selection, unless the caller rules
    // that out, as the frame does in check box mode.
    if (wynik.empty() && !bezBiezacego) {
        const sIdGuid k = biezacy();
        if (!k.CzyPusty())
            wynik.push_back(k);
    }
    dane->EnableControls();
}

// ---------------------------------------------------------------------------------------------
// The frame's operations

void Tramka_lista_frame::WyczyscZaznaczone()
{
    zaznaczone.Wyczysc();
}

void Tramka_lista_frame::PobierzZaznaczone(std::vector<sIdGuid> &wynik)
{
    // Collecting the keys can move the list's cursor, so the flag is up meanwhile; both the normal
    // and the throwing path lower it.
    bezMalowania = true;
    try {
        zaznaczone.PobierzZaznaczone(wynik, Lista, trybCheckBox);
    } catch (...) {
        bezMalowania = false;
        throw;
    }
    bezMalowania = false;
}

void Tramka_lista_frame::pZaznaczAllClick(TObject *)
{
    if (!pZaznaczAll->Visible() || !Lista->Active())
        return;
    bezMalowania = true;
    // The scroll handlers are taken off so that the walk over all rows does not run them for each
    // row.
    TDataSet::TDataSetNotifyEvent przed = std::move(Lista->BeforeScroll);
    TDataSet::TDataSetNotifyEvent po = std::move(Lista->AfterScroll);
    // A move need not leave its source empty, so the events are cleared explicitly.
    Lista->BeforeScroll = nullptr;
    Lista->AfterScroll = nullptr;
    const TBookmark zakladka = Lista->GetBookmark();
    Lista->DisableControls();
    TField *id = Lista->FindField(QStringLiteral("id"));
    TField *guid = Lista->FindField(QStringLiteral("guid"));
    zaznaczone.Wyczysc();
    // Dodaj skips the lookup that Zaznacz would make: the list was just emptied, and for 1000
    // distinct rows those lookups would add up to 499,500 comparisons.
    for (Lista->First(); !Lista->Eof(); Lista->Next())
        zaznaczone.Dodaj(sIdGuid(id, guid), true);
    if (!zakladka.IsEmpty() && Lista->BookmarkValid(zakladka))
        Lista->GotoBookmark(zakladka);
    Lista->EnableControls();
    // Put back only after the return to the bookmark, so that jump raises no scroll event either.
    Lista->BeforeScroll = std::move(przed);
    Lista->AfterScroll = std::move(po);
    bezMalowania = false;
    zaznaczone.ZaznaczWszystkie();
    ListaGrid->Invalidate();
    PokazLiczbeRekordow();
}

void Tramka_lista_frame::pOdznaczAllClick(TObject *)
{
    zaznaczone.OdznaczWszystkie();
    ListaGrid->Invalidate();
    PokazLiczbeRekordow();
}
