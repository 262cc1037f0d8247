// The rate binder: moves one minimum wage rate's values between the rate and the controls of its
// edit window (country, validity, amount or value rows, kind), fills the country and kind lists
// and keeps the kinds, the help page and the value rows in step with the chosen country.
#pragma once

#include "framework/szablon_edycja_base.h"

class TRozStawkaMinimalna;

class Tedycja_stawka_minimalna_base : public Tszablon_edycja_base
{
public:
    Tedycja_stawka_minimalna_base(TRozObiekt *obiekt, KontekstVCL *kontekst);

    bool InitVCLOfRozObiekt(int propertyId) override;
    void InitRozObiektOfVCL(TObject *sender) override;
    TListaComponent NEW_VCL(int propertyId, TWinControl *rodzic) override;
    void UlozVCL(int propertyId) override;
    void InicjalizujVCL(int propertyId) override;
    void InicjalizujListyVCL(int propertyId) override;
    TRozObiekt *NowyObiekt(TRozKontekst *kontekst, int id) override;
    TRozObiekt *NowyObiektDla(TSysFirma *firma) override;
    int PropertyZPola(const QString &nazwaPola) override;

    TRozStawkaMinimalna *Stawka() const;
    // The online help page of a country's minimum wage rates; empty for a country without one.
    static QString StronaPomocy(const QString &kodKraju);
};
