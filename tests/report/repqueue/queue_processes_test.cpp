// The queue's schedule with real StartKM_rpt processes on the test's host folder: jobs announced
// to it run one after another in processes of their own, which report back across the process
// boundary; a process that dies, a burst of jobs and a host that closes mid-run leave
// every job accounted for and no process behind.
#include "report/repqueue/crxmlparams.h"
#include "report/repqueue/queue_messages.h"
#include "report/repqueue/queue_schedule.h"

#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "host/db/hostdb.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "report/repengine/report_utils.h"
#include "tests/report/repqueue/queue_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/office_users.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sqlite3.h>

#include <csignal>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace repqueue;
using namespace std::chrono_literals;
using km::test::WaitUntil;

namespace {

// A one-line report of its parameter; the slow one counts far beyond any test's patience.
constexpr char RaportSzybki[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Kolejka"><parameters><parameter name="@kto" type="string"/></parameters>
<section name="RH" height="400"><text number="0" left="0" top="0" width="5000" height="300">Raport kolejki</text>
<param name="@kto" left="0" top="300" width="5000" height="100"/></section></report>)";
// Counts for a second or so: long enough to hold the database before its file is written.
constexpr char RaportChwila[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Chwila"><parameters><parameter name="@kto" type="string"/></parameters>
<data table="c"><sql>with recursive c(x) as (select 1 union all
select x + 1 from c where x &lt; 6000000) select count(*) as n from c</sql></data>
<section name="D" height="300"><field number="0" name="{c.n}" left="0" top="0" width="2000" height="300"/></section></report>)";
constexpr char RaportWolny[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Wolny"><data table="c"><sql>with recursive c(x) as (select 1 union all
select x + 1 from c where x &lt; 4000000000) select count(*) as n from c</sql></data>
<section name="D" height="300"><field number="0" name="{c.n}" left="0" top="0" width="2000" height="300"/></section></report>)";

