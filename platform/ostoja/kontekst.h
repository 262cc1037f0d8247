// Business contexts: the company's own context (its database access, dictionaries and lists)
// and the context of one object, which holds the rows that object carries. A context owns the
// lists it hands out.
#pragma once

#include <map>
#include <memory>
#include <typeindex>

class TDBEngine;
class TRozListaObiekt;
class TRozListaStawkaMinimalna;
class TRozListaStawkaMinimalnaWartosc;
class TRozKontekst;
class TRozObiekt;
class TSysFirma;
class TSysListaPanstwo;
class TSysListaTools;
class TSysListaDefinicjaImportu;
class TSysListaDefinicjaImportuWartosc;
class TSysListaKierowca;

class TKontekst
{
public:
    virtual ~TKontekst();
    TKontekst(const TKontekst &) = delete;
    TKontekst &operator=(const TKontekst &) = delete;

    TSysFirma *Get_SysFirma() const { return m_firma; }
    TDBEngine *Get_DBEngine() const;
    // The context this one belongs to; null for the company's own.
    TRozKontekst *Get_Rodzic() const { return m_rodzic; }
    // The company's own context.
    TRozKontekst *Get_Korzen();
    int Get_lang_id() const;

    // The company's dictionaries, read on first use (in the company's language).
    TSysListaPanstwo *Get_SysListaPanstwo();
    TSysListaTools *Get_SysListaTools();
    // The company's rate list (empty until PobierzListe).
    TRozListaStawkaMinimalna *Get_RozListaStawkaMinimalna();
    // The company's import definitions, read on first use.
    TSysListaDefinicjaImportu *Get_SysListaDefinicjaImportu();
    // The company's drivers (each read when asked for).
    TSysListaKierowca *Get_SysListaKierowca();
    // This context's own values of import definitions (a driver's, in the driver's context).
    TSysListaDefinicjaImportuWartosc *Get_SysListaDefinicjaImportuWartosc();

    // This context's own list of a class, made on first use.
    template<class L> L *Lista()
    {
        auto &miejsce = m_listy[std::type_index(typeid(L))];
        if (!miejsce)
            miejsce.reset(new L(Ja()));
        return static_cast<L *>(miejsce.get());
    }

protected:
    TKontekst(TSysFirma *firma, TRozKontekst *rodzic);
    virtual TRozKontekst *Ja() = 0;

private:
    TSysFirma *m_firma;
    TRozKontekst *m_rodzic;
    std::map<std::type_index, std::unique_ptr<TRozListaObiekt>> m_listy;
};

class TRozKontekst : public TKontekst
{
public:
    // The company's own context (the company owns it).
    explicit TRozKontekst(TSysFirma *firma);
    // The context of one object within another context (the object owns it).
    TRozKontekst(TRozKontekst *rodzic, TRozObiekt *wlasciciel);

    // The object whose rows this context holds (the company for its own context).
    TRozObiekt *Get_Wlasciciel() const { return m_wlasciciel; }

    // The value rows held in this context (a rate's own rows in the rate's context).
    TRozListaStawkaMinimalnaWartosc *Get_RozListaStawkaMinimalnaWartosc();

protected:
    TRozKontekst *Ja() override { return this; }

private:
    TRozObiekt *m_wlasciciel;
};
