#include "platform/vcl/thread.h"

#include "platform/rtl/handoff.h"

#include <QCoreApplication>
#include <QThread>
#include <deque>

namespace {

struct SyncCall
{
    const std::function<void()> *method;
    std::exception_ptr error;
    bool done = false;
};

// One queue for the process: workers add, the UI thread serves. The same condition wakes
// a UI thread in WaitFor for a new call or a finished thread.
struct SyncQueue
{
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<SyncCall *> calls;
};

SyncQueue &syncQueue()
{
    static SyncQueue q;
    return q;
}

const std::thread::id mainThreadAtLoad = std::this_thread::get_id();

} // namespace

bool TThread::IsMainThread()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == mainThreadAtLoad;
}

TThread::TThread(bool createSuspended)
    : m_createSuspended(createSuspended)
{ }

TThread::~TThread()
{
    if (m_thread.joinable()) {
        if (std::this_thread::get_id() == m_thread.get_id()) {
            m_thread.detach();
        } else {
            Terminate();
            Resume();
            WaitFor();
        }
    }
}

void TThread::AfterConstruction()
{
    if (!m_createSuspended)
        Start();
}

void TThread::Start()
{
    if (m_started.exchange(true))
        return;
    m_thread = std::thread([this] { run(); });
}

void TThread::Resume()
{
    if (!m_started) {
        Start();
        return;
    }
    {
        std::lock_guard lock(m_pauseMutex);
        m_paused = false;
    }
    m_pauseCv.notify_all();
}

void TThread::Suspend()
{
    std::lock_guard lock(m_pauseMutex);
    m_paused = true;
}

bool TThread::Suspended() const
{
    return m_paused || !m_started;
}

void TThread::Terminate()
{
    {
        std::lock_guard lock(m_pauseMutex);
        m_terminated = true;
    }
    m_pauseCv.notify_all();
}

void TThread::WaitWhileSuspended()
{
    std::unique_lock lock(m_pauseMutex);
    m_pauseCv.wait(lock, [this] { return !m_paused || m_terminated; });
}

void TThread::DoTerminate()
{
    if (OnTerminate)
        Synchronize([this] { OnTerminate(this); });
}

void TThread::run()
{
    try {
        Execute();
    } catch (...) {
        FatalException = std::current_exception();
    }
    try {
        DoTerminate();
    } catch (...) {
        if (!FatalException)
            FatalException = std::current_exception();
    }
    const bool freeSelf = FreeOnTerminate;
    {
        SyncQueue &q = syncQueue();
        std::lock_guard lock(q.mutex);
        m_finished = true;
    }
    syncQueue().cv.notify_all();
    if (freeSelf) {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, rtl::queuedCall([this] { delete this; }), Qt::QueuedConnection);
    }
}

int TThread::WaitFor()
{
    if (!m_started)
        return ReturnValue;
    if (std::this_thread::get_id() == m_thread.get_id())
        return ReturnValue;
    SyncQueue &q = syncQueue();
    const bool ui = IsMainThread();
    for (;;) {
        std::unique_lock lock(q.mutex);
        q.cv.wait(lock, [&] { return m_finished || (ui && !q.calls.empty()); });
        if (ui && !q.calls.empty()) {
            lock.unlock();
            CheckSynchronize();
            continue;
        }
        break;
    }
    if (m_thread.joinable())
        m_thread.join();
    return ReturnValue;
}

void TThread::Synchronize(TThread *thread, const std::function<void()> &method)
{
    Q_UNUSED(thread);
    if (IsMainThread()) {
        method();
        return;
    }
    SyncQueue &q = syncQueue();
    SyncCall call{&method, nullptr, false};
    {
        std::lock_guard lock(q.mutex);
        q.calls.push_back(&call);
    }
    q.cv.notify_all();
    // Wakes the UI thread's event loop, which serves the queue.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
    {
        std::unique_lock lock(q.mutex);
        q.cv.wait(lock, [&] { return call.done; });
    }
    if (call.error)
        std::rethrow_exception(call.error);
}

int TThread::SynchronizePending()
{
    SyncQueue &q = syncQueue();
    std::lock_guard lock(q.mutex);
    return static_cast<int>(q.calls.size());
}

bool TThread::CheckSynchronize()
{
    SyncQueue &q = syncQueue();
    bool any = false;
    for (;;) {
        SyncCall *call = nullptr;
        {
            std::lock_guard lock(q.mutex);
            if (q.calls.empty())
                break;
            call = q.calls.front();
            q.calls.pop_front();
        }
        any = true;
        try {
            (*call->method)();
        } catch (...) {
            call->error = std::current_exception();
        }
        {
            std::lock_guard lock(q.mutex);
            call->done = true;
        }
        q.cv.notify_all();
    }
    return any;
}