class QueueProcessesTest : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(QFileInfo(host.FilePath(QStringLiteral("StartKM_rpt"))).isExecutable());
        ASSERT_TRUE(QDir().mkpath(Out(0).section(QLatin1Char('/'), 0, -2)));
        for (const auto &[nazwa, tresc] :
            { std::pair { "TEST_Q.rpt", RaportSzybki }, std::pair { "TEST_WOLNY.rpt", RaportWolny },
                std::pair { "TEST_CHWILA.rpt", RaportChwila } }) {
            QFile rpt(host.FilePath(QStringLiteral("dane/Raporty/") + QLatin1String(nazwa)));
            ASSERT_TRUE(rpt.open(QIODevice::WriteOnly));
            rpt.write(tresc);
        }
        // Programs start for real; the test keeps their ids to see that none is left behind.
        rtl::hooks::setStartProgram([this](const QStringList &argv, bool) -> int64_t {
            qint64 pid = -1;
            if (!QProcess::startDetached(argv.first(), argv.mid(1), QString(), &pid))
                return -1;
            std::lock_guard lock(mutex);
            pids.insert(pid);
            return pid;
        });
        rtl::hooks::setOpenDocument([this](const QString &f) {
            opened << f;
            return true;
        });
        kto = PobierzNazweKomputera() + QLatin1Char('.') + QString::number(PobierzIdu());
        MakeHost();
    }

    void TearDown() override
    {
        CloseHost();
        // Whatever a failed test left running goes with it.
        for (DWORD pid : ProgramsRunning())
            ::kill(pid_t(pid), SIGKILL);
        rtl::hooks::resetAll();
        HostFixture::TearDown();
    }

    // The queue's schedule, with a window the report processes of other processes find and
    // answer to, which hands their messages to it as the host's main window hands them to the
    // panel.
    void MakeHost()
    {
        reply = win::CreateWindowHandle(
            QStringLiteral("TKolejkaTestu"), [this](HWND, UINT msg, WPARAM w, LPARAM l) {
                if (!schedule)
                    return LRESULT(0);
                if (msg == WM_RAPORT_KONIEC)
                    Show(schedule->KoniecRaportu(w != 0, int(l)));
                else if (msg == WM_COPYDATA)
                    Show(schedule->Dane(w, reinterpret_cast<const COPYDATASTRUCT *>(l)));
                return LRESULT(0);
            });
        win::SetWindowCaption(reply, QStringLiteral("Kolejka testu"));
        win::SetWindowFindable(reply, true);
        schedule = std::make_unique<Harmonogram>(
            kto, Baza(), reply, [this](Widok w) { Show(std::move(w)); });
        Show(schedule->Wczytaj());
    }

    // As the host ends: the queue closes, then its window goes.
    void CloseHost()
    {
        if (schedule)
            Show(schedule->Zamknij());
        schedule.reset();
        if (reply)
            win::ReleaseWindowHandle(reply);
        reply = nullptr;
    }

    void Show(Widok w) { shown.push_back(std::move(w)); }

    // The watchdog's judgement on one loop of the busy mark, and the end it sends, as the queue's
    // panel sends it.
    void Watch()
    {
        bool recorded = false;
        if (schedule->PetlaAnimacji(&recorded))
            SendMessage(reply, WM_RAPORT_KONIEC, recorded ? 1 : 0, 0);
    }

    int Insert(const QString &report, const QString &attributes)
    {
        return km::test::queue::InsertJob(Baza(),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report ReportName=\"%1\" "
                           "AktywnaFirma=\"1\" Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\" "
                           "MessageCase=\"0\" %2/><Params><Param name=\"@kto\" "
                           "value=\"Zażółć\" FieldType=\"1\"/></Params>")
                .arg(report, attributes),
            kto);
    }

    // An export job writing `file` as PDF; its files are opened when it is shown.
    int InsertExport(const QString &file, const QString &title,
                     const QString &report = QStringLiteral("TEST_Q.rpt"))
    {
        return Insert(report, QStringLiteral("PrintOrExport=\"1\" Format=\"0\" Tytul=\"%1\" "
                                             "NazwaPliku=\"%2\"")
                                  .arg(title, file));
    }

    // The report processes write only under their results folder.
    QString Out(int n) const
    {
        return PobierzKatalogDanych(QStringLiteral("temp"))
            + QStringLiteral("/wyniki/r%1.pdf").arg(n);
    }

    int Rows() { return km::test::queue::JobRows(Baza()); }

    void Announce(int id_rc) { Show(schedule->Nowy(id_rc)); }

    std::set<int64_t> Pids()
    {
        std::lock_guard lock(mutex);
        return pids;
    }

    // The report processes and the batch renderers they started that still run: the programs
    // of the test's host folder. Known by their program, not by the ids the test kept: on a busy
    // machine the id of one that ended soon names another program.
    std::vector<DWORD> ProgramsRunning() const
    {
        std::vector<DWORD> running;
        const QString folder = QFileInfo(host.Path()).canonicalFilePath() + QLatin1Char('/');
        for (DWORD pid : win::EnumProcesses()) {
            const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
            if (exe.startsWith(folder) && win::IsProcessRunning(pid))
                running.push_back(pid);
        }
        return running;
    }

    bool NoProcessLeft() const { return ProgramsRunning().empty(); }

    // Whether a report process started ahead of its job (its title ends with "_0") runs.
    bool StartedAheadRunning() const
    {
        for (DWORD pid : ProgramsRunning()) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly)
                && cmdline.readAll().split('\0').value(1).endsWith("_0"))
                return true;
        }
        return false;
    }

    bool Finished(std::chrono::milliseconds deadline)
    {
        return WaitUntil(
            [this] { return !schedule->Zajety() && !schedule->WatekPracuje() && Rows() == 0; },
            deadline, "the queue to run every job");
    }

    // The report running now, once its process has started on it (its status text came).
    const SElementKolejki *Running(const TElementKolejki *&entry)
    {
        entry = schedule->BiezacyElement();
        if (!entry)
            return nullptr;
        return entry->status.isEmpty() ? nullptr : &entry->raporty.front();
    }

    HWND reply = nullptr;
    std::unique_ptr<Harmonogram> schedule;
    std::vector<Widok> shown;
    std::mutex mutex;
    std::set<int64_t> pids;
    QStringList opened;
    QString kto;
};

} // namespace

