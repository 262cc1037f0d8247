#include "report/repqueue/queue_rows.h"

#include "report/repqueue/queue_messages.h"

#include "funkcje/database.h"
#include "funkcje/logs.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/ipc.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>

namespace repqueue {

namespace {

// A lock another program holds is waited for this long per try; the thread stays quick to end.
constexpr int CzasBlokady = 1000;
constexpr auto PrzerwaPonowienia = std::chrono::milliseconds(500);

} // namespace

namespace {

// A removal that nothing keeps once the queue ends: neither in the record nor done. A finished
// job's row left behind is shown as cut short, never run again.
bool Utracone(const auto &z)
{
    return z.niezapisane && !z.zakonczone;
}

} // namespace

std::unique_ptr<TADOQuery> ZapytanieKolejki(TADOConnection *baza, const QString &sql)
{
    auto q = std::make_unique<TADOQuery>(nullptr);
    q->SetConnection(baza);
    q->SQL()->SetText(sql);
    return q;
}

namespace {

std::atomic<int> numerKolejki { 0 };
std::mutex zyweMutex;
std::set<int> zyweKolejki; // the living queues of this process, by number

// A queue as its rows name it: "<process name>.<n>", or "<pid>.<n>" as older queues wrote it.
struct NazwaKolejki
{
    win::ProcessName proces; // none for the older form
    int64_t pid = 0;
    int numer = 0;
};

// False for anything that names no queue.
bool CzytajKolejke(const QString &kolejka, NazwaKolejki *n)
{
    const qsizetype kropka = kolejka.lastIndexOf(QLatin1Char('.'));
    if (kropka <= 0)
        return false;
    bool okNumer = false;
    n->numer = kolejka.mid(kropka + 1).toInt(&okNumer);
    const QString proces = kolejka.left(kropka);
    n->proces = win::ProcessName::FromText(proces);
    if (!n->proces.IsEmpty()) {
        n->pid = n->proces.pid;
        return okNumer;
    }
    bool okPid = false;
    n->pid = proces.toLongLong(&okPid);
    return okPid && okNumer && n->pid > 0;
}

bool KolejkaZyje(const NazwaKolejki &n)
{
    if (n.proces.IsEmpty()) {
        // The older form names a process by its id alone. This process writes only the new
        // form, so a queue of its own id in the older form belonged to a process that ended.
        return n.pid != QCoreApplication::applicationPid() && win::IsProcessRunning(DWORD(n.pid));
    }
    if (n.proces != win::ProcessName::Current())
        return n.proces.IsAlive();
    std::lock_guard lock(zyweMutex);
    return zyweKolejki.count(n.numer) > 0;
}

// The queue part of a claim key.
QString KolejkaKlucza(const QString &zajety)
{
    return zajety.section(QLatin1Char('#'), -1);
}

// The deletes not yet done, one registry value per queue: its ids, separated by spaces. A
// process changes them one at a time; each queue writes its own value.
std::mutex dziennikMutex;

QString KluczDziennika(const QString &kto)
{
    return QStringLiteral("\\Software\\Kolmar\\Kolejka\\") + kto;
}

std::set<int> Liczby(const QString &tekst)
{
    std::set<int> id;
    for (const QString &t : tekst.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (bool ok = false; t.toInt(&ok), ok)
            id.insert(t.toInt());
    return id;
}

// False when the record could not be changed.
bool ZmienDziennik(
    const QString &kto, const QString &kolejka, const std::vector<int> &id_rc, bool dodaj)
{
    std::lock_guard lock(dziennikMutex);
    try {
        TRegistry rejestr;
        rejestr.SetRootKey(HKEY_CURRENT_USER);
        if (!rejestr.OpenKey(KluczDziennika(kto), dodaj))
            return !dodaj;
        std::set<int> id = Liczby(rejestr.ReadString(kolejka));
        for (const int i : id_rc) {
            if (dodaj)
                id.insert(i);
            else
                id.erase(i);
        }
        if (id.empty()) {
            rejestr.DeleteValue(kolejka);
            return true;
        }
        QStringList tekst;
        for (const int i : id)
            tekst << QString::number(i);
        rejestr.WriteString(kolejka, tekst.join(QLatin1Char(' ')));
        return true;
    } catch (const vcl::Exception &e) {
        // Without the record the delete still runs; it only does not outlive the queue, and
        // the user is told when the database does not take it at once.
        ZapiszDebugLog(QStringLiteral(__FILE__), QStringLiteral("ZmienDziennik"), __LINE__,
            QStringLiteral("Nie można zapisać usuniętych zadań kolejki %1: %2")
                .arg(kolejka, e.Message));
        return false;
    }
}

} // namespace

QString KluczZajecia(const QString &kto)
{
    const int numer = ++numerKolejki;
    {
        std::lock_guard lock(zyweMutex);
        zyweKolejki.insert(numer);
    }
    return QStringLiteral("%1#%2.%3").arg(kto, win::ProcessName::Current().ToText()).arg(numer);
}

QString KluczTrzymania(const QString &zajety)
{
    const qsizetype krzyzyk = zajety.lastIndexOf(QLatin1Char('#'));
    return krzyzyk < 0 ? zajety : zajety.left(krzyzyk) + QLatin1Char('@') + zajety.mid(krzyzyk + 1);
}

void KolejkaZakonczona(const QString &zajety)
{
    NazwaKolejki n;
    if (!CzytajKolejke(KolejkaKlucza(zajety), &n) || n.proces != win::ProcessName::Current())
        return;
    std::lock_guard lock(zyweMutex);
    zyweKolejki.erase(n.numer);
}

WlascicielWiersza CzytajKlucz(const QString &klucz, const QString &kto)
{
    WlascicielWiersza w;
    if (klucz.compare(kto, Qt::CaseInsensitive) == 0) {
        w.stan = StanWiersza::Wolny;
        return w;
    }
    if (klucz.size() <= kto.size() || !klucz.startsWith(kto, Qt::CaseInsensitive))
        return w;
    const QChar znak = klucz.at(kto.size());
    if (znak != QLatin1Char('@') && znak != QLatin1Char('#'))
        return w;
    w.stan = znak == QLatin1Char('@') ? StanWiersza::Trzymany : StanWiersza::Uruchomiony;
    w.kolejka = klucz.mid(kto.size() + 1);
    NazwaKolejki n;
    w.zyje = !CzytajKolejke(w.kolejka, &n) || KolejkaZyje(n);
    return w;
}

std::map<QString, std::vector<int>> UsunieteWDzienniku(const QString &kto)
{
    std::map<QString, std::vector<int>> wynik;
    std::lock_guard lock(dziennikMutex);
    try {
        TRegistry rejestr(KEY_READ);
        rejestr.SetRootKey(HKEY_CURRENT_USER);
        if (!rejestr.OpenKeyReadOnly(KluczDziennika(kto)))
            return wynik;
        TStringList nazwy;
        rejestr.GetValueNames(nazwy);
        for (int i = 0; i < nazwy.Count(); ++i) {
            // A value of another type is not the queue's: the others are still read.
            try {
                const std::set<int> id = Liczby(rejestr.ReadString(nazwy.Strings(i)));
                wynik[nazwy.Strings(i)] = std::vector<int>(id.begin(), id.end());
            } catch (const vcl::Exception &) { }
        }
    } catch (const vcl::Exception &) {
        // An unreadable record hides nothing that the database does not show.
    }
    return wynik;
}

WynikZajecia ZajmijWiersz(TADOConnection *baza, int id_rc, const QString &kto,
    const QString &zajety, const QString &przejety, const std::function<bool()> &czekaj)
{
    bool odmowa = false;
    for (;;) {
        try {
            auto q = ZapytanieKolejki(baza,
                QStringLiteral("update run_crystal set kto = :zajety where id_rc = :id_rc "
                               "and (kto = :kto or kto = :trzymany or kto = :przejety)"));
            q->Parameters()->ParamByName(QStringLiteral("zajety"))->SetValue(Variant(zajety));
            q->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id_rc));
            q->Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(Variant(kto));
            q->Parameters()
                ->ParamByName(QStringLiteral("trzymany"))
                ->SetValue(Variant(KluczTrzymania(zajety)));
            q->Parameters()
                ->ParamByName(QStringLiteral("przejety"))
                ->SetValue(Variant(przejety.isEmpty() ? kto : przejety));
            q->ExecSQL();
            if (q->RowsAffected() == 1)
                return WynikZajecia::Zajete;
            auto jest = ZapytanieKolejki(
                baza, QStringLiteral("select kto from run_crystal where id_rc = :id_rc"));
            jest->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id_rc));
            jest->Open();
            return jest->IsEmpty() ? WynikZajecia::Brak : WynikZajecia::Przejete;
        } catch (const std::exception &e) {
            // A refused write is logged once a claim; the user is told where a window is.
            if (!odmowa)
                odmowa = LogRefusedWrite(e);
            if (!czekaj || !czekaj())
                return WynikZajecia::Blad;
        }
    }
}

