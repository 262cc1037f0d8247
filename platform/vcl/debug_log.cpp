#include "platform/vcl/debug_log.h"

#include "platform/rtl/hostpath.h"
#include "platform/rtl/private_folder.h"
#include "platform/rtl/shared_file.h"
#include "platform/rtl/sysutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vcl {

namespace {

// How long a caller waits for a log whose lock another program holds; past it the line is
// left to the log's own thread, which writes it once the lock frees.
constexpr auto LockWait = std::chrono::milliseconds(300);

// The look at the last byte and the write, under the lock the caller holds. A write that fails
// part way (a full disk) is taken back, so that the file never keeps half of what was given and
// a later attempt writes it once.
bool appendLocked(int fd, QByteArray bytes, bool ownLine)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (ownLine && st.st_size > 0) {
        char last = 0;
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            bytes.prepend("\r\n");
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        done += n;
    }
    if (done == bytes.size())
        return true;
    if (done > 0) {
        while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) { }
    }
    return false;
}

// The log is shared by every user of the program folder: the group of a folder shared with a
// group writes it whatever the umask (see rtl::OpenSharedFile).
int openLog(const QByteArray &native)
{
    return rtl::OpenSharedFile(native, O_RDWR | O_APPEND | O_CREAT);
}

// Where this user's lines go while the log cannot be opened for it: a file of the same name
// under the user's own data, in the folder it has in the program folder. Those folders are the
// user's alone (made so when missing).
QByteArray ownCopyPath(const QByteArray &log)
{
    const QString path = QFile::decodeName(log);
    QString relative = QDir(rtl::ProgramPath()).relativeFilePath(path);
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        relative = QFileInfo(path).fileName();
    const QString folder
        = rtl::OwnDataFolder(QStringLiteral("Kolmar/") + QFileInfo(relative).path()).path;
    if (folder.isEmpty())
        return {};
    return QFile::encodeName(folder + QLatin1Char('/') + QFileInfo(relative).fileName());
}

// A side file must be a regular file with one name: another name of it may be someone's
// private file, which its lines would be read from or written into.
int openSide(const QByteArray &side, int flags)
{
    const int fd = rtl::OpenRegularFile(side, flags);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_nlink != 1) {
        ::close(fd);
        errno = EMLINK;
        return -1;
    }
    return fd;
}

bool isPlanted(int error)
{
    return rtl::IsNotRegular(error) || error == EMLINK;
}

// Tells the user once per file, on standard error, that the file refused it and where its lines
// go instead.
void tellOnce(const QByteArray &refused, int error, const QByteArray &own)
{
    static std::mutex mutex;
    static std::set<QByteArray> told;
    std::lock_guard lock(mutex);
    if (!told.insert(refused).second)
        return;
    QByteArray user = QByteArray::number(qint64(::geteuid()));
    passwd entry;
    passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
        user = found->pw_name;
    if (isPlanted(error))
        std::fprintf(stderr,
            "%s is not a regular file of its own (a link, a folder or a special file); it is not "
            "used, and the lines of user %s go to %s\n",
            refused.constData(), user.constData(),
            own.isEmpty() ? "standard error" : own.constData());
    else
        std::fprintf(stderr, "%s cannot be written by user %s (%s); its lines go to %s\n",
            refused.constData(), user.constData(), std::strerror(error),
            own.isEmpty() ? "standard error" : own.constData());
    std::fflush(stderr);
}

// The lines of a log (or of the file beside it) this user may not open go to the user's own copy
// of the log, and the user is told so once. Should that fail as well, they go to standard error:
// no line is lost without a word.
bool writeToOwnCopy(const QByteArray &log, const QByteArray &refused, int error,
    const QByteArray &bytes, bool ownLine)
{
    const QByteArray own = ownCopyPath(log);
    bool written = false;
    if (!own.isEmpty()) {
        const int fd = rtl::OpenPrivateFile(QFile::decodeName(own), O_RDWR | O_APPEND | O_CREAT);
        if (fd >= 0) {
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
            written = appendLocked(fd, bytes, ownLine);
            ::close(fd);
        }
    }
    tellOnce(refused, error, written ? own : QByteArray());
    if (!written) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    return written;
}

// Where a program that ended before it could write its lines leaves them for the log's next
// writer.
QByteArray pendingPath(const QByteArray &log)
{
    return log + ".pending";
}

