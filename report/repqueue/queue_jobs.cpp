#include "report/repqueue/queue_jobs.h"

#include "report/repqueue/crxmlparams.h"
#include "report/repqueue/queue_messages.h"
#include "report/repqueue/queue_rows.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/handoff.h"
#include "platform/rtl/sysutils.h"
#include "platform/win/helpers.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

using namespace repqueue;

// A report process started ahead of its job, on a thread of its own. The runner keeps it until a
// job's start takes it; that start's worker waits for it to be started.
struct ZapasProcesu
{
    std::mutex mutex;
    std::condition_variable gotowy;
    bool uruchomiony = false; // its start is over
    bool zamknij = false; // not wanted: it is closed as soon as it has started
    ProcesRaportu proces; // none: not started, taken, or it could not start
};

// What one job start's worker shares with the queue; each start has its own.
struct BlokWatku
{
    SElementKolejki *raport = nullptr; // the worker reads its id and stop flag only
    CRXmlParams *opis = nullptr; // the worker's alone until it hands its results over
    QString kto, zajety; // the queue's owner key and the key of its claimed rows
    std::weak_ptr<UruchamianieZadan *> wlasciciel;
    std::shared_ptr<PolaczenieZadan> polaczenia;
    // The process started ahead that the start was given; what of it the worker did not use
    // goes back to the runner with the results.
    std::shared_ptr<ZapasProcesu> zapas;
    // A process started ahead that waited too long: closed on the UI thread's behalf, never on
    // the worker, which the UI thread may be waiting for.
    ProcesRaportu stary;
    // The worker's results, read on the UI thread once handed over.
    HWND okno = nullptr; // the report process's window, when it started
    win::ProcessName proces;
    QString blad; // why the start failed
    bool przejety = false; // another queue has the job's row
    bool bezProcesu = false; // no process runs the job: its end comes with the hand-over
    bool przekazany = false; // UI thread only: the results were taken, the start is over
    // The worker touches nothing of the queue any more.
    std::mutex mutex;
    std::condition_variable koniec;
    bool zakonczony = false;

    bool Zakonczony()
    {
        std::lock_guard lock(mutex);
        return zakonczony;
    }
};

namespace {

// Takes the process started ahead, once its start is over; none when the job was stopped first
// (it is then closed once started) or when it waited too long (it is then put in `stary`).
ProcesRaportu WezZapas(ZapasProcesu &zapas, const SElementKolejki &raport, ProcesRaportu *stary)
{
    ProcesRaportu proces;
    {
        std::unique_lock lock(zapas.mutex);
        while (!zapas.uruchomiony && !raport.stop)
            zapas.gotowy.wait_for(lock, std::chrono::milliseconds(100));
        if (!zapas.uruchomiony) {
            zapas.zamknij = true;
            return {};
        }
        proces = std::exchange(zapas.proces, {});
    }
    if (proces.Jest() && GetTickCount64() - proces.start > uint64_t(WiekZapasuMs)) {
        *stary = proces;
        return {};
    }
    return proces;
}

// A process started ahead that nobody will take: closed once it has started.
void OdrzucZapas(ZapasProcesu &zapas)
{
    ProcesRaportu proces;
    {
        std::lock_guard lock(zapas.mutex);
        zapas.zamknij = true;
        if (!zapas.uruchomiony)
            return; // its start closes it
        proces = std::exchange(zapas.proces, {});
    }
    ZamknijProcesZapasowy(proces);
}

// Hands the worker's results to the UI thread, after its last use of the job description.
void PrzekazWynik(const std::shared_ptr<BlokWatku> &blok)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    auto przejmij = rtl::queuedCall([blok] {
        if (const auto ja = blok->wlasciciel.lock())
            (*ja)->PrzejmijStart(blok);
    });
    QMetaObject::invokeMethod(app, std::move(przejmij), Qt::QueuedConnection);
}

void KoniecWatku(BlokWatku &blok)
{
    {
        std::lock_guard lock(blok.mutex);
        blok.zakonczony = true;
    }
    blok.koniec.notify_all();
}

