#include "framework/odswiezthread.h"
#include "platform/ostoja/classviewer.h"
#include "platform/rtl/hooks.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The worker's 5 ms sleeps, taken one at a time when the test lets them go.
class StepGate
{
public:
    StepGate()
    {
        m_old = rtl::hooks::setSleep([this](unsigned) { sleep(); });
    }
    ~StepGate()
    {
        openAll();
        rtl::hooks::setSleep(m_old);
    }

    // Lets the worker take n more steps, running the refreshes it hands to the UI thread, and
    // returns once it sleeps again or has ended.
    void step(TOdswiezThread *t, int n)
    {
        for (int i = 0; i < n; ++i) {
            if (!untilAsleep(t))
                return;
            release(1);
        }
        untilAsleep(t);
    }

    // Lets one sleep end without serving anything.
    void release(int n)
    {
        std::unique_lock lock(m_mutex);
        const int target = m_taken + n;
        m_permits += n;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_taken >= target; });
    }

    void openAll()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }

    int taken() const
    {
        std::lock_guard lock(m_mutex);
        return m_taken;
    }

    // Waits (serving synchronised calls) until the worker sleeps in the gate or has ended;
    // false when it has ended.
    bool untilAsleep(TOdswiezThread *t)
    {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            TThread::CheckSynchronize();
            std::unique_lock lock(m_mutex);
            if (m_sleeping > 0)
                return true;
            if (t->Finished())
                return false;
            if (std::chrono::steady_clock::now() > guard) {
                ADD_FAILURE() << "the worker neither slept nor ended";
                return false;
            }
            m_cv.wait_for(lock, std::chrono::milliseconds(1));
        }
    }

private:
    void sleep()
    {
        std::unique_lock lock(m_mutex);
        ++m_sleeping;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_permits > 0 || m_open; });
        if (m_permits > 0)
            --m_permits;
        --m_sleeping;
        ++m_taken;
        m_cv.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_permits = 0;
    int m_sleeping = 0;
    int m_taken = 0;
    bool m_open = false;
    rtl::hooks::SleepFn m_old;
};

struct Viewer : IClassViewer
{
    void Zmiana() override { }
    void Odswiez() override { refreshes.push_back(gate->taken()); }
    HWND Get_Handle() override { return nullptr; }
    bool CzyAktywny() override { return true; }
    StepGate *gate = nullptr;
    std::vector<int> refreshes; // the step count at each refresh
};

class RefreshThreadTest : public testing::Test
{
protected:
    void SetUp() override { viewer.gate = &gate; }
    void TearDown() override
    {
        if (slot) {
            slot->Terminate();
            gate.openAll();
            StopOdswiezThread(&slot);
        }
    }
    void notice() { RestartOdswiezThread(&slot, &viewer); }

    StepGate gate;
    Viewer viewer;
    TOdswiezThread *slot = nullptr;
};

} // namespace

TEST_F(RefreshThreadTest, OneNoticeRefreshesOnceFortyStepsLaterAndTheThreadEnds)
{
    notice();
    gate.step(slot, 39);
    EXPECT_TRUE(viewer.refreshes.empty());
    gate.step(slot, 1);
    EXPECT_EQ(viewer.refreshes, std::vector<int>{40});
    gate.step(slot, 1);
    EXPECT_TRUE(slot->Done());
    slot->WaitFor();
    EXPECT_TRUE(slot->Finished());
    EXPECT_EQ(viewer.refreshes.size(), 1u);
}

TEST_F(RefreshThreadTest, ABurstOfNoticesGivesOneRefreshFortyStepsAfterTheLast)
{
    notice();
    TOdswiezThread *first = slot;
    for (int i = 0; i < 10; ++i) {
        gate.step(slot, 7);
        notice();
    }
    EXPECT_EQ(slot, first); // restarted, never replaced
    gate.step(slot, 39);
    EXPECT_TRUE(viewer.refreshes.empty());
    gate.step(slot, 2);
    // The restart came during the 71st step; forty whole steps follow it.
    EXPECT_EQ(viewer.refreshes, std::vector<int>{71 + 40});
}

TEST_F(RefreshThreadTest, ANoticeAfterTheEndReplacesTheThread)
{
    notice();
    gate.step(slot, 41);
    slot->WaitFor();
    QPointer<TOdswiezThread> old = slot;
    notice();
    EXPECT_TRUE(old.isNull());
    EXPECT_NE(slot, nullptr);
    gate.step(slot, 40);
    EXPECT_EQ(viewer.refreshes, (std::vector<int>{40, 81}));
}

// A notice that comes after the worker's last look at its counter, while the thread does not
// yet count as finished, must still be followed by a refresh.
TEST_F(RefreshThreadTest, ANoticeJustAfterTheLastLookStillGetsARefresh)
{
    notice();
    int ended = 0;
    // Ending is handed to the UI thread, which holds the thread unfinished until served.
    slot->OnTerminate = [&](TObject *) { ++ended; };
    gate.step(slot, 40);
    gate.release(1);
    while (!slot->Done())
        std::this_thread::yield();
    EXPECT_FALSE(slot->Finished());
    EXPECT_FALSE(slot->Restart());

    notice();
    EXPECT_EQ(ended, 1);
    gate.step(slot, 40);
    EXPECT_EQ(viewer.refreshes, (std::vector<int>{40, 81}));
}

TEST_F(RefreshThreadTest, ClosingWhileCountingEndsWithoutARefresh)
{
    notice();
    gate.step(slot, 10);
    slot->Terminate();
    gate.openAll();
    StopOdswiezThread(&slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(viewer.refreshes.empty());
}

TEST_F(RefreshThreadTest, ClosingWhileTheRefreshWaitsRunsItAndEnds)
{
    notice();
    gate.step(slot, 39);
    gate.release(1); // the worker now hands the refresh to the UI thread and waits
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TThread::SynchronizePending() == 0 && std::chrono::steady_clock::now() < guard)
        std::this_thread::yield();
    ASSERT_EQ(TThread::SynchronizePending(), 1);
    slot->Terminate();
    gate.openAll();
    StopOdswiezThread(&slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(viewer.refreshes.size(), 1u);
}

// One view's refresh may tell another of a change. Served while the slot's old thread is being
// replaced, such a notice for the same slot starts the thread that then carries both notices.
TEST_F(RefreshThreadTest, ANoticeServedWhileTheOldThreadGoesLeavesOneThread)
{
    notice();
    int ended = 0;
    TOdswiezThread *again = nullptr;
    slot->OnTerminate = [&](TObject *) {
        ++ended;
        notice();
        again = slot;
    };
    gate.step(slot, 40);
    gate.release(1);
    while (!slot->Done())
        std::this_thread::yield();

    notice(); // deleting the old thread serves its end, which notices again
    EXPECT_EQ(ended, 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot, again);
    gate.step(slot, 40);
    EXPECT_EQ(viewer.refreshes, (std::vector<int>{40, 81}));
}
