/*
 * Reads countries from a database view into objects and answers lookups by id or code. A single
 * object and a whole list are filled through the same row routine, so both depend on the same five
 * columns. Texts come in one language per query, chosen by the context. Nothing is written back,
 * so the objects only ever take values from a row or from another country.
 */
#include "platform/ostoja/syspanstwo.h"

#include "platform/ado/adodb.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"

namespace {

// Ends in an open where clause, so that a caller can append either a further condition or an
// order. The language filter has to stay: the view is keyed by language as well as by id.
const QString ZapytanieListy = QStringLiteral(
    "select id, kod, nazwa, waluta, min_wyn from VListaPanstw where id_jezyka = :j");

} // namespace

TSysPanstwo::TSysPanstwo(TRozKontekst *kontekst, int id) : TRozObiekt(kontekst, id) {}

// Expects a query that selects all five columns and is positioned on a row; the id is taken from
// the row too.
void TSysPanstwo::Wypelnij(const TDataSet &wiersz)
{
    Set_id(wiersz.FieldByName(QStringLiteral("id"))->AsInteger());
    m_kod = wiersz.FieldByName(QStringLiteral("kod"))->AsString();
    m_nazwa = wiersz.FieldByName(QStringLiteral("nazwa"))->AsString();
    m_waluta = wiersz.FieldByName(QStringLiteral("waluta"))->AsString();
    m_minWyn = wiersz.FieldByName(QStringLiteral("min_wyn"))->AsBoolean();
}

bool TSysPanstwo::WczytajZBazy(TDBEngine &baza, bool)
{
    auto q = baza.Otworz(ZapytanieListy + QStringLiteral(" and id = :id"),
                         { { QStringLiteral("j"), Get_lang_id() }, { QStringLiteral("id"), Get_id() } });
    // No row in this language: the fields keep their previous values.
    if (q->IsEmpty())
        return false;
    Wypelnij(*q);
    return true;
}

TRozObiekt *TSysPanstwo::KopiaW(TRozKontekst *kontekst) const
{
    auto *kopia = new TSysPanstwo(kontekst, Get_id());
    kopia->Kopiuj(*this);
    return kopia;
}

void TSysPanstwo::KopiujWartosci(const TRozObiekt &zrodlo)
{
    // The cast is unchecked, so the source must be a country. The id is not copied here; KopiaW
    // passes it to the constructor.
    const auto &z = static_cast<const TSysPanstwo &>(zrodlo);
    m_nazwa = z.m_nazwa;
    m_kod = z.m_kod;
    m_waluta = z.m_waluta;
    m_minWyn = z.m_minWyn;
}

QString TSysPanstwo::NazwaProperta(int propertyId) const
{
    return Get_NazwaProperta(propertyId);
}

QString TSysPanstwo::Get_NazwaProperta(int propertyId)
{
    // A static method has no context to ask, so the captions follow the engine's language.
    const int j = TDBEngine::IdJezyka();
    switch (propertyId) {
    case SysPanstwo::nazwa: return ostoja::Tekst(j, "Państwo", "Country");
    case SysPanstwo::kod: return ostoja::Tekst(j, "Kod", "Code");
    case SysPanstwo::waluta: return ostoja::Tekst(j, "Waluta", "Currency");
    case SysPanstwo::min_wyn: return ostoja::Tekst(j, "Płaca minimalna", "Minimum wage");
    default: return {};
    }
}

Variant TSysPanstwo::Get_Wlasciwosc(int propertyId) const
{
    switch (propertyId) {
    case SysPanstwo::nazwa: return m_nazwa;
    case SysPanstwo::kod: return m_kod;
    case SysPanstwo::waluta: return m_waluta;
    case SysPanstwo::min_wyn: return m_minWyn;
    default: return TRozObiekt::Get_Wlasciwosc(propertyId);
    }
}

TSysListaPanstwo::TSysListaPanstwo(TRozKontekst *kontekst) : TRozListaObiekt(kontekst) {}

TSysPanstwo *TSysListaPanstwo::Get(int indeks) const
{
    return static_cast<TSysPanstwo *>(TRozListaObiekt::Get(indeks));
}

TSysPanstwo *TSysListaPanstwo::Get_SysPanstwo(int id) const
{
    return static_cast<TSysPanstwo *>((*this)(RozObiekt::id, id));
}

TSysPanstwo *TSysListaPanstwo::Get_SysPanstwoKod(const QString &kod) const
{
    // Walks the list in order and ignores case, so "fr" finds "FR".
    for (TRozObiekt *o : *this) {
        auto *p = static_cast<TSysPanstwo *>(o);
        if (p->Get_kod().compare(kod, Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

void TSysListaPanstwo::Wczytaj(TDBEngine &baza, std::vector<std::unique_ptr<TRozObiekt>> &wynik)
{
    // A list without a context falls back to the engine's language.
    const int jezyk = Get_RozKontekst() ? Get_RozKontekst()->Get_lang_id() : TDBEngine::IdJezyka();
    auto q = baza.Otworz(ZapytanieListy + QStringLiteral(" order by nazwa"),
                         { { QStringLiteral("j"), jezyk } });
    for (q->First(); !q->Eof(); q->Next()) {
        // The 0 is replaced by the row's id in Wypelnij.
        auto p = std::make_unique<TSysPanstwo>(Get_RozKontekst(), 0);
        p->Wypelnij(*q);
        wynik.push_back(std::move(p));
    }
}
