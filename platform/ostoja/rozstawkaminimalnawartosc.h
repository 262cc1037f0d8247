// TRozStawkaMinimalnaWartosc: one value row of a minimum wage rate (table
// RozStawkaMinimalnaWartosc): an hourly amount for a type and a value, such as the years of
// service from which it applies. Rows live in the context of their rate and are saved with it.
#pragma once

#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/rtl/currency.h"

class TRozStawkaMinimalna;

namespace RozStawkaMinimalnaWartosc {
// Property ids; the edit windows walk typ..waluta, opis is shown in lists.
enum Propert { typ = 1, wartosc = 2, kwota = 3, waluta = 4, opis = 5 };
// Row types.
enum Typ {
    tpStawka = 1, // the rate's single hourly amount
    tpStaz = 2,   // the hourly amount from `wartosc` years of service
};
} // namespace RozStawkaMinimalnaWartosc

class TRozStawkaMinimalnaWartosc : public TRozObiekt
{
public:
    // With `wczytaj` and an id the stored row is read (raises EOleException when it cannot be).
    TRozStawkaMinimalnaWartosc(TRozKontekst *kontekst, int id, bool wczytaj);

    int Get_typ() const { return m_typ; }
    int Get_wartosc() const { return m_wartosc; }
    Currency Get_kwota() const { return m_kwota; }
    void Set_kwota(Currency kwota);
    QString Get_waluta() const { return m_waluta; }
    // What the row stands for, in the company's language ("Stawka godzinowa", "Staż od 5 lat").
    QString Get_opis() const;
    // The rate the row belongs to (the owner of its context), null for a row outside a rate.
    TRozStawkaMinimalna *Get_RozStawkaMinimalna() const;
    // The id of that rate, 0 when it has none.
    int Get_id_sm() const;

    TRozStawkaMinimalnaWartosc &operator=(const TRozStawkaMinimalnaWartosc &zrodlo)
    {
        Kopiuj(zrodlo);
        return *this;
    }

    TRozObiekt *KopiaW(TRozKontekst *kontekst) const override;
    QString Opis() const override { return Get_opis(); }
    QString NazwaProperta(int propertyId) const override;
    static QString Get_NazwaProperta(int propertyId);
    Variant Get_Wlasciwosc(int propertyId) const override;

protected:
    void KopiujWartosci(const TRozObiekt &zrodlo) override;
    void Waliduj(TWynikSprawdzenia &wynik) const override;
    int ZapiszWBazie(TZapisWBazie &zapis) override;
    bool WczytajZBazy(TDBEngine &baza, bool zPodrzednymi) override;
    QString ZapytanieRekordu() const override;
    TRozListaObiekt *ListaKontekstu() const override;

private:
    friend class TRozStawkaMinimalna;
    friend class TRozListaStawkaMinimalnaWartosc;
    void Wypelnij(const class TDataSet &wiersz);

    int m_typ = RozStawkaMinimalnaWartosc::tpStawka;
    int m_wartosc = 0;
    Currency m_kwota;
    QString m_waluta;
};

// The value rows of one rate, in the order of their type and value.
class TRozListaStawkaMinimalnaWartosc : public TRozListaObiekt
{
public:
    explicit TRozListaStawkaMinimalnaWartosc(TRozKontekst *kontekst);
    TRozStawkaMinimalnaWartosc *Get(int indeks) const;

protected:
    void Wczytaj(TDBEngine &baza, std::vector<std::unique_ptr<TRozObiekt>> &wynik) override;
};
