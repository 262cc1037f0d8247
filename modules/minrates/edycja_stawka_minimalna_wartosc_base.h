// The value-row binder: the amount of one row of a rate (and its currency, shown beside it).
// Rows change only in the rate's edited copy; they reach the database when the rate is saved.
#pragma once

#include "framework/szablon_edycja_base.h"

class TRozStawkaMinimalnaWartosc;

class Tedycja_stawka_minimalna_wartosc_base : public Tszablon_edycja_base
{
public:
    using Tszablon_edycja_base::Tszablon_edycja_base;

    bool InitVCLOfRozObiekt(int propertyId) override;
    void InitRozObiektOfVCL(TObject *sender) override;
    TListaComponent NEW_VCL(int propertyId, TWinControl *rodzic) override;
    void UlozVCL(int propertyId) override;
    void InicjalizujVCL(int propertyId) override;
    void InicjalizujListyVCL(int propertyId) override;
    TRozObiekt *NowyObiekt(TRozKontekst *kontekst, int id) override;
    TRozObiekt *NowyObiektDla(TSysFirma *firma) override;
    int PropertyZPola(const QString &nazwaPola) override;

    TRozStawkaMinimalnaWartosc *Wiersz() const;
};
