// Not run under ThreadSanitizer: it starts a program with QProcess on the main thread, after
// which ThreadSanitizer no longer sees that thread's locks and takes every later send across
// processes for a race (scripts/test-sanitizers says more).
#include "platform/win/crossprocess.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Gives each test its own runtime folder, named to this process and its peers through
// KM_RUNTIME_DIR, so windows of one test cannot be found by another. The peers are separate
// processes that a test starts, finds by caption and then talks to with window messages.
class CrossProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_folder = m_runtime.path() + "/run";
        // Must be set before StartPeer, since a QProcess inherits the environment as it is when it
        // starts.
        setenv("KM_RUNTIME_DIR", QFile::encodeName(m_folder).constData(), 1);
    }

    void TearDown() override
    {
        // Peers that a test left running, or hanging on purpose, end here. Killing one that has
        // already finished does nothing.
        for (auto &p : m_peers) {
            p->kill();
            p->waitForFinished(10000);
        }
    }

    QProcess *StartPeer(const QString &caption)
    {
        // Held by unique_ptr so that the returned raw pointer stays valid when the vector grows
        // with a later peer.
        m_peers.push_back(std::make_unique<QProcess>());
        QProcess *p = m_peers.back().get();
        p->start(QStringLiteral(KM_WINDOW_PEER), {caption});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // The peer's window once it can be found; null, and a failure, when it never appears.
    static HWND WaitForWindow(const QString &caption, QProcess *peer)
    {
        HWND h = nullptr;
        // The caption alone does not decide: two peers may carry the same one, so the window's
        // process id must match as well.
        const bool found = km::test::WaitUntil(
            [&] {
                h = FindWindow(QString(), caption);
                DWORD pid = 0;
                return h && GetWindowThreadProcessId(h, &pid) && pid == DWORD(peer->processId());
            },
            std::chrono::seconds(20), "the peer's window");
        // On a timeout h may still hold a window of another process, so it is dropped rather than
        // returned.
        return found ? h : nullptr;
    }

    static int Finish(QProcess *peer)
    {
        // The exit code means something only once the process has ended, hence the wait first.
        EXPECT_TRUE(peer->waitForFinished(20000));
        return peer->exitCode();
    }

    // The windows' sockets (a socket is bound under another name before it takes its own).
    QStringList Sockets() const { return QDir(m_folder).entryList({"w*"}, QDir::System); }

    QTemporaryDir m_runtime;
    QString m_folder;
    // Declared last and so destroyed first, before m_runtime removes the folder the peers work in.
    std::vector<std::unique_ptr<QProcess>> m_peers;
};

LRESULT SendText(HWND h, const QString &text)
{
    return win::SendCopyDataText(h, 0, text);
}

} // namespace

