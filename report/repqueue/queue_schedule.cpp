#include "report/repqueue/queue_schedule.h"

#include "report/repqueue/crxmlparams.h"
#include "report/repqueue/queue_rows.h"
#include "report/repqueue/summary_form.h"

#include "contract/messages.h"
#include "funkcje/database.h"
#include "funkcje/host_settings.h"
#include "funkcje/logs.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "report/repengine/report_utils.h"

#include "platform/rtl/handoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace repqueue {

namespace {

// Completed loops of the busy mark after which the running job's process is looked at.
constexpr int PetliStrazy = 10;
// How long the queue's end waits for a removal that is in no record: two tries of the row
// writer while another program holds the database.
constexpr auto CzasNaUsuniecia = std::chrono::milliseconds(3000);

// The files a report process recorded for its job. Recorded with no result, they are the file it
// was about to write under a name nothing held: a file takes its final name only once written
// whole, so the job's file is whole if it is there. "" when there is nothing whole to list.
QString PlikiCale(const QString &pliki, bool bezWyniku)
{
    if (!bezWyniku)
        return pliki;
    bool sa = false;
    for (const QString &czesc : pliki.split(ZnakListyPlikow)) {
        if (czesc.trimmed().isEmpty())
            continue;
        const QFileInfo plik(czesc);
        if (!plik.isFile() || plik.size() == 0)
            return {};
        sa = true;
    }
    return sa ? pliki : QString();
}

// Whether `plik`, recorded in the database as a result of this user's report process, may be
// taken as one: it lies in this user's results folder `katalog` (named without "..", reached
// through no link) and is this user's own regular file with one name. Rows and records are
// written by every user of the office: anything else there may be another user's pointer at one
// of this user's files, which the queue would open, mail or delete.
bool PlikWynikow(const QString &plik, const QString &katalog)
{
    if (katalog.isEmpty() || !QDir::isAbsolutePath(plik)
        || plik.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return false;
    const QString korzen = QDir::cleanPath(katalog);
    if (!QDir::cleanPath(plik).startsWith(korzen + QLatin1Char('/')))
        return false;
    const QString prawdziwy = QFileInfo(korzen).canonicalFilePath();
    const QString folder = QFileInfo(QFileInfo(plik).path()).canonicalFilePath();
    if (prawdziwy.isEmpty()
        || (folder != prawdziwy && !folder.startsWith(prawdziwy + QLatin1Char('/'))))
        return false;
    struct stat st;
    return ::lstat(QFile::encodeName(plik).constData(), &st) == 0 && S_ISREG(st.st_mode)
        && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// This user's results folder; "" when there is none this user may call their own (which then
// holds none of this user's results).
QString KatalogWynikow()
{
    try {
        return PobierzKatalogDanych(QStringLiteral("temp"));
    } catch (const std::exception &) {
        return {};
    }
}

// The first file of a job's recorded results (its files, and the files its summary lists) that
// the queue may not take as one of its own; "" when there is none. `katalog` gets the results
// folder.
QString PlikSpozaWynikow(const QString &pliki, const QString &podsumowanie, QString *katalog)
{
    QStringList wszystkie;
    for (const QString &czesc : pliki.split(ZnakListyPlikow))
        if (!czesc.trimmed().isEmpty())
            wszystkie << czesc.trimmed();
    if (!podsumowanie.isEmpty())
        wszystkie += PlikiPodsumowania(podsumowanie);
    *katalog = KatalogWynikow();
    for (const QString &plik : wszystkie)
        if (!PlikWynikow(plik, *katalog))
            return plik;
    return {};
}

// The job `r` is told as failed for its recorded file `plik`, not in the results folder
// `katalog`, on its row and in debug.log.
QString OdmowaPliku(const SElementKolejki &r, const QString &plik, const QString &katalog)
{
    const QString tytul = r.Tytul.isEmpty() ? r.ReportName : r.Tytul;
    ZapiszDebugLog(QStringLiteral(__FILE__), QStringLiteral("OdmowaPliku"), __LINE__,
        QStringLiteral("Zadanie [%1] \"%2\" (%3): plik %4 nie jest plikiem wyników tego "
                       "użytkownika w %5; nie zostanie otwarty, wysłany ani usunięty")
            .arg(r.id_rc)
            .arg(tytul, r.ReportName, plik, katalog));
    return TekstZParametrami(
        QStringLiteral("Resstrings_IDS_kolejka_plik_obcy"), tytul, plik, katalog, nullptr);
}

} // namespace

QStringList PlikiDoWyslania(const TElementKolejki &e)
{
    QStringList pliki;
    for (const SElementKolejki &r : e.raporty)
        for (const QString &czesc : r.status1.split(ZnakListyPlikow))
            if (!czesc.trimmed().isEmpty() && QFileInfo(czesc.trimmed()).isAbsolute())
                pliki << czesc.trimmed();
    return pliki;
}

void Widok::Dodaj(Widok &&inny)
{
    wiersze |= inny.wiersze;
    odswiez |= inny.odswiez;
    licznik |= inny.licznik;
    dopasuj |= inny.dopasuj;
    przewin |= inny.przewin;
    pokazKolejke |= inny.pokazKolejke;
    koniecKolejki |= inny.koniecKolejki;
    przerwane |= inny.przerwane;
    for (Wynik &x : inny.wyniki)
        wyniki.push_back(x);
    for (auto &okno : inny.doZamkniecia)
        doZamkniecia.push_back(okno);
    if (ostrzezenie.isEmpty())
        ostrzezenie = inny.ostrzezenie;
}

Harmonogram::Harmonogram(
    const QString &kto, TADOConnection *baza, HWND odpowiedz, std::function<void(Widok)> zmiana)
    : m_kto(kto)
    , m_kluczZajecia(repqueue::KluczZajecia(kto))
    , m_baza(baza)
    , m_odpowiedz(odpowiedz)
    , m_zmiana(std::move(zmiana))
    , m_ja(std::make_shared<Harmonogram *>(this))
{
    m_zadania = std::make_unique<UruchamianieZadan>(
        m_kto, m_kluczZajecia, [this](bool sukces, int id_rc) {
            Widok w = KoniecRaportu(sukces, id_rc);
            if (m_zmiana)
                m_zmiana(std::move(w));
        });
    // The queue's rows are written off the UI thread.
    if (m_baza)
        m_usuwanie = std::make_unique<UsuwanieWierszy>(
            m_baza->ConnectionString(), m_kto, m_kluczZajecia, [ja = std::weak_ptr(m_ja)] {
                QCoreApplication *app = QCoreApplication::instance();
                if (!app)
                    return;
                QMetaObject::invokeMethod(app, rtl::queuedCall([ja] {
                    // A queue that has ended has said what its end lost itself.
                    const auto h = ja.lock();
                    if (!h || !(*h)->m_zmiana || (*h)->m_zamkniety)
                        return;
                    Widok w;
                    w.ostrzezenie = PobierzTekstZasobu(
                        QStringLiteral("Resstrings_IDS_kolejka_usuniecie_niezapisane"));
                    (*h)->m_zmiana(std::move(w));
                }),
                    Qt::QueuedConnection);
            });
}

Harmonogram::~Harmonogram()
{
    if (!m_zamkniety) {
        // Freed without closing: only the workers must not outlive the records.
        for (TElementKolejki &e : m_uruchomienia)
            e.Zatrzymaj();
        m_zadania->ZamknijZapas();
        m_zadania->CzekajNaWatki();
        KolejkaZakonczona(m_kluczZajecia);
    }
    m_ja.reset();
}

const TElementKolejki *Harmonogram::Wpis(int id) const
{
    if (id < 0 || size_t(id) >= m_uruchomienia.size())
        return nullptr;
    return &m_uruchomienia[size_t(id)];
}

TElementKolejki *Harmonogram::Wpis(int id)
{
    return const_cast<TElementKolejki *>(std::as_const(*this).Wpis(id));
}

int Harmonogram::WierszUruchomiony() const
{
    if (m_wiersze.empty())
        return -1;
    for (size_t i = 0; i < m_wiersze.size(); ++i)
        if (!m_wiersze[i]->Zakonczony())
            return int(i);
    return int(m_wiersze.size()) - 1;
}

bool Harmonogram::WatekPracuje() const
{
    return m_zadania->Pracuje();
}

bool Harmonogram::WierszeUsuniete() const
{
    return !m_usuwanie || m_usuwanie->Bezczynne();
}

// ---- taking jobs up ----------------------------------------------------------------------

Widok Harmonogram::Wczytaj()
{
    Widok w;
    // Deletes a queue of this user was asked for and has not done: never run those jobs. The
    // deletes of queues that have ended are this queue's to finish.
    std::set<int> usuniete;
    for (const auto &[kolejka, id_rc] : UsunieteWDzienniku(m_kto)) {
        usuniete.insert(id_rc.begin(), id_rc.end());
        const WlascicielWiersza wl = CzytajKlucz(m_kto + QLatin1Char('@') + kolejka, m_kto);
        if (!wl.zyje && m_usuwanie)
            m_usuwanie->UsunPozostawione(kolejka, id_rc);
    }
    // This user's jobs: those no queue holds, those a queue that has ended held or ran. A job
    // another living queue holds or runs is its own.
    // With the results a report process recorded for a job it finished.
    auto q = ZapytanieKolejki(m_baza,
        QStringLiteral("select r.id_rc, r.xml, r.kto, w.pliki, w.wynik, "
                       "w.wynik is null as bez_wyniku from run_crystal r "
                       "left join run_crystal_wynik w on w.id_rc = r.id_rc "
                       "where r.kto = :kto or r.kto like :trzymane or r.kto like :uruchomione"));
    q->Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(Variant(m_kto));
    q->Parameters()
        ->ParamByName(QStringLiteral("trzymane"))
        ->SetValue(Variant(m_kto + QStringLiteral("@%")));
    q->Parameters()
        ->ParamByName(QStringLiteral("uruchomione"))
        ->SetValue(Variant(m_kto + QStringLiteral("#%")));
    if (m_baza)
        OtworzDataSet(q.get(), false);
    struct Przerwane
    {
        int id_rc;
        QString xml, kolejka, pliki, wynik;
    };
    std::vector<Przerwane> przerwane;
    std::vector<std::pair<int, QString>> trzymane;
    if (q->Active()) {
        for (q->First(); !q->Eof(); q->Next()) {
            const int id_rc = q->FieldByName(QStringLiteral("id_rc"))->AsInteger();
            const QString xml = q->FieldByName(QStringLiteral("xml"))->AsString();
            const QString klucz = q->FieldByName(QStringLiteral("kto"))->AsString();
            const WlascicielWiersza wl = CzytajKlucz(klucz, m_kto);
            if (usuniete.count(id_rc) || wl.stan == StanWiersza::Obcy || wl.zyje)
                continue;
            if (wl.stan == StanWiersza::Uruchomiony) {
                const bool bezWyniku = q->FieldByName(QStringLiteral("bez_wyniku"))->AsInteger();
                przerwane.push_back({ id_rc, xml, wl.kolejka,
                    PlikiCale(q->FieldByName(QStringLiteral("pliki"))->AsString(), bezWyniku),
                    bezWyniku ? QStringLiteral("OK")
                              : q->FieldByName(QStringLiteral("wynik"))->AsString() });
                continue;
            }
            const AtrybutyZadania a = CzytajAtrybutyZadania(xml);
            DodajDoKolejki(id_rc, xml, w);
            // The job's claim takes its row under the ended queue's key too: the hold is written
            // off this thread and may come after the job's start.
            if (wl.stan == StanWiersza::Trzymany)
                for (auto e = m_uruchomienia.rbegin(); e != m_uruchomienia.rend(); ++e)
                    if (!e->raporty.empty() && e->raporty.back().id_rc == id_rc) {
                        e->raporty.back().kluczPrzejecia = klucz;
                        break;
                    }
            trzymane.emplace_back(id_rc, klucz);
        }
    }
    q->Close();
    // Held before the first job starts, in this order on the writer's thread.
    if (m_usuwanie)
        m_usuwanie->Trzymaj(trzymane);
    // A job whose queue ended while it ran never runs again, and the user who queued it learns
    // so.
    for (const Przerwane &p : przerwane) {
        DodajPrzerwane(p.id_rc, p.xml, p.pliki, p.wynik);
        if (m_usuwanie)
            m_usuwanie->UsunPozostawione(p.kolejka, { p.id_rc });
    }
    w.wiersze = true;
    w.przerwane = !przerwane.empty();
    m_zajety = false;
    w.dopasuj = true;
    if (!m_uruchomienia.empty()) {
        ++m_biezacy;
        w.Dodaj(UruchomElement(m_biezacy));
    }
    return w;
}

SElementKolejki &Harmonogram::NowyRaport(TElementKolejki &e, int id_rc, const AtrybutyZadania &a)
{
    SElementKolejki &r = e.raporty.emplace_back();
    r.id_rc = id_rc;
    r.Nazwa = a.Nazwa;
    r.Tytul = a.Tytul;
    r.ReportName = a.ReportName;
    r.plikiOtwierane = a.PrintOrExport == rwPlikiOtwierane;
    r.mail = a.PrintOrExport == rwMail;
    r.podsumowanie = a.PrintOrExport == rwPodsumowanie;
    r.Format = a.Format;
    r.PrintOrExport = a.PrintOrExport;
    r.pt_to_list = a.pt_to_list;
    return r;
}

void Harmonogram::DodajPrzerwane(
    int id_rc, const QString &xml, const QString &pliki, const QString &wynik)
{
    const AtrybutyZadania a = CzytajAtrybutyZadania(xml);
    TElementKolejki &e = m_uruchomienia.emplace_back();
    e.id = ++m_licznikId;
    // No job of a generation joins it: no generation time starts with '#'.
    e.grupa = QStringLiteral("#%1").arg(id_rc);
    m_wiersze.push_back(&e);
    SElementKolejki &r = NowyRaport(e, id_rc, a);
    r.zakonczony = true;
    r.stop = true;
    // Its report process recorded the files it finished: they are whole, only the end of the
    // job was lost. They wait to be shown as a finished job's do, when they are its own.
    QString katalog;
    const QString obcy = !pliki.isEmpty() && r.Eksport()
        ? PlikSpozaWynikow(pliki, r.podsumowanie ? wynik : QString(), &katalog)
        : QString();
    if (!obcy.isEmpty()) {
        r.log = OdmowaPliku(r, obcy, katalog);
        return;
    }
    const bool zapisane = !pliki.isEmpty() && r.Eksport();
    r.wynik = zapisane;
    if (zapisane) {
        r.status1 = pliki;
        r.wynikTekst = wynik;
    }
    r.log = PobierzTekstZasobu(zapisane ? QStringLiteral("Resstrings_IDS_raport_zapisany_przerwany")
                                        : QStringLiteral("Resstrings_IDS_raport_przerwany"));
    ZapiszDebugLog(QStringLiteral(__FILE__), QStringLiteral("DodajPrzerwane"), __LINE__,
        zapisane ? QStringLiteral("Zadanie [%1] \"%2\" (%3): pliki %4 zapisane w całości, program "
                                  "zakończył pracę przed końcem zadania")
                       .arg(id_rc)
                       .arg(a.Tytul, a.ReportName, pliki)
                 : QStringLiteral("Zadanie [%1] \"%2\" (%3) przerwane: program zakończył pracę w "
                                  "trakcie generowania")
                       .arg(id_rc)
                       .arg(a.Tytul, a.ReportName));
}

// ---- adding and starting -------------------------------------------------------------------

int Harmonogram::DodajDoKolejki(int id_rc, const QString &xml, Widok &w)
{
    const AtrybutyZadania a = CzytajAtrybutyZadania(xml);
    TElementKolejki *cel = nullptr;
    if (a.GroupStart >= 1) {
        for (TElementKolejki &e : m_uruchomienia)
            if (e.grupa == a.DataGeneracji) {
                cel = &e;
                break;
            }
    }
    const bool nowy = !cel;
    if (nowy) {
        TElementKolejki &e = m_uruchomienia.emplace_back();
        e.id = ++m_licznikId;
        e.grupa = a.DataGeneracji;
        m_wiersze.push_back(&e);
        cel = &e;
    }
    SElementKolejki &r = NowyRaport(*cel, id_rc, a);
    // A report joining an entry whose stop flag is set must not run either.
    if (cel->stop)
        r.stop = true;
    if (nowy) {
        w.wiersze = true;
        if (a.GroupStart == 0)
            w.przewin = true;
    }
    if (a.GroupStart == 0 || a.GroupStart == 3 || a.GroupStart == -3)
        w.licznik = true;
    return a.GroupStart <= 0 ? a.GroupStart : 0;
}

Widok Harmonogram::Nowy(int id_rc)
{
    Widok w;
    QString xml;
    auto q = ZapytanieKolejki(
        m_baza, QStringLiteral("select xml from run_crystal where id_rc = :id_rc"));
    q->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id_rc));
    const bool odczytane = m_baza && OtworzDataSet(q.get(), false) == wobGotowe;
    const bool brakWiersza = odczytane && q->IsEmpty();
    if (odczytane && !brakWiersza)
        xml = q->FieldByName(QStringLiteral("xml"))->AsString();
    q->Close();
    // Nothing to run: no entry, no worker and no window for a job that does not exist.
    if (brakWiersza) {
        ZapiszDebugLog(QStringLiteral(__FILE__), QStringLiteral("NowyRaport"), __LINE__,
            QStringLiteral("Brak zadania [%1] w run_crystal").arg(id_rc));
        return w;
    }
    const int r = DodajDoKolejki(id_rc, xml, w);
    // The job is this queue's from now on: another queue of the user starting meanwhile leaves
    // it alone.
    if (m_usuwanie)
        m_usuwanie->Trzymaj({ { id_rc, m_kto } });
    if (r == 0 || r == -3) {
        w.dopasuj = true;
        w.pokazKolejke = true;
    }
    if (!m_zajety) {
        m_autoPokaz = r >= 0;
        ++m_biezacy;
        w.Dodaj(UruchomElement(m_biezacy));
    }
    DbajOZapas();
    return w;
}

