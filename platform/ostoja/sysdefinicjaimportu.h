// Import definitions: the named definitions of a company (table definicja_import) and the value
// one driver holds for a definition (table definicja_import_wartosc). A company's definitions
// live in its own context; a driver's values live in the driver's context and refer to their
// definition, which may still be new, in the company's list.
#pragma once

#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"

class TSysKierowca;

namespace SysDefinicjaImportu {
enum Propert { nazwa = 1 };
} // namespace SysDefinicjaImportu

namespace SysDefinicjaImportuWartosc {
// Property ids in the order the edit windows walk them.
enum Propert { wartosc = 1, definicja = 2 };
} // namespace SysDefinicjaImportuWartosc

class TSysDefinicjaImportu : public TRozObiekt
{
public:
    // A new definition (id 0) belongs to the company of its context. With `wczytaj` and an id
    // the stored one is read (raises EOleException when it cannot be).
    TSysDefinicjaImportu(TRozKontekst *kontekst, int id, bool wczytaj);

    QString Get_nazwa() const { return m_nazwa; }
    // Renames the definition for every driver that holds a value of it.
    void Set_nazwa(const QString &nazwa);
    int Get_id_f() const { return m_idF; }

    TRozObiekt *KopiaW(TRozKontekst *kontekst) const override;
    QString Opis() const override { return m_nazwa; }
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
    friend class TSysListaDefinicjaImportu;
    friend class TSysDefinicjaImportuWartosc;
    void Wypelnij(const class TDataSet &wiersz);

    int m_idF = 0;
    QString m_nazwa;
};

// The definitions of a company, by name.
class TSysListaDefinicjaImportu : public TRozListaObiekt
{
public:
    explicit TSysListaDefinicjaImportu(TRozKontekst *kontekst);
    TSysDefinicjaImportu *Get(int indeks) const;
    // By id; null when the list has none.
    TSysDefinicjaImportu *Get_SysDefinicjaImportu(int id) const;

protected:
    void Wczytaj(TDBEngine &baza, std::vector<std::unique_ptr<TRozObiekt>> &wynik) override;
};

class TSysDefinicjaImportuWartosc : public TRozObiekt
{
public:
    // With `wczytaj` and an id the stored value is read (raises EOleException when it cannot
    // be).
    TSysDefinicjaImportuWartosc(TRozKontekst *kontekst, int id, bool wczytaj);

    QString Get_wartosc() const { return m_wartosc; }
    void Set_wartosc(const QString &wartosc);

    // The definition in the company's list (read on first use); null when the value has none
    // or the list no longer holds it.
    TSysDefinicjaImportu *Get_SysDefinicjaImportu() const;
    void Set_SysDefinicjaImportu(TSysDefinicjaImportu *definicja);
    // The linked definition's id; 0 when it has none or it is not stored yet.
    int Get_id_di() const;
    // The definition the stored value belongs to, as this object read it (0: never read), linked
    // or not: deleting that definition deletes the stored value with it.
    int StoredDefinitionId() const;
    // The name shown for the value: its definition's, else the name typed for a definition not
    // made yet.
    QString Get_nazwa() const;

    // The driver whose context holds the value (null outside a driver) and its id (0 then).
    TSysKierowca *Get_SysKierowca() const;
    int Get_id_k() const;

    // The name typed for a definition that does not exist yet; the edit binder writes and reads
    // it, and makes the definition from it when the value is committed.
    QString NazwaDefinicji;
    // A name typed for the value's definition: the pending name, and the linked definition's
    // new name (for every driver). A new name counts as a change of the value, which saves it.
    void Set_NazwaDefinicji(const QString &nazwa);

    TRozObiekt *KopiaW(TRozKontekst *kontekst) const override;
    QString Opis() const override;
    QString NazwaProperta(int propertyId) const override;
    static QString Get_NazwaProperta(int propertyId);
    Variant Get_Wlasciwosc(int propertyId) const override;

protected:
    void KopiujWartosci(const TRozObiekt &zrodlo) override;
    void Waliduj(TWynikSprawdzenia &wynik) const override;
    // Writes a new or renamed definition first, in the same transaction. A value of no driver
    // stores only its definition.
    int ZapiszWBazie(TZapisWBazie &zapis) override;
    bool WczytajZBazy(TDBEngine &baza, bool zPodrzednymi) override;
    QString ZapytanieRekordu() const override;
    TRozListaObiekt *ListaKontekstu() const override;

private:
    friend class TSysListaDefinicjaImportuWartosc;
    void Wypelnij(const class TDataSet &wiersz);

    QString m_wartosc;
    // The link: the definition's GUID while the company's list holds that object, its id once
    // stored (a list read again has new objects for unchanged definitions).
    int m_idDi = 0;
    TGUID m_guidDi;
};

// The values of one driver (the owner of the list's context), by definition name.
class TSysListaDefinicjaImportuWartosc : public TRozListaObiekt
{
public:
    explicit TSysListaDefinicjaImportuWartosc(TRozKontekst *kontekst);
    TSysDefinicjaImportuWartosc *Get(int indeks) const;

protected:
    void Wczytaj(TDBEngine &baza, std::vector<std::unique_ptr<TRozObiekt>> &wynik) override;
};
