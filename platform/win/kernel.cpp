/*
 * Answers the Win32 calls for the last error, sleeping, the time, process and thread ids and the
 * Windows version on Linux. The error code is kept per thread; Sleep and both tick counts go
 * through the same rtl hooks.
 */
#include "platform/win/wintypes.h"

#include "platform/rtl/hooks.h"

#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD code)
{
    t_lastError = code;
}

void Sleep(DWORD ms)
{
    rtl::hooks::sleep(ms);
}

DWORD GetTickCount()
{
    // Wraps to 0 after 4294967296 ms, about 49.7 days; GetTickCount64 does not.
    return DWORD(uint64_t(rtl::hooks::tickCount()));
}

uint64_t GetTickCount64()
{
    return uint64_t(rtl::hooks::tickCount());
}

DWORD GetCurrentProcessId()
{
    return DWORD(::getpid());
}

DWORD GetCurrentThreadId()
{
    return DWORD(::syscall(SYS_gettid));
}

// The caller sets dwOSVersionInfoSize first: it alone tells which of the two structures `info` is,
// and with another size nothing is written.
BOOL GetVersionEx(void *info)
{
    auto *v = static_cast<OSVERSIONINFOW *>(info);
    const DWORD size = v->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(static_cast<char *>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    v->dwMajorVersion = 10;
    v->dwMinorVersion = 0;
    v->dwBuildNumber = 19045;
    v->dwPlatformId = VER_PLATFORM_WIN32_NT;
    if (size == sizeof(OSVERSIONINFOEXW))
        static_cast<OSVERSIONINFOEXW *>(info)->wProductType = VER_NT_WORKSTATION;
    return TRUE;
}
