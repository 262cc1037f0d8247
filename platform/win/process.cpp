/*
 * Finds, names, starts and ends processes on Linux behind Windows-style calls. What is known about
 * a process comes from /proc, while starting and ending go through the runtime's hooks. An id
 * paired with its start time and boot makes an identity that survives reuse of the id. A handle
 * adds a pidfd to that identity: starting and attaching both build the shared state in one helper,
 * and later questions go to the pidfd, or to /proc when there is none.
 */
#include "platform/win/process.h"

#include "platform/win/ipc.h"

#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/process_hooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace win {

namespace {

// A name that is just ".exe" becomes empty.
QString withoutExe(const QString &name)
{
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

// The fields of /proc/<pid>/stat after the program's name: [0] the state, [19] the start time.
QList<QByteArray> statFields(int64_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    // The program's name stands in parentheses and may itself hold blanks and parentheses, so the
    // split starts after the last one: "12 (a) b) S 1" gives "S" as field 0.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 1).simplified().split(' ');
}

// No fields means no such process or an unreadable entry, and both count as ended. Z is a zombie,
// X a dead process.
bool hasEnded(const QList<QByteArray> &fields)
{
    return fields.isEmpty() || fields.at(0) == "Z" || fields.at(0) == "X";
}

bool isZombie(DWORD pid)
{
    return hasEnded(statFields(pid));
}

// Read once, as it cannot change while this process lives. The dashes go because ToText uses '-'
// between its parts and FromText expects 32 plain hex digits.
const QString &currentBootId()
{
    static const QString id = [] {
        QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(f.readAll().trimmed()).remove(QLatin1Char('-')).toLower();
    }();
    return id;
}

// The descriptor refers to the process itself rather than to its number, and polls readable once
// the process has ended. Gives -1 on failure.
int openPidfd(int64_t pid)
{
    return pid > 0 ? int(::syscall(SYS_pidfd_open, pid_t(pid), 0)) : -1;
}

bool readable(int fd, int timeoutMs)
{
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, timeoutMs) > 0;
}

} // namespace

QString HostProgramPath(const QString &programName)
{
    return withoutExe(rtl::HostPath(programName));
}

// Walks the text once. The flag any marks that an argument has begun, so "" yields an empty
// argument while a run of blanks yields none. A quote left open reaches to the end of the text.
QStringList CommandLineToArgv(const QString &commandLine)
{
    QStringList args;
    QString current;
    bool inQuotes = false, any = false;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        if (c == QLatin1Char('\\')) {
            qsizetype n = 0;
            while (i + n < commandLine.size() && commandLine.at(i + n) == QLatin1Char('\\'))
                ++n;
            if (i + n < commandLine.size() && commandLine.at(i + n) == QLatin1Char('"')) {
                current += QString(n / 2, QLatin1Char('\\'));
                if (n % 2) {
                    current += QLatin1Char('"');
                    i += n;
                } else {
                    i += n - 1;
                }
            } else {
                current += QString(n, QLatin1Char('\\'));
                i += n - 1;
            }
            any = true;
        } else if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !inQuotes) {
            if (any)
                args << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args << current;
    return args;
}

int64_t StartProcess(const QStringList &argv, bool hidden)
{
    const int64_t pid = rtl::hooks::startProgram(argv, hidden);
    if (pid < 0)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return pid;
}

QList<DWORD> EnumProcesses()
{
    QList<DWORD> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &e : entries) {
        bool ok = false;
        // Processes are the entries with a number for a name; the conversion fails for the rest.
        const uint pid = e.toUInt(&ok);
        if (ok)
            pids << DWORD(pid);
    }
    return pids;
}

QString ProcessImageName(DWORD pid)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    QString name;
    if (!exe.isEmpty()) {
        name = QFileInfo(exe).fileName();
        // The kernel adds this suffix to the link when the program's file was removed or replaced
        // while it ran.
        name.remove(QLatin1String(" (deleted)"));
    } else {
        // The link can be unreadable, as for another user's process; then the first argument of
        // the command line serves. Kernel threads have an empty one and so get no name.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray all = cmdline.readAll();
            name = QFileInfo(QString::fromLocal8Bit(all.left(all.indexOf('\0')))).fileName();
        }
    }
    if (name.isEmpty())
        return QString();
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? name
                                                                     : name + QLatin1String(".exe");
}

QList<DWORD> FindProcessesByName(const QString &exeName)
{
    const QString wanted = withoutExe(exeName);
    QList<DWORD> found;
    for (DWORD pid : EnumProcesses()) {
        const QString name = withoutExe(ProcessImageName(pid));
        // The state is checked last, so that stat is read just for processes whose name matches.
        if (!name.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0 && !isZombie(pid))
            found << pid;
    }
    return found;
}

