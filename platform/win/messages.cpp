#include "platform/win/messages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

struct ThreadState;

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
    std::shared_ptr<ThreadState> sender;
};

class Dispatcher;

struct ThreadState
{
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<SentMessage>> sent;
    Dispatcher *dispatcher = nullptr; // guarded by the table's mutex
    bool alive = true;                // guarded by the table's mutex
};

struct Window
{
    win::WindowProc proc;
    std::shared_ptr<ThreadState> thread;
    QString className;
    QString caption;
    void *object = nullptr;
};

struct Table
{
    std::mutex mutex;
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
    PostedMessage(HWND h, UINT m, WPARAM w, LPARAM l)
        : QEvent(PostedMessageEvent), hwnd(h), msg(m), wParam(w), lParam(l)
    {}
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

void serveSent(ThreadState &state);
LRESULT deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void reportException(std::exception_ptr error)
{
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
        if (e->type() == ServeSentEvent) {
            serveSent(*m_state);
            return true;
        }
        if (e->type() == PostedMessageEvent) {
            auto *pm = static_cast<PostedMessage *>(e);
            try {
                deliver(pm->hwnd, pm->msg, pm->wParam, pm->lParam);
            } catch (...) {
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
        {
            std::lock_guard lock(table().mutex);
            state->alive = false;
            dispatcher = std::exchange(state->dispatcher, nullptr);
            for (auto it = table().windows.begin(); it != table().windows.end();)
                it = it->second.thread == state ? table().windows.erase(it) : std::next(it);
        }
        delete dispatcher;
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

LRESULT deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    win::WindowProc proc;
    {
        std::lock_guard lock(table().mutex);
        auto it = table().windows.find(key(hwnd));
        if (it == table().windows.end())
            return 0;
        proc = it->second.proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

void serveSent(ThreadState &state)
{
    for (;;) {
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
            m->started = true;
        }
        try {
            m->result = deliver(m->hwnd, m->msg, m->wParam, m->lParam);
        } catch (...) {
            m->error = std::current_exception();
        }
        finishSent(m);
    }
}

// Queues a send to another thread's window and waits; -1 ms waits for good.
bool sendAcross(const std::shared_ptr<ThreadState> &target, HWND hwnd, UINT msg, WPARAM wParam,
                LPARAM lParam, int64_t timeoutMs, LRESULT &result)
{
    auto self = currentThreadState();
    auto m = std::make_shared<SentMessage>();
    m->hwnd = hwnd;
    m->msg = msg;
    m->wParam = wParam;
    m->lParam = lParam;
    m->sender = self;
    {
        std::lock_guard lock(target->mutex);
        target->sent.push_back(m);
        target->cv.notify_all(); // the target may itself be waiting in a send
    }
    {
        std::lock_guard lock(table().mutex);
        if (!target->alive || !target->dispatcher) {
            std::lock_guard tl(target->mutex);
            std::erase(target->sent, m);
            return false;
        }
        QCoreApplication::postEvent(target->dispatcher, new QEvent(ServeSentEvent));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool waitForGood = timeoutMs < 0;
    std::unique_lock lock(self->mutex);
    while (!m->done) {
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
            std::lock_guard tl(target->mutex);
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

bool lookup(HWND hwnd, std::shared_ptr<ThreadState> &thread)
{
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    if (it == table().windows.end())
        return false;
    thread = it->second.thread;
    return true;
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int64_t timeoutMs, bool &ok)
{
    std::shared_ptr<ThreadState> thread;
    ok = false;
    if (!lookup(hwnd, thread)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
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
    if (msg == WM_COPYDATA) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    if (it == table().windows.end() || !it->second.thread->dispatcher) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    QCoreApplication::postEvent(it->second.thread->dispatcher,
                                new PostedMessage(hwnd, msg, wParam, lParam));
    return TRUE;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(hwnd, msg, wParam, lParam);
}

BOOL IsWindow(HWND hwnd)
{
    std::lock_guard lock(table().mutex);
    return table().windows.count(key(hwnd)) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND hwnd)
{
    std::shared_ptr<ThreadState> thread;
    if (!lookup(hwnd, thread)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (thread != t_holder.state) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    deliver(hwnd, WM_DESTROY, 0, 0);
    win::ReleaseWindowHandle(hwnd);
    return TRUE;
}

HWND FindWindow(const QString &className, const QString &caption)
{
    std::lock_guard lock(table().mutex);
    for (const auto &[id, w] : table().windows) {
        if ((className.isEmpty() || w.className == className)
            && (caption.isEmpty() || w.caption == caption))
            return reinterpret_cast<HWND>(id);
    }
    return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD *processId)
{
    if (processId)
        *processId = IsWindow(hwnd) ? DWORD(::getpid()) : 0;
    return IsWindow(hwnd) ? 1 : 0;
}

namespace win {

HWND CreateWindowHandle(const QString &className, WindowProc proc)
{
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

void ReleaseWindowHandle(HWND hwnd)
{
    std::lock_guard lock(table().mutex);
    table().windows.erase(key(hwnd));
}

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
    std::lock_guard lock(table().mutex);
    auto it = table().windows.find(key(hwnd));
    if (it != table().windows.end())
        it->second.caption = caption;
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

ExceptionHandler SetExceptionHandler(ExceptionHandler handler)
{
    std::lock_guard lock(table().mutex);
    return std::exchange(table().exceptionHandler, std::move(handler));
}

} // namespace win
