// A report queue job's cost, from its announcement to its end, against one minimal program per
// report that exports the same one-line report to PDF and ends. Jobs run in batches, a batch of
// the queue and a batch of the reference back to back (a pair), on a host folder of its own as
// the host's tests have it; the median of the pairs' ratios is the figure, in wall time and in
// the processor time of every process (this one's threads and its reaped children, both sides
// alike).
#include "report/repqueue/queue_messages.h"
#include "report/repqueue/repqueue_frame.h"

#include "funkcje/host_settings.h"
#include "host/startkm/main_form.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/thread.h"
#include "platform/win/messages.h"
#include "report/repengine/report_utils.h"
#include "tests/report/repqueue/queue_fixture.h"
#include "tests/support/host_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr int kPairs = 9; // a loaded machine's noise needs more than a few
constexpr int kJobs = 10; // a batch
constexpr double kGoal = 1.3;

constexpr char Raport[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Kolejka"><parameters><parameter name="@kto" type="string"/></parameters>
<section name="RH" height="400"><text number="0" left="0" top="0" width="5000" height="300">Raport kolejki</text>
<param name="@kto" left="0" top="300" width="5000" height="100"/></section></report>)";

// Wall and processor milliseconds a job, and its page faults: a count the machine's load does
// not blur, where the time of starting programs goes.
struct Koszt
{
    double wall = 0, cpu = 0;
    double wlasny = 0; // of the processor time, this process's own (the host's side)
    double faults = 0;
};

