#include "framework/odswiezthread.h"

#include "platform/ostoja/iclassviewer.h"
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
    if (*slot) {
        if ((*slot)->Started() && !(*slot)->Finished() && (*slot)->Restart())
            return;
        delete *slot;
        *slot = nullptr;
    }
    *slot = new TOdswiezThread(viewer, KrokiOdswiezenia);
    (*slot)->FreeOnTerminate = false;
    (*slot)->Start();
}

void StopOdswiezThread(TOdswiezThread **slot)
{
    if (!*slot)
        return;
    if ((*slot)->Started()) {
        (*slot)->Terminate();
        (*slot)->WaitFor();
    }
    delete *slot;
    *slot = nullptr;
}