Widok Harmonogram::UruchomElement(int index)
{
    for (;;) {
        if (m_autoPokaz && m_biezacy >= 1)
            m_autoPokaz = false;
        if (index < 0 || size_t(index) >= m_uruchomienia.size())
            return {};
        TElementKolejki &e = m_uruchomienia[size_t(index)];
        // An entry that ended before it came to run (a job cut short) is passed over too.
        if (!e.stop && !e.Zakonczony()) {
            m_zajety = true;
            StartAnimacji();
            m_procesPoStarcie = false;
            UruchomWatek(&e.Biezacy());
            DbajOZapas();
            return {};
        }
        if (size_t(m_biezacy) + 1 >= m_uruchomienia.size())
            return {};
        index = ++m_biezacy;
    }
}

void Harmonogram::UruchomWatek(SElementKolejki *raport)
{
    m_zadania->Uruchom(raport, m_baza ? m_baza->ConnectionString() : QString(), m_odpowiedz);
}

void Harmonogram::DbajOZapas()
{
    bool czeka = false;
    if (!m_zamykanie) {
        if (const TElementKolejki *e = BiezacyElement())
            czeka = !e->stop && size_t(e->biezacy) + 1 < e->raporty.size();
        for (size_t i = size_t(m_biezacy + 1); !czeka && i < m_uruchomienia.size(); ++i)
            czeka = !m_uruchomienia[i].stop && !m_uruchomienia[i].Zakonczony();
    }
    // Between two jobs the queue is not busy, and the waiting one is about to take the process.
    // The next process starts once the running job's process has its results: two report
    // processes at work side by side take far more processor time each than one after the
    // other (the page faults and mappings of the same libraries contend). It still starts
    // while that one ends and the host ends its job.
    if (!czeka)
        m_zadania->ZamknijZapas();
    else if (m_zajety && m_procesPoStarcie)
        m_zadania->PrzygotujZapas();
}

