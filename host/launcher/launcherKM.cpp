// launcherKM: starts the host program of its own folder. With -relogin (the connection-lost
// window's "restart", the host's "log in again") it first waits, for a bounded time, until the
// host program that asked for the restart has ended, so the new one starts on a clean slate;
// "-u LOGIN" passes the user who asked on.
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

constexpr int WaitForHostMs = 30000;
constexpr int PollMs = 100;

// Whether a host program started from `program` still runs.
bool HostRuns(const QString &program)
{
    const QString wanted = QFileInfo(program).canonicalFilePath();
    const QStringList entries
        = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        if (!exe.isEmpty() && QFileInfo(exe).canonicalFilePath() == wanted)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool relogin = args.contains(QStringLiteral("-relogin"));

    const QString program = rtl::HostPath(QStringLiteral("StartKM"));
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "launcherKM: no host program at %s\n", qPrintable(program));
        return 1;
    }
    if (relogin) {
        const int64_t start = rtl::hooks::tickCount();
        while (HostRuns(program)) {
            if (rtl::hooks::tickCount() - start > WaitForHostMs) {
                std::fprintf(stderr, "launcherKM: the running host did not end\n");
                return 2;
            }
            rtl::hooks::sleep(PollMs);
        }
    }
    QStringList command { program };
    if (relogin)
        command << QStringLiteral("-relogin");
    const qsizetype user = args.indexOf(QStringLiteral("-u"));
    if (user >= 0 && user + 1 < args.size() && !args[user + 1].isEmpty())
        command << QStringLiteral("-u") << args[user + 1];
    return rtl::hooks::startProgram(command) > 0 ? 0 : 1;
}
