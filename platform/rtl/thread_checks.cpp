/*
 * Aborts the process, after a line on stderr naming the act and the object, when the running
 * thread is not the one the object or the application belongs to.
 */
#include "platform/rtl/thread_checks.h"

#ifndef NDEBUG

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace rtl {

namespace {

[[noreturn]] void wrongThread(const QObject *object, const char *what, const char *rule)
{
    // Kept in a local because constData() below points into it. Without an object, both class and
    // name print as nothing.
    const QByteArray name = object ? object->objectName().toUtf8() : QByteArray();
    std::fprintf(stderr, "%s: %s%s%s used on a thread other than %s\n", what,
        object ? object->metaObject()->className() : "", name.isEmpty() ? "" : " ",
        name.constData(), rule);
    std::fflush(stderr);
    std::abort();
}

} // namespace

void assertOwnThread(const QObject *object, const char *what)
{
    if (object && object->thread() != QThread::currentThread())
        wrongThread(object, what, "its own");
}

void assertUiThread(const QObject *object, const char *what)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() != QThread::currentThread())
        wrongThread(object, what, "the UI thread");
}

} // namespace rtl

#endif
