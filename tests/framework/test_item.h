// A small business object of the tests' own, stored in a table the tests create in the demo
// database, with its list and its edit binder: what a module supplies, reduced to three
// properties.
#pragma once

#include "framework/szablon_edycja_base.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"

#include <QString>

class TADOConnection;
class TCheckBox;
class TVDXEdit;

namespace TestItem {
// nazwa is required; a kwota above 100 is a warning.
enum Propert { nazwa = 1, kwota = 2, aktywny = 3 };
} // namespace TestItem

class TTestItem : public TRozObiekt
{
public:
    TTestItem(TRozKontekst *kontekst, int id, bool wczytaj);
    ~TTestItem() override;

    QString Get_nazwa() const { return m_nazwa; }
    void Set_nazwa(const QString &nazwa) { Ustaw(m_nazwa, nazwa); }
    int Get_kwota() const { return m_kwota; }
    void Set_kwota(int kwota) { Ustaw(m_kwota, kwota); }
    bool Get_aktywny() const { return m_aktywny; }
    void Set_aktywny(bool aktywny) { Ustaw(m_aktywny, aktywny); }

    TRozObiekt *KopiaW(TRozKontekst *kontekst) const override;
    QString Opis() const override { return m_nazwa; }
    QString NazwaProperta(int propertyId) const override;
    Variant Get_Wlasciwosc(int propertyId) const override;

    // Objects alive now: what tests count to see who deleted what.
    static int Zywe();

protected:
    void KopiujWartosci(const TRozObiekt &zrodlo) override;
    void Waliduj(TWynikSprawdzenia &wynik) const override;
    int ZapiszWBazie(TZapisWBazie &zapis) override;
    bool WczytajZBazy(TDBEngine &baza, bool zPodrzednymi) override;
    TRozListaObiekt *ListaKontekstu() const override;

private:
    QString m_nazwa;
    int m_kwota = 0;
    bool m_aktywny = false;
};

class TTestItemList : public TRozListaObiekt
{
public:
    explicit TTestItemList(TRozKontekst *kontekst) : TRozListaObiekt(kontekst) {}

protected:
    void Wczytaj(TDBEngine &baza, std::vector<std::unique_ptr<TRozObiekt>> &wynik) override;
};

// The binder a module would write: an edit for nazwa and kwota, a check box for aktywny.
class TTestItemBinder : public Tszablon_edycja_base
{
public:
    using Tszablon_edycja_base::Tszablon_edycja_base;

    bool InitVCLOfRozObiekt(int propertyId) override;
    void InitRozObiektOfVCL(TObject *sender) override;
    TListaComponent NEW_VCL(int propertyId, TWinControl *rodzic) override;
    void InicjalizujVCL(int propertyId) override { PodlaczVCL(propertyId, 3); }
    void InicjalizujListyVCL(int) override {}
    TRozObiekt *NowyObiekt(TRozKontekst *kontekst, int id) override;
    TRozObiekt *NowyObiektDla(TSysFirma *firma) override;
    int PropertyZPola(const QString &nazwaPola) override;
    void PoZapisie() override { ++poZapisie; }
    void PoZatwierdzeniu() override { ++poZatwierdzeniu; }

    int poZapisie = 0;
    int poZatwierdzeniu = 0;
};

namespace km::test {

// Creates the table test_item and registers its save procedures (once per process); the rows
// (1, "Pierwszy", 10, true), (2, "Drugi", 20, false), (3, "Trzeci", 30, true).
void PrepareTestItems(TADOConnection *polaczenie);
// The next save returns this code instead of saving.
void FailNextTestItemSave(int kod);
// The same for "PZapTestItemOkno" (@id, @nazwa), the save procedure of the edit-window tests,
// which returns 0 when it saved.
void FailNextWindowSave(int kod);
// Reads one column of a stored row; Null when the row is missing.
Variant StoredTestItem(TADOConnection *polaczenie, int id, const QString &kolumna);

} // namespace km::test
