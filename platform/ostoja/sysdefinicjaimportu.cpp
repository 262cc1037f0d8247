/*
 * Keeps a company's import definitions and the values its drivers hold for them. The definitions
 * sit in one list of the root context, read at its first use, while values sit in a list of the
 * context they belong to. A value stores no pointer to its definition: it looks it up in the
 * company's list by GUID, then by id. Saving a value first writes its new or changed definition,
 * takes over the id that gives, and then writes its own row.
 */
#include "platform/ostoja/sysdefinicjaimportu.h"

#include "platform/ado/adodb.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/ostoja/syskierowca.h"

namespace {

// Wypelnij reads these columns by name, for a single record and for a whole list alike, so the two
// must change together.
const QString KolumnyDefinicji = QStringLiteral("select id_di, id_f, nazwa from definicja_import");
// The alias w keeps id_di unambiguous when the list query joins definicja_import, which has a
// column of the same name.
const QString KolumnyWartosci = QStringLiteral(
    "select w.id_diw, w.id_di, w.id_k, w.wartosc from definicja_import_wartosc w");

} // namespace

// ---- the company's lists in its context ----

TSysListaDefinicjaImportu *TKontekst::Get_SysListaDefinicjaImportu()
{
    // Working on the root context lets a driver's context and the company's own share one list, so
    // a renamed definition is the same object for both.
    TRozKontekst *korzen = Get_Korzen();
    // This has to be asked before Lista is called, because Lista puts the missing list into
    // m_listy and the first read would then be skipped.
    const bool nowa = korzen->m_listy.count(std::type_index(typeid(TSysListaDefinicjaImportu))) == 0;
    auto *lista = korzen->Lista<TSysListaDefinicjaImportu>();
    if (nowa) {
        try {
            lista->PobierzListe(true, false);
        } catch (...) {
            // Read again at the next call rather than keep an empty list.
            korzen->m_listy.erase(std::type_index(typeid(TSysListaDefinicjaImportu)));
            throw;
        }
    }
    return lista;
}

TSysListaKierowca *TKontekst::Get_SysListaKierowca()
{
    // No read is started here, unlike for the definitions; TSysListaKierowca::Get_SysKierowca can
    // fetch single drivers into the list on demand.
    return Get_Korzen()->Lista<TSysListaKierowca>();
}

TSysListaDefinicjaImportuWartosc *TKontekst::Get_SysListaDefinicjaImportuWartosc()
{
    // This takes the list of the current context, not of the root, so that values of different
    // drivers stay apart. TSysKierowca decides when its list is read.
    return Lista<TSysListaDefinicjaImportuWartosc>();
}

TSysListaKierowca *TSysFirma::Get_SysListaKierowca() const
{
    return Get_Kontekst()->Get_SysListaKierowca();
}

TSysListaDefinicjaImportu *TSysFirma::Get_SysListaDefinicjaImportu() const
{
    return Get_Kontekst()->Get_SysListaDefinicjaImportu();
}

// ---- a definition ----

TSysDefinicjaImportu::TSysDefinicjaImportu(TRozKontekst *kontekst, int id, bool wczytaj)
    : TRozObiekt(kontekst, id)
{
    // The company comes from the context, which is what a new definition is saved with; reading a
    // stored row replaces it with the row's id_f.
    if (const TSysFirma *firma = Get_SysFirma())
        m_idF = firma->Get_id();
    if (wczytaj && id > 0 && Baza())
        WczytajZBazy(*Baza(), false);
}

void TSysDefinicjaImportu::Set_nazwa(const QString &nazwa)
{
    Ustaw(m_nazwa, nazwa);
}

void TSysDefinicjaImportu::Wypelnij(const TDataSet &wiersz)
{
    Set_id(wiersz.FieldByName(QStringLiteral("id_di"))->AsInteger());
    m_idF = wiersz.FieldByName(QStringLiteral("id_f"))->AsInteger();
    m_nazwa = wiersz.FieldByName(QStringLiteral("nazwa"))->AsString();
    ZapamietajOdczyt(wiersz);
}

QString TSysDefinicjaImportu::ZapytanieRekordu() const
{
    return KolumnyDefinicji + QStringLiteral(" where id_di = :id");
}

