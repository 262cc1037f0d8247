// The value rows of the rate being edited, listed inside its edit window: description, amount
// and currency of each row. A row opens in its own edit window; rows are neither added nor
// deleted here, and their changes stay in the rate until the rate is saved.
#pragma once

#include "framework/ramka_lista_core_vcl.h"

class Tlista_stawka_minimalna_wartosc_frame : public Tramka_lista_core_VCL
{
    Q_OBJECT
public:
    explicit Tlista_stawka_minimalna_wartosc_frame(KontekstVCL *ctx);
    void AfterConstruction() override;

    // Reopens the rows; a change among them is told to the window that shows the rate.
    int Odswiez() override;
    // Inside a rate's edit window the rows are always those of the rate being edited.
    bool Set_Kontekst(intptr_t kontekst) override;

protected:
    void Konfiguruj() override;
    // A row is changed in its own window (a double click or Enter opens it), never in the grid.
    bool MoznaZmienicWiersz() override { return false; }
    TRozListaObiekt *ListaObiektowKontekstu() override;
    TRozObiekt *Obiekt(int id) override;
    Tszablon_edycja_base *UtworzBazeEdycji(KontekstVCL *kontekst) override;
    Tszablon_edycja_form *UtworzOknoEdycjiObiektu(
        TRozObiekt *obiekt, KontekstVCL *kontekst) override;
    QString NazwaWlasciwosci(int propertyId) override;
    void OnFillDataset() override;
    // After the widths are fitted or restored, the description takes the room the others leave.
    void UstawPrzyciski() override;
};
