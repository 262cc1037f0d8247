/*
 * Runs the saving and refreshing of a business object and keeps its state in memory in step with
 * the database. Zapisz opens a transaction or savepoint, lets the class write through ZapiszWBazie
 * and WywolajZapis, reads back what is now stored, and then commits. A TZapisWBazie travels
 * through these calls and collects the records compared, the records written and the steps that
 * undo changes in memory. What an object last read from its record is kept and compared with the
 * stored record before the next write, which is how another user's change is noticed. Changes of
 * state end in Powiadom, which tells the viewers.
 */
#include "platform/ostoja/rozobiekt.h"

#include "platform/ado/adodb.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/rtl/thread_checks.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace {

// One save: its own transaction, or a savepoint inside the caller's.
class Transakcja
{
public:
    explicit Transakcja(TADOConnection *cnt) : m_cnt(cnt)
    {
        if (cnt->InTransaction()) {
            m_punkt = true;
            cnt->Execute(QStringLiteral("savepoint ostoja_zapis"));
        } else {
            cnt->BeginTrans();
        }
        m_otwarta = true;
    }
    // Leaving the scope without Zatwierdz, by an early end or an exception, rolls the save back.
    ~Transakcja() { Wycofaj(); }

    void Zatwierdz()
    {
        // Inside a caller's transaction this just releases the savepoint; whether the writes last
        // is still decided by the caller's commit.
        if (m_punkt)
            m_cnt->Execute(QStringLiteral("release ostoja_zapis"));
        else
            m_cnt->CommitTrans();
        // Cleared after the call, so a commit that throws still leaves the destructor something to
        // roll back.
        m_otwarta = false;
    }

    void Wycofaj() noexcept
    {
        if (!m_otwarta)
            return;
        // Cleared before the attempt, so a rollback that fails is not tried a second time.
        m_otwarta = false;
        try {
            if (m_punkt) {
                m_cnt->Execute(QStringLiteral("rollback to ostoja_zapis"));
                // Rolling back to a savepoint leaves it defined, so it is released as well and the
                // caller's transaction goes on without it.
                m_cnt->Execute(QStringLiteral("release ostoja_zapis"));
            } else if (m_cnt->InTransaction()) {
                m_cnt->RollbackTrans();
            }
        } catch (const vcl::Exception &) {
            // A deadlock has already rolled the caller's transaction back; the save's own
            // failure is what gets reported.
        }
    }

private:
    TADOConnection *m_cnt;
    bool m_punkt = false;
    bool m_otwarta = false;
};

// The `usuniecie` flag matters for wzZmieniony alone, where the text says what was not done. Codes
// without a text of their own, -1 among them, are shown as numbers.
QString TekstKodu(int idJezyka, int kod, bool usuniecie)
{
    switch (kod) {
    case wzUsuniety:
        return ostoja::Tekst(idJezyka, "Rekord został usunięty przez innego użytkownika.",
                             "The record has been deleted by another user.");
    case wzZmieniony:
        if (usuniecie)
            return ostoja::Tekst(idJezyka,
                "Rekord został zmieniony przez innego użytkownika. Rekordu nie usunięto.",
                "The record has been changed by another user. The record was not deleted.");
        return ostoja::Tekst(idJezyka,
            "Rekord został zmieniony przez innego użytkownika. Zmian nie "
            "zapisano: otwórz rekord ponownie.",
            "The record has been changed by another user. The changes were not "
            "saved: open the record again.");
    case ado::NativeDeadlock:
        return ostoja::Tekst(idJezyka,
            "Zmian nie zapisano: baza danych jest zajęta przez inny program. Spróbuj ponownie "
            "za chwilę.",
            "The changes were not saved: the database is in use by another program. Try again "
            "in a moment.");
    case wzSynchronizacja:
        return ostoja::Tekst(idJezyka,
                             "Nie można wprowadzać nowych rekordów do czasu synchronizacji danych",
                             "No new records can be entered until the data are synchronised");
    default:
        return ostoja::Tekst(idJezyka, "Zapis nie powiódł się (kod %1).",
                             "Saving failed (code %1).")
            .arg(kod);
    }
}

} // namespace

TOdczytRekordu::TOdczytRekordu(const TDataSet &wiersz)
{
    const TFields *pola = wiersz.Fields();
    m_kolumny.reserve(size_t(pola->Count()));
    for (int i = 0; i < pola->Count(); ++i) {
        const TField *pole = pola->Fields(i);
        m_kolumny.emplace_back(pole->FieldName(), pole->Value());
    }
}

