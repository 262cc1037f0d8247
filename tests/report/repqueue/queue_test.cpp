// The report queue on the host's main window: jobs announced by message 1225 run one after
// another through report processes (stood in for by windows of this process, made when the
// queue starts a program), their results are dispatched and their rows go.
#include "report/repqueue/crxmlparams.h"
#include "report/repqueue/queue_messages.h"
#include "report/repqueue/repqueue_frame.h"

#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "host/core/libraries.h"
#include "host/core/session.h"
#include "host/db/hostdb.h"
#include "host/startkm/main_form.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/handoff.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "report/repengine/mailing.h"
#include "report/repengine/report_utils.h"
#include "report/repqueue/run_cr_form.h"
#include "tests/report/repqueue/queue_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/stub_mail_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace repqueue;

namespace {

// How a stand-in report process behaves once it gets its job. `BezKonca` sends its results
// but not its end; `Milczy` says nothing at all.
enum class Zachowanie { Sukces, Porazka, BezOkna, Milczy, BezKonca };

struct Proces
{
    int id_rc = 0;
    QString tytul;
    HWND okno = nullptr;
    bool zamkniety = false;
    HWND rodzic = nullptr;
    bool przedPrzekazaniem = false; // it ended its job before the worker handed the start over
};

class QueueTest : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(
            km::test::queue::StandInReportProgram(host.FilePath(QStringLiteral("StartKM_rpt"))));
        form = vcl::Create<host::THostMainForm>(Application);
        Application->SetMainForm(form);
        rtl::hooks::setStartProgram([this](const QStringList &argv, bool) { return Start(argv); });
        rtl::hooks::setTerminateProcess([this](int64_t, int) {
            std::lock_guard lock(mutex);
            ++terminated;
            return true;
        });
        rtl::hooks::setOpenDocument([this](const QString &f) {
            opened << f;
            return true;
        });
    }
    void TearDown() override
    {
        if (frame)
            vcl::Free(frame);
        // Result windows live in the host's MDI area: they go before it, as the host frees its
        // child windows at the end.
        for (int i = Application->ComponentCount() - 1; i >= 0; --i)
            if (auto *w = dynamic_cast<Trun_cr_form *>(Application->Components(i)))
                vcl::Free(w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        vcl::Free(form);
        for (auto &[h, p] : procs)
            win::ReleaseWindowHandle(h);
        rtl::hooks::resetAll();
        HostFixture::TearDown();
    }

    Tramka_repqueue *MakeFrame()
    {
        frame = vcl::Create<Tramka_repqueue>(form);
        frame->SetParent(form);
        km::test::queue::RelayToPanel(form, frame);
        return frame;
    }

    // Called on the queue's worker thread: the window is made on the UI thread, as a process
    // of its own would show it.
    int64_t Start(const QStringList &argv)
    {
        Zachowanie z;
        {
            std::unique_lock lock(mutex);
            starts << argv;
            z = behaviour;
            if (argv.value(1).endsWith(QLatin1String("_0")))
                aheadAfterBegun << begun;
            // A process started ahead of its job that is still logging in.
            if (holdAhead && argv.value(1).endsWith(QLatin1String("_0"))) {
                aheadStarting = true;
                released.wait(lock, [this] { return !holdAhead; });
            }
        }
        if (z != Zachowanie::BezOkna) {
            const QString title = argv.value(1);
            km::test::queue::OnUiThreadAndWait([&] { MakeProcessWindow(title, z); });
        }
        return getppid(); // a live process that is not this one
    }

    void MakeProcessWindow(const QString &title, Zachowanie z)
    {
        HWND h = win::CreateWindowHandle(
            QStringLiteral("TRunCrystal"), [this, z](HWND self, UINT msg, WPARAM w, LPARAM l) {
                Proces &p = procs[self];
                if (msg == WM_RAPORT_START) {
                    p.id_rc = int(w);
                    const HWND reply = reinterpret_cast<HWND>(l);
                    if (z == Zachowanie::Milczy)
                        return LRESULT(0);
                    WyslijTekst(reply, WM_KOLEJKA_NOWY, QStringLiteral("Strona 1"));
                    WyslijLog(reply, QStringLiteral("przygotowanie"), 1);
                    WyslijTekst(reply, WM_RAPORT_START,
                                QStringLiteral("\"/tmp/r%1.pdf\"\r\nR.rpt").arg(p.id_rc));
                    if (z == Zachowanie::BezKonca)
                        return LRESULT(0);
                    WyslijTekst(reply, WM_RAPORT_KONIEC, QStringLiteral("gotowe"));
                    p.przedPrzekazaniem = frame && frame->WatekPracuje();
                    SendMessage(reply, WM_RAPORT_KONIEC, z == Zachowanie::Sukces ? 1 : 0,
                                LPARAM(p.id_rc));
                } else if (msg == WM_RAPORT_ZAMKNIJ) {
                    p.zamkniety = true;
                } else if (msg == WM_RAPORT_RODZIC) {
                    p.rodzic = reinterpret_cast<HWND>(l);
                    WyslijLog(p.rodzic, QStringLiteral("do pierwszego"), 1);
                    WyslijLog(p.rodzic, QStringLiteral("do drugiego"), 0);
                    WyslijTekst(p.rodzic, WM_RAPORT_START, QStringLiteral("/tmp/podglad.pdf"));
                }
                return LRESULT(0);
            });
        win::SetWindowCaption(h, title);
        procs[h].tytul = title;
    }

    // Processes that were handed a job; one started ahead of its job may be waiting without one.
    int Run() const
    {
        return int(std::count_if(
            procs.begin(), procs.end(), [](const auto &p) { return p.second.id_rc != 0; }));
    }

    HWND ProcessOf(int id_rc) const
    {
        for (const auto &[h, p] : procs)
            if (p.id_rc == id_rc)
                return h;
        return nullptr;
    }

    // The window of the process started last before its job was known.
    HWND StartedAhead()
    {
        HWND ahead = nullptr;
        for (const auto &[h, p] : procs)
            if (p.tytul.endsWith(QLatin1String("_0")))
                ahead = h;
        return ahead;
    }

    int Insert(const QString &attributes, const QString &kto = {})
    {
        return km::test::queue::InsertJob(Baza(),
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report ReportName=\"R.rpt\" "
                "AktywnaFirma=\"1\" Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\" %1/><Params/>")
                .arg(attributes),
            kto.isEmpty() && frame ? frame->Kto() : kto);
    }

    int Rows() { return km::test::queue::JobRows(Baza()); }

    void Announce(int id_rc)
    {
        SendMessage(reinterpret_cast<HWND>(form->Handle()), WM_KOLEJKA_NOWY, 0, id_rc);
    }

    // Serves the UI thread until the condition holds (the workers are real threads).
    bool Until(const std::function<bool()> &condition)
    {
        QElapsedTimer guard;
        guard.start();
        while (!condition()) {
            if (guard.elapsed() > 20000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    bool Idle()
    {
        return Until([this] {
            return !frame->Zajety() && !frame->WatekPracuje() && frame->WierszeUsuniete();
        });
    }

    int Starts()
    {
        std::lock_guard lock(mutex);
        return int(starts.size());
    }

    host::THostMainForm *form = nullptr;
    Tramka_repqueue *frame = nullptr;
    std::mutex mutex;
    std::condition_variable released;
    bool holdAhead = false;
    bool aheadStarting = false;
    bool begun = false; // the test sent the running process's messages for it
    QList<bool> aheadAfterBegun; // `begun` as each process started ahead was started
    QList<QStringList> starts;
    int terminated = 0;
    Zachowanie behaviour = Zachowanie::Sukces;
    std::map<HWND, Proces> procs;
    QStringList opened;
};

} // namespace

TEST_F(QueueTest, JobsJoinAnEntryOnlyWhenGroupedWithTheSameGenerationTime)
{
    MakeFrame();
    behaviour = Zachowanie::Milczy;
    struct Case { int group; const char *stamp; size_t entries; size_t reportsOfLast; int result; };
    const Case cases[] = {
        {0, "A", 1, 1, 0},
        {1, "A", 1, 2, 0},   // joins A
        {0, "A", 2, 1, 0},   // 0 always starts a new entry
        {2, "B", 3, 1, 0},   // no entry B yet
        {1, "B", 3, 2, 0},
        {-1, "C", 4, 1, -1},
        {-3, "C", 5, 1, -3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        const int r = frame->DodajDoKolejki(
            7, QStringLiteral("<Report GroupStart=\"%1\" DataGeneracji=\"%2\" Tytul=\"T\"/>")
                   .arg(c.group)
                   .arg(QLatin1String(c.stamp)));
        EXPECT_EQ(r, c.result);
        ASSERT_EQ(frame->ListaUruchomien().size(), c.entries);
        EXPECT_EQ(frame->ListaWierszy().size(), c.entries);
        EXPECT_EQ(frame->ListaUruchomien().back().raporty.size(), c.reportsOfLast);
        EXPECT_EQ(frame->ListaUruchomien().back().id, int(c.entries) - 1);
    }
}

TEST_F(QueueTest, AnnouncedJobsRunOneAfterAnotherAndLeaveWithTheirRows)
{
    MakeFrame();
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"0\" Tytul=\"Pierwszy\""));
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"0\" Tytul=\"Drugi\""));
    const auto store = [] {
        struct stat s
        {
        };
        ::stat(QFile::encodeName(TRegistry::StoreFile()).constData(), &s);
        return std::pair(s.st_ino, s.st_mtim.tv_nsec + s.st_mtim.tv_sec * 1000000000LL);
    };
    const auto storeBefore = store();
    Announce(a);
    Announce(b);
    EXPECT_TRUE(frame->Zajety());
    ASSERT_TRUE(Until([this] { return Starts() == 2 && !frame->Zajety(); }));
    ASSERT_TRUE(Idle());
    // Rows of jobs run to their end go without a removal record: the registry store is not
    // rewritten for every job.
    EXPECT_EQ(store(), storeBefore);
    // Each process got its own job; the first entry started at position 0 showed its files.
    ASSERT_EQ(procs.size(), 2u);
    std::vector<int> jobs;
    for (auto &[h, p] : procs)
        jobs.push_back(p.id_rc);
    std::sort(jobs.begin(), jobs.end());
    EXPECT_EQ(jobs, (std::vector<int>{a, b}));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/r%1.pdf").arg(a)});
    EXPECT_EQ(Rows(), 0);
    // A report process ends by itself once it has sent its end: none is asked to close.
    for (const auto &[h, p] : procs)
        EXPECT_FALSE(p.zamkniety) << p.id_rc;
    // The shown entry left the list; the second waits to be shown.
    ASSERT_EQ(frame->ListaWierszy().size(), 1u);
    const SElementKolejki &r = frame->ListaWierszy().front()->raporty.front();
    EXPECT_TRUE(r.wynik);
    EXPECT_EQ(r.status2, QStringLiteral("R.rpt"));
    EXPECT_EQ(r.log, QStringLiteral("przygotowanie"));
    EXPECT_EQ(r.wynikTekst, QStringLiteral("gotowe"));
    auto *counter = dynamic_cast<TToolBar *>(form->FindComponent(QStringLiteral("lblKolejka")));
    EXPECT_EQ(counter->Buttons(0)->Caption(),
              QStringLiteral("1") + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_PodgladZ")) + QStringLiteral("1 "));
}