// Puts the lines an ended program left beside the log into it, under the log's lock the caller
// holds (so one writer at a time takes them); the side file goes once they are in. False when
// they could not be put in: the caller's line then goes behind them, not before.
bool takePending(int logFd, const QByteArray &log)
{
    const QByteArray side = pendingPath(log);
    const int fd = openSide(side, O_RDWR);
    // One this user may not open is left to its owner's next program; anything but a regular
    // file there is not read, and the caller's line goes where a refused one goes.
    if (fd < 0)
        return !isPlanted(errno);
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
    QByteArray bytes;
    char buffer[65536];
    bool read = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            read = false;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    // A writer cut mid-line left its last line without its break.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes.append("\r\n");
    const bool taken = read && (bytes.isEmpty() || appendLocked(logFd, bytes, true));
    if (taken)
        ::unlink(side.constData());
    ::close(fd);
    return taken;
}

// Opens the side file for appending. A new one is made under a name nobody can foresee, given
// the log's access (another user of the program folder who may write the log may also add to and
// take the lines left beside it), and only then put in place, so nobody finds it narrower.
int openPending(const QByteArray &log, const QByteArray &side)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = openSide(side, O_RDWR | O_APPEND);
        if (fd >= 0)
            rtl::WidenIfOwn(fd, side);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        QByteArray made = side + ".XXXXXX";
        const int madeFd = ::mkostemp(made.data(), O_CLOEXEC);
        if (madeFd < 0)
            return -1;
        // mkostemp makes it 0600: it gets the log's access, and what a new file would besides.
        mode_t mode = 0600;
        struct stat logStat;
        if (::lstat(log.constData(), &logStat) == 0 && S_ISREG(logStat.st_mode)) {
            (void)::fchown(madeFd, uid_t(-1), logStat.st_gid);
            mode |= logStat.st_mode & 0666;
        }
        (void)::fchmod(madeFd, mode);
        rtl::WidenIfOwn(madeFd, side);
        ::close(madeFd);
        const bool placed = ::link(made.constData(), side.constData()) == 0 || errno == EEXIST;
        const int error = errno;
        ::unlink(made.constData());
        if (!placed) {
            errno = error;
            return -1;
        }
    }
    return -1;
}

// How long a program that ends waits for a log's lock when it may not leave its lines beside the
// log; past it they go to the user's own copy.
constexpr auto EndingLockWait = std::chrono::seconds(2);

bool appendAfterPending(int logFd, const QByteArray &log, const QByteArray &bytes);

// A log in a folder that is not this user's to write in (an office's debug.log in the program
// folder, laid out by the installation): no side file can be made there, so a line nobody else
// will write is written under the log's lock, waited for a while at most.
bool appendWhenFree(const QByteArray &log, const QByteArray &bytes, int *error)
{
    const int fd = openLog(log);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    // Once a wait has run out, the program's other lines do not wait again.
    static std::atomic<bool> ranOut { false };
    const auto until = std::chrono::steady_clock::now() + EndingLockWait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || ranOut
            || std::chrono::steady_clock::now() > until) {
            ranOut = true;
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool written = appendAfterPending(fd, log, bytes);
    ::close(fd);
    return written;
}

// Leaves a line beside the log for its next writer. A side file taken meanwhile (unlinked while
// this waited for its lock) is made anew. Every line there ends whole, even after a writer that
// was cut mid-line. `holding`: the caller holds the log's lock.
bool keepPending(const QByteArray &log, const QByteArray &bytes, bool holding = false)
{
    const QByteArray side = pendingPath(log);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = openPending(log, side);
        if (fd < 0) {
            int error = errno;
            if (!holding && (error == EACCES || error == EPERM || error == EROFS)
                && appendWhenFree(log, bytes, &error))
                return true;
            return writeToOwnCopy(log, side, error, bytes, true);
        }
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        const bool written = appendLocked(fd, bytes, true);
        ::close(fd);
        return written;
    }
    return false;
}

// The caller's line after the lines left beside the log, under the log's lock the caller holds.
bool writeAfterPending(int logFd, const QByteArray &log, const QByteArray &bytes, bool ownLine)
{
    if (!takePending(logFd, log))
        return keepPending(log, bytes, true);
    return appendLocked(logFd, bytes, ownLine);
}

bool appendAfterPending(int logFd, const QByteArray &log, const QByteArray &bytes)
{
    return writeAfterPending(logFd, log, bytes, true);
}

// The line written at once under the log's lock, after what an ended program left beside it;
// false when another holds the lock.
bool writeIfFree(const QByteArray &log, const QByteArray &bytes, bool ownLine, bool *written)
{
    *written = false;
    const int fd = openLog(log);
    if (fd < 0) {
        *written = writeToOwnCopy(log, log, errno, bytes, ownLine);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return false;
    }
    *written = writeAfterPending(fd, log, bytes, ownLine);
    ::close(fd);
    return true;
}

