// The edit window of one value row of a rate: its amount, with the currency beside it.
#pragma once

#include "framework/szablon_edycja_core_VCL_unit.h"

class TGroupBox;
class TLabel;
class TRozStawkaMinimalnaWartosc;
class TVDXFloatEdit;

class Tedycja_stawka_minimalna_wartosc_form : public Tszablon_edycja_core_VCL
{
    Q_OBJECT
public:
    Tedycja_stawka_minimalna_wartosc_form(TRozStawkaMinimalnaWartosc *obj, KontekstVCL *ctx);

    TGroupBox *dane_podstGB;
    TVDXFloatEdit *kwotaFE;
    TLabel *walutaL;

protected:
    Tszablon_edycja_base *NowaBaza(TRozObiekt *obiekt, KontekstVCL *kontekst) override;
    void ZarejestrujVCL() override;
    void InicjalizujWszystkieVCL() override;
    void InicjalizujWszystkieListyVCL() override;
    void OdswiezWidok() override;
};
