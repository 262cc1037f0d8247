/*
 * Reads a company's drivers and gives each one a context of its own for its import values. A
 * driver comes from the full list read, from a read by id, or from a search that looks in the list
 * first and then in the database. The driver's values are read the first time they are asked for,
 * once the driver has an id.
 */
#include "platform/ostoja/syskierowca.h"

#include "platform/ado/adodb.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysdefinicjaimportu.h"
#include "platform/ostoja/sysfirma.h"

namespace {

const QString Kolumny = QStringLiteral("select id_k, id_f, nazwisko, imie from kierowca");

} // namespace

// The context of the values has the driver's context as its parent and the driver as its owner.
// The values find their driver through that owner, and their company through the contexts.
TSysKierowca::TSysKierowca(TRozKontekst *kontekst, int id, bool wczytaj)
    : TRozObiekt(kontekst, id), m_kontekstWartosci(std::make_unique<TRozKontekst>(kontekst, this))
{
    if (const TSysFirma *firma = Get_SysFirma())
        m_idF = firma->Get_id();
    if (wczytaj && id > 0 && Baza())
        WczytajZBazy(*Baza(), false);
}

TSysKierowca::~TSysKierowca()
{
    // The values go first: they look at their driver while they leave.
    m_kontekstWartosci.reset();
}

TSysListaDefinicjaImportuWartosc *TSysKierowca::Get_SysListaDefinicjaImportuWartosc()
{
    auto *lista = m_kontekstWartosci->Get_SysListaDefinicjaImportuWartosc();
    // A driver with id 0 has no stored values, so it gets the list unread and the flag stays
    // false; the read happens at the first call after it has an id.
    if (!m_wartosciWczytane && Get_id() > 0) {
        lista->PobierzListe(true, false);
        // The flag is set after the read, so a read that throws is tried again at the next call.
        m_wartosciWczytane = true;
    }
    return lista;
}

void TSysKierowca::Wypelnij(const TDataSet &wiersz)
{
    Set_id(wiersz.FieldByName(QStringLiteral("id_k"))->AsInteger());
    m_idF = wiersz.FieldByName(QStringLiteral("id_f"))->AsInteger();
    m_nazwisko = wiersz.FieldByName(QStringLiteral("nazwisko"))->AsString();
    m_imie = wiersz.FieldByName(QStringLiteral("imie"))->AsString();
}

bool TSysKierowca::WczytajZBazy(TDBEngine &baza, bool)
{
    // The search goes by id alone, and id_f then comes from the row, replacing the company taken
    // from the context.
    auto q = baza.Otworz(Kolumny + QStringLiteral(" where id_k = :id"),
                         { { QStringLiteral("id"), Get_id() } });
    if (q->IsEmpty())
        return false;
    Wypelnij(*q);
    return true;
}

TRozListaObiekt *TSysKierowca::ListaKontekstu() const
{
    return Get_RozKontekst() ? Get_RozKontekst()->Get_SysListaKierowca() : nullptr;
}

TRozObiekt *TSysKierowca::KopiaW(TRozKontekst *kontekst) const
{
    auto *kopia = new TSysKierowca(kontekst, Get_id(), false);
    kopia->Kopiuj(*this);
    return kopia;
}

void TSysKierowca::KopiujWartosci(const TRozObiekt &zrodlo)
{
    // The import values are not copied here; a copy starts with a context of its own and reads
    // stored values when asked.
    const auto &z = static_cast<const TSysKierowca &>(zrodlo);
    m_idF = z.m_idF;
    m_nazwisko = z.m_nazwisko;
    m_imie = z.m_imie;
}

QString TSysKierowca::Opis() const
{
    // Trimming removes the joining space when one of the names is empty.
    return (m_nazwisko + QLatin1Char(' ') + m_imie).trimmed();
}

QString TSysKierowca::NazwaProperta(int propertyId) const
{
    return Get_NazwaProperta(propertyId);
}

QString TSysKierowca::Get_NazwaProperta(int propertyId)
{
    const int j = TDBEngine::IdJezyka();
    switch (propertyId) {
    case SysKierowca::nazwisko: return ostoja::Tekst(j, "Nazwisko", "Surname");
    case SysKierowca::imie: return ostoja::Tekst(j, "Imię", "First name");
    default: return {};
    }
}

Variant TSysKierowca::Get_Wlasciwosc(int propertyId) const
{
    switch (propertyId) {
    case SysKierowca::nazwisko: return m_nazwisko;
    case SysKierowca::imie: return m_imie;
    default: return TRozObiekt::Get_Wlasciwosc(propertyId);
    }
}

TSysListaKierowca::TSysListaKierowca(TRozKontekst *kontekst) : TRozListaObiekt(kontekst) {}

TSysKierowca *TSysListaKierowca::Get(int indeks) const
{
    return static_cast<TSysKierowca *>(TRozListaObiekt::Get(indeks));
}

TSysKierowca *TSysListaKierowca::Get_SysKierowca(int id, const SZnajdzRozObiekt &gdzie,
                                                 bool powiadom)
{
    if (id <= 0)
        return nullptr;
    // The list is tried first, so a driver already loaded is returned as the same object, with its
    // unsaved changes.
    if (gdzie.count(zroLista))
        if (TRozObiekt *k = (*this)(RozObiekt::id, Variant(id)))
            return static_cast<TSysKierowca *>(k);
    TRozKontekst *k = Get_RozKontekst();
    const TSysFirma *firma = k ? k->Get_SysFirma() : nullptr;
    if (!gdzie.count(zroBaza) || !firma || !firma->Get_DBEngine())
        return nullptr;
    // The condition on id_f keeps a driver of another company from being found by its id.
    auto q = firma->Get_DBEngine()->Otworz(Kolumny + QStringLiteral(" where id_k = :id and id_f = :f"),
                                           { { QStringLiteral("id"), id },
                                             { QStringLiteral("f"), firma->Get_id() } });
    if (q->IsEmpty())
        return nullptr;
    auto *kierowca = new TSysKierowca(k, 0, false);
    kierowca->Wypelnij(*q);
    // The driver joins the list, so a later search that includes zroLista finds it without a
    // query.
    PushBack(kierowca, false, false, powiadom);
    return kierowca;
}

void TSysListaKierowca::Wczytaj(TDBEngine &baza, std::vector<std::unique_ptr<TRozObiekt>> &wynik)
{
    TRozKontekst *k = Get_RozKontekst();
    const TSysFirma *firma = k ? k->Get_SysFirma() : nullptr;
    // Without a company the query asks for id_f 0.
    auto q = baza.Otworz(Kolumny + QStringLiteral(" where id_f = :f order by nazwisko, imie"),
                         { { QStringLiteral("f"), firma ? firma->Get_id() : 0 } });
    for (q->First(); !q->Eof(); q->Next()) {
        auto kierowca = std::make_unique<TSysKierowca>(k, 0, false);
        kierowca->Wypelnij(*q);
        wynik.push_back(std::move(kierowca));
    }
}