void Harmonogram::StartAnimacji()
{
    if (m_biezacy < 0)
        return;
    m_animacja = true;
    m_petle = 0;
}

void Harmonogram::StopAnimacji()
{
    m_animacja = false;
    m_petle = 0;
}

// ---- the end of a job ----------------------------------------------------------------------

Widok Harmonogram::KoniecRaportu(bool sukces, int id_rc)
{
    Widok w;
    TElementKolejki *e = Wpis(m_biezacy);
    if (!e)
        return w;
    const auto dalej = m_zadania->KoniecRaportu(*e, sukces, id_rc);
    if (dalej == UruchamianieZadan::PoKoncu::Nic
        || dalej == UruchamianieZadan::PoKoncu::NastepnyRaport) {
        if (dalej == UruchamianieZadan::PoKoncu::NastepnyRaport)
            m_procesPoStarcie = false;
        DbajOZapas();
        return w;
    }
    ZakonczElement(*e, w);
    UsunWierszeKolejki(*e, true);
    if (dalej == UruchamianieZadan::PoKoncu::WpisObcy) {
        UsunElement(m_biezacy, false, w);
    } else if (e->pokazany && e->JakisSukces()) {
        if (m_autoPokaz && m_uruchomienia.size() > 1)
            m_autoPokaz = false;
        UsunElement(m_biezacy, !e->Biezacy().daneKarty, w);
    }
    if (size_t(m_biezacy) + 1 < m_uruchomienia.size()) {
        ++m_biezacy;
        w.Dodaj(UruchomElement(m_biezacy));
    } else {
        w.koniecKolejki = true;
    }
    DbajOZapas();
    return w;
}