TEST_F(QueueProcessesTest, AnnouncedJobsRunOneAfterAnotherInReportProcessesOfTheirOwn)
{
    const QStringList titles{QStringLiteral("Pierwszy"), QStringLiteral("Drugi"),
                             QStringLiteral("Trzeci")};
    std::vector<int> ids;
    for (int i = 0; i < titles.size(); ++i)
        ids.push_back(InsertExport(Out(i), titles[i]));
    for (int id : ids)
        Announce(id);
    EXPECT_TRUE(schedule->Zajety());
    ASSERT_TRUE(Finished(60s));

    // One process per job, each ending by itself once its report ended.
    EXPECT_EQ(Pids().size(), ids.size());
    EXPECT_TRUE(WaitUntil([this] { return NoProcessLeft(); }, 20s, "the processes to end"));
    // The first entry (started at position 0) left its file to show at once and left the list.
    std::vector<Widok::Wynik> results;
    for (const Widok &w : shown)
        results.insert(results.end(), w.wyniki.begin(), w.wyniki.end());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front().jak, UruchamianieZadan::Pokaz::Pliki);
    EXPECT_EQ(results.front().status1, QLatin1Char('"') + Out(0) + QLatin1Char('"'));
    ASSERT_EQ(schedule->ListaWierszy().size(), 2u);
    for (int i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(QFileInfo(Out(i)).size(), 0);
        const TElementKolejki &e = schedule->ListaUruchomien().at(size_t(i));
        const SElementKolejki &r = e.raporty.front();
        EXPECT_TRUE(r.wynik);
        EXPECT_EQ(r.id_rc, ids[size_t(i)]);
        // Progress, log and result crossed from the report process.
        EXPECT_EQ(e.status, titles[i]);
        EXPECT_EQ(r.log, QStringLiteral("TEST_Q.rpt: ") + titles[i]);
        EXPECT_EQ(r.status1, QLatin1Char('"') + Out(i) + QLatin1Char('"'));
        EXPECT_EQ(r.status2, QStringLiteral("TEST_Q.rpt"));
        EXPECT_EQ(r.wynikTekst, QStringLiteral("OK"));
    }
}

TEST_F(QueueProcessesTest, AReportProcessKilledMidJobFailsThatJobAndTheQueueGoesOn)
{
    const int slow = InsertExport(Out(0), QStringLiteral("Wolny"),
                                  QStringLiteral("TEST_WOLNY.rpt"));
    const int next = InsertExport(Out(1), QStringLiteral("Następny"));
    Announce(slow);
    Announce(next);
    const TElementKolejki *entry = nullptr;
    const SElementKolejki *r = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (r = Running(entry)) != nullptr; }, 30s,
                          "the slow job to start"));
    ASSERT_EQ(r->id_rc, slow);
    ASSERT_GT(r->proces.pid, 0);
    ASSERT_EQ(::kill(pid_t(r->proces.pid), SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return !win::IsProcessRunning(DWORD(r->proces.pid)); }, 10s,
        "the killed process to go"));
    // The busy mark's loops drive the watchdog; ten of them end the dead job.
    ASSERT_TRUE(WaitUntil(
        [&] {
            Watch();
            return r->zakonczony;
        },
        20s, "the dead job to end"));
    EXPECT_FALSE(r->wynik);
    EXPECT_EQ(r->log,
              PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_blad_lub_zamkniecie_procesu")));
    ASSERT_TRUE(Finished(60s));
    EXPECT_GT(QFileInfo(Out(1)).size(), 0);
    EXPECT_TRUE(schedule->ListaUruchomien().at(1).raporty.front().wynik);
    EXPECT_TRUE(WaitUntil([this] { return NoProcessLeft(); }, 20s, "the processes to end"));
    // The dead job leaves one line of debug.log, naming its report file and why.
    ASSERT_TRUE(QFile::exists(host.FilePath(QStringLiteral("debug.log"))));
    const QStringList lines = host.DebugLogLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.front().contains(QStringLiteral("[%1] \"Wolny\" (TEST_WOLNY.rpt)").arg(slow))
        && lines.front().contains(QStringLiteral("przed zapisaniem pliku")))
        << lines.front().toStdString();
}

