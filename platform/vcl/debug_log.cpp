#include "platform/vcl/debug_log.h"

#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vcl {

namespace {

// How long a caller waits for a log whose lock another program holds; past it the line is
// left to the log's own thread, which writes it once the lock frees.
constexpr auto LockWait = std::chrono::milliseconds(300);

// The look at the last byte and the write, under the lock the caller holds.
bool appendLocked(int fd, QByteArray bytes, bool ownLine)
{
    struct stat st;
    if (ownLine && ::fstat(fd, &st) == 0 && st.st_size > 0) {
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
    return done == bytes.size();
}

int openLog(const QByteArray &native)
{
    return ::open(native.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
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
// that waits for the lock as long as it takes.
class Backlog
{
public:
    static Backlog &instance()
    {
        // Never destroyed: its thread may still wait for a lock while the program ends.
        static Backlog *backlog = new Backlog;
        return *backlog;
    }

    bool append(const QByteArray &path, const QByteArray &bytes, bool ownLine)
    {
        std::unique_lock lock(m_mutex);
        // Lines already waiting go first; without them, a free lock is taken here at once.
        if (m_lines.empty() && !m_busy) {
            const int fd = openLog(path);
            if (fd < 0)
                return false;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
                const bool written = appendLocked(fd, bytes, ownLine);
                ::close(fd);
                return written;
            }
            ::close(fd);
        }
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

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return !m_lines.empty(); });
            const std::shared_ptr<Line> line = m_lines.front();
            m_lines.pop_front();
            m_busy = true;
            lock.unlock();
            bool written = false;
            const int fd = openLog(line->path);
            if (fd >= 0) {
                while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
                written = appendLocked(fd, line->bytes, line->ownLine);
                ::close(fd);
            }
            lock.lock();
            line->done = true;
            line->written = written;
            m_busy = false;
            if (m_lines.empty())
                m_stalled = false;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Line>> m_lines;
    bool m_busy = false;
    bool m_stalled = false;
    bool m_thread = false;
};

} // namespace

bool AppendToLog(const QString &path, QByteArray bytes, bool ownLine)
{
    return Backlog::instance().append(
        QFile::encodeName(rtl::NativePath(path)), std::move(bytes), ownLine);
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