// The start of one report, on a helper thread, with the connection the starts keep.
void WatekRaportu(std::shared_ptr<BlokWatku> blok, QString polaczenie, HWND odpowiedz)
{
    SElementKolejki &raport = *blok->raport;
    CRXmlParams &opis = *blok->opis;
    bool wczytane = false;
    WynikZajecia zajecie = WynikZajecia::Blad;
    {
        opis.IdProcesu = 0;
        opis.Proces = {};
        std::unique_ptr<TADOConnection> wziete;
        try {
            wziete = blok->polaczenia->Wez(polaczenie);
            TADOConnection *baza = wziete.get();
            // The row is this queue's before anything runs: another queue of the same user
            // on this computer, or a second announcement, never runs it again.
            // A locked database is waited for (a few minutes at most), in real time: the
            // queue's own deletes hold the lock only for a moment.
            int proby = 0;
            zajecie = ZajmijWiersz(
                baza, raport.id_rc, blok->kto, blok->zajety, raport.kluczPrzejecia, [&] {
                    if (raport.stop || ++proby >= 300)
                        return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    return !raport.stop.load();
                });
            if (zajecie == WynikZajecia::Zajete || zajecie == WynikZajecia::Brak)
                wczytane = opis.WczytajZadanie(raport.id_rc, baza);
        } catch (...) {
            zajecie = WynikZajecia::Blad;
        }
        // A connection that failed is not kept: the next start opens one anew.
        if (wziete)
            blok->polaczenia->Oddaj(std::move(wziete), zajecie != WynikZajecia::Blad);
        if (zajecie == WynikZajecia::Blad) {
            opis.Id_rc = raport.id_rc;
            opis.DodajBlad(
                QStringLiteral("CRXmlParams::Nie można odczytać zadania [%1]").arg(raport.id_rc));
        }
    }
    opis.UstawSrcHandle(odpowiedz);
    opis.Przerwij = [&raport] { return raport.stop.load(); };
    HWND okno = nullptr;
    ProcesRaportu zapas;
    if (wczytane && !raport.stop && blok->zapas) {
        zapas = WezZapas(*blok->zapas, raport, &blok->stary);
        blok->zapas.reset();
    }
    // A job whose row is gone fails at once instead of running the previous job again.
    for (int proba = 0; wczytane && !raport.stop && proba < 5; ++proba) {
        const int wynik = opis.UruchomRaport(&okno, &zapas);
        if (wynik == urUruchomiony || wynik == urBrakParametrow)
            break;
        // The pause before the next try ends as soon as the job is stopped: clearing the queue
        // waits for this worker.
        for (int i = 0; i < 5 && !raport.stop; ++i)
            Sleep(100);
    }
    opis.Przerwij = nullptr;
    // A process started ahead that this job did not take goes back to the queue, which keeps it
    // for the next job or closes it.
    if (zapas.Jest()) {
        blok->zapas = std::make_shared<ZapasProcesu>();
        blok->zapas->uruchomiony = true;
        blok->zapas->proces = zapas;
    }
    blok->proces = opis.Proces;
    blok->okno = okno;
    if (okno && !raport.stop) {
        PrzekazWynik(blok);
        KoniecWatku(*blok);
        return;
    }
    if (zajecie == WynikZajecia::Przejete)
        blok->przejety = true;
    else if (!okno && !raport.stop) {
        opis.ZapiszLog();
        blok->blad = opis.OstatniBlad();
    }
    // The end goes with the results, never as a message the worker waits on: the UI thread
    // may be waiting for this worker.
    blok->bezProcesu = true;
    PrzekazWynik(blok);
    KoniecWatku(*blok);
}

// Closes a process started ahead that waited too long.
void ZamknijStary(const ProcesRaportu &proces)
{
    ZamknijProcesZapasowy(proces);
}

// Asks a report process to close without waiting on it from the UI thread.
void WatekZamknijRaport(HWND okno)
{
    DWORD_PTR wynik = 0;
    SendMessageTimeout(okno, WM_RAPORT_ZAMKNIJ, 0, 0, SMTO_ABORTIFHUNG, 30000, &wynik);
}

} // namespace