// A process that ends its job before its worker handed the start over (its window and process
// id): the end waits for the hand-over, so a preview is embedded; no process is asked to close
// (an export's ends by itself, a preview's stays for its window).
TEST_F(QueueTest, AnEndBeforeTheStartIsHandedOverWaitsForIt)
{
    MakeFrame();
    const struct
    {
        const char *attributes;
        bool embedded;
    } cases[] = {
        // The first job of a queue is shown at once.
        { "PrintOrExport=\"0\" Tytul=\"Podgląd\"", true },
        { "PrintOrExport=\"1\" Tytul=\"Eksport\"", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attributes);
        const int a = Insert(QString::fromUtf8(c.attributes));
        Announce(a);
        ASSERT_TRUE(Idle());
        const auto p = std::find_if(
            procs.begin(), procs.end(), [a](const auto &p) { return p.second.id_rc == a; });
        ASSERT_NE(p, procs.end());
        EXPECT_TRUE(p->second.przedPrzekazaniem);
        EXPECT_EQ(p->second.rodzic != nullptr, c.embedded);
        EXPECT_FALSE(p->second.zamkniety);
    }
}

TEST_F(QueueTest, AReportWhoseWindowNeverShowsIsTriedFiveTimesAndItsProcessesEnded)
{
    rtl::VirtualTime time;
    MakeFrame();
    behaviour = Zachowanie::BezOkna;
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    Announce(a);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Starts(), 5);
    EXPECT_EQ(terminated, 5); // none left running unseen
    ASSERT_EQ(frame->ListaWierszy().size(), 1u);
    const TElementKolejki &e = *frame->ListaWierszy().front();
    EXPECT_TRUE(e.Zakonczony());
    EXPECT_FALSE(e.raporty.front().wynik);
    EXPECT_EQ(e.raporty.front().log.toStdString(), "Nie można znaleźć okna [StartKM_rpt.exe]");
    EXPECT_EQ(Rows(), 0); // a failed job's row goes too
}

TEST_F(QueueTest, AJobWhoseRowVanishedFailsWithoutStartingAProcess)
{
    MakeFrame();
    behaviour = Zachowanie::Milczy;
    // Announced, and gone before its worker reads it, after another job was read.
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    Announce(a);
    ASSERT_TRUE(Until([this] { return !frame->WatekPracuje() && procs.size() == 1; }));
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(b);
    TADOQuery gone;
    gone.SetConnection(Baza());
    gone.SQL()->SetText(QStringLiteral("delete from run_crystal where id_rc = %1").arg(b));
    gone.ExecSQL();
    SendMessage(reinterpret_cast<HWND>(form->Handle()), WM_RAPORT_KONIEC, 1, a);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Run(), 1); // the previous job was not run again
    const TElementKolejki &e = *frame->ListaWierszy().back();
    EXPECT_TRUE(e.Zakonczony());
    EXPECT_FALSE(e.raporty.front().wynik);
}