// A report process killed after its file took its final name and before it recorded its results
// had written the file whole (it is written under another name first): the job says so and lists
// the file, as for a kill after the record.
TEST_F(QueueProcessesTest, AReportProcessKilledAfterItsFileTookItsNameEndsWithTheFile)
{
    // A file of that name from before: the job writes under a name of its own.
    QFile earlier(Out(0));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("%PDF-1.4\n");
    earlier.close();
    const QString written = Out(0).chopped(4) + QStringLiteral("_1.pdf");
    const int id
        = InsertExport(Out(0), QStringLiteral("Zabity"), QStringLiteral("TEST_CHWILA.rpt"));
    // A job after it keeps the queue's entries: an empty queue clears them.
    const int next = InsertExport(Out(1), QStringLiteral("Następny"));
    Announce(id);
    Announce(next);
    const TElementKolejki *entry = nullptr;
    const SElementKolejki *r = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            r = Running(entry);
            return r && r->proces.pid > 0
                && QueryValue(QStringLiteral("select count(*) from run_crystal_wynik where "
                                             "id_rc = %1 and wynik is null")
                                  .arg(id))
                       .toInt()
                == 1;
        },
        30s, "the job to name its file"));
    // Another program holds the database while the report counts: once its file has its final
    // name, the process waits at its next write, where it is killed.
    sqlite3 *other = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(hostdb::FilesIn(host.Path()).main).constData(), &other),
        SQLITE_OK);
    const auto release = qScopeGuard([&] {
        sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    });
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(WaitUntil(
        [&] { return QFileInfo(written).size() > 0; }, 60s, "the file to take its final name"));
    ASSERT_EQ(::kill(pid_t(r->proces.pid), SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return !win::IsProcessRunning(DWORD(r->proces.pid)); }, 10s,
        "the killed process to go"));
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    ASSERT_EQ(QueryValue(QStringLiteral("select count(*) from run_crystal_wynik where id_rc = %1 "
                                        "and wynik is not null")
                             .arg(id))
                  .toInt(),
        0);
    // Looked up anew each time: the entries live as long as the queue has rows.
    const auto job = [&]() -> const SElementKolejki * {
        for (const TElementKolejki &e : schedule->ListaUruchomien())
            for (const SElementKolejki &k : e.raporty)
                if (k.id_rc == id)
                    return &k;
        return nullptr;
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            Watch();
            return job() && job()->zakonczony;
        },
        20s, "the dead job to end"));
    const SElementKolejki *ended = job();
    ASSERT_NE(ended, nullptr);
    EXPECT_TRUE(ended->wynik);
    EXPECT_EQ(ended->status1, QLatin1Char('"') + written + QLatin1Char('"'));
    EXPECT_EQ(
        ended->log, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_zapisany_przerwany")));
    ASSERT_TRUE(Finished(60s));
    EXPECT_TRUE(WaitUntil([this] { return NoProcessLeft(); }, 20s, "the processes to end"));
}

// The report process is a process of its own for one job: it writes PDF and XML itself, with
// no batch renderer started for them (here there is none to start).
TEST_F(QueueProcessesTest, AReportProcessWritesItsPdfAndXmlFilesItself)
{
    ASSERT_TRUE(QFile::remove(host.FilePath(QStringLiteral("repbatch"))));
    const QString xml
        = PobierzKatalogDanych(QStringLiteral("temp")) + QStringLiteral("/wyniki/x.xml");
    const int pdf = InsertExport(Out(0), QStringLiteral("PDF"));
    const int xmlJob = Insert(QStringLiteral("TEST_Q.rpt"),
        QStringLiteral("PrintOrExport=\"1\" Format=\"4\" Tytul=\"XML\" NazwaPliku=\"%1\"")
            .arg(xml));
    Announce(pdf);
    Announce(xmlJob);
    ASSERT_TRUE(Finished(60s));
    for (size_t i = 0; i < 2; ++i) {
        const SElementKolejki &r = schedule->ListaUruchomien().at(i).raporty.front();
        EXPECT_TRUE(r.wynik) << i << ": " << r.log.toStdString();
    }
    QFile pdfFile(Out(0));
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(QFile::encodeName(xml).constData()));
    EXPECT_TRUE(WaitUntil([this] { return NoProcessLeft(); }, 20s, "the processes to end"));
}

// An export job's process ends by itself once the queue has its results, without waiting to be
// told: its file is whole, it exits cleanly and its window's socket goes with it.
TEST_F(QueueProcessesTest, AnExportsProcessEndsOnceItsResultsAreSent)
{
    const int id = InsertExport(Out(0), QStringLiteral("Sam"));
    const QString runtime = win::RuntimeFolder();
    const QStringList sockets = QDir(runtime).entryList(QDir::System);
    const QString title = TytulOknaRaportu(1, id);
    QProcess p;
    p.start(host.FilePath(QStringLiteral("StartKM_rpt")), { title });
    ASSERT_TRUE(p.waitForStarted());
    const HWND okno = win::WaitForWindow(title, DWORD(p.processId()), true, 30000);
    ASSERT_TRUE(okno);
    PostMessage(okno, WM_RAPORT_START, WPARAM(id), LPARAM(reply));
    ASSERT_TRUE(WaitUntil(
        [&] { return p.state() == QProcess::NotRunning; }, 30s, "the process to end by itself"));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    EXPECT_GT(QFileInfo(Out(0)).size(), 0);
    EXPECT_EQ(QDir(runtime).entryList(QDir::System), sockets);
}

