/*
 * Keeps business objects in order, owns them through raw pointers and tells registered viewers
 * when the list changes. Each object points back to its list through m_lista, so adding, detaching
 * and deleting must keep that pointer and m_elementy in step. Rows come from the database through
 * Wczytaj, which derived lists override: PobierzListe adds them, while OdswiezZBazy brings the
 * existing objects in line with them. ZapiszZmianyLista saves the objects one by one, and Clone
 * carries edits between two lists.
 */
#include "platform/ostoja/rozlistaobiekt.h"

#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/rtl/thread_checks.h"

#include <algorithm>
#include <set>

TRozListaObiekt::TRozListaObiekt(TRozKontekst *kontekst) : m_kontekst(kontekst) {}

TRozListaObiekt::~TRozListaObiekt()
{
    UsunListe();
}

TRozObiekt *TRozListaObiekt::Get(int indeks) const
{
    return indeks >= 0 && indeks < Size() ? m_elementy[size_t(indeks)] : nullptr;
}

TRozObiekt *TRozListaObiekt::operator[](const TGUID &guid) const
{
    for (TRozObiekt *o : m_elementy)
        if (o->Get_guid() == guid)
            return o;
    return nullptr;
}

// A non-empty guid decides alone: when it finds nothing, the id is not tried. Ids of 0 or less
// never match, because unsaved rows share id 0.
TRozObiekt *TRozListaObiekt::operator()(const TGUID &guid, int id) const
{
    if (!guid.IsEmpty())
        return (*this)[guid];
    if (id <= 0)
        return nullptr;
    for (TRozObiekt *o : m_elementy)
        if (o->Get_id() == id)
            return o;
    return nullptr;
}

TRozObiekt *TRozListaObiekt::operator()(int propertyId, const Variant &wartosc) const
{
    for (TRozObiekt *o : m_elementy)
        if (o->Get_Wlasciwosc(propertyId) == wartosc)
            return o;
    return nullptr;
}

int TRozListaObiekt::Indeks(const TRozObiekt *obiekt) const
{
    const auto it = std::find(m_elementy.begin(), m_elementy.end(), obiekt);
    return it == m_elementy.end() ? -1 : int(it - m_elementy.begin());
}

// On true the list owns the object; on false (null, or already in this list) nothing has changed.
bool TRozListaObiekt::PushBack(TRozObiekt *obiekt, bool zastap, bool wMiejsce, bool powiadom)
{
    rtl::assertUiThread(nullptr, "TRozListaObiekt::PushBack");
    if (!obiekt || obiekt->m_lista == this)
        return false;
    // Leaves its former list first, so that two lists never own the same object.
    if (obiekt->m_lista)
        obiekt->m_lista->Odlacz(obiekt);
    auto miejsce = m_elementy.end();
    if (zastap) {
        const auto it = std::find_if(m_elementy.begin(), m_elementy.end(), [&](TRozObiekt *o) {
            return o->Get_guid() == obiekt->Get_guid()
                || (obiekt->Get_id() > 0 && o->Get_id() == obiekt->Get_id());
        });
        // The erased slot is where the new object goes when wMiejsce is set: replacing B in A, B,
        // C gives A, new, C, and otherwise A, C, new. Without a match the object is appended
        // either way.
        if (it != m_elementy.end()) {
            TRozObiekt *stary = *it;
            stary->m_lista = nullptr;
            miejsce = m_elementy.erase(it);
            delete stary;
        }
    }
    if (!wMiejsce)
        miejsce = m_elementy.end();
    m_elementy.insert(miejsce, obiekt);
    obiekt->m_lista = this;
    obiekt->m_nowyPozaLista = false;
    if (powiadom)
        OdswiezView(nullptr);
    return true;
}

// With usun false the object survives without an owner, and the caller must take it over. Viewers
// are not told.
bool TRozListaObiekt::EraseGuid(const TGUID &guid, bool usun)
{
    TRozObiekt *o = (*this)[guid];
    if (!o)
        return false;
    Odlacz(o);
    if (usun)
        delete o;
    return true;
}