TEST_F(CrossProcess, AWindowOfAnotherProcessIsFoundByCaptionAndAnswers)
{
    QProcess *peer = StartPeer("Odbiorca 1");
    HWND h = WaitForWindow("Odbiorca 1", peer);
    ASSERT_NE(h, nullptr);
    // Class and caption must both match: the right caption with another class name finds nothing.
    EXPECT_EQ(FindWindow("TPeerForm", "Odbiorca 1"), h);
    EXPECT_EQ(FindWindow("TForm", "Odbiorca 1"), nullptr);
    EXPECT_TRUE(IsWindow(h));
    // In Qt's permission flags 0x0070 covers the group and 0x0007 everyone else, so neither may
    // have any access.
    EXPECT_EQ(QFileInfo(m_folder).permissions() & 0x0077, 0) << "the runtime folder is private";

    // The peer answers this message with wParam + lParam, here 40 + 2 = 42, which shows that both
    // values cross the process border and the result comes back.
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 40, 2), 42);
    // The answer is the length in UTF-16 units: 6 + 1 + 5 = 12. Counted in UTF-8 bytes it would be
    // 19, so a wrong conversion shows.
    EXPECT_EQ(SendText(h, QString::fromUtf8("zażółć gęślą")), 12);
    DWORD_PTR answer = 0;
    // The return value tells only that the call succeeded; the peer's result, 1 + 1 = 2, comes
    // through the last argument.
    EXPECT_EQ(SendMessageTimeout(h, WM_USER + 1, 1, 1, SMTO_NORMAL, 5000, &answer), 1);
    EXPECT_EQ(answer, 2u);

    // This message makes the peer end with wParam as its exit code. It is posted, not sent, so the
    // test does not wait for an answer from a process that is going away.
    EXPECT_TRUE(PostMessage(h, WM_USER + 4, 7, 0)) << GetLastError();
    EXPECT_EQ(Finish(peer), 7);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(FindWindow(QString(), "Odbiorca 1"), nullptr);
    // A result of 0 could also be a handler's answer, so the last error is what tells a dead
    // window apart.
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 1, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The peer answers "call:" by sending a message back to the named window and returning 1000 plus
// its result. This thread is waiting in SendText at that moment, so unless the wait serves
// incoming messages, each side would wait for the other.
TEST_F(CrossProcess, AWaitingSenderServesMessagesSentToItsOwnWindows)
{
    HWND mine = win::CreateWindowHandle("TTest", [](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        return msg == WM_USER + 9 ? 5 : 0;
    });
    win::SetWindowCaption(mine, "Nadawca");
    // The peer looks the window up by caption, so it has to be findable before the text is sent.
    win::SetWindowFindable(mine, true);
    QProcess *peer = StartPeer("Odbiorca 2");
    HWND h = WaitForWindow("Odbiorca 2", peer);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendText(h, "call:Nadawca"), 1005);
    win::ReleaseWindowHandle(mine);
}

TEST_F(CrossProcess, WhatAHandlerLetsOutOnAPeersMessageGoesToTheExceptionHandler)
{
    int calls = 0;
    HWND mine
        = win::CreateWindowHandle("TTest", [&calls](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
              // The counter goes up only for this message, thanks to the short-circuit, so the
              // first call from the peer throws and the second returns 5.
              if (msg == WM_USER + 9 && ++calls == 1)
                  throw std::runtime_error("handler failed");
              return 5;
          });
    win::SetWindowCaption(mine, "Nadawca 3");
    win::SetWindowFindable(mine, true);
    QStringList handled;
    bool onOwnThread = true;
    // The handler captures locals of this test by reference, so the previous one is put back
    // before they go out of scope.
    const win::ExceptionHandler previous = win::SetExceptionHandler([&](std::exception_ptr e) {
        // Once false it stays false, so a single call on another thread is enough to fail the
        // check below.
        onOwnThread = onOwnThread && QThread::currentThread() == qApp->thread();
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            handled << QString::fromUtf8(x.what());
        }
    });
    QProcess *peer = StartPeer("Odbiorca 3");
    HWND h = WaitForWindow("Odbiorca 3", peer);
    ASSERT_NE(h, nullptr);
    // The peer learns that its message failed; this side handles the exception.
    EXPECT_EQ(SendText(h, "call:Nadawca 3"), 1000);
    // The failed call added nothing to the peer's 1000, and its exception reached the handler
    // exactly once.
    EXPECT_EQ(handled, QStringList { "handler failed" });
    EXPECT_TRUE(onOwnThread);
    // And the window still answers.
    EXPECT_EQ(SendText(h, "call:Nadawca 3"), 1005);
    // The second call returned 5, giving 1000 + 5, and raised nothing new.
    EXPECT_EQ(handled.size(), 1);
    win::SetExceptionHandler(previous);
    win::ReleaseWindowHandle(mine);
}