bool TOdczytRekordu::operator==(const TOdczytRekordu &o) const
{
    // Order, names, types and values must all agree, so two reads are comparable only when their
    // queries give the same columns in the same order.
    return std::equal(m_kolumny.begin(), m_kolumny.end(), o.m_kolumny.begin(), o.m_kolumny.end(),
        [](const auto &a, const auto &b) {
            return a.first == b.first && a.second.VarType() == b.second.VarType()
                && a.second == b.second;
        });
}

void TOdczytRekordu::TakeFromRow(const TDataSet &wiersz)
{
    // Columns are neither added nor removed: one the row lacks keeps its value, and an empty read
    // stays empty. Where the values are equal the old type is kept, because operator== compares
    // types too and would otherwise report a change.
    for (auto &[nazwa, wartosc] : m_kolumny) {
        // The list may give a column another type of the same value: only a change counts.
        if (const TField *pole = wiersz.FindField(nazwa); pole && !(pole->Value() == wartosc))
            wartosc = pole->Value();
    }
}

Variant TOdczytRekordu::Value(const QString &kolumna) const
{
    for (const auto &[nazwa, wartosc] : m_kolumny)
        if (nazwa == kolumna)
            return wartosc;
    // A column that was read as Null gives the same result, so the caller cannot tell it from a
    // missing one.
    return Null();
}

void TWynikSprawdzenia::Blad(int propertyId, const QString &tekst)
{
    // The id is listed once but each text is kept: two errors on property 3 give one id and two
    // texts.
    if (std::find(bledy.begin(), bledy.end(), propertyId) == bledy.end())
        bledy.push_back(propertyId);
    tekstyBledow << tekst;
}

void TWynikSprawdzenia::Ostrzezenie(const QString &tekst)
{
    ostrzezenia << tekst;
}

TRozObiekt::TRozObiekt(TRozKontekst *kontekst, int id) : m_kontekst(kontekst), m_id(id)
{
    CreateGUID(m_guid);
}

TRozObiekt::~TRozObiekt()
{
    // Without this the list would go on holding a pointer to a destroyed object.
    if (m_lista)
        m_lista->Odlacz(this);
}

TRozObiekt &TRozObiekt::operator=(const TRozObiekt &zrodlo)
{
    Kopiuj(zrodlo);
    return *this;
}

TSysFirma *TRozObiekt::Get_SysFirma() const
{
    return m_kontekst ? m_kontekst->Get_SysFirma() : nullptr;
}

TRozListaObiekt *TRozObiekt::Get_RozListaObiekt() const
{
    return m_lista ? m_lista : ListaKontekstu();
}

TRozObiekt *TRozObiekt::KopiaJakoNowy() const
{
    TRozObiekt *kopia = Clone();
    kopia->JakoNowyRekord();
    return kopia;
}

void TRozObiekt::JakoNowyRekord()
{
    m_id = 0;
    CreateGUID(m_guid);
    // The copied read belongs to the source's record; a new record has nothing stored to compare
    // with.
    m_odczyt = {};
    m_doUsuniecia = false;
    m_usuniety = false;
    m_wymus = false;
    JakoNowy();
    // Set after JakoNowy, so the object ends up changed whatever the hook does to the flag. The
    // viewers are not told here.
    m_zmiana = true;
}

void TRozObiekt::Kopiuj(const TRozObiekt &zrodlo)
{
    if (&zrodlo == this)
        return;
    // The exact class is compared, so an object of a derived class is refused as well. The check
    // comes before the first assignment, so a refused copy leaves the object untouched.
    if (typeid(zrodlo) != typeid(*this))
        throw vcl::EInvalidOperation(QStringLiteral("%1 cannot take the values of %2")
                                         .arg(QString::fromLatin1(typeid(*this).name()),
                                              QString::fromLatin1(typeid(zrodlo).name())));
    m_id = zrodlo.m_id;
    m_guid = zrodlo.m_guid;
    m_odczyt = zrodlo.m_odczyt;
    KopiujWartosci(zrodlo);
    // The flags follow the values: a KopiujWartosci that goes through Ustaw would set m_zmiana,
    // and the source's state has to win. List membership, context and viewers stay this object's
    // own.
    m_zmiana = zrodlo.m_zmiana;
    m_doUsuniecia = zrodlo.m_doUsuniecia;
    m_usuniety = zrodlo.m_usuniety;
    m_wymus = zrodlo.m_wymus;
    m_bezWalidacji = zrodlo.m_bezWalidacji;
    Powiadom();
}