// A report process that cannot start (here a host library is missing) fails its job with the
// reason, at its first start: the queue does not wait for a window that never comes.
TEST_F(QueueProcessesTest, AReportProcessThatCannotStartFailsItsJobWithTheReason)
{
    ASSERT_TRUE(QFile::remove(host.FilePath(QStringLiteral("Hubstate.so"))));
    Announce(InsertExport(Out(0), QStringLiteral("Bez biblioteki")));
    ASSERT_TRUE(Finished(60s));
    const SElementKolejki &r = schedule->ListaUruchomien().at(0).raporty.front();
    EXPECT_FALSE(r.wynik);
    EXPECT_EQ(r.log.toStdString(), "Nie można załadować biblioteki Hubstate.dll");
    EXPECT_EQ(Pids().size(), 1u);
    EXPECT_TRUE(WaitUntil([this] { return NoProcessLeft(); }, 20s, "the process to end"));
}

TEST_F(QueueProcessesTest, ABurstOfFiftyJobsCompletesWithEveryFileAndRow)
{
    constexpr int n = 50;
    std::vector<int> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back(InsertExport(Out(i), QStringLiteral("Raport %1").arg(i)));
    for (int id : ids)
        Announce(id);
    ASSERT_TRUE(Finished(600s));
    EXPECT_EQ(Rows(), 0);
    ASSERT_EQ(schedule->ListaUruchomien().size(), size_t(n));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(QFileInfo(Out(i)).size(), 0);
        const SElementKolejki &r = schedule->ListaUruchomien().at(size_t(i)).raporty.front();
        EXPECT_EQ(r.id_rc, ids[size_t(i)]);
        EXPECT_TRUE(r.zakonczony && r.wynik);
    }
    EXPECT_EQ(Pids().size(), size_t(n));
    EXPECT_TRUE(WaitUntil([this] { return NoProcessLeft(); }, 30s, "the processes to end"));
}

TEST_F(QueueProcessesTest, ClosingTheHostMidRunLeavesNoProcessAndTheRestRunsNextTime)
{
    const int slow = InsertExport(Out(0), QStringLiteral("Wolny"),
                                  QStringLiteral("TEST_WOLNY.rpt"));
    std::vector<int> rest;
    for (int i = 1; i <= 3; ++i)
        rest.push_back(InsertExport(Out(i), QStringLiteral("Raport %1").arg(i)));
    Announce(slow);
    for (int id : rest)
        Announce(id);
    const TElementKolejki *entry = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return Running(entry) != nullptr; }, 30s,
                          "the slow job to start"));

    CloseHost();
    EXPECT_TRUE(WaitUntil([this] { return NoProcessLeft(); }, 20s, "the processes to end"));
    // Unfinished jobs keep their rows, to run when the queue comes back.
    EXPECT_EQ(Rows(), 4);

    pids.clear();
    MakeHost();
    ASSERT_TRUE(Finished(60s));
    for (int i = 1; i <= 3; ++i)
        EXPECT_GT(QFileInfo(Out(i)).size(), 0) << i;
    // The job cut short is not run again: it shows as failed, with the reason.
    EXPECT_EQ(Pids().size(), rest.size());
    const auto &entries = schedule->ListaUruchomien();
    const auto cut = std::find_if(entries.begin(), entries.end(),
        [&](const TElementKolejki &e) { return e.raporty.front().id_rc == slow; });
    ASSERT_NE(cut, entries.end());
    EXPECT_TRUE(cut->Zakonczony());
    EXPECT_FALSE(cut->raporty.front().wynik);
    EXPECT_EQ(cut->raporty.front().log,
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_przerwany")));
}

