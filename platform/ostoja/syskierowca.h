// Drivers of a company (table kierowca). A driver's context holds the values of the import
// definitions the driver has.
#pragma once

#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"

#include <memory>

class TSysListaDefinicjaImportuWartosc;

namespace SysKierowca {
enum Propert { nazwisko = 1, imie = 2 };
} // namespace SysKierowca

class TSysKierowca : public TRozObiekt
{
public:
    // With `wczytaj` and an id the stored driver is read (raises EOleException when it cannot
    // be).
    TSysKierowca(TRozKontekst *kontekst, int id, bool wczytaj);
    ~TSysKierowca() override;

    QString Get_nazwisko() const { return m_nazwisko; }
    QString Get_imie() const { return m_imie; }
    int Get_id_f() const { return m_idF; }

    // The driver's values of the import definitions, read on first use; held in the driver's
    // own context. Raises EOleException when they cannot be read.
    TSysListaDefinicjaImportuWartosc *Get_SysListaDefinicjaImportuWartosc();

    TRozObiekt *KopiaW(TRozKontekst *kontekst) const override;
    QString Opis() const override;
    QString NazwaProperta(int propertyId) const override;
    static QString Get_NazwaProperta(int propertyId);
    Variant Get_Wlasciwosc(int propertyId) const override;

protected:
    void KopiujWartosci(const TRozObiekt &zrodlo) override;
    // Drivers are not changed through the package.
    int ZapiszWBazie(TZapisWBazie &) override { return wzZapisano; }
    bool WczytajZBazy(TDBEngine &baza, bool zPodrzednymi) override;
    TRozListaObiekt *ListaKontekstu() const override;

private:
    friend class TSysListaKierowca;
    void Wypelnij(const class TDataSet &wiersz);

    int m_idF = 0;
    QString m_nazwisko;
    QString m_imie;
    std::unique_ptr<TRozKontekst> m_kontekstWartosci;
    bool m_wartosciWczytane = false;
};

// The drivers of a company; read one at a time as they are asked for, or all with PobierzListe.
class TSysListaKierowca : public TRozListaObiekt
{
public:
    explicit TSysListaKierowca(TRozKontekst *kontekst);
    TSysKierowca *Get(int indeks) const;
    // The driver with this id: from the list (zroLista), else read from the database and
    // added (zroBaza); null when the company has no such driver. Raises EOleException when the
    // database cannot be read.
    TSysKierowca *Get_SysKierowca(int id, const SZnajdzRozObiekt &gdzie, bool powiadom);

protected:
    void Wczytaj(TDBEngine &baza, std::vector<std::unique_ptr<TRozObiekt>> &wynik) override;
};
