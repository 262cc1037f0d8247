// The refresh debounce thread: a burst of change notices becomes one refresh of the view, run on
// the UI thread 40 steps of 5 ms after the last notice.
#pragma once

#include "platform/vcl/thread.h"

#include <atomic>
#include <mutex>

class IClassViewer;

class TOdswiezThread : public TThread
{
public:
    // Created suspended, not freed on termination: its owner deletes it.
    TOdswiezThread(IClassViewer *viewer, int kroki);
    // Ends and waits for the worker while this object is still whole: the worker still runs
    // the base's steps after its counting (DoTerminate) when the owner deletes it.
    ~TOdswiezThread() override;

    // UI thread: counts again from 0. False once the worker has taken its last look at the
    // counter; the caller then starts a new thread, so the notice still gets its refresh.
    bool Restart();
    // The worker has ended its counting (it reads the counter no more).
    bool Done() const;
    int Licznik() const { return m_licznik.load(); }

protected:
    void Execute() override;
    // UI thread, through Synchronize.
    void WywolajOdswiez();

private:
    IClassViewer *m_viewer;
    const int m_kroki;
    std::atomic<int> m_licznik { 0 };
    // The worker's last test of the counter and a restart are decided under this lock, so a
    // restart is either seen by the worker or known to be too late.
    mutable std::mutex m_mutex;
    bool m_done = false;
};

// UI thread only: restarts the countdown of the thread in the slot, or replaces a finished one
// by a new thread (viewer, 40 steps) and starts it.
void RestartOdswiezThread(TOdswiezThread **slot, IClassViewer *viewer);

// UI thread only, for an owner about to destroy its view: ends the thread in the slot (serving
// a refresh it waits for) and deletes it.
void StopOdswiezThread(TOdswiezThread **slot);
