/*
 * Lets processes of one user find each other's windows by caption and exchange window messages
 * over Unix stream sockets in a private runtime folder. Publishing a window gives it a listening
 * socket whose file name is a hash of the caption plus a slot number; one detached thread polls
 * these sockets and hands each accepted connection to a helper. A searcher lists the matching
 * names, asks each socket with a hello who it is, then opens a new connection for the message
 * itself. A connection carries one request and at most one reply. The last part chooses the
 * runtime folder and packs text into WM_COPYDATA blocks.
 */
#include "platform/win/crossprocess.h"
#include "platform/rtl/private_folder.h"

#include "platform/win/helpers.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace win::xproc {

namespace {

// Leads both headers, so each side can reject a stream that does not speak this protocol before it
// uses another field.
constexpr uint32_t kMagic = 0x314d4b57; // "WKM1"
// Windows with the same caption take the suffixes 0 to 63; when all are held by live windows, the
// next one stays unpublished.
constexpr int kSlots = 64;
// A peer that connects and says nothing, or a window whose owner does not answer a hello, must
// not hold a thread or a search for good.
constexpr int kRequestTimeoutMs = 10000;
constexpr int kHelloTimeoutMs = 5000;

// Sent as raw memory in the machine's own byte order, which works because both ends run on the
// same machine. For WM_COPYDATA, cbData bytes of payload follow directly.
struct RequestHeader
{
    uint32_t magic;
    uint32_t kind;
    uint32_t msg;
    uint32_t cbData;
    // Window id the sender believes it is talking to. The slot may have passed to another window
    // since the search, so serve() compares it with its own id.
    uint64_t target;
    uint64_t wParam;
    int64_t lParam;
    uint64_t dwData;
};
// Four 4-byte fields and four 8-byte ones give 16 + 32 = 48 with no padding. Both processes must
// agree on this layout, so a changed field changes the protocol.
static_assert(sizeof(RequestHeader) == 48);

struct ReplyHeader
{
    uint32_t magic;
    uint32_t status;
    int64_t result;
    uint32_t pid;
    // Length of the class name, newline and caption in UTF-8 that follow the header; 0 in every
    // answer except the one to a hello.
    uint32_t textBytes;
    uint64_t id;
    uint64_t registered;
};
static_assert(sizeof(ReplyHeader) == 40);

// The monotonic clock is shared by all processes of the machine and ignores changes of the wall
// clock, so find() can compare registration times taken in different processes.
uint64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// The sockets in `folder` whose names begin with `prefix`, by name. Read directly: a finder runs
// for every message to a window found by its caption, and a name filter compiles a pattern.
QStringList socketsStartingWith(const QString &folder, const QString &prefix)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    const QByteArray start = QFile::encodeName(prefix);
    while (const dirent *e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, start.constData(), size_t(start.size())) != 0)
            continue;
        // Some file systems do not report the entry type, so the file itself is asked, without
        // following a symbolic link.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISSOCK(st.st_mode))
                continue;
        } else if (e->d_type != DT_SOCK) {
            continue;
        }
        names << QFile::decodeName(e->d_name);
    }
    ::closedir(dir);
    // As text, slot 10 sorts before slot 2. That does no harm to find(), which chooses by
    // registration time and not by name.
    names.sort();
    return names;
}

// Gives "w", 16 hex digits padded with zeros, and "-", to which publish() adds the slot. Publisher
// and searcher must compute the same key, so a change here hides windows from processes built with
// the old one.
QString captionKey(const QString &caption)
{
    // FNV-1a over the UTF-8 caption: short enough for a socket path, and the hello checks the
    // caption itself.
    uint64_t h = 1469598103934665603ull;
    for (const char c : caption.toUtf8()) {
        // The cast keeps bytes above 0x7f from being sign-extended, which would flip the upper
        // bits of the hash.
        h ^= uint8_t(c);
        h *= 1099511628211ull;
    }
    return QStringLiteral("w%1-").arg(h, 16, 16, QLatin1Char('0'));
}

