// Version resources. Each binary carries its version data in the ELF section ".km_version"
// (written by km_version_info() in cmake/km.cmake); these read it from any file by path. A file
// without the section has no version resource.
#pragma once

#include "platform/win/wintypes.h"

#include <QString>

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature; // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

constexpr WORD HIWORD(DWORD v) { return WORD(v >> 16); }
constexpr WORD LOWORD(DWORD v) { return WORD(v & 0xFFFF); }

// 0 when the file has no version resource (GetLastError says which).
DWORD GetFileVersionInfoSize(const QString &fileName, DWORD *handle);
BOOL GetFileVersionInfo(const QString &fileName, DWORD handle, DWORD len, void *data);
// "\\" gives the VS_FIXEDFILEINFO; "\\VarFileInfo\\Translation" the language and code page pairs
// (one DWORD each, language in the low word); "\\StringFileInfo\\041504E2\\InternalName" a
// NUL-terminated UTF-16 string, *len counting its characters with the NUL.
BOOL VerQueryValue(const void *block, const QString &subBlock, void **buffer, UINT *len);
