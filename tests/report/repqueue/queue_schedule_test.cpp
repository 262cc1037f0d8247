// The queue's schedule without its panel: which job runs next, the jobs taken up at the start,
// the end of a job and what it leaves to show. Report processes are stood in for by windows of
// this process, made when the schedule starts a program; they answer to a window of the test's
// own, which hands their messages to the schedule as the panel does.
#include "report/repqueue/queue_schedule.h"

#include "report/repqueue/queue_messages.h"

#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "host/db/hostdb.h"
#include "platform/ado/adodb.h"
#include "platform/ado/faults.h"
#include "platform/rtl/handoff.h"
#include "platform/rtl/hooks.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "tests/report/repqueue/queue_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace repqueue;
using namespace std::chrono_literals;
using km::test::WaitUntil;

namespace {

class ScheduleTest : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(
            km::test::queue::StandInReportProgram(host.FilePath(QStringLiteral("StartKM_rpt"))));
        rtl::hooks::setStartProgram([this](const QStringList &argv, bool) {
            const QString title = argv.value(1);
            km::test::queue::OnUiThreadAndWait([&] { MakeProcess(title); });
            return int64_t(getppid()); // a live process that is not this one
        });
        rtl::hooks::setOpenDocument([](const QString &) { return true; });
        kto = PobierzNazweKomputera() + QLatin1Char('.') + QString::number(PobierzIdu());
        // The panel's part: the reply window hands the processes' messages to the schedule.
        reply = win::CreateWindowHandle(
            QStringLiteral("TRamka"), [this](HWND, UINT msg, WPARAM w, LPARAM l) {
                if (msg == WM_RAPORT_KONIEC)
                    Show(schedule->KoniecRaportu(w != 0, int(l)));
                else if (msg == WM_COPYDATA)
                    Show(schedule->Dane(w, reinterpret_cast<const COPYDATASTRUCT *>(l)));
                return LRESULT(0);
            });
    }

    void TearDown() override
    {
        schedule.reset();
        for (const auto &[h, id] : processes)
            win::ReleaseWindowHandle(h);
        win::ReleaseWindowHandle(reply);
        rtl::hooks::resetAll();
        HostFixture::TearDown();
    }

    Harmonogram &MakeSchedule()
    {
        schedule = std::make_unique<Harmonogram>(
            kto, Baza(), reply, [this](Widok w) { Show(std::move(w)); });
        return *schedule;
    }

    // A report process that runs its job at once and ends it with success, producing one file.
    void MakeProcess(const QString &title)
    {
        const HWND h = win::CreateWindowHandle(
            QStringLiteral("TRunCrystal"), [this](HWND self, UINT msg, WPARAM w, LPARAM l) {
                if (msg != WM_RAPORT_START)
                    return LRESULT(0);
                processes[self] = int(w);
                const HWND to = reinterpret_cast<HWND>(l);
                WyslijTekst(
                    to, WM_RAPORT_START, QStringLiteral("\"/tmp/r%1.pdf\"\r\nR.rpt").arg(w));
                SendMessage(to, WM_RAPORT_KONIEC, 1, LPARAM(w));
                return LRESULT(0);
            });
        win::SetWindowCaption(h, title);
        processes[h] = 0;
    }

    void Show(Widok w) { shown.push_back(std::move(w)); }

    int Insert(const QString &title, const QString &owner)
    {
        return km::test::queue::InsertJob(Baza(),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report ReportName=\"R.rpt\" "
                           "AktywnaFirma=\"1\" Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\" "
                           "PrintOrExport=\"1\" Tytul=\"%1\"/><Params/>")
                .arg(title),
            owner);
    }

    QString Owner(int id)
    {
        const Variant kto
            = QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(id));
        return kto.IsNull() ? QString() : kto.toString();
    }

    // The jobs handed to the stand-in processes (one started ahead may have taken a later job
    // before the first job's own process started).
    std::vector<int> Run() const
    {
        std::vector<int> run;
        for (const auto &[h, id] : processes)
            if (id)
                run.push_back(id);
        std::sort(run.begin(), run.end());
        return run;
    }

    bool Idle()
    {
        return WaitUntil(
            [this] {
                return !schedule->Zajety() && !schedule->WatekPracuje()
                    && schedule->WierszeUsuniete();
            },
            20s, "the schedule to run its jobs");
    }

    QString kto;
    HWND reply = nullptr;
    std::unique_ptr<Harmonogram> schedule;
    std::map<HWND, int> processes;
    std::vector<Widok> shown;
};

} // namespace