TEST_F(QueueTest, AnnouncementsOfJobsWithoutARowEndAtOnceWithALogLine)
{
    MakeFrame();
    for (int i = 0; i < 50; ++i)
        Announce(100000 + i);
    EXPECT_TRUE(frame->ListaUruchomien().empty());
    EXPECT_FALSE(frame->Zajety());
    EXPECT_FALSE(frame->Visible());
    EXPECT_EQ(Starts(), 0);
    for (int i = 0; i < Application->ComponentCount(); ++i)
        EXPECT_EQ(dynamic_cast<Trun_cr_form *>(Application->Components(i)), nullptr);
    QFile log(host.FilePath(QStringLiteral("debug.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count(QStringLiteral("run_crystal")), 50) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("100049")));
    // The queue is free for a job that exists.
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    Announce(a);
    EXPECT_TRUE(frame->Zajety());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Starts(), 1);
}

TEST_F(QueueTest, AnEndReportedForAnotherJobIsNotTakenForTheCurrentOne)
{
    MakeFrame();
    behaviour = Zachowanie::Milczy;
    // Not shown at once, so its entry stays in the list when it ends.
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\" GroupStart=\"-1\""));
    Announce(a);
    ASSERT_TRUE(Until([this] { return !frame->WatekPracuje() && procs.size() == 1; }));
    const HWND main = reinterpret_cast<HWND>(form->Handle());
    // A process closed earlier still says it ended.
    SendMessage(main, WM_RAPORT_KONIEC, 1, a + 1000);
    EXPECT_TRUE(frame->Zajety());
    EXPECT_FALSE(frame->ListaWierszy().front()->Zakonczony());
    SendMessage(main, WM_RAPORT_KONIEC, 1, a);
    EXPECT_FALSE(frame->Zajety());
    ASSERT_EQ(frame->ListaUruchomien().size(), 1u);
    EXPECT_TRUE(frame->ListaUruchomien().front().raporty.front().wynik);
}

TEST_F(QueueTest, ADeadExportProcessFailsItsJobAndTheQueueGoesOn)
{
    rtl::VirtualTime time;
    MakeFrame();
    behaviour = Zachowanie::Milczy;
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Insert(QStringLiteral("PrintOrExport=\"2\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([&] { return !frame->WatekPracuje() && ProcessOf(a); }));
    // The process dies without a word.
    win::ReleaseWindowHandle(ProcessOf(a));
    time.advance(5000);
    EXPECT_TRUE(frame->Zajety());
    time.advance(5000);
    ASSERT_TRUE(Until([&] { return ProcessOf(b) != nullptr; }));
    const SElementKolejki &r = frame->ListaUruchomien().front().raporty.front();
    EXPECT_TRUE(r.zakonczony);
    EXPECT_FALSE(r.wynik);
    EXPECT_EQ(r.log, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_blad_lub_zamkniecie_procesu")));
    EXPECT_EQ(frame->BiezacyIndeks(), 1);
}

// A grouped entry whose running report ends with 0 (the report process, or the watchdog for a
// process that died) ends whole, and the next job starts.
TEST_F(QueueTest, AGroupedEntryEndsWholeWhenItsRunningReportEndsTheEntry)
{
    for (const bool processDies : { false, true }) {
        SCOPED_TRACE(processDies ? "the process died" : "the process ended the entry");
        rtl::VirtualTime time;
        MakeFrame();
        behaviour = Zachowanie::Milczy;
        const QString group = QStringLiteral("PrintOrExport=\"1\" DataGeneracji=\"G\" ");
        Insert(group + QStringLiteral("GroupStart=\"0\" Tytul=\"A\""));
        for (int i = 0; i < 2; ++i)
            Insert(group + QStringLiteral("GroupStart=\"1\" Tytul=\"A\""));
        const int next = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
        for (int id = next - 3; id <= next; ++id)
            Announce(id);
        ASSERT_EQ(frame->ListaUruchomien().size(), 2u);
        ASSERT_TRUE(Until([&] { return !frame->WatekPracuje() && ProcessOf(next - 3); }));
        if (processDies) {
            win::ReleaseWindowHandle(ProcessOf(next - 3));
            time.advance(10000);
        } else {
            SendMessage(reinterpret_cast<HWND>(form->Handle()), WM_RAPORT_KONIEC, 0, 0);
        }
        ASSERT_TRUE(Until([&] {
            return std::any_of(
                procs.begin(), procs.end(), [&](const auto &p) { return p.second.id_rc == next; });
        }));
        const TElementKolejki &grouped = frame->ListaUruchomien().front();
        EXPECT_TRUE(grouped.Zakonczony());
        EXPECT_FALSE(grouped.JakisSukces());
        EXPECT_EQ(frame->BiezacyIndeks(), 1);
        ASSERT_TRUE(Until([this] { return frame->WierszeUsuniete(); }));
        EXPECT_EQ(Rows(), 1); // the grouped entry's three rows went, the next job's waits
        EXPECT_EQ(Run(), 2);
        frame->WyczyscKolejke();
        vcl::Free(frame);
        frame = nullptr;
        TADOQuery clear;
        clear.SetConnection(Baza());
        clear.SQL()->SetText(QStringLiteral("delete from run_crystal"));
        clear.ExecSQL();
        std::lock_guard lock(mutex);
        starts.clear();
        for (auto &[h, p] : procs)
            win::ReleaseWindowHandle(h);
        procs.clear();
    }
}

// Another program holds the database's write lock while jobs end: the host goes on at once,
// the finished job's row goes once the database is free, and a queue started again meanwhile
// never runs that job again.
TEST_F(QueueTest, AFinishedJobWaitsForNoLockAndNeverRunsAgain)
{
    MakeFrame();
    behaviour = Zachowanie::Milczy;
    const HWND main = reinterpret_cast<HWND>(form->Handle());
    int sleepsOnTheUiThread = 0;
    const auto previousSleep = rtl::hooks::setSleep([&](unsigned ms) {
        if (QThread::currentThread() == qApp->thread())
            ++sleepsOnTheUiThread;
        QThread::msleep(ms);
    });
    const auto restoreSleep = qScopeGuard([&] { rtl::hooks::setSleep(previousSleep); });
    sqlite3 *other = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(hostdb::FilesIn(host.Path()).main).constData(), &other),
        SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    const auto finishUnderLock = [&](int id) {
        Announce(id);
        // The queue holds the job's row for itself off the UI thread, maybe after its worker
        // claimed it: the lock is taken once that write is done, or it would find the database
        // busy.
        ASSERT_TRUE(Until([&] {
            return !frame->WatekPracuje() && frame->WierszeUsuniete()
                && std::any_of(procs.begin(), procs.end(),
                    [&](const auto &p) { return p.second.id_rc == id; });
        }));
        ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
        sleepsOnTheUiThread = 0;
        SendMessage(main, WM_RAPORT_KONIEC, 1, id);
        EXPECT_EQ(sleepsOnTheUiThread, 0);
        EXPECT_FALSE(frame->Zajety());
        EXPECT_EQ(Rows(), 1);
        EXPECT_FALSE(frame->WierszeUsuniete());
    };

    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\" GroupStart=\"-1\""));
    finishUnderLock(a);
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    ASSERT_TRUE(Until([this] { return frame->WierszeUsuniete(); }));
    EXPECT_EQ(Rows(), 0);

    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\" GroupStart=\"-1\""));
    finishUnderLock(b);
    vcl::Free(frame); // the host ends before the database is free
    frame = nullptr;
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    MakeFrame();
    EXPECT_TRUE(frame->ListaUruchomien().empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(Starts(), 2);
}