void TRozListaObiekt::Odlacz(TRozObiekt *obiekt)
{
    m_elementy.erase(std::remove(m_elementy.begin(), m_elementy.end(), obiekt), m_elementy.end());
    obiekt->m_lista = nullptr;
}

void TRozListaObiekt::UsunListe()
{
    // The list is emptied before the first delete, so code run by a destructor finds no
    // half-deleted elements in it.
    std::vector<TRozObiekt *> elementy;
    elementy.swap(m_elementy);
    for (TRozObiekt *o : elementy) {
        o->m_lista = nullptr;
        delete o;
    }
}

// A row with id 0 has not been saved yet, so it counts as a change even when no flag is set.
bool TRozListaObiekt::CzyJestZmianaNaLiscie() const
{
    return std::any_of(m_elementy.begin(), m_elementy.end(), [](const TRozObiekt *o) {
        return o->Get_zmiana() || o->Get_do_usuniecia() || o->Get_id() == 0;
    });
}

int TRozListaObiekt::IleDoUsuniecia() const
{
    return int(std::count_if(m_elementy.begin(), m_elementy.end(),
                             [](const TRozObiekt *o) { return o->Get_do_usuniecia(); }));
}

void TRozListaObiekt::Wczytaj(TDBEngine &, std::vector<std::unique_ptr<TRozObiekt>> &) {}

void TRozListaObiekt::PobierzListe(bool wyczysc, bool powiadom)
{
    rtl::assertUiThread(nullptr, "TRozListaObiekt::PobierzListe");
    // Reading comes before clearing: if Wczytaj throws, the old elements are untouched and the
    // rows read so far are freed.
    std::vector<std::unique_ptr<TRozObiekt>> wczytane;
    if (m_kontekst && m_kontekst->Get_DBEngine())
        Wczytaj(*m_kontekst->Get_DBEngine(), wczytane);
    if (wyczysc)
        UsunListe();
    // Rows already in the list win over those read, which keeps their edits: with ids 3 and 5 here
    // and 5 and 7 read, only 7 is added. After clearing, the set is empty and all the rows read
    // are added.
    std::set<int> obecne;
    for (const TRozObiekt *o : m_elementy)
        obecne.insert(o->Get_id());
    for (auto &o : wczytane) {
        if (obecne.count(o->Get_id()))
            continue;
        TRozObiekt *nowy = o.release();
        m_elementy.push_back(nowy);
        nowy->m_lista = this;
    }
    if (powiadom)
        OdswiezView(nullptr);
}

// Makes the list match the database but keeps the objects of surviving rows, so pointers to them
// stay valid. With ids 3 and 5 here and 5 and 7 read, 5 is updated in place, 7 is added and 3 is
// deleted. Unsaved edits are overwritten, and rows with id 0 are deleted because nothing read can
// match them.
void TRozListaObiekt::OdswiezZBazy(bool powiadom)
{
    std::vector<std::unique_ptr<TRozObiekt>> wczytane;
    if (m_kontekst && m_kontekst->Get_DBEngine())
        Wczytaj(*m_kontekst->Get_DBEngine(), wczytane);
    std::vector<TRozObiekt *> nowe;
    for (auto &w : wczytane) {
        // The empty guid makes the search go by id.
        TRozObiekt *o = (*this)(TGUID(), w->Get_id());
        if (o) {
            o->KopiujWartosci(*w);
            o->m_odczyt = w->m_odczyt;
            o->m_zmiana = false;
            o->m_doUsuniecia = false;
            o->m_usuniety = false;
            o->m_wymus = false;
            o->ZerujZmianePodrzednych();
            o->Powiadom();
        } else {
            o = w.release();
        }
        nowe.push_back(o);
    }
    // Walks a copy, because Odlacz erases from m_elementy.
    for (TRozObiekt *o : std::vector<TRozObiekt *>(m_elementy))
        if (std::find(nowe.begin(), nowe.end(), o) == nowe.end()) {
            Odlacz(o);
            delete o;
        }
    m_elementy = nowe;
    for (TRozObiekt *o : m_elementy)
        o->m_lista = this;
    if (powiadom)
        OdswiezView(nullptr);
}

