#include "platform/vcl/modal.h"

#include "platform/rtl/exceptions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace vcl::modal {

namespace {

struct State
{
    QHash<QString, Responder> responders;
    FailureHandler failure;
    Limits limits;
    std::vector<Record> history;
    int scripted = -1; // -1: decided by the platform
};

State &state()
{
    static State s;
    return s;
}

void reportFailure(const QString &message)
{
    if (state().failure) {
        state().failure(message);
        return;
    }
    std::fprintf(stderr, "modal driver: %s\n", qPrintable(message));
}

QString describe(const Window &w)
{
    QString d = w.ClassName;
    if (!w.Name.isEmpty())
        d += QStringLiteral(" '%1'").arg(w.Name);
    if (!w.Caption.isEmpty())
        d += QStringLiteral(" \"%1\"").arg(w.Caption);
    if (!w.Text.isEmpty())
        d += QStringLiteral(": %1").arg(w.Text);
    return d;
}

Responder findResponder(const Window &w)
{
    const auto &r = state().responders;
    if (!w.Name.isEmpty() && r.contains(w.Name))
        return r.value(w.Name);
    if (r.contains(w.ClassName))
        return r.value(w.ClassName);
    return r.value(QStringLiteral("*"));
}

// Lets a worker thread's posted messages and Synchronize calls arrive while the responder
// waits for them; bounded by the wall-clock guard of the caller.
void waitBriefly()
{
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void SetResponder(const QString &classOrName, Responder responder)
{
    state().responders.insert(classOrName, std::move(responder));
}

void RemoveResponder(const QString &classOrName)
{
    state().responders.remove(classOrName);
}

void ClearResponders()
{
    state().responders.clear();
}

FailureHandler SetFailureHandler(FailureHandler handler)
{
    return std::exchange(state().failure, std::move(handler));
}

void SetLimits(Limits limits)
{
    state().limits = limits;
}

Limits CurrentLimits()
{
    return state().limits;
}

const std::vector<Record> &History()
{
    return state().history;
}

void ClearHistory()
{
    state().history.clear();
}

bool Scripted()
{
    if (state().scripted >= 0)
        return state().scripted;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void SetScripted(bool on)
{
    state().scripted = on ? 1 : 0;
}

void Run(Window &window, const Session &session)
{
    const size_t index = state().history.size();
    state().history.push_back({window.ClassName, window.Name, window.Caption, window.Text, 0});
    auto finish = [&] {
        if (index < state().history.size())
            state().history[index].Result = session.result ? session.result() : 0;
    };

    if (!Scripted()) {
        while (session.stillOpen())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        finish();
        return;
    }

    // Let the window show before anyone answers it.
    QCoreApplication::processEvents();
    if (!session.stillOpen()) {
        finish();
        return;
    }
    const Responder responder = findResponder(window);
    if (!responder) {
        reportFailure(QStringLiteral("modal window with no responder: %1").arg(describe(window)));
        session.forceClose(FailedResult);
        finish();
        return;
    }

    const Limits limits = state().limits;
    const auto started = std::chrono::steady_clock::now();
    for (int step = 0;; ++step) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
        if (step >= limits.maxSteps || elapsed.count() > limits.wallClockMs) {
            reportFailure(QStringLiteral("modal window still open after %1 responder calls "
                                         "(%2 ms): %3")
                                  .arg(step)
                                  .arg(elapsed.count())
                                  .arg(describe(window)));
            session.forceClose(FailedResult);
            break;
        }
        window.Step = step;
        try {
            responder(window);
        } catch (...) {
            session.forceClose(FailedResult);
            finish();
            throw;
        }
        QCoreApplication::processEvents();
        if (!session.stillOpen())
            break;
        waitBriefly();
        if (!session.stillOpen())
            break;
    }
    finish();
}

} // namespace vcl::modal