// A job row is run by one queue only: announced twice, or already taken by another queue of
// the same user on this computer. A row a queue took before its process ended goes unrun.
TEST_F(QueueTest, AJobRowIsRunByOneQueueOnly)
{
    MakeFrame();
    const QString me = frame->Kto();
    vcl::Free(frame);
    frame = nullptr;
    const QString ofADeadQueue = me + QStringLiteral("#2147483000.1");
    Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"Porzucony\""), ofADeadQueue);
    MakeFrame();
    ASSERT_TRUE(Until([this] { return frame->WierszeUsuniete() && Rows() == 0; }));
    ASSERT_EQ(frame->ListaUruchomien().size(), 1u);
    EXPECT_TRUE(frame->ListaUruchomien().front().Zakonczony());
    EXPECT_EQ(Starts(), 0);
    frame->WyczyscKolejke();

    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\" GroupStart=\"-1\""));
    Announce(a);
    Announce(a);
    ASSERT_TRUE(Until([this] {
        return !frame->Zajety() && !frame->WatekPracuje() && frame->BiezacyIndeks() == 1;
    }));
    EXPECT_EQ(Run(), 1);

    const QString ofALiveQueue = me + QStringLiteral("#%1.1").arg(getppid());
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""), ofALiveQueue);
    Announce(b);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Run(), 1);
    for (const TElementKolejki *e : frame->ListaWierszy())
        EXPECT_NE(e->raporty.front().id_rc, b);
    ASSERT_TRUE(Until([this] { return frame->WierszeUsuniete(); }));
    EXPECT_EQ(QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(b))
                  .toString(),
        ofALiveQueue);
}

// At its start a queue takes up the jobs of its user that no living queue holds: those queued
// for nobody yet and those a queue that ended held. A job a queue was running when it ended
// never runs again: it shows as failed with the reason, and debug.log names it. Jobs it takes
// up, and jobs announced to it, it holds, so that a queue starting later leaves them alone.
TEST_F(QueueTest, AQueueTakesUpOnlyJobsNoLivingQueueHolds)
{
    MakeFrame();
    const QString me = frame->Kto();
    vcl::Free(frame);
    frame = nullptr;
    behaviour = Zachowanie::Milczy;
    const QString dead = QStringLiteral("2147483000.1");
    const QString live = QStringLiteral("%1.1").arg(getppid());
    const struct
    {
        QString kto;
        bool takenUp; // joins this queue's list to run
    } cases[] = {
        { me, true },
        { me + QLatin1Char('@') + dead, true },
        { me + QLatin1Char('@') + live, false },
        { me + QLatin1Char('#') + live, false },
    };
    std::map<int, QString> rows;
    for (const auto &c : cases)
        rows[Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"%1\"").arg(c.kto), c.kto)] = c.kto;
    const int cut = Insert(
        QStringLiteral("PrintOrExport=\"1\" Tytul=\"Przerwany\""), me + QLatin1Char('#') + dead);

    MakeFrame();
    ASSERT_TRUE(
        Until([this] { return !frame->WatekPracuje() && frame->WierszeUsuniete() && Run() >= 1; }));
    const QString holds
        = QString(frame->KluczZajecia()).replace(QLatin1Char('#'), QLatin1Char('@'));
    std::vector<int> listed;
    for (const TElementKolejki &e : frame->ListaUruchomien())
        listed.push_back(e.raporty.front().id_rc);
    size_t i = 0;
    for (const auto &[id, kto] : rows) {
        SCOPED_TRACE(kto.toStdString());
        const bool takenUp = cases[i++].takenUp;
        EXPECT_EQ(std::count(listed.begin(), listed.end(), id), takenUp ? 1 : 0);
        const QString now
            = QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(id))
                  .toString();
        if (takenUp)
            EXPECT_TRUE(now == holds || now == frame->KluczZajecia()) << now.toStdString();
        else
            EXPECT_EQ(now, kto);
    }
    EXPECT_EQ(Run(), 1);

    ASSERT_EQ(listed.back(), cut);
    const TElementKolejki &interrupted = frame->ListaUruchomien().back();
    EXPECT_TRUE(interrupted.Zakonczony());
    EXPECT_FALSE(interrupted.raporty.front().wynik);
    EXPECT_EQ(interrupted.raporty.front().log.toStdString(),
        "przerwane: program zakończył pracę w trakcie generowania");
    EXPECT_TRUE(QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(cut))
                    .IsNull());
    QFile log(host.FilePath(QStringLiteral("debug.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("[%1] \"Przerwany\"").arg(cut)))
        << logged.toStdString();

    const int announced = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"Nowy\""), me);
    Announce(announced);
    ASSERT_TRUE(Until([this] { return frame->WierszeUsuniete(); }));
    EXPECT_EQ(
        QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(announced))
            .toString(),
        holds);
}

// The user removes waiting jobs while another program holds the database's write lock, and the
// host ends before the lock does: the removal holds, and the queue that starts next runs none
// of them.
TEST_F(QueueTest, JobsRemovedUnderALockNeverRunAfterTheHostEnds)
{
    MakeFrame();
    behaviour = Zachowanie::Milczy;
    std::vector<int> ids;
    for (const char *title : { "A", "B", "C" })
        ids.push_back(Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"%1\" GroupStart=\"-1\"")
                                 .arg(QLatin1String(title))));
    for (const int id : ids)
        Announce(id);
    ASSERT_TRUE(Until(
        [&] { return !frame->WatekPracuje() && ProcessOf(ids[0]) && frame->WierszeUsuniete(); }));
    sqlite3 *other = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(hostdb::FilesIn(host.Path()).main).constData(), &other),
        SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(frame->UsunElement(2, false));
    ASSERT_TRUE(frame->UsunElement(1, false));
    EXPECT_EQ(frame->ListaWierszy().size(), 1u);
    EXPECT_FALSE(frame->WierszeUsuniete());
    vcl::Free(frame);
    frame = nullptr;
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);

    MakeFrame();
    ASSERT_TRUE(Until([this] { return !frame->WatekPracuje() && frame->WierszeUsuniete(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Run(), 1);
    for (const TElementKolejki &e : frame->ListaUruchomien())
        EXPECT_EQ(e.raporty.front().id_rc, ids[0]); // the one running when the host ended
    EXPECT_EQ(Rows(), 0);
}

// The queue's only job turns out to be another live queue's: its entry leaves and the emptied
// queue clears itself while the host goes on answering. A host that stops answering would hang
// the test; the guard ends the run as a failure instead.
TEST_F(QueueTest, AnOnlyJobAnotherQueueTookLeavesWithoutFreezingTheHost)
{
    MakeFrame();
    const km::test::queue::HangGuard guard("the host stopped answering");
    const QString ofALiveQueue = frame->Kto() + QStringLiteral("#%1.1").arg(getppid());
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""), ofALiveQueue);
    Announce(a);
    ASSERT_TRUE(Until([this] { return frame->ListaUruchomien().empty() && !frame->Zajety(); }));
    EXPECT_FALSE(frame->WatekPracuje());
    EXPECT_EQ(Starts(), 0);
    EXPECT_EQ(QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(a))
                  .toString(),
        ofALiveQueue);
}

TEST_F(QueueTest, RemovingARunningExportEntryFreesTheQueue)
{
    MakeFrame();
    behaviour = Zachowanie::Milczy;
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([&] { return !frame->WatekPracuje() && ProcessOf(a); }));
    ASSERT_TRUE(frame->UsunElement(0, false));
    ASSERT_TRUE(Until([&] { return ProcessOf(b) && procs[ProcessOf(a)].zamkniety; }));
    EXPECT_EQ(frame->BiezacyIndeks(), 1);
    EXPECT_EQ(frame->ListaWierszy().size(), 1u);
}