// At its start the schedule takes up the jobs no living queue holds and runs each once, whether
// the hold it writes for them comes before their claim or after; a job an ended queue was running
// shows as cut, one a living queue holds stays that queue's.
TEST_F(ScheduleTest, JobsTakenUpAtTheStartRunOnceAndTheCutOneShowsAsCut)
{
    const QString dead = QStringLiteral("2147483000.1");
    const int free = Insert(QStringLiteral("Wolny"), kto);
    const int held = Insert(QStringLiteral("Trzymany"), kto + QLatin1Char('@') + dead);
    const int cut = Insert(QStringLiteral("Przerwany"), kto + QLatin1Char('#') + dead);
    const QString living = kto + QStringLiteral("@%1.1").arg(getppid());
    const int others = Insert(QStringLiteral("Cudzy"), living);

    const Widok start = MakeSchedule().Wczytaj();
    EXPECT_TRUE(start.wiersze);
    EXPECT_TRUE(start.przerwane);
    EXPECT_TRUE(schedule->Zajety());
    ASSERT_TRUE(Idle());

    EXPECT_EQ(Run(), (std::vector<int> { free, held }));
    std::vector<int> listed;
    for (const TElementKolejki *e : schedule->ListaWierszy())
        listed.push_back(e->raporty.front().id_rc);
    EXPECT_EQ(listed, (std::vector<int> { free, held, cut }));
    const SElementKolejki &r = schedule->ListaWierszy().back()->raporty.front();
    EXPECT_TRUE(r.zakonczony);
    EXPECT_FALSE(r.wynik);
    EXPECT_EQ(r.log, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_przerwany")));
    EXPECT_TRUE(Owner(free).isEmpty());
    EXPECT_TRUE(Owner(held).isEmpty());
    EXPECT_TRUE(Owner(cut).isEmpty());
    EXPECT_EQ(Owner(others), living);
    // Nothing ended at the start is shown at once.
    for (const Widok &w : shown)
        EXPECT_TRUE(w.wyniki.empty());
}

// A job cut short by the end of its queue is never said to be cut when its report process had
// recorded its files as finished: it shows them as a finished job's, waiting to be shown. With no
// such record it shows as cut. Either way its row and record go.
TEST_F(ScheduleTest, ACutJobWhoseFilesWereFinishedShowsThemNotACut)
{
    const QString dead = kto + QStringLiteral("#2147483000.1");
    const int whole = Insert(QStringLiteral("Zapisany"), dead);
    const int cut = Insert(QStringLiteral("Przerwany"), dead);
    const QString files = QStringLiteral("\"/tmp/zapisany.csv\" \"/tmp/zapisany_RWU.csv\"");
    TADOQuery record;
    record.SetConnection(Baza());
    record.SQL()->SetText(QStringLiteral(
        "insert into run_crystal_wynik (id_rc, pliki, wynik) values (:id, :pliki, 'OK')"));
    record.Parameters()->ParamByName(QStringLiteral("id"))->SetValue(Variant(whole));
    record.Parameters()->ParamByName(QStringLiteral("pliki"))->SetValue(Variant(files));
    record.ExecSQL();

    const Widok start = MakeSchedule().Wczytaj();
    EXPECT_TRUE(start.przerwane);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Run().empty());
    ASSERT_EQ(schedule->ListaWierszy().size(), 2u);
    const struct
    {
        int id;
        bool result;
        QString status1, log;
    } cases[] = {
        { whole, true, files,
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_zapisany_przerwany")) },
        { cut, false, {}, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_przerwany")) },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.id);
        const SElementKolejki &r = schedule->ListaWierszy()[i]->raporty.front();
        EXPECT_EQ(r.id_rc, c.id);
        EXPECT_TRUE(r.zakonczony);
        EXPECT_EQ(r.wynik, c.result);
        EXPECT_EQ(r.status1, c.status1);
        EXPECT_FALSE(c.log.isEmpty());
        EXPECT_EQ(r.log, c.log);
        EXPECT_TRUE(Owner(c.id).isEmpty());
    }
    EXPECT_EQ(QueryValue(QStringLiteral("select count(*) from run_crystal_wynik")).toInt(), 0);
    for (const Widok &w : shown)
        EXPECT_TRUE(w.wyniki.empty());
}

// A row's mark names its queue's process by id, start time and boot: the rows of a queue whose
// process ended go to the next queue even when another process has its id now (after a reboot
// too), while a living queue keeps its rows; rows marked by id alone are still read. The claim
// and the hold written off the UI thread meet in varied orders.
TEST_F(ScheduleTest, ARowsMarkNamesItsQueuesProcessWhoeverHasItsIdNow)
{
    const win::ProcessName parent = win::ProcessName::Of(getppid()); // living, not this one
    const win::ProcessName self = win::ProcessName::Current();
    ASSERT_FALSE(parent.IsEmpty());
    ASSERT_FALSE(self.IsEmpty());
    const auto another = [](win::ProcessName n, bool boot) {
        if (boot)
            n.bootId[0] = n.bootId[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        else
            n.startTime += 1;
        return n.ToText();
    };
    enum Expected { Runs, Cut, Kept };
    const struct
    {
        QString queue;
        char mark;
        Expected expected;
    } cases[] = {
        { parent.ToText() + QStringLiteral(".1"), '@', Kept },
        { parent.ToText() + QStringLiteral(".1"), '#', Kept },
        { another(parent, false) + QStringLiteral(".1"), '@', Runs }, // its id was reused
        { another(parent, false) + QStringLiteral(".1"), '#', Cut },
        { another(parent, true) + QStringLiteral(".2"), '@', Runs }, // another boot
        { another(self, false) + QStringLiteral(".1"), '#', Cut }, // this process got its id
        { another(self, true) + QStringLiteral(".1"), '@', Runs },
        { self.ToText() + QStringLiteral(".999"), '@', Runs }, // this process's, closed
        { QString::number(getppid()) + QStringLiteral(".1"), '@', Kept }, // by id alone
        { QStringLiteral("2147483000.1"), '#', Cut },
        { QString::number(getpid()) + QStringLiteral(".1"), '@', Runs },
    };
    const Qt::HANDLE ui = QThread::currentThreadId();
    const QString file = hostdb::FilesIn(host.Path()).main;
    for (const int delayMs : { 0, 1, 7, 20 }) {
        SCOPED_TRACE(delayMs);
        // The statements of the workers and of the row writer wait a little, so the hold and the
        // claim come in varied orders.
        ado::faults::setStatementHook(file, [ui, delayMs] {
            if (QThread::currentThreadId() != ui && delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        });
        std::vector<int> ids;
        for (const auto &c : cases)
            ids.push_back(Insert(c.queue, kto + QLatin1Char(c.mark) + c.queue));
        const Widok start = MakeSchedule().Wczytaj();
        EXPECT_TRUE(start.przerwane);
        ASSERT_TRUE(Idle());
        std::map<int, const SElementKolejki *> listed;
        for (const TElementKolejki *e : schedule->ListaWierszy())
            listed[e->raporty.front().id_rc] = &e->raporty.front();
        const std::vector<int> run = Run();
        for (size_t i = 0; i < std::size(cases); ++i) {
            const auto &c = cases[i];
            SCOPED_TRACE(
                QStringLiteral("%1%2").arg(QLatin1Char(c.mark)).arg(c.queue).toStdString());
            const bool ran = std::count(run.begin(), run.end(), ids[i]) == 1;
            EXPECT_EQ(ran, c.expected == Runs);
            EXPECT_EQ(listed.count(ids[i]) == 1, c.expected != Kept);
            if (c.expected == Cut && listed.count(ids[i])) {
                EXPECT_FALSE(listed[ids[i]]->wynik);
                EXPECT_EQ(listed[ids[i]]->log,
                    PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_przerwany")));
            }
            if (c.expected == Kept)
                EXPECT_EQ(Owner(ids[i]), kto + QLatin1Char(c.mark) + c.queue);
            else
                EXPECT_TRUE(Owner(ids[i]).isEmpty());
        }
        schedule.reset();
        ado::faults::setStatementHook(file, nullptr);
    }
}

// A job announced to an idle queue starts at once and opens the panel; when it ends, its files are
// left to show and its entry leaves the list. The next one, not first in the queue, waits in the
// list to be shown.
TEST_F(ScheduleTest, TheEndOfAnEntryLeavesItsResultToShow)
{
    MakeSchedule();
    const int a = Insert(QStringLiteral("A"), kto);
    const int b = Insert(QStringLiteral("B"), kto);
    const Widok first = schedule->Nowy(a);
    EXPECT_TRUE(first.wiersze);
    EXPECT_TRUE(first.pokazKolejke);
    EXPECT_TRUE(schedule->Zajety());
    schedule->Nowy(b);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Run(), (std::vector<int> { a, b }));

    std::vector<Widok::Wynik> results;
    for (const Widok &w : shown)
        results.insert(results.end(), w.wyniki.begin(), w.wyniki.end());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].jak, UruchamianieZadan::Pokaz::Pliki);
    EXPECT_EQ(results[0].status1, QStringLiteral("\"/tmp/r%1.pdf\"").arg(a));
    ASSERT_EQ(schedule->ListaWierszy().size(), 1u);
    EXPECT_EQ(schedule->ListaWierszy().front()->raporty.front().id_rc, b);
    EXPECT_TRUE(schedule->ListaWierszy().front()->Zakonczony());
    EXPECT_EQ(km::test::queue::JobRows(Baza()), 0);
}
