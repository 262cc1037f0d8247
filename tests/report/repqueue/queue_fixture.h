// What the queue's tests share: job rows of run_crystal, and the host's main window relaying the
// queue's messages to a panel of the test's own.
#pragma once

#include "report/repqueue/queue_messages.h"
#include "report/repqueue/repqueue_frame.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/handoff.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/win/messages.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace km::test::queue {

// Inserts a job row under owner `kto` and returns its id_rc.
inline int InsertJob(TADOConnection *db, const QString &xml, const QString &kto)
{
    TADOQuery q;
    q.SetConnection(db);
    q.SQL()->SetText(QStringLiteral("insert into run_crystal (xml, kto) values (:xml, :kto)"));
    q.Parameters()->ParamByName(QStringLiteral("xml"))->SetValue(Variant(xml));
    q.Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(Variant(kto));
    q.ExecSQL();
    TADOQuery id;
    id.SetConnection(db);
    id.SQL()->SetText(QStringLiteral("select max(id_rc) as id from run_crystal"));
    id.Open();
    return id.FieldByName(QStringLiteral("id"))->AsInteger();
}

inline int JobRows(TADOConnection *db)
{
    TADOQuery q;
    q.SetConnection(db);
    q.SQL()->SetText(QStringLiteral("select count(*) as n from run_crystal"));
    q.Open();
    return q.FieldByName(QStringLiteral("n"))->AsInteger();
}

// The host's image opens the panel and the host relays the queue's messages to it, as it does
// for the panel of its loaded library; `frame` is read when they come.
inline void RelayToPanel(TForm *form, Tramka_repqueue *const &frame)
{
    auto *image = dynamic_cast<TImage *>(form->FindComponent(QStringLiteral("imgRepqueue")));
    image->OnClick = [&frame](TObject *) { frame->SetVisible(!frame->Visible()); };
    form->WindowProc = [&frame, previous = form->WindowProc](TMessage &m) {
        switch (m.Msg) {
        case WM_KOLEJKA_NOWY:
        case WM_RAPORT_ZAMKNIJ:
        case WM_RAPORT_KONIEC:
        case WM_KOLEJKA_AUTOPOKAZ:
        case WM_KOLEJKA_EDYTUJ:
        case WM_COPYDATA:
            if (frame)
                m.Result = frame->Perform(m.Msg, m.WParam, m.LParam);
            return;
        default:
            previous(m);
        }
    };
}

// The host folder's report program becomes an empty file, for tests whose report processes are
// stood in for: the file is there, nothing runs it. The program is a hard link to the build's:
// the link is replaced, never written through.
inline bool StandInReportProgram(const QString &path)
{
    QFile::remove(path);
    QFile program(path);
    return program.open(QIODevice::WriteOnly);
}

// Ends the test run as a failure, saying `what`, when the host has not answered within a minute:
// a host that waits for good would hang the test. The host answered once the guard goes.
class HangGuard
{
public:
    explicit HangGuard(const char *what)
        : m_watch([this, what] {
            for (int i = 0; i < 600 && !m_answered; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!m_answered) {
                std::fprintf(stderr, "%s\n", what);
                std::_Exit(1);
            }
        })
    { }
    ~HangGuard()
    {
        m_answered = true;
        m_watch.join();
    }
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;

private:
    std::atomic<bool> m_answered { false };
    std::thread m_watch;
};

// Runs `work` on the application's thread and waits for it. Not Qt's blocking queued call: its
// wait is a Qt semaphore ThreadSanitizer does not see, and the caller's stack, which the
// application's thread reads, is written again by the caller's next work on a kept thread.
inline void OnUiThreadAndWait(std::function<void()> work)
{
    std::promise<void> done;
    auto zrobione = done.get_future();
    QMetaObject::invokeMethod(qApp, rtl::queuedCall([&work, &done] {
        work();
        done.set_value();
    }),
        Qt::QueuedConnection);
    zrobione.wait();
}

// How a stand-in report process behaves once it gets its job. `BezKonca` sends its results
// but not its end; `Milczy` says nothing at all; `BezOkna` never shows its window.
enum class Zachowanie { Sukces, Porazka, BezOkna, Milczy, BezKonca };

