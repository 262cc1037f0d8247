/*
 * Carries window messages over Qt event loops. One table for the process maps handles to its own
 * windows and to windows of other processes. A send to the calling thread's window is a plain
 * call; for another thread it is queued there while the sender waits on its own condition
 * variable, serving what is sent to it. Windows of other processes are reached through their
 * sockets, and messages from peers come in through sendForPeer and postForPeer. Posts travel as Qt
 * events to the owning thread's dispatcher. Window procedures, exception handlers and socket calls
 * run without the table's mutex.
 */
#include "platform/win/messages.h"

#include "platform/win/crossprocess.h"
#include "platform/win/helpers.h"
#include "platform/win/ipc.h"
#include "platform/win/process.h"

#include "platform/rtl/handoff.h"
#include "platform/rtl/hooks.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

struct ThreadState;

// One send between threads, shared by the waiting sender and the serving thread. `started` and
// `done` are guarded by the sender's mutex; `result` and `error` are written before `done` is set
// under that mutex, so they are complete once the sender sees it.
struct SentMessage
{
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool started = false;
    bool done = false;
    std::exception_ptr error;
    // Whose condition variable is notified when the message is done; for a peer's message, the
    // thread that called sendForPeer.
    std::shared_ptr<ThreadState> sender;
    DWORD senderPid = 0; // another process's message: that process
    // For a message from another process: answers it on the owner's thread, before the owner can
    // go on (and perhaps end the process).
    std::function<void(bool ok, LRESULT result)> answer;
};

class Dispatcher;

// What a thread needs to receive messages. `mutex` guards `sent`, the progress of messages this
// thread itself sent and the outcomes of its sends to other processes. `cv` is notified for all of
// these, so a waiter checks both its own result and `sent` after a wake.
struct ThreadState
{
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<SentMessage>> sent;
    Dispatcher *dispatcher = nullptr; // guarded by the table's mutex
    bool alive = true;                // guarded by the table's mutex
};

// `thread` is set for a window of this process, `remote` for one of another. `object` is a plain
// pointer that the table does not own.
struct Window
{
    win::WindowProc proc;
    std::shared_ptr<ThreadState> thread;
    QString className;
    QString caption;
    void *object = nullptr;
    bool findable = false;
    // A window of another process: no thread here, messages go through its socket.
    std::shared_ptr<const win::xproc::Peer> remote;
};

// Where both are needed, this mutex is taken before a ThreadState's. It is not recursive, so
// functions that take it themselves, such as currentThreadState and IsWindow, must be called
// before it is held.
struct Table
{
    std::mutex mutex;
    // Starts above 0, so no handle is null, and only grows (0x10, 0x14, 0x18), so a released
    // handle does not come to mean a later window.
    uintptr_t nextId = 0x10;
    std::map<uintptr_t, Window> windows;
    win::ExceptionHandler exceptionHandler;
};

Table &table()
{
    static Table t;
    return t;
}

uintptr_t key(HWND hwnd)
{
    return reinterpret_cast<uintptr_t>(hwnd);
}

const QEvent::Type ServeSentEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type PostedMessageEvent = QEvent::Type(QEvent::registerEventType());

class PostedMessage : public QEvent
{
public:
    PostedMessage(HWND h, UINT m, WPARAM w, LPARAM l, DWORD pid = 0)
        : QEvent(PostedMessageEvent), hwnd(h), msg(m), wParam(w), lParam(l), senderPid(pid)
    {}
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    DWORD senderPid;
};

// The process whose message the thread's window procedure is handling (0: this process's).
thread_local DWORD t_senderPid = 0;

void serveSent(ThreadState &state);
LRESULT deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid = 0);

void reportException(std::exception_ptr error)
{
    // Copied out so that the handler runs unlocked and may itself send messages or set another
    // handler.
    win::ExceptionHandler handler;
    {
        std::lock_guard lock(table().mutex);
        handler = table().exceptionHandler;
    }
    if (handler) {
        handler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning("Unhandled exception in a window procedure: %s", e.what());
    } catch (...) {
        qWarning("Unhandled exception in a window procedure");
    }
}

// Lives in its thread and turns queued work into window procedure calls there.
class Dispatcher : public QObject
{
public:
    explicit Dispatcher(std::shared_ptr<ThreadState> state) : m_state(std::move(state)) {}