// While a job runs and another waits, a report process is started ahead for the waiting one: it
// takes that job when its turn comes, so the job need not wait for a process to start and log in.
TEST_F(QueueTest, AWaitingJobTakesAReportProcessStartedAheadOfItsTurn)
{
    MakeFrame();
    behaviour = Zachowanie::BezKonca;
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([this] { return !frame->WatekPracuje() && procs.size() == 2; }));
    const HWND ahead = StartedAhead();
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(procs[ahead].id_rc, 0);
    const HWND main = reinterpret_cast<HWND>(form->Handle());
    SendMessage(main, WM_RAPORT_KONIEC, 1, a);
    ASSERT_TRUE(Until([&] { return !frame->WatekPracuje() && procs[ahead].id_rc == b; }));
    SendMessage(main, WM_RAPORT_KONIEC, 1, b);
    ASSERT_TRUE(Idle());
    // Nothing waited behind B: no process was started ahead of it.
    EXPECT_EQ(Starts(), 2);
}

// The next job's process starts only once the running job's process has its results: two
// report processes at work side by side each take far more processor time.
TEST_F(QueueTest, AProcessIsStartedAheadOnlyOnceTheRunningOneHasItsResults)
{
    MakeFrame();
    behaviour = Zachowanie::Milczy;
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([&] { return !frame->WatekPracuje() && ProcessOf(a); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(StartedAhead(), nullptr);
    {
        std::lock_guard lock(mutex);
        begun = true;
    }
    const HWND main = reinterpret_cast<HWND>(form->Handle());
    WyslijTekst(main, WM_KOLEJKA_NOWY, QStringLiteral("Strona 1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(StartedAhead(), nullptr) << "started as the running one began its job";
    WyslijTekst(main, WM_RAPORT_START, QStringLiteral("\"/tmp/ra.pdf\"\r\nR.rpt"));
    ASSERT_TRUE(Until([this] { return !frame->WatekPracuje() && StartedAhead(); }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(aheadAfterBegun, QList<bool> { true });
    }
    SendMessage(main, WM_RAPORT_KONIEC, 1, a);
    ASSERT_TRUE(Until([&] { return procs[StartedAhead()].id_rc == b; }));
    SendMessage(main, WM_RAPORT_KONIEC, 1, b);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Starts(), 2);
}

// A process started ahead that no job will take is closed: when the job it waited for was removed
// and the queue ran out of jobs, and when the queue is cleared.
TEST_F(QueueTest, AReportProcessStartedAheadIsClosedOnceNoJobWaitsForIt)
{
    MakeFrame();
    behaviour = Zachowanie::BezKonca;
    const HWND main = reinterpret_cast<HWND>(form->Handle());
    for (const bool clear : { false, true }) {
        SCOPED_TRACE(clear ? "cleared" : "removed");
        const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
        const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
        const size_t before = procs.size();
        Announce(a);
        Announce(b);
        ASSERT_TRUE(Until([&] { return !frame->WatekPracuje() && procs.size() == before + 2; }));
        const HWND ahead = StartedAhead();
        ASSERT_NE(ahead, nullptr);
        if (clear) {
            frame->WyczyscKolejke();
        } else {
            ASSERT_TRUE(frame->UsunElement(int(frame->ListaUruchomien().size()) - 1, false));
            SendMessage(main, WM_RAPORT_KONIEC, 1, a);
        }
        EXPECT_TRUE(Until([&] { return procs[ahead].zamkniety; }));
        EXPECT_EQ(procs[ahead].id_rc, 0);
    }
    EXPECT_EQ(Starts(), 4);
}

// A process started ahead that died before its job's turn: the job gets a process of its own.
TEST_F(QueueTest, AJobWhoseProcessStartedAheadIsGoneGetsOneOfItsOwn)
{
    rtl::VirtualTime time;
    MakeFrame();
    behaviour = Zachowanie::BezKonca;
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([this] { return !frame->WatekPracuje() && procs.size() == 2; }));
    const HWND ahead = StartedAhead();
    ASSERT_NE(ahead, nullptr);
    win::ReleaseWindowHandle(ahead);
    SendMessage(reinterpret_cast<HWND>(form->Handle()), WM_RAPORT_KONIEC, 1, a);
    ASSERT_TRUE(Until([this] { return !frame->WatekPracuje() && procs.size() == 3; }));
    EXPECT_EQ(std::prev(procs.end())->second.id_rc, b);
    EXPECT_TRUE(frame->Zajety());
    EXPECT_EQ(Starts(), 3);
}

// A finished export's report process has ended by itself: closing the queue sends it nothing.
TEST_F(QueueTest, ClosingTheQueueAsksNoFinishedExportsProcessToClose)
{
    MakeFrame();
    // Not shown at once, so its entry stays in the list when it ends.
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\" GroupStart=\"-1\""));
    Announce(a);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(frame->ListaWierszy().size(), 1u);
    frame->Zamknij();
    QCoreApplication::processEvents();
    ASSERT_NE(ProcessOf(a), nullptr);
    EXPECT_FALSE(procs[ProcessOf(a)].zamkniety);
}

TEST_F(QueueTest, ClearingWaitsForAStartingWorkerAndStopsItsProcess)
{
    MakeFrame();
    behaviour = Zachowanie::BezOkna; // the worker keeps looking for the window
    const int a = Insert(QStringLiteral("PrintOrExport=\"0\" Tytul=\"A\""));
    Announce(a);
    ASSERT_TRUE(Until([this] { return Starts() >= 1; }));
    frame->WyczyscKolejke();
    EXPECT_FALSE(frame->WatekPracuje());
    EXPECT_TRUE(frame->ListaUruchomien().empty());
    EXPECT_EQ(frame->BiezacyIndeks(), -1);
    const int before = Starts();
    QCoreApplication::processEvents();
    EXPECT_EQ(Starts(), before);
}

// Clearing the queue while a report process started ahead is still starting (logging in) does
// not wait for it: the host goes on answering, and the process is closed once it has started.
// A host that waits would hang the test; the guard ends the run as a failure instead.
TEST_F(QueueTest, ClearingTheQueueDoesNotWaitForAReportProcessStartingAhead)
{
    MakeFrame();
    behaviour = Zachowanie::BezKonca;
    holdAhead = true;
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([this] {
        std::lock_guard lock(mutex);
        return aheadStarting && !frame->WatekPracuje();
    }));
    {
        const km::test::queue::HangGuard guard("clearing the queue waited for a report process");
        frame->WyczyscKolejke();
    }
    EXPECT_TRUE(frame->ListaUruchomien().empty());
    EXPECT_FALSE(frame->Zajety());
    {
        std::lock_guard lock(mutex);
        holdAhead = false;
    }
    released.notify_all();
    ASSERT_TRUE(Until([this] {
        const HWND ahead = StartedAhead();
        return ahead && procs[ahead].zamkniety;
    }));
    EXPECT_EQ(procs[StartedAhead()].id_rc, 0);
}

