// The edit window of one driver's value of an import definition: the definition's name and the
// value.
#pragma once

#include "framework/szablon_edycja_core_VCL_unit.h"

class TGroupBox;
class TVDXEdit;

class Tedycja_definicja_importu_wartosc_form : public Tszablon_edycja_core_VCL
{
    Q_OBJECT
public:
    Tedycja_definicja_importu_wartosc_form(TRozObiekt *obj, KontekstVCL *ctx);

    TGroupBox *dane_podstGB;
    TVDXEdit *SysDefinicjaImportuE;
    TVDXEdit *wartoscE;

protected:
    Tszablon_edycja_base *NowaBaza(TRozObiekt *obiekt, KontekstVCL *kontekst) override;
    void ZarejestrujVCL() override;
    void InicjalizujWszystkieVCL() override;
    void InicjalizujWszystkieListyVCL() override;
    void OdswiezWidok() override;
    void Ustaw_Tytul() override;
};
