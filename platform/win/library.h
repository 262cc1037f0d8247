// Host libraries by their Windows file names: "datalib.dll" is <host>/datalib.so, a program drops
// ".exe". Loaded with RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE: FreeLibrary only counts references,
// so objects and static state of a library outlive its last FreeLibrary.
#pragma once

#include "platform/win/wintypes.h"

#include <QString>

// nullptr when there is no such file or it does not load (GetLastError: ERROR_MOD_NOT_FOUND).
HMODULE LoadLibrary(const QString &fileName);
HMODULE LoadLibraryW(const wchar_t *fileName);
// nullptr for a missing export (GetLastError: ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, const char *procName);
// FALSE for a handle that is not loaded (any more).
BOOL FreeLibrary(HMODULE module);
// nullptr gives the program itself; otherwise a library already loaded, by file name.
HMODULE GetModuleHandle(const QString &moduleName);
QString GetModuleFileName(HMODULE module);

namespace win {
// The .so file a Windows library name stands for; names are matched case-insensitively when the
// exact file is not there, as Windows would.
QString HostLibraryPath(const QString &fileName);
// How many LoadLibrary calls on it are not yet freed (0 when not loaded).
int LibraryReferenceCount(HMODULE module);
} // namespace win
