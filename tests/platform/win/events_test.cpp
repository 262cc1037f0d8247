/*
 * Checks Win32 events through the API calls: sharing by name, manual against automatic reset, and
 * waits that another thread ends. Where a thread has to be blocked first, the other one spins on
 * win::WaitingCount() until it is nonzero, so the set or the interrupt comes after the wait has
 * begun. That count is not tied to one event, so these tests need no other wait to be in progress.
 */
#include "platform/win/events.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(Events, NamedEventIsSharedByNameWhileAHandleIsOpen)
{
    HANDLE h = CreateEvent(nullptr, TRUE, FALSE, "event kelvo mail");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE again = CreateEvent(nullptr, TRUE, FALSE, "event kelvo mail");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE opened = OpenEvent(EVENT_ALL_ACCESS, FALSE, "event kelvo mail");
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, h);

    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(opened));
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0); // manual reset: stays set
    EXPECT_TRUE(ResetEvent(h));
    EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_TIMEOUT);

    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_TRUE(CloseHandle(opened));
    EXPECT_FALSE(CloseHandle(opened));
    // The name goes with the last of the three handles, and a wait on a closed handle fails
    // instead of timing out.
    EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, FALSE, "event kelvo mail"), nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
}

TEST(Events, AutoResetEventReleasesOneWait)
{
    HANDLE h = CreateEvent(nullptr, FALSE, TRUE);
    // The event starts set; this wait uses up the signal, so the next one finds it clear.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    CloseHandle(h);
}

TEST(Events, AWaitEndsWhenAnotherThreadSetsTheEvent)
{
    HANDLE h = CreateEvent(nullptr, TRUE, FALSE, "handoff");
    std::thread setter([] {
        HANDLE mine = OpenEvent(EVENT_MODIFY_STATE, FALSE, "handoff");
        while (win::WaitingCount() == 0)
            std::this_thread::yield();
        SetEvent(mine);
        CloseHandle(mine);
    });
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(h);
}

TEST(Events, ATestCanInterruptALongWait)
{
    HANDLE h = CreateEvent(nullptr, TRUE, FALSE, "never set");
    // 12345 is no wait result, so a store that did not happen would show.
    std::atomic<DWORD> result = 12345;
    std::thread waiter([&] { result = WaitForSingleObject(h, 3000000); });
    while (win::WaitingCount() == 0)
        std::this_thread::yield();
    win::InterruptWaits();
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    CloseHandle(h);
}