    bool event(QEvent *e) override
    {
        // The other end of the handOver done before each postEvent in these functions.
        rtl::takeOver(e);
        if (e->type() == ServeSentEvent) {
            // May find nothing left: a wait in sendAcross or sendRemote can have served the queue
            // before this event arrived.
            serveSent(*m_state);
            return true;
        }
        if (e->type() == PostedMessageEvent) {
            auto *pm = static_cast<PostedMessage *>(e);
            try {
                deliver(pm->hwnd, pm->msg, pm->wParam, pm->lParam, pm->senderPid);
            } catch (...) {
                // Nobody waits for a posted message, so its exception ends here instead of passing
                // into Qt's event loop.
                reportException(std::current_exception());
            }
            return true;
        }
        return QObject::event(e);
    }

private:
    std::shared_ptr<ThreadState> m_state;
};

void finishSent(const std::shared_ptr<SentMessage> &m)
{
    // Set and notified under the sender's mutex, so the wake cannot fall between the sender's look
    // at `done` and its wait.
    std::lock_guard lock(m->sender->mutex);
    m->done = true;
    m->sender->cv.notify_all();
}

// The thread's state; at the thread's end its windows go and pending sends answer 0.
struct ThreadHolder
{
    std::shared_ptr<ThreadState> state;

    ~ThreadHolder()
    {
        if (!state)
            return;
        Dispatcher *dispatcher = nullptr;
        std::vector<uintptr_t> published;
        {
            // Others post to the dispatcher while holding this mutex. Once it is taken out here
            // nobody can reach it any more, and only then may it be deleted below.
            std::lock_guard lock(table().mutex);
            state->alive = false;
            dispatcher = std::exchange(state->dispatcher, nullptr);
            for (auto it = table().windows.begin(); it != table().windows.end();) {
                if (it->second.thread != state) {
                    ++it;
                    continue;
                }
                if (it->second.findable)
                    published.push_back(it->first);
                it = table().windows.erase(it);
            }
        }
        for (uintptr_t id : published)
            win::xproc::withdraw(id);
        delete dispatcher;
        // These senders wake with `done` set and the result still 0. A sender that queues after
        // the swap finds `alive` false and takes its message back itself.
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard lock(state->mutex);
            pending.swap(state->sent);
        }
        for (auto &m : pending)
            finishSent(m);
    }
};

thread_local ThreadHolder t_holder;

// Made on first use, when the thread creates a window or starts a send that has to wait. The
// dispatcher is created on the calling thread and as a QObject belongs to it, so events posted to
// it run in that thread's event loop.
std::shared_ptr<ThreadState> currentThreadState()
{
    if (!t_holder.state) {
        auto state = std::make_shared<ThreadState>();
        auto *dispatcher = new Dispatcher(state); // deleted by ThreadHolder at thread end
        std::lock_guard lock(table().mutex);
        state->dispatcher = dispatcher;
        t_holder.state = state;
    }
    return t_holder.state;
}

LRESULT deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid)
{
    // Copied out of the table so that the procedure runs unlocked: it may send, create windows,
    // replace itself or release its own window while it runs.
    win::WindowProc proc;
    {
        std::lock_guard lock(table().mutex);
        auto it = table().windows.find(key(hwnd));
        if (it == table().windows.end())
            return 0;
        proc = it->second.proc;
    }
    if (!proc)
        return 0;
    // Puts the previous sender back even when the procedure throws. If a message of process 500 is
    // being handled and its procedure sends to a window of its own thread, the inner call sees 0
    // and the outer one sees 500 again afterwards.
    struct SenderScope
    {
        DWORD previous;
        explicit SenderScope(DWORD pid) : previous(std::exchange(t_senderPid, pid)) {}
        ~SenderScope() { t_senderPid = previous; }
    } scope(senderPid);
    return proc(hwnd, msg, wParam, lParam);
}

