// IListView: a business-object list placed inside an edit window. The window hands it the
// edited object's business context and asks it before anything closes the edit.
#pragma once

#include "funkcje/kontekstvcl.h"
#include "platform/vcl/controls.h"

#include <QString>
#include <cstdint>

class Tszablon_edycja_base;

class IListView
{
public:
    virtual void Set_Parent(TWinControl *rodzic) = 0;
    virtual void Set_Align(TAlign wyrownanie) = 0;
    // The list takes a new business context (a TRozKontekst* as a key) and refreshes itself
    // when it changed.
    virtual bool Set_Kontekst(intptr_t kontekst) = 0;
    virtual void UstawDane(intptr_t kontekst, Tszablon_edycja_base *baza, sZakresDat zakres) = 0;
    virtual int OdswiezListe() = 0;
    virtual void UstawRamke(const QString &nazwaDll, bool osadzony, int uprawnienia,
                            const QString &tytul, const QString &nazwaWlasciciela,
                            bool obiektowy) = 0;
    // Finishes a running in-grid edit and waits for the list's worker; true when nothing is
    // left open.
    virtual bool MoznaZamknac() = 0;
    virtual void Zwolnij() = 0;

protected:
    ~IListView() = default;
};