void Harmonogram::ZakonczElement(TElementKolejki &e, Widok &w)
{
    w.licznik = true;
    if (!e.Zakonczony())
        return;
    UruchamianieZadan::ZakonczElement(e);
    DodajWynik(e, JakPokazac(e, true), w);
    w.odswiez = true;
    StopAnimacji();
    m_zajety = false;
}

Pokazanie Harmonogram::JakPokazac(const TElementKolejki &e, bool naKoncu) const
{
    using Pokaz = UruchamianieZadan::Pokaz;
    if (!e.Zakonczony())
        return {};
    const SElementKolejki &r = e.raporty.at(size_t(e.biezacy));
    // Card data were shown as they came.
    if (r.daneKarty)
        return { Pokaz::Nic, naKoncu ? std::optional(true) : std::nullopt };
    Pokaz jak = Pokaz::Okno;
    if (r.mail)
        jak = Pokaz::Mail;
    else if (r.plikiOtwierane)
        jak = Pokaz::Pliki;
    else if (r.podsumowanie)
        jak = r.wynikTekst.isEmpty() ? Pokaz::Nic : Pokaz::Podsumowanie;
    if (naKoncu) {
        // A preview stopped meanwhile has nothing to show.
        if (jak == Pokaz::Okno && e.stop)
            return { Pokaz::Nic, false };
        if (jak != Pokaz::Okno && (!m_autoPokaz || (jak == Pokaz::Podsumowanie && !r.wynik)))
            return {};
    } else if (!e.JakisSukces() || (jak == Pokaz::Okno && r.oknoWyniku.isNull())) {
        return {};
    }
    if (jak == Pokaz::Nic)
        return {};
    // Shown as far as the queue goes: the panel shows it once the queue has gone on. A preview's
    // window made at the end is shown only with auto-show; a mail without files sends nothing.
    if (jak == Pokaz::Okno && r.oknoWyniku.isNull())
        return { jak, m_autoPokaz };
    if (jak == Pokaz::Mail && PlikiDoWyslania(e).isEmpty())
        return { jak, std::nullopt };
    return { jak, true };
}

