#include "framework/odswiezthread.h"

#include "platform/ostoja/classviewer.h"
#include "platform/rtl/hooks.h"

namespace {
constexpr int KrokMs = 5;
constexpr int KrokiOdswiezenia = 40;
} // namespace

TOdswiezThread::TOdswiezThread(IClassViewer *viewer, int kroki)
    : TThread(true)
    , m_viewer(viewer)
    , m_kroki(kroki)
{
    FreeOnTerminate = false;
}

TOdswiezThread::~TOdswiezThread()
{
    Terminate();
    WaitFor();
}

bool TOdswiezThread::Restart()
{
    std::lock_guard lock(m_mutex);
    if (m_done)
        return false;
    m_licznik.store(0);
    return true;
}

bool TOdswiezThread::Done() const
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

void TOdswiezThread::Execute()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_licznik.load() > m_kroki) {
                m_done = true;
                return;
            }
        }
        m_licznik.fetch_add(1);
        rtl::hooks::sleep(KrokMs);
        if (Terminated()) {
            std::lock_guard lock(m_mutex);
            m_done = true;
            return;
        }
        if (m_licznik.load() == m_kroki)
            Synchronize([this] { WywolajOdswiez(); });
    }
}

void TOdswiezThread::WywolajOdswiez()
{
    if (m_viewer)
        m_viewer->Odswiez();
}

void RestartOdswiezThread(TOdswiezThread **slot, IClassViewer *viewer)
{
    if (TOdswiezThread *stary = *slot) {
        if (stary->Started() && !stary->Finished() && stary->Restart())
            return;
        // Deleting waits for the worker and serves what other views handed to the UI thread;
        // a refresh served there may notice this view again. The slot stays empty meanwhile,
        // and a thread such a notice started carries this notice too.
        *slot = nullptr;
        delete stary;
        if (*slot)
            return;
    }
    *slot = new TOdswiezThread(viewer, KrokiOdswiezenia);
    (*slot)->FreeOnTerminate = false;
    (*slot)->Start();
}

void StopOdswiezThread(TOdswiezThread **slot)
{
    // A refresh served while waiting may start the view's thread again; that one goes too.
    while (TOdswiezThread *watek = *slot) {
        *slot = nullptr;
        if (watek->Started()) {
            watek->Terminate();
            watek->WaitFor();
        }
        delete watek;
    }
}
