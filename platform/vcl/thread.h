// TThread on std::thread. Synchronize runs a call on the UI thread and waits for it; the UI
// thread's WaitFor keeps serving those calls. Pausing is a flag the worker checks.
#pragma once

#include "platform/vcl/controls.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TThread : public QObject
{
public:
    // Made through vcl::Create, a thread not created suspended starts once its constructors
    // have run (AfterConstruction); otherwise Start starts it.
    explicit TThread(bool createSuspended);
    // Terminates and waits for a thread still running.
    ~TThread() override;
    TThread(const TThread &) = delete;
    TThread &operator=(const TThread &) = delete;

    void AfterConstruction();
    void Start();
    // Starts a thread created suspended, or lets a paused one go on.
    void Resume();
    // Asks the worker to pause at its next WaitWhileSuspended.
    void Suspend();
    bool Suspended() const;
    void Terminate();
    bool Terminated() const { return m_terminated; }
    bool Started() const { return m_started; }
    bool Finished() const { return m_finished; }
    // Waits for Execute to end, serving Synchronize calls when called on the UI thread.
    int WaitFor();

    bool FreeOnTerminate = false;
    int ReturnValue = 0;
    // An exception that escaped Execute.
    std::exception_ptr FatalException;
    TNotifyEvent OnTerminate;

    // Runs the call on the UI thread and returns when it has run; an exception it raises is
    // raised again in the caller. On the UI thread it runs at once.
    static void Synchronize(TThread *thread, const std::function<void()> &method);
    void Synchronize(const std::function<void()> &method) { Synchronize(this, method); }
    // Runs pending Synchronize calls; true when there were any. UI thread only.
    static bool CheckSynchronize();
    // Calls that workers queued and the UI thread has not served yet.
    static int SynchronizePending();
    static bool IsMainThread();

protected:
    virtual void Execute() = 0;
    virtual void DoTerminate();
    // Blocks while the thread is suspended (and not terminated).
    void WaitWhileSuspended();

private:
    void run();

    std::thread m_thread;
    bool m_createSuspended;
    std::atomic<bool> m_started { false };
    std::atomic<bool> m_finished { false };
    std::atomic<bool> m_terminated { false };
    std::atomic<bool> m_paused { false };
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseCv;
};
