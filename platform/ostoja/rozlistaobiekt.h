// TRozListaObiekt: an ordered list of business objects of one class in one business context.
// The list owns its elements; its viewers hear of elements pushed and erased.
#pragma once

#include "platform/ostoja/classviewer.h"
#include "platform/rtl/guid.h"
#include "platform/rtl/variant.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

class TDBEngine;
class TRozKontekst;
class TRozObiekt;

// Where a lookup may look for an object: in the list, and in the database.
enum EZnajdzRozObiekt { zroLista = 1, zroBaza = 2 };
using SZnajdzRozObiekt = std::set<EZnajdzRozObiekt>;

class TRozListaObiekt
{
public:
    using iterator = std::vector<TRozObiekt *>::const_iterator;

    explicit TRozListaObiekt(TRozKontekst *kontekst);
    // Deletes the elements.
    virtual ~TRozListaObiekt();
    TRozListaObiekt(const TRozListaObiekt &) = delete;
    TRozListaObiekt &operator=(const TRozListaObiekt &) = delete;

    TRozKontekst *Get_RozKontekst() const { return m_kontekst; }
    // Expires when the list is destroyed: a view that borrows the list can tell whether it may
    // still touch it (the list of an edited copy goes with the copy).
    std::weak_ptr<const void> Lifetime() const { return m_lifetime; }

    // ---- elements ----
    int Size() const { return int(m_elementy.size()); }
    bool Empty() const { return m_elementy.empty(); }
    // By position; null outside the list.
    TRozObiekt *Get(int indeks) const;
    TRozObiekt *operator[](int indeks) const { return Get(indeks); }
    // By GUID; null when none.
    TRozObiekt *operator[](const TGUID &guid) const;
    // By the key of a row: the GUID when it is not empty, else the id (above 0).
    TRozObiekt *operator()(const TGUID &guid, int id) const;
    // The first element whose property has the value (RozObiekt::id, -2, is the id).
    TRozObiekt *operator()(int propertyId, const Variant &wartosc) const;
    int Indeks(const TRozObiekt *obiekt) const;
    iterator Begin() const { return m_elementy.begin(); }
    iterator End() const { return m_elementy.end(); }
    iterator begin() const { return m_elementy.begin(); }
    iterator end() const { return m_elementy.end(); }

    // Appends an object (the list owns it from now on; it leaves any list it was in and is
    // no longer new-outside-a-list). With `zastap` an element with the same GUID, or the same id
    // above 0, is deleted, and with `wMiejsce` the object takes its position. With `powiadom`
    // the viewers hear of it. False when the object is already an element.
    bool PushBack(TRozObiekt *obiekt, bool zastap, bool wMiejsce, bool powiadom);
    // Takes the element with this GUID out of the list; deletes it with `usun`, otherwise the
    // caller owns it. False when there is none.
    bool EraseGuid(const TGUID &guid, bool usun);
    // Deletes every element.
    void UsunListe();

    // ---- state ----
    // Some element is changed, new or marked for deletion.
    bool CzyJestZmianaNaLiscie() const;
    int IleDoUsuniecia() const;
    // Orders the elements (stable).
    void Sortuj(const std::function<bool(const TRozObiekt *, const TRozObiekt *)> &mniejszy);

    // ---- database ----
    // Reads the list's records from the database: with `wyczysc` in place of the elements,
    // otherwise only those whose id is not in the list yet. With `powiadom` the viewers hear
    // of it. Raises EOleException when the database cannot be read.
    void PobierzListe(bool wyczysc, bool powiadom);
    // Reads the list again: elements whose record is still there keep their object and GUID
    // and take its stored values, dropping their changes; the others leave and are deleted;
    // new records join. The order is the database's. Raises EOleException when the database
    // cannot be read (the list stays as it was).
    void OdswiezZBazy(bool powiadom);
    // Saves every element that has something to save and that `filtr` accepts (all without
    // one); elements whose deletion was saved leave the list and are deleted. True when every
    // save succeeded; the others keep their changes.
    bool ZapiszZmianyLista(const std::function<bool(TRozObiekt *)> &filtr = {});
    // With `tylkoZmienione`: copies of the elements of `zrodlo` that are changed, new or marked
    // for deletion replace the elements with their GUID (or id) here, or join the list.
    // Without: the list becomes a copy of `zrodlo` (elements with a GUID of `zrodlo` take over
    // its values, the others leave and are deleted, the missing ones join as copies).
    void Clone(const TRozListaObiekt *zrodlo, bool tylkoZmienione);

    // ---- viewers ----
    void DodajView(IClassViewer *viewer);
    // Null removes every viewer.
    void UsunView(IClassViewer *viewer);
    // Tells every viewer but `pomin` that the list changed; the number told.
    int OdswiezView(IClassViewer *pomin = nullptr);

protected:
    // The records of the list's class, read from the database.
    virtual void Wczytaj(TDBEngine &baza, std::vector<std::unique_ptr<TRozObiekt>> &wynik);
    // Takes an element out without deleting it.
    void Odlacz(TRozObiekt *obiekt);

private:
    friend class TRozObiekt;

    TRozKontekst *m_kontekst;
    std::vector<TRozObiekt *> m_elementy;
    ViewerRegistry m_viewers;
    std::shared_ptr<const void> m_lifetime = std::make_shared<char>(0);
};
