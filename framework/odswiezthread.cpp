#include "framework/odswiezthread.h"

#include "platform/ostoja/classviewer.h"
#include "platform/rtl/hooks.h"

namespace {
constexpr int KrokMs = 5;
constexpr int KrokiOdswiezenia = 40;
} // namespace

TOdswiezThread::TOdswiezThread(IClassViewer *viewer, int kroki)
    : TThread(true), viewer_(viewer), kroki_(kroki)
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
    std::lock_guard lock(mutex_);
    if (done_)
        return false;
    licznik_.store(0);
    return true;
}

bool TOdswiezThread::Done() const
{
    std::lock_guard lock(mutex_);
    return done_;
}

void TOdswiezThread::Execute()
{
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (licznik_.load() > kroki_) {
                done_ = true;
                return;
            }
        }
        licznik_.fetch_add(1);
        rtl::hooks::sleep(KrokMs);
        if (Terminated()) {
            std::lock_guard lock(mutex_);
            done_ = true;
            return;
        }
        if (licznik_.load() == kroki_)
            Synchronize([this] { WywolajOdswiez(); });
    }
}

void TOdswiezThread::WywolajOdswiez()
{
    if (viewer_)
        viewer_->Odswiez();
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