void TElementKolejki::Zatrzymaj()
{
    stop = true;
    for (SElementKolejki &r : raporty)
        r.stop = true;
}

bool TElementKolejki::JakisSukces() const
{
    return std::any_of(raporty.begin(), raporty.end(), [](const auto &r) { return r.wynik; });
}

namespace repqueue {

PolaczenieZadan::~PolaczenieZadan()
{
    Zamknij();
}

std::unique_ptr<TADOConnection> PolaczenieZadan::Wez(const QString &polaczenie)
{
    std::unique_ptr<TADOConnection> kept;
    {
        std::lock_guard lock(m_mutex);
        kept = std::move(m_baza);
    }
    // A connection lives on one thread: the one kept is taken over by this one.
    if (kept)
        kept->moveToThread(QThread::currentThread());
    if (kept && kept->Connected() && kept->ConnectionString() == polaczenie)
        return kept;
    kept.reset();
    auto baza = std::make_unique<TADOConnection>(nullptr);
    baza->SetLoginPrompt(false);
    baza->SetConnectionString(polaczenie);
    // Short waits for a lock, so that a stopped job is seen soon; the claim tries again.
    baza->SetBusyTimeout(1000);
    baza->Open();
    return baza;
}

void PolaczenieZadan::Oddaj(std::unique_ptr<TADOConnection> baza, bool sprawna)
{
    if (!baza || !sprawna || !baza->Connected())
        return;
    // Let go of by this thread, for whichever takes it next.
    baza->moveToThread(nullptr);
    std::unique_ptr<TADOConnection> poprzednia;
    {
        std::lock_guard lock(m_mutex);
        poprzednia = std::exchange(m_baza, std::move(baza));
    }
    if (poprzednia)
        poprzednia->moveToThread(QThread::currentThread());
}

void PolaczenieZadan::Zamknij()
{
    std::unique_ptr<TADOConnection> baza;
    {
        std::lock_guard lock(m_mutex);
        baza = std::move(m_baza);
    }
    if (baza)
        baza->moveToThread(QThread::currentThread());
}

UruchamianieZadan::UruchamianieZadan(QString kto, QString zajety, Koniec koniec)
    : m_kto(std::move(kto))
    , m_zajety(std::move(zajety))
    , m_koniec(std::move(koniec))
    , m_opis(std::make_unique<CRXmlParams>(QString()))
    , m_baza(std::make_shared<PolaczenieZadan>())
    , m_ja(std::make_shared<UruchamianieZadan *>(this))
{ }

UruchamianieZadan::~UruchamianieZadan()
{
    // The host ends: the processes started ahead are closed before the code that closes them
    // may go.
    CzekajNaWatki();
    for (const auto &blok : m_watkiZapasu) {
        std::unique_lock lock(blok->mutex);
        blok->koniec.wait(lock, [&] { return blok->zakonczony; });
    }
    m_baza->Zamknij();
}

void UruchamianieZadan::Uruchom(SElementKolejki *raport, const QString &polaczenie, HWND odpowiedz)
{
    m_polaczenie = polaczenie;
    m_odpowiedz = odpowiedz;
    std::erase_if(m_bloki, [](const auto &b) { return b->Zakonczony(); });
    auto blok = std::make_shared<BlokWatku>();
    blok->raport = raport;
    blok->opis = m_opis.get();
    blok->kto = m_kto;
    blok->zajety = m_zajety;
    blok->wlasciciel = m_ja;
    blok->polaczenia = m_baza;
    blok->zapas = std::exchange(m_zapas, nullptr);
    m_blok = blok;
    m_bloki.push_back(blok);
    win::helpers::Run([blok, polaczenie, odpowiedz] { WatekRaportu(blok, polaczenie, odpowiedz); });
}

bool UruchamianieZadan::Pracuje() const
{
    return m_blok && !m_blok->przekazany;
}

bool UruchamianieZadan::StartZakonczony() const
{
    return m_blok && m_blok->przekazany;
}

bool UruchamianieZadan::Uruchamia(const SElementKolejki *r) const
{
    return Pracuje() && m_blok->raport == r;
}

void UruchamianieZadan::OddajZapas(BlokWatku &blok, bool zatrzymaj)
{
    if (auto zapas = std::exchange(blok.zapas, nullptr)) {
        if (!zatrzymaj && !m_zapas && &blok == m_blok.get())
            m_zapas = zapas;
        else
            NaWatkuZapasu([zapas] { OdrzucZapas(*zapas); });
    }
    if (const ProcesRaportu stary = std::exchange(blok.stary, {}); stary.Jest())
        NaWatkuZapasu([stary] { ZamknijStary(stary); });
}

void UruchamianieZadan::PrzejmijStart(const std::shared_ptr<BlokWatku> &blok)
{
    OddajZapas(*blok, false);
    // A start forgotten meanwhile: its record may be gone.
    if (blok != m_blok || blok->przekazany)
        return;
    blok->przekazany = true;
    blok->raport->oknoProcesu = blok->okno;
    blok->raport->proces = blok->proces;
    // Ends in the order they came; each may start the next job.
    auto konce = std::exchange(m_konce, {});
    if (blok->bezProcesu)
        konce.emplace_back(false, blok->raport->id_rc);
    for (const auto &[sukces, id_rc] : konce)
        if (m_koniec)
            m_koniec(sukces, id_rc);
}

UruchamianieZadan::PoKoncu UruchamianieZadan::KoniecRaportu(
    TElementKolejki &e, bool sukces, int id_rc)
{
    // A process that was told to close may still report; its job is no longer the current one.
    if (id_rc != 0 && e.Biezacy().id_rc != id_rc)
        return PoKoncu::Nic;
    SElementKolejki &r = e.Biezacy();
    // An end that came before its worker handed the start over comes back once it has.
    if (!PrzejmijWynik(r, sukces, id_rc))
        return PoKoncu::Nic;
    r.zakonczony = true;
    r.wynik = sukces;
    if (id_rc != 0 && size_t(e.biezacy) + 1 < e.raporty.size()) {
        ++e.biezacy;
        Uruchom(&e.Biezacy(), m_polaczenie, m_odpowiedz);
        return PoKoncu::NastepnyRaport;
    }
    // A 0 ends the whole entry: the reports after the running one never run.
    return ZakonczWpis(e) ? PoKoncu::WpisObcy : PoKoncu::KoniecWpisu;
}

void UruchamianieZadan::ZakonczElement(TElementKolejki &e)
{
    SElementKolejki &r = e.Biezacy();
    if (r.daneKarty) {
        // The card data was shown as it came.
        r.wynik = true;
        return;
    }
    if (r.mail && e.raporty.size() > 1) {
        e.status.clear();
        if (e.JakisSukces())
            r.log.clear();
        r.Nazwa.clear();
        return;
    }
    // A preview stopped meanwhile has nothing to show.
    if (!r.Eksport() && e.stop)
        r.wynik = false;
}

bool UruchamianieZadan::PrzejmijWynik(SElementKolejki &r, bool sukces, int id_rc)
{
    if (!m_blok || m_blok->raport != &r)
        return true;
    // The process can answer before its worker has handed over the window and process id
    // read at the end and let go of the job description the next start fills.
    if (!m_blok->przekazany) {
        m_konce.emplace_back(sukces, id_rc);
        return false;
    }
    if (m_blok->przejety) {
        r.przejety = true;
        r.log = QStringLiteral("Raport generuje inne okno programu");
    } else if (!sukces && r.log.isEmpty()) {
        r.log = m_blok->blad;
    }
    return true;
}

void UruchamianieZadan::CzekajNaWatki()
{
    for (const auto &blok : m_bloki) {
        {
            std::unique_lock lock(blok->mutex);
            blok->koniec.wait(lock, [&] { return blok->zakonczony; });
        }
        // What its worker left of the processes started ahead is let go of at once: its
        // hand-over may never come.
        OddajZapas(*blok, true);
    }
    m_bloki.clear();
}

void UruchamianieZadan::Zapomnij()
{
    m_blok.reset();
    m_konce.clear();
}

void UruchamianieZadan::PrzygotujZapas()
{
    if (m_zapas)
        return;
    m_zapas = std::make_shared<ZapasProcesu>();
    NaWatkuZapasu([zapas = m_zapas] {
        const ProcesRaportu proces = UruchomProcesZapasowy();
        bool zamknij = false;
        {
            std::lock_guard lock(zapas->mutex);
            zapas->uruchomiony = true;
            zamknij = zapas->zamknij;
            if (!zamknij)
                zapas->proces = proces;
        }
        zapas->gotowy.notify_all();
        if (zamknij)
            ZamknijProcesZapasowy(proces);
    });
}

void UruchamianieZadan::ZamknijZapas()
{
    if (auto zapas = std::exchange(m_zapas, nullptr))
        NaWatkuZapasu([zapas] { OdrzucZapas(*zapas); });
}

void UruchamianieZadan::NaWatkuZapasu(std::function<void()> praca)
{
    std::erase_if(m_watkiZapasu, [](const auto &b) { return b->Zakonczony(); });
    auto blok = std::make_shared<BlokWatku>();
    m_watkiZapasu.push_back(blok);
    win::helpers::Run([blok, praca = std::move(praca)] {
        praca();
        KoniecWatku(*blok);
    });
}

void UruchamianieZadan::ZamknijProces(HWND okno, bool zamykanie)
{
    if (!okno)
        return;
    if (zamykanie)
        PostMessage(okno, WM_RAPORT_ZAMKNIJ, 0, 0);
    else
        win::helpers::Run([okno] { WatekZamknijRaport(okno); });
}

bool UruchamianieZadan::ProcesZyje(const SElementKolejki &r)
{
    const HWND okno = r.oknoProcesu;
    return okno && IsWindow(okno) && (r.proces.IsEmpty() || r.proces.IsAlive());
}

bool UruchamianieZadan::ZastosujDane(TElementKolejki &e, WPARAM co, const COPYDATASTRUCT *blok)
{
    SElementKolejki &r = e.Biezacy();
    switch (co) {
    case WM_KOLEJKA_NOWY: {
        QString tekst;
        if (win::CopyDataText(LPARAM(blok), &tekst)
            && (!r.podsumowanie || (blok && blok->dwData != 0))) {
            e.status = tekst;
            return true;
        }
        return false;
    }
    case WM_RAPORT_ZAMKNIJ: {
        QString tekst;
        int cel = 0;
        if (RekordLoguBloku(blok, &tekst, &cel)) {
            r.log = tekst;
            return true;
        }
        return false;
    }
    case WM_RAPORT_START: {
        QString tekst;
        if (!win::CopyDataText(LPARAM(blok), &tekst))
            return false;
        const QStringList linie = tekst.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        if (r.zakonczony && size_t(e.biezacy) + 1 < e.raporty.size())
            ++e.biezacy;
        SElementKolejki &cel = e.Biezacy();
        cel.status1 = linie.value(0);
        cel.status2 = linie.value(1);
        return true;
    }
    case WM_RAPORT_KONIEC: {
        QString tekst;
        if (win::CopyDataText(LPARAM(blok), &tekst))
            r.wynikTekst = tekst;
        return false;
    }
    default:
        return false;
    }
}

bool UruchamianieZadan::ZakonczWpis(TElementKolejki &e)
{
    for (size_t i = size_t(e.biezacy) + 1; i < e.raporty.size(); ++i) {
        e.raporty[i].stop = true;
        e.raporty[i].zakonczony = true;
        e.raporty[i].wynik = false;
    }
    // Every job of the entry runs in another queue: it leaves this one without a trace.
    const bool obce = std::all_of(
        e.raporty.begin(), e.raporty.end(), [](const SElementKolejki &r) { return r.przejety; });
    if (obce)
        e.Zatrzymaj();
    return obce;
}

} // namespace repqueue