void serveSent(ThreadState &state)
{
    for (;;) {
        // One message at a time, oldest first, and taken out before it runs: a procedure that
        // sends in turn comes back here through its own wait and must find only what is still to
        // be served.
        std::shared_ptr<SentMessage> m;
        {
            std::lock_guard lock(state.mutex);
            if (state.sent.empty())
                return;
            m = state.sent.front();
            state.sent.pop_front();
        }
        {
            std::lock_guard lock(m->sender->mutex);
            // Set before the procedure runs: from here on a timeout in sendAcross no longer gives
            // the message up.
            m->started = true;
        }
        try {
            m->result = deliver(m->hwnd, m->msg, m->wParam, m->lParam, m->senderPid);
        } catch (...) {
            // Kept for the sending thread, where sendAcross throws it again; the result stays 0.
            m->error = std::current_exception();
        }
        std::exception_ptr unhandled;
        if (m->answer) {
            m->answer(!m->error, m->result);
            // Sent by another process: nobody here called, so the handler of unhandled
            // exceptions takes it, once the peer has its answer.
            unhandled = std::exchange(m->error, nullptr);
        }
        finishSent(m);
        if (unhandled)
            reportException(unhandled);
    }
}

// Queues a send to another thread's window and waits; -1 ms waits for good.
bool sendAcross(const std::shared_ptr<ThreadState> &target, HWND hwnd, UINT msg, WPARAM wParam,
                LPARAM lParam, int64_t timeoutMs, LRESULT &result,
                std::function<void(bool, LRESULT)> answer = {}, DWORD senderPid = 0)
{
    // Returns false when the target thread has ended, or when time ran out before the message was
    // begun. If the thread ends later, while the message is still queued, the call returns true
    // with a result of 0. An exception of the window procedure comes out of this call.
    auto self = currentThreadState();
    auto m = std::make_shared<SentMessage>();
    m->answer = std::move(answer);
    m->senderPid = senderPid;
    m->hwnd = hwnd;
    m->msg = msg;
    m->wParam = wParam;
    m->lParam = lParam;
    m->sender = self;
    {
        // Queued before `alive` is checked below: if the thread ends after that check,
        // ThreadHolder finds the message in the queue and finishes it, so the wait cannot hang.
        std::lock_guard lock(target->mutex);
        target->sent.push_back(m);
        target->cv.notify_all(); // the target may itself be waiting in a send
    }
    {
        // Held until the event is posted, so that the dispatcher cannot be deleted in between.
        std::lock_guard lock(table().mutex);
        if (!target->alive || !target->dispatcher) {
            std::lock_guard tl(target->mutex);
            std::erase(target->sent, m);
            return false;
        }
        auto *serve = new QEvent(ServeSentEvent);
        rtl::handOver(serve);
        QCoreApplication::postEvent(target->dispatcher, serve);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool waitForGood = timeoutMs < 0;
    std::unique_lock lock(self->mutex);
    while (!m->done) {
        // Serving here keeps two threads that send to each other from both waiting for good. The
        // lock is let go because serveSent takes this same mutex, and `done` is looked at again
        // afterwards.
        if (!self->sent.empty()) {
            lock.unlock();
            serveSent(*self);
            lock.lock();
            continue;
        }
        if (waitForGood) {
            self->cv.wait(lock);
        } else if (self->cv.wait_until(lock, deadline) == std::cv_status::timeout && !m->done) {
            if (m->started) {
                // Already running: its parameters are in use, so see it through.
                waitForGood = true;
                continue;
            }
            // Not begun yet: take it back, its parameters must not outlive this call.
            lock.unlock();
            // The own mutex is free by now: two threads timing out on each other would otherwise
            // each hold one mutex and wait for the other.
            std::lock_guard tl(target->mutex);
            // Something erased means the target had not taken the message yet. Nothing erased
            // means it was taken after `started` was looked at above, so the call has to wait for
            // it after all.
            if (std::erase(target->sent, m) > 0)
                return false;
            lock.lock(); // taken meanwhile: it finishes soon
            waitForGood = true;
        }
    }
    if (m->error)
        std::rethrow_exception(m->error);
    result = m->result;
    return true;
}

// Leaves `thread` null for a window of another process; a caller that passes no `remote`
// recognises such a window by that.
bool lookup(HWND hwnd, std::shared_ptr<ThreadState> &thread,
            std::shared_ptr<const win::xproc::Peer> *remote = nullptr)
{
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    if (it == table().windows.end())
        return false;
    thread = it->second.thread;
    if (remote)
        *remote = it->second.remote;
    return true;
}

// A window of another process whose caption changed listens under another name now: the same
// window of the same process is looked up again, and the handle follows it.
std::shared_ptr<const win::xproc::Peer> relocated(HWND hwnd, const win::xproc::Peer &peer)
{
    if (!win::IsProcessRunning(peer.pid))
        return nullptr;
    const auto found = win::xproc::findByHandle(peer.pid, peer.id);
    if (!found)
        return nullptr;
    auto now = std::make_shared<const win::xproc::Peer>(*found);
    // The search ran unlocked, so the handle may have been released meanwhile; then there is no
    // entry to update and the send fails.
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    if (it == table().windows.end() || !it->second.remote)
        return nullptr;
    it->second.remote = now;
    it->second.caption = now->caption;
    return now;
}

// A send to a window of another process. The socket's reply is awaited on a helper thread so
// that this thread keeps serving messages sent to its own windows, as a cross-thread send does.
bool sendRemote(HWND hwnd, win::xproc::Peer peer, UINT msg, WPARAM wParam, LPARAM lParam,
                int64_t timeoutMs, LRESULT &result)
{
    win::xproc::Request request;
    request.kind = win::xproc::Send;
    request.target = peer.id;
    request.msg = msg;
    request.wParam = wParam;
    request.lParam = lParam;
    // The block's address means nothing in another process, so its bytes travel as the payload and
    // lParam goes as 0. A block of 16777216 bytes (16 * 1024 * 1024) still passes, one byte more
    // does not; a block of size 0 may have a null pointer.
    if (msg == WM_COPYDATA) {
        const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
        if (!cds || (cds->cbData > 0 && !cds->lpData) || cds->cbData > win::MaxCopyDataSize) {
            qWarning("WM_COPYDATA to \"%s\" refused: %s", qPrintable(peer.caption),
                     !cds ? "no data block"
                          : cds->cbData > win::MaxCopyDataSize ? "its block is too large"
                                                               : "its block has no data");
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        request.lParam = 0;
        request.dwData = cds->dwData;
        request.payload = QByteArray(static_cast<const char *>(cds->lpData), cds->cbData);
    }
    DWORD error = 0;
    // There is one retry: if the window listens elsewhere by now, relocated updates the table and
    // `peer`, which is a copy for this reason, and the second connect goes to the new place.
    int fd = win::xproc::connectTo(peer, &error);
    if (fd < 0) {
        if (const auto now = relocated(hwnd, peer)) {
            peer = *now;
            fd = win::xproc::connectTo(peer, &error);
        }
    }
    if (fd < 0) {
        SetLastError(error);
        return false;
    }
    // Shared with the helper and guarded by this thread's mutex, so one condition variable wakes
    // the loop below both for the reply and for messages sent to this thread.
    struct Outcome
    {
        bool done = false;
        bool ok = false;
        win::xproc::Reply reply;
        QString error;
    };
    auto self = currentThreadState();
    auto outcome = std::make_shared<Outcome>();
    win::helpers::Run([fd, request = std::move(request), outcome, self] {
        // The exchange fills locals, and the mutex is taken only to hand them over. Held during
        // the exchange, it would keep other threads from queueing messages here and this one from
        // serving them.
        win::xproc::Reply reply;
        QString error;
        const bool ok = win::xproc::exchange(fd, request, &reply, &error);
        std::lock_guard lock(self->mutex);
        outcome->ok = ok;
        outcome->reply = reply;
        outcome->error = error;
        outcome->done = true;
        self->cv.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    {
        std::unique_lock lock(self->mutex);
        while (!outcome->done) {
            if (!self->sent.empty()) {
                lock.unlock();
                serveSent(*self);
                lock.lock();
                continue;
            }
            // After a timeout the loop goes on, now without a deadline, until the helper reports
            // back: closing the descriptor while the helper still uses it could give its number to
            // another file. Messages sent to this thread are served in that time too.
            if (timeoutMs < 0 || timedOut) {
                self->cv.wait(lock);
            } else if (self->cv.wait_until(lock, deadline) == std::cv_status::timeout
                       && !outcome->done) {
                // The peer keeps whatever it already read; the helper ends with the socket.
                timedOut = true;
                ::shutdown(fd, SHUT_RDWR);
            }
        }
    }
    // The helper is done with the socket once it said so.
    ::close(fd);
    // Looked at before `ok`, so that an exchange broken off by the shutdown above is reported as a
    // timeout and not as a bad handle.
    if (timedOut) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    if (!outcome->ok) {
        qWarning("Message 0x%x to \"%s\" (process %u) failed: %s", msg, qPrintable(peer.caption),
                 unsigned(peer.pid), qPrintable(outcome->error));
        SetLastError(outcome->reply.status == win::xproc::Refused ? ERROR_INVALID_DATA
                                                                   : ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    result = outcome->reply.result;
    return true;
}

bool postRemote(HWND hwnd, win::xproc::Peer peer, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD error = 0;
    int fd = win::xproc::connectTo(peer, &error);
    if (fd < 0) {
        if (const auto now = relocated(hwnd, peer)) {
            peer = *now;
            fd = win::xproc::connectTo(peer, &error);
        }
    }
    if (fd < 0) {
        qWarning("Message 0x%x cannot be posted to \"%s\": its process is gone", msg,
                 qPrintable(peer.caption));
        SetLastError(error);
        return false;
    }
    win::xproc::Request request;
    request.kind = win::xproc::Post;
    request.target = peer.id;
    request.msg = msg;
    request.wParam = wParam;
    request.lParam = lParam;
    win::xproc::Reply reply;
    QString why;
    // Unlike in sendRemote, the exchange runs on the calling thread. Success needs both a
    // completed exchange and a reply whose result is not 0.
    const bool ok = win::xproc::exchange(fd, request, &reply, &why) && reply.result;
    ::close(fd);
    if (!ok) {
        qWarning("Message 0x%x posted to \"%s\" (process %u) failed: %s", msg,
                 qPrintable(peer.caption), unsigned(peer.pid), qPrintable(why));
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return ok;
}

} // namespace

// Takes in a message that came from another process. It blocks the calling thread without a time
// limit until the window's thread is done; the outcome goes out through `answer`, so the local
// result is dropped. False for an unknown handle, for a window that belongs to another process,
// and when the owning thread has ended.
bool win::xproc::sendForPeer(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                             std::function<void(bool ok, LRESULT result)> answer, DWORD senderPid)
{
    std::shared_ptr<ThreadState> thread;
    if (!lookup(hwnd, thread) || !thread)
        return false;
    LRESULT result = 0;
    return sendAcross(thread, hwnd, msg, wParam, lParam, -1, result, std::move(answer),
                      senderPid);
}

bool win::xproc::postForPeer(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid)
{
    // Held across postEvent so that ThreadHolder cannot delete the dispatcher meanwhile. A window
    // of another process is refused here, not passed on.
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    if (it == table().windows.end() || it->second.remote || !it->second.thread
        || !it->second.thread->dispatcher)
        return false;
    auto *posted = new PostedMessage(hwnd, msg, wParam, lParam, senderPid);
    rtl::handOver(posted);
    QCoreApplication::postEvent(it->second.thread->dispatcher, posted);
    return true;
}

namespace {

// The handle of this process's table for a window found through its socket.
HWND remoteHandle(const win::xproc::Peer &peer)
{
    // For a window of this process the peer's id is the handle itself, and no new entry is made.
    // IsWindow takes the table's mutex, so this comes before the lock.
    if (peer.pid == DWORD(::getpid()))
        return IsWindow(reinterpret_cast<HWND>(peer.id)) ? reinterpret_cast<HWND>(peer.id)
                                                         : nullptr;
    std::lock_guard lock(table().mutex);
    // A window already known by process, id and socket path keeps its handle, so finding it twice
    // gives equal handles.
    for (const auto &[id, w] : table().windows) {
        if (w.remote && w.remote->pid == peer.pid && w.remote->id == peer.id
            && w.remote->socketPath == peer.socketPath) {
            if (w.remote->caption != peer.caption)
                table().windows[id].remote = std::make_shared<const win::xproc::Peer>(peer);
            return reinterpret_cast<HWND>(id);
        }
    }
    // Such windows share the numbering with this process's own: window 0x10 of another process may
    // be 0x1c here, while `remote->id` keeps the number it has there.
    const uintptr_t id = table().nextId;
    table().nextId += 4;
    Window &w = table().windows[id];
    w.className = peer.className;
    w.caption = peer.caption;
    w.remote = std::make_shared<const win::xproc::Peer>(peer);
    return reinterpret_cast<HWND>(id);
}

// Picks the way by the window's owner. `ok` tells a failed send from a result that happens to be
// 0; on failure the last error is set.
LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int64_t timeoutMs, bool &ok)
{
    std::shared_ptr<ThreadState> thread;
    std::shared_ptr<const win::xproc::Peer> remote;
    ok = false;
    if (!lookup(hwnd, thread, &remote)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (remote) {
        LRESULT result = 0;
        ok = sendRemote(hwnd, *remote, msg, wParam, lParam, timeoutMs, result);
        return ok ? result : 0;
    }
    // Called directly, since a thread that queued a message to itself would wait for itself. No
    // time limit applies to such a call.
    if (thread == t_holder.state) {
        ok = true;
        return deliver(hwnd, msg, wParam, lParam);
    }
    LRESULT result = 0;
    ok = sendAcross(thread, hwnd, msg, wParam, lParam, timeoutMs, result);
    if (!ok)
        SetLastError(ERROR_TIMEOUT);
    return ok ? result : 0;
}

} // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    bool ok = false;
    return send(hwnd, msg, wParam, lParam, -1, ok);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(hwnd, msg, wParam, lParam);
}

// The flags are not used. The time is unsigned and widened to 64 bits, so 4294967295 does not turn
// into the -1 that waits for good but means about 49.7 days. `*result` is left as it was when the
// send fails.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                           DWORD_PTR *result)
{
    bool ok = false;
    const LRESULT r = send(hwnd, msg, wParam, lParam, timeoutMs, ok);
    if (ok && result)
        *result = DWORD_PTR(r);
    return ok ? 1 : 0;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The block behind lParam belongs to the caller and may be gone once this call returns, so it
    // cannot wait in a queue.
    if (msg == WM_COPYDATA) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<ThreadState> thread;
    std::shared_ptr<const win::xproc::Peer> remote;
    if (lookup(hwnd, thread, &remote) && remote)
        return postRemote(hwnd, *remote, msg, wParam, lParam) ? TRUE : FALSE;
    // lookup let go of the mutex so that postRemote could use its socket unlocked. A local window
    // is looked up again, as it may have gone since, and this time the mutex is held until the
    // event is posted.
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    if (it == table().windows.end() || !it->second.thread || !it->second.thread->dispatcher) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto *posted = new PostedMessage(hwnd, msg, wParam, lParam);
    rtl::handOver(posted);
    QCoreApplication::postEvent(it->second.thread->dispatcher, posted);
    return TRUE;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(hwnd, msg, wParam, lParam);
}

BOOL IsWindow(HWND hwnd)
{
    // Copied out because the checks below run unlocked; relocated takes the table's mutex itself.
    // It is asked only when the known socket does not answer, and saves the handle of a window
    // that merely changed its caption.
    std::shared_ptr<const win::xproc::Peer> remote;
    {
        std::lock_guard lock(table().mutex);
        auto it = table().windows.find(key(hwnd));
        if (it == table().windows.end())
            return FALSE;
        remote = it->second.remote;
    }
    return !remote || win::xproc::alive(*remote) || relocated(hwnd, *remote) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND hwnd)
{
    std::shared_ptr<ThreadState> thread;
    if (!lookup(hwnd, thread)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A window can be destroyed only by the thread that created it; one of another process has no
    // `thread` and is refused as well.
    if (!thread || thread != t_holder.state) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Delivered while the handle is still in the table, so the procedure is found and can still
    // use the window. If it releases the handle itself, the call below finds nothing and returns.
    deliver(hwnd, WM_DESTROY, 0, 0);
    win::ReleaseWindowHandle(hwnd);
    return TRUE;
}

HWND FindWindow(const QString &className, const QString &caption)
{
    {
        // The process's own windows come first, findable or not, in the order of their handles and
        // so of their creation. An empty class name or caption matches any window.
        std::lock_guard lock(table().mutex);
        for (const auto &[id, w] : table().windows) {
            if (!w.remote && (className.isEmpty() || w.className == className)
                && (caption.isEmpty() || w.caption == caption))
                return reinterpret_cast<HWND>(id);
        }
    }
    // Windows of other processes are looked up by caption, so without one the search ends here.
    if (caption.isEmpty())
        return nullptr;
    const auto peer = win::xproc::find(className, caption);
    return peer ? remoteHandle(*peer) : nullptr;
}

// The return value only tells whether the handle is known, 1 or 0; it is not a thread's id. For an
// unknown handle `*processId` becomes 0.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD *processId)
{
    DWORD pid = 0;
    {
        std::lock_guard lock(table().mutex);
        auto it = table().windows.find(key(hwnd));
        if (it != table().windows.end())
            pid = it->second.remote ? it->second.remote->pid : DWORD(::getpid());
    }
    if (processId)
        *processId = pid;
    return pid ? 1 : 0;
}

namespace win {

HWND CreateWindowHandle(const QString &className, WindowProc proc)
{
    // Called before the lock, since it takes the same mutex on the thread's first use. It also
    // ties the window to the calling thread: messages from elsewhere run there, and the window
    // goes when that thread ends.
    auto state = currentThreadState();
    std::lock_guard lock(table().mutex);
    const uintptr_t id = table().nextId;
    table().nextId += 4; // handles look like the original's: small multiples of four
    Window &w = table().windows[id];
    w.proc = std::move(proc);
    w.thread = std::move(state);
    w.className = className;
    return reinterpret_cast<HWND>(id);
}

// Drops the window without a message to its procedure and without a check of the calling thread.
// An unknown handle is ignored, so a second release does nothing.
void ReleaseWindowHandle(HWND hwnd)
{
    bool findable = false;
    {
        std::lock_guard lock(table().mutex);
        auto it = table().windows.find(key(hwnd));
        if (it == table().windows.end())
            return;
        findable = it->second.findable;
        table().windows.erase(it);
    }
    if (findable)
        xproc::withdraw(key(hwnd));
}

// Gives back the procedure it replaces, so the new one can pass messages on through
// CallWindowProc. A call already running goes on with the old one, as deliver works on a copy.
WindowProc SetWindowProc(HWND hwnd, WindowProc proc)
{
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    if (it == table().windows.end())
        return {};
    return std::exchange(it->second.proc, std::move(proc));
}

WindowProc GetWindowProc(HWND hwnd)
{
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    return it == table().windows.end() ? WindowProc() : it->second.proc;
}

LRESULT CallWindowProc(const WindowProc &proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

void SetWindowCaption(HWND hwnd, const QString &caption)
{
    QString className;
    {
        std::lock_guard lock(table().mutex);
        auto it = table().windows.find(key(hwnd));
        // An unchanged caption ends here and is not published again; the caption of another
        // process's window is not this process's to change.
        if (it == table().windows.end() || it->second.remote || it->second.caption == caption)
            return;
        it->second.caption = caption;
        if (!it->second.findable)
            return;
        className = it->second.className;
    }
    // Published again under the same handle, so that other processes find the window by its new
    // caption. The names were copied so that this can run unlocked.
    xproc::publish(key(hwnd), className, caption);
}

void SetWindowFindable(HWND hwnd, bool findable)
{
    QString className, caption;
    {
        std::lock_guard lock(table().mutex);
        auto it = table().windows.find(key(hwnd));
        // Asking for the state the window already has does nothing, so a repeated call neither
        // publishes nor withdraws again.
        if (it == table().windows.end() || it->second.remote || it->second.findable == findable)
            return;
        it->second.findable = findable;
        className = it->second.className;
        caption = it->second.caption;
    }
    if (findable)
        xproc::publish(key(hwnd), className, caption);
    else
        xproc::withdraw(key(hwnd));
}

QString WindowCaption(HWND hwnd)
{
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    return it == table().windows.end() ? QString() : it->second.caption;
}

QString WindowClassName(HWND hwnd)
{
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    return it == table().windows.end() ? QString() : it->second.className;
}

// The pointer is kept as given; whoever sets it keeps the object alive as long as WindowObject may
// hand it out.
void SetWindowObject(HWND hwnd, void *object)
{
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    if (it != table().windows.end())
        it->second.object = object;
}

void *WindowObject(HWND hwnd)
{
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    return it == table().windows.end() ? nullptr : it->second.object;
}

DWORD MessageSenderProcessId()
{
    return t_senderPid;
}

HWND FindWindowByHandle(DWORD pid, HWND handle)
{
    if (pid == 0 || pid == DWORD(::getpid()))
        return IsWindow(handle) ? handle : nullptr;
    if (!handle)
        return nullptr;
    // Each process numbers its windows itself, so 0x10 from there may be another window here, or
    // none. The pair of process and handle is looked up, and the result is a handle from this
    // process's table.
    const auto peer = xproc::findByHandle(pid, key(handle));
    return peer ? remoteHandle(*peer) : nullptr;
}

HWND FindWindowOfProcess(const QString &className, const QString &caption, DWORD pid)
{
    if (pid == DWORD(::getpid()))
        return FindWindow(className, caption);
    if (caption.isEmpty() || pid == 0)
        return nullptr;
    const auto peer = xproc::find(className, caption, pid);
    return peer ? remoteHandle(*peer) : nullptr;
}

HWND WaitForWindow(const QString &caption, DWORD pid, bool onlyOfProcess, unsigned timeoutMs,
    const std::function<bool()> &meanwhile, unsigned meanwhileMs)
{
    ProcessHandle process;
    // With pid 0 the handle stays empty, which the other overload takes as no process to watch.
    if (pid) {
        ProcessName name = ProcessName::Of(pid);
        name.pid = pid;
        process = ProcessHandle::Attach(name);
    }
    return WaitForWindow(caption, process, onlyOfProcess, timeoutMs, meanwhile, meanwhileMs);
}

HWND WaitForWindow(const QString &caption, const ProcessHandle &process, bool onlyOfProcess,
    unsigned timeoutMs, const std::function<bool()> &meanwhile, unsigned meanwhileMs)
{
    const bool watched = !process.IsEmpty();
    const auto find = [&] {
        return onlyOfProcess ? FindWindowOfProcess(QString(), caption, DWORD(process.Pid()))
                             : FindWindow(QString(), caption);
    };
    // Watching starts only when a look fails, and is followed by another look, so a window that
    // registers in between still wakes it.
    std::optional<xproc::RegistrationWatch> watch;
    const uint64_t end = GetTickCount64() + timeoutMs;
    HWND found = nullptr;
    // With a timeout of 250 ms, no `meanwhile` and no working watch, it looks twice at 0 ms, as
    // the watch starts between the two, then at about 100, 200 and 250 ms. The time is checked
    // after a look, so the last look comes once the time is up. A timeout of 0 gives a single
    // look.
    for (;;) {
        found = find();
        // The process is asked only after a look failed, so a window that was found counts even if
        // its process is just ending.
        if (found || (watched && !process.IsRunning()))
            break;
        const uint64_t now = GetTickCount64();
        if (now >= end || (meanwhile && meanwhile()))
            break;
        if (!watch) {
            watch.emplace();
            continue;
        }
        uint64_t wait = end - now;
        if (meanwhile)
            wait = std::min<uint64_t>(wait, meanwhileMs);
        // Without a watch (or a handle on the process) only a period is left to wake on.
        const int processFd = process.PollDescriptor();
        if (watch->fd() < 0 || (watched && processFd < 0))
            wait = std::min<uint64_t>(wait, 100);
        if (rtl::VirtualTime::active()) {
            Sleep(DWORD(wait)); // a virtual clock moves only when slept on
            continue;
        }
        // poll passes over an entry with a negative descriptor, so a missing watch or process
        // needs no case of its own.
        pollfd fds[2] = { { watch->fd(), POLLIN, 0 }, { processFd, POLLIN, 0 } };
        // Capped because poll takes an int: 4294967295 would become -1, a wait without end. A wait
        // cut short only means another turn of the loop. Draining keeps a registration already
        // seen from ending the next poll at once.
        if (::poll(fds, 2, int(std::min<uint64_t>(wait, INT_MAX))) > 0)
            watch->drain();
    }
    return found;
}

// Returns the handler it replaces, so a caller can put it back later. With an empty handler,
// reportException logs a warning instead.
ExceptionHandler SetExceptionHandler(ExceptionHandler handler)
{
    std::lock_guard lock(table().mutex);
    return std::exchange(table().exceptionHandler, std::move(handler));
}

} // namespace win
