// Event objects within the process, by name or anonymous, with the kernel's handle rules: a named
// event lives while any handle to it is open.
#pragma once

#include "platform/win/wintypes.h"

#include <QString>

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD SYNCHRONIZE = 0x00100000;

// An existing name gives a new handle to the same event (GetLastError: ERROR_ALREADY_EXISTS).
HANDLE CreateEvent(void *securityAttributes, BOOL manualReset, BOOL initialState,
                   const QString &name = QString());
// nullptr when no event has that name.
HANDLE OpenEvent(DWORD desiredAccess, BOOL inheritHandle, const QString &name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Waits on the real clock; WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED. An auto-reset event is
// reset by the wait it ends.
DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs);
BOOL CloseHandle(HANDLE object);

namespace win {
// Ends every wait in progress as if its time had run out (WAIT_TIMEOUT), so a test never waits
// out a long limit.
void InterruptWaits();
// How many threads are waiting in WaitForSingleObject now.
int WaitingCount();
} // namespace win