// A removal holds across the host's end, or the user is told: with the record of removals not
// writable and the database held by another program, the user learns in Polish that the removed
// job may still run. A value in the record that is not a queue's does not hide the others.
TEST_F(QueueTest, ARemovalThatCannotBeRecordedIsToldAndABadRecordValueIsSkipped)
{
    MakeFrame();
    behaviour = Zachowanie::Milczy;
    QStringList told;
    km::test::ModalResponder box(QStringLiteral("MessageBox"), [&told](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    const QString store = TRegistry::StoreFile();
    QFile::remove(store);
    ASSERT_TRUE(QDir().mkpath(store)); // the record cannot be written
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(
        Until([&] { return !frame->WatekPracuje() && ProcessOf(a) && frame->WierszeUsuniete(); }));
    sqlite3 *other = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(hostdb::FilesIn(host.Path()).main).constData(), &other),
        SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(frame->UsunElement(1, false));
    ASSERT_TRUE(Until([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told,
        QStringList {
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_kolejka_usuniecie_niezapisane")) });
    EXPECT_TRUE(told.front().startsWith(QStringLiteral("Nie można zapisać")));
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    ASSERT_TRUE(Until([this] { return frame->WierszeUsuniete(); }));
    EXPECT_TRUE(
        QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(b)).IsNull());
    vcl::Free(frame);
    frame = nullptr;
    ASSERT_TRUE(QDir(store).removeRecursively());

    // Another program's value of the wrong type stands first in the record.
    MakeFrame(); // it shows the job cut short by the host's end and deletes its row
    const QString me = frame->Kto();
    ASSERT_TRUE(Until([this] { return frame->WierszeUsuniete(); }));
    vcl::Free(frame);
    frame = nullptr;
    const QString ended = QStringLiteral("2147483001.1");
    const int removed
        = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"C\""), me + QLatin1Char('@') + ended);
    {
        TRegistry record;
        record.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(record.OpenKey(QStringLiteral("\\Software\\Kolmar\\Kolejka\\") + me, true));
        record.WriteInteger(QStringLiteral("2147483000.1"), 7);
        record.WriteString(ended, QString::number(removed));
    }
    const int before = Starts();
    MakeFrame();
    ASSERT_TRUE(Until([this] { return !frame->WatekPracuje() && frame->WierszeUsuniete(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Starts(), before);
    EXPECT_TRUE(frame->ListaUruchomien().empty());
    EXPECT_TRUE(
        QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(removed))
            .IsNull());
}

TEST_F(QueueTest, ASettingChangedElsewhereIsReadWithItsNameBound)
{
    MakeFrame();
    const int user = PobierzIdu();
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText(QStringLiteral(
        "insert into ustawienia (co, kod, id_u, id_f, wartosc) values (:co, 'ALL', :u, null, 'nowa')"));
    q.Parameters()->ParamByName(QStringLiteral("co"))->SetValue(Variant(QStringLiteral("x'y")));
    q.Parameters()->ParamByName(QStringLiteral("u"))->SetValue(Variant(user));
    q.ExecSQL();
    Variant seen;
    const auto previous = [&] { return PobierzZmienna(QStringLiteral("x'y"), QStringLiteral("ALL")); };
    const HWND main = reinterpret_cast<HWND>(form->Handle());
    WyslijTekst(main, KOLEJKA_USTAWIENIE, QStringLiteral("x'y:%1:0").arg(user)); // three fields
    EXPECT_NE(previous().toString(), QStringLiteral("nowa"));
    WyslijTekst(main, KOLEJKA_USTAWIENIE, QStringLiteral("x'y:%1:0:ALL").arg(user + 1));
    EXPECT_NE(previous().toString(), QStringLiteral("nowa"));
    WyslijTekst(main, KOLEJKA_USTAWIENIE, QStringLiteral("x'y:%1:0:ALL").arg(user));
    EXPECT_EQ(previous().toString(), QStringLiteral("nowa"));
}

// A block's text is read by the platform's reading (win::CopyDataText, tested with it).
TEST(QueueMessages, ALogRecordIsReadOnlyWhenWholeAndMarked)
{
    RekordLogu r{};
    r.tekst[0] = u'x';
    r.znacznik = ZnacznikLogu;
    r.cel = 1;
    QString t;
    int cel = 0;
    COPYDATASTRUCT whole{0, sizeof r, &r};
    EXPECT_TRUE(RekordLoguBloku(&whole, &t, &cel));
    EXPECT_EQ(t, QStringLiteral("x"));
    EXPECT_EQ(cel, 1);
    COPYDATASTRUCT shortBlock{0, sizeof r - 4, &r};
    EXPECT_FALSE(RekordLoguBloku(&shortBlock, &t, &cel));
    r.znacznik = 1229;
    EXPECT_FALSE(RekordLoguBloku(&whole, &t, &cel));
}

TEST_F(QueueTest, AFrameFreedWithTheMainWindowIsNotFreedAgain)
{
    frame = MakeFrame();
    _ramka_repqueue = frame;
    vcl::Free(form);
    form = nullptr;
    frame = nullptr;
    EXPECT_EQ(_ramka_repqueue, nullptr);
    form = vcl::Create<host::THostMainForm>(Application);
    Application->SetMainForm(form);
}

TEST_F(QueueTest, AtStartTheQueueReloadsItsJobsAndClearsTemporaryReportsOfAnIdleComputer)
{
    const QString temp = host.FilePath(QStringLiteral("tmp"));
    // Later tests write their temporary files where the host keeps them.
    const QByteArray previousTemp = qgetenv("temp");
    const bool hadTemp = qEnvironmentVariableIsSet("temp");
    const auto restore = qScopeGuard([&] {
        if (hadTemp)
            qputenv("temp", previousTemp);
        else
            qunsetenv("temp");
    });
    qputenv("temp", temp.toLocal8Bit());
    const QString stale = temp + QStringLiteral("/Discora/stary.rpt");
    QDir().mkpath(QFileInfo(stale).path());
    const auto touch = [&] {
        QFile f(stale);
        f.open(QIODevice::WriteOnly);
    };
    touch();
    const QString me = PobierzNazweKomputera() + QStringLiteral(".") + QString::number(PobierzIdu());
    // Another user of this computer still has a job: the copies stay.
    Insert(QStringLiteral("Tytul=\"Cudzy\""), PobierzNazweKomputera() + QStringLiteral(".999"));
    MakeFrame();
    EXPECT_TRUE(QFileInfo::exists(stale));
    EXPECT_TRUE(frame->ListaUruchomien().empty());
    vcl::Free(frame);
    frame = nullptr;

    TADOQuery clear;
    clear.SetConnection(Baza());
    clear.SQL()->SetText(QStringLiteral("delete from run_crystal"));
    clear.ExecSQL();
    behaviour = Zachowanie::Milczy;
    MakeFrame();
    EXPECT_FALSE(QFileInfo::exists(stale));
    vcl::Free(frame);
    frame = nullptr;

    touch();
    Insert(QStringLiteral("GroupStart=\"0\" DataGeneracji=\"A\" PrintOrExport=\"1\""), me);
    Insert(QStringLiteral("GroupStart=\"1\" DataGeneracji=\"A\" PrintOrExport=\"1\""), me);
    Insert(QStringLiteral("GroupStart=\"0\" DataGeneracji=\"B\" PrintOrExport=\"1\""), me);
    MakeFrame();
    EXPECT_TRUE(QFileInfo::exists(stale));
    ASSERT_EQ(frame->ListaUruchomien().size(), 2u);
    EXPECT_EQ(frame->ListaUruchomien().front().raporty.size(), 2u);
    EXPECT_EQ(frame->BiezacyIndeks(), 0);
    EXPECT_TRUE(frame->Zajety());
    EXPECT_FALSE(frame->AutoPokaz());
    ASSERT_TRUE(Until([this] { return !frame->WatekPracuje() && Run() == 1; }));
}

TEST_F(QueueTest, AnIdleStartWithoutATemporaryFolderDeletesNothingOfTheHostFolder)
{
    QTemporaryDir system;
    const auto restore = [](const char *name) {
        return qScopeGuard([name, had = qEnvironmentVariableIsSet(name), old = qgetenv(name)] {
            if (had)
                qputenv(name, old);
            else
                qunsetenv(name);
        });
    };
    const auto temp = restore("TEMP"), tmp = restore("TMP"), tmpdir = restore("TMPDIR");
    qunsetenv("TEMP");
    qunsetenv("TMP");
    qputenv("TMPDIR", QFile::encodeName(system.path()));
    const QString own = host.FilePath(QStringLiteral("dane/Raporty/R.rpt"));
    const QString stale
        = system.path() + QStringLiteral("/kolmar-%1/Discora/R0.rpt").arg(::getuid());
    QDir().mkpath(QFileInfo(stale).path());
    for (const QString &plik : { own, stale }) {
        QFile f(plik);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile(own).copy(host.FilePath(QStringLiteral("R.rpt")));
    MakeFrame();
    EXPECT_TRUE(QFileInfo::exists(host.FilePath(QStringLiteral("R.rpt"))));
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(stale));
}

TEST_F(QueueTest, AFinishedPreviewGetsItsWindowShownAtOnceOrWhenTheUserAsks)
{
    MakeFrame();
    const int a = Insert(QStringLiteral("PrintOrExport=\"0\" Tytul=\"Podgląd\" pt_to_list=\"7\""));
    Announce(a);
    ASSERT_TRUE(Idle());
    // Auto-show: embedded in the host at once, and the entry left the list.
    ASSERT_EQ(procs.size(), 1u);
    Proces &p = procs.begin()->second;
    auto *shown = dynamic_cast<Trun_cr_form *>(
        reinterpret_cast<TControl *>(win::WindowObject(p.rodzic)));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->Visible());
    EXPECT_EQ(shown->FormStyle(), fsMDIChild);
    EXPECT_EQ(shown->Tag(), 7);
    EXPECT_FALSE(p.zamkniety); // the preview process stays for its window
    EXPECT_EQ(shown->mLog1->Lines()->Text().trimmed(), QStringLiteral("do pierwszego"));
    EXPECT_EQ(shown->mLog2->Lines()->Text().trimmed(), QStringLiteral("do drugiego"));
    EXPECT_EQ(shown->PlikTekst, QStringLiteral("/tmp/podglad.pdf"));
    EXPECT_TRUE(frame->ListaWierszy().empty());

    // Auto-show off: a hidden, plain window until the user shows it.
    const HWND main = reinterpret_cast<HWND>(form->Handle());
    const int b = Insert(QStringLiteral("PrintOrExport=\"0\" Tytul=\"Drugi\" GroupStart=\"-1\""));
    Announce(b);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(frame->ListaWierszy().size(), 1u);
    Trun_cr_form *hidden = frame->ListaWierszy().front()->raporty.front().oknoWyniku.data();
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->Visible());
    EXPECT_NE(hidden->FormStyle(), fsMDIChild);
    EXPECT_TRUE(frame->PokazWynik(frame->vdt->GetFirst()));
    EXPECT_TRUE(hidden->Visible());
    EXPECT_EQ(hidden->FormStyle(), fsMDIChild);
    // Closing the window stops its entry and closes its process.
    hidden->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->ListaUruchomien().back().stop);
    (void)main;
}

class EnglishQueueTest : public QueueTest
{
protected:
    QString Login() const override { return QStringLiteral("jkowalski"); }
};

TEST_F(EnglishQueueTest, APreviewWindowSpeaksTheUsersLanguage)
{
    auto *window = vcl::Create<Trun_cr_form>(Application);
    EXPECT_EQ(window->Logi->Caption(), QStringLiteral("Logs"));
    EXPECT_EQ(window->Caption(), QStringLiteral("Generating the report..."));
    vcl::Free(window);
}

TEST_F(QueueTest, TheAutoShowSwitchClosesOnlyThePanelTheQueueOpened)
{
    MakeFrame();
    behaviour = Zachowanie::Milczy;
    const HWND main = reinterpret_cast<HWND>(form->Handle());
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" GroupStart=\"0\""));
    Announce(a);
    EXPECT_TRUE(frame->Visible());
    EXPECT_TRUE(frame->OtwartaPrzezKolejke());
    SendMessage(main, WM_KOLEJKA_AUTOPOKAZ, 0, 2);
    EXPECT_FALSE(frame->OtwartaPrzezKolejke());
    EXPECT_TRUE(frame->Visible());
    EXPECT_TRUE(frame->AutoPokaz());
    frame->PokazKolejke(); // already visible: nothing
    EXPECT_FALSE(frame->OtwartaPrzezKolejke());
    SendMessage(main, WM_KOLEJKA_AUTOPOKAZ, 0, 0);
    EXPECT_FALSE(frame->AutoPokaz());
    EXPECT_TRUE(frame->Visible());
}

