/*
 * Drives worker threads from the thread the tests run on, which plays the UI thread. A worker's
 * Synchronize call runs only when that thread serves it, in WaitFor or CheckSynchronize, so a test
 * has to keep serving or the worker stalls. The helper classes record what the worker saw, and the
 * tests read it back after the wait.
 */
#include "platform/vcl/thread.h"

#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>

namespace {

class TCountingThread : public TThread
{
public:
    explicit TCountingThread(bool suspended) : TThread(suspended) { }
    // Appended to only inside synchronized calls, on the UI thread, so it needs no lock; rounds is
    // atomic because a test reads it while the worker counts.
    std::vector<std::thread::id> syncThreads;
    std::atomic<int> rounds{0};
    int steps = 3;

protected:
    void Execute() override
    {
        for (int i = 0; i < steps && !Terminated(); ++i) {
            WaitWhileSuspended();
            Synchronize([this] { syncThreads.push_back(std::this_thread::get_id()); });
            ++rounds;
        }
        ReturnValue = 7;
    }
};

class TThrowingSync : public TThread
{
public:
    TThrowingSync() : TThread(false) { }
    QString caught;

protected:
    void Execute() override
    {
        try {
            Synchronize([] { throw Exception(QStringLiteral("z wątku UI")); });
        } catch (const Exception &e) {
            caught = e.Message;
        }
    }
};

} // namespace

TEST(Thread, WaitForServesSynchronizeCallsOnTheUiThread)
{
    std::unique_ptr<TCountingThread> t(vcl::Create<TCountingThread>(false));
    bool terminated = false;
    t->OnTerminate = [&](TObject *sender) {
        EXPECT_EQ(sender, t.get());
        EXPECT_TRUE(TThread::IsMainThread());
        terminated = true;
    };
    EXPECT_EQ(t->WaitFor(), 7);
    EXPECT_TRUE(t->Finished());
    EXPECT_TRUE(terminated);
    ASSERT_EQ(t->syncThreads.size(), 3u);
    for (auto id : t->syncThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(Thread, SuspendedCreationAndPauseWaitForTheUiThread)
{
    // Created suspended, so that steps is set before Execute can read it.
    std::unique_ptr<TCountingThread> t(vcl::Create<TCountingThread>(true));
    t->steps = 1000000;
    EXPECT_FALSE(t->Started());
    EXPECT_TRUE(t->Suspended());
    t->Resume();
    // Let it run a few rounds, each served here, then pause it.
    while (t->rounds < 3)
        TThread::CheckSynchronize();
    t->Suspend();
    TThread::CheckSynchronize(); // the round in flight, if any
    // The worker may have been served but not yet have counted, so one more round can still appear
    // after this reading.
    const int paused = t->rounds;
    for (int i = 0; i < 50; ++i)
        TThread::CheckSynchronize();
    EXPECT_LE(t->rounds, paused + 1);
    t->Terminate();
    // A paused worker has to be woken to notice Terminate; WaitFor then serves the call it still
    // makes in that round.
    t->Resume();
    t->WaitFor();
    EXPECT_TRUE(t->Finished());
    EXPECT_LT(t->rounds, 1000000);
}

TEST(Thread, ExceptionInSynchronizedCallReachesTheWorker)
{
    std::unique_ptr<TThrowingSync> t(vcl::Create<TThrowingSync>());
    t->WaitFor();
    EXPECT_EQ(t->caught, QStringLiteral("z wątku UI"));
    // Execute caught the exception itself, so nothing escaped to be recorded as fatal.
    EXPECT_FALSE(t->FatalException);
}

TEST(Thread, FreeOnTerminateDeletesOnTheUiThread)
{
    // Where the thread object was deleted, and what it had done by then.
    struct Outcome
    {
        // Kept on the test's stack because the thread object is gone when the results are checked.
        std::thread::id deletedOn;
        int rounds = -1;
        bool terminated = false;
    } outcome;
    class TSelfFreeing : public TCountingThread
    {
    public:
        explicit TSelfFreeing(Outcome &o) : TCountingThread(true), outcome(o) { }
        ~TSelfFreeing() override
        {
            outcome.deletedOn = std::this_thread::get_id();
            outcome.rounds = rounds;
        }
        Outcome &outcome;
    };
    auto *t = vcl::Create<TSelfFreeing>(outcome);
    t->steps = 1;
    t->FreeOnTerminate = true;
    t->OnTerminate = [&](TObject *) { outcome.terminated = true; };
    // Becomes null once the object is destroyed; after Start, t itself may dangle.
    QPointer<QObject> alive(t);
    t->Start();
    ASSERT_TRUE(km::test::WaitUntil([&] { return !alive; }, std::chrono::seconds(10),
        "the thread to free itself"));
    EXPECT_EQ(outcome.deletedOn, std::this_thread::get_id());
    EXPECT_EQ(outcome.rounds, 1);
    EXPECT_TRUE(outcome.terminated);
}