// Here the peer gets the handle itself in lParam rather than a caption, and sends its message back
// to that handle. One procedure serves both windows, so calls counts whatever reaches either of
// them.
TEST_F(CrossProcess, AHandlePassedInAMessageReachesTheSendersWindow)
{
    int calls = 0;
    auto proc = [&calls](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg != WM_USER + 9)
            return 0;
        ++calls;
        return 5;
    };
    HWND findable = win::CreateWindowHandle("TTest", proc);
    win::SetWindowCaption(findable, "Nadawca 3");
    win::SetWindowFindable(findable, true);
    HWND hidden = win::CreateWindowHandle("TTest", proc);
    // Has a caption but is never made findable, which is the one difference from the window above.
    win::SetWindowCaption(hidden, "Nieznany");
    QProcess *peer = StartPeer("Odbiorca 3");
    HWND h = WaitForWindow("Odbiorca 3", peer);
    ASSERT_NE(h, nullptr);

    EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, reinterpret_cast<LPARAM>(findable)), 1005);
    EXPECT_EQ(calls, 1);
    // A posted message names its sender too; the answer comes back as a send meanwhile.
    EXPECT_TRUE(PostMessage(h, WM_USER + 5, 0, reinterpret_cast<LPARAM>(findable)));
    EXPECT_TRUE(km::test::WaitUntil(
        [&] { return calls >= 2; }, std::chrono::seconds(20), "the posted message's answer"));
    // The wait ends at two or more; this exact check catches an answer delivered twice.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, reinterpret_cast<LPARAM>(hidden)), -2)
        << "a window that is not findable is not reached";
    // No message is being handled at this point, so there is no sender to report and the id is 0.
    EXPECT_EQ(win::MessageSenderProcessId(), 0u);
    EXPECT_EQ(win::FindWindowByHandle(0, findable), findable);
    EXPECT_EQ(win::FindWindowByHandle(DWORD(peer->processId()), reinterpret_cast<HWND>(0x7ff0)),
              nullptr)
        << "a handle that process does not have";
    win::ReleaseWindowHandle(findable);
    win::ReleaseWindowHandle(hidden);
}

