// The program folder is the root of every path the system builds.
#pragma once

#include <QString>

namespace rtl {

// The folder of the running program (default: the folder of /proc/self/exe), no trailing '/'.
QString ProgramPath();
void SetProgramPath(const QString &folder);

// Maps one of the system's relative paths, written with '\' ("Logs\\ConnErr.log"), onto the
// program folder. An absolute path only has its separators turned.
QString HostPath(const QString &windowsRelativePath);

// Turns '\' separators into '/'; every file function of the runtime applies it.
QString NativePath(const QString &path);

} // namespace rtl