bool TRozObiekt::Get_zmiana() const
{
    return m_zmiana || ZmianaPodrzednych();
}

void TRozObiekt::ZerujZmiane()
{
    m_zmiana = false;
    ZerujZmianePodrzednych();
}

bool TRozObiekt::Set_do_usuniecia(QString &powod, bool bezSprawdzania)
{
    rtl::assertUiThread(nullptr, "TRozObiekt::Set_do_usuniecia");
    if (!bezSprawdzania && !CzyMoznaUsunac(powod))
        return false;
    if (!m_doUsuniecia) {
        m_doUsuniecia = true;
        Powiadom();
    }
    return true;
}

// Serves callers that pass a temporary or constant text; a reason for refusal goes into the local
// copy and is lost to them.
bool TRozObiekt::Set_do_usuniecia(const QString &powod, bool bezSprawdzania)
{
    QString tekst = powod;
    return Set_do_usuniecia(tekst, bezSprawdzania);
}

bool TRozObiekt::CzyMoznaUsunac(QString &) const
{
    return true;
}

void TRozObiekt::Waliduj(TWynikSprawdzenia &) const {}

std::deque<int> TRozObiekt::Sprawdz(QString &tekst) const
{
    if (m_doUsuniecia)
        return {};
    TWynikSprawdzenia wynik;
    Waliduj(wynik);
    std::deque<int> ids = wynik.bledy;
    // Chosen before -1 is added, while an empty `ids` still means no errors. Errors on 3 and 5
    // with one warning give {3, 5, -1} and the error texts alone; the warning by itself gives {-1}
    // and its text.
    const QStringList &opisy = ids.empty() ? wynik.ostrzezenia : wynik.tekstyBledow;
    if (!wynik.ostrzezenia.isEmpty())
        ids.push_back(-1);
    if (!opisy.isEmpty()) {
        if (!tekst.isEmpty())
            tekst += QLatin1Char('\n');
        tekst += opisy.join(QLatin1Char('\n'));
    }
    return ids;
}

TDBEngine *TRozObiekt::Baza() const
{
    return m_kontekst ? m_kontekst->Get_DBEngine() : nullptr;
}

int TRozObiekt::Get_lang_id() const
{
    return m_kontekst ? m_kontekst->Get_lang_id() : TDBEngine::IdJezyka();
}

bool TRozObiekt::CzyDoZapisu() const
{
    if (m_usuniety)
        return false;
    // A record never stored is written even when unchanged; marked for deletion, it has nothing in
    // the database to delete.
    if (m_id == 0)
        return !m_doUsuniecia;
    return m_doUsuniecia || m_wymus || Get_zmiana();
}

bool TRozObiekt::Zapisz()
{
    rtl::assertUiThread(nullptr, "TRozObiekt::Zapisz");
    m_kodZapisu = 0;
    m_bladZapisu.clear();
    // Having nothing to write counts as a successful save, and viewers are not told.
    if (!CzyDoZapisu()) {
        m_kodZapisu = wzZapisano;
        return true;
    }
    TDBEngine *baza = Baza();
    if (!baza) {
        m_kodZapisu = -1;
        m_bladZapisu = ostoja::Tekst(Get_lang_id(), "Obiekt nie należy do żadnej firmy.",
                                     "The object belongs to no company.");
        return false;
    }
    // Declared outside the try, so the undo steps it collects are still there after the
    // transaction has been rolled back.
    TZapisWBazie zapis { *baza, m_wymus, {}, {}, {}, {} };
    bool zapisano = false;
    int kod = -1;
    try {
        Transakcja transakcja(baza->Get_cnt());
        kod = ZapiszWBazie(zapis);
        if (kod == wzZapisano) {
            // Done before the commit, so that a failure to read the stored values back fails the
            // whole save.
            ZapamietajZapisane(zapis);
            transakcja.Zatwierdz();
            zapisano = true;
        }
    } catch (const EOleException &e) {
        kod = e.Errors.empty() ? -1 : e.Errors.front().NativeError;
        // A database held by another program is told in the user's words, not the driver's.
        if (kod != ado::NativeDeadlock)
            m_bladZapisu = e.Message;
    } catch (const vcl::Exception &e) {
        kod = -1;
        m_bladZapisu = e.Message;
    }
    if (!zapisano) {
        // Undone in reverse order, so the oldest value is restored last: an id that went from 0 to
        // 7 and then to 9 goes back to 7, then to 0.
        for (auto it = zapis.przyWycofaniu.rbegin(); it != zapis.przyWycofaniu.rend(); ++it)
            (*it)();
        m_kodZapisu = kod;
        if (m_bladZapisu.isEmpty())
            m_bladZapisu = TekstKodu(Get_lang_id(), kod, m_doUsuniecia);
        return false;
    }
    for (const auto &krok : zapis.poZatwierdzeniu)
        krok();
    m_kodZapisu = wzZapisano;
    if (m_doUsuniecia)
        m_usuniety = true;
    m_wymus = false;
    PoZapisie();
    // Comes after PoZapisie, so changes that hook makes through Ustaw are cleared too, and before
    // Powiadom, so viewers see the finished state.
    ZerujZmiane();
    Powiadom();
    return true;
}