UsuwanieWierszy::UsuwanieWierszy(const QString &polaczenie, const QString &kto,
    const QString &zajety, std::function<void()> niezapisane)
    : m_polaczenie(polaczenie)
    , m_kto(kto)
    , m_zajety(zajety)
    , m_kolejka(KolejkaKlucza(zajety))
    , m_niezapisane(std::move(niezapisane))
    , m_watek([this] { Praca(); })
{ }

UsuwanieWierszy::~UsuwanieWierszy()
{
    Zakoncz(std::chrono::milliseconds(0));
}

std::vector<int> UsuwanieWierszy::Zakoncz(std::chrono::milliseconds czas)
{
    {
        std::unique_lock lock(m_mutex);
        if (m_zakonczone)
            return {};
        m_zakonczone = true;
        m_postep.wait_for(lock, czas, [this] {
            return std::none_of(
                m_zadania.begin(), m_zadania.end(), [](const Zadanie &z) { return Utracone(z); });
        });
        m_koniec = true;
    }
    m_cv.notify_all();
    m_watek.join();
    std::vector<int> utracone;
    for (const Zadanie &z : m_zadania) {
        // The queue ends before these finished jobs' rows went: the next one deletes them. A
        // removal the record could not take before may go into it now.
        if ((z.bezZapisu || z.niezapisane) && !Zapisz(z) && Utracone(z))
            for (const auto &[id, klucz] : z.wiersze)
                utracone.push_back(id);
    }
    m_zadania.clear();
    return utracone;
}