struct Line
{
    QByteArray path;
    QByteArray bytes;
    bool ownLine = false;
    bool done = false;
    bool written = false;
};

// Lines that found their log locked by someone else, written in order by a thread of their own
// that waits for the lock as long as it takes. When the program ends, the lines still waiting
// go beside the log.
class Backlog
{
public:
    static Backlog &instance()
    {
        // Never destroyed: its thread may still wait for a lock while the program ends.
        static Backlog *backlog = [] {
            auto *made = new Backlog;
            std::atexit([] { instance().keep(); });
            return made;
        }();
        return *backlog;
    }

    bool append(const QByteArray &path, const QByteArray &bytes, bool ownLine)
    {
        std::unique_lock lock(m_mutex);
        // Lines already waiting go first; without them, a free lock is taken here at once.
        if (m_lines.empty()) {
            bool written = false;
            if (writeIfFree(path, bytes, ownLine, &written))
                return written;
        }
        // The program is ending: nobody is left to wait for the lock.
        if (m_ending)
            return keepPending(path, bytes);
        auto line = std::make_shared<Line>(Line { path, bytes, ownLine });
        m_lines.push_back(line);
        if (!m_thread) {
            m_thread = true;
            std::thread([this] { run(); }).detach();
        }
        m_work.notify_one();
        // Once a wait has run out, later lines join the queue without waiting again.
        if (m_stalled)
            return true;
        if (m_done.wait_for(lock, LockWait, [&] { return line->done; }))
            return line->written;
        m_stalled = true;
        return true;
    }

    void keep()
    {
        // Said before the mutex is taken: the log's own thread, should it hold the log's lock by
        // now, lets it go rather than wait for the mutex while the lines below wait for the lock.
        m_endingSoon = true;
        std::lock_guard lock(m_mutex);
        m_ending = true;
        for (const std::shared_ptr<Line> &line : m_lines) {
            bool written = false;
            if (!writeIfFree(line->path, line->bytes, line->ownLine, &written))
                written = keepPending(line->path, line->bytes);
            line->done = true;
            line->written = written;
        }
        m_lines.clear();
        m_work.notify_all();
        m_done.notify_all();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return !m_lines.empty() || m_ending; });
            if (m_ending)
                return;
            // The line stays queued until it is written: should the program end meanwhile, it
            // is kept with the others.
            const std::shared_ptr<Line> line = m_lines.front();
            lock.unlock();
            const int fd = openLog(line->path);
            const int error = errno;
            if (fd >= 0)
                while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
            while (!lock.try_lock()) {
                if (m_endingSoon) {
                    if (fd >= 0)
                        ::close(fd);
                    return;
                }
                std::this_thread::yield();
            }
            if (m_ending) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            bool written = false;
            if (fd >= 0) {
                written = writeAfterPending(fd, line->path, line->bytes, line->ownLine);
                ::close(fd);
            } else {
                written = writeToOwnCopy(line->path, line->path, error, line->bytes, line->ownLine);
            }
            m_lines.pop_front();
            line->done = true;
            line->written = written;
            if (m_lines.empty())
                m_stalled = false;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Line>> m_lines;
    bool m_stalled = false;
    bool m_thread = false;
    bool m_ending = false;
    std::atomic<bool> m_endingSoon { false };
};

} // namespace

bool AppendToLog(const QString &path, QByteArray bytes, bool ownLine)
{
    return Backlog::instance().append(
        QFile::encodeName(rtl::NativePath(path)), std::move(bytes), ownLine);
}

void KeepHeldBackLogLines()
{
    Backlog::instance().keep();
}

void WriteDebugLog(
    const QString &sourceFile, const QString &function, int line, const QString &text)
{
    try {
        const QString entry = text + QStringLiteral(" | ") + function + QStringLiteral(" : ")
            + QString::number(line - 1) + QStringLiteral("   ") + ExtractFileName(sourceFile)
            + QStringLiteral(" [ ") + FormatDateTime(QStringLiteral("dd-MM-yyy hh:mm:ss"), Now())
            + QStringLiteral(" ]\r\n");
        AppendToLog(rtl::HostPath(QStringLiteral("debug.log")), entry.toUtf8(), false);
    } catch (...) {
        // The log must never disturb the step that writes it.
    }
}

} // namespace vcl
