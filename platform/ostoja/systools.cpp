/*
 * Loads coded dictionary values from a view and serves them by type and code. A request first
 * searches the objects already in the list; when that gives nothing and the database is allowed as
 * a source, the whole type is read, added to the list and searched again. Later requests for the
 * type can then be met from memory. The list therefore holds just the types asked for so far,
 * mixed together, and each search filters by type.
 */
#include "platform/ostoja/systools.h"

#include "platform/ado/adodb.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"

#include <algorithm>

namespace {

// Left open at the end so that WczytajTyp can add the order.
const QString ZapytanieTypu = QStringLiteral(
    "select id, typ, kod, wartosc, skala from VTools where id_jezyka = :j and typ = :t");

} // namespace

TSysToolsWartosc::TSysToolsWartosc(TRozKontekst *kontekst, int id) : TRozObiekt(kontekst, id) {}

void TSysToolsWartosc::Wypelnij(const TDataSet &wiersz)
{
    Set_id(wiersz.FieldByName(QStringLiteral("id"))->AsInteger());
    m_typ = wiersz.FieldByName(QStringLiteral("typ"))->AsString();
    m_kod = wiersz.FieldByName(QStringLiteral("kod"))->AsInteger();
    m_tekst = wiersz.FieldByName(QStringLiteral("wartosc"))->AsString();
    // Steps are appended below, so a value filled a second time would otherwise keep its old steps
    // as well.
    m_skala.clear();
    const QStringList kroki = wiersz.FieldByName(QStringLiteral("skala"))
                                  ->AsString()
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // "1, 5,,10" gives 1, 5 and 10: the empty piece is skipped by the split and blanks are
    // trimmed. A piece that is not a number becomes 0.
    for (const QString &krok : kroki)
        m_skala << krok.trimmed().toInt();
}

bool TSysToolsWartosc::WczytajZBazy(TDBEngine &baza, bool)
{
    // The id alone picks the value here, so the type need not be known beforehand.
    auto q = baza.Otworz(QStringLiteral("select id, typ, kod, wartosc, skala from VTools"
                                        " where id_jezyka = :j and id = :id"),
                         { { QStringLiteral("j"), Get_lang_id() }, { QStringLiteral("id"), Get_id() } });
    if (q->IsEmpty())
        return false;
    Wypelnij(*q);
    return true;
}

TRozObiekt *TSysToolsWartosc::KopiaW(TRozKontekst *kontekst) const
{
    auto *kopia = new TSysToolsWartosc(kontekst, Get_id());
    kopia->Kopiuj(*this);
    return kopia;
}

void TSysToolsWartosc::KopiujWartosci(const TRozObiekt &zrodlo)
{
    // Requires a source of this same class, since the cast is not checked. The scale has to be
    // copied along with the text.
    const auto &z = static_cast<const TSysToolsWartosc &>(zrodlo);
    m_typ = z.m_typ;
    m_kod = z.m_kod;
    m_tekst = z.m_tekst;
    m_skala = z.m_skala;
}

QString TSysToolsWartosc::NazwaProperta(int propertyId) const
{
    return Get_NazwaProperta(propertyId);
}

QString TSysToolsWartosc::Get_NazwaProperta(int propertyId)
{
    const int j = TDBEngine::IdJezyka();
    switch (propertyId) {
    case SysToolsWartosc::typ: return ostoja::Tekst(j, "Typ", "Type");
    case SysToolsWartosc::kod: return ostoja::Tekst(j, "Kod", "Code");
    case SysToolsWartosc::identyfikator_str: return ostoja::Tekst(j, "Opis", "Description");
    default: return {};
    }
}

Variant TSysToolsWartosc::Get_Wlasciwosc(int propertyId) const
{
    switch (propertyId) {
    case SysToolsWartosc::typ: return m_typ;
    case SysToolsWartosc::kod: return m_kod;
    case SysToolsWartosc::identyfikator_str: return m_tekst;
    default: return TRozObiekt::Get_Wlasciwosc(propertyId);
    }
}

TSysListaTools::TSysListaTools(TRozKontekst *kontekst) : TRozListaObiekt(kontekst) {}

void TSysListaTools::WczytajTyp(const QString &typ)
{
    TRozKontekst *k = Get_RozKontekst();
    // Without a context or an engine there is nothing to query; the list stays as it is and the
    // caller finds no values.
    if (!k || !k->Get_DBEngine())
        return;
    auto q = k->Get_DBEngine()->Otworz(ZapytanieTypu + QStringLiteral(" order by kod"),
                                       { { QStringLiteral("j"), k->Get_lang_id() },
                                         { QStringLiteral("t"), typ } });
    for (q->First(); !q->Eof(); q->Next()) {
        auto *w = new TSysToolsWartosc(k, 0);
        w->Wypelnij(*q);
        PushBack(w, true, true, false);
    }
}

std::vector<TSysToolsWartosc *> TSysListaTools::Get_SysTools(const QString &typ,
                                                             const SZnajdzRozObiekt &gdzie)
{
    // Run once on the list as it stands and again after a read, because the read adds objects the
    // first pass could not see.
    auto zTypu = [&] {
        std::vector<TSysToolsWartosc *> wynik;
        for (TRozObiekt *o : *this) {
            auto *w = static_cast<TSysToolsWartosc *>(o);
            if (w->Get_typ().compare(typ, Qt::CaseInsensitive) == 0)
                wynik.push_back(w);
        }
        // The list may hold values in another order than their codes; those with equal codes keep
        // their list order.
        std::stable_sort(wynik.begin(), wynik.end(), [](auto *a, auto *b) {
            return a->Get_kod() < b->Get_kod();
        });
        return wynik;
    };
    std::vector<TSysToolsWartosc *> wynik;
    if (gdzie.count(zroLista))
        wynik = zTypu();
    // An empty result is not remembered, so a type without values is queried again on the next
    // call.
    if (wynik.empty() && gdzie.count(zroBaza)) {
        WczytajTyp(typ);
        wynik = zTypu();
    }
    return wynik;
}

TSysToolsWartosc *TSysListaTools::Get_SysToolsWartosc(const QString &typ, int kod)
{
    // Asking for one code brings in its whole type, which spares a query for each further code.
    for (TSysToolsWartosc *w : Get_SysTools(typ, { zroLista, zroBaza }))
        if (w->Get_kod() == kod)
            return w;
    return nullptr;
}