void UsuwanieWierszy::Usun(const std::vector<int> &id_rc)
{
    UsunPozostawione(m_kolejka, id_rc);
}

void UsuwanieWierszy::UsunPozostawione(const QString &kolejka, const std::vector<int> &id_rc)
{
    if (id_rc.empty())
        return;
    // Recorded first: a delete the user asked for holds even if the queue ends before the
    // database lets it through.
    Zadanie z { Zadanie::Wiersze, {}, kolejka };
    z.niezapisane = !ZmienDziennik(m_kto, kolejka, id_rc, true);
    for (const int id : id_rc)
        z.wiersze.emplace_back(id, QString());
    Dodaj(std::move(z));
}

void UsuwanieWierszy::UsunZakonczone(const std::vector<int> &id_rc)
{
    if (id_rc.empty())
        return;
    // Two rewrites of the registry store a job cost more than the rest of the host's part.
    Zadanie z { Zadanie::Wiersze, {}, m_kolejka };
    z.bezZapisu = true;
    z.zakonczone = true;
    for (const int id : id_rc)
        z.wiersze.emplace_back(id, QString());
    Dodaj(std::move(z));
}

void UsuwanieWierszy::UsunWszystkie()
{
    Dodaj({ Zadanie::Wszystkie, {}, m_kolejka });
}

void UsuwanieWierszy::Trzymaj(const std::vector<std::pair<int, QString>> &wiersze)
{
    if (!wiersze.empty())
        Dodaj({ Zadanie::Trzymanie, wiersze, m_kolejka });
}

bool UsuwanieWierszy::Bezczynne() const
{
    std::lock_guard lock(m_mutex);
    return m_zadania.empty() && !m_wTrakcie;
}

void UsuwanieWierszy::Dodaj(Zadanie z)
{
    {
        std::lock_guard lock(m_mutex);
        m_zadania.push_back(std::move(z));
    }
    m_cv.notify_all();
}

