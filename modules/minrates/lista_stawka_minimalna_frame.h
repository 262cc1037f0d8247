// The rate list: the minimum wage rates the active company sees, its own and the system rates,
// per country with their validity, amount, currency and kind, in the user's language.
#pragma once

#include "funkcje/kontekstvcl.h"
#include "ramka/ramka_lista_vt.h"

class TCheckBox;
class TPanel;

class Tlista_stawka_minimalna_frame : public Tramka_lista_vtree
{
    Q_OBJECT
public:
    explicit Tlista_stawka_minimalna_frame(KontekstVCL *ctx);

    TPanel *pGora;
    TCheckBox *TylkoAktualneCK;

    // The code the host's company cache is refreshed with after rates were deleted.
    int KodOdswiezeniaHosta = 0;

    void ListaBeforeOpen(TDataSet *DataSet);
    void ListaAfterOpen(TDataSet *DataSet);
    void TylkoAktualneCKClick(TObject *Sender);
    void ListaGridAddToSelection(TBaseVirtualTree *Sender, PVirtualNode Node);

    const KontekstVCL &Kontekst() const { return kontekst_; }

protected:
    void UstawDomyslnyZakresDat() override;
    void UstawPrzyciski() override;
    int SzerokoscKolumny(TColumn *kolumna) override;
    virtual void Konfiguruj();

private:
    KontekstVCL kontekst_;
};
