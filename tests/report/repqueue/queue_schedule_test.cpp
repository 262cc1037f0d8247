// The queue's schedule without its panel: which job runs next, the jobs taken up at the start,
// the end of a job and what it leaves to show. Report processes are stood in for by windows of
// this process, made when the schedule starts a program; they answer to a window of the test's
// own, which hands their messages to the schedule as the panel does.
#include "report/repqueue/queue_schedule.h"

#include "report/repqueue/queue_messages.h"

#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/handoff.h"
#include "platform/rtl/hooks.h"
#include "platform/win/messages.h"
#include "tests/report/repqueue/queue_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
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
            QMetaObject::invokeMethod(qApp, rtl::queuedCall([this, title] { MakeProcess(title); }),
                Qt::BlockingQueuedConnection);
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
