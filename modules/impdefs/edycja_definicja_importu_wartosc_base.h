// The binder of one driver's value of an import definition: the value and the definition's
// name. Committing a value with a name that has no definition yet makes the definition. Without
// a driver only the name is edited.
#pragma once

#include "framework/szablon_edycja_base.h"

class TSysDefinicjaImportuWartosc;

class Tedycja_definicja_importu_wartosc_base : public Tszablon_edycja_base
{
public:
    using Tszablon_edycja_base::Tszablon_edycja_base;

    bool InitVCLOfRozObiekt(int propertyId) override;
    void InitRozObiektOfVCL(TObject *sender) override;
    void PrzedZatwierdzeniem() override;
    TListaComponent NEW_VCL(int propertyId, TWinControl *rodzic) override;
    void UlozVCL(int propertyId) override;
    void InicjalizujVCL(int propertyId) override;
    void InicjalizujListyVCL(int propertyId) override;
    TRozObiekt *NowyObiekt(TRozKontekst *kontekst, int id) override;
    TRozObiekt *NowyObiektDla(TSysFirma *firma) override;
    int PropertyZPola(const QString &nazwaPola) override;

    TSysDefinicjaImportuWartosc *Wartosc() const;
    // Whether the value belongs to a driver; a list of definitions alone has none, and no value
    // to edit.
    bool MaKierowce() const;
};
