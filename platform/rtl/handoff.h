// Work handed to another thread through Qt's event queue (a posted event, a queued call) is
// ordered by Qt's own locks, which ThreadSanitizer does not see: Qt is not built with it. The
// sender marks the hand-over before posting and the receiver marks taking it over before it
// reads what was handed; outside a ThreadSanitizer build both do nothing.
#pragma once

#include <QCoreApplication>
#include <QObject>

#if defined(__SANITIZE_THREAD__)
#define KM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KM_THREAD_SANITIZER 1
#endif
#endif

#ifdef KM_THREAD_SANITIZER
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace rtl {

namespace detail {
// The mark of queued calls: the receiver cannot name a call's functor before reading it. It is
// the application object, the one address every library of the process shares: an inline
// variable of this header would be a copy of each library's own (hidden symbols).
inline const void *queuedCalls()
{
    static char withoutApplication;
    if (const QCoreApplication *app = QCoreApplication::instance())
        return app;
    return &withoutApplication;
}
} // namespace detail

// Before posting `what` (by default: before a queued call).
inline void handOver([[maybe_unused]] const void *what = detail::queuedCalls())
{
#ifdef KM_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(what));
#endif
}

// In the receiving thread, before reading what was handed over.
inline void takeOver([[maybe_unused]] const void *what = detail::queuedCalls())
{
#ifdef KM_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(what));
#endif
}

namespace detail {
// Marks the hand-over when it is moved into Qt's queue, after the call's other captures.
struct HandOverMark
{
    HandOverMark() = default;
    HandOverMark(HandOverMark &&) noexcept { handOver(); }
    HandOverMark(const HandOverMark &) { handOver(); }
};
} // namespace detail

// A call for QMetaObject::invokeMethod across threads: it hands itself over once Qt has stored
// it, so the receiver's taking over (takeOverQueuedCalls) orders its reads after the stores.
template <class Call> auto queuedCall(Call call)
{
    return [call = std::move(call), mark = detail::HandOverMark {}]() mutable { call(); };
}

// Takes over the queued calls of every event the application's thread gets, before the call
// reads its functor. A program built with ThreadSanitizer installs it once its application
// object exists.
inline void takeOverQueuedCalls([[maybe_unused]] QCoreApplication *app)
{
#ifdef KM_THREAD_SANITIZER
    struct Filter : QObject
    {
        using QObject::QObject;
        bool eventFilter(QObject *, QEvent *) override
        {
            takeOver();
            return false;
        }
    };
    app->installEventFilter(new Filter(app));
#endif
}

} // namespace rtl
