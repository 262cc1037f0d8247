/*
 * Gives the program its clock, sleep, random numbers, process control, desktop actions and timers
 * through replaceable hooks. A call such as sleep() copies its slot's function under g_mutex and
 * runs it after the lock is released, or takes the real implementation when the slot is empty.
 * Desktop actions report through an Answer callback, which may come later and on the application's
 * thread. VirtualTime fills the sleep, clock and tick slots with functions that share one counter
 * in TimeState; timers started while it is active fire only from advance() or fireDueTimers().
 */
#include "platform/rtl/hooks.h"

#include "platform/rtl/handoff.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/process_hooks.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace rtl::hooks {

namespace {

// Guards the hook slots and the end handler. It is not held while a hook runs, so a hook may call
// these functions or install another hook.
std::mutex g_mutex;

void realSleep(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TDateTime realNow()
{
    // Date and time come from one reading; two readings around midnight could pair the old date
    // with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    return ComposeDateTime(
        EncodeDate(now.date().year(), now.date().month(), now.date().day()),
        EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

int64_t realTick()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so the value serves for
    // differences, not for dates.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int realRandom(int n)
{
    static std::mutex m;
    static std::mt19937 engine{std::random_device{}()};
    if (n <= 0)
        return 0;
    // All threads share one engine, and drawing a number changes its state. With n = 6 the result
    // is 0 to 5.
    std::lock_guard lock(m);
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
}

void realEndProcess(int code)
{
    std::exit(code);
}

// Starts a program found on the search path: its process id, or -1.
pid_t spawn(const QStringList &argv, const posix_spawnattr_t *attr)
{
    if (argv.isEmpty())
        return -1;
    // args points into these byte arrays, so they are filled first and live until the spawn call
    // is over.
    std::vector<QByteArray> bytes;
    for (const QString &a : argv)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char *> args;
    for (QByteArray &b : bytes)
        args.push_back(b.data());
    // The argument array of an exec call ends with a null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, args[0], nullptr, attr, args.data(), environ) == 0 ? pid : -1;
}

// Spawned, not forked: a fork would first copy this process's (large) address space, which costs
// every start far more than the start itself. The program runs in a session of its own with the
// default signal dispositions, as a detached process does, and is reaped when it ends.
int64_t realStartProgram(const QStringList &argv, int *pidfd)
{
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return -1;
    // Blocked signals and an ignored SIGPIPE would survive the exec, so the program gets an empty
    // mask and the default SIGPIPE explicitly.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const pid_t pid = spawn(argv, &attr);
    posix_spawnattr_destroy(&attr);
    if (pid < 0)
        return -1;
    // Taken before the reaper runs: until then the id cannot name another process.
    if (pidfd)
        *pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    // Without this wait the ended program would stay a zombie. Once it is reaped, the system may
    // give its id to another process.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return pid;
}

// Gives the answer on the thread of the application's event loop, where the caller's windows
// live; without one, on the thread that waited for it.
void deliver(const Answer &answered, bool taken)
{
    if (!answered)
        return;
    // The queued connection posts the answer even from the application's own thread, so with an
    // application object the callback runs from the event loop and not inside this call.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, queuedCall([answered, taken] { answered(taken); }), Qt::QueuedConnection);
    else
        answered(taken);
}

// Runs a program to its end on a thread of its own, however long it takes; `ended` gets its
// exit code there (-1 when it could not be started or died of a signal).
void runToEnd(const QStringList &argv, std::function<void(int)> ended)
{
    // The spawn happens on the caller's thread, so a failed start calls `ended` before this
    // function returns; otherwise it runs on the waiting thread.
    const pid_t pid = spawn(argv, nullptr);
    if (pid < 0) {
        ended(-1);
        return;
    }
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        // A signal can break off waitpid with EINTR. Without the repeat, a program still running
        // would be reported as -1.
        pid_t done;
        do
            done = ::waitpid(pid, &status, 0);
        while (done < 0 && errno == EINTR);
        ended(done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
}

// The desktop's opener ends when it found no program, or when the program it keeps in its
// foreground (as it does outside a full desktop) ends; a busy machine may take seconds for it.
void realOpenDocument(const QString &target, Answer answered)
{
    runToEnd({ QStringLiteral("xdg-open"), target },
        [answered = std::move(answered)](int code) { deliver(answered, code == 0); });
}

// The freedesktop file manager interface selects the file; without a session bus, a file
// manager that answers it or an event loop to hear the answer, the folder opens instead, and
// the opener's answer is the one heard.
void realShowInFolder(const QString &file, Answer answered)
{
    const QString folder = QFileInfo(file).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!QCoreApplication::instance() || !bus.isConnected()) {
        realOpenDocument(folder, std::move(answered));
        return;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The interface takes URIs, hence the absolute path turned into a file URL.
    call << QStringList { QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString() }
         << QString();
    // The call returns at once. The watcher has no parent, so its handler deletes it after a
    // reply, an error or the 5000 ms timeout; a timeout counts as an error and opens the folder.
    auto *answer = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(answer, &QDBusPendingCallWatcher::finished,
        [folder, answered = std::move(answered)](QDBusPendingCallWatcher *w) {
            if (w->isError())
                realOpenDocument(folder, answered);
            else if (answered)
                answered(true);
            w->deleteLater();
        });
}

bool realPrintDocument(const QString &file)
{
    // True says that lp was started, not that anything was printed.
    return QProcess::startDetached(QStringLiteral("lp"), {file});
}

QByteArray foldBase64(const QByteArray &data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // MIME allows at most 76 characters in an encoded line: 100 characters become lines of 76 and
    // 24, each ended by CRLF. Empty data gives no line.
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

QByteArray encodedWord(const QString &text)
{
    // Base64 has no line breaks or quotes, so the text stays inside one header value whatever it
    // holds.
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

bool hasControl(const QString &text)
{
    // The line and paragraph separators have Unicode categories of their own, so they are named
    // beside the control characters.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    });
}

// Whether the desktop names a program for mail (mailto links); a web browser xdg-email would
// fall back on is no mail program.
bool mailProgramRegistered()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
        { QStringLiteral("query"), QStringLiteral("default"),
            QStringLiteral("x-scheme-handler/mailto") });
    // May block for up to a minute, which is why realSendMail calls it on another thread. A query
    // that succeeds but prints nothing means that no program is registered.
    if (!query.waitForFinished(60000) || query.exitCode() != 0)
        return false;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

// The compose window of the user's mail program, through the desktop (xdg-utils).
void realSendMail(const MailMessage &m, Answer answered)
{
    QStringList argv { QStringLiteral("xdg-email"), QStringLiteral("--utf8") };
    QStringList addresses;
    // One bad entry refuses the whole mail before any program starts. Only the address goes on;
    // the display name is dropped.
    for (const QString &entry : m.to) {
        QString name, address;
        if (!splitRecipient(entry, name, address)) {
            deliver(answered, false);
            return;
        }
        addresses << address;
    }
    // A subject is one line; the mail program gets no header from it.
    QString subject = m.subject;
    subject.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : subject)
        if (hasControl(QString(c)))
            c = QLatin1Char(' ');
    // Collapses runs of spaces and trims the ends: "a\r\n\r\nb" ends up as "a b". A subject made
    // only of control characters becomes empty and is left out.
    subject = subject.simplified();
    if (!subject.isEmpty())
        argv << QStringLiteral("--subject") << subject;
    if (!m.body.isEmpty())
        argv << QStringLiteral("--body") << m.body;
    for (const QString &attachment : m.attachments) {
        // The system names its files with '\' separators, as it does everywhere.
        const QFileInfo file(NativePath(attachment));
        // A missing file or a folder refuses the whole mail, rather than sending it without the
        // attachment.
        if (!file.isFile()) {
            deliver(answered, false);
            return;
        }
        argv << QStringLiteral("--attach") << file.absoluteFilePath();
    }
    // The addresses follow the options. splitRecipient refuses a leading '-', so none of them is
    // read as an option.
    argv << addresses;
    // Asking the desktop takes a program run too: off the caller's thread.
    std::thread([argv, answered = std::move(answered)] {
        // The thread works on its own copies, as the caller's message may be gone by now. runToEnd
        // waits on a further thread, so this one ends soon after the start.
        if (!mailProgramRegistered())
            deliver(answered, false);
        else
            runToEnd(argv, [answered](int code) { deliver(answered, code == 0); });
    }).detach();
}

bool realTerminateProcess(int64_t pid, int pidfd)
{
    // A pidfd stays tied to its process, so the signal cannot hit a later process that was given
    // the same number.
    if (pidfd >= 0)
        return ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
    // To kill(), 0 means the caller's process group and -1 every process it may signal; 1 is the
    // init process.
    if (pid <= 1)
        return false;
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

// An empty slot stands for the real implementation. Read and change the slots only under g_mutex,
// as current(), exchange() and resetAll() do.
SleepFn g_sleep;
NowFn g_now;
TickFn g_tick;
RandomFn g_random;
EndProcessFn g_endProcess;
StartProgramFn g_startProgram;
OpenDocumentFn g_openDocument;
ShowInFolderFn g_showInFolder;
PrintDocumentFn g_printDocument;
SendMailFn g_sendMail;
TerminateProcessFn g_terminateProcess;

// Set while the libraries load (the application object's constructor): a local static is
// made on first use, whatever the order of the libraries' initialisers.
EndHandler &endHandler()
{
    static EndHandler handler;
    return handler;
}

template<class Fn>
Fn current(const Fn &slot)
{
    // The caller gets a copy, so a hook replaced by another thread in the meantime stays alive
    // until the running call is over.
    std::lock_guard lock(g_mutex);
    return slot;
}

template<class Fn>
Fn exchange(Fn &slot, Fn fn)
{
    // The previous function goes back to the caller, who can restore it later as VirtualTime's
    // destructor does.
    std::lock_guard lock(g_mutex);
    Fn old = std::move(slot);
    slot = std::move(fn);
    return old;
}

} // namespace

// Takes a bare address or a name followed by the address in angle brackets: "Ann" <ann@host>,
// quotes included, gives the name Ann and the address ann@host. Both outputs are overwritten even
// when the result is false.
bool splitRecipient(const QString &entry, QString &name, QString &address)
{
    QString text = entry.trimmed();
    name.clear();
    address = text;
    if (text.endsWith(QLatin1Char('>'))) {
        // Searching from the end lets the name itself contain a '<'. The length below leaves out
        // both brackets.
        const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
        if (open < 0)
            return false;
        name = text.left(open).trimmed();
        address = text.mid(open + 1, text.size() - open - 2).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"'))
            && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
    }
    // A control character could break a mail header, and an address with a leading '-' would look
    // like an option on a command line.
    if (hasControl(name) || hasControl(address) || address.startsWith(QLatin1Char('-')))
        return false;
    // These characters separate or quote addresses in a header; refusing them keeps one entry from
    // standing for several, as "a@b,c@d" would.
    static const QString separators = QStringLiteral("<>()[]\\,;:\" ");
    if (std::any_of(address.begin(), address.end(),
            [](QChar c) { return c.isSpace() || separators.contains(c); }))
        return false;
    // Exactly one '@' with text on both sides: "@b" fails at position 0, "a@" at the last
    // position, and "a@b@c" because the first and last '@' differ.
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at > 0 && at == address.lastIndexOf(QLatin1Char('@')) && at < address.size() - 1;
}

// Builds the whole message in memory, attachments included. An empty result means a refused
// recipient or an attachment that could not be opened; no partial message is returned.
QByteArray mimeMessage(const MailMessage &m)
{
    QByteArrayList to;
    for (const QString &entry : m.to) {
        QString name, address;
        if (!splitRecipient(entry, name, address))
            return {};
        to << (name.isEmpty() ? address.toUtf8()
                              : encodedWord(name) + " <" + address.toUtf8() + ">");
    }
    // Bodies are sent as base64, which has no underscore, so the boundary cannot turn up inside a
    // part.
    const QByteArray boundary = "=_km_" + QByteArray::number(realTick(), 16);
    QByteArray out;
    if (!to.isEmpty())
        out += "To: " + to.join(", ") + "\r\n";
    out += "Subject: " + encodedWord(m.subject) + "\r\n";
    // Mail programs open such a file as a message to send.
    out += "X-Unsent: 1\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += foldBase64(m.body.toUtf8());
    for (const QString &attachment : m.attachments) {
        // The system names its files with '\' separators, as it does everywhere.
        const QString path = NativePath(attachment);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString name = QFileInfo(path).fileName();
        out += "--" + boundary + "\r\n";
        out += "Content-Type: application/octet-stream; name=\"" + encodedWord(name) + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + encodedWord(name) + "\"\r\n\r\n";
        out += foldBase64(f.readAll());
    }
    // The two dashes at the end mark the close of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}

void sleep(unsigned ms)
{
    if (auto fn = current(g_sleep))
        fn(ms);
    else
        realSleep(ms);
}

TDateTime now()
{
    if (auto fn = current(g_now))
        return fn();
    return realNow();
}

int64_t tickCount()
{
    if (auto fn = current(g_tick))
        return fn();
    return realTick();
}

int random(int n)
{
    if (auto fn = current(g_random))
        return fn(n);
    return realRandom(n);
}

void endProcess(int exitCode)
{
    // Runs before either way out, and after the lock is released, so the handler can still use the
    // hooks.
    if (const EndHandler handler = current(endHandler()))
        handler();
    // A hook that returns has not ended the process, so the exception unwinds the caller instead.
    // Code after endProcess() can count on not being reached.
    if (auto fn = current(g_endProcess)) {
        fn(exitCode);
        throw EndProcessRequested{exitCode};
    }
    realEndProcess(exitCode);
    std::abort();
}

int64_t startProgram(const QStringList &argv, bool hidden)
{
    return startProgram(argv, hidden, nullptr);
}

int64_t startProgram(const QStringList &argv, bool hidden, int *pidfd)
{
    // Set first, so the caller finds a defined value when a hook, which is not given the pointer,
    // answers or when the start fails.
    if (pidfd)
        *pidfd = -1;
    if (auto fn = current(g_startProgram))
        return fn(argv, hidden);
    return realStartProgram(argv, pidfd);
}

void openDocument(const QString &target, Answer answered)
{
    // A hook answers on the caller's thread before this function returns, while the real path may
    // answer later from the event loop. Callers have to cope with both orders.
    if (auto fn = current(g_openDocument)) {
        const bool taken = fn(target);
        if (answered)
            answered(taken);
        return;
    }
    realOpenDocument(target, std::move(answered));
}

void showInFolder(const QString &file, Answer answered)
{
    if (auto fn = current(g_showInFolder)) {
        const bool taken = fn(file);
        if (answered)
            answered(taken);
        return;
    }
    realShowInFolder(file, std::move(answered));
}

bool printDocument(const QString &file)
{
    if (auto fn = current(g_printDocument))
        return fn(file);
    return realPrintDocument(file);
}

void sendMail(const MailMessage &message, Answer answered)
{
    if (auto fn = current(g_sendMail)) {
        const bool taken = fn(message);
        if (answered)
            answered(taken);
        return;
    }
    realSendMail(message, std::move(answered));
}

bool terminateProcess(int64_t pid, int exitCode)
{
    return terminateProcess(pid, exitCode, -1);
}

bool terminateProcess(int64_t pid, int exitCode, int pidfd)
{
    // Ending this very process goes through endProcess(), so the end handler runs; a SIGKILL would
    // skip it.
    if (pid == int64_t(::getpid()))
        endProcess(exitCode);
    if (auto fn = current(g_terminateProcess))
        return fn(pid, exitCode);
    // The signal carries no exit code, so exitCode has no effect on another process here.
    return realTerminateProcess(pid, pidfd);
}

// The setters return the function they replace; an empty function brings the real behaviour back.
SleepFn setSleep(SleepFn fn) { return exchange(g_sleep, std::move(fn)); }
NowFn setNow(NowFn fn) { return exchange(g_now, std::move(fn)); }
TickFn setTickCount(TickFn fn) { return exchange(g_tick, std::move(fn)); }
RandomFn setRandom(RandomFn fn) { return exchange(g_random, std::move(fn)); }
EndProcessFn setEndProcess(EndProcessFn fn) { return exchange(g_endProcess, std::move(fn)); }
StartProgramFn setStartProgram(StartProgramFn fn) { return exchange(g_startProgram, std::move(fn)); }
OpenDocumentFn setOpenDocument(OpenDocumentFn fn) { return exchange(g_openDocument, std::move(fn)); }
ShowInFolderFn setShowInFolder(ShowInFolderFn fn)
{
    return exchange(g_showInFolder, std::move(fn));
}
PrintDocumentFn setPrintDocument(PrintDocumentFn fn) { return exchange(g_printDocument, std::move(fn)); }
SendMailFn setSendMail(SendMailFn fn) { return exchange(g_sendMail, std::move(fn)); }
TerminateProcessFn setTerminateProcess(TerminateProcessFn fn)
{
    return exchange(g_terminateProcess, std::move(fn));
}

void resetAll()
{
    // One lock covers all the slots, so no other thread finds them half cleared. The end handler
    // and the state of VirtualTime stay as they are.
    std::lock_guard lock(g_mutex);
    g_sleep = {};
    g_now = {};
    g_tick = {};
    g_random = {};
    g_endProcess = {};
    g_startProgram = {};
    g_openDocument = {};
    g_showInFolder = {};
    g_printDocument = {};
    g_sendMail = {};
    g_terminateProcess = {};
}

} // namespace rtl::hooks

namespace rtl {

EndHandler SetEndHandler(EndHandler handler)
{
    return hooks::exchange(hooks::endHandler(), std::move(handler));
}

namespace {

struct TimerEntry
{
    int interval = 0;
    // Counted in virtual ticks and read only for virtual timers.
    int64_t due = 0;
    // Fixed by start(): a timer keeps its kind when a VirtualTime begins or ends later.
    bool isVirtual = false;
    // Shared so that a callback may stop its own timer: the entry goes, but the copy held by the
    // running call keeps the function alive.
    std::shared_ptr<std::function<void()>> callback;
    // Null for virtual timers, and turns null by itself when the QTimer is deleted.
    QPointer<QTimer> realTimer;
};

struct TimeState
{
    std::recursive_mutex mutex;
    bool virtualActive = false;
    TDateTime virtualStart;
    int64_t tick = 0; // virtual milliseconds since the start
    // Counts up and is not reset, so a stopped timer's id is not given out again; the first id is
    // 1.
    timers::TimerId nextId = 1;
    std::map<timers::TimerId, TimerEntry> timers;
};

TimeState &state()
{
    static TimeState s;
    return s;
}

// Fires due virtual timers up to target (or only those already due when target < 0).
int fireUntil(int64_t target)
{
    TimeState &s = state();
    int fired = 0;
    // Each pass picks one timer under the lock and calls it with the lock released, so callbacks
    // may start and stop timers. From tick 0 to 100, intervals of 30 and 50 fire at 30, 50, 60, 90
    // and 100, five calls in all.
    for (;;) {
        std::shared_ptr<std::function<void()>> cb;
        {
            std::lock_guard lock(s.mutex);
            // Read anew on each pass: without a target, a callback that sleeps moves the tick and
            // so makes further timers due.
            const int64_t limit = target < 0 ? s.tick : target;
            TimerEntry *next = nullptr;
            // The map runs in id order and the comparison is strict, so of timers due together the
            // older one fires first. An interval of 0 is passed over, as its due time would not
            // move on and the loop would not end.
            for (auto &[id, e] : s.timers) {
                if (e.isVirtual && e.interval > 0 && e.due <= limit
                    && (!next || e.due < next->due))
                    next = &e;
            }
            if (!next) {
                // The clock reaches the target even when no timer was due there, and does not go
                // back if a callback slept past it.
                s.tick = std::max(s.tick, limit);
                break;
            }
            // The clock moves before the call, so a callback reads the moment it was due, or the
            // present tick when it is late.
            s.tick = std::max(s.tick, next->due);
            // Counted from the present tick, so missed periods are not made up: interval 10, due
            // at 10, tick 35 gives one call and the next at 45.
            next->due = s.tick + next->interval;
            cb = next->callback;
        }
        ++fired;
        (*cb)();
    }
    return fired;
}

} // namespace

VirtualTime::VirtualTime(TDateTime start)
{
    TimeState &s = state();
    {
        // The state is set before the hooks go in, so the first hooked reading starts from `start`
        // and tick 0.
        std::lock_guard lock(s.mutex);
        s.virtualActive = true;
        s.virtualStart = start;
        s.tick = 0;
    }
    // A virtual sleep moves the counter and returns without waiting. It fires no timers itself;
    // those it made due wait for advance() or fireDueTimers(). The yield gives other threads a
    // turn in loops that poll with sleep().
    m_oldSleep = hooks::setSleep([](unsigned ms) {
        {
            std::lock_guard lock(state().mutex);
            state().tick += ms;
        }
        std::this_thread::yield();
    });
    // The date is worked out from the start and the same counter, so it and the tick count move
    // together.
    m_oldNow = hooks::setNow([] {
        std::lock_guard lock(state().mutex);
        return IncMilliSecond(state().virtualStart, state().tick);
    });
    m_oldTick = hooks::setTickCount([] {
        std::lock_guard lock(state().mutex);
        return state().tick;
    });
}

VirtualTime::~VirtualTime()
{
    // Puts back the hooks found at construction, so nested objects must end in reverse order.
    hooks::setSleep(std::move(m_oldSleep));
    hooks::setNow(std::move(m_oldNow));
    hooks::setTickCount(std::move(m_oldTick));
    std::lock_guard lock(state().mutex);
    state().virtualActive = false;
}

void VirtualTime::advance(int64_t ms)
{
    int64_t target;
    {
        std::lock_guard lock(state().mutex);
        // A negative step counts as 0: timers already due still fire, but the clock does not go
        // back.
        target = state().tick + std::max<int64_t>(ms, 0);
    }
    fireUntil(target);
}

TDateTime VirtualTime::now() const
{
    return hooks::now();
}

int64_t VirtualTime::tickCount() const
{
    return hooks::tickCount();
}

bool VirtualTime::active()
{
    std::lock_guard lock(state().mutex);
    return state().virtualActive;
}

namespace timers {

TimerId start(int intervalMs, std::function<void()> onDue)
{
    TimeState &s = state();
    auto cb = std::make_shared<std::function<void()>>(std::move(onDue));
    TimerId id;
    bool isVirtual;
    {
        std::lock_guard lock(s.mutex);
        id = s.nextId++;
        isVirtual = s.virtualActive;
        TimerEntry &e = s.timers[id];
        e.interval = intervalMs;
        e.isVirtual = isVirtual;
        e.callback = cb;
        e.due = s.tick + intervalMs;
    }
    // With an interval of 0 or less the entry is only registered: it does not fire, yet
    // isRunning() is true until stop().
    if (!isVirtual && intervalMs > 0) {
        // The QTimer belongs to the thread calling start(), which needs an event loop for it to
        // fire.
        auto *timer = new QTimer; // deleted by stop(), on its own thread
        timer->setInterval(intervalMs);
        // Captures the id rather than the callback, so each timeout looks the entry up again and
        // notices a stop() made from another thread.
        QObject::connect(timer, &QTimer::timeout, timer, [id] {
            std::shared_ptr<std::function<void()>> callback;
            {
                std::lock_guard lock(state().mutex);
                auto it = state().timers.find(id);
                if (it == state().timers.end())
                    return; // stopped, the deletion is still on its way
                callback = it->second.callback;
            }
            (*callback)();
        });
        {
            std::lock_guard lock(s.mutex);
            auto it = s.timers.find(id);
            if (it != s.timers.end())
                it->second.realTimer = timer;
        }
        timer->start();
    }
    return id;
}

void stop(TimerId id)
{
    QPointer<QTimer> timer;
    {
        std::lock_guard lock(state().mutex);
        auto it = state().timers.find(id);
        // An unknown id or a second stop() does nothing.
        if (it == state().timers.end())
            return;
        timer = it->second.realTimer;
        state().timers.erase(it);
    }
    // The deletion is posted to the timer's own thread, so stop() works from other threads and
    // from the timer's own callback, where a direct delete would destroy the object while it is
    // sending its signal.
    if (timer)
        timer->deleteLater();
}

bool isRunning(TimerId id)
{
    std::lock_guard lock(state().mutex);
    return state().timers.count(id) != 0;
}

int fireDueTimers()
{
    // A negative target takes the present tick as the limit, so this fires what earlier sleeps
    // made due without moving the clock on by itself.
    return fireUntil(-1);
}

} // namespace timers

} // namespace rtl