bool fillAddress(const QString &path, sockaddr_un *addr)
{
    const QByteArray p = QFile::encodeName(path);
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    // A path as long as the array is refused too, because one byte is needed for the closing zero,
    // which the memset above has put there.
    if (size_t(p.size()) >= sizeof(addr->sun_path))
        return false;
    std::memcpy(addr->sun_path, p.constData(), size_t(p.size()));
    return true;
}

bool writeAll(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        // A stream socket may take just part of the data, hence the loop. MSG_NOSIGNAL turns a
        // closed peer into an error return; without it SIGPIPE would by default end the process.
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// The bytes read; fewer than asked at the end of the stream, a timeout or an error.
size_t readAll(int fd, void *data, size_t size)
{
    char *p = static_cast<char *>(data);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd, p + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    return got;
}

// The limit holds for each recv() separately, not for a whole readAll(): a peer that keeps sending
// small pieces restarts it. 1500 ms becomes 1 s and 500000 us.
void setReceiveTimeout(int fd, int ms)
{
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
}

// The kernel records these when the connection is made, so they do not depend on anything the peer
// writes. The accepting side sees the process that connected, the connecting side the one that
// called listen().
bool peerCredentials(int fd, ucred *cred)
{
    socklen_t len = sizeof(*cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &len) == 0;
}

// Connects to a socket path: the fd, or -1 with errno.
int connectPath(const QString &path)
{
    sockaddr_un addr;
    if (!fillAddress(path, &addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        // close() may overwrite errno, and callers tell a leftover socket from other failures by
        // ECONNREFUSED.
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// ---- the owner's side -------------------------------------------------------------------

struct Published
{
    // The listening socket. With the window id it also identifies this registration, see
    // stillPublished().
    int fd = -1;
    QString path;
    QString className;
    QString caption;
    uint64_t registered = 0;
};

// The process's published windows and the thread that listens for them. m_mutex guards the window
// map, the list of sockets to close and the started flag; it is not held during poll() or while a
// message is delivered.
class Server
{
public:
    static Server &instance()
    {
        // Never destroyed: connection threads may still be answering when the process exits.
        static Server *server = new Server;
        return *server;
    }

    // Replaces an earlier registration of the same id, so a changed caption is handled by
    // publishing again and an empty one just withdraws the window. When a step fails, the window
    // stays unpublished.
    void publish(uint64_t id, const QString &className, const QString &caption)
    {
        withdraw(id);
        if (caption.isEmpty())
            return;
        const QString folder = RuntimeFolder();
        if (folder.isEmpty())
            return;
        const QString prefix = QDir(folder).filePath(captionKey(caption));
        // The socket listens before its name appears (a finder takes a socket that refuses
        // connections for one left by an ended process), and a name is claimed with link(),
        // which never replaces another window's.
        static std::atomic<int> counter{0};
        // Process id and counter keep the name apart from those of other running processes. It
        // begins with "t", so searches, which look for "w", pass over it.
        const QString temporary = QDir(folder).filePath(
                QStringLiteral("t%1-%2").arg(::getpid()).arg(counter.fetch_add(1)));
        sockaddr_un addr;
        // The first call tests the longest slot name, since 64 has as many digits as 63. The
        // second must come last: it leaves in addr the temporary path that bind() uses.
        if (!fillAddress(prefix + QString::number(kSlots), &addr) || !fillAddress(temporary, &addr)) {
            qWarning("Window \"%s\" cannot be made findable: the runtime folder's path is too long",
                     qPrintable(caption));
            return;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        // An ended process with the same id may have left this name, and bind() fails on a name
        // that exists.
        QFile::remove(temporary);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0
            || ::listen(fd, 64) != 0) {
            qWarning("Window \"%s\" cannot be made findable: %s", qPrintable(caption),
                     std::strerror(errno));
            ::close(fd);
            QFile::remove(temporary);
            return;
        }
        const QByteArray from = QFile::encodeName(temporary);
        // A live owner moves the search to the next slot, a leftover is removed and the same slot
        // tried again, and another error ends it. With slot 0 live and slot 1 left over, slot 0 is
        // taken, slot 1 fails once, is removed, and the second link() claims it.
        for (int slot = 0; slot < kSlots; ++slot) {
            const QString path = prefix + QString::number(slot);
            const QByteArray to = QFile::encodeName(path);
            bool linked = false, taken = false;
            // The second attempt follows the removal of a leftover. If another process claims the
            // name in between, link() fails again, the probe connects and the slot counts as
            // taken.
            for (int attempt = 0; attempt < 2 && !linked && !taken; ++attempt) {
                if (::link(from.constData(), to.constData()) == 0) {
                    linked = true;
                    break;
                }
                if (errno != EEXIST)
                    break;
                const int probe = connectPath(path);
                if (probe >= 0) {
                    ::close(probe); // a live window has this slot
                    taken = true;
                } else if (errno == ECONNREFUSED) {
                    QFile::remove(path); // left by an ended process
                } else {
                    break;
                }
            }
            if (taken)
                continue;
            // The socket stays reachable through the linked name, because both names lead to the
            // same file.
            QFile::remove(temporary);
            if (!linked) {
                qWarning("Window \"%s\" cannot be made findable: %s", qPrintable(caption),
                         std::strerror(errno));
                ::close(fd);
                return;
            }
            // A searcher may connect from the moment of link(). Its connection waits in the
            // socket's backlog until the entry is in the map and the thread polls it.
            std::lock_guard lock(m_mutex);
            m_windows[id] = Published{fd, path, className, caption, monotonicNs()};
            ensureThread();
            wake();
            return;
        }
        ::close(fd);
        QFile::remove(temporary);
        qWarning("Window \"%s\" cannot be made findable: too many windows share its caption",
                 qPrintable(caption));
    }

    void withdraw(uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_windows.find(id);
        if (it == m_windows.end())
            return;
        QFile::remove(it->second.path);
        // Closing it here could let another file receive the same number while the thread is still
        // polling it.
        m_closing.push_back(it->second.fd); // the listening thread closes it after its poll
        m_windows.erase(it);
        wake();
    }

private:
    Server()
    {
        // Both ends are non-blocking: a full pipe must not stall a writer that holds the mutex,
        // and the reader drains until nothing is left.
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            m_wake[0] = m_wake[1] = -1;
    }

    void wake()
    {
        if (m_wake[1] >= 0) {
            const char c = 0;
            // The result can be ignored when the pipe is full, as the bytes already waiting will
            // wake the thread.
            [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
        }
    }

    // The caller holds m_mutex, which keeps two publishers from starting two threads.
    void ensureThread()
    {
        if (m_started)
            return;
        m_started = true;
        std::thread([this] { listen(); }).detach();
    }

    // Each round rebuilds the poll set from the map, so a change takes effect once wake() has
    // ended the current poll(). fds and ids run in parallel, with the wake pipe at index 0.
    void listen()
    {
        for (;;) {
            std::vector<pollfd> fds;
            std::vector<uint64_t> ids;
            {
                std::lock_guard lock(m_mutex);
                for (int fd : m_closing)
                    ::close(fd);
                m_closing.clear();
                fds.push_back({m_wake[0], POLLIN, 0});
                ids.push_back(0);
                for (const auto &[id, w] : m_windows) {
                    fds.push_back({w.fd, POLLIN, 0});
                    ids.push_back(id);
                }
            }
            // After EINTR the revents are still the zeros set above, so the rest of the round does
            // nothing and the set is built anew.
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if (fds[0].revents) {
                char buffer[64];
                while (::read(m_wake[0], buffer, sizeof(buffer)) > 0) {
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                std::lock_guard lock(m_mutex);
                auto it = m_windows.find(ids[i]);
                // The window may have been withdrawn and published again during the poll, with the
                // same id on a different socket.
                if (it == m_windows.end() || it->second.fd != fds[i].fd)
                    continue; // withdrawn meanwhile
                const int conn = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (conn < 0)
                    continue;
                // The helper works on a copy, because the map entry can disappear while the
                // request is being served.
                Published w = it->second;
                const uint64_t id = ids[i];
                helpers::Run([this, conn, id, w] { serve(conn, id, w); });
            }
        }
    }

    // The id alone would also match a window that was published again under another caption since
    // the connection was accepted.
    bool stillPublished(uint64_t id, const Published &w)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_windows.find(id);
        return it != m_windows.end() && it->second.fd == w.fd;
    }

    // Only the hello passes w, which adds the names and the registration time. A failed write is
    // ignored, since nobody is left to tell.
    static void answer(int fd, uint32_t status, LRESULT result, uint64_t id, const Published *w)
    {
        ReplyHeader r{};
        r.magic = kMagic;
        r.status = status;
        r.result = result;
        r.pid = uint32_t(::getpid());
        r.id = id;
        QByteArray text;
        if (w) {
            text = w->className.toUtf8() + '\n' + w->caption.toUtf8();
            r.registered = w->registered;
        }
        r.textBytes = uint32_t(text.size());
        if (writeAll(fd, &r, sizeof(r)) && !text.isEmpty())
            writeAll(fd, text.constData(), size_t(text.size()));
    }

    // Owns fd and closes it on every path. Identity and header are checked first, then the
    // request's fields, then the block is read, and the window's registration is checked again
    // just before delivery.
    void serve(int fd, uint64_t id, const Published &w)
    {
        setReceiveTimeout(fd, kRequestTimeoutMs);
        ucred cred{};
        RequestHeader h{};
        const size_t got = readAll(fd, &h, sizeof(h));
        // A process of another user is cut off without a reply.
        if (!peerCredentials(fd, &cred) || cred.uid != ::getuid()) {
            ::close(fd);
            return;
        }
        if (got != sizeof(h) || h.magic != kMagic) {
            // A connection closed without a byte is normal: publish() makes one when it probes
            // whether a slot is live. It gets no warning.
            if (got > 0)
                qWarning("Window \"%s\" refused a message from process %d: its header is "
                         "malformed",
                         qPrintable(w.caption), int(cred.pid));
            answer(fd, Refused, 0, id, nullptr);
            ::close(fd);
            return;
        }
        if (h.kind == Hello) {
            answer(fd, stillPublished(id, w) ? Ok : Gone, 0, id, &w);
            ::close(fd);
            return;
        }
        const bool copyData = h.msg == WM_COPYDATA;
        QString refusal;
        if (h.kind != Send && h.kind != Post)
            refusal = QStringLiteral("an unknown kind of request");
        else if (h.target != id)
            refusal = QStringLiteral("it was meant for another window");
        else if (copyData && h.kind == Post)
            refusal = QStringLiteral("WM_COPYDATA cannot be posted");
        else if (!copyData && h.cbData != 0)
            refusal = QStringLiteral("a data block with a message that carries none");
        else if (h.cbData > MaxCopyDataSize)
            refusal = QStringLiteral("its data block of %1 bytes is larger than %2 bytes")
                          .arg(h.cbData)
                          .arg(MaxCopyDataSize);
        // Two zero bytes after the block: a reader taking it as text stops inside the buffer.
        std::vector<char> block;
        // The block is read only after its size has passed the limit, so the length in the header
        // cannot cause an allocation beyond MaxCopyDataSize + 2.
        if (refusal.isEmpty() && copyData) {
            block.resize(size_t(h.cbData) + 2, 0);
            const size_t n = readAll(fd, block.data(), h.cbData);
            if (n != h.cbData)
                refusal = QStringLiteral("its data block is truncated (%1 of %2 bytes)")
                              .arg(n)
                              .arg(h.cbData);
        }
        if (!refusal.isEmpty()) {
            qWarning("Window \"%s\" refused message 0x%x from process %d: %s",
                     qPrintable(w.caption), h.msg, int(cred.pid), qPrintable(refusal));
            // A wrong target means the sender's window no longer holds this socket, so it is told
            // the window is gone and not that the message was refused.
            answer(fd, h.target != id ? Gone : Refused, 0, id, nullptr);
            ::close(fd);
            return;
        }
        // Reading the block may have taken a while, and the window can have been withdrawn in the
        // meantime.
        if (!stillPublished(id, w)) {
            answer(fd, Gone, 0, id, nullptr);
            ::close(fd);
            return;
        }
        const HWND hwnd = reinterpret_cast<HWND>(uintptr_t(id));
        if (h.kind == Post) {
            // Answered first: the posted message may end this process before a later answer.
            const BOOL live = IsWindow(hwnd);
            answer(fd, live ? Ok : Gone, live, id, nullptr);
            ::close(fd);
            if (live)
                postForPeer(hwnd, h.msg, WPARAM(h.wParam), LPARAM(h.lParam), DWORD(cred.pid));
            return;
        }
        // The sender's pointer means nothing in this process, so for WM_COPYDATA lParam is
        // replaced by the address of this local structure. It and the block must live until
        // sendForPeer() returns.
        COPYDATASTRUCT cds{};
        LPARAM lParam = LPARAM(h.lParam);
        if (copyData) {
            cds.dwData = ULONG_PTR(h.dwData);
            cds.cbData = h.cbData;
            cds.lpData = h.cbData ? block.data() : nullptr;
            lParam = reinterpret_cast<LPARAM>(&cds);
        }
        bool answered = false;
        bool delivered = false;
        try {
            delivered = sendForPeer(hwnd, h.msg, WPARAM(h.wParam), lParam,
                                    [&](bool ok, LRESULT result) {
                                        answer(fd, ok ? Ok : Refused, result, id, nullptr);
                                        answered = true;
                                    },
                                    DWORD(cred.pid));
        } catch (const std::exception &e) {
            qWarning("Window \"%s\" failed on message 0x%x: %s", qPrintable(w.caption), h.msg,
                     e.what());
        } catch (...) {
            qWarning("Window \"%s\" failed on message 0x%x", qPrintable(w.caption), h.msg);
        }
        // The callback normally sends the answer. Without it the sender would wait for nothing, so
        // a delivered message counts as refused and one that was not delivered, or that threw
        // before returning, as gone. A second reply is never sent.
        if (!answered)
            answer(fd, delivered ? Refused : Gone, 0, id, nullptr);
        ::close(fd);
    }

    std::mutex m_mutex;
    std::map<uint64_t, Published> m_windows;
    // Sockets of withdrawn windows, closed by the listening thread at the start of its next round.
    std::vector<int> m_closing;
    int m_wake[2] = {-1, -1};
    bool m_started = false;
};

// Fills peer only on success. stale becomes true just for a refused connection, which is what lets
// callers delete the name; a slow, foreign or malformed peer keeps its file.
bool hello(const QString &path, Peer *peer, bool *stale)
{
    *stale = false;
    const int fd = connectPath(path);
    if (fd < 0) {
        *stale = errno == ECONNREFUSED;
        return false;
    }
    ucred cred{};
    if (!peerCredentials(fd, &cred) || cred.uid != ::getuid()) {
        ::close(fd);
        return false;
    }
    setReceiveTimeout(fd, kHelloTimeoutMs);
    RequestHeader h{};
    h.magic = kMagic;
    h.kind = Hello;
    ReplyHeader r{};
    // The bound on textBytes is tested before the buffer is resized, so a wrong length cannot ask
    // for a huge one.
    bool ok = writeAll(fd, &h, sizeof(h)) && readAll(fd, &r, sizeof(r)) == sizeof(r)
        && r.magic == kMagic && r.status == Ok && r.textBytes <= 64 * 1024;
    QByteArray text;
    if (ok) {
        text.resize(r.textBytes);
        ok = readAll(fd, text.data(), r.textBytes) == r.textBytes;
    }
    ::close(fd);
    if (!ok)
        return false;
    // The first newline ends the class name, so the caption may contain more of them:
    // "TForm\nA\nB" gives class TForm and caption "A\nB".
    const qsizetype nl = text.indexOf('\n');
    peer->socketPath = path;
    peer->pid = DWORD(cred.pid); // the kernel's word, not the peer's
    peer->id = r.id;
    peer->className = QString::fromUtf8(text.left(nl));
    peer->caption = QString::fromUtf8(text.mid(nl + 1));
    peer->registered = r.registered;
    return true;
}

} // namespace

void publish(uint64_t id, const QString &className, const QString &caption)
{
    Server::instance().publish(id, className, caption);
}

void withdraw(uint64_t id)
{
    Server::instance().withdraw(id);
}

// An empty class name and a pid of 0 match anything, but the caption must be given. Among several
// matches the window registered earliest wins, so 500 is preferred to 900 whatever their slots.
std::optional<Peer> find(const QString &className, const QString &caption, DWORD pid)
{
    if (caption.isEmpty())
        return std::nullopt;
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return std::nullopt;
    const QString key = captionKey(caption);
    std::optional<Peer> best;
    const QStringList names = socketsStartingWith(folder, key);
    for (const QString &name : names) {
        const QString path = QDir(folder).filePath(name);
        Peer peer;
        bool stale = false;
        if (!hello(path, &peer, &stale)) {
            if (stale)
                QFile::remove(path);
            continue;
        }
        // Two captions can share a hash, so the name of the socket is no proof; the caption from
        // the hello decides.
        if (peer.caption != caption || (!className.isEmpty() && peer.className != className)
            || (pid != 0 && peer.pid != pid))
            continue;
        if (!best || peer.registered < best->registered)
            best = peer;
    }
    return best;
}

std::optional<Peer> findByHandle(DWORD pid, uint64_t id)
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty() || pid == 0)
        return std::nullopt;
    // Sockets are named by caption, so every window of this user is asked.
    const QStringList names = socketsStartingWith(folder, QStringLiteral("w"));
    for (const QString &name : names) {
        const QString path = QDir(folder).filePath(name);
        Peer peer;
        bool stale = false;
        if (!hello(path, &peer, &stale)) {
            if (stale)
                QFile::remove(path);
            continue;
        }
        if (peer.pid == pid && peer.id == id)
            return peer;
    }
    return std::nullopt;
}

// Another window may have taken over the same socket path, so an answer alone is not enough:
// process and id must match as well.
bool alive(const Peer &peer)
{
    Peer now;
    bool stale = false;
    return hello(peer.socketPath, &now, &stale) && now.pid == peer.pid && now.id == peer.id;
}

// On success the caller owns the descriptor, on which nothing has been sent yet. The process is
// checked again because the path may have changed hands since the search; every failure is
// reported as an invalid window handle.
int connectTo(const Peer &peer, DWORD *error)
{
    const int fd = connectPath(peer.socketPath);
    ucred cred{};
    if (fd >= 0 && peerCredentials(fd, &cred) && DWORD(cred.pid) == peer.pid
        && cred.uid == ::getuid())
        return fd;
    if (fd >= 0)
        ::close(fd);
    *error = ERROR_INVALID_WINDOW_HANDLE;
    return -1;
}

// Sends one request and waits for its reply, leaving fd open for the caller. It sets no timeout of
// its own, so the wait lasts as long as the descriptor's settings allow. True means the status was
// Ok; reply->result is filled whenever a valid header arrived.
bool exchange(int fd, const Request &request, Reply *reply, QString *error)
{
    RequestHeader h{};
    h.magic = kMagic;
    h.kind = request.kind;
    h.msg = request.msg;
    h.cbData = uint32_t(request.payload.size());
    h.target = request.target;
    h.wParam = request.wParam;
    h.lParam = request.lParam;
    h.dwData = request.dwData;
    if (!writeAll(fd, &h, sizeof(h))
        || (!request.payload.isEmpty()
            && !writeAll(fd, request.payload.constData(), size_t(request.payload.size())))) {
        // The peer may have refused the header and answered already: read what it said.
        ::shutdown(fd, SHUT_WR);
    }
    ReplyHeader r{};
    if (readAll(fd, &r, sizeof(r)) != sizeof(r) || r.magic != kMagic) {
        reply->status = Gone;
        *error = QStringLiteral("the window's process ended or did not answer");
        return false;
    }
    reply->status = r.status;
    reply->result = r.result;
    if (r.status == Refused)
        *error = QStringLiteral("the window refused the message");
    else if (r.status == Gone)
        *error = QStringLiteral("the window is gone");
    return r.status == Ok;
}

// Names that appeared before the watch was added raise no event, so a caller waiting for a window
// must search after constructing this. An event is just a hint to search again: binding the
// temporary name raises one before the window can be found.
RegistrationWatch::RegistrationWatch()
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A socket's name appears by link() (a new name) once it listens.
    if (m_fd >= 0
        && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO)
            < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RegistrationWatch::~RegistrationWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Throws the events away unread, as their number and names do not matter. The descriptor is
// non-blocking, so the loop ends when the queue is empty.
void RegistrationWatch::drain()
{
    if (m_fd < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    while (::read(m_fd, buffer, sizeof(buffer)) > 0) { }
}

} // namespace win::xproc

namespace win {

namespace {

// KM_RUNTIME_DIR comes first, then "km" under XDG_RUNTIME_DIR, then a folder in /tmp named by user
// id, such as /tmp/km-1000. The result is not cached: after a replacement, later calls find the
// new folder through the variable set below.
rtl::PrivateFolder runtimeFolder()
{
    // One fresh folder per process, whichever thread looks first.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    QString folder = qEnvironmentVariable("KM_RUNTIME_DIR");
    if (folder.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
        folder = xdg.isEmpty() ? QStringLiteral("/tmp/km-%1").arg(::getuid())
                               : QDir(xdg).filePath(QStringLiteral("km"));
    }
    // Another user's folder, or one others can enter, could hand our messages to them: a fresh
    // private one takes its place, for this process and the programs it starts.
    const rtl::PrivateFolder own = rtl::OwnPrivateFolder(folder);
    if (!own.path.isEmpty() && !own.refused.isEmpty())
        qputenv("KM_RUNTIME_DIR", QFile::encodeName(own.path));
    return own;
}

} // namespace

// An empty result switches off publishing and searching in this process. The reason is logged
// once, however often callers ask.
QString RuntimeFolder()
{
    const rtl::PrivateFolder own = runtimeFolder();
    if (own.path.isEmpty()) {
        static std::once_flag told;
        std::call_once(told, [&] {
            qWarning("%s; windows of other processes are not reached",
                qPrintable(rtl::DescribeRefusal(own)));
        });
    }
    return own.path;
}

QString RuntimeFolderRefusal()
{
    const rtl::PrivateFolder own = runtimeFolder();
    return own.path.isEmpty() ? rtl::DescribeRefusal(own) : QString();
}

// Reads the block as UTF-16 up to its first zero, which must lie inside the block; otherwise it
// returns false and leaves text alone. "Hi" with its zero is 6 bytes, so count is 3 and the zero
// is found at index 2. The same text in 4 bytes fails, as does an odd size.
bool CopyDataText(LPARAM lParam, QString *text)
{
    const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    if (!cds || !cds->lpData || cds->cbData < 2 || cds->cbData % 2 != 0)
        return false;
    const auto *chars = static_cast<const char16_t *>(cds->lpData);
    const size_t count = cds->cbData / 2;
    for (size_t i = 0; i < count; ++i) {
        if (chars[i] == 0) {
            *text = QString::fromUtf16(chars, qsizetype(i));
            return true;
        }
    }
    return false;
}

namespace {

// The text and its zero, in a buffer of the sender's own that the block may point into.
std::vector<char16_t> CopyDataBuffer(const QString &text)
{
    // One element more than the text, filled with zeros, so the copy below leaves the terminator
    // in place.
    std::vector<char16_t> data(size_t(text.size()) + 1, 0);
    std::memcpy(data.data(), text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return data;
}

} // namespace

LRESULT SendCopyDataText(HWND to, WPARAM kind, const QString &text, ULONG_PTR dwData)
{
    std::vector<char16_t> data = CopyDataBuffer(text);
    // The size is in bytes and includes the closing zero that CopyDataText() looks for. data must
    // outlive the call, since the block just points into it.
    COPYDATASTRUCT block { dwData, DWORD(data.size() * sizeof(char16_t)), data.data() };
    return SendMessage(to, WM_COPYDATA, kind, reinterpret_cast<LPARAM>(&block));
}

LRESULT SendCopyDataTextTimeout(HWND to, WPARAM kind, const QString &text, ULONG_PTR dwData,
    UINT flags, UINT timeoutMs, DWORD_PTR *result)
{
    std::vector<char16_t> data = CopyDataBuffer(text);
    // An empty text still sends 2 bytes, its zero, and so arrives as an empty string and not as a
    // missing block.
    COPYDATASTRUCT block { dwData, DWORD(data.size() * sizeof(char16_t)), data.data() };
    return SendMessageTimeout(
        to, WM_COPYDATA, kind, reinterpret_cast<LPARAM>(&block), flags, timeoutMs, result);
}

} // namespace win
