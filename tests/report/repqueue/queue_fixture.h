// What the queue's tests share: job rows of run_crystal, and the host's main window relaying the
// queue's messages to a panel of the test's own.
#pragma once

#include "report/repqueue/queue_messages.h"
#include "report/repqueue/repqueue_frame.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/handoff.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/win/messages.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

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

} // namespace km::test::queue