// A host killed while one job runs and others wait, at different moments of its run and with
// the database busy or not as the next queue starts: the next queue runs each waiting job once,
// in a process of its own, and shows the cut one as cut.
TEST_F(QueueProcessesTest, AfterAHostIsKilledEveryJobWaitingBehindTheCutOneRunsOnce)
{
    enum class Moment { SlowJobClaimed, SpareStarted, AfterAQuickJob };
    struct Round
    {
        Moment kill;
        bool lockedAtRestart; // another program holds the database as the next queue starts
    };
    std::vector<Round> rounds;
    for (int repeat = 0; repeat < 3; ++repeat)
        for (const Moment kill :
            { Moment::SlowJobClaimed, Moment::SpareStarted, Moment::AfterAQuickJob })
            for (const bool locked : { false, true })
                rounds.push_back({ kill, locked });
    const auto owner = [this](int id) {
        const Variant kto
            = QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(id));
        return kto.IsNull() ? QString() : kto.toString();
    };
    int round = 0;
    for (const auto &c : rounds) {
        SCOPED_TRACE(round);
        CloseHost();
        pids.clear();
        int quick = 0;
        // The process started ahead starts once a job has its results: the quick one's.
        if (c.kill == Moment::AfterAQuickJob || c.kill == Moment::SpareStarted)
            quick = InsertExport(Out(100 * round + 9), QStringLiteral("Szybki"));
        const int slow = InsertExport(
            Out(100 * round), QStringLiteral("Wolny"), QStringLiteral("TEST_WOLNY.rpt"));
        std::vector<int> waiting;
        for (int i = 1; i <= 3; ++i)
            waiting.push_back(
                InsertExport(Out(100 * round + i), QStringLiteral("Raport %1").arg(i)));

        QProcess host1;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        host1.setProcessEnvironment(env);
        host1.start(host.FilePath(QStringLiteral("StartKM")), {});
        ASSERT_TRUE(host1.waitForStarted());
        const auto killHost1 = qScopeGuard([&] {
            host1.kill();
            host1.waitForFinished();
        });
        // The host took the jobs up at its start: the slow one runs, the others wait held by it.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return owner(slow).contains(QLatin1Char('#'))
                    && std::all_of(waiting.begin(), waiting.end(),
                        [&](int id) { return owner(id).contains(QLatin1Char('@')); })
                    && (!quick || owner(quick).isEmpty());
            },
            90s, "the first host to run the slow job with the others waiting"));
        if (c.kill == Moment::SpareStarted) {
            ASSERT_TRUE(WaitUntil([&] { return StartedAheadRunning(); }, 60s,
                "the first host's report process started ahead"));
        }
        ::kill(pid_t(host1.processId()), SIGKILL);
        ASSERT_TRUE(host1.waitForFinished(30000));
        // What the killed host started may outlive it a while (a process started ahead ends
        // by itself once it knows); the next queue's processes are the ones to watch.
        const std::vector<DWORD> left = ProgramsRunning();
        const auto onlyLeftRun = [&] {
            const std::vector<DWORD> now = ProgramsRunning();
            return std::all_of(now.begin(), now.end(),
                [&](DWORD pid) { return std::count(left.begin(), left.end(), pid) > 0; });
        };

        sqlite3 *other = nullptr;
        if (c.lockedAtRestart) {
            ASSERT_EQ(sqlite3_open(
                          QFile::encodeName(hostdb::FilesIn(host.Path()).main).constData(), &other),
                SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        MakeHost();
        if (other) {
            ASSERT_TRUE(WaitUntil(
                [this] { return schedule->WatekPracuje(); }, 20s, "the next queue's first start"));
            sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        ASSERT_TRUE(Finished(120s));
        for (size_t i = 0; i < waiting.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(QFileInfo(Out(100 * round + int(i) + 1)).size(), 0);
            const auto &entries = schedule->ListaUruchomien();
            const auto n = std::count_if(entries.begin(), entries.end(),
                [&](const TElementKolejki &e) { return e.raporty.front().id_rc == waiting[i]; });
            EXPECT_EQ(n, 1);
        }
        for (const TElementKolejki &e : schedule->ListaUruchomien()) {
            const SElementKolejki &r = e.raporty.front();
            if (r.id_rc == slow) {
                EXPECT_EQ(
                    r.log, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_przerwany")));
            } else {
                EXPECT_TRUE(r.wynik) << r.id_rc << ": " << r.log.toStdString();
            }
        }
        EXPECT_EQ(Pids().size(), waiting.size());
        EXPECT_TRUE(WaitUntil(onlyLeftRun, 20s, "the processes to end"));
        ++round;
    }
}

// A program folder two system users of one office share, with one temporary folder for both: the
// second user's job runs after the first user's queue ran its own there, each in a folder of the
// user's own that the other may not enter.
TEST_F(QueueProcessesTest, TheSecondUserOfASharedFolderRunsAJobAfterTheFirstUsersQueue)
{
    km::test::OfficeUsers office;
    if (!office.Made())
        GTEST_SKIP() << office.Why().toStdString();
    // The hosts started as the users run the jobs; this test's queue takes none.
    CloseHost();
    const QString temp = host.FilePath(QStringLiteral("tmp"));
    const QString discora = temp + QStringLiteral("/Discora");
    ASSERT_TRUE(QDir(discora).removeRecursively());
    // Nothing on this machine opens the results the hosts show.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nexit 0\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    ::chmod(QFile::encodeName(bin.path()).constData(), 0755);
    office.Share(host.Path());
    // The temporary folder both users name is the office's.
    ASSERT_EQ(::chown(QFile::encodeName(temp).constData(), uid_t(-1), office.Group()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 02775), 0);

    const struct
    {
        const km::test::OfficeUsers::User &user;
        const char *login;
        int idu;
    } users[] = { { office.First(), "admin", 1 }, { office.Second(), "jkowalski", 2 } };
    for (const auto &u : users) {
        SCOPED_TRACE(u.login);
        const QString name = QLatin1String(u.login) + QStringLiteral(".pdf");
        const int id = km::test::queue::InsertJob(Baza(),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report "
                           "ReportName=\"TEST_Q.rpt\" AktywnaFirma=\"1\" Idu=\"%1\" "
                           "id_jezyka=\"1\" str_kto=\"k\" MessageCase=\"0\" "
                           "PrintOrExport=\"1\" Format=\"0\" Tytul=\"Biuro\" "
                           "NazwaPliku=\"%2\"/><Params><Param name=\"@kto\" value=\"Zażółć\" "
                           "FieldType=\"1\"/></Params>")
                .arg(u.idu)
                .arg(name),
            PobierzNazweKomputera() + QLatin1Char('.') + QString::number(u.idu));
        // The user's host takes the job up at its start.
        const auto startkm = office.Start(u.user, host.FilePath(QStringLiteral("StartKM")),
            { QStringLiteral("-u"), QLatin1String(u.login) },
            { QStringLiteral("TEMP=") + temp,
                QStringLiteral("PATH=") + bin.path() + QLatin1Char(':')
                    + qEnvironmentVariable("PATH") });
        ASSERT_TRUE(startkm->waitForStarted());
        const bool ran
            = WaitUntil([&] { return Rows() == 0; }, 120s, "the user's queue to run the job");
        startkm->kill();
        startkm->waitForFinished();
        ASSERT_TRUE(ran) << startkm->readAllStandardError().constData();
        QStringList found;
        for (QDirIterator it(temp, { name }, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            found << it.next();
        ASSERT_EQ(found.size(), 1) << host.DebugLog().toStdString();
        const QString file = found.constFirst();
        EXPECT_GT(QFileInfo(file).size(), 0) << host.DebugLog().toStdString();
        EXPECT_EQ(QFileInfo(file).ownerId(), u.user.uid);
        // The folder the job wrote in is the user's alone.
        struct stat folder
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(file).path()).constData(), &folder), 0);
        EXPECT_EQ(folder.st_uid, u.user.uid);
        EXPECT_EQ(folder.st_mode & 0777, 0700u) << file.toStdString();
        EXPECT_FALSE(host.DebugLog().contains(QStringLiteral("(%1)").arg(id)))
            << host.DebugLog().toStdString();
    }
}