bool TSysDefinicjaImportu::WczytajZBazy(TDBEngine &baza, bool)
{
    auto q = OtworzRekord(baza);
    if (q->IsEmpty())
        return false;
    Wypelnij(*q);
    return true;
}

TRozListaObiekt *TSysDefinicjaImportu::ListaKontekstu() const
{
    return Get_RozKontekst() ? Get_RozKontekst()->Get_SysListaDefinicjaImportu() : nullptr;
}

TRozObiekt *TSysDefinicjaImportu::KopiaW(TRozKontekst *kontekst) const
{
    // The copy is made without a database read, since Kopiuj brings over the values as they stand
    // here, unsaved edits included.
    auto *kopia = new TSysDefinicjaImportu(kontekst, Get_id(), false);
    kopia->Kopiuj(*this);
    return kopia;
}

void TSysDefinicjaImportu::KopiujWartosci(const TRozObiekt &zrodlo)
{
    // The cast is unchecked, so the source must be an object of this same class.
    const auto &z = static_cast<const TSysDefinicjaImportu &>(zrodlo);
    m_idF = z.m_idF;
    m_nazwa = z.m_nazwa;
}

void TSysDefinicjaImportu::Waliduj(TWynikSprawdzenia &wynik) const
{
    // A name made of spaces counts as missing, but the trimming is for this test alone: the name
    // is saved as typed.
    if (m_nazwa.trimmed().isEmpty())
        wynik.Blad(SysDefinicjaImportu::nazwa,
                   ostoja::Tekst(Get_lang_id(), "Podaj nazwę definicji importu.",
                                 "Enter the name of the import definition."));
}

int TSysDefinicjaImportu::ZapiszWBazie(TZapisWBazie &zapis)
{
    // The id travels as @id_di. TSysDefinicjaImportuWartosc::ZapiszWBazie reads Get_id right after
    // this call to link its row to a definition that was new.
    return WywolajZapis(zapis, QStringLiteral("PZapDefinicjaImportu"), QStringLiteral("@id_di"),
                        { { QStringLiteral("@id_f"), m_idF }, { QStringLiteral("@nazwa"), m_nazwa } });
}

QString TSysDefinicjaImportu::NazwaProperta(int propertyId) const
{
    return Get_NazwaProperta(propertyId);
}

QString TSysDefinicjaImportu::Get_NazwaProperta(int propertyId)
{
    if (propertyId == SysDefinicjaImportu::nazwa)
        return ostoja::Tekst(TDBEngine::IdJezyka(), "Definicja importu", "Import definition");
    return {};
}

Variant TSysDefinicjaImportu::Get_Wlasciwosc(int propertyId) const
{
    if (propertyId == SysDefinicjaImportu::nazwa)
        return m_nazwa;
    return TRozObiekt::Get_Wlasciwosc(propertyId);
}

TSysListaDefinicjaImportu::TSysListaDefinicjaImportu(TRozKontekst *kontekst)
    : TRozListaObiekt(kontekst)
{}

TSysDefinicjaImportu *TSysListaDefinicjaImportu::Get(int indeks) const
{
    return static_cast<TSysDefinicjaImportu *>(TRozListaObiekt::Get(indeks));
}

TSysDefinicjaImportu *TSysListaDefinicjaImportu::Get_SysDefinicjaImportu(int id) const
{
    // Unsaved definitions share the id 0, so a search for 0 could hit an unrelated new one; such
    // ids give null at once.
    return id > 0 ? static_cast<TSysDefinicjaImportu *>((*this)(RozObiekt::id, Variant(id)))
                  : nullptr;
}

void TSysListaDefinicjaImportu::Wczytaj(TDBEngine &baza,
                                        std::vector<std::unique_ptr<TRozObiekt>> &wynik)
{
    TRozKontekst *k = Get_RozKontekst();
    const TSysFirma *firma = k ? k->Get_SysFirma() : nullptr;
    // Without a company the query runs for id_f 0. Sorting by id_di after nazwa keeps definitions
    // of equal name in a fixed order.
    auto q = baza.Otworz(KolumnyDefinicji + QStringLiteral(" where id_f = :f order by nazwa, id_di"),
                         { { QStringLiteral("f"), firma ? firma->Get_id() : 0 } });
    for (q->First(); !q->Eof(); q->Next()) {
        // The object starts with id 0 and no read of its own, as Wypelnij sets the id and values
        // from the row already at hand.
        auto d = std::make_unique<TSysDefinicjaImportu>(k, 0, false);
        d->Wypelnij(*q);
        wynik.push_back(std::move(d));
    }
}

