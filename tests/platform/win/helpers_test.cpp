#include "platform/win/helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A latch the test opens; work waits on it.
struct Gate
{
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int done = 0;

    void Wait()
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return open; });
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
    void Done()
    {
        {
            std::lock_guard lock(mutex);
            ++done;
        }
        cv.notify_all();
    }
    bool WaitDone(int n)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, 20s, [&] { return done >= n; });
    }
};

TEST(Helpers, WorkRunsAtOnceBesideBlockedWorkAndOneThreadServesWorkInTurn)
{
    // Work never waits behind other work: a send whose peer hangs holds only its own helper.
    Gate blocked, quick;
    win::helpers::Run([&] {
        blocked.Wait();
        blocked.Done();
    });
    win::helpers::Run([&] { quick.Done(); });
    EXPECT_TRUE(quick.WaitDone(1));
    EXPECT_EQ(blocked.done, 0);
    blocked.Open();
    ASSERT_TRUE(blocked.WaitDone(1));

    // Work given one piece after another finds an idle helper each time instead of a new
    // thread; the two helpers above are idle now.
    Gate each;
    std::set<std::thread::id> threads;
    const auto allIdle = [] {
        for (int i = 0; i < 20000; ++i) {
            const auto n = win::helpers::Counted();
            if (n.idle == n.alive)
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    };
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(allIdle()); // the last piece's helper is back waiting
        win::helpers::Run([&] {
            {
                std::lock_guard lock(each.mutex);
                threads.insert(std::this_thread::get_id());
            }
            each.Done();
        });
        ASSERT_TRUE(each.WaitDone(i + 1));
    }
    EXPECT_LE(threads.size(), 2u);
    EXPECT_LE(win::helpers::Counted().alive, 2);
}

} // namespace
