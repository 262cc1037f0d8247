/*
 * Ties a company to its own database access and business context, which are created with it and
 * which its objects work through. Reading fills the names from the firma table; user and language
 * fall back to the session's when not set here. A copy gets a new context but uses the same
 * connection.
 */
#include "platform/ostoja/sysfirma.h"

#include "platform/ado/adodb.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"

TSysFirma::TSysFirma(int id, TADOConnection *cnt, bool wczytaj, bool wlasnePolaczenie)
    : TRozObiekt(nullptr, id),
      m_baza(std::make_unique<TDBEngine>(cnt, wlasnePolaczenie)),
      m_kontekstFirmy(std::make_unique<TRozKontekst>(this))
{
    // The base class was built with a null context because m_kontekstFirmy did not exist yet, so
    // the link is made here.
    Set_kontekst(m_kontekstFirmy.get());
    if (wczytaj && id > 0)
        WczytajZBazy(*m_baza, false);
}

TSysFirma::~TSysFirma()
{
    // The objects of the company go before its database access.
    m_kontekstFirmy.reset();
}

TRozKontekst *TSysFirma::Get_Kontekst() const
{
    return m_kontekstFirmy.get();
}

int TSysFirma::Get_id_u() const
{
    // Unset is -1, so a user id of 0 counts as set.
    return m_idU >= 0 ? m_idU : TDBEngine::IdUzytkownika();
}

int TSysFirma::Get_lang_id() const
{
    // Here 0 also means unset, unlike for the user.
    return m_idJezyka > 0 ? m_idJezyka : TDBEngine::IdJezyka();
}

TRozObiekt *TSysFirma::KopiaW(TRozKontekst *) const
{
    // A company is its own context. The copy shares the connection; it never owns it.
    auto *kopia = new TSysFirma(Get_id(), m_baza->Get_cnt(), false, false);
    kopia->Kopiuj(*this);
    return kopia;
}

void TSysFirma::KopiujWartosci(const TRozObiekt &zrodlo)
{
    // The id and the connection are not copied here; KopiaW hands them to the constructor.
    const auto &z = static_cast<const TSysFirma &>(zrodlo);
    m_nazwa = z.m_nazwa;
    m_skrot = z.m_skrot;
    m_idU = z.m_idU;
    m_idJezyka = z.m_idJezyka;
}

bool TSysFirma::WczytajZBazy(TDBEngine &baza, bool)
{
    // The query uses the id given at construction, and without a row both names stay as they were.
    auto q = baza.Otworz(QStringLiteral("select nazwa, skrot from firma where id_f = :id"),
                         { { QStringLiteral("id"), Get_id() } });
    if (q->IsEmpty())
        return false;
    m_nazwa = q->FieldByName(QStringLiteral("nazwa"))->AsString();
    m_skrot = q->FieldByName(QStringLiteral("skrot"))->AsString();
    return true;
}

QString TSysFirma::Opis() const
{
    return m_nazwa;
}

QString TSysFirma::NazwaProperta(int propertyId) const
{
    return Get_NazwaProperta(propertyId);
}

QString TSysFirma::Get_NazwaProperta(int propertyId)
{
    const int j = TDBEngine::IdJezyka();
    switch (propertyId) {
    case SysFirma::nazwa: return ostoja::Tekst(j, "Nazwa", "Name");
    case SysFirma::skrot: return ostoja::Tekst(j, "Skrót", "Short name");
    default: return {};
    }
}

Variant TSysFirma::Get_Wlasciwosc(int propertyId) const
{
    switch (propertyId) {
    case SysFirma::nazwa: return m_nazwa;
    case SysFirma::skrot: return m_skrot;
    default: return TRozObiekt::Get_Wlasciwosc(propertyId);
    }
}
