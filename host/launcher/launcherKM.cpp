// launcherKM: starts the host program of its own folder.
//   launcherKM [-relogin] [-u LOGIN] [-lang CODE] [-host PROCESS]
// With -relogin (the connection-lost window's "restart", the host's "log in again") it first
// waits, for a bounded time, until the host that asked has ended (PROCESS names it with its start
// time, so another program that gets its id later is not waited for; other hosts of the folder
// may run on), and passes -relogin and "-u LOGIN" on. When the host cannot be started the user
// is told so in a box, in the language CODE.
#include "contract/launcher.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/language_names.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/guarded_application.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"

#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

constexpr unsigned WaitForHostMs = 30000;

QString Option(const QStringList &args, const char *name)
{
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// The user would otherwise be left with no program and no word of why.
int Tell(int argc, char **argv, const QString &text, int exitCode)
{
    std::fprintf(stderr, "launcherKM: %s\n", qPrintable(text));
    vcl::GuardedApplication app(argc, argv);
    Application->SetTitle(QStringLiteral("Kolmar"));
    Application->MessageBox(text, QStringLiteral("Kolmar"), MB_ICONERROR);
    return exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    namespace option = contract::launcher;
    const bool relogin = args.contains(QLatin1String(option::Relogin));
    const QString login = Option(args, option::User);
    const QString language = Option(args, option::Language);

    const QString program = rtl::HostPath(QStringLiteral("StartKM"));
    if (!QFileInfo(program).isExecutable())
        return Tell(argc, argv,
            PolishOrEnglish(language, "Nie można uruchomić programu: brak pliku %1.",
                "The program cannot be started: %1 is missing.")
                .arg(program),
            1);
    if (relogin) {
        // A host that has not ended by then is stuck on its way out: the user gets a program
        // rather than none.
        const win::ProcessName asking = win::ProcessName::FromText(Option(args, option::Host));
        if (!win::ProcessHandle::Attach(asking).WaitForEnd(WaitForHostMs))
            std::fprintf(
                stderr, "launcherKM: the host that asked has not ended; starting anyway\n");
    }
    QStringList command { program };
    if (relogin)
        command << QLatin1String(option::Relogin);
    if (!login.isEmpty())
        command << QLatin1String(option::User) << login;
    if (win::StartProcess(command) > 0)
        return 0;
    return Tell(argc, argv,
        PolishOrEnglish(
            language, "Nie można uruchomić programu %1.", "The program %1 cannot be started.")
            .arg(program),
        1);
}