// ---- a driver's value ----

TSysDefinicjaImportuWartosc::TSysDefinicjaImportuWartosc(TRozKontekst *kontekst, int id,
                                                         bool wczytaj)
    : TRozObiekt(kontekst, id)
{
    if (wczytaj && id > 0 && Baza())
        WczytajZBazy(*Baza(), false);
}

void TSysDefinicjaImportuWartosc::Set_wartosc(const QString &wartosc)
{
    Ustaw(m_wartosc, wartosc);
}

TSysDefinicjaImportu *TSysDefinicjaImportuWartosc::Get_SysDefinicjaImportu() const
{
    TRozKontekst *k = Get_RozKontekst();
    // A link needs a GUID or a positive id, and a company whose list can be searched.
    if ((m_guidDi.IsEmpty() && m_idDi <= 0) || !k || !k->Get_SysFirma())
        return nullptr;
    // The first call may query the database, even though this is a getter.
    TSysListaDefinicjaImportu *lista = k->Get_SysListaDefinicjaImportu();
    // The GUID goes first because a new definition has no id yet. A value read from a row with
    // id_di 7 has an empty GUID and is found by id 7. When the list was read again and the GUID no
    // longer matches, the id finds the new object.
    if (!m_guidDi.IsEmpty())
        if (TRozObiekt *d = (*lista)[m_guidDi])
            return static_cast<TSysDefinicjaImportu *>(d);
    return lista->Get_SysDefinicjaImportu(m_idDi);
}

void TSysDefinicjaImportuWartosc::Set_SysDefinicjaImportu(TSysDefinicjaImportu *definicja)
{
    const int id = definicja ? definicja->Get_id() : 0;
    const TGUID guid = definicja ? definicja->Get_guid() : TGUID();
    // Both parts are compared because two unsaved definitions have the same id 0 and differ just
    // in their GUID. Passing null clears both.
    if (id == m_idDi && guid == m_guidDi)
        return;
    m_idDi = id;
    m_guidDi = guid;
    Zmieniono();
}

int TSysDefinicjaImportuWartosc::Get_id_di() const
{
    // The id is taken from the definition found, not from m_idDi, so a link whose definition has
    // left the list gives 0.
    const TSysDefinicjaImportu *d = Get_SysDefinicjaImportu();
    return d ? d->Get_id() : 0;
}

int TSysDefinicjaImportuWartosc::StoredDefinitionId() const
{
    // The id comes from the remembered row, so it does not follow later changes of m_idDi or
    // m_guidDi.
    const Variant id = Get_odczyt().Value(QStringLiteral("id_di"));
    return id.IsNull() ? 0 : id.toInt();
}

void TSysDefinicjaImportuWartosc::Set_NazwaDefinicji(const QString &nazwa)
{
    // The comparison must come before the assignments, since Get_nazwa would return the new name
    // after them. With a definition "A", typing "B" renames it and marks the value as changed;
    // typing "B" again does not mark it.
    const bool nowa = nazwa != Get_nazwa();
    NazwaDefinicji = nazwa;
    if (TSysDefinicjaImportu *definicja = Get_SysDefinicjaImportu())
        definicja->Set_nazwa(nazwa);
    if (nowa)
        Zmieniono();
}

QString TSysDefinicjaImportuWartosc::Get_nazwa() const
{
    const TSysDefinicjaImportu *d = Get_SysDefinicjaImportu();
    // The linked definition's name wins over the typed one, so a rename made through another
    // driver's value shows here too.
    return d ? d->Get_nazwa() : NazwaDefinicji;
}

TSysKierowca *TSysDefinicjaImportuWartosc::Get_SysKierowca() const
{
    TRozKontekst *k = Get_RozKontekst();
    // The owner of the context may be something other than a driver, such as the company; the
    // dynamic cast turns that into null.
    return k ? dynamic_cast<TSysKierowca *>(k->Get_Wlasciciel()) : nullptr;
}

int TSysDefinicjaImportuWartosc::Get_id_k() const
{
    const TSysKierowca *kierowca = Get_SysKierowca();
    return kierowca ? kierowca->Get_id() : 0;
}

