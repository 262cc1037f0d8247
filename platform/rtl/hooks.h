// Process-wide, replaceable hooks for everything that depends on time or leaves the process.
// Each hook has a real default; tests install recorders or virtual time. All are thread-safe.
#pragma once

#include "platform/rtl/datetime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace rtl::hooks {

// Time.
using SleepFn = std::function<void(unsigned ms)>;
using NowFn = std::function<TDateTime()>;
using TickFn = std::function<int64_t()>;
using RandomFn = std::function<int(int n)>;

void sleep(unsigned ms);
TDateTime now();          // local wall-clock time
int64_t tickCount();      // monotonic milliseconds
int random(int n);        // 0 <= result < n (0 when n <= 0)

// The setters return the hook they replace; an empty function restores the real default.
SleepFn setSleep(SleepFn fn);
NowFn setNow(NowFn fn);
TickFn setTickCount(TickFn fn);
RandomFn setRandom(RandomFn fn);

// Acts that leave the process.
struct MailMessage
{
    QString subject;
    QString body;
    QStringList to;            // addresses, "Name <addr>" allowed
    QStringList attachments;   // full paths
};

// One recipient split into its name (may be empty) and its address; false when it is no single
// plain address: a control character (a line break would start a header of its own), white
// space or a separator in the address, a line break in the name.
bool splitRecipient(const QString &entry, QString &name, QString &address);
// The message as a mail file (MIME) that a mail program opens as a message still to send; empty
// when a recipient is refused or an attachment cannot be read.
QByteArray mimeMessage(const MailMessage &message);

// What a desktop program said of a file, an address or a message handed to it: true when a
// program took it.
using Answer = std::function<void(bool taken)>;

using EndProcessFn = std::function<void(int exitCode)>;
// argv[0] is the program; returns the new process id, or -1 when it could not be started.
using StartProgramFn = std::function<int64_t(const QStringList &argv, bool hidden)>;
// A recorder answers at once.
using OpenDocumentFn = std::function<bool(const QString &fileOrUrl)>;
using ShowInFolderFn = std::function<bool(const QString &file)>;
using PrintDocumentFn = std::function<bool(const QString &file)>;
// True when the user's mail program took the message into its compose window; false when none
// answered or the message was refused (nothing is sent then).
using SendMailFn = std::function<bool(const MailMessage &message)>;
// Ends another process at once; ending this process goes through endProcess.
using TerminateProcessFn = std::function<bool(int64_t pid, int exitCode)>;

// When a test's recorder returns, endProcess throws this so the caller cannot run on.
struct EndProcessRequested
{
    int exitCode;
};

// Ends the program; the program's end handler (rtl::SetEndHandler) runs first.
[[noreturn]] void endProcess(int exitCode);
int64_t startProgram(const QStringList &argv, bool hidden = false);
// Hands a file or an address to the desktop's opener and returns at once. `answered` hears
// whether a program took it when the opener says so, however long that takes (a program the
// opener keeps in its foreground answers when it ends), on the thread of the application's
// event loop; a recorder's answer comes at once, on the calling thread.
void openDocument(const QString &fileOrUrl, Answer answered = {});
// Shows the file selected in the desktop's file manager, else opens its folder, and returns at
// once; `answered` hears, as for openDocument, whether a program took it.
void showInFolder(const QString &file, Answer answered = {});
bool printDocument(const QString &file);
// Hands the message to the user's mail program and returns at once; `answered` hears, as for
// openDocument, whether its compose window took it (false: none answered or the message was
// refused; nothing is sent then).
void sendMail(const MailMessage &message, Answer answered = {});
bool terminateProcess(int64_t pid, int exitCode);

EndProcessFn setEndProcess(EndProcessFn fn);
StartProgramFn setStartProgram(StartProgramFn fn);
OpenDocumentFn setOpenDocument(OpenDocumentFn fn);
ShowInFolderFn setShowInFolder(ShowInFolderFn fn);
PrintDocumentFn setPrintDocument(PrintDocumentFn fn);
SendMailFn setSendMail(SendMailFn fn);
TerminateProcessFn setTerminateProcess(TerminateProcessFn fn);

// Puts every hook back to its real default.
void resetAll();

} // namespace rtl::hooks

namespace rtl {

// What hooks::endProcess does before the program ends, also when a test's recorder takes the
// end: the application object (platform/vcl) installs its end steps here. Part of the program,
// not a test hook: hooks::resetAll leaves it. Returns the previous handler.
using EndHandler = std::function<void()>;
EndHandler SetEndHandler(EndHandler handler);

// Virtual time for tests: while an instance lives, the clock stands still unless advanced;
// sleep advances it at once (without firing timers), advance() moves it and fires due timers
// in order of due time on the calling thread. One instance at a time.
class VirtualTime
{
public:
    explicit VirtualTime(TDateTime start = EncodeDateTime(2024, 1, 15, 8, 0, 0, 0));
    ~VirtualTime();
    VirtualTime(const VirtualTime &) = delete;
    VirtualTime &operator=(const VirtualTime &) = delete;

    void advance(int64_t ms);
    TDateTime now() const;
    int64_t tickCount() const;
    static bool active();

private:
    rtl::hooks::SleepFn m_oldSleep;
    rtl::hooks::NowFn m_oldNow;
    rtl::hooks::TickFn m_oldTick;
};

// Repeating timers for TTimer and friends. Under VirtualTime they are virtual (fired by
// VirtualTime::advance or fireDueTimers); otherwise a real QTimer on the registering thread,
// which needs that thread's event loop.
namespace timers {

using TimerId = uint64_t;

// intervalMs < 1 never fires. The callback runs on the registering thread (real) or on the
// thread that advances time (virtual).
TimerId start(int intervalMs, std::function<void()> onDue);
void stop(TimerId id);
bool isRunning(TimerId id);
// Fires the virtual timers whose due time has come, in order; for a message loop that
// processes pending events. Returns how many fired.
int fireDueTimers();

} // namespace timers

} // namespace rtl
