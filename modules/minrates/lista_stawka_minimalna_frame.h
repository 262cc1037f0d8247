// The rate list: the minimum wage rates the active company sees, its own and the system rates,
// per country with their validity, amount, currency and kind, in the user's language. Over a
// caller's business list it shows that list's rates.
#pragma once

#include "framework/ramka_lista_core_vcl.h"

class TCheckBox;
class TPanel;
class TRozStawkaMinimalna;

class Tlista_stawka_minimalna_frame : public Tramka_lista_core_VCL
{
    Q_OBJECT
public:
    explicit Tlista_stawka_minimalna_frame(KontekstVCL *ctx);
    void AfterConstruction() override;

    TPanel *pGora;
    TCheckBox *TylkoAktualneCK;

    void ListaBeforeOpen(TDataSet *DataSet);
    void ListaAfterOpen(TDataSet *DataSet);
    void TylkoAktualneCKClick(TObject *Sender);
    void ListaGridAddToSelection(TBaseVirtualTree *Sender, PVirtualNode Node);

    const KontekstVCL &Kontekst() const { return KontekstRamki(); }

protected:
    void UstawDomyslnyZakresDat() override;
    void UstawPrzyciski() override;
    bool MoznaZmienicWiersz() override;
    void PodwojneKlikniecie() override;
    int SzerokoscKolumny(TColumn *kolumna) override;
    void Konfiguruj() override;
    TRozListaObiekt *NowaListaObiektow() override;
    TRozListaObiekt *ListaObiektowKontekstu() override;
    TRozObiekt *Obiekt(int id) override;
    Tszablon_edycja_base *UtworzBazeEdycji(KontekstVCL *kontekst) override;
    Tszablon_edycja_form *UtworzOknoEdycjiObiektu(
        TRozObiekt *obiekt, KontekstVCL *kontekst) override;
    QString NazwaWlasciwosci(int propertyId) override;
    void OnFillDataset() override;
    TRozObiekt *KopiaObiektu(TRozObiekt *obiekt) override;

private:
    // Valid at the current moment, as the list's query tells it.
    static bool CzyAktualna(const TRozStawkaMinimalna *stawka);
};
