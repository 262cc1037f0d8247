// Windows of other processes: a findable window listens on a local socket of its own, named by a
// hash of its caption, in the user's private runtime folder. Internal to platform/win; the
// system reaches it through FindWindow, SendMessage, PostMessage and IsWindow.
#pragma once

#include "platform/win/wintypes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace win::xproc {

// A window of another process (or of this one, found through its socket).
struct Peer
{
    QString socketPath;
    DWORD pid = 0;
    uint64_t id = 0; // the handle in the owner's table
    QString className;
    QString caption;
    uint64_t registered = 0; // when the socket was bound (monotonic ns, machine-wide)
};

enum Kind : uint32_t { Hello = 1, Send = 2, Post = 3 };

enum Status : uint32_t { Ok = 0, Refused = 1, Gone = 2 };

struct Request
{
    uint32_t kind = Send;
    uint64_t target = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint64_t dwData = 0;
    QByteArray payload; // WM_COPYDATA's block
};

struct Reply
{
    uint32_t status = Refused;
    LRESULT result = 0;
};

// Binds (or rebinds, after a caption change) the socket of one of this process's windows.
void publish(uint64_t id, const QString &className, const QString &caption);
void withdraw(uint64_t id);

// The earliest registered live window with that caption (and class, when given; of that process,
// when pid is not 0); stale sockets of ended processes are removed on the way.
std::optional<Peer> find(const QString &className, const QString &caption, DWORD pid = 0);
// The live findable window of process `pid` whose handle there is `id`.
std::optional<Peer> findByHandle(DWORD pid, uint64_t id);
// The peer's socket still belongs to the same window of the same process.
bool alive(const Peer &peer);
// A connected socket to the peer's process, verified by its credentials; -1 with *error set.
int connectTo(const Peer &peer, DWORD *error);
// One request and its reply over a connected socket (blocking; shutting the socket down ends it).
bool exchange(int fd, const Request &request, Reply *reply, QString *error);

// Wakes when a window is made findable: a watch on the runtime folder, where every findable
// window's socket appears as it registers.
class RegistrationWatch
{
public:
    RegistrationWatch();
    ~RegistrationWatch();
    RegistrationWatch(const RegistrationWatch &) = delete;
    RegistrationWatch &operator=(const RegistrationWatch &) = delete;
    // Readable when a socket appeared; -1 when the folder cannot be watched.
    int fd() const { return m_fd; }
    // Takes what has arrived, so the next wait sleeps until something new.
    void drain();

private:
    int m_fd = -1;
};

// A message from a peer to one of this process's windows, handled on the window's thread, which
// also calls `answer` before it goes on. False when the window is gone. The window procedure
// learns `senderPid` through MessageSenderProcessId.
bool sendForPeer(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                 std::function<void(bool ok, LRESULT result)> answer, DWORD senderPid);
// A message a peer posted to one of this process's windows; false when the window is gone.
bool postForPeer(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD senderPid);

} // namespace win::xproc
