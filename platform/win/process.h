// Processes: start with an argument vector, find by name in /proc, end by id. Starting and ending
// go through the runtime's hooks, so tests record them.
#pragma once

#include "platform/win/wintypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace win {

// A program of the host folder by its Windows file name: "launcherKM.exe" -> <host>/launcherKM.
QString HostProgramPath(const QString &programName);
// Splits a command line as Windows does (blanks separate, double quotes group, \" is a quote).
QStringList CommandLineToArgv(const QString &commandLine);
// The new process id, or -1 (GetLastError says why).
int64_t StartProcess(const QStringList &argv, bool hidden = false);

QList<DWORD> EnumProcesses();
// The executable's file name as Windows would show it: "StartKM.exe".
QString ProcessImageName(DWORD pid);
// Live processes whose executable has that name (case-insensitive, ".exe" optional).
QList<DWORD> FindProcessesByName(const QString &exeName);
BOOL TerminateProcessById(DWORD pid, UINT exitCode);

// A process named so that no other answers to the name: an id alone goes to another process once
// its own ends, and starts over after a reboot.
struct ProcessName
{
    int64_t pid = 0; // 0: none
    uint64_t startTime = 0; // in clock ticks after boot, as /proc gives it
    QString bootId; // the boot it ran in: 32 hex digits

    // The process with that id now; none when there is none.
    static ProcessName Of(int64_t pid);
    static ProcessName Current();

    bool IsEmpty() const { return pid <= 0; }
    // It runs (a zombie has ended): in this boot, with that id, started when it was.
    bool IsAlive() const;
    // "<pid>-<start>-<boot>": digits, a-f and '-', so it fits in a row's key or a file name.
    QString ToText() const;
    // The name ToText wrote; none for any other text.
    static ProcessName FromText(const QString &text);

    bool operator==(const ProcessName &) const = default;
};

// A handle on one process, held from its start when this process started it: waiting for it,
// asking whether it runs and ending it reach that process only, never whoever has its id later.
// Copies share the handle.
class ProcessHandle
{
public:
    ProcessHandle() = default;
    // Starts a program as StartProcess does; none when it could not start.
    static ProcessHandle Start(const QStringList &argv, bool hidden = false);
    // The named process when it still runs; else one known to have ended.
    static ProcessHandle Attach(const ProcessName &name);

    bool IsEmpty() const { return !m_state; }
    int64_t Pid() const;
    ProcessName Name() const;
    // False once it has ended; asks without waiting.
    bool IsRunning() const;
    // Waits until it ends or the time (on the runtime's clock) runs out; true when it ended.
    bool WaitForEnd(unsigned timeoutMs) const;
    // Ends it at once; false when it had already ended.
    bool Terminate(UINT exitCode = 1) const;
    // Readable once the process has ended (-1 without a handle): for a wait on more than this.
    int PollDescriptor() const;

private:
    struct State;
    static std::shared_ptr<State> HandleOn(int64_t pid, int pidfd);
    std::shared_ptr<const State> m_state;
};

} // namespace win
