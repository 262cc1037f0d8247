// Countries: the dictionary of the view VListaPanstw in the company's language.
#pragma once

#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"

namespace SysPanstwo {
enum Propert { nazwa = 1, kod = 2, waluta = 3, min_wyn = 4 };
} // namespace SysPanstwo

class TSysPanstwo : public TRozObiekt
{
public:
    TSysPanstwo(TRozKontekst *kontekst, int id);

    // The name in the company's language.
    QString Get_nazwa() const { return m_nazwa; }
    // ISO code: "FR", "AT", ...
    QString Get_kod() const { return m_kod; }
    QString Get_waluta() const { return m_waluta; }
    // Minimum wage rates are kept for the country.
    bool Get_min_wyn() const { return m_minWyn; }

    TRozObiekt *KopiaW(TRozKontekst *kontekst) const override;
    QString Opis() const override { return m_nazwa; }
    QString NazwaProperta(int propertyId) const override;
    static QString Get_NazwaProperta(int propertyId);
    Variant Get_Wlasciwosc(int propertyId) const override;

protected:
    void KopiujWartosci(const TRozObiekt &zrodlo) override;
    // A dictionary: nothing is written.
    int ZapiszWBazie(TZapisWBazie &) override { return wzZapisano; }
    bool WczytajZBazy(TDBEngine &baza, bool zPodrzednymi) override;

private:
    friend class TSysListaPanstwo;
    // From the current row of a VListaPanstw query.
    void Wypelnij(const class TDataSet &wiersz);

    QString m_nazwa;
    QString m_kod;
    QString m_waluta;
    bool m_minWyn = false;
};

class TSysListaPanstwo : public TRozListaObiekt
{
public:
    explicit TSysListaPanstwo(TRozKontekst *kontekst);

    TSysPanstwo *Get(int indeks) const;
    TSysPanstwo *Get_SysPanstwo(int id) const;
    TSysPanstwo *Get_SysPanstwoKod(const QString &kod) const;
    TSysPanstwo *Francja() const { return Get_SysPanstwoKod(QStringLiteral("FR")); }
    TSysPanstwo *Austria() const { return Get_SysPanstwoKod(QStringLiteral("AT")); }
    TSysPanstwo *Wlochy() const { return Get_SysPanstwoKod(QStringLiteral("IT")); }

protected:
    void Wczytaj(TDBEngine &baza, std::vector<std::unique_ptr<TRozObiekt>> &wynik) override;
};