// The handle was obtained under the old caption. After the peer renames its window the same handle
// must still answer, take posted messages and be what a search by the new caption returns.
TEST_F(CrossProcess, AHandleFollowsItsWindowWhenTheCaptionChanges)
{
    QProcess *peer = StartPeer("Przed");
    HWND h = WaitForWindow("Przed", peer);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendText(h, "rename:Po"), 0);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 40, 2), 42);
    EXPECT_EQ(FindWindow(QString(), "Przed"), nullptr);
    EXPECT_EQ(FindWindow(QString(), "Po"), h);
    EXPECT_TRUE(PostMessage(h, WM_USER + 4, 7, 0));
    EXPECT_EQ(Finish(peer), 7);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(CrossProcess, APeerThatEndsOrHangsDoesNotHoldTheSender)
{
    QProcess *ending = StartPeer("Konczacy");
    HWND h = WaitForWindow("Konczacy", ending);
    ASSERT_NE(h, nullptr);
    // The peer ends with code 3 before it answers, so the send must come back with 0 and an error
    // instead of waiting on.
    EXPECT_EQ(SendText(h, "exit"), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(Finish(ending), 3);

    QProcess *hanging = StartPeer("Zawieszony");
    h = WaitForWindow("Zawieszony", hanging);
    ASSERT_NE(h, nullptr);
    // A marker value: a send that times out must leave the caller's variable untouched, so it is
    // still 99 afterwards.
    DWORD_PTR answer = 99;
    EXPECT_EQ(win::SendCopyDataTextTimeout(h, 0, "hang", 0, SMTO_NORMAL, 300, &answer), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(answer, 99u);
}

TEST_F(CrossProcess, AWaitForAWindowEndsAsItRegistersOrAsItsProcessEnds)
{
    // Each wait may last long; it must end as the window comes or the process goes, well
    // before its own limit.
    QElapsedTimer since;
    bool gaveUp = false;
    // Latches: once 30 seconds have passed it stays true, even after the timer is restarted. That
    // is well below the 120000 ms limits, so a wait that misses its event is stopped here and
    // shows up in the final check of gaveUp.
    const auto giveUp = [&] { return gaveUp = gaveUp || since.elapsed() > 30000; };
    since.start();
    QProcess *peer = StartPeer("Oczekiwany");
    const DWORD pid = DWORD(peer->processId());
    HWND h = win::WaitForWindow("Oczekiwany", pid, true, 120000, giveUp, 120000);
    ASSERT_NE(h, nullptr);
    DWORD owner = 0;
    EXPECT_TRUE(GetWindowThreadProcessId(h, &owner));
    EXPECT_EQ(owner, pid);

    // A process with no caption ends at once, without a window.
    m_peers.push_back(std::make_unique<QProcess>());
    QProcess *ending = m_peers.back().get();
    ending->start(QStringLiteral(KM_WINDOW_PEER), {});
    ASSERT_TRUE(ending->waitForStarted(10000));
    since.restart();
    EXPECT_EQ(win::WaitForWindow("Nigdy", DWORD(ending->processId()), true, 120000, giveUp, 120000),
        nullptr);
    EXPECT_FALSE(gaveUp);
}

TEST_F(CrossProcess, BadDataBlocksAreRefusedOnBothSides)
{
    QProcess *peer = StartPeer("Odbiorca 3");
    HWND h = WaitForWindow("Odbiorca 3", peer);
    ASSERT_NE(h, nullptr);

    // Refused by the sender before anything leaves the process.
    char16_t one = u'x';
    struct
    {
        const char *what;
        COPYDATASTRUCT block;
    } refused[] = {
        {"larger than the limit", {0, win::MaxCopyDataSize + 1, &one}},
        {"a size without data", {0, 8, nullptr}},
    };
    for (auto &c : refused) {
        // Cleared for each case, so that the error seen below comes from this send and not from
        // the one before.
        SetLastError(0);
        EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&c.block)), 0) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.what;
    }
    // The receiver's own check: two characters with no terminating zero.
    char16_t unterminated[2] = {u'a', u'b'};
    // The size is 4 bytes, even and within the limit, so the sender lets it through. The -1 is
    // therefore the peer's own answer, unlike the 0 of the blocks refused above.
    COPYDATASTRUCT block{0, sizeof(unterminated), unterminated};
    EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block)), -1);

    // A sender that does not keep to the protocol: a block shorter than announced, a block
    // over the limit, a block with a message that carries none.
    const auto found = win::xproc::find(QString(), "Odbiorca 3");
    ASSERT_TRUE(found);
    // Written to the socket as raw bytes, so the order and widths of the fields must match what
    // the receiver reads. The sizes add up to 48 bytes with no padding: four of 4 bytes, then four
    // of 8.
    struct Header
    {
        uint32_t magic, kind, msg, cbData;
        uint64_t target, wParam;
        int64_t lParam;
        uint64_t dwData;
    };
    // Each case differs in the size it announces and the bytes it really sends; the first promises
    // 1000 and delivers 10. The text in what is also searched for in the peer's log at the end, so
    // it has to be part of the message logged there.
    struct
    {
        const char *what;
        UINT msg;
        uint32_t announced;
        int sent;
    } raw[] = {
        {"truncated", WM_COPYDATA, 1000, 10},
        {"larger than", WM_COPYDATA, win::MaxCopyDataSize + 1, 0},
        {"carries none", WM_USER + 1, 4, 4},
    };
    for (const auto &c : raw) {
        DWORD error = 0;
        const int fd = win::xproc::connectTo(*found, &error);
        ASSERT_GE(fd, 0);
        Header header{0x314d4b57, win::xproc::Send, c.msg, c.announced, found->id, 0, 0, 0};
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return; without it
        // SIGPIPE would end the test program.
        ASSERT_EQ(::send(fd, &header, sizeof(header), MSG_NOSIGNAL), ssize_t(sizeof(header)));
        // After these bytes the sending side is shut down, so the receiver meets the end of the
        // stream instead of waiting for the rest of a short block. The reading side stays open for
        // the reply.
        const QByteArray bytes(c.sent, 'z');
        // The receiver may refuse on the header alone and close before the block is sent.
        if (c.sent)
            (void)::send(fd, bytes.constData(), size_t(c.sent), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        struct
        {
            uint32_t magic, status;
            int64_t result;
        } reply{};
        // MSG_WAITALL gathers the whole 16-byte reply even if it comes in pieces. The size is cast
        // to a signed type so that a failed recv, -1, compares as too small and not as a huge
        // number.
        ASSERT_GE(::recv(fd, &reply, sizeof(reply), MSG_WAITALL), ssize_t(sizeof(reply))) << c.what;
        EXPECT_EQ(reply.status, uint32_t(win::xproc::Refused)) << c.what;
        ::close(fd);
    }

    // The receiver goes on serving well-formed messages.
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 2, 3), 5);
    EXPECT_TRUE(PostMessage(h, WM_USER + 4, 0, 0));
    EXPECT_EQ(Finish(peer), 0);
    // Read only after the peer has ended, so the log is complete.
    const QString log = QString::fromLocal8Bit(peer->readAllStandardError());
    EXPECT_TRUE(log.contains("refused: no zero-terminated text")) << qPrintable(log);
    for (const auto &c : raw)
        EXPECT_TRUE(log.contains(c.what)) << c.what << "\n" << qPrintable(log);
}