bool Harmonogram::PokazWynik(int id, Widok &w)
{
    TElementKolejki *e = Wpis(id);
    if (!e || !e->Zakonczony())
        return false;
    DodajWynik(*e, JakPokazac(*e, false), w);
    return true;
}

void Harmonogram::DodajWynik(TElementKolejki &e, const Pokazanie &p, Widok &w)
{
    const bool pokazanyWczesniej = e.pokazany;
    if (p.pokazany)
        e.pokazany = *p.pokazany;
    if (p.jak == UruchamianieZadan::Pokaz::Nic)
        return;
    const SElementKolejki &r = e.Biezacy();
    Widok::Wynik x;
    x.jak = p.jak;
    x.id = e.id;
    x.pokolenie = m_pokolenie;
    x.autoPokaz = m_autoPokaz;
    x.sukces = r.wynik;
    x.tylkoOdczyt = pokazanyWczesniej;
    x.pliki = PlikiDoWyslania(e);
    x.status1 = r.status1;
    x.status2 = r.status2;
    x.Tytul = r.Tytul;
    x.wynikTekst = r.wynikTekst;
    x.PrintOrExport = r.PrintOrExport;
    x.pt_to_list = r.pt_to_list;
    x.proces = r.proces;
    x.oknoProcesu = r.oknoProcesu;
    x.okno = r.oknoWyniku;
    w.wyniki.push_back(std::move(x));
}

