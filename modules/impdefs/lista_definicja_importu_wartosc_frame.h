// The list of import definitions with the values one driver holds: the company's definitions
// with the driver's value of each (from the driver's business list), or, without a driver, the
// company's definitions as its query gives them. Values change in the grid; a new row comes
// through the quick-add strip; deleting a row deletes its definition for every driver. Changes
// stay in the objects until the window saves them.
#pragma once

#include "framework/ramka_lista_core_vcl.h"

class TSysDefinicjaImportuWartosc;

class Tlista_definicja_importu_wartosc_frame : public Tramka_lista_core_VCL
{
    Q_OBJECT
public:
    explicit Tlista_definicja_importu_wartosc_frame(KontekstVCL *ctx);
    void AfterConstruction() override;

    // The edit button, its pop-up item and the double click: the value column's cell is edited
    // in the grid.
    void edycjaClick(TObject *Sender);

    // Reopens the list; unsaved changes are told to the viewer of the caller's context.
    int Odswiez() override;

    // The list's query without a driver: the company's definitions, each once, keyed by the
    // definition's id, with the value of driver :id_k when that driver exists.
    static QString ZapytanieListy();

protected:
    void UsunZaznaczone(bool pytaj) override;
    void Konfiguruj() override;
    TRozListaObiekt *ListaObiektowKontekstu() override;
    TRozObiekt *Obiekt(int id) override;
    Tszablon_edycja_base *UtworzBazeEdycji(KontekstVCL *kontekst) override;
    Tszablon_edycja_form *UtworzOknoEdycjiObiektu(
        TRozObiekt *obiekt, KontekstVCL *kontekst) override;
    QString NazwaWlasciwosci(int propertyId) override;
    void OnFillDataset() override;
    void OdczytajUstawieniaDodatkowe(TDataSet *wiersze) override;

private:
    // Whether other values of the definition exist than `idWartosci`: 1 yes, 0 no, -1 unknown
    // (the database did not answer).
    int InneWartosci(TRozObiekt *wzgledem, int idDefinicji, int idWartosci);
    // The deletion when no driver's list is bound: the definition of the focused row, stored
    // at once.
    void UsunDefinicjeWiersza();
    // Values are a driver's: their column shows only in a driver's list, whatever layout the
    // other kind of list stored under the same names.
    void PokazKolumneWartosci();
    bool m_edycjaTrwa = false;
};
