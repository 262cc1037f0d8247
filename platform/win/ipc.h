// Windows and processes across process boundaries. A findable window listens on a local socket
// of its own, named by a hash of its caption, in the user's private runtime folder; FindWindow,
// SendMessage, SendMessageTimeout, PostMessage, IsWindow and GetWindowThreadProcessId reach such
// windows of other processes as they reach the process's own. A send to another process waits
// until the peer answers or its process ends (or the time runs out), serving only messages sent
// to the waiting thread's own windows meanwhile.
#pragma once

#include "platform/win/wintypes.h"

#include <QString>

#include <functional>

constexpr DWORD ERROR_INVALID_DATA = 13;

namespace win {

class ProcessHandle;

// Other processes of this user can find the window by its caption (following it when the caption
// changes) until it goes or stops being findable. When two share a caption, the one registered
// first is found.
void SetWindowFindable(HWND hwnd, bool findable);
// FindWindow among the windows of one process only (a child this process started, say).
HWND FindWindowOfProcess(const QString &className, const QString &caption, DWORD pid);
// Waits for a window with that caption to be made findable (of process `pid` only, when
// `onlyOfProcess`): wakes as it registers, not on a period. Ends with null when process `pid`
// (when not 0) ends, when `timeoutMs` pass (on the runtime's clock, so virtual time in tests), or
// when `meanwhile`, called at least every `meanwhileMs` while waiting, returns true.
HWND WaitForWindow(const QString &caption, DWORD pid, bool onlyOfProcess, unsigned timeoutMs,
    const std::function<bool()> &meanwhile = {}, unsigned meanwhileMs = 100);
// The same for a process this one holds (none: no process to watch); one known to have ended is
// not waited for.
HWND WaitForWindow(const QString &caption, const ProcessHandle &process, bool onlyOfProcess,
    unsigned timeoutMs, const std::function<bool()> &meanwhile = {}, unsigned meanwhileMs = 100);
// The process that sent or posted the message the calling thread's window procedure is
// handling; 0 for a message of this process (or outside a window procedure).
DWORD MessageSenderProcessId();
// A window handle that process `pid` passed in a message, as a handle of this process: the
// handle itself for this process (or pid 0) when it is a window; for another process, its
// findable window with that handle there; null when there is none.
HWND FindWindowByHandle(DWORD pid, HWND handle);
// Where findable windows keep their sockets: $KM_RUNTIME_DIR, else $XDG_RUNTIME_DIR/km, else
// /tmp/km-<uid>; created private. When that is not this user's own private folder, a fresh one
// beside it, which KM_RUNTIME_DIR then names for this process and the programs it starts. Empty
// when none can be had: RuntimeFolderRefusal() then names the folder, its owner and why.
QString RuntimeFolder();
QString RuntimeFolderRefusal();

// The largest WM_COPYDATA block that crosses to another process; a larger one is refused
// (ERROR_INVALID_DATA) before anything is sent.
constexpr DWORD MaxCopyDataSize = 16u * 1024 * 1024;
// The zero-terminated UTF-16 text of a WM_COPYDATA block; false for a block with no data, an odd
// size, or no terminating zero within its size.
bool CopyDataText(LPARAM lParam, QString *text);
// Sends `text` with its terminating zero as a WM_COPYDATA block, the kind in wParam and `dwData`
// in the block; the block lives until the send returns. SendCopyDataTextTimeout sends it as
// SendMessageTimeout does.
LRESULT SendCopyDataText(HWND to, WPARAM kind, const QString &text, ULONG_PTR dwData = 0);
LRESULT SendCopyDataTextTimeout(HWND to, WPARAM kind, const QString &text, ULONG_PTR dwData,
    UINT flags, UINT timeoutMs, DWORD_PTR *result);

// The process exists and has not ended (a zombie has).
bool IsProcessRunning(DWORD pid);

} // namespace win
