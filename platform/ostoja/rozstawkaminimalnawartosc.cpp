#include "platform/ostoja/rozstawkaminimalnawartosc.h"

#include "platform/ado/adodb.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozstawkaminimalna.h"

namespace {

const QString Kolumny = QStringLiteral("select id_smw, id_sm, typ, wartosc, kwota, waluta"
                                       " from RozStawkaMinimalnaWartosc");
// The largest amount a rate takes: what its edit fields accept.
const Currency NajwiekszaKwota = Currency(99999.9);

} // namespace

TRozStawkaMinimalnaWartosc::TRozStawkaMinimalnaWartosc(TRozKontekst *kontekst, int id,
                                                       bool wczytaj)
    : TRozObiekt(kontekst, id)
{
    if (wczytaj && id > 0 && Baza())
        WczytajZBazy(*Baza(), false);
}

void TRozStawkaMinimalnaWartosc::Set_kwota(Currency kwota)
{
    Ustaw(m_kwota, kwota);
}

QString TRozStawkaMinimalnaWartosc::Get_opis() const
{
    const int j = Get_lang_id();
    if (m_typ == RozStawkaMinimalnaWartosc::tpStaz)
        return ostoja::Tekst(j, "Staż od %1 lat", "From %1 years of service").arg(m_wartosc);
    return ostoja::Tekst(j, "Stawka godzinowa", "Hourly rate");
}

TRozStawkaMinimalna *TRozStawkaMinimalnaWartosc::Get_RozStawkaMinimalna() const
{
    TRozKontekst *k = Get_RozKontekst();
    return k ? dynamic_cast<TRozStawkaMinimalna *>(k->Get_Wlasciciel()) : nullptr;
}

int TRozStawkaMinimalnaWartosc::Get_id_sm() const
{
    const TRozStawkaMinimalna *stawka = Get_RozStawkaMinimalna();
    return stawka ? stawka->Get_id() : 0;
}

void TRozStawkaMinimalnaWartosc::Wypelnij(const TDataSet &wiersz)
{
    Set_id(wiersz.FieldByName(QStringLiteral("id_smw"))->AsInteger());
    m_typ = wiersz.FieldByName(QStringLiteral("typ"))->AsInteger();
    m_wartosc = wiersz.FieldByName(QStringLiteral("wartosc"))->AsInteger();
    m_kwota = wiersz.FieldByName(QStringLiteral("kwota"))->AsCurrency();
    m_waluta = wiersz.FieldByName(QStringLiteral("waluta"))->AsString();
    ZapamietajOdczyt(wiersz);
}

QString TRozStawkaMinimalnaWartosc::ZapytanieRekordu() const
{
    return Kolumny + QStringLiteral(" where id_smw = :id");
}

bool TRozStawkaMinimalnaWartosc::WczytajZBazy(TDBEngine &baza, bool)
{
    auto q = OtworzRekord(baza);
    if (q->IsEmpty())
        return false;
    Wypelnij(*q);
    return true;
}

TRozListaObiekt *TRozStawkaMinimalnaWartosc::ListaKontekstu() const
{
    return Get_RozKontekst() ? Get_RozKontekst()->Get_RozListaStawkaMinimalnaWartosc() : nullptr;
}

TRozObiekt *TRozStawkaMinimalnaWartosc::KopiaW(TRozKontekst *kontekst) const
{
    auto *kopia = new TRozStawkaMinimalnaWartosc(kontekst, Get_id(), false);
    kopia->Kopiuj(*this);
    return kopia;
}

void TRozStawkaMinimalnaWartosc::KopiujWartosci(const TRozObiekt &zrodlo)
{
    const auto &z = static_cast<const TRozStawkaMinimalnaWartosc &>(zrodlo);
    m_typ = z.m_typ;
    m_wartosc = z.m_wartosc;
    m_kwota = z.m_kwota;
    m_waluta = z.m_waluta;
}