void TSysDefinicjaImportuWartosc::Wypelnij(const TDataSet &wiersz)
{
    Set_id(wiersz.FieldByName(QStringLiteral("id_diw"))->AsInteger());
    m_idDi = wiersz.FieldByName(QStringLiteral("id_di"))->AsInteger();
    // The row carries just the id, so an older GUID is dropped; otherwise it would be tried first
    // and could lead to the previous definition.
    m_guidDi = TGUID();
    m_wartosc = wiersz.FieldByName(QStringLiteral("wartosc"))->AsString();
    // StoredDefinitionId later takes id_di from this remembered row.
    ZapamietajOdczyt(wiersz);
}

QString TSysDefinicjaImportuWartosc::ZapytanieRekordu() const
{
    return KolumnyWartosci + QStringLiteral(" where w.id_diw = :id");
}

bool TSysDefinicjaImportuWartosc::WczytajZBazy(TDBEngine &baza, bool)
{
    auto q = OtworzRekord(baza);
    if (q->IsEmpty())
        return false;
    Wypelnij(*q);
    return true;
}

TRozListaObiekt *TSysDefinicjaImportuWartosc::ListaKontekstu() const
{
    return Get_RozKontekst() ? Get_RozKontekst()->Get_SysListaDefinicjaImportuWartosc() : nullptr;
}

TRozObiekt *TSysDefinicjaImportuWartosc::KopiaW(TRozKontekst *kontekst) const
{
    auto *kopia = new TSysDefinicjaImportuWartosc(kontekst, Get_id(), false);
    kopia->Kopiuj(*this);
    return kopia;
}

void TSysDefinicjaImportuWartosc::KopiujWartosci(const TRozObiekt &zrodlo)
{
    const auto &z = static_cast<const TSysDefinicjaImportuWartosc &>(zrodlo);
    m_wartosc = z.m_wartosc;
    // The id, the GUID and the pending name are copied together, so the copy also keeps a link to
    // a definition that is not saved yet.
    m_idDi = z.m_idDi;
    m_guidDi = z.m_guidDi;
    NazwaDefinicji = z.NazwaDefinicji;
}

void TSysDefinicjaImportuWartosc::Waliduj(TWynikSprawdzenia &wynik) const
{
    // The shown name is tested, so either a linked definition with a name or a name typed for a
    // future one is enough.
    if (Get_nazwa().trimmed().isEmpty())
        wynik.Blad(SysDefinicjaImportuWartosc::definicja,
                   ostoja::Tekst(Get_lang_id(), "Podaj nazwę definicji importu.",
                                 "Enter the name of the import definition."));
}

int TSysDefinicjaImportuWartosc::ZapiszWBazie(TZapisWBazie &zapis)
{
    // Deleting a value leaves its definition alone, so no definition is looked up then.
    TSysDefinicjaImportu *definicja = Get_do_usuniecia() ? nullptr : Get_SysDefinicjaImportu();
    // The definition is written when it is new, changed or the save is forced, but not when it is
    // itself marked for deletion.
    if (definicja && !definicja->Get_do_usuniecia()
        && (definicja->Get_id() == 0 || definicja->Get_zmiana() || zapis.wymus)) {
        // Passing on the same zapis makes the definition part of this save. Its error code ends
        // the save before the value's row is written.
        const int kod = definicja->ZapiszWBazie(zapis);
        if (kod != wzZapisano)
            return kod;
        // The change mark is cleared after the commit, so a rollback leaves the definition marked
        // as changed. The pointer is held until then, so the definition must outlive the save.
        zapis.poZatwierdzeniu.push_back([definicja] {
            definicja->ZerujZmiane();
            definicja->OdswiezView(nullptr);
        });
    }
    // After a new definition gets id 12, m_idDi goes from 0 to 12, which the procedure call below
    // needs; a rollback puts 0 back. This also picks up an id the definition got when another
    // value was saved.
    if (definicja && definicja->Get_id() != m_idDi) {
        const int stare = m_idDi;
        m_idDi = definicja->Get_id();
        zapis.przyWycofaniu.push_back([this, stare] { m_idDi = stare; });
    }
    // A value is a driver's: without one there is no row for it.
    if (Get_id_k() <= 0 && !Get_do_usuniecia())
        return wzZapisano;
    // A deletion gets here without a driver too, because rows with id_k 0 can exist, as the list's
    // Wczytaj shows.
    return WywolajZapis(zapis, QStringLiteral("PZapDefinicjaImportuWartosc"),
                        QStringLiteral("@id_diw"),
                        { { QStringLiteral("@id_di"), m_idDi },
                          { QStringLiteral("@id_k"), Get_id_k() },
                          { QStringLiteral("@wartosc"), m_wartosc } });
}