int TRozObiekt::WywolajZapis(TZapisWBazie &zapis, const QString &procedura,
                             const QString &parametrId,
                             const std::vector<std::pair<QString, Variant>> &wartosci)
{
    // A whole record read earlier is written back, or deleted, only over what was read:
    // another user's change in between is neither overwritten with old values nor lost with it.
    const bool wymus = zapis.wymus || m_wymus;
    // New records, forced saves and records already compared in this save skip the check. Carried
    // rows are entered in `sprawdzone` together with their record, so they are not compared one by
    // one after the save has begun to write.
    if (m_id > 0 && !wymus && !zapis.sprawdzone.count(this) && ZmienionyPrzezInnego(zapis))
        return wzZmieniony;
    auto proc = zapis.baza.Procedura(procedura, wartosci);
    TParameters *p = proc->Parameters();
    p->ParamByName(parametrId)->SetValue(m_id > 0 ? Variant(m_id) : Null());
    p->ParamByName(QStringLiteral("@do_usuniecia"))->SetValue(m_doUsuniecia);
    p->ParamByName(QStringLiteral("@wymus"))->SetValue(wymus);
    proc->ExecProc();
    const int kod = p->ParamByName(QStringLiteral("@RETURN_VALUE"))->Value().toInt();
    if (kod == wzZapisano && !m_doUsuniecia) {
        const Variant noweId = p->ParamByName(parametrId)->Value();
        // A new record comes back with its id, say 0 becoming 42, and takes it at once so that
        // rows saved next can refer to it. The undo step puts 0 back if the save fails.
        if (!noweId.IsNull() && noweId.toInt() != m_id) {
            const int stareId = m_id;
            m_id = noweId.toInt();
            zapis.przyWycofaniu.push_back([this, stareId] { m_id = stareId; });
        }
        zapis.zapisane.push_back(this);
    }
    return kod;
}

std::unique_ptr<TADOQuery> TRozObiekt::OtworzRekord(TDBEngine &baza) const
{
    return baza.Otworz(ZapytanieRekordu(), { { QStringLiteral("id"), m_id } });
}

TOdczytRekordu TRozObiekt::OdczytWBazie(TDBEngine &baza) const
{
    // An empty read can mean three things: the object was never stored, its class has no record
    // query, or the record is gone.
    if (m_id <= 0 || ZapytanieRekordu().isEmpty())
        return {};
    const auto q = OtworzRekord(baza);
    return q->IsEmpty() ? TOdczytRekordu() : TOdczytRekordu(*q);
}

TRozObiekt::OdczytyWierszy TRozObiekt::OdczytyWBazie(TDBEngine &baza, TRozListaObiekt &wiersze)
{
    // The rows are loaded into temporary objects that are freed on return; what is kept is their
    // reads, keyed by id.
    std::vector<std::unique_ptr<TRozObiekt>> zapisane;
    wiersze.Wczytaj(baza, zapisane);
    OdczytyWierszy wynik;
    for (const auto &w : zapisane)
        wynik[w->m_id] = w->m_odczyt;
    return wynik;
}