TEST_F(CrossProcess, TheWindowRegisteredFirstIsFoundAndStaleSocketsGo)
{
    QProcess *first = StartPeer("Blizniak");
    // The second peer starts only after this one is found, which fixes the order of registration
    // that the test depends on.
    ASSERT_NE(WaitForWindow("Blizniak", first), nullptr);
    QProcess *second = StartPeer("Blizniak");
    // A plain search would keep returning the first window, so the second one's arrival is seen by
    // counting sockets.
    ASSERT_TRUE(km::test::WaitUntil(
        [&] { return Sockets().size() >= 2; }, std::chrono::seconds(20), "the second socket"));
    ASSERT_EQ(Sockets().size(), 2);
    DWORD pid = 0;
    GetWindowThreadProcessId(FindWindow(QString(), "Blizniak"), &pid);
    EXPECT_EQ(pid, DWORD(first->processId()));
    // Naming the process reaches the second window, which the search by caption alone passes over.
    HWND ofSecond = win::FindWindowOfProcess(QString(), "Blizniak", DWORD(second->processId()));
    ASSERT_NE(ofSecond, nullptr);
    GetWindowThreadProcessId(ofSecond, &pid);
    EXPECT_EQ(pid, DWORD(second->processId()));
    EXPECT_EQ(win::FindWindowOfProcess(QString(), "Blizniak", 1), nullptr);

    ::kill(pid_t(first->processId()), SIGKILL); // leaves its socket behind
    first->waitForFinished(10000);
    // WaitForWindow insists on the second peer's process id, so this passes only when the killed
    // peer's leftover socket no longer wins the search.
    EXPECT_NE(WaitForWindow("Blizniak", second), nullptr);
    EXPECT_EQ(Sockets().size(), 1) << "the dead window's socket is removed";
}

