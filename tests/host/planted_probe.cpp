// What a program of the host does with the shared files it logs to and keeps its registry in,
// run as the user who runs it:
//   planted_probe HOSTFOLDER log TEXT         TEXT logged to debug.log and to Logs/ConnErr.log
//   planted_probe HOSTFOLDER registry VALUE   VALUE written to the registry store
// 0 when done, else the error on standard error and 1.
#include "platform/rtl/exceptions.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/debug_log.h"
#include "platform/win/registry.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("planted_probe HOSTFOLDER log|registry TEXT\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    rtl::SetProgramPath(QString::fromLocal8Bit(argv[1]));
    const QString text = QString::fromLocal8Bit(argv[3]);
    if (std::strcmp(argv[2], "log") == 0) {
        vcl::WriteDebugLog(QStringLiteral(__FILE__), QStringLiteral("main"), __LINE__, text);
        vcl::AppendToLog(rtl::HostPath(QStringLiteral("Logs\\ConnErr.log")), text.toUtf8(), true);
        return 0;
    }
    try {
        TRegistry rejestr;
        rejestr.SetRootKey(HKEY_CURRENT_USER);
        if (!rejestr.OpenKey(QStringLiteral("\\Software\\Kelvo\\Probe"), true))
            throw vcl::Exception(QStringLiteral("the key was not made"));
        rejestr.WriteString(QStringLiteral("Probe"), text);
    } catch (const vcl::Exception &e) {
        std::fprintf(stderr, "planted_probe: %s\n", e.Message.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