void Harmonogram::UstawOknoWyniku(int id, int pokolenie, QPointer<Trun_cr_form> okno)
{
    if (pokolenie != m_pokolenie)
        return;
    if (TElementKolejki *e = Wpis(id))
        e->Biezacy().oknoWyniku = okno;
}

void Harmonogram::OznaczPokazany(int id)
{
    if (TElementKolejki *e = Wpis(id))
        e->pokazany = true;
}

void Harmonogram::UsunWierszeKolejki(TElementKolejki &e, bool poKoncu)
{
    // Without the host's settings map the rows go, as with the setting off.
    if (UstawieniaMain *mapa = PobierzWskUstawieniaMain())
        if (PobierzUstawienieMain(mapa, QStringLiteral("kolejkaDebug")).toBool())
            return;
    // Off the UI thread: a database another program holds locked must not freeze the host,
    // and a delete it refuses is tried again.
    // At an entry's end the rows of the jobs a report process ran to their end go unrecorded
    // (each is claimed as this queue's running job); the rest are recorded, so they never run.
    std::vector<int> wiersze, zakonczone;
    for (const SElementKolejki &r : e.raporty)
        (poKoncu && r.zakonczony && !r.stop && r.oknoProcesu ? zakonczone : wiersze)
            .push_back(r.id_rc);
    if (m_usuwanie) {
        m_usuwanie->UsunZakonczone(zakonczone);
        m_usuwanie->Usun(wiersze);
    }
}

void Harmonogram::ZamknijOkno(SElementKolejki &r, Widok &w)
{
    w.doZamkniecia.push_back(r.oknoWyniku);
    r.oknoWyniku.clear();
}