void TRozStawkaMinimalnaWartosc::Waliduj(TWynikSprawdzenia &wynik) const
{
    const int j = Get_lang_id();
    if (m_kwota <= Currency(0) || m_kwota > NajwiekszaKwota)
        wynik.Blad(RozStawkaMinimalnaWartosc::kwota,
                   ostoja::Tekst(j, "%1: kwota musi być większa od zera i nie większa niż 99999,9.",
                                 "%1: the amount must be above zero and at most 99999.9.")
                       .arg(Get_opis()));
}

int TRozStawkaMinimalnaWartosc::ZapiszWBazie(TZapisWBazie &zapis)
{
    return WywolajZapis(zapis, QStringLiteral("PZapStawkaMinimalnaWartosc"),
                        QStringLiteral("@id_smw"),
                        { { QStringLiteral("@id_sm"), Get_id_sm() },
                          { QStringLiteral("@typ"), m_typ },
                          { QStringLiteral("@wartosc"), m_wartosc },
                          { QStringLiteral("@kwota"), m_kwota },
                          { QStringLiteral("@waluta"), m_waluta } });
}

QString TRozStawkaMinimalnaWartosc::NazwaProperta(int propertyId) const
{
    return Get_NazwaProperta(propertyId);
}

QString TRozStawkaMinimalnaWartosc::Get_NazwaProperta(int propertyId)
{
    const int j = TDBEngine::IdJezyka();
    switch (propertyId) {
    case RozStawkaMinimalnaWartosc::typ: return ostoja::Tekst(j, "Typ", "Type");
    case RozStawkaMinimalnaWartosc::wartosc: return ostoja::Tekst(j, "Wartość", "Value");
    case RozStawkaMinimalnaWartosc::kwota: return ostoja::Tekst(j, "Kwota", "Amount");
    case RozStawkaMinimalnaWartosc::waluta: return ostoja::Tekst(j, "Waluta", "Currency");
    case RozStawkaMinimalnaWartosc::opis: return ostoja::Tekst(j, "Opis", "Description");
    default: return {};
    }
}

Variant TRozStawkaMinimalnaWartosc::Get_Wlasciwosc(int propertyId) const
{
    switch (propertyId) {
    case RozStawkaMinimalnaWartosc::typ: return m_typ;
    case RozStawkaMinimalnaWartosc::wartosc: return m_wartosc;
    case RozStawkaMinimalnaWartosc::kwota: return m_kwota;
    case RozStawkaMinimalnaWartosc::waluta: return m_waluta;
    case RozStawkaMinimalnaWartosc::opis: return Get_opis();
    default: return TRozObiekt::Get_Wlasciwosc(propertyId);
    }
}

TRozListaStawkaMinimalnaWartosc::TRozListaStawkaMinimalnaWartosc(TRozKontekst *kontekst)
    : TRozListaObiekt(kontekst)
{}

TRozStawkaMinimalnaWartosc *TRozListaStawkaMinimalnaWartosc::Get(int indeks) const
{
    return static_cast<TRozStawkaMinimalnaWartosc *>(TRozListaObiekt::Get(indeks));
}

void TRozListaStawkaMinimalnaWartosc::Wczytaj(TDBEngine &baza,
                                              std::vector<std::unique_ptr<TRozObiekt>> &wynik)
{
    TRozKontekst *k = Get_RozKontekst();
    const TRozObiekt *stawka = k ? k->Get_Wlasciciel() : nullptr;
    if (!dynamic_cast<const TRozStawkaMinimalna *>(stawka) || stawka->Get_id() <= 0)
        return;
    auto q = baza.Otworz(Kolumny + QStringLiteral(" where id_sm = :id order by typ, wartosc"),
                         { { QStringLiteral("id"), stawka->Get_id() } });
    for (q->First(); !q->Eof(); q->Next()) {
        auto w = std::make_unique<TRozStawkaMinimalnaWartosc>(k, 0, false);
        w->Wypelnij(*q);
        wynik.push_back(std::move(w));
    }
}