// Runs within one process, with no peer: the test registers its own window and looks at what a
// search from outside would see, including the process id and the handle's value as id.
TEST_F(CrossProcess, AFindableWindowFollowsItsCaptionAndGoesWithItsHandle)
{
    HWND h = win::CreateWindowHandle("TTest", {});
    win::SetWindowCaption(h, "Stary");
    win::SetWindowFindable(h, true);
    auto found = win::xproc::find(QString(), "Stary");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, DWORD(::getpid()));
    EXPECT_EQ(found->id, uint64_t(reinterpret_cast<uintptr_t>(h)));

    win::SetWindowCaption(h, "Nowy");
    EXPECT_FALSE(win::xproc::find(QString(), "Stary"));
    EXPECT_TRUE(win::xproc::find(QString(), "Nowy"));
    // Still one socket: the registration under the new caption replaces the old one instead of
    // adding to it.
    EXPECT_EQ(Sockets().size(), 1);

    win::ReleaseWindowHandle(h);
    EXPECT_FALSE(win::xproc::find(QString(), "Nowy"));
    EXPECT_TRUE(Sockets().isEmpty());
}

TEST(CopyDataText, TakesOnlyAZeroTerminatedTextWithinTheBlock)
{
    char16_t text[] = u"abc";
    char16_t noZero[] = {u'a', u'b'};
    // Sizes are in bytes. The array u"abc" holds four units, 8 bytes with its zero, so a block of
    // 4 covers only "ab" and has no terminator inside it.
    struct
    {
        COPYDATASTRUCT block;
        bool ok;
        const char *expected;
    } cases[] = {
        {{0, sizeof(text), text}, true, "abc"},
        {{0, 4, text}, false, ""},         // the zero lies past the block
        {{0, sizeof(noZero), noZero}, false, ""},
        {{0, 7, text}, false, ""},         // an odd size
        {{0, 0, text}, false, ""},
        {{0, 8, nullptr}, false, ""},
    };
    for (auto &c : cases) {
        // Fresh for each case, so a refused block must leave it empty and not merely unchanged
        // from the case before.
        QString got;
        EXPECT_EQ(win::CopyDataText(reinterpret_cast<LPARAM>(&c.block), &got), c.ok)
            << c.block.cbData;
        EXPECT_EQ(got, QString(c.expected));
    }
    // With no block and nowhere to put the text, the answer must be a plain false, without either
    // pointer being used.
    EXPECT_FALSE(win::CopyDataText(0, nullptr));
}

// The sender's block carries the kind in wParam, dwData, and the text with its zero, which the
// reading takes whole; with a time limit too.
TEST(CopyDataText, ASentTextArrivesWholeWithItsKindAndData)
{
    struct Got
    {
        WPARAM kind = 0;
        ULONG_PTR data = 0;
        DWORD size = 0;
        QString text;
    } got;
    HWND h = win::CreateWindowHandle("TTest", [&got](HWND, UINT msg, WPARAM w, LPARAM l) {
        if (msg != WM_COPYDATA)
            return LRESULT(0);
        const auto *block = reinterpret_cast<const COPYDATASTRUCT *>(l);
        // The whole record is replaced, with an empty text, before the block is read, so nothing
        // from an earlier send can make a later check pass.
        got = { w, block->dwData, block->cbData, {} };
        return LRESULT(win::CopyDataText(l, &got.text) ? 7 : -1);
    });
    for (const QString &text : { QString(), QString::fromUtf8("zażółć\ngęślą") }) {
        EXPECT_EQ(win::SendCopyDataText(h, 1225, text, 3), 7);
        EXPECT_EQ(got.kind, 1225u);
        EXPECT_EQ(got.data, 3u);
        // One extra unit for the zero, two bytes each: the empty text takes 2 bytes, the
        // 12-character one 26.
        EXPECT_EQ(got.size, DWORD((text.size() + 1) * 2));
        EXPECT_EQ(got.text, text);
        DWORD_PTR answer = 0;
        // Only success is checked here, as any non-zero value; the handler's 7 arrives through
        // answer.
        EXPECT_NE(win::SendCopyDataTextTimeout(h, 1231, text, 0, SMTO_NORMAL, 5000, &answer), 0);
        EXPECT_EQ(answer, 7u);
        EXPECT_EQ(got.kind, 1231u);
        EXPECT_EQ(got.text, text);
    }
    win::ReleaseWindowHandle(h);
}
