// TSysFirma: a company, the root of its business objects: its database access and its own
// business context with the dictionaries and lists of its objects.
#pragma once

#include "platform/ostoja/rozobiekt.h"

#include <memory>

class TADOConnection;
class TSysListaDefinicjaImportu;
class TSysListaKierowca;

namespace SysFirma {
enum Propert { nazwa = 1, skrot = 2 };
} // namespace SysFirma

class TSysFirma : public TRozObiekt
{
public:
    // `cnt` null: the company's objects use a connection of their own (TDBEngine); otherwise
    // they use `cnt`, owned by the company when `wlasnePolaczenie`. With `wczytaj` the
    // company's name is read at once.
    TSysFirma(int id, TADOConnection *cnt, bool wczytaj, bool wlasnePolaczenie);
    ~TSysFirma() override;

    TDBEngine *Get_DBEngine() const { return m_baza.get(); }
    TRozKontekst *Get_Kontekst() const;
    // The lists of the company's own context.
    TSysListaKierowca *Get_SysListaKierowca() const;
    TSysListaDefinicjaImportu *Get_SysListaDefinicjaImportu() const;

    QString Get_nazwa() const { return m_nazwa; }
    QString Get_skrot() const { return m_skrot; }
    // The user and the language of the company's texts and dictionaries: the session's
    // (TDBEngine::UstawSesje) unless set here.
    int Get_id_u() const;
    void Set_id_u(int idU) { m_idU = idU; }
    int Get_lang_id() const;
    void Set_lang_id(int idJezyka) { m_idJezyka = idJezyka; }

    TRozObiekt *KopiaW(TRozKontekst *kontekst) const override;
    QString Opis() const override;
    QString NazwaProperta(int propertyId) const override;
    static QString Get_NazwaProperta(int propertyId);
    Variant Get_Wlasciwosc(int propertyId) const override;

protected:
    void KopiujWartosci(const TRozObiekt &zrodlo) override;
    // The company is not changed through the package.
    int ZapiszWBazie(TZapisWBazie &) override { return wzZapisano; }
    bool WczytajZBazy(TDBEngine &baza, bool zPodrzednymi) override;

private:
    std::unique_ptr<TDBEngine> m_baza;
    std::unique_ptr<TRozKontekst> m_kontekstFirmy;
    QString m_nazwa;
    QString m_skrot;
    int m_idU = -1;
    int m_idJezyka = -1;
};