void Harmonogram::ZamknijProces(HWND okno)
{
    UruchamianieZadan::ZamknijProces(okno, m_zamykanie);
}

bool Harmonogram::PetlaAnimacji(bool *zapisane)
{
    if (zapisane)
        *zapisane = false;
    if (!m_animacja || WierszUruchomiony() < 0)
        return false;
    if (m_zadania->StartZakonczony() && m_zajety)
        ++m_petle;
    if (m_petle != PetliStrazy)
        return false;
    m_petle = 0;
    TElementKolejki *e = Wpis(m_biezacy);
    if (!e)
        return false;
    SElementKolejki &r = e->Biezacy();
    // Every kind of job is watched: a dead export process would keep the queue busy for good.
    if (UruchamianieZadan::ProcesZyje(r) || r.zakonczony)
        return false;
    // A process that ended after it recorded its files had written them whole: only the end of
    // its job was lost, as when the host ends.
    QString wynik;
    const QString pliki = r.Eksport() ? ZapisanePliki(r.id_rc, &wynik) : QString();
    QString katalog;
    if (const QString obcy = pliki.isEmpty()
            ? QString()
            : PlikSpozaWynikow(pliki, r.podsumowanie ? wynik : QString(), &katalog);
        !obcy.isEmpty()) {
        r.log = OdmowaPliku(r, obcy, katalog);
        return true;
    }
    if (!pliki.isEmpty()) {
        r.status1 = pliki;
        r.wynikTekst = wynik;
        r.log = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_zapisany_przerwany"));
        if (zapisane)
            *zapisane = true;
        return true;
    }
    r.log = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_blad_lub_zamkniecie_procesu"));
    ZapiszDebugLog(QStringLiteral(__FILE__), QStringLiteral("PetlaAnimacji"), __LINE__,
        QStringLiteral("Zadanie [%1] \"%2\" (%3) przerwane: proces raportu zakończył pracę przed "
                       "zapisaniem pliku")
            .arg(r.id_rc)
            .arg(r.Tytul, r.ReportName));
    return true;
}

QString Harmonogram::ZapisanePliki(int id_rc, QString *wynik)
{
    if (!m_baza)
        return {};
    auto q = ZapytanieKolejki(m_baza,
        QStringLiteral("select pliki, wynik, wynik is null as bez_wyniku from run_crystal_wynik "
                       "where id_rc = :id_rc"));
    q->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id_rc));
    if (OtworzDataSet(q.get(), false) != wobGotowe || q->IsEmpty())
        return {};
    const bool bezWyniku = q->FieldByName(QStringLiteral("bez_wyniku"))->AsInteger();
    *wynik = bezWyniku ? QStringLiteral("OK") : q->FieldByName(QStringLiteral("wynik"))->AsString();
    return PlikiCale(q->FieldByName(QStringLiteral("pliki"))->AsString(), bezWyniku);
}

// ---- messages of the running job -------------------------------------------------------------

Widok Harmonogram::Dane(WPARAM co, const COPYDATASTRUCT *blok)
{
    Widok w;
    if (TElementKolejki *e = Wpis(m_biezacy))
        w.odswiez = UruchamianieZadan::ZastosujDane(*e, co, blok);
    // The running job's process has its results: the next one may begin its start.
    if (co == WM_RAPORT_START && !m_procesPoStarcie) {
        m_procesPoStarcie = true;
        DbajOZapas();
    }
    return w;
}

void Harmonogram::OknoZamkniete(HWND okno)
{
    for (TElementKolejki &e : m_uruchomienia)
        if (e.Biezacy().oknoProcesu == okno) {
            e.Zatrzymaj();
            return;
        }
}

void Harmonogram::DaneKarty()
{
    if (TElementKolejki *e = Wpis(m_biezacy))
        e->Biezacy().daneKarty = true;
}

// ---- removal and clearing ------------------------------------------------------------------

