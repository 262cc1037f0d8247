// A report queue job's cost, from its announcement to its end, against one minimal program per
// report that exports the same one-line report to PDF and ends. Jobs run in batches, a batch of
// the queue and a batch of the reference back to back (a pair), on a host folder of its own as
// the host's tests have it; the median of the pairs' ratios is the figure.
#include "report/repqueue/queue_messages.h"
#include "report/repqueue/repqueue_frame.h"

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

using namespace std::chrono_literals;

namespace {

constexpr int kPairs = 5;
constexpr int kJobs = 10; // a batch
constexpr double kGoal = 1.3;

constexpr char Raport[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Kolejka"><parameters><parameter name="@kto" type="string"/></parameters>
<section name="RH" height="400"><text number="0" left="0" top="0" width="5000" height="300">Raport kolejki</text>
<param name="@kto" left="0" top="300" width="5000" height="100"/></section></report>)";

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
    // last step wakes nobody, so a short timer looks again.
    template <class Condition> static bool WaitInTheEventLoop(Condition &&done)
    {
        QTimer look;
        look.start(2);
        QDeadlineTimer limit(600s);
        while (!done()) {
            if (limit.hasExpired())
                return false;
            TThread::CheckSynchronize();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // Milliseconds a job: a batch announced at once, timed until the queue has run them all.
    double QueueBatch(int batch)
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
                frame->Kto()));
        QElapsedTimer t;
        t.start();
        for (int id : ids)
            SendMessage(reinterpret_cast<HWND>(form->Handle()), WM_KOLEJKA_NOWY, 0, id);
        EXPECT_TRUE(WaitInTheEventLoop([this] {
            return !frame->Zajety() && !frame->WatekPracuje()
                && km::test::queue::JobRows(Baza()) == 0;
        })) << "the queue did not run every job";
        const double ms = double(t.nsecsElapsed()) / 1e6 / kJobs;
        for (int i = 0; i < kJobs; ++i)
            EXPECT_GT(QFileInfo(Out("q", batch * kJobs + i)).size(), 0)
                << qPrintable(frame->ListaUruchomien().back().raporty.front().log) << " / "
                << qPrintable(frame->ListaUruchomien().back().raporty.front().wynikTekst);
        return ms;
    }

    // Milliseconds a job: one program per report, each started when the last has ended, logging
    // in to the same host folder's database.
    double ReferenceBatch(int batch)
    {
        const QString program
            = QCoreApplication::applicationDirPath() + QStringLiteral("/queue_job_reference");
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kJobs; ++i) {
            QProcess p;
            p.start(program,
                { host.Path(), Report(), QStringLiteral("Zażółć"), Out("r", batch * kJobs + i) });
            EXPECT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        }
        const double ms = double(t.nsecsElapsed()) / 1e6 / kJobs;
        for (int i = 0; i < kJobs; ++i)
            EXPECT_GT(QFileInfo(Out("r", batch * kJobs + i)).size(), 0);
        return ms;
    }

    host::THostMainForm *form = nullptr;
    Tramka_repqueue *frame = nullptr;
};

TEST_F(QueueJobBench, AJobAgainstOneProgramPerReport)
{
    QueueBatch(-1); // a warm-up: the first start pays for cold caches
    std::vector<double> ratios;
    std::printf("report queue, one-line PDF export jobs, %d pairs of %d jobs\n", kPairs, kJobs);
    for (int pair = 0; pair < kPairs; ++pair) {
        const double queue = QueueBatch(pair);
        const double reference = ReferenceBatch(pair);
        ratios.push_back(queue / reference);
        std::printf("  pair %d: queue %.1f ms a job, reference %.1f ms a job, %.2fx\n", pair + 1,
            queue, reference, ratios.back());
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("goal: a queue job at most %.1fx one program per report: %.2fx (median), %s\n",
        kGoal, median, median <= kGoal ? "met" : "MISSED");
}

} // namespace
