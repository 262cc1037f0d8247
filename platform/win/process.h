// Processes: start with an argument vector, find by name in /proc, end by id. Starting and ending
// go through the runtime's hooks, so tests record them.
#pragma once

#include "platform/win/wintypes.h"

#include <QList>
#include <QString>
#include <QStringList>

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

} // namespace win