bool Harmonogram::UsunElement(int pozycja, bool pokaz, Widok &w)
{
    TElementKolejki *wpis = Wpis(pozycja);
    if (!wpis)
        return false;
    TElementKolejki &e = *wpis;
    for (const SElementKolejki &r : e.raporty)
        if (m_zadania->Uruchamia(&r))
            return false;
    SElementKolejki &r = e.Biezacy();
    if (pokaz && !r.oknoWyniku.isNull() && !r.wynik)
        ZamknijOkno(r, w);
    const bool bylBiezacy = pozycja == m_biezacy && m_zajety && !e.Zakonczony();
    e.Zatrzymaj();
    if (!r.zakonczony)
        UsunWierszeKolejki(e);
    const int uruchomiony = WierszUruchomiony();
    const auto it = std::find(m_wiersze.begin(), m_wiersze.end(), &e);
    const int b = it == m_wiersze.end() ? -1 : int(it - m_wiersze.begin());
    if (it != m_wiersze.end())
        m_wiersze.erase(it);
    if (m_zajety && b == uruchomiony && size_t(b) >= m_wiersze.size())
        StopAnimacji();
    bool zamknietoBiezacy = false;
    if (r.oknoWyniku.isNull() || (e.pokazany && r.wynik)) {
        // The running report of this entry (of any kind) ends with it, so the queue goes on.
        if (bylBiezacy && !pokaz) {
            if (HWND okno = r.oknoProcesu)
                ZamknijProces(okno);
            StopAnimacji();
            zamknietoBiezacy = true;
            m_zajety = false;
        }
    } else {
        ZamknijOkno(r, w);
    }
    if (b >= 0)
        w.wiersze = true;
    w.dopasuj = true;
    if (zamknietoBiezacy && size_t(m_biezacy) + 1 < m_uruchomienia.size()) {
        ++m_biezacy;
        w.Dodaj(UruchomElement(m_biezacy));
        return true;
    }
    if (m_wiersze.empty())
        w.Dodaj(WyczyscKolejke());
    DbajOZapas();
    return true;
}

Widok Harmonogram::WyczyscKolejke()
{
    Widok w;
    for (auto it = m_uruchomienia.rbegin(); it != m_uruchomienia.rend(); ++it) {
        TElementKolejki &e = *it;
        if (e.pokazany && e.Biezacy().wynik)
            continue;
        e.Zatrzymaj();
        SElementKolejki &r = e.Biezacy();
        if (!r.oknoWyniku.isNull()) {
            ZamknijOkno(r, w);
        } else {
            // A finished export's process ended by itself once it had sent its end.
            for (SElementKolejki &raport : e.raporty)
                if (HWND okno = raport.oknoProcesu;
                    okno && !(raport.zakonczony && raport.Eksport()))
                    ZamknijProces(okno);
        }
    }
    m_zadania->ZamknijZapas();
    m_zadania->CzekajNaWatki();
    m_zadania->Zapomnij();
    m_wiersze.clear();
    m_uruchomienia.clear();
    ++m_pokolenie;
    m_licznikId = -1;
    m_biezacy = -1;
    m_zajety = false;
    StopAnimacji();
    w.wiersze = true;
    return w;
}

Widok Harmonogram::WyczyscWszystko()
{
    std::vector<int> wiersze;
    for (const TElementKolejki &e : m_uruchomienia)
        for (const SElementKolejki &r : e.raporty)
            wiersze.push_back(r.id_rc);
    Widok w = WyczyscKolejke();
    if (m_usuwanie) {
        m_usuwanie->Usun(wiersze);
        m_usuwanie->UsunWszystkie();
    }
    w.dopasuj = true;
    return w;
}

Widok Harmonogram::UsunZakonczone()
{
    Widok w;
    while (!m_wiersze.empty() && m_wiersze.front()->Zakonczony())
        if (!UsunElement(m_wiersze.front()->id, false, w))
            break;
    return w;
}

Widok Harmonogram::Zamknij()
{
    if (m_zamkniety)
        return {};
    m_zamykanie = true;
    Widok w = WyczyscKolejke();
    m_zamykanie = false;
    m_zamkniety = true;
    // Writes still waiting are dropped: the next queue of this user does the deletes, and
    // takes up the jobs this one held. A removal that is in no record gets a while to be done;
    // one that is still lost then is said, as the host can still say it.
    if (m_usuwanie) {
        const std::vector<int> utracone = m_usuwanie->Zakoncz(CzasNaUsuniecia);
        if (!utracone.empty()) {
            QStringList id;
            for (const int i : utracone)
                id << QString::number(i);
            ZapiszDebugLog(QStringLiteral(__FILE__), QStringLiteral("Zamknij"), __LINE__,
                QStringLiteral("Usunięte zadania [%1] nie zostały zapisane ani usunięte z "
                               "run_crystal: mogą zostać wykonane przy następnym uruchomieniu")
                    .arg(id.join(QStringLiteral(", "))));
            w.ostrzezenie
                = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_kolejka_usuniecie_utracone"));
        }
        m_usuwanie.reset();
    }
    KolejkaZakonczona(m_kluczZajecia);
    return w;
}

} // namespace repqueue