namespace {

// A report the host folder ships, queued on the demo database's staged rows (key 'DEMO') as a
// module of the system queues it.
struct ShippedReport
{
    const char *name;
    const char *file;
    int a5; // the module ROZ variable "wydruk_wnioskow_urlop_A5"; -1 leaves it unset
    std::vector<const char *> pages; // a text of each page, in order
    std::vector<const char *> absent; // texts no page holds
    const char *lastPaper; // the paper of the last page
};

void PrintTo(const ShippedReport &r, std::ostream *os)
{
    *os << r.name;
}

const ShippedReport shippedReports[] = {
    // The monthly card with its two parts joined after it; the parts' forms by the setting.
    { "ROZ_RMKPP_A5", "ROZ_RMKPP.rpt", 1,
        { "Miesięczna karta pracy kierowcy", "Wniosek o urlop wypoczynkowy",
            "Zaświadczenie o nieobecności w pracy" },
        { "Opieka nad dzieckiem" }, "A5" },
    { "ROZ_RMKPP_A4", "ROZ_RMKPP.rpt", 0,
        { "Trasa Berlin - Poznań", "Wniosek o urlop wypoczynkowy",
            "Zaświadczenie o nieobecności w pracy", "Zwolnienie lekarskie" },
        { "Opieka nad dzieckiem" }, "A4" },
    { "ROZ_RWU", "ROZ_RWU.rpt", -1, { "Wniosek o urlop wypoczynkowy" }, {}, "A5" },
    { "ROZ_RWU_A4", "ROZ_RWU_A4.rpt", -1, { "Wniosek o urlop wypoczynkowy" }, {}, "A4" },
    { "ROZ_RON", "ROZ_RON.rpt", -1, { "Zwolnienie lekarskie" }, { "Opieka nad dzieckiem" }, "A5" },
    { "ROZ_RON_A4", "ROZ_RON_A4.rpt", -1, { "Zwolnienie lekarskie" }, { "Opieka nad dzieckiem" },
        "A4" },
    { "ROZ_RZEST", "ROZ_RZEST.rpt", -1, { "Zestawienie czasu pracy kierowców" }, {}, "A4" },
    { "SYS_R", "SYS_R.rpt", -1, { "Lista kierowców" }, {}, "A4" },
};

class ShippedReportTest : public QueueProcessesTest,
                          public testing::WithParamInterface<ShippedReport>
{
protected:
    // The reports' parameters as a working-time module passes them: March 2024.
    int InsertShipped(const ShippedReport &r, const QString &file)
    {
        return km::test::queue::InsertJob(Baza(),
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report ReportName=\"%1\" "
                "AktywnaFirma=\"1\" Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\" MessageCase=\"0\" "
                "PrintOrExport=\"1\" Format=\"0\" Tytul=\"%2\" NazwaPliku=\"%3\"/><Params>"
                "<Param name=\"@kto\" value=\"DEMO\" FieldType=\"1\"/>"
                "<Param name=\"@data_od\" value=\"2024,03,01 00:00:00\" FieldType=\"1\"/>"
                "<Param name=\"@data_do\" value=\"2024,03,31 00:00:00\" FieldType=\"1\"/>"
                "<Param name=\"@tytul\" value=\"Lista kierowców\" FieldType=\"1\"/></Params>")
                .arg(QLatin1String(r.file), QLatin1String(r.name), file),
            kto);
    }