TEST_F(QueueTest, TheListFitsTheWindowAndTheCounterFollowsTheRunningRow)
{
    form->SetClientHeight(30 + 35 + 41 + form->StatusLine()->Height() + 4 * 60 + 30);
    MakeFrame();
    frame->SetTop(30);
    behaviour = Zachowanie::Milczy;
    for (int i = 0; i < 10; ++i)
        frame->DodajDoKolejki(100 + i, QStringLiteral("<Report Tytul=\"R%1\" PrintOrExport=\"1\"/>").arg(i));
    frame->DopasujWysokosc();
    EXPECT_EQ(frame->vdt->Height(), 240);
    EXPECT_EQ(frame->vdt->VisibleRowCount(), 4) << "no header strip over the rows";
    auto *counter = dynamic_cast<TToolBar *>(form->FindComponent(QStringLiteral("lblKolejka")));
    const QString of = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_PodgladZ"));
    EXPECT_EQ(counter->Buttons(0)->Caption(), QStringLiteral("0") + of + QStringLiteral("10 "));
    EXPECT_TRUE(dynamic_cast<TControl *>(form->FindComponent(QStringLiteral("panRepqueue")))->Visible());
}

TEST_F(QueueTest, RemovingTheLastRowClearsTheQueueAndDebugKeepsTheRows)
{
    MakeFrame();
    host::Session::Instance().MainSettings()[QStringLiteral("kolejkaDebug")] = Variant(true);
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" GroupStart=\"-1\""));
    Announce(a);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Rows(), 1);
    ASSERT_EQ(frame->ListaWierszy().size(), 1u);
    EXPECT_TRUE(frame->UsunElement(frame->ListaWierszy().front()->id, false));
    EXPECT_TRUE(frame->ListaUruchomien().empty());
    EXPECT_EQ(frame->BiezacyIndeks(), -1);
    host::Session::Instance().MainSettings()[QStringLiteral("kolejkaDebug")] = Variant(false);
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\""));
    Announce(b);
    EXPECT_EQ(frame->ListaUruchomien().front().id, 0);
    EXPECT_TRUE(frame->AutoPokaz());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Rows(), 1); // the debug-kept row of the first job
}

