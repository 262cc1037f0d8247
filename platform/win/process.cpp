#include "platform/win/process.h"

#include "platform/win/ipc.h"

#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace win {

namespace {

QString withoutExe(const QString &name)
{
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

bool isZombie(DWORD pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || close + 2 >= stat.size() || stat.at(close + 2) == 'Z'
        || stat.at(close + 2) == 'X';
}

} // namespace

QString HostProgramPath(const QString &programName)
{
    return withoutExe(rtl::HostPath(programName));
}

QStringList CommandLineToArgv(const QString &commandLine)
{
    QStringList args;
    QString current;
    bool inQuotes = false, any = false;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        if (c == QLatin1Char('\\')) {
            qsizetype n = 0;
            while (i + n < commandLine.size() && commandLine.at(i + n) == QLatin1Char('\\'))
                ++n;
            if (i + n < commandLine.size() && commandLine.at(i + n) == QLatin1Char('"')) {
                current += QString(n / 2, QLatin1Char('\\'));
                if (n % 2) {
                    current += QLatin1Char('"');
                    i += n;
                } else {
                    i += n - 1;
                }
            } else {
                current += QString(n, QLatin1Char('\\'));
                i += n - 1;
            }
            any = true;
        } else if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !inQuotes) {
            if (any)
                args << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args << current;
    return args;
}

int64_t StartProcess(const QStringList &argv, bool hidden)
{
    const int64_t pid = rtl::hooks::startProgram(argv, hidden);
    if (pid < 0)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return pid;
}

QList<DWORD> EnumProcesses()
{
    QList<DWORD> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &e : entries) {
        bool ok = false;
        const uint pid = e.toUInt(&ok);
        if (ok)
            pids << DWORD(pid);
    }
    return pids;
}

QString ProcessImageName(DWORD pid)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    QString name;
    if (!exe.isEmpty()) {
        name = QFileInfo(exe).fileName();
        name.remove(QLatin1String(" (deleted)"));
    } else {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray all = cmdline.readAll();
            name = QFileInfo(QString::fromLocal8Bit(all.left(all.indexOf('\0')))).fileName();
        }
    }
    if (name.isEmpty())
        return QString();
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? name
                                                                     : name + QLatin1String(".exe");
}

QList<DWORD> FindProcessesByName(const QString &exeName)
{
    const QString wanted = withoutExe(exeName);
    QList<DWORD> found;
    for (DWORD pid : EnumProcesses()) {
        const QString name = withoutExe(ProcessImageName(pid));
        if (!name.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0 && !isZombie(pid))
            found << pid;
    }
    return found;
}

BOOL TerminateProcessById(DWORD pid, UINT exitCode)
{
    if (!rtl::hooks::terminateProcess(pid, int(exitCode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

bool IsProcessRunning(DWORD pid)
{
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && !isZombie(pid);
}

} // namespace win