    QString DebugLog() const
    {
        QFile f(host.FilePath(QStringLiteral("debug.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The paper of a PDF file's last page, as poppler names it ("A4", "A5").
    static QString LastPaper(const QString &file, int pages)
    {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"),
            { QStringLiteral("-f"), QString::number(pages), QStringLiteral("-l"),
                QString::number(pages), file });
        if (!info.waitForFinished(60000))
            return {};
        const QRegularExpression paper(QStringLiteral("size:.*\\((\\w+)\\)"));
        return paper.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1);
    }

    // The text of each page of a PDF file, read by poppler.
    static QStringList PdfPages(const QString &file)
    {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), { file });
        if (!info.waitForFinished(60000))
            return {};
        const QRegularExpression count(QStringLiteral("Pages:\\s+(\\d+)"));
        const int n
            = count.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toInt();
        QStringList pages;
        for (int i = 1; i <= n; ++i) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"),
                { QStringLiteral("-f"), QString::number(i), QStringLiteral("-l"),
                    QString::number(i), file, QStringLiteral("-") });
            text.waitForFinished(60000);
            pages << QString::fromUtf8(text.readAllStandardOutput());
        }
        return pages;
    }
};

} // namespace

// Every report the host folder ships runs on the demo database through the queue and a report
// process of its own, into a PDF file: the monthly card's file holds the pages of its three
// parts, in order.
TEST_P(ShippedReportTest, RunsOnTheDemoDatabaseIntoItsFile)
{
    const ShippedReport &r = GetParam();
    if (QLatin1String(r.file) == QLatin1String("SYS_R.rpt")) {
        // The list's rows, as the list writes them before its report is queued.
        QFile data(host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml")));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n"
                   "<row><pole1>Nowak</pole1><pole2>Piotr</pole2></row>\r\n</xml>\r\n");
    }
    if (r.a5 >= 0)
        Baza()->Execute(QStringLiteral("insert into [KolmarKONFIG]..zmienne (modul, nazwa, typ, "
                                       "wartosc) values ('ROZ', 'wydruk_wnioskow_urlop_A5', "
                                       "'int', '%1')")
                            .arg(r.a5));
    const QString file = Out(0);
    Announce(InsertShipped(r, file));
    ASSERT_TRUE(Finished(90s));
    // A job that ended well left the list at once, with its file to show; a failed one stays.
    for (const TElementKolejki &e : schedule->ListaUruchomien())
        EXPECT_TRUE(e.raporty.front().wynik) << e.raporty.front().log.toStdString() << "\n"
                                             << DebugLog().toStdString();
    const QStringList pages = PdfPages(file);
    ASSERT_FALSE(pages.isEmpty());
    int page = 0;
    for (const char *text : r.pages) {
        while (page < pages.size() && !pages[page].contains(QString::fromUtf8(text)))
            ++page;
        EXPECT_LT(page, pages.size()) << "no page, in order, holds " << text << ":\n"
                                      << pages.join('\f').toStdString();
    }
    for (const char *text : r.absent)
        EXPECT_FALSE(pages.join('\f').contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(LastPaper(file, int(pages.size())), QLatin1String(r.lastPaper));
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedReportTest, testing::ValuesIn(shippedReports),
    [](const testing::TestParamInfo<ShippedReport> &info) { return std::string(info.param.name); });