BOOL TerminateProcessById(DWORD pid, UINT exitCode)
{
    if (!rtl::hooks::terminateProcess(pid, int(exitCode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

ProcessName ProcessName::Of(int64_t pid)
{
    const QList<QByteArray> fields = statFields(pid);
    // The start time is field 19, so fewer than 20 fields cannot name a process. A zombie still
    // has them and gets a name, though IsAlive denies it.
    if (fields.size() < 20)
        return {};
    return { pid, fields.at(19).toULongLong(), currentBootId() };
}

ProcessName ProcessName::Current()
{
    static const ProcessName self = Of(::getpid());
    return self;
}

bool ProcessName::IsAlive() const
{
    if (IsEmpty() || bootId != currentBootId())
        return false;
    const QList<QByteArray> fields = statFields(pid);
    // The start time tells a reused id apart: a name with id 4711 and start 500 is not alive when
    // 4711 now belongs to a process started at 90000.
    return !hasEnded(fields) && fields.size() >= 20 && fields.at(19).toULongLong() == startTime;
}

QString ProcessName::ToText() const
{
    if (IsEmpty())
        return QString();
    return QStringLiteral("%1-%2-%3").arg(pid).arg(startTime).arg(bootId);
}

ProcessName ProcessName::FromText(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^([1-9][0-9]{0,9})-([0-9]{1,20})-([0-9a-f]{32})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    bool okPid = false, okStart = false;
    ProcessName name { m.captured(1).toLongLong(&okPid), m.captured(2).toULongLong(&okStart),
        m.captured(3) };
    // The pattern lets through ten digits for the id and twenty for the start, so 9999999999
    // matches but is refused here, as is a start time too large for 64 bits.
    return okPid && okStart && name.pid <= INT_MAX ? name : ProcessName {};
}

// Shared by the copies of a handle; the pidfd is closed when the last of them goes.
struct ProcessHandle::State
{
    ProcessName name;
    int fd = -1; // pidfd; -1 when the system gave none
    bool ended = false; // known to have ended before the handle was had

    ~State()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The handle's name is read after the pidfd is held: should the process have ended meanwhile,
// the name read may be another's, and the handle knows only that it ended.
std::shared_ptr<ProcessHandle::State> ProcessHandle::HandleOn(int64_t pid, int fd)
{
    auto state = std::make_shared<ProcessHandle::State>();
    state->fd = fd;
    state->name = ProcessName::Of(pid);
    if (state->name.IsEmpty() || (fd >= 0 && readable(fd, 0)) || !state->name.IsAlive())
        state->ended = true;
    // Of gives an empty name for a process already gone. The id and boot are put back so that Pid
    // and Name still answer, with a start time of 0.
    state->name.pid = pid;
    if (state->name.bootId.isEmpty())
        state->name.bootId = currentBootId();
    return state;
}

ProcessHandle ProcessHandle::Start(const QStringList &argv, bool hidden)
{
    int fd = -1;
    const int64_t pid = rtl::hooks::startProgram(argv, hidden, &fd);
    ProcessHandle handle;
    if (pid <= 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return handle;
    }
    // A test's recorder starts no process of ours: it hands over an id that names one now.
    if (fd < 0)
        fd = openPidfd(pid);
    handle.m_state = HandleOn(pid, fd);
    return handle;
}

ProcessHandle ProcessHandle::Attach(const ProcessName &name)
{
    ProcessHandle handle;
    if (name.IsEmpty())
        return handle;
    auto state = HandleOn(name.pid, openPidfd(name.pid));
    // The id now belongs to another process or to none. The state takes the name that was asked
    // for and is marked ended, so later calls never touch the present owner of the id.
    if (!(state->name == name)) {
        state->ended = true;
        state->name = name;
    }
    handle.m_state = std::move(state);
    return handle;
}

int64_t ProcessHandle::Pid() const
{
    return m_state ? m_state->name.pid : 0;
}

ProcessName ProcessHandle::Name() const
{
    return m_state ? m_state->name : ProcessName {};
}

bool ProcessHandle::IsRunning() const
{
    if (!m_state || m_state->ended)
        return false;
    return m_state->fd >= 0 ? !readable(m_state->fd, 0) : m_state->name.IsAlive();
}

// The state is asked before the clock, so a timeout of 0 is a plain query, and an end during the
// last wait still returns true.
bool ProcessHandle::WaitForEnd(unsigned timeoutMs) const
{
    const uint64_t end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (!IsRunning())
            return true;
        const uint64_t now = GetTickCount64();
        if (now >= end)
            return false;
        // Without a pidfd, or on a virtual clock, only a period is left to wake on.
        const uint64_t wait = m_state->fd < 0 || rtl::VirtualTime::active()
            ? std::min<uint64_t>(end - now, 100)
            : std::min<uint64_t>(end - now, INT_MAX);
        // Without a pidfd, 250 ms left are slept as 100, 100 and 50. The limit of INT_MAX in the
        // other case is there because poll takes an int and waits forever on a negative one;
        // longer timeouts go round the loop again.
        if (m_state->fd < 0 || rtl::VirtualTime::active())
            Sleep(DWORD(wait));
        else
            readable(m_state->fd, int(wait));
    }
}

bool ProcessHandle::Terminate(UINT exitCode) const
{
    if (!IsRunning())
        return false;
    // The pidfd goes along with the id, or -1 when there is none. The last error is set when the
    // hook fails, not when the process had already ended.
    if (!rtl::hooks::terminateProcess(m_state->name.pid, int(exitCode), m_state->fd)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Also -1 when the process had ended before the handle was had, so ask IsRunning before waiting on
// it. The descriptor stays the handle's: callers must not close it, nor use it after the last copy
// is gone.
int ProcessHandle::PollDescriptor() const
{
    return m_state && !m_state->ended ? m_state->fd : -1;
}

// Speaks for whichever process has the id now; ProcessName::IsAlive also compares the start time.
bool IsProcessRunning(DWORD pid)
{
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && !isZombie(pid);
}

} // namespace win
