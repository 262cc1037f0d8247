/*
 * Tests window messages between threads, with window procedures given as lambdas. A message sent
 * from a worker runs on the thread that created the window, so the UI thread has to run its event
 * loop while the worker waits; runEventLoopUntil does that. Posted messages are queued and handled
 * once events are processed. Many lambdas capture locals by reference, so the tests join their
 * workers and release such windows before those locals go away.
 */
#include "platform/rtl/exceptions.h"
#include "platform/win/messages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Runs the UI thread's event loop until done() says so; a wall-clock guard fails a hung test.
template<class Done>
void runEventLoopUntil(Done done)
{
    // The poll timer asks done() about once a millisecond and the guard stops the loop after 10
    // seconds. The final ASSERT leaves only this function, so the caller still goes on to join its
    // worker.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    guard.start(10000);
    // When done() already holds, the loop is not entered.
    if (!done())
        loop.exec();
    ASSERT_FALSE(timedOut) << "the event loop guard ran out";
}

} // namespace

TEST(Messages, SendFromAWorkerBlocksUntilTheUiThreadHandledIt)
{
    std::atomic<bool> workerReturned = false;
    QThread *handledOn = nullptr;
    bool returnedBeforeHandled = true;
    HWND h = win::CreateWindowHandle("TForm", [&](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
        handledOn = QThread::currentThread();
        // Read inside the handler: the flag must still be false here, because the worker sets it
        // after SendMessage returns.
        returnedBeforeHandled = workerReturned.load();
        return msg == WM_USER + 1 ? LRESULT(w * 2) : 0;
    });
    LRESULT result = 0;
    std::thread worker([&] {
        result = SendMessage(h, WM_USER + 1, 21, 0);
        workerReturned = true;
    });
    runEventLoopUntil([&] { return workerReturned.load(); });
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(handledOn, QCoreApplication::instance()->thread());
    EXPECT_FALSE(returnedBeforeHandled);
    win::ReleaseWindowHandle(h);
}

TEST(Messages, CopyDataCrossesThreadsWithinTheProcess)
{
    QString received;
    WPARAM sender = 0;
    HWND h = win::CreateWindowHandle("TForm27", [&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg != WM_COPYDATA)
            return 0;
        const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(l);
        // cbData counts bytes and includes the terminator: a text of 10 units is sent as (10 + 1)
        // * 2 = 22 bytes, and 22 / 2 - 1 gives 10 back. The text is copied because the buffer
        // belongs to the sender.
        received = QString::fromUtf16(static_cast<const char16_t *>(cds->lpData),
                                      cds->cbData / 2 - 1);
        sender = w;
        return 1;
    });
    std::atomic<bool> done = false;
    LRESULT result = 0;
    std::thread worker([&] {
        const QString text = QString::fromUtf8("<dane nazwa_pliku=\"raport.pdf\"/> żółw");
        // The structure points into text, and both live on the worker's stack. That works because
        // SendMessage does not return until the handler has finished with them.
        COPYDATASTRUCT cds{0, DWORD((text.size() + 1) * 2), const_cast<ushort *>(text.utf16())};
        result = SendMessage(h, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&cds));
        done = true;
    });
    runEventLoopUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(sender, 1u);
    EXPECT_EQ(received, QString::fromUtf8("<dane nazwa_pliku=\"raport.pdf\"/> żółw"));
    // WM_COPYDATA cannot be posted: the call would return before the handler had read the sender's
    // buffer.
    EXPECT_FALSE(PostMessage(h, WM_COPYDATA, 0, 0));
    win::ReleaseWindowHandle(h);
}

TEST(Messages, PostedMessagesArriveInOrderFromAnyThread)
{
    std::vector<int> seen;
    HWND h = win::CreateWindowHandle("TForm", [&](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == 0x48E)
            seen.push_back(int(w));
        return 0;
    });
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(PostMessage(h, 0x48E, WPARAM(i), 0));
    });
    // Joining here puts the worker's 0 to 49 in the queue before this thread adds 50 to 99, which
    // makes the expected order certain.
    worker.join();
    for (int i = 50; i < 100; ++i)
        PostMessage(h, 0x48E, WPARAM(i), 0);
    EXPECT_TRUE(seen.empty()); // nothing runs until the loop does
    QCoreApplication::processEvents();
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[i] = i;
    EXPECT_EQ(seen, expected);
    win::ReleaseWindowHandle(h);
}

