/*
 * Keeps a process-wide table of event objects, where handles own an event jointly and names merely
 * refer to it. Creating or opening by name adds another handle to a live event, and setting,
 * resetting and waiting look the event up by handle. One mutex guards the whole table, and one
 * condition variable serves the waiters of every event, so each waiter checks its own event again
 * after waking.
 */
#include "platform/win/events.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct Event
{
    bool manualReset = false;
    bool signalled = false;
    QString name;
};

struct Kernel
{
    std::mutex mutex;
    std::condition_variable cv;
    // Raised by InterruptWaits; a wait ends when this differs from the value it saw at its start.
    uint64_t interruptGeneration = 0;
    int waiting = 0;
    uintptr_t nextHandle = 0x100;
    std::map<uintptr_t, std::shared_ptr<Event>> handles;
    // Weak, so that a name alone doesn't keep its event alive; an expired entry counts as no
    // event.
    std::map<QString, std::weak_ptr<Event>> names;
};

Kernel &kernel()
{
    static Kernel k;
    return k;
}

HANDLE newHandle(Kernel &k, std::shared_ptr<Event> e)
{
    // Numbers go 0x100, 0x104, 0x108 and are not handed out again after a close, so a stale handle
    // isn't found.
    const uintptr_t h = k.nextHandle;
    k.nextHandle += 4;
    k.handles[h] = std::move(e);
    return reinterpret_cast<HANDLE>(h);
}

std::shared_ptr<Event> find(Kernel &k, HANDLE h)
{
    auto it = k.handles.find(reinterpret_cast<uintptr_t>(h));
    return it == k.handles.end() ? nullptr : it->second;
}

} // namespace

HANDLE CreateEvent(void *, BOOL manualReset, BOOL initialState, const QString &name)
{
    Kernel &k = kernel();
    std::lock_guard lock(k.mutex);
    if (!name.isEmpty()) {
        auto it = k.names.find(name);
        if (it != k.names.end()) {
            if (auto existing = it->second.lock()) {
                SetLastError(ERROR_ALREADY_EXISTS);
                return newHandle(k, existing);
            }
        }
    }
    auto e = std::make_shared<Event>();
    e->manualReset = manualReset;
    e->signalled = initialState;
    e->name = name;
    if (!name.isEmpty())
        k.names[name] = e;
    SetLastError(ERROR_SUCCESS);
    return newHandle(k, std::move(e));
}

HANDLE OpenEvent(DWORD, BOOL, const QString &name)
{
    Kernel &k = kernel();
    std::lock_guard lock(k.mutex);
    auto it = k.names.find(name);
    if (name.isEmpty() || it == k.names.end() || it->second.expired()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return newHandle(k, it->second.lock());
}

BOOL SetEvent(HANDLE event)
{
    Kernel &k = kernel();
    std::lock_guard lock(k.mutex);
    auto e = find(k, event);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    e->signalled = true;
    // Waking just one thread could pick a waiter on a different event and leave the right one
    // asleep.
    k.cv.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    Kernel &k = kernel();
    std::lock_guard lock(k.mutex);
    auto e = find(k, event);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    e->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs)
{
    Kernel &k = kernel();
    std::unique_lock lock(k.mutex);
    auto e = find(k, object);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const uint64_t generation = k.interruptGeneration;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ++k.waiting;
    // Declared after the lock, so it is destroyed first and the count drops while the mutex is
    // still held, on every return path.
    struct Leave
    {
        int &waiting;
        ~Leave() { --waiting; }
    } leave{k.waiting};
    for (;;) {
        // Tested before interruption and timeout, so a signalled event wins over both. With
        // auto-reset, the first waiter to get the mutex clears the signal and the others sleep on.
        if (e->signalled) {
            if (!e->manualReset)
                e->signalled = false;
            return WAIT_OBJECT_0;
        }
        if (k.interruptGeneration != generation)
            return WAIT_TIMEOUT;
        if (timeoutMs == INFINITE)
            k.cv.wait(lock);
        else if (k.cv.wait_until(lock, deadline) == std::cv_status::timeout && !e->signalled)
            return WAIT_TIMEOUT;
    }
}

BOOL CloseHandle(HANDLE object)
{
    Kernel &k = kernel();
    std::lock_guard lock(k.mutex);
    auto it = k.handles.find(reinterpret_cast<uintptr_t>(object));
    if (it == k.handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Copied first, because erasing the last handle may destroy the event and its name with it.
    const QString name = it->second->name;
    k.handles.erase(it);
    if (!name.isEmpty()) {
        auto n = k.names.find(name);
        if (n != k.names.end() && n->second.expired())
            k.names.erase(n);
    }
    return TRUE;
}

namespace win {

int WaitingCount()
{
    std::lock_guard lock(kernel().mutex);
    return kernel().waiting;
}

void InterruptWaits()
{
    Kernel &k = kernel();
    std::lock_guard lock(k.mutex);
    ++k.interruptGeneration;
    k.cv.notify_all();
}

} // namespace win