// Rows that compare equal keep their order. Viewers are not told.
void TRozListaObiekt::Sortuj(const std::function<bool(const TRozObiekt *, const TRozObiekt *)> &mniejszy)
{
    std::stable_sort(m_elementy.begin(), m_elementy.end(), mniejszy);
}

// Saves the rows the filter accepts, or all of them without a filter. One failure does not stop
// the rest; it only turns the result false, and that row stays in the list.
bool TRozListaObiekt::ZapiszZmianyLista(const std::function<bool(TRozObiekt *)> &filtr)
{
    rtl::assertUiThread(nullptr, "TRozListaObiekt::ZapiszZmianyLista");
    bool wszystkie = true;
    // A copy again, since deleted rows leave m_elementy during the loop.
    const std::vector<TRozObiekt *> elementy = m_elementy;
    for (TRozObiekt *o : elementy) {
        if (filtr && !filtr(o))
            continue;
        if (!o->Zapisz()) {
            wszystkie = false;
            continue;
        }
        // A row marked for deletion leaves memory only after its save has succeeded, so a failed
        // one can be tried again.
        if (o->Get_do_usuniecia()) {
            Odlacz(o);
            delete o;
        }
    }
    return wszystkie;
}

// With tylkoZmienione, merges the source's changed, deletion-marked and unsaved rows into this
// list and removes nothing. Otherwise the list ends up with the source's rows in the source's
// order, and its other objects are deleted. Viewers are not told in either case.
void TRozListaObiekt::Clone(const TRozListaObiekt *zrodlo, bool tylkoZmienione)
{
    if (!zrodlo || zrodlo == this)
        return;
    // The id is a second chance for saved rows whose guids differ between the lists; the full copy
    // below matches by guid alone.
    auto odpowiednik = [this](const TRozObiekt *z) -> TRozObiekt * {
        if (TRozObiekt *o = (*this)[z->Get_guid()])
            return o;
        return z->Get_id() > 0 ? (*this)(TGUID(), z->Get_id()) : nullptr;
    };
    if (tylkoZmienione) {
        for (const TRozObiekt *z : *zrodlo) {
            if (!(z->Get_zmiana() || z->Get_do_usuniecia() || z->Get_id() == 0))
                continue;
            if (TRozObiekt *o = odpowiednik(z))
                o->Kopiuj(*z);
            else
                PushBack(z->KopiaW(m_kontekst), false, false, false);
        }
        return;
    }
    std::vector<TRozObiekt *> nowe;
    for (const TRozObiekt *z : *zrodlo) {
        TRozObiekt *o = (*this)[z->Get_guid()];
        if (o)
            o->Kopiuj(*z);
        else
            o = z->KopiaW(m_kontekst);
        nowe.push_back(o);
    }
    for (TRozObiekt *o : std::vector<TRozObiekt *>(m_elementy))
        if (std::find(nowe.begin(), nowe.end(), o) == nowe.end()) {
            Odlacz(o);
            delete o;
        }
    // Copies made by KopiaW become owned here, and the loop then sets the back pointer of old and
    // new objects alike.
    m_elementy = nowe;
    for (TRozObiekt *o : m_elementy)
        o->m_lista = this;
}

void TRozListaObiekt::DodajView(IClassViewer *viewer)
{
    m_viewers.add(viewer);
}

void TRozListaObiekt::UsunView(IClassViewer *viewer)
{
    m_viewers.remove(viewer);
}

// Passing the viewer that made the change as pomin keeps it from being told of its own edit.
int TRozListaObiekt::OdswiezView(IClassViewer *pomin)
{
    return m_viewers.notify(pomin);
}