bool TRozObiekt::ZmienionyPrzezInnego(TZapisWBazie &zapis)
{
    zapis.sprawdzone.insert(this);
    if (m_id <= 0 || m_odczyt.Pusty())
        return false;
    const TOdczytRekordu teraz = OdczytWBazie(zapis.baza);
    if (teraz.Pusty())
        return false;
    if (!(teraz == m_odczyt))
        return true;
    TRozListaObiekt *wiersze = ListaPodrzednych();
    if (!wiersze)
        return false;
    OdczytyWierszy odczytane;
    for (TRozObiekt *w : *wiersze) {
        zapis.sprawdzone.insert(w);
        if (w->m_id > 0)
            odczytane[w->m_id] = w->m_odczyt;
    }
    // Comparing whole maps also finds rows added or removed by others: rows 4 and 5 read earlier
    // against 4, 5 and 6 stored now is a change. New rows, with id 0, are left out. A stored row
    // must therefore stay in the list, marked for deletion, until that deletion is saved; taken
    // out earlier, it would look like another user's addition.
    return odczytane != OdczytyWBazie(zapis.baza, *wiersze);
}

void TRozObiekt::ZapamietajZapisane(TZapisWBazie &zapis)
{
    const auto ustaw = [&zapis](TRozObiekt *o, TOdczytRekordu odczyt) {
        // The old read is captured before it is replaced, so a failed commit leaves the object
        // comparing with what it knew before the save.
        zapis.przyWycofaniu.push_back([o, stary = o->m_odczyt] { o->m_odczyt = stary; });
        o->m_odczyt = std::move(odczyt);
    };
    const std::set<const TRozObiekt *> zapisane(zapis.zapisane.begin(), zapis.zapisane.end());
    std::set<const TRozObiekt *> zrobione;
    for (TRozObiekt *o : zapis.zapisane) {
        if (!zrobione.insert(o).second)
            continue;
        ustaw(o, o->OdczytWBazie(zapis.baza));
        TRozListaObiekt *wiersze = o->ListaPodrzednych();
        const auto zapisany = [&](const TRozObiekt *w) { return zapisane.count(w) > 0; };
        // The carried rows are read again, in one go, when at least one of them was written in
        // this save.
        if (!wiersze || std::none_of(wiersze->begin(), wiersze->end(), zapisany))
            continue;
        const OdczytyWierszy wBazie = OdczytyWBazie(zapis.baza, *wiersze);
        for (TRozObiekt *w : *wiersze) {
            if (w->m_id <= 0)
                continue;
            // Marks the row as done, so the outer loop does not read it singly if it comes up
            // later.
            zrobione.insert(w);
            const auto it = wBazie.find(w->m_id);
            // A row no longer stored, such as one this save deleted, gets an empty read.
            ustaw(w, it != wBazie.end() ? it->second : TOdczytRekordu());
        }
    }
}

bool TRozObiekt::Odswiez(bool zPodrzednymi)
{
    m_kodZapisu = 0;
    m_bladZapisu.clear();
    // Nothing is stored to read, so this succeeds and leaves the values and changes in memory
    // alone.
    if (m_id <= 0)
        return true;
    TDBEngine *baza = Baza();
    if (!baza)
        return false;
    try {
        // A missing record returns false with no error text, while a failed read leaves its
        // message in m_bladZapisu.
        if (!WczytajZBazy(*baza, zPodrzednymi))
            return false;
    } catch (const vcl::Exception &e) {
        m_bladZapisu = e.Message;
        return false;
    }
    // The marks are dropped after a successful read; on failure a pending deletion or forced save
    // stays in force.
    m_doUsuniecia = false;
    m_usuniety = false;
    m_wymus = false;
    ZerujZmiane();
    Powiadom();
    return true;
}

void TRozObiekt::Zmieniono()
{
    m_zmiana = true;
    Powiadom();
}

void TRozObiekt::Powiadom()
{
    OdswiezView(nullptr);
}

void TRozObiekt::DodajView(IClassViewer *viewer)
{
    m_viewers.add(viewer);
}

void TRozObiekt::UsunView(IClassViewer *viewer)
{
    m_viewers.remove(viewer);
}

int TRozObiekt::OdswiezView(IClassViewer *pomin)
{
    return m_viewers.notify(pomin);
}

Variant TRozObiekt::Get_Wlasciwosc(int propertyId) const
{
    if (propertyId == RozObiekt::id)
        return m_id;
    return Null();
}