TEST(Messages, HandlesAreNeverReused)
{
    int calls = 0;
    // Counts the calls. Three DestroyWindow calls bring it to 3, the dead handles add nothing, and
    // the send to the live window returns 4.
    auto proc = [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; };
    std::vector<HWND> handles;
    for (int i = 0; i < 3; ++i) {
        HWND h = win::CreateWindowHandle("TPanel", proc);
        handles.push_back(h);
        EXPECT_TRUE(DestroyWindow(h)); // WM_DESTROY reaches the procedure
    }
    HWND again = win::CreateWindowHandle("TPanel", proc);
    for (HWND old : handles) {
        EXPECT_NE(old, again);
        EXPECT_FALSE(IsWindow(old));
        EXPECT_EQ(SendMessage(old, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessage(old, WM_USER, 0, 0));
    }
    EXPECT_EQ(calls, 3);
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_TRUE(IsWindow(again));
    EXPECT_EQ(SendMessage(again, WM_USER, 0, 0), 4); // same thread: called directly
    win::ReleaseWindowHandle(again);
}

TEST(Messages, AReplacedProcedureCanChainToThePreviousOne)
{
    HWND h = win::CreateWindowHandle("TVirtualStringTree",
                                     [](HWND, UINT, WPARAM w, LPARAM) -> LRESULT { return LRESULT(w); });
    win::WindowProc previous;
    // previous is captured by reference because it gets its value only when SetWindowProc returns,
    // after the lambda is made. It has to outlive the window's use of the new procedure.
    // WM_KEYDOWN is answered here with -1; WM_USER goes on to the old procedure, which returns its
    // WPARAM, 7.
    previous = win::SetWindowProc(h, [&](HWND hw, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_KEYDOWN ? -1 : win::CallWindowProc(previous, hw, m, w, l);
    });
    EXPECT_EQ(SendMessage(h, WM_KEYDOWN, 7, 0), -1);
    EXPECT_EQ(SendMessage(h, WM_USER, 7, 0), 7);
    win::ReleaseWindowHandle(h);
}

TEST(Messages, AWaitingSenderServesMessagesSentToItsOwnWindows)
{
    std::atomic<HWND> workerWindow = nullptr;
    std::atomic<bool> done = false;
    HWND ui = win::CreateWindowHandle("TForm", [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        // Calls back into the worker's window while the worker waits for this answer.
        return msg == WM_USER ? SendMessage(workerWindow.load(), WM_USER + 5, 0, 0) + 1 : 0;
    });
    LRESULT result = 0;
    std::thread worker([&] {
        QThread *workerThread = QThread::currentThread();
        // The handle is stored before the send below, since the UI procedure loads it to call
        // back. The worker is blocked in SendMessage by then and has to serve the nested message
        // itself, or both threads would wait for each other. Served on the worker the answer is 10
        // + 1 = 11; on another thread it would be -100 + 1 = -99.
        workerWindow = win::CreateWindowHandle("TNewProgressForm", [=](HWND, UINT, WPARAM, LPARAM) {
            return QThread::currentThread() == workerThread ? LRESULT(10) : LRESULT(-100);
        });
        result = SendMessage(ui, WM_USER, 0, 0);
        done = true;
    });
    runEventLoopUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(result, 11);
    EXPECT_FALSE(IsWindow(workerWindow.load())); // its thread has ended
    win::ReleaseWindowHandle(ui);
}

TEST(Messages, ExceptionsOfTheProcedureReachTheSender)
{
    HWND h = win::CreateWindowHandle("TForm", [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        throw Exception("z procedury okna");
    });
    std::atomic<bool> done = false;
    QString message;
    std::thread worker([&] {
        try {
            // The procedure throws on the UI thread, and the exception comes out of this call on
            // the worker.
            SendMessage(h, WM_USER, 0, 0);
        } catch (const Exception &e) {
            message = e.Message;
        }
        done = true;
    });
    runEventLoopUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(message, "z procedury okna");

    std::vector<QString> reported;
    // A posted message has no waiting sender to receive the exception, so it goes to this handler.
    // The handler captures a local by reference and is therefore cleared before the test ends.
    win::SetExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception &ex) {
            reported.push_back(ex.Message);
        }
    });
    PostMessage(h, WM_USER, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(reported, std::vector<QString>{"z procedury okna"});
    win::SetExceptionHandler({});
    win::ReleaseWindowHandle(h);
}

TEST(Messages, ATimedOutSendIsWithdrawnBeforeItRuns)
{
    int calls = 0;
    HWND h = win::CreateWindowHandle("TForm", [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        return ++calls;
    });
    DWORD_PTR answer = 99;
    LRESULT ok = 1;
    // The limit is 1 ms, and the UI thread sits in join, so the send must time out. The answer
    // keeps its 99, and the later processEvents must not deliver the withdrawn message.
    std::thread worker([&] { ok = SendMessageTimeout(h, WM_USER, 0, 0, SMTO_BLOCK, 1, &answer); });
    worker.join(); // the UI thread serves nothing meanwhile
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(answer, 99u);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    win::ReleaseWindowHandle(h);
}

TEST(Messages, FindWindowLooksUpCaptionsInThisProcess)
{
    // Both windows have the same class and caption. The one created first is found until its
    // release leaves the second. Class names are compared whole: TForm does not find a TForm27.
    HWND a = win::CreateWindowHandle("TForm27", {});
    HWND b = win::CreateWindowHandle("TForm27", {});
    win::SetWindowCaption(a, "StartKM_rpt");
    win::SetWindowCaption(b, "StartKM_rpt");
    EXPECT_EQ(FindWindow("", "StartKM_rpt"), a);
    EXPECT_EQ(FindWindow("TForm27", ""), a);
    EXPECT_EQ(FindWindow("TForm", "StartKM_rpt"), nullptr);
    win::ReleaseWindowHandle(a);
    EXPECT_EQ(FindWindow("", "StartKM_rpt"), b);
    win::ReleaseWindowHandle(b);
}