struct Proces
{
    int id_rc = 0;
    QString tytul;
    bool zamkniety = false;
    HWND rodzic = nullptr;
    bool przedPrzekazaniem = false; // it ended its job before the worker handed the start over
};

// Report processes stood in for by windows of this process: a program the queue starts becomes a
// window with the caption the queue looks for, made on the UI thread as a process of its own
// would show it, which runs its job as `behaviour` says and answers to the window the job names.
// The starts, the ends of processes and the files opened on the desktop are recorded.
class StandInProcesses
{
public:
    // The start, end and opener hooks.
    void InstallHooks()
    {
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

    void ReleaseProcesses()
    {
        for (auto &[h, p] : procs)
            win::ReleaseWindowHandle(h);
        procs.clear();
    }

    // Called on the queue's worker thread.
    int64_t Start(const QStringList &argv)
    {
        // The launcher of a new login: nothing of the queue's.
        if (argv.value(0).endsWith(QLatin1String("launcherKM")))
            return getppid();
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
            OnUiThreadAndWait([&] { MakeProcessWindow(title, z); });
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
                    repqueue::WyslijTekst(reply, WM_KOLEJKA_NOWY, QStringLiteral("Strona 1"));
                    repqueue::WyslijLog(reply, QStringLiteral("przygotowanie"), 1);
                    QFile produced(ProducedFile(p.id_rc));
                    produced.open(QIODevice::WriteOnly);
                    produced.close();
                    repqueue::WyslijTekst(reply, WM_RAPORT_START,
                        QStringLiteral("\"%1\"\r\nR.rpt").arg(produced.fileName()));
                    if (z == Zachowanie::BezKonca)
                        return LRESULT(0);
                    repqueue::WyslijTekst(reply, WM_RAPORT_KONIEC, QStringLiteral("gotowe"));
                    p.przedPrzekazaniem = startInProgress && startInProgress();
                    SendMessage(
                        reply, WM_RAPORT_KONIEC, z == Zachowanie::Sukces ? 1 : 0, LPARAM(p.id_rc));
                } else if (msg == WM_RAPORT_ZAMKNIJ) {
                    p.zamkniety = true;
                } else if (msg == WM_RAPORT_RODZIC) {
                    p.rodzic = reinterpret_cast<HWND>(l);
                    repqueue::WyslijLog(p.rodzic, QStringLiteral("do pierwszego"), 1);
                    repqueue::WyslijLog(p.rodzic, QStringLiteral("do drugiego"), 0);
                    repqueue::WyslijTekst(
                        p.rodzic, WM_RAPORT_START, QStringLiteral("/tmp/podglad.pdf"));
                }
                return LRESULT(0);
            });
        win::SetWindowCaption(h, title);
        procs[h].tytul = title;
    }

    // Processes that were handed a job; one started ahead of its job may be waiting without one.
    int RunCount() const
    {
        return int(std::count_if(
            procs.begin(), procs.end(), [](const auto &p) { return p.second.id_rc != 0; }));
    }

    // The jobs handed to processes, in id order.
    std::vector<int> JobsRun() const
    {
        std::vector<int> run;
        for (const auto &[h, p] : procs)
            if (p.id_rc)
                run.push_back(p.id_rc);
        std::sort(run.begin(), run.end());
        return run;
    }

    HWND ProcessOf(int id_rc) const
    {
        for (const auto &[h, p] : procs)
            if (p.id_rc == id_rc)
                return h;
        return nullptr;
    }

    // The window of the process started last before its job was known.
    HWND StartedAhead() const
    {
        HWND ahead = nullptr;
        for (const auto &[h, p] : procs)
            if (p.tytul.endsWith(QLatin1String("_0")))
                ahead = h;
        return ahead;
    }

    int Starts()
    {
        std::lock_guard lock(mutex);
        return int(starts.size());
    }

    // The file the stand-in process of a job produces: it is there, as a report process's is.
    QString ProducedFile(int id_rc) const
    {
        return producedFolder.filePath(QStringLiteral("r%1.pdf").arg(id_rc));
    }

    // Whether the queue's current start is still being handed over.
    std::function<bool()> startInProgress;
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
    QTemporaryDir producedFolder;
};

} // namespace km::test::queue
