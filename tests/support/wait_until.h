// Waiting on real worker threads in a test: serve the UI thread's queued work (Synchronize
// calls, posted events) until a condition holds, and fail the test when it still does not
// after the deadline, rather than carrying on or hanging.
#pragma once

#include "platform/vcl/thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>

namespace km::test {

// Whether `condition` came true; a timeout adds a test failure naming `what`.
template <class Condition>
bool WaitUntil(Condition &&condition, std::chrono::milliseconds deadline = std::chrono::seconds(10),
    const char *what = "the awaited condition")
{
    QDeadlineTimer timer(deadline);
    while (!condition()) {
        if (timer.hasExpired()) {
            ADD_FAILURE() << "timed out after " << deadline.count() << " ms waiting for " << what;
            return false;
        }
        TThread::CheckSynchronize();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        QThread::yieldCurrentThread();
    }
    return true;
}

} // namespace km::test