double Ms(const timeval &t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

// Processor time and page faults so far of this process, or of its children that have ended
// and been reaped.
double CpuMs(const rusage &u)
{
    return Ms(u.ru_utime) + Ms(u.ru_stime);
}
rusage Uzycie(int kto)
{
    rusage u {};
    getrusage(kto, &u);
    return u;
}

// Whether a child of this process (of any of its threads) is still running or not yet reaped.
bool DzieckoZyje()
{
    DIR *zadania = opendir("/proc/self/task");
    if (!zadania)
        return false;
    bool jest = false;
    while (const dirent *z = readdir(zadania)) {
        if (z->d_name[0] == '.')
            continue;
        QFile dzieci(QStringLiteral("/proc/self/task/%1/children").arg(QLatin1String(z->d_name)));
        if (dzieci.open(QIODevice::ReadOnly) && !dzieci.readAll().trimmed().isEmpty()) {
            jest = true;
            break;
        }
    }
    closedir(zadania);
    return jest;
}

class QueueJobBench : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(Out("q", 0).section(QLatin1Char('/'), 0, -2)));
        QFile rpt(Report());
        ASSERT_TRUE(rpt.open(QIODevice::WriteOnly));
        rpt.write(Raport);
        rpt.close();
        // Report processes start as the host starts them; their files are not opened.
        rtl::hooks::setOpenDocument([](const QString &) { return true; });
        form = vcl::Create<host::THostMainForm>(Application);
        Application->SetMainForm(form);
        frame = vcl::Create<Tramka_repqueue>(form);
        frame->SetParent(form);
        km::test::queue::RelayToPanel(form, frame);
    }

    void TearDown() override
    {
        vcl::Free(frame);
        frame = nullptr;
        vcl::Free(form);
        rtl::hooks::resetAll();
        HostFixture::TearDown();
    }

    QString Report() const { return host.FilePath(QStringLiteral("dane/Raporty/TEST_Q.rpt")); }
    // The report processes write only under their results folder.
    QString Out(const char *kind, int n) const
    {
        return PobierzKatalogDanych(QStringLiteral("temp"))
            + QStringLiteral("/wyniki/%1%2.pdf").arg(QLatin1String(kind)).arg(n);
    }

    // Waits as the host's main thread does, asleep in its event loop until something comes;
    // a spinning wait would take a processor from the processes being measured. The worker's
    // last step wakes nobody, so once `soon` says only that is left a short timer looks again;
    // before, a long one does (a wake-up costs the host's side what the host itself never pays).
    template <class Condition, class Soon>
    static bool WaitInTheEventLoop(Condition &&done, Soon &&soon)
    {
        QTimer look;
        look.start(100);
        QDeadlineTimer limit(600s);
        while (!done()) {
            if (limit.hasExpired())
                return false;
            const int interval = soon() ? 2 : 100;
            if (look.interval() != interval)
                look.setInterval(interval);
            TThread::CheckSynchronize();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // A batch's processor time is taken once its processes have all ended and been reaped (the
    // queue's last report process may still be ending after its result came).
    static Koszt CpuAfterChildren()
    {
        EXPECT_TRUE(WaitInTheEventLoop([] { return !DzieckoZyje(); }, [] { return true; }))
            << "a report process did not end";
        const rusage wlasne = Uzycie(RUSAGE_SELF), dzieci = Uzycie(RUSAGE_CHILDREN);
        return { 0, CpuMs(wlasne) + CpuMs(dzieci), CpuMs(wlasne),
            double(wlasne.ru_minflt + dzieci.ru_minflt + wlasne.ru_majflt + dzieci.ru_majflt) };
    }
    static Koszt Job(const QElapsedTimer &t, const Koszt &przed)
    {
        const double wall = double(t.nsecsElapsed()) / 1e6;
        const Koszt po = CpuAfterChildren();
        return { wall / kJobs, (po.cpu - przed.cpu) / kJobs, (po.wlasny - przed.wlasny) / kJobs,
            (po.faults - przed.faults) / kJobs };
    }

    // A job's cost: a batch announced at once, timed until the queue has run them all.
    Koszt QueueBatch(int batch)
    {
        std::vector<int> ids;
        for (int i = 0; i < kJobs; ++i)
            ids.push_back(km::test::queue::InsertJob(Baza(),
                QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report ReportName=\"TEST_Q.rpt\" "
                    "AktywnaFirma=\"1\" Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\" MessageCase=\"0\" "
                    "PrintOrExport=\"1\" Format=\"0\" Tytul=\"Raport %1\" NazwaPliku=\"%2\"/>"
                    "<Params><Param name=\"@kto\" value=\"Zażółć\" FieldType=\"1\"/></Params>")
                    .arg(i)
                    .arg(Out("q", batch * kJobs + i)),
                PobierzNazweKomputera() + QLatin1Char('.') + QString::number(PobierzIdu())));
        const Koszt przed = CpuAfterChildren();
        QElapsedTimer t;
        t.start();
        for (int id : ids)
            SendMessage(reinterpret_cast<HWND>(form->Handle()), WM_KOLEJKA_NOWY, 0, id);
        EXPECT_TRUE(WaitInTheEventLoop(
            [this] {
                return !frame->tAnimacja->Enabled() && km::test::queue::JobRows(Baza()) == 0;
            },
            [this] { return !frame->tAnimacja->Enabled(); }))
            << "the queue did not run every job";
        const Koszt k = Job(t, przed);
        const TElementKolejki *last = frame->ElementWiersza(frame->vdt->GetLast());
        for (int i = 0; i < kJobs; ++i)
            EXPECT_GT(QFileInfo(Out("q", batch * kJobs + i)).size(), 0)
                << (last ? qPrintable(last->raporty.front().log) : "") << " / "
                << (last ? qPrintable(last->raporty.front().wynikTekst) : "");
        return k;
    }

    // A job's cost: one program per report, each started when the last has ended, logging in
    // to the same host folder's database.
    Koszt ReferenceBatch(int batch)
    {
        const QString program
            = QCoreApplication::applicationDirPath() + QStringLiteral("/queue_job_reference");
        const Koszt przed = CpuAfterChildren();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kJobs; ++i) {
            QProcess p;
            p.start(program,
                { host.Path(), Report(), QStringLiteral("Zażółć"), Out("r", batch * kJobs + i) });
            EXPECT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        }
        const Koszt k = Job(t, przed);
        for (int i = 0; i < kJobs; ++i)
            EXPECT_GT(QFileInfo(Out("r", batch * kJobs + i)).size(), 0);
        return k;
    }

    host::THostMainForm *form = nullptr;
    Tramka_repqueue *frame = nullptr;
};

TEST_F(QueueJobBench, AJobAgainstOneProgramPerReport)
{
    QueueBatch(-1); // a warm-up: the first start pays for cold caches
    std::vector<double> wall, cpu, faults;
    std::printf("report queue, one-line PDF export jobs, %d pairs of %d jobs\n", kPairs, kJobs);
    for (int pair = 0; pair < kPairs; ++pair) {
        const Koszt queue = QueueBatch(pair);
        const Koszt reference = ReferenceBatch(pair);
        wall.push_back(queue.wall / reference.wall);
        cpu.push_back(queue.cpu / reference.cpu);
        faults.push_back(queue.faults / reference.faults);
        std::printf("  pair %d: queue %.1f ms a job (cpu %.1f ms, the host's %.1f; %.0f faults),"
                    " reference %.1f ms (cpu %.1f ms; %.0f faults): wall %.2fx, cpu %.2fx\n",
            pair + 1, queue.wall, queue.cpu, queue.wlasny, queue.faults, reference.wall,
            reference.cpu, reference.faults, wall.back(), cpu.back());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("goal: a queue job at most %.1fx one program per report, in wall and processor"
                " time: wall %.2fx, cpu %.2fx (medians; page faults %.2fx), %s; load %.2f\n",
        kGoal, median(wall), median(cpu), median(faults),
        median(wall) <= kGoal && median(cpu) <= kGoal ? "met" : "MISSED", load[0]);
}

} // namespace