QString TSysDefinicjaImportuWartosc::Opis() const
{
    QString nazwa = Get_nazwa();
    // A value a delete took off its definition is still named by the one it is stored under.
    TRozKontekst *k = Get_RozKontekst();
    if (nazwa.isEmpty() && StoredDefinitionId() > 0 && k && k->Get_SysFirma())
        if (const TSysDefinicjaImportu *d
            = k->Get_SysListaDefinicjaImportu()->Get_SysDefinicjaImportu(StoredDefinitionId()))
            nazwa = d->Get_nazwa();
    // Passing both texts in one arg call matters: a "%2" inside the name is left as it is instead
    // of being replaced by the value.
    return QStringLiteral("%1: %2").arg(nazwa, m_wartosc);
}

QString TSysDefinicjaImportuWartosc::NazwaProperta(int propertyId) const
{
    return Get_NazwaProperta(propertyId);
}

QString TSysDefinicjaImportuWartosc::Get_NazwaProperta(int propertyId)
{
    // A static method has no object to ask, so the session's language is used rather than the
    // company's.
    const int j = TDBEngine::IdJezyka();
    switch (propertyId) {
    case SysDefinicjaImportuWartosc::wartosc: return ostoja::Tekst(j, "Wartość", "Value");
    case SysDefinicjaImportuWartosc::definicja:
        return ostoja::Tekst(j, "Definicja importu", "Import definition");
    default: return {};
    }
}

Variant TSysDefinicjaImportuWartosc::Get_Wlasciwosc(int propertyId) const
{
    switch (propertyId) {
    case SysDefinicjaImportuWartosc::wartosc: return m_wartosc;
    // The property gives the definition's name as shown, not its id.
    case SysDefinicjaImportuWartosc::definicja: return Get_nazwa();
    default: return TRozObiekt::Get_Wlasciwosc(propertyId);
    }
}

TSysListaDefinicjaImportuWartosc::TSysListaDefinicjaImportuWartosc(TRozKontekst *kontekst)
    : TRozListaObiekt(kontekst)
{}

TSysDefinicjaImportuWartosc *TSysListaDefinicjaImportuWartosc::Get(int indeks) const
{
    // The unchecked cast relies on the list holding objects of this class, which is what Wczytaj
    // puts in it.
    return static_cast<TSysDefinicjaImportuWartosc *>(TRozListaObiekt::Get(indeks));
}

void TSysListaDefinicjaImportuWartosc::Wczytaj(TDBEngine &baza,
                                               std::vector<std::unique_ptr<TRozObiekt>> &wynik)
{
    TRozKontekst *k = Get_RozKontekst();
    const TSysFirma *firma = k ? k->Get_SysFirma() : nullptr;
    // Without a company the result stays empty and no query is run.
    if (!k || !firma)
        return;
    // Outside a driver: the values of no driver (id_k 0) of the company's definitions.
    const auto *kierowca = dynamic_cast<const TSysKierowca *>(k->Get_Wlasciciel());
    // The join serves two ends: it limits the values to the company's definitions, which matters
    // for id_k 0, and it allows sorting by definition name.
    auto q = baza.Otworz(KolumnyWartosci
                             + QStringLiteral(" join definicja_import d on d.id_di = w.id_di"
                                              " where w.id_k = :k and d.id_f = :f"
                                              " order by d.nazwa, w.id_diw"),
                         { { QStringLiteral("k"), kierowca ? kierowca->Get_id() : 0 },
                           { QStringLiteral("f"), firma->Get_id() } });
    for (q->First(); !q->Eof(); q->Next()) {
        auto w = std::make_unique<TSysDefinicjaImportuWartosc>(k, 0, false);
        w->Wypelnij(*q);
        wynik.push_back(std::move(w));
    }
}
