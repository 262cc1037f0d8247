// The tool-value dictionary (view VTools): the coded values of each type in the company's
// language, such as the kinds of minimum wage rates (type "rodz_st_wyn_min").
#pragma once

#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"

#include <QList>
#include <QString>

namespace SysToolsWartosc {
enum Propert { typ = 1, kod = 2, identyfikator_str = 3 };
} // namespace SysToolsWartosc

class TSysToolsWartosc : public TRozObiekt
{
public:
    TSysToolsWartosc(TRozKontekst *kontekst, int id);

    QString Get_typ() const { return m_typ; }
    int Get_kod() const { return m_kod; }
    // The value's text in the company's language.
    QString Get_identyfikator_str() const { return m_tekst; }
    // The steps of a scale the value carries (years of service for the kind of a rate); empty
    // when it has none.
    QList<int> Get_skala() const { return m_skala; }

    TRozObiekt *KopiaW(TRozKontekst *kontekst) const override;
    QString Opis() const override { return m_tekst; }
    QString NazwaProperta(int propertyId) const override;
    static QString Get_NazwaProperta(int propertyId);
    Variant Get_Wlasciwosc(int propertyId) const override;

protected:
    void KopiujWartosci(const TRozObiekt &zrodlo) override;
    // A dictionary: nothing is written.
    int ZapiszWBazie(TZapisWBazie &) override { return wzZapisano; }
    bool WczytajZBazy(TDBEngine &baza, bool zPodrzednymi) override;

private:
    friend class TSysListaTools;
    // From the current row of a VTools query.
    void Wypelnij(const class TDataSet &wiersz);

    QString m_typ;
    int m_kod = 0;
    QString m_tekst;
    QList<int> m_skala;
};

class TSysListaTools : public TRozListaObiekt
{
public:
    explicit TSysListaTools(TRozKontekst *kontekst);

    // The values of a type in the order of their codes: those already in the list
    // (zroLista), read from the database first when the list has none of the type (zroBaza).
    // Raises EOleException when the database cannot be read.
    std::vector<TSysToolsWartosc *> Get_SysTools(const QString &typ, const SZnajdzRozObiekt &gdzie);
    // One value of a type by its code, read with its type when needed; null when none.
    TSysToolsWartosc *Get_SysToolsWartosc(const QString &typ, int kod);

private:
    void WczytajTyp(const QString &typ);
};