void UsuwanieWierszy::Praca()
{
    std::unique_ptr<TADOConnection> baza;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_koniec || !m_zadania.empty(); });
        if (m_koniec)
            return;
        Zadanie &biezace = m_zadania.front();
        // A delete that was not recorded and that the database does not take at once is told
        // of once: it holds only while the queue runs.
        const bool powiedz = biezace.niezapisane && biezace.proby++ == 1;
        const Zadanie z = biezace;
        m_wTrakcie = true;
        lock.unlock();
        if (powiedz && m_niezapisane)
            m_niezapisane();
        bool zrobione = false;
        bool odmowa = false;
        try {
            if (!baza) {
                baza = std::make_unique<TADOConnection>(nullptr);
                baza->SetLoginPrompt(false);
                baza->SetConnectionString(m_polaczenie);
                baza->SetBusyTimeout(CzasBlokady);
                baza->Open();
            }
            zrobione = Wykonaj(baza.get(), z);
        } catch (const std::exception &e) {
            // A broken connection is made again for the next try. A refused write is logged
            // once a task (it is tried again meanwhile); the user is told where a window is.
            baza.reset();
            odmowa = !z.odmowaZapisana && LogRefusedWrite(e);
        }
        // A finished job's delete that has to wait is recorded after all: it then outlives the
        // queue as every other does.
        const bool zapisane = !zrobione && z.bezZapisu && Zapisz(z);
        lock.lock();
        if (!zrobione && z.bezZapisu) {
            m_zadania.front().bezZapisu = false;
            m_zadania.front().niezapisane = !zapisane;
        }
        if (odmowa)
            m_zadania.front().odmowaZapisana = true;
        m_wTrakcie = false;
        if (zrobione)
            m_zadania.pop_front();
        m_postep.notify_all();
        if (!zrobione)
            m_cv.wait_for(lock, PrzerwaPonowienia, [this] { return m_koniec; });
    }
}

bool UsuwanieWierszy::Zapisz(const Zadanie &z)
{
    std::vector<int> id_rc;
    for (const auto &[id, klucz] : z.wiersze)
        id_rc.push_back(id);
    return ZmienDziennik(m_kto, z.kolejka, id_rc, true);
}

bool UsuwanieWierszy::Wykonaj(TADOConnection *baza, const Zadanie &z)
{
    // The keys of the queue whose rows the task names: queued for its owner, held or run by it.
    const QString trzymany = m_kto + QLatin1Char('@') + z.kolejka;
    const QString zajety = m_kto + QLatin1Char('#') + z.kolejka;
    const auto klucze = [&](TADOQuery *q) {
        q->Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(Variant(m_kto));
        q->Parameters()->ParamByName(QStringLiteral("trzymany"))->SetValue(Variant(trzymany));
        q->Parameters()->ParamByName(QStringLiteral("zajety"))->SetValue(Variant(zajety));
    };
    switch (z.rodzaj) {
    case Zadanie::Wiersze: {
        std::vector<int> id_rc;
        for (const auto &[id, klucz] : z.wiersze) {
            auto q = ZapytanieKolejki(baza,
                QStringLiteral("delete from run_crystal where id_rc = :id_rc "
                               "and (kto = :kto or kto = :trzymany or kto = :zajety)"));
            q->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id));
            klucze(q.get());
            q->ExecSQL();
            id_rc.push_back(id);
        }
        if (!z.bezZapisu)
            ZmienDziennik(m_kto, z.kolejka, id_rc, false);
        return true;
    }
    case Zadanie::Wszystkie: {
        auto q = ZapytanieKolejki(baza,
            QStringLiteral("delete from run_crystal "
                           "where kto = :kto or kto = :trzymany or kto = :zajety"));
        klucze(q.get());
        q->ExecSQL();
        // Every row the queue's record names is gone with them.
        const auto zapisane = UsunieteWDzienniku(m_kto);
        if (const auto it = zapisane.find(z.kolejka); it != zapisane.end())
            ZmienDziennik(m_kto, z.kolejka, it->second, false);
        return true;
    }
    case Zadanie::Trzymanie:
        for (const auto &[id, klucz] : z.wiersze) {
            auto q = ZapytanieKolejki(baza,
                QStringLiteral("update run_crystal set kto = :trzymany "
                               "where id_rc = :id_rc and kto = :klucz"));
            q->Parameters()->ParamByName(QStringLiteral("trzymany"))->SetValue(Variant(trzymany));
            q->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id));
            q->Parameters()->ParamByName(QStringLiteral("klucz"))->SetValue(Variant(klucz));
            q->ExecSQL();
        }
        return true;
    }
    return true;
}

} // namespace repqueue