TEST_F(QueueTest, AMailedOrderGoesToTheOutboxWithItsFilesUnderItsTitle)
{
    ZapiszZmienna(Variant(true), QStringLiteral("WysylajPowiazanePlikiSP"), QStringLiteral("SP"));
    // No mail program on this desktop: the message is kept in the user's folder, and the user
    // is told so on the UI thread.
    km::test::StubMailProgram desktop(host.FilePath(QStringLiteral("pulpit")), false);
    QStringList told;
    km::test::ModalResponder box(QStringLiteral("MessageBox"), [&told](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    QStringList pliki;
    for (const QString &nazwa :
        { QStringLiteral("zlecenie.pdf"), QStringLiteral("zlecenie 2.pdf") }) {
        QFile f(host.FilePath(nazwa));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        pliki << f.fileName();
    }
    WyslijRaportMailem(pliki, QStringLiteral("C:\\Kolmar\\dane\\Raporty\\SP_RZLEC.rpt"),
        QStringLiteral("Zlecenie"), 0, 0);

    // The mail goes from a thread of its own: its message is whole once its last boundary is.
    const QDir outbox(desktop.UndeliveredFolder());
    QByteArray eml;
    ASSERT_TRUE(Until([&] {
        const QStringList files = outbox.entryList(QDir::Files);
        QFile f(files.isEmpty() ? QString() : outbox.filePath(files.constFirst()));
        eml = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return eml.endsWith("--\r\n");
    }));
    const auto decoded = [&eml](const char *pattern) {
        QStringList texts;
        const QRegularExpression re(QString::fromLatin1(pattern));
        for (auto it = re.globalMatch(QString::fromLatin1(eml)); it.hasNext();)
            texts << QString::fromUtf8(QByteArray::fromBase64(it.next().captured(1).toLatin1()));
        return texts;
    };
    // Both document numbers are 0: no document of the order is looked up.
    EXPECT_EQ(decoded(R"(filename="=\?UTF-8\?B\?([^?]*)\?=")"),
        (QStringList { QStringLiteral("zlecenie.pdf"), QStringLiteral("zlecenie 2.pdf") }))
        << eml.constData();
    // The default address text is no address: the user names the recipient.
    EXPECT_FALSE(eml.contains("To:"));
    EXPECT_EQ(decoded(R"(Subject: =\?UTF-8\?B\?([^?]*)\?=)"),
        QStringList { PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Raporty"))
            + QStringLiteral(" - Zlecenie") });
    EXPECT_EQ(
        decoded(
            R"(charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n([A-Za-z0-9+/=\r\n]*)\r\n--)"),
        QStringList { QStringLiteral("Zlecenie\nzlecenie.pdf\nzlecenie 2.pdf") });
    EXPECT_TRUE(Until([&told] { return told.size() == 1; })) << "the user is told where it is";
}

// The note comes from the engine loaded as the host loads it; its window goes once exported.
TEST_F(QueueTest, AMailedOrderTakesItsConsignmentNoteFromTheEngine)
{
    ASSERT_NE(host::LoadHostLibrary(QStringLiteral("repengine.dll")), nullptr);
    ZapiszZmienna(Variant(true), QStringLiteral("WysylajPowiazanePlikiSP"), QStringLiteral("SP"));
    ZapiszZmienna(
        Variant(true), QStringLiteral("WysylajPowiazanePlikiSPiCMR"), QStringLiteral("SP"));
    const QString zlecenie = host.FilePath(QStringLiteral("zlecenie.pdf"));
    const struct
    {
        const char *definicja;
        bool nota;
    } przypadki[] = {
        { "", false },
        { "not xml", false },
        { R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="CMR"><parameters><parameter name="@kto" type="string"/></parameters>
<section name="RH" height="400"><text number="0" left="0" top="0" width="5000" height="300">CMR</text></section></report>)",
            true },
    };
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.definicja);
        QFile rpt(host.FilePath(QStringLiteral("dane/Raporty/SP_RCMR.rpt")));
        ASSERT_TRUE(rpt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rpt.write(p.definicja);
        rpt.close();
        dsll zadanie;
        zadanie.czy_zlecenie = true;
        zadanie.id_realizacji = 7;
        zadanie.tekst2 = QStringLiteral("C:\\Kolmar\\dane\\Raporty\\SP_RZLEC.rpt");
        QStringList pliki { zlecenie };
        PobierzPowiazanePliki(zadanie, pliki);
        ASSERT_EQ(pliki.size(), p.nota ? 2 : 1);
        EXPECT_EQ(pliki.first(), zlecenie);
        if (p.nota) {
            EXPECT_TRUE(QFileInfo::exists(rtl::HostPath(pliki.last())))
                << pliki.last().toStdString();
        }
    }
}

// "Pokaż" on a finished export opens its files; one that nothing on the desktop opens is said so
// with where it lies, as the generated-files window says it.
TEST_F(QueueTest, AProducedFileNothingOpensIsSaidSoWithItsPlace)
{
    MakeFrame();
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" GroupStart=\"-1\""));
    Announce(a);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(frame->ListaWierszy().size(), 1u);
    SElementKolejki &r = frame->ListaWierszy().front()->raporty.front();
    ASSERT_TRUE(r.wynik);
    r.status1 = QStringLiteral("\"/tmp/wyniki 1/a.pdf\" \"/tmp/wyniki 1/b.csv\"");
    rtl::hooks::setOpenDocument([this](const QString &f) {
        opened << f;
        return !f.endsWith(QLatin1String(".csv"));
    });
    QStringList told;
    km::test::ModalResponder box(QStringLiteral("MessageBox"), [&told](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    frame->vdt->SetSelected(frame->vdt->GetFirst(), true);
    frame->miPokaz->Click();
    EXPECT_EQ(opened,
        (QStringList {
            QStringLiteral("/tmp/wyniki 1/a.pdf"), QStringLiteral("/tmp/wyniki 1/b.csv") }));
    EXPECT_EQ(told,
        QStringList { TekstZParametrami(QStringLiteral("Resstrings_IDS_nie_mozna_otworzyc_pliku"),
            QStringLiteral("/tmp/wyniki 1/b.csv"), nullptr) });
}

TEST_F(QueueTest, TheFilesLocationShowsTheFirstProducedFileInTheFileManager)
{
    MakeFrame();
    QStringList shown;
    rtl::hooks::setShowInFolder([&shown](const QString &file) {
        shown << file;
        return true;
    });
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" GroupStart=\"-1\""));
    Announce(a);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(frame->ListaWierszy().size(), 1u);
    SElementKolejki &r = frame->ListaWierszy().front()->raporty.front();
    const struct
    {
        QString status;
        QStringList shown;
    } cases[] = {
        { QStringLiteral("\"/tmp/r%1.pdf\"").arg(a), { QStringLiteral("/tmp/r%1.pdf").arg(a) } },
        // Two files of one export: the first is selected, not a path made of both.
        { QStringLiteral("\"/tmp/raporty 1/a.pdf\" \"/tmp/raporty 1/b.csv\""),
            { QStringLiteral("/tmp/raporty 1/a.pdf") } },
        { QString(), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        shown.clear();
        r.status1 = c.status;
        frame->OtworzLokalizacjePliku(frame->vdt->GetFirst());
        EXPECT_EQ(shown, c.shown);
    }
    EXPECT_TRUE(opened.isEmpty());
}
